// fuzz/fuzz_regex.cpp — the regular-expression engine on any expression and text.
//
// Input: one byte of switches (bit 0 IgnoreCase, bit 1 anchor at the start, bit 2 at
// the end), two bytes of expression length, the expression, then the text. scripts/fuzz
// lets its inputs grow to tens of thousands of bytes, where a search that is not linear
// in the text shows as a timeout.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rtl/sysutils.h"
#include "widgets/regex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 3) return 0;
    const uint8_t Switches = Data[0];
    std::size_t Len = Data[1] | (std::size_t(Data[2]) << 8);
    Data += 3;
    Size -= 3;
    if (Len > Size) Len = Size;
    const std::string Expr(reinterpret_cast<const char*>(Data), Len);
    const std::string Text(reinterpret_cast<const char*>(Data) + Len, Size - Len);

    widgets::TO32RegexEngine Engine(Expr);
    Engine.SetIgnoreCase(Switches & 1);
    Engine.SetAnchorStart(Switches & 2);
    Engine.SetAnchorEnd(Switches & 4);
    rtl::Integer Pos = 0;
    rtl::Byte Code = 0;
    const bool Ok = Engine.Parse(Pos, Code);
    // A refusal names a position inside the expression (or just past it) and a code.
    if (!Ok && (Pos < 1 || Pos > rtl::Integer(Expr.size()) + 1 || Code == 0 || Code > 5)) __builtin_trap();
    if (Ok && (Pos != 0 || Code != 0)) __builtin_trap();
    try {
        const rtl::Integer At = Engine.MatchString(Text);
        if (At < 0 || At > rtl::Integer(Text.size())) __builtin_trap();
        // Each way of searching finds the same start (the starts in turn alone go over a
        // long text once per start, so only short ones).
        if (Text.size() <= 512) {
            for (widgets::TO32RegexSearch Search : {widgets::rsOnePass, widgets::rsEachStart}) {
                Engine.SetSearch(Search);
                if (Engine.MatchString(Text) != At) __builtin_trap();
            }
            Engine.SetSearch(widgets::rsBoth);
        }
        // The match found starts the text that follows it: held to its start, the engine
        // matches that text at once.
        if (At > 1) {
            Engine.SetAnchorStart(true);
            if (Engine.MatchString(Text.substr(std::size_t(At) - 1)) != 1) __builtin_trap();
        }
    } catch (const rtl::Exception&) {
        if (Ok) __builtin_trap();   // only an expression that does not compile may raise
    }
    return 0;
}
