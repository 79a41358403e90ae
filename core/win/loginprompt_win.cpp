// core/win/loginprompt_win.cpp — until the dialog exists, the
// database's own login properties stand.
#include "core/loginprompt.h"

namespace tarnix {

bool RunLoginPromptDialog(TCTLibDatabase&) { return true; }

} // namespace tarnix
