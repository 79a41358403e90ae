// core/loginprompt_native.cpp — the native build has no dialog: the
// database's own login properties stand.
#include "core/loginprompt.h"

namespace tarnix {

bool RunLoginPromptDialog(TCTLibDatabase&) { return true; }

} // namespace tarnix
