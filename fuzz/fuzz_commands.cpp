// fuzz/fuzz_commands.cpp — the command-table loaders: the text file of one table and
// the streamed table list.
//
// Input: one byte choosing the loader (even: text file, odd: table list), then its bytes.
// A text table that loads must come back the same through the text form.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rtl/classes.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"
#include "widgets/commands.h"

using namespace widgets;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 1) return 0;
    const bool Text = (Data[0] & 1) == 0;
    const std::string Bytes(reinterpret_cast<const char*>(Data) + 1, Size - 1);
    try {
        if (Text) {
            rtl::TStringList Lines;
            Lines.SetText(Bytes);
            auto Table = TOvcCommandProcessor::ReadCommandTable(Lines, "fuzz");
            rtl::TStringList Again;
            Again.Add(Table->TableName());
            for (int I = 0; I < Table->Count(); ++I) {
                const TOvcCmdRec& R = Table->Commands(I);
                Again.Add(rtl::Format("%4d%4d%4d%4d%6d", {rtl::Integer(R.Key1), rtl::Integer(R.Shift1),
                                                         rtl::Integer(R.Key2), rtl::Integer(R.Shift2),
                                                         rtl::Integer(R.Cmd)}));
            }
            auto Back = TOvcCommandProcessor::ReadCommandTable(Again, "again");
            if (Back->Count() != Table->Count()) __builtin_trap();
            for (int I = 0; I < Table->Count(); ++I)
                if (!(Back->Commands(I) == Table->Commands(I))) __builtin_trap();
        } else {
            rtl::TMemoryStream Stream;
            if (!Bytes.empty()) Stream.WriteBuffer(Bytes.data(), rtl::Int64(Bytes.size()));
            Stream.SetPosition(0);
            TOvcCommandProcessor P;
            P.ReadTableList(&Stream);
            for (int K = 0; K < 300; ++K) P.TranslateKey(rtl::Word(K & 0xFF), rtl::Byte(K * 7));
        }
    } catch (const rtl::Exception&) {
        // A refused file: the loaders raise, nothing else.
    }
    return 0;
}
