// browse/queryoptions.h — the run options of the older query and the result
// grid: those every query component shares (core/queryoptions.h) and the SQL
// text, which these two hold as one string.
#pragma once
#include <string>

#include "core/queryoptions.h"

namespace tarnix {

// Held as a base, so the properties stand on the component itself.
class TCTScriptQueryOptions : public TCTQueryOptions {
public:
    // The grid's script holds the last batch sent after a run.
    const std::string& SQL() const { return FSQL; }
    void SetSQL(const std::string& Value) { FSQL = Value; }

protected:
    TCTScriptQueryOptions() = default;
    ~TCTScriptQueryOptions() = default;

    std::string FSQL;
};

} // namespace tarnix
