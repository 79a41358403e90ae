// core/exportfile.cpp — export file, stream scrambler and whole-file writes.
#include "core/exportfile.h"

#include <cstdio>
#include <filesystem>
#include <random>

#include "core/texts.h"
#include "db/dataset.h"
#include "db/fields.h"
#include "rtl/streams.h"
#include "ui/services.h"

namespace tarnix {

using namespace rtl;

namespace {

// Text of the page is mark-up: data must not open or close elements.
std::string HtmlText(const std::string& S) {
    // Each of the four mark-up characters becomes its entity, so "a<b & c" gives "a&lt;b &amp; c";
    // every other byte, single quotes included, is copied as it is.
    std::string R;
    R.reserve(S.size());
    for (char C : S) {
        switch (C) {
        case '&': R += "&amp;"; break;
        case '<': R += "&lt;"; break;
        case '>': R += "&gt;"; break;
        case '"': R += "&quot;"; break;
        default: R += C; break;
        }
    }
    return R;
}

const char* const CRLF = "\r\n";

// Starts at the first record and walks to Eof, so the data set is left past its last record;
// SaveDataSetToFile puts the position back afterwards. A format outside the five known values
// skips both branches and gives an empty string.
std::string ExportText(db::TDataSet* DataSet, int Format) {
    std::string Out;
    const int N = DataSet->FieldCount();
    DataSet->First();
    if (Format == ExportTab || Format == ExportComma || Format == ExportNone || Format == ExportNone4) {
        // Formats 2 and 4 join fields with nothing between them: the fields "1" and "x" make "1x",
        // where format 0 makes "1\tx" and format 1 makes "1,x".
        const std::string Sep = Format == ExportTab ? "\t" : Format == ExportComma ? "," : "";
        while (!DataSet->Eof()) {
            for (int I = 0; I < N; ++I) {
                Out += DataSet->Fields()->Fields(I)->AsString();
                // A separator goes only between fields, so N fields give N-1 separators, and each
                // record ends in CR LF.
                if (I < N - 1) Out += Sep;
            }
            Out += CRLF;
            DataSet->Next();
        }
    } else if (Format == ExportHtml) {
        Out += std::string("<HTML>") + CRLF;
        Out += std::string("<P>") + CRLF;
        Out += std::string("<TABLE WIDTH=100% CELLPADDING=1 BORDER=2>") + CRLF;
        Out += std::string("<TR>") + CRLF;
        // The first table is a one-cell header holding the time of the export, escaped like the
        // data.
        Out += "<TD BGCOLOR=#ccccff><FONTFACE=\"ARIAL\" SIZE=3><BR>Date : " + HtmlText(DateTimeToStr(Now())) +
               "</FONT></TD>" + CRLF;
        Out += std::string("</TR>") + CRLF;
        Out += std::string("</TABLE>") + CRLF;
        Out += CRLF;
        Out += std::string("<TABLE CELLPADDING=2 WIDTH=100% BORDER=2>") + CRLF;
        Out += std::string("<TR>") + CRLF;
        // One header cell per field, in field order, so the columns line up with the data cells
        // below.
        for (int I = 0; I < N; ++I)
            Out += "<TD BGCOLOR=#ccccff ALIGN=LEFT VALIGN=top><FONT FACE=\"ARIAL\" SIZE=2>" +
                   HtmlText(DataSet->Fields()->Fields(I)->FieldName()) + "</FONT></TD>" + CRLF;
        Out += std::string("</TR>") + CRLF;
        while (!DataSet->Eof()) {
            Out += std::string("<TR>") + CRLF;
            for (int I = 0; I < N; ++I) {
                std::string Text = DataSet->Fields()->Fields(I)->AsString();
                // An empty value is written as <BR> so that the cell is never empty; any other
                // value is escaped first.
                Out += "<TD ALIGN=LEFT VALIGN=top><FONT FACE=\"ARIAL\" SIZE=2>" +
                       (Text.empty() ? std::string("<BR>") : HtmlText(Text)) + "</FONT></TD>" + CRLF;
            }
            Out += std::string("</TR>") + CRLF;
            DataSet->Next();
        }
        Out += std::string("</TABLE>") + CRLF;
        Out += std::string("</HTML>") + CRLF;
    }
    return Out;
}

} // namespace

void SaveBytesToFile(const std::string& FileName, const void* Data, std::size_t Size) {
    namespace fs = std::filesystem;
    // The message is built before any file work, so each failure below raises the same text with
    // the full path.
    const std::string Failed = Format("Cannot create file \"%s\"", {ExpandFileName(FileName)});
    fs::path Target(FileName);
    std::random_device Rd;
    fs::path Temp = Target;
    // The temporary name is the target plus ".tmp" and eight hex digits from random_device, for
    // example "out.txt.tmp1A2B3C4D", in the same directory as the target, so the rename stays
    // within one file system.
    Temp += ".tmp" + IntToHex(Rd(), 8);
    std::FILE* F = std::fopen(Temp.string().c_str(), "wb");
    if (!F) throw EFCreateError(Failed);
    // A zero size skips fwrite and leaves an empty file. Flush and close still run after a failed
    // write, so the handle is always closed, and any one failure turns Ok false.
    bool Ok = Size == 0 || std::fwrite(Data, 1, Size, F) == Size;
    Ok = std::fflush(F) == 0 && Ok;
    Ok = std::fclose(F) == 0 && Ok;
    std::error_code Ec;
    if (Ok) {
        // Only a completely written temporary file takes the place of FileName.
        fs::rename(Temp, Target, Ec);
        Ok = !Ec;
    }
    if (!Ok) {
        // The error_code form of remove cannot throw, so a failed cleanup cannot hide the
        // EFCreateError.
        fs::remove(Temp, Ec);
        throw EFCreateError(Failed);
    }
}

void SaveDataSetToFile(db::TDataSet* DataSet, int Format, const std::string& FileName) {
    // The bookmark is taken before ExportText moves the cursor to the end.
    db::TBookmark Kept = DataSet->Bookmark();
    // Paired with EnableControls at the end. That call is reached on every path because both try
    // blocks swallow what they catch.
    DataSet->DisableControls();
    try {
        std::string Text = ExportText(DataSet, Format);
        SaveBytesToFile(FileName, Text.data(), Text.size());
    } catch (...) {
        // Nothing is left open here: the file was written whole or not at all.
        try {
            // Even a failing message box is swallowed, so the function keeps its promise not to
            // raise.
            ui::MessageBox(rtl::Format(SErrorAccessingFile, {FileName}), DataSet->Name(), ui::MB_ICONERROR_);
        } catch (...) {
        }
    }
    try {
        // With an empty bookmark, or one that is no longer valid, the data set stays where the
        // export left it.
        if (!Kept.empty() && DataSet->BookmarkValid(Kept)) DataSet->GotoBookmark(Kept);
    } catch (...) {
    }
    DataSet->EnableControls();
}

std::string EncodeStr(const std::string& Key, const std::string& Text) {
    static const char Hex[] = "0123456789abcdef";
    std::string R;
    R.reserve(Text.size() * 2);
    for (std::size_t I = 0; I < Text.size(); ++I) {
        unsigned char B = static_cast<unsigned char>(Text[I]);
        if (!Key.empty()) B ^= static_cast<unsigned char>(Key[I % Key.size()]);
        R += Hex[B >> 4];
        R += Hex[B & 15];
    }
    return R;
}

namespace {
// Accepts either letter case, so both encoder output and upper-case hex decode; -1 marks anything
// else.
int HexDigit(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}
} // namespace

std::string DecodeStr(const std::string& Key, const std::string& Text) {
    std::string R;
    R.reserve(Text.size() / 2);
    // Only whole pairs are read, so an odd trailing digit is dropped: "abc" gives one byte.
    for (std::size_t J = 0; J + 1 < Text.size(); J += 2) {
        int Hi = HexDigit(Text[J]), Lo = HexDigit(Text[J + 1]);
        unsigned char B = (Hi < 0 || Lo < 0) ? 32 : static_cast<unsigned char>(Hi * 16 + Lo);
        // Pair J/2 uses the same key index that the encoder used for byte I. For example, the pair
        // at J=4 is byte 2 and uses Key[2 % Key.size()].
        if (!Key.empty()) B ^= static_cast<unsigned char>(Key[(J / 2) % Key.size()]);
        R += static_cast<char>(B);
    }
    return R;
}

namespace {
std::string ReadWhole(TStream* Stream) {
    // The whole stream is read from position 0, whatever the current position is.
    std::string S(static_cast<std::size_t>(Stream->Size()), '\0');
    Stream->SetPosition(0);
    if (!S.empty()) Stream->ReadBuffer(S.data(), static_cast<Int64>(S.size()));
    return S;
}
// Rewinds after writing so the caller reads the new bytes from the start.
void WriteBack(TStream* Stream, const std::string& S) {
    Stream->SetPosition(0);
    if (!S.empty()) Stream->WriteBuffer(S.data(), static_cast<Int64>(S.size()));
    Stream->SetPosition(0);
}
} // namespace

// Encoding doubles the length, so the stream grows. Decoding writes half as many bytes over the
// front.
void EncodeStream(const std::string& Key, TStream* Stream) { WriteBack(Stream, EncodeStr(Key, ReadWhole(Stream))); }

void DecodeStream(const std::string& Key, TStream* Stream) { WriteBack(Stream, DecodeStr(Key, ReadWhole(Stream))); }

} // namespace tarnix
