// browse/cmdsteps.h — Client-Library steps the query component and the
// result grid take alike on their command.
#pragma once
#include "openclient/ctpublic.h"

namespace tarnix {

// Closes the command's open cursor, or deallocates a declared one, and reads
// the results of that; a command without either is left alone.
inline void CloseCommandCursor(CS_COMMAND* Command) {
    CS_INT Status = 0;
    if (ct_cmd_props(Command, CS_GET, CS_CUR_STATUS, &Status, CS_UNUSED, nullptr) != CS_SUCCEED) return;
    if (Status & CS_CURSTAT_OPEN) {
        ct_cursor(Command, CS_CURSOR_CLOSE, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_DEALLOC);
    } else if (Status & CS_CURSTAT_DECLARED) {
        ct_cursor(Command, CS_CURSOR_DEALLOC, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_UNUSED);
    } else {
        return;
    }
    if (ct_send(Command) != CS_SUCCEED) return;
    CS_INT ResultType = 0;
    while (ct_results(Command, &ResultType) == CS_SUCCEED) {
    }
}

// Closes the command's cursor (when it has one) and cancels the command with
// Cancel; a cursor whose rows were pending cannot be closed before the
// cancel, so it is closed, and the command cancelled, once more.
template <class F>
void CloseCursorAndCancel(CS_COMMAND* Command, bool HasCursor, F Cancel) {
    if (HasCursor) CloseCommandCursor(Command);
    Cancel();
    CS_INT Status = 0;
    if (HasCursor && ct_cmd_props(Command, CS_GET, CS_CUR_STATUS, &Status, CS_UNUSED, nullptr) == CS_SUCCEED &&
        (Status & (CS_CURSTAT_OPEN | CS_CURSTAT_DECLARED))) {
        CloseCommandCursor(Command);
        Cancel();
    }
}

// Fetches the current result to its end, past rows that fail.
inline void DrainResult(CS_COMMAND* Command) {
    CS_INT Rows = 0;
    CS_RETCODE R;
    do {
        R = ct_fetch(Command, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows);
    } while (R == CS_SUCCEED || R == CS_ROW_FAIL);
}

} // namespace tarnix
