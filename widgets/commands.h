// widgets/commands.h — key-command tables and the command processor that turns a
// key-down (or a two-key sequence) into an editing command.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rtl/classes.h"
#include "rtl/streams.h"
#include "ui/uitypes.h"

namespace widgets {

// ---- Command codes: the editing commands 0..75 are named by messages 33768..33843.
enum : rtl::Word {
    ccNone = 0, ccBack, ccBotOfPage, ccBotRightCell, ccCompleteDate, ccCompleteTime, ccCopy, ccCtrlChar, ccCut,
    ccDec, ccDel, ccDelBol, ccDelEol, ccDelLine, ccDelWord, ccDown, ccEnd, ccExtendDown, ccExtendEnd, ccExtendHome,
    ccExtendLeft, ccExtendPgDn, ccExtendPgUp, ccExtendRight, ccExtendUp, ccExtBotOfPage, ccExtFirstPage,
    ccExtLastPage, ccExtTopOfPage, ccExtWordLeft, ccExtWordRight, ccFirstPage, ccGotoMarker0, ccGotoMarker1,
    ccGotoMarker2, ccGotoMarker3, ccGotoMarker4, ccGotoMarker5, ccGotoMarker6, ccGotoMarker7, ccGotoMarker8,
    ccGotoMarker9, ccHome, ccInc, ccIns, ccLastPage, ccLeft, ccNewLine, ccNextPage, ccPageLeft, ccPageRight,
    ccPaste, ccPrevPage, ccRedo, ccRestore, ccRight, ccScrollDown, ccScrollUp, ccSetMarker0, ccSetMarker1,
    ccSetMarker2, ccSetMarker3, ccSetMarker4, ccSetMarker5, ccSetMarker6, ccSetMarker7, ccSetMarker8,
    ccSetMarker9, ccTab, ccTableEdit, ccTopLeftCell, ccTopOfPage, ccUndo, ccUp, ccWordLeft, ccWordRight,
    ccLastCmd = ccWordRight,
    // Pseudo-commands the entry fields dispatch themselves, and the translation results.
    ccChar = 249,        // a typed character
    ccMouse = 250,       // a click places the caret
    ccMouseMove = 251,   // the mouse extends the selection
    ccNoCmd = 252,       // no command: the key is ordinary input
    ccDblClk = 253,      // a double click
    ccDiscard = 254,     // the second key of a started sequence matched nothing
    ccPartial = 255,     // the first key of a sequence: wait for the second
    ccUserFirst = 256,   // user commands from here
};

// The command's name: "ccLeft", "ccUser", "ccUser3", or "" for codes without one.
std::string CommandName(rtl::Word Cmd);

// Shift bytes of a command record, summed.
constexpr rtl::Byte ss_None = 0, ss_Shift = 2, ss_Ctrl = 4, ss_Alt = 8;
// As the second key's shift: no modifier, or Ctrl (WordStar sequences).
constexpr rtl::Byte ss_Wordstar = 128;

#pragma pack(push, 1)
struct TOvcCmdRec {
    rtl::Byte Key1 = 0;     // virtual-key code
    rtl::Byte Shift1 = 0;
    rtl::Byte Key2 = 0;     // 0 for a single-key command
    rtl::Byte Shift2 = 0;
    rtl::Word Cmd = 0;
    bool SameKeys(const TOvcCmdRec& R) const {
        return Key1 == R.Key1 && Shift1 == R.Shift1 && Key2 == R.Key2 && Shift2 == R.Shift2;
    }
    // The four key bytes as one integer, Key1 in the low byte.
    rtl::Integer Keys() const;
    static TOvcCmdRec FromKeys(rtl::Integer Keys, rtl::Word Cmd);
    bool operator==(const TOvcCmdRec&) const = default;
};
#pragma pack(pop)
static_assert(sizeof(TOvcCmdRec) == 6, "a command record is 6 packed bytes");

// Translation state shared by the tables of one processor.
struct TOvcCmdState {
    rtl::Byte State = 0;   // 0 idle, 1 first key of a sequence seen, 2 literal character pending
    rtl::Byte SavedKey = 0;
    rtl::Byte SavedShift = 0;
};

class TOvcCommandTable : public rtl::TPersistent {
public:
    TOvcCommandTable();

