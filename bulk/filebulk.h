// bulk/filebulk.h — the file bulk copy: a text data file into a table (In),
// or a table out into a data file (Out), one line per row.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bulk/basebulk.h"
#include "bulk/datafile.h"
#include "rtl/streams.h"

namespace tarnix {

class TCTLibBulk : public TCTLibBaseBulk {
public:
    using TCTLibBaseBulk::TCTLibBaseBulk;

    // ---- Published properties ----
    TBulkDirection Direction() const { return FDirection; }
    void SetDirection(TBulkDirection Value) { FDirection = Value; }
    TFormat Format() const { return FFormat; }
    void SetFormat(TFormat Value) { FFormat = Value; }
    const std::string& FieldTerminator() const { return FFieldTerminator; }
    void SetFieldTerminator(const std::string& Value) { FFieldTerminator = Value; }
    // The row terminator of the format None (empty: CR LF); the other
    // formats end their rows with CR LF.
    const std::string& RowTerminator() const { return FRowTerminator; }
    void SetRowTerminator(const std::string& Value) { FRowTerminator = Value; }
    const std::string& DataFile() const { return FDataFileName; }
    void SetDataFile(const std::string& Value) { FDataFileName = Value; }
    bool PellamDtFmt() const { return FPellamDtFmt; }
    void SetPellamDtFmt(bool Value) { FPellamDtFmt = Value; }

    void Execute() override;

    // The terminators of the current run (set at its start from Format).
    const std::string& EffectiveFieldTerminator() const { return FFieldTerm; }
    const std::string& EffectiveRowTerminator() const { return FRowTerm; }

    // Splits Line at Terminator into one field per column; a mismatch is
    // reported and yields False. The fields are views into Line.
    bool SplitFields(const std::string& Terminator, std::string_view Line);
    const std::vector<std::string_view>& Fields() const { return FFields; }

    // The date and time of a server date-time text, to the second.
    rtl::TDateTime DateTimeOfColumn(int N, const std::string& Text);

protected:
    bool WantsOutText() const override { return true; }
    bool GivesInLengths() const override { return true; }
    void RowFetched() override;
    void WriteRow() override;
    bool PrepareRow() override;
    bool ValuesRefused(CS_BLKDESC* Desc, CS_RETCODE& Result) override;

private:
    // In: the values of the row handed on as text without being looked at
    // (FUnchecked) are looked at as a value of their column was before,
    // in order: a plain one stays as it is, any other takes ConvertValue
    // (Converted says so), which reports one that does not convert (false).
    bool CheckHandedOn(bool& Converted);
    void SetTerminators();
    // FUnwritable for the terminators in use.
    void SetUnwritable();
    // Value can be written as one field: it holds no CR, LF, field terminator
    // or row terminator of the user's. The byte after Value may be read (the
    // text's end).
    bool Splittable(std::string_view Value) const;
    // Row (as written, its row terminator last) splits back into Texts as the
    // reader splits a file: -1, or the column of the first value that the
    // reader would cut elsewhere (one running into a terminator).
    int UnreadableColumn(std::string_view Row, const std::string_view* Texts) const;
    // The row of FTexts put together as WriteRow writes it, into FRowCheck.
    std::string_view RowOfTexts();
    void OpenDataFile();
    void CloseDataFile();
    // From the data file's opening to AfterCopy.
    void CopyData();
    void CopyIn();

    std::string FFieldTerminator;
    std::string FRowTerminator;
    std::string FDataFileName;
    bool FPellamDtFmt = false;

    TDataFileReader FReader;
    rtl::TTextFile FWriter;
    std::string FFieldTerm;
    std::string FRowTerm;
    // The row terminator is the user's own (not CR LF): a value may not hold it.
    bool FOwnRowTerm = false;
    // Out: a value may run into a terminator of more than one character, or
    // a row hold nothing: each row is split again as the reader would.
    bool FCheckRows = false;
    std::string FRowCheck;
    std::vector<std::string_view> FFields;   // the fields of the current line, one per column
    std::string FInLine;                      // the line they lie in, when not in the reader's buffer
    bool FLineHoldsNul = false;               // the line holds a NUL byte
    // In: the columns of the row whose text was handed on to the library as
    // it is, for the library to read and check (a column of a number or date
    // type, its value not looked at here); in column order.
    std::vector<int> FUnchecked;
    // Out: each value's text of the fetched row (ColumnText).
    std::vector<std::string_view> FTexts;
    // Bytes a written value may not hold: CR, LF, and a one-character field
    // terminator.
    bool FUnwritable[256] = {};
    // The same bytes, each repeated through a word.
    std::uint64_t FUnwritableWords[3] = {};
    // And as a set of characters.
    char FUnwritableSet[4] = {};
    // Out, by column: its text is a number's or a date's, made only of
    // ASCII letters and digits, blanks and '.', ':', '+', '-', and no
    // separator of this copy is one of them: it is not searched.
    std::vector<char> FSeparatorFree;
    // Rows written but not yet handed to the file: the first FLineUsed bytes
    // of FLine, at most about WriteBlock.
    static constexpr std::size_t WriteBlock = 1 << 16;
    void FlushRows();
    std::string FLine;
    std::size_t FLineUsed = 0;
    // Out: the longest row the columns' texts and terminators can make
    // (SetLongestRow). While the block has room for it, RowFetched puts the
    // row together after FLineUsed as it finds each text, and WriteRow only
    // takes it in (FStaged: up to FStagedEnd); else WriteRow writes FTexts.
    void SetLongestRow();
    std::size_t FLongestRow = 0;
    bool FStaged = false;
    std::size_t FStagedEnd = 0;
};

} // namespace tarnix
