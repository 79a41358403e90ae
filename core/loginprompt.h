// core/loginprompt.h — the login prompt that Connect shows when LoginPrompt is on.
#pragma once
#include <functional>

namespace tarnix {

class TCTLibDatabase;

// Shows the login dialog filled from the database; on OK the database's
// UserName, Password, ServerName and Rdbms take the dialog's texts and the
// result is true; Cancel (or any other close) gives false. On the native
// build there is no dialog: the properties stand and the result is true.
bool ShowLoginPrompt(TCTLibDatabase& Database);

// Tests answer the prompt themselves (an empty hook restores the dialog).
using TLoginPromptHook = std::function<bool(TCTLibDatabase& Database)>;
void SetLoginPromptHook(TLoginPromptHook Hook);

// The dialog itself (core/win/passworddlg.cpp; on the native build it answers true).
bool RunLoginPromptDialog(TCTLibDatabase& Database);

} // namespace tarnix
