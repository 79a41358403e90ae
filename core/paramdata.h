// core/paramdata.h — one parameter in Open Client form: the format and value
// that the statement runner and the query component hand to ct_param, built
// by the parameter's field type.
#pragma once
#include <string>
#include <vector>

#include "db/params.h"
#include "openclient/ctpublic.h"

namespace tarnix {

// A parameter's format and value, ready for ct_param.
struct TCSParamData {
    CS_DATAFMT Fmt{};
    std::vector<unsigned char> Data;
    CS_INT Length = 0;
    bool Null = false;
};

// What the caller decided about a parameter before it is encoded.
struct TCSParamRule {
    std::string Name;            // sent with the value; empty: by position
    CS_INT Status = CS_INPUTVALUE;
    bool Null = false;           // the caller's null test of the value
    bool Output = false;         // a place for the server's answer (ptOutput)
    // An output parameter goes as null whatever it holds (a date-time one as
    // the current time); otherwise it goes as null only when Null, else as
    // zero (date-time: the current time). A text one always goes as a null
    // varchar(255) and is cleared.
    bool OutputAsNull = false;
    bool BlankForEmpty = true;   // an empty input text goes as one blank
    // Memo and blob values go whole as text and image parameters; without
    // this their types are refused as not supported.
    bool Blobs = false;
};

// Builds the format and value of P by its field type: smallint, integer
// (word, auto-increment), Boolean, float (currency), BCD (through Context),
// date-time (date, time), bytes and text, and with Rule.Blobs memo (text) and
// blob (image). An unknown type raises "Parameter
// "<name>" has an Unknown data type", the others "Datatype of parameter
// "<name>" not supported!".
TCSParamData EncodeParam(db::TParam& P, CS_CONTEXT* Context, const TCSParamRule& Rule);

// ct_param with the value, or with indicator -1 and no data when it is null.
CS_RETCODE SendParam(CS_COMMAND* Command, TCSParamData& Value);

} // namespace tarnix