    bool IsActive() const { return FIsActive; }
    void SetIsActive(bool Value) { FIsActive = Value; }
    const std::string& TableName() const { return FTableName; }
    void SetTableName(const std::string& Value) { FTableName = Value; }

    int Count() const { return static_cast<int>(FCommands.size()); }
    const TOvcCmdRec& Commands(int Index) const;
    int AddRec(const TOvcCmdRec& Rec);                  // appended; returns its index
    int IndexOf(const TOvcCmdRec& Rec) const;           // first record with the same four key bytes, or -1
    void PutRec(int Index, const TOvcCmdRec& Rec);
    void Delete(int Index);
    void Clear();

    // One key through this table (returns 0 when nothing matches).
    rtl::Word Lookup(rtl::Byte Key, rtl::Byte Shift, TOvcCmdState& S) const;

    // The streamed list: for a built-in name only the differences from the built-in
    // table (keys with command 0 for a missing record), for any other name every record.
    std::vector<std::pair<rtl::Integer, rtl::Word>> StreamPairs() const;
    // Clears the table and rebuilds it from pairs as StreamPairs writes them.
    void ApplyStreamPairs(const std::vector<std::pair<rtl::Integer, rtl::Word>>& Pairs);
    void WriteCommandList(rtl::TStream* Stream) const;
    void ReadCommandList(rtl::TStream* Stream);

    void Assign(rtl::TPersistent* Source) override;

private:
    bool FIsActive = true;
    std::string FTableName;
    std::vector<TOvcCmdRec> FCommands;
};

// The records of a built-in table ("Default", "WordStar", "Grid"), or empty.
const std::vector<TOvcCmdRec>& BuiltInCommands(const std::string& TableName);

class TOvcCommandProcessor : public rtl::TPersistent {
public:
    // The three built-in tables: "Default" (active), "WordStar" and "Grid".
    TOvcCommandProcessor();
    ~TOvcCommandProcessor() override;

    int Count() const { return static_cast<int>(FTables.size()); }
    TOvcCommandTable* Table(int Index) const;   // ETableNotFound out of range
    // Takes ownership; a name that repeats another table's gets the first free number.
    void Add(TOvcCommandTable* CT);
    void Delete(int Index);
    void Clear();
    void Exchange(int Index1, int Index2);
    TOvcCommandTable* GetCommandTable(const std::string& TableName) const;   // ignoring case; nil
    int GetCommandTableIndex(const std::string& TableName) const;            // -1 when absent

    // ETableNotFound without such a table, EDuplicateCommand for keys already there.
    void AddCommandRec(const std::string& TableName, const TOvcCmdRec& Rec);
    void AddCommand(const std::string& TableName, rtl::Byte Key1, rtl::Byte Shift1, rtl::Byte Key2,
                    rtl::Byte Shift2, rtl::Word Cmd);

    // A text file of one table: its name, then "Key1 Shift1 Key2 Shift2 Cmd" per line.
    // A line that is not five numbers in range (bytes, and a word for Cmd) raises
    // EInOutError naming the file and the line, and nothing of the file is added.
    int LoadCommandTable(const std::string& FileName);
    static std::unique_ptr<TOvcCommandTable> ReadCommandTable(const rtl::TStrings& Lines, const std::string& FileName);
    void SaveCommandTable(const std::string& TableName, const std::string& FileName) const;

    // The command for a key-down: with the keyboard's current shift state, with the class
    // library's shift state, or with a shift byte (Shift 2, Ctrl 4, Alt 8).
    rtl::Word TranslateUsing(rtl::Word Key);
    rtl::Word Translate(rtl::Word Key, ui::TShiftState Shift);
    rtl::Word TranslateKey(rtl::Word Key, rtl::Byte Shift);
    void ResetCommandProcessor() { FState = TOvcCmdState{}; }
    const TOvcCmdState& State() const { return FState; }

    void WriteTableList(rtl::TStream* Stream) const;
    void ReadTableList(rtl::TStream* Stream);
    void Assign(rtl::TPersistent* Source) override;

private:
    std::vector<std::unique_ptr<TOvcCommandTable>> FTables;
    TOvcCmdState FState;
};

} // namespace widgets
