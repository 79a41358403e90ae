// core/exceptions.cpp — the exception family and its raise routines.
#include "core/exceptions.h"

#include "core/texts.h"
#include "rtl/classes.h"

namespace tarnix {

namespace {

// The numbered text when Msg is a whole decimal number, else Msg itself.
std::string SetupText(const std::string& Msg) {
    if (Msg.empty() || Msg.size() > 9) return Msg;
    int N = 0;
    for (char C : Msg) {
        if (C < '0' || C > '9') return Msg;
        N = N * 10 + (C - '0');
    }
    // Callers only ever pass 0..24; another number keeps its digits rather
    // than reading past the table.
    if (N >= CTLibErrorCount) return Msg;
    return CTLibErrors[N];
}

} // namespace

ECTLibException::ECTLibException(const std::string& Msg) : rtl::Exception(SetupText(Msg)) {}

std::string ComponentMessage(const std::string& Msg, const rtl::TComponent* Component) {
    if (Component && !Component->Name().empty()) return rtl::Format("%s: %s", {Component->Name(), Msg});
    return Msg;
}

#define TARNIX_CT_RAISE(Routine, Class)                                         \
    void Routine(const std::string& Msg, const rtl::TComponent* Component) {    \
        throw Class(ComponentMessage(Msg, Component));                          \
    }

TARNIX_CT_RAISE(RaiseCTMissingException, ECTMissingException)
TARNIX_CT_RAISE(RaiseCTCursorException, ECTCursorException)
TARNIX_CT_RAISE(RaiseCTResultsPendingException, ECTResultsPendingException)
TARNIX_CT_RAISE(RaiseCTBadSQLException, ECTBadSQLException)
TARNIX_CT_RAISE(RaiseCTDataSetException, ECTDataSetException)
TARNIX_CT_RAISE(RaiseCTUniDirException, ECTUniDirException)
TARNIX_CT_RAISE(RaiseCTNotOpenException, ECTNotOpenException)
TARNIX_CT_RAISE(RaiseCTNotValidException, ECTNotValidException)
TARNIX_CT_RAISE(RaiseCTNotSupportedException, ECTNotSupportedException)
TARNIX_CT_RAISE(RaiseCTFileException, ECTFileException)
TARNIX_CT_RAISE(RaiseCTBookmarkException, ECTBookmarkException)
TARNIX_CT_RAISE(RaiseCTNoModeException, ECTNoModeException)
TARNIX_CT_RAISE(RaiseCTDisabledException, ECTDisabledException)

#undef TARNIX_CT_RAISE

} // namespace tarnix
