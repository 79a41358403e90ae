// core/exceptions.h — the component set's exceptions and their raise routines.
// Every class derives directly from rtl::Exception; none derives from another
// of the family, so a handler for one never catches a sibling.
#pragma once
#include <string>

#include "rtl/sysutils.h"

namespace rtl {
class TComponent;
}

namespace tarnix {

// Open Client set-up and connection-property failures. A message that reads
// whole as a decimal number n (0..24) stands for the numbered set-up text n.
class ECTLibException : public rtl::Exception {
public:
    explicit ECTLibException(const std::string& Msg);
};

#define TARNIX_CT_EXCEPTION(Name)                                         \
    class Name : public rtl::Exception {                                  \
    public:                                                               \
        using rtl::Exception::Exception;                                  \
    }

TARNIX_CT_EXCEPTION(ECTMissingException);
TARNIX_CT_EXCEPTION(ECTCursorException);
TARNIX_CT_EXCEPTION(ECTResultsPendingException);
TARNIX_CT_EXCEPTION(ECTBadSQLException);
TARNIX_CT_EXCEPTION(ECTDataSetException);
TARNIX_CT_EXCEPTION(ECTUniDirException);
TARNIX_CT_EXCEPTION(ECTNotOpenException);
TARNIX_CT_EXCEPTION(ECTNotValidException);
TARNIX_CT_EXCEPTION(ECTNotSupportedException);
TARNIX_CT_EXCEPTION(ECTFileException);
TARNIX_CT_EXCEPTION(ECTBookmarkException);
TARNIX_CT_EXCEPTION(ECTNoModeException);
TARNIX_CT_EXCEPTION(ECTDisabledException);

#undef TARNIX_CT_EXCEPTION

// The text a raise routine carries: "Name: Msg" when Component has a name.
std::string ComponentMessage(const std::string& Msg, const rtl::TComponent* Component);

[[noreturn]] void RaiseCTMissingException(const std::string& Msg, const rtl::TComponent* Component = nullptr);
[[noreturn]] void RaiseCTCursorException(const std::string& Msg, const rtl::TComponent* Component = nullptr);
[[noreturn]] void RaiseCTResultsPendingException(const std::string& Msg,
                                                 const rtl::TComponent* Component = nullptr);
[[noreturn]] void RaiseCTBadSQLException(const std::string& Msg, const rtl::TComponent* Component = nullptr);
[[noreturn]] void RaiseCTDataSetException(const std::string& Msg, const rtl::TComponent* Component = nullptr);
[[noreturn]] void RaiseCTUniDirException(const std::string& Msg, const rtl::TComponent* Component = nullptr);
[[noreturn]] void RaiseCTNotOpenException(const std::string& Msg, const rtl::TComponent* Component = nullptr);
[[noreturn]] void RaiseCTNotValidException(const std::string& Msg, const rtl::TComponent* Component = nullptr);
[[noreturn]] void RaiseCTNotSupportedException(const std::string& Msg,
                                               const rtl::TComponent* Component = nullptr);
[[noreturn]] void RaiseCTFileException(const std::string& Msg, const rtl::TComponent* Component = nullptr);
[[noreturn]] void RaiseCTBookmarkException(const std::string& Msg, const rtl::TComponent* Component = nullptr);
[[noreturn]] void RaiseCTNoModeException(const std::string& Msg, const rtl::TComponent* Component = nullptr);
[[noreturn]] void RaiseCTDisabledException(const std::string& Msg, const rtl::TComponent* Component = nullptr);

} // namespace tarnix
