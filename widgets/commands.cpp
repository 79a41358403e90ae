// widgets/commands.cpp — command tables, the built-in tables and the processor.
#include "widgets/commands.h"

#include <cctype>

#include "rtl/typinfo.h"
#include "widgets/messages.h"
#include "widgets/sysdeps.h"

using namespace rtl;

namespace widgets {

namespace {

// Virtual-key codes used by the built-in tables.
constexpr Byte VkBack = 8, VkTab = 9, VkReturn = 13, VkPrior = 33, VkNext = 34, VkEnd = 35, VkHome = 36,
               VkLeft = 37, VkUp = 38, VkRight = 39, VkDown = 40, VkInsert = 45, VkDelete = 46, VkF2 = 113;
// Letter keys are bound by their upper-case character, which is also their Windows virtual-key
// code.
constexpr Byte Key(char C) { return static_cast<Byte>(C); }

// Short names for the shift flags used in the tables; S + C is the shift byte of a Shift+Ctrl
// binding.
constexpr Byte S = ss_Shift, C = ss_Ctrl, A = ss_Alt, W = ss_Wordstar;

// A one-key binding: Key2 and Shift2 are 0, and Lookup treats Key2 0 as having no second key.
TOvcCmdRec R(Byte K1, Byte S1, Word Cmd) { return TOvcCmdRec{K1, S1, 0, 0, Cmd}; }
// A two-key binding; with Shift2 set to W, the second key matches whether pressed plain or with
// Ctrl.
TOvcCmdRec R2(Byte K1, Byte S1, Byte K2, Byte S2, Word Cmd) { return TOvcCmdRec{K1, S1, K2, S2, Cmd}; }

std::vector<TOvcCmdRec> MakeDefault() {
    std::vector<TOvcCmdRec> T = {
        R(VkLeft, 0, ccLeft), R(VkRight, 0, ccRight), R(VkLeft, C, ccWordLeft), R(VkRight, C, ccWordRight),
        R(VkHome, 0, ccHome), R(VkEnd, 0, ccEnd), R(VkDelete, 0, ccDel), R(VkBack, 0, ccBack),
        R(VkBack, S, ccBack), R(VkPrior, C, ccTopOfPage), R(VkNext, C, ccBotOfPage), R(VkInsert, 0, ccIns),
        R(Key('Z'), C, ccUndo), R(VkBack, A, ccRestore), R(VkUp, 0, ccUp), R(VkDown, 0, ccDown),
        R(VkReturn, C, ccNewLine),
        R(VkLeft, S, ccExtendLeft), R(VkRight, S, ccExtendRight), R(VkHome, S, ccExtendHome),
        R(VkEnd, S, ccExtendEnd), R(VkLeft, S + C, ccExtWordLeft), R(VkRight, S + C, ccExtWordRight),
        R(VkPrior, S, ccExtendPgUp), R(VkNext, S, ccExtendPgDn), R(VkUp, S, ccExtendUp),
        R(VkDown, S, ccExtendDown), R(VkHome, S + C, ccExtFirstPage), R(VkEnd, S + C, ccExtLastPage),
        R(VkPrior, S + C, ccExtTopOfPage), R(VkNext, S + C, ccExtBotOfPage),
        R(VkDelete, S, ccCut), R(Key('X'), C, ccCut), R(VkInsert, C, ccCopy), R(Key('C'), C, ccCopy),
        R(VkInsert, S, ccPaste), R(Key('V'), C, ccPaste),
        R(VkPrior, 0, ccPrevPage), R(VkNext, 0, ccNextPage), R(VkHome, C, ccFirstPage), R(VkEnd, C, ccLastPage),
        R(VkTab, 0, ccTab), R(VkTab, C, ccTab), R(Key('Z'), S + C, ccRedo),
    };
    // The command is the base plus the digit: Ctrl+3 gives ccGotoMarker0 + 3, Shift+Ctrl+3 gives
    // ccSetMarker0 + 3.
    for (int I = 0; I <= 9; ++I) T.push_back(R(Key(char('0' + I)), C, Word(ccGotoMarker0 + I)));
    for (int I = 0; I <= 9; ++I) T.push_back(R(Key(char('0' + I)), S + C, Word(ccSetMarker0 + I)));
    return T;
}

// Ctrl+Q and Ctrl+K start two-key sequences here, e.g. Ctrl+Q then S for ccHome.
std::vector<TOvcCmdRec> MakeWordStar() {
    std::vector<TOvcCmdRec> T = {
        R(Key('S'), C, ccLeft), R(Key('D'), C, ccRight), R(Key('E'), C, ccUp), R(Key('X'), C, ccDown),
        R(Key('R'), C, ccPrevPage), R(Key('C'), C, ccNextPage), R(Key('W'), C, ccScrollUp),
        R(Key('Z'), C, ccScrollDown), R(Key('A'), C, ccWordLeft), R(Key('F'), C, ccWordRight),
        R2(Key('Q'), C, Key('S'), W, ccHome), R2(Key('Q'), C, Key('D'), W, ccEnd),
        R(Key('G'), C, ccDel), R(Key('H'), C, ccBack), R(Key('Y'), C, ccDelLine),
        R2(Key('Q'), C, Key('Y'), W, ccDelEol),
        R(Key('V'), C, ccIns), R(Key('T'), C, ccDelWord), R(Key('P'), C, ccCtrlChar),
        R2(Key('Q'), C, Key('L'), W, ccRestore),
    };
    // Ctrl+Q then a digit goes to that marker; Ctrl+K then a digit sets it.
    for (int I = 0; I <= 9; ++I) T.push_back(R2(Key('Q'), C, Key(char('0' + I)), W, Word(ccGotoMarker0 + I)));
    for (int I = 0; I <= 9; ++I) T.push_back(R2(Key('K'), C, Key(char('0' + I)), W, Word(ccSetMarker0 + I)));
    return T;
}

std::vector<TOvcCmdRec> MakeGrid() {
    return {
        R(VkLeft, 0, ccLeft), R(VkRight, 0, ccRight), R(VkLeft, C, ccPageLeft), R(VkRight, C, ccPageRight),
        R(VkHome, 0, ccHome), R(VkEnd, 0, ccEnd), R(VkDelete, 0, ccDel), R(VkBack, 0, ccBack),
        R(VkNext, C, ccBotOfPage), R(VkPrior, C, ccTopOfPage), R(VkInsert, 0, ccIns), R(Key('Z'), C, ccRestore),
        R(VkUp, 0, ccUp), R(VkDown, 0, ccDown),
        R(VkLeft, S, ccExtendLeft), R(VkRight, S, ccExtendRight), R(VkHome, S, ccExtendHome),
        R(VkEnd, S, ccExtendEnd), R(VkLeft, S + C, ccExtWordLeft), R(VkRight, S + C, ccExtWordRight),
        R(VkPrior, S, ccExtendPgUp), R(VkNext, S, ccExtendPgDn), R(VkUp, S, ccExtendUp),
        R(VkDown, S, ccExtendDown), R(VkHome, S + C, ccExtFirstPage), R(VkEnd, S + C, ccExtLastPage),
        R(VkPrior, S + C, ccExtTopOfPage), R(VkNext, S + C, ccExtBotOfPage),
        R(Key('X'), C, ccCut), R(Key('C'), C, ccCopy), R(Key('V'), C, ccPaste),
        R(VkPrior, 0, ccPrevPage), R(VkHome, C, ccFirstPage), R(VkNext, 0, ccNextPage), R(VkEnd, C, ccLastPage),
        R(VkUp, C, ccTopLeftCell), R(VkDown, C, ccBotRightCell), R(VkF2, 0, ccTableEdit),
    };
}

// Keys that never translate: Shift, Ctrl, Alt, Caps Lock, Num Lock, Scroll Lock.
bool IsModifierKey(Word Key) { return (Key >= 16 && Key <= 18) || Key == 20 || Key == 144 || Key == 145; }

// Integers go to a stream as their raw sizeof(Integer) bytes in host byte order; ReadInt reads
// them back the same way.
void WriteInt(TStream* S, Integer V) { S->WriteBuffer(&V, sizeof V); }
Integer ReadInt(TStream* S) {
    Integer V = 0;
    S->ReadBuffer(&V, sizeof V);
    return V;
}

} // namespace

// Commands up to ccLastCmd are named by message 33768 plus the command; ccUserFirst gets message
// 30269, and later codes get message 30270 formatted with their offset from ccUserFirst, so
// ccUserFirst + 2 passes 2. Codes between ccLastCmd and ccUserFirst give an empty string.
std::string CommandName(Word Cmd) {
    if (Cmd <= ccLastCmd) return GetMessageText(33768u + Cmd);
    if (Cmd == ccUserFirst) return GetMessageText(30269);
    if (Cmd > ccUserFirst) return Format(GetMessageText(30270), {Integer(Cmd - ccUserFirst)});
    return std::string();
}

// Packs one byte per field: Key1 in bits 0-7, Shift1 in 8-15, Key2 in 16-23 and Shift2 in 24-31.
// Key1 37 with Shift1 2 and no second key gives 37 + 2 × 256 = 549.
Integer TOvcCmdRec::Keys() const {
    return static_cast<Integer>(Cardinal(Key1) | Cardinal(Shift1) << 8 | Cardinal(Key2) << 16 | Cardinal(Shift2) << 24);
}

// Reverses Keys(); going through Cardinal keeps Shift2 intact when the packed value is negative as
// an Integer.
TOvcCmdRec TOvcCmdRec::FromKeys(Integer Keys, Word Cmd) {
    const Cardinal K = static_cast<Cardinal>(Keys);
    return TOvcCmdRec{Byte(K), Byte(K >> 8), Byte(K >> 16), Byte(K >> 24), Cmd};
}

// The three tables are built once, on the first call. A name matching none of the three messages
// gets the empty None, which callers treat as a table without built-in defaults.
const std::vector<TOvcCmdRec>& BuiltInCommands(const std::string& TableName) {
    static const std::vector<TOvcCmdRec> Default = MakeDefault();
    static const std::vector<TOvcCmdRec> WordStar = MakeWordStar();
    static const std::vector<TOvcCmdRec> Grid = MakeGrid();
    static const std::vector<TOvcCmdRec> None;
    if (TableName == GetMessageText(30275)) return Default;
    if (TableName == GetMessageText(30276)) return WordStar;
    if (TableName == GetMessageText(30266)) return Grid;
    return None;
}

// ---- TOvcCommandTable

TOvcCommandTable::TOvcCommandTable() : FTableName(GetMessageText(30277)) {}

const TOvcCmdRec& TOvcCommandTable::Commands(int Index) const {
    // Throws EListError for an index outside 0..Count()-1; PutRec and Delete call this first for
    // the same check.
    if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", {Index}));
    return FCommands[static_cast<std::size_t>(Index)];
}

// Appends without a duplicate check; the processor's AddCommandRec makes that check before calling
// this.
int TOvcCommandTable::AddRec(const TOvcCmdRec& Rec) {
    FCommands.push_back(Rec);
    return Count() - 1;
}

// Linear search returning the first record for which SameKeys holds, or -1.
int TOvcCommandTable::IndexOf(const TOvcCmdRec& Rec) const {
    for (int I = 0; I < Count(); ++I)
        if (FCommands[static_cast<std::size_t>(I)].SameKeys(Rec)) return I;
    return -1;
}

void TOvcCommandTable::PutRec(int Index, const TOvcCmdRec& Rec) {
    Commands(Index);   // range check
    FCommands[static_cast<std::size_t>(Index)] = Rec;
}

void TOvcCommandTable::Delete(int Index) {
    Commands(Index);
    FCommands.erase(FCommands.begin() + Index);
}

void TOvcCommandTable::Clear() { FCommands.clear(); }

// St carries a sequence between calls: 1 means a first key was seen and saved, 2 means the next
// key is a literal after ccCtrlChar, 0 means neither. TranslateKey handles state 2 before calling
// here.
Word TOvcCommandTable::Lookup(Byte Key, Byte Shift, TOvcCmdState& St) const {
    if (St.State != 1) {
        for (const auto& Rec : FCommands) {
            if (Rec.Key1 != Key || Rec.Shift1 != Shift) continue;
            // The first record matching the key wins; if it needs a second key, the pair is saved
            // and ccPartial tells the caller to wait.
            if (Rec.Key2 != 0) {
                St.State = 1;
                St.SavedKey = Key;
                St.SavedShift = Shift;
                return ccPartial;
            }
            if (Rec.Cmd == ccCtrlChar) St.State = 2;
            return Rec.Cmd;
        }
        // No record in this table starts with this key.
        return 0;
    }
    for (const auto& Rec : FCommands) {
        if (Rec.Key1 != St.SavedKey || Rec.Shift1 != St.SavedShift || Rec.Key2 != Key) continue;
        // W as Shift2 accepts the second key plain or with Ctrl alone, so in the WordStar table
        // Ctrl+Q then S and Ctrl+Q then Ctrl+S both give ccHome.
        if (Rec.Shift2 == Shift || (Rec.Shift2 == ss_Wordstar && (Shift == 0 || Shift == ss_Ctrl))) {
            St.State = Rec.Cmd == ccCtrlChar ? 2 : 0;
            return Rec.Cmd;
        }
    }
    // On a miss the state stays 1, so the next active table can still match the sequence;
    // TranslateKey clears it when none does.
    return 0;
}

// For a table with built-in defaults only the differences are stored: each built-in record that
// has no counterpart under IndexOf goes out with command 0, and each record equal to no built-in
// one goes out with its command. A table without built-ins stores all its records.
std::vector<std::pair<Integer, Word>> TOvcCommandTable::StreamPairs() const {
    std::vector<std::pair<Integer, Word>> Pairs;
    const auto& Built = BuiltInCommands(FTableName);
    if (!Built.empty()) {
        for (const auto& B : Built)
            if (IndexOf(B) < 0) Pairs.emplace_back(B.Keys(), Word(0));
        for (const auto& Rec : FCommands) {
            bool Copy = false;
            for (const auto& B : Built)
                if (B == Rec) {
                    Copy = true;
                    break;
                }
            if (!Copy) Pairs.emplace_back(Rec.Keys(), Rec.Cmd);
        }
    } else {
        for (const auto& Rec : FCommands) Pairs.emplace_back(Rec.Keys(), Rec.Cmd);
    }
    return Pairs;
}

// Undoes StreamPairs. Without built-ins the pairs are the whole table; otherwise the table starts
// as the built-ins, and a pair with command 0 deletes the record with those keys, a pair with
// known keys replaces that record, and any other pair is appended.
void TOvcCommandTable::ApplyStreamPairs(const std::vector<std::pair<Integer, Word>>& Pairs) {
    Clear();
    const auto& Built = BuiltInCommands(FTableName);
    if (Built.empty()) {
        for (const auto& [Keys, Cmd] : Pairs) AddRec(TOvcCmdRec::FromKeys(Keys, Cmd));
        return;
    }
    FCommands = Built;
    for (const auto& [Keys, Cmd] : Pairs) {
        const TOvcCmdRec Rec = TOvcCmdRec::FromKeys(Keys, Cmd);
        const int I = IndexOf(Rec);
        if (I < 0)
            AddRec(Rec);
        else if (Cmd == 0)
            Delete(I);
        else
            PutRec(I, Rec);
    }
}

// Layout: name length, name bytes, one active byte, pair count, then keys and command as two
// Integers per pair; ReadCommandList reads the same order.
void TOvcCommandTable::WriteCommandList(TStream* Stream) const {
    WriteInt(Stream, Length(FTableName));
    Stream->WriteBuffer(FTableName.data(), Length(FTableName));
    const Byte Active = FIsActive ? 1 : 0;
    Stream->WriteBuffer(&Active, 1);
    const auto Pairs = StreamPairs();
    WriteInt(Stream, static_cast<Integer>(Pairs.size()));
    for (const auto& [Keys, Cmd] : Pairs) {
        WriteInt(Stream, Keys);
        WriteInt(Stream, Cmd);
    }
}

// Everything is read before any field changes, so a throw leaves the name, active flag and
// commands as they were.
void TOvcCommandTable::ReadCommandList(TStream* Stream) {
    const Integer Len = ReadInt(Stream);
    // A name length outside 0..255 is treated as a corrupt stream.
    if (Len < 0 || Len > 255) throw EReadError("Invalid command table name");
    std::string Name(static_cast<std::size_t>(Len), '\0');
    if (Len > 0) Stream->ReadBuffer(Name.data(), Len);
    Byte Active = 0;
    Stream->ReadBuffer(&Active, 1);
    const Integer N = ReadInt(Stream);
    if (N < 0) throw EReadError("Invalid command list");
    std::vector<std::pair<Integer, Word>> Pairs;
    for (Integer I = 0; I < N; ++I) {
        const Integer Keys = ReadInt(Stream);
        const Integer Cmd = ReadInt(Stream);
        Pairs.emplace_back(Keys, static_cast<Word>(Cmd));
    }
    FTableName = Name;
    FIsActive = Active != 0;
    ApplyStreamPairs(Pairs);
}

// Copies all three fields from another command table; any other source goes to
// TPersistent::Assign.
void TOvcCommandTable::Assign(TPersistent* Source) {
    if (auto* Src = dynamic_cast<TOvcCommandTable*>(Source)) {
        FIsActive = Src->FIsActive;
        FTableName = Src->FTableName;
        FCommands = Src->FCommands;
        return;
    }
    TPersistent::Assign(Source);
}

// ---- TOvcCommandProcessor

TOvcCommandProcessor::TOvcCommandProcessor() {
    // Creates the three built-in tables in this order, with only the table named by message 30275
    // active.
    for (Word Msg : {Word(30275), Word(30276), Word(30266)}) {
        auto* CT = new TOvcCommandTable;
        CT->SetTableName(GetMessageText(Msg));
        CT->SetIsActive(Msg == 30275);
        Add(CT);
        // AddCommandRec throws EDuplicateCommand when IndexOf finds a match already in the table,
        // so each built-in list must keep its key sequences apart.
        for (const auto& Rec : BuiltInCommands(CT->TableName())) AddCommandRec(CT->TableName(), Rec);
    }
    ResetCommandProcessor();
}

TOvcCommandProcessor::~TOvcCommandProcessor() = default;

// Throws ETableNotFound for an index out of range; Delete and Exchange use it as their check.
TOvcCommandTable* TOvcCommandProcessor::Table(int Index) const {
    if (Index < 0 || Index >= Count()) throw ETableNotFound();
    return FTables[static_cast<std::size_t>(Index)].get();
}

void TOvcCommandProcessor::Add(TOvcCommandTable* CT) {
    // The processor owns CT from here on, whether or not it is renamed.
    std::unique_ptr<TOvcCommandTable> Owned(CT);
    // "Default2" and "Default" share the base "Default"; the base keeps one character at least.
    std::string Base = CT->TableName();
    while (Base.size() > 1 && std::isdigit(static_cast<unsigned char>(Base.back()))) Base.pop_back();
    // Renames only when the base name is taken, to the base plus the smallest free number: adding
    // "Default" or "Default2" while "Default" exists gives "Default1" if that name is free.
    if (GetCommandTable(Base)) {
        for (Integer N = 1;; ++N) {
            const std::string Name = Base + IntToStr(N);
            if (!GetCommandTable(Name)) {
                CT->SetTableName(Name);
                break;
            }
        }
    }
    FTables.push_back(std::move(Owned));
}

void TOvcCommandProcessor::Delete(int Index) {
    Table(Index);
    FTables.erase(FTables.begin() + Index);
}

void TOvcCommandProcessor::Clear() { FTables.clear(); }

void TOvcCommandProcessor::Exchange(int Index1, int Index2) {
    Table(Index1);
    Table(Index2);
    std::swap(FTables[static_cast<std::size_t>(Index1)], FTables[static_cast<std::size_t>(Index2)]);
}

TOvcCommandTable* TOvcCommandProcessor::GetCommandTable(const std::string& TableName) const {
    const int I = GetCommandTableIndex(TableName);
    return I < 0 ? nullptr : FTables[static_cast<std::size_t>(I)].get();
}

int TOvcCommandProcessor::GetCommandTableIndex(const std::string& TableName) const {
    // Names are compared with AnsiSameText; the first matching table is returned.
    for (int I = 0; I < Count(); ++I)
        if (AnsiSameText(FTables[static_cast<std::size_t>(I)]->TableName(), TableName)) return I;
    return -1;
}

void TOvcCommandProcessor::AddCommandRec(const std::string& TableName, const TOvcCmdRec& Rec) {
    TOvcCommandTable* CT = GetCommandTable(TableName);
    // An unknown table name throws ETableNotFound rather than creating a table.
    if (!CT) throw ETableNotFound();
    if (CT->IndexOf(Rec) >= 0) throw EDuplicateCommand();
    CT->AddRec(Rec);
}

void TOvcCommandProcessor::AddCommand(const std::string& TableName, Byte Key1, Byte Shift1, Byte Key2, Byte Shift2,
                                      Word Cmd) {
    AddCommandRec(TableName, TOvcCmdRec{Key1, Shift1, Key2, Shift2, Cmd});
}

int TOvcCommandProcessor::LoadCommandTable(const std::string& FileName) {
    TStringList Lines;
    Lines.LoadFromFile(FileName);
    // The file is parsed fully before Add, so a bad file adds no table; Add may rename the new
    // table, which always ends up at the last index.
    Add(ReadCommandTable(Lines, FileName).release());
    return Count() - 1;
}

// Every record is checked before anything is kept: a number that does not fit its byte
// or word used to be cut silently (key 300 became key 44).
std::unique_ptr<TOvcCommandTable> TOvcCommandProcessor::ReadCommandTable(const TStrings& Lines,
                                                                         const std::string& FileName) {
    auto CT = std::make_unique<TOvcCommandTable>();
    // The first text line is the table name; each later line is one record.
    CT->SetTableName(Lines.Count() > 0 ? Lines[0] : std::string());
    // Key1, Shift1, Key2 and Shift2 are bytes, Cmd a word.
    static const Integer Limits[5] = {255, 255, 255, 255, 65535};
    for (Integer I = 1; I < Lines.Count(); ++I) {
        const std::string Line = Lines[I];
        Integer Numbers[5];
        int Found = 0;
        bool Ok = true;
        std::size_t P = 0;
        // Tokens are runs of characters above space, so tabs, CR and other control characters all
        // separate them.
        while (Ok && P < Line.size()) {
            while (P < Line.size() && static_cast<unsigned char>(Line[P]) <= ' ') ++P;
            std::size_t E = P;
            while (E < Line.size() && static_cast<unsigned char>(Line[E]) > ' ') ++E;
            if (E == P) break;
            Integer N = 0;
            // A token must be the first to fifth, an integer, and within 0..Limits[Found]: in "300
            // 0 0 0 1" the first token fails against 255, and a sixth token fails Found < 5.
            Ok = Found < 5 && TryStrToInt(Line.substr(P, E - P), N) && N >= 0 && N <= Limits[Found];
            if (Ok) Numbers[Found++] = N;
            P = E;
        }
        // A line with nothing but whitespace is skipped.
        if (Found == 0 && Ok) continue;   // a blank line
        if (!Ok || Found != 5) throw EInOutError(Format("Invalid command record in %s, line %d", {FileName, I + 1}));
        CT->AddRec(TOvcCmdRec{Byte(Numbers[0]), Byte(Numbers[1]), Byte(Numbers[2]), Byte(Numbers[3]),
                              Word(Numbers[4])});
    }
    return CT;
}

void TOvcCommandProcessor::SaveCommandTable(const std::string& TableName, const std::string& FileName) const {
    const TOvcCommandTable* CT = GetCommandTable(TableName);
    // An unknown table name writes no file and raises no error.
    if (!CT) return;
    TStringList Lines;
    Lines.Add(CT->TableName());
    for (int I = 0; I < CT->Count(); ++I) {
        const TOvcCmdRec& R = CT->Commands(I);
        // Each field keeps at least one leading space, since a byte needs at most 3 digits and a
        // word 5, so ReadCommandTable reads the line back as five tokens.
        Lines.Add(Format("%4d%4d%4d%4d%6d", {Integer(R.Key1), Integer(R.Shift1), Integer(R.Key2), Integer(R.Shift2),
                                             Integer(R.Cmd)}));
    }
    Lines.SaveToFile(FileName);
}

// Takes the shift byte from sys::KeyboardShiftByte() instead of from the caller.
Word TOvcCommandProcessor::TranslateUsing(Word Key) { return TranslateKey(Key, sys::KeyboardShiftByte()); }

// Maps ui shift flags onto the ss_ bits the tables store.
Word TOvcCommandProcessor::Translate(Word Key, ui::TShiftState Shift) {
    Byte B = 0;
    if (Shift.Contains(ui::ssShift)) B |= ss_Shift;
    if (Shift.Contains(ui::ssCtrl)) B |= ss_Ctrl;
    if (Shift.Contains(ui::ssAlt)) B |= ss_Alt;
    return TranslateKey(Key, B);
}

Word TOvcCommandProcessor::TranslateKey(Word Key, Byte Shift) {
    // A modifier alone never ends a sequence: it keeps a pending first key waiting with ccPartial,
    // and otherwise gives ccNoCmd.
    if (IsModifierKey(Key)) return FState.State == 1 ? ccPartial : ccNoCmd;
    if (FState.State == 2) {
        FState.State = 0;
        return ccNoCmd;   // the key goes through as a literal character
    }
    // Active tables are asked in list order, and the first non-zero command wins.
    const bool Pending = FState.State == 1;
    for (const auto& CT : FTables) {
        if (!CT->IsActive()) continue;
        const Word Cmd = CT->Lookup(static_cast<Byte>(Key), Shift, FState);
        if (Cmd != 0) return Cmd;
    }
    // No active table matched: a pending first key is dropped with ccDiscard, and the state goes
    // back to 0.
    FState.State = 0;
    return Pending ? ccDiscard : ccNoCmd;
}

// The table count, then each table in WriteCommandList's layout.
void TOvcCommandProcessor::WriteTableList(TStream* Stream) const {
    WriteInt(Stream, Count());
    for (const auto& CT : FTables) CT->WriteCommandList(Stream);
}

void TOvcCommandProcessor::ReadTableList(TStream* Stream) {
    const Integer N = ReadInt(Stream);
    if (N < 0) throw EReadError("Invalid command table list");
    // All tables are read before the current ones are cleared, so a bad stream leaves the
    // processor unchanged; Add may rename read tables whose base names repeat.
    std::vector<std::unique_ptr<TOvcCommandTable>> Read;
    for (Integer I = 0; I < N; ++I) {
        auto CT = std::make_unique<TOvcCommandTable>();
        CT->ReadCommandList(Stream);
        Read.push_back(std::move(CT));
    }
    Clear();
    for (auto& CT : Read) Add(CT.release());
    ResetCommandProcessor();
}

void TOvcCommandProcessor::Assign(TPersistent* Source) {
    if (auto* Src = dynamic_cast<TOvcCommandProcessor*>(Source)) {
        Clear();
        // Copies go straight into FTables without Add, so table names are kept exactly and never
        // renamed.
        for (const auto& T : Src->FTables) {
            auto* CT = new TOvcCommandTable;
            CT->Assign(T.get());
            FTables.emplace_back(CT);
        }
        ResetCommandProcessor();
        return;
    }
    TPersistent::Assign(Source);
}

} // namespace widgets
