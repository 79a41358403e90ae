// dataset/sqlparser.cpp — the keyword-position SQL parser.
#include "dataset/sqlparser.h"

#include <algorithm>
#include <cctype>

#include "core/sqlutils.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace tarnix {

using namespace rtl;
using namespace db;

namespace {

// Only blank, NUL, CR and LF count as boundaries, so a keyword that touches "(" or "," does not
// match. BuildWorkText has already turned other control characters into blanks.
bool IsBoundary(char C) { return C == ' ' || C == '\0' || C == '\r' || C == '\n'; }

// Word must already be lower case, because only Text's characters are folded. The comparison
// starts at Text's very first character.
bool StartsWithNoCase(const std::string& Text, const std::string& Word) {
    if (Text.size() < Word.size()) return false;
    for (std::size_t I = 0; I < Word.size(); ++I)
        if (std::tolower(static_cast<unsigned char>(Text[I])) != Word[I]) return false;
    return true;
}

// For each character of Text: whether it is SQL itself, not inside a quoted
// literal or name ('...', "...", [...]) or a comment ("--" to the end of the
// line, "/* ... */"), where a keyword is only a word.
std::vector<bool> CodeMask(const std::string& Text) {
    // Every character starts as code, and whole spans are then marked false, their opening and
    // closing marks included. An unclosed quote or comment runs to the end of the text. For
    // example, "a 'x' b" marks only the three characters 'x' as non-code.
    std::vector<bool> Code(Text.size(), true);
    std::size_t I = 0;
    while (I < Text.size()) {
        const char C = Text[I];
        std::size_t End = I;
        if (C == '\'' || C == '"' || C == '[') {
            // Up to the closing character; a doubled one stays inside.
            const char Close = C == '[' ? ']' : C;
            End = I + 1;
            while (End < Text.size()) {
                if (Text[End] == Close) {
                    if (End + 1 < Text.size() && Text[End + 1] == Close) {
                        End += 2;
                        continue;
                    }
                    ++End;
                    break;
                }
                ++End;
            }
        } else if (C == '-' && I + 1 < Text.size() && Text[I + 1] == '-') {
            // The line comment stops before the '\n', so the newline itself stays code.
            End = Text.find('\n', I);
            if (End == std::string::npos) End = Text.size();
        } else if (C == '/' && I + 1 < Text.size() && Text[I + 1] == '*') {
            End = Text.find("*/", I + 2);
            End = End == std::string::npos ? Text.size() : End + 2;
        }
        // No quoted span or comment starts here, so this is a plain code character.
        if (End == I) {
            ++I;
            continue;
        }
        for (std::size_t K = I; K < End; ++K) Code[K] = false;
        I = End;
    }
    return Code;
}

// The first blank of a table entry that is not inside a delimited name: where
// its correlation name begins.
std::size_t CorrelationBlank(const std::string& Entry) {
    // Example: "[My Table] t" gives 10. The blank inside the brackets is skipped because it is not
    // code.
    const std::vector<bool> Code = CodeMask(Entry);
    for (std::size_t I = 0; I < Entry.size(); ++I)
        if (Entry[I] == ' ' && Code[I]) return I;
    return std::string::npos;
}

} // namespace

// Each change to the SQL text reaches SQLChanged through OnChange, so Params follows the text
// without a call to Parse.
TCTLibSQLParser::TCTLibSQLParser(TComponent* AOwner)
    : TComponent(AOwner),
      FSQL(std::make_unique<TStringList>()),
      FFields(std::make_unique<TStringList>()),
      FTables(std::make_unique<TStringList>()),
      FCorrelations(std::make_unique<TStringList>()),
      FGroup(std::make_unique<TStringList>()),
      FOrder(std::make_unique<TStringList>()),
      FParams(std::make_unique<TParams>(this)) {
    FSQL->OnChange = [this](TObject*) { SQLChanged(); };
}

TCTLibSQLParser::~TCTLibSQLParser() { FSQL->OnChange = nullptr; }

// A nil Value empties the SQL. Both branches change the list, so both rebuild the parameters.
void TCTLibSQLParser::SetSQL(TStrings* Value) {
    if (Value) FSQL->Assign(Value);
    else FSQL->Clear();
}

void TCTLibSQLParser::SQLChanged() {
    // A fresh list from the text; values of same-named parameters carry over.
    ParseSQLIntoParams(FSQL->Text(), *FParams, this, true, true);
}

// Uses FPos, so Parse must have run first. An EXEC anywhere outside literals gives 7. Otherwise
// the leading word gives 1 to 6 in the order select, update, delete, insert, alter, create, and
// anything else gives 0. For example, "Update t set a=1" gives 2.
int TCTLibSQLParser::StatementKind() const {
    if (FPos[kExec] > 0) return 7;
    const std::string Text = FSQL->Text();
    static const char* const Words[] = {"select", "update", "delete", "insert", "alter", "create"};
    for (int I = 0; I < 6; ++I)
        if (StartsWithNoCase(Text, Words[I])) return I + 1;
    return 0;
}

// A leading "AS " is dropped in any letter case. The name is simple when what remains has no
// blank: "AS x" is simple, "x y" is not.
bool SimpleCorrelation(const std::string& Name) {
    std::string N = Trim(Name);
    if (N.size() > 3 && SameText(N.substr(0, 3), "AS ")) N = Trim(N.substr(3));
    return N.find(' ') == std::string::npos;
}

// Needs a prior Parse. A SELECT inside parentheses is not code in FWork, so a subquery does not
// count as a second SELECT; only a UNION or another outer SELECT does.
bool TCTLibSQLParser::OneSelect() const {
    return StatementKind() == 1 && FPos[kSelect] > 0 && Keyword("union") == 0 &&
           Keyword("select", FPos[kSelect] + 6) == 0;
}

// Returns a 1-based position in FWork, or 0. FCode is 0-based, hence P - 1; a masked match lets
// the search carry on past it.
int TCTLibSQLParser::Keyword(const std::string& Word, int From) const {
    // A match inside a literal, a comment or parentheses is passed over.
    for (int P = FindKeyword(FWork, Word, From); P > 0; P = FindKeyword(FWork, Word, P + 1))
        if (FCode[static_cast<std::size_t>(P - 1)]) return P;
    return 0;
}

// Case-insensitive and 1-based. A hit that is not bounded on both sides is retried from one
// character further on, for at most 1000 hits. For "selected select a" and "select", the hit at 1
// fails on "e", and the next hit at 10 is returned.
int TCTLibSQLParser::FindKeyword(const std::string& Text, const std::string& Keyword, int From) {
    if (Keyword.empty() || From < 1) return 0;
    std::size_t Start = static_cast<std::size_t>(From - 1);
    for (int Attempt = 0; Attempt < 1000; ++Attempt) {
        if (Start >= Text.size()) return 0;
        auto It = std::search(Text.begin() + static_cast<std::ptrdiff_t>(Start), Text.end(), Keyword.begin(),
                              Keyword.end(), [](char A, char B) {
                                  return std::tolower(static_cast<unsigned char>(A)) ==
                                         std::tolower(static_cast<unsigned char>(B));
                              });
        if (It == Text.end()) return 0;
        const std::size_t At = static_cast<std::size_t>(It - Text.begin());
        const std::size_t End = At + Keyword.size();
        const bool Before = At == 0 || IsBoundary(Text[At - 1]);
        const bool After = End >= Text.size() || IsBoundary(Text[End]);
        if (Before && After) return static_cast<int>(At) + 1;
        Start = At + 1;
    }
    return 0;
}

void TCTLibSQLParser::Clear() {
    // Every result, Correlations included: a second parse must line up with its own Tables.
    FFields->Clear();
    FTables->Clear();
    FCorrelations->Clear();
    FGroup->Clear();
    FOrder->Clear();
    FWhere.clear();
    FHaving.clear();
    FUpdateTable.clear();
    FDeleteTable.clear();
    FInsertTable.clear();
    FHasExpressions = false;
    FPos.fill(0);
}

// FWork is the text with its ends trimmed, control characters turned into blanks and runs of
// blanks reduced to one. FOrigin[i] is the text index of FWork[i]; AddCondition needs it because
// blanks inside literals are collapsed too. For example, "select  a\n from t" becomes "select a
// from t".
void TCTLibSQLParser::BuildWorkText() {
    const std::string Text = FSQL->Text();
    FWork.clear();
    FOrigin.clear();
    FCode.clear();
    const std::vector<bool> Code = CodeMask(Text);
    std::size_t First = 0, Last = Text.size();
    while (First < Last && static_cast<unsigned char>(Text[First]) <= ' ') ++First;
    while (Last > First && static_cast<unsigned char>(Text[Last - 1]) <= ' ') --Last;
    // The statement's own clauses stand outside every parenthesis: a keyword of a
    // derived table or a subquery is not one of them.
    int Depth = 0;
    for (std::size_t I = First; I < Last; ++I) {
        char C = Text[I];
        // The depth drops before Outer is read and rises after it, so the two parentheses of an
        // outer group count as outer while everything between them does not.
        if (Code[I] && C == ')' && Depth > 0) --Depth;
        const bool Outer = Depth == 0;
        if (Code[I] && C == '(') ++Depth;
        if (static_cast<unsigned char>(C) < ' ') C = ' ';
        if (C == ' ' && !FWork.empty() && FWork.back() == ' ') continue;
        FWork.push_back(C);
        FOrigin.push_back(I);
        FCode.push_back(Code[I] && Outer);
    }
}

// Index is the first row of Order that may end the clause; earlier rows are ignored. Returns the
// smallest keyword position after After, or FWork's size + 1. For "select a from t where x=1",
// ClauseEnd(1, 1) gives FROM at 10.
int TCTLibSQLParser::ClauseEnd(int Index, int After) const {
    // Clause order: exec or select, delete, update, insert or into, set, from,
    // second from, where, group, by, having, order, order's by.
    static const Slot Order[13][2] = {
        {kExec, kSelect}, {kDelete, kDelete}, {kUpdate, kUpdate}, {kInsert, kInto}, {kSet, kSet},
        {kFrom, kFrom},   {kFrom2, kFrom2},   {kWhere, kWhere},   {kGroup, kGroup}, {kBy, kBy},
        {kHaving, kHaving}, {kOrder, kOrder}, {kOrderBy, kOrderBy}};
    int End = static_cast<int>(FWork.size()) + 1;
    for (int I = Index; I < 13; ++I)
        for (Slot S : Order[I]) {
            const int P = FPos[S];
            // Only a keyword after the clause's own start can end it.
            if (P > After && P < End) End = P;
        }
    return End;
}

// A 1-based half-open range [From, To) of FWork, clamped to the text; an empty or reversed range
// gives "".
std::string TCTLibSQLParser::Part(int From, int To) const {
    if (From < 1) From = 1;
    const int Size = static_cast<int>(FWork.size());
    if (To > Size + 1) To = Size + 1;
    if (To <= From) return std::string();
    return FWork.substr(static_cast<std::size_t>(From - 1), static_cast<std::size_t>(To - From));
}

// Each piece is trimmed. A blank piece between commas is kept as "", but a blank last piece is
// dropped, so an empty Text adds nothing.
void TCTLibSQLParser::SplitList(const std::string& Text, TStrings& List) {
    std::size_t Start = 0;
    for (;;) {
        const std::size_t Comma = Text.find(',', Start);
        if (Comma == std::string::npos) break;
        List.Add(Trim(Text.substr(Start, Comma - Start)));
        Start = Comma + 1;
    }
    const std::string Rest = Trim(Text.substr(Start));
    if (!Rest.empty()) List.Add(Rest);
}

// Clear and BuildWorkText must run first, because Keyword reads FWork and FCode.
void TCTLibSQLParser::Parse() {
    Clear();
    BuildWorkText();
    const std::string& W = FWork;
    FPos[kExec] = Keyword("exec");
    if (FPos[kExec] == 0) FPos[kExec] = Keyword("execute");
    FPos[kSelect] = Keyword("select");
    FPos[kDelete] = Keyword("delete");
    FPos[kUpdate] = Keyword("update");
    FPos[kInsert] = Keyword("insert");
    FPos[kInto] = Keyword("into");
    FPos[kSet] = Keyword("set");
    FPos[kFrom] = Keyword("from");
    FPos[kWhere] = Keyword("where");
    FPos[kGroup] = Keyword("group");
    // GROUP's BY follows GROUP; without GROUP the first BY in the text.
    FPos[kBy] = Keyword("by", FPos[kGroup] > 0 ? FPos[kGroup] : 1);
    FPos[kHaving] = Keyword("having");
    FPos[kOrder] = Keyword("order");
    // Only DELETE looks for a second FROM, searched after the first: "delete from t from t, u
    // where ...".
    if (FPos[kDelete] > 0 && FPos[kFrom] > 0) FPos[kFrom2] = Keyword("from", FPos[kFrom] + 4);
    // ORDER's BY is searched from ORDER itself, so a GROUP BY earlier in the text cannot be taken.
    if (FPos[kOrder] > 0) FPos[kOrderBy] = Keyword("by", FPos[kOrder]);

    std::string List;
    if (FPos[kSelect] > 0) {
        const int From = FPos[kSelect] + 6;
        // With INSERT, the list is ended only by FROM and the keywords after it, not by SET.
        List = Part(From, ClauseEnd(FPos[kInsert] > 0 ? 5 : 1, FPos[kSelect]));
    }
    if (FPos[kDelete] > 0) FDeleteTable = Trim(Part(FPos[kDelete] + 6, ClauseEnd(2, FPos[kDelete])));
    if (FPos[kUpdate] > 0) FUpdateTable = Trim(Part(FPos[kUpdate] + 6, ClauseEnd(3, FPos[kUpdate])));
    if (FPos[kInsert] > 0) {
        // The offsets 4 and 6 skip the lengths of "into" and "insert".
        const int Start = FPos[kInto] > 0 ? FPos[kInto] + 4 : FPos[kInsert] + 6;
        std::string T = Trim(Part(Start, ClauseEnd(4, Start - 1)));
        // The table ends at the first blank, line break, "(" or NUL; the explicit length 5 keeps
        // the NUL in the set. For example, "insert into t (a) values (:a)" gives "t".
        const std::size_t Cut = T.find_first_of(std::string(" \r\n(\0", 5));
        if (Cut != std::string::npos) T.erase(Cut);
        FInsertTable = T;
        // INSERT takes its fields from the parameter names; the column list is not read.
        for (int I = 0; I < FParams->Count(); ++I) FFields->Add(FParams->Items(I)->Name());
    }
    // For UPDATE, the SET list replaces the select list as the source of Fields.
    if (FPos[kSet] > 0) List = Part(FPos[kSet] + 3, ClauseEnd(5, FPos[kSet]));
    // For "delete from t", the text between DELETE and FROM is empty, so FROM's text becomes the
    // delete table. Without DELETE, FROM's text is split into Tables.
    if (Trim(FDeleteTable).empty() && FPos[kFrom] > 0) {
        const std::string Text = Part(FPos[kFrom] + 4, ClauseEnd(6, FPos[kFrom]));
        if (FPos[kDelete] > 0) FDeleteTable = Trim(Text);
        else SplitList(Text, *FTables);
    }
    if (FPos[kWhere] > 0) {
        int End = ClauseEnd(8, FPos[kWhere]);
        if (FPos[kOrderBy] > FPos[kWhere] && FPos[kOrder] < End) End = FPos[kOrder];
        FWhere = Trim(Part(FPos[kWhere] + 5, End));
    }
    if (FPos[kHaving] > 0) FHaving = Trim(Part(FPos[kHaving] + 6, ClauseEnd(11, FPos[kHaving])));
    if (FPos[kGroup] > 0 && FPos[kBy] > 0) SplitList(Part(FPos[kBy] + 2, ClauseEnd(10, FPos[kBy])), *FGroup);
    // ORDER BY is taken as the last clause and runs to the end of the text.
    if (FPos[kOrderBy] > 0) SplitList(Part(FPos[kOrderBy] + 2, static_cast<int>(W.size()) + 1), *FOrder);
    SplitList(List, *FFields);

    // Each entry is split at its first outer blank: "customers c" gives table "customers" and
    // correlation "c". An entry without a blank gets "", so Correlations stays aligned with Tables
    // by index.
    for (int I = 0; I < FTables->Count(); ++I) {
        const std::string Entry = FTables->Strings(I);
        const std::size_t Blank = CorrelationBlank(Entry);
        if (Blank == std::string::npos) {
            FCorrelations->Add("");
        } else {
            FTables->SetStrings(I, Entry.substr(0, Blank));
            FCorrelations->Add(Trim(Entry.substr(Blank + 1)));
        }
    }
    if (FTables->Count() > 0) {
        // Set only when tables were found: any of "=+-/()" in the list, or a "*" when the field
        // list is not just "*". For example, "t.*, a" counts.
        const bool Computes = List.find_first_of("=+-/()") != std::string::npos;
        const bool PartialStar = List.find('*') != std::string::npos && Trim(FFields->Text()) != "*";
        FHasExpressions = Computes || PartialStar;
    }
}

// Returns new text and leaves SQL unchanged. Example: "select * from t where a=1 order by b" with
// "b>2" gives "select * from t where (a=1) AND (b>2) order by b".
std::string TCTLibSQLParser::AddCondition(const std::string& Condition) {
    Parse();
    const std::string Text = FSQL->Text();
    const std::string Cond = "(" + Trim(Condition) + ")";
    // Where a working position lies in the SQL text (one past the end for the end).
    auto Origin = [&](int Pos) -> std::size_t {
        // Any position outside FWork, 0 included, stands for the end of the text before its
        // trailing blanks.
        if (Pos >= 1 && Pos <= static_cast<int>(FOrigin.size())) return FOrigin[static_cast<std::size_t>(Pos - 1)];
        std::size_t End = Text.size();
        while (End > 0 && static_cast<unsigned char>(Text[End - 1]) <= ' ') --End;
        return End;
    };
    // Text appended at the end goes on a line of its own after a line comment.
    auto Tail = [&](std::size_t At, const std::string& Add) {
        // When the line holding At contains "--", the text added goes on a new line so the comment
        // does not swallow it.
        const std::size_t Nl = At == 0 ? std::string::npos : Text.rfind('\n', At - 1);
        const std::size_t LineStart = Nl == std::string::npos ? 0 : Nl + 1;
        const bool Comment = Text.substr(LineStart, At - LineStart).find("--") != std::string::npos;
        return (Comment ? "\n" : " ") + Add;
    };
    const int Size = static_cast<int>(FWork.size());
    if (FPos[kWhere] > 0) {
        int End = ClauseEnd(8, FPos[kWhere]);
        if (FPos[kOrderBy] > FPos[kWhere] && FPos[kOrder] < End) End = FPos[kOrder];
        const std::size_t CondStart = Origin(FPos[kWhere]) + 5;
        const std::size_t CondEnd = End > Size ? Origin(0) : Origin(End);
        std::string Existing = Text.substr(CondStart, CondEnd - CondStart);
        std::size_t Keep = Existing.size();
        while (Keep > 0 && static_cast<unsigned char>(Existing[Keep - 1]) <= ' ') --Keep;
        const std::string Trailing = Existing.substr(Keep);
        Existing.erase(Keep);
        std::size_t Lead = 0;
        while (Lead < Existing.size() && static_cast<unsigned char>(Existing[Lead]) <= ' ') ++Lead;
        std::string Closing = ")";
        // A "--" in the existing condition would comment out a ")" on the same line, so the ")"
        // goes on a line of its own.
        if (Existing.find("--") != std::string::npos) Closing = "\n)";
        return Text.substr(0, CondStart) + " (" + Existing.substr(Lead) + Closing + " AND " + Cond +
               (Trailing.empty() && End <= Size ? " " : Trailing) + Text.substr(CondEnd);
    }
    // Without WHERE, the condition goes before the first GROUP, HAVING or ORDER that lies after
    // FROM and SELECT, or at the end. "select * from t order by a" with "x=1" gives "select * from
    // t WHERE (x=1) order by a".
    int At = Size + 1;
    for (Slot S : {kGroup, kHaving, kOrder})
        if (FPos[S] > std::max(FPos[kFrom], FPos[kSelect]) && FPos[S] < At) At = FPos[S];
    if (At > Size) {
        const std::size_t End = Origin(0);
        return Text.substr(0, End) + Tail(End, "WHERE " + Cond) + Text.substr(End);
    }
    const std::size_t Pos = Origin(At);
    return Text.substr(0, Pos) + "WHERE " + Cond + " " + Text.substr(Pos);
}

namespace {
using P = TCTLibSQLParser;
// Registers the published properties by name with their getters and setters. SQLOptions is a set
// of type TParseSQLOptions with the two named members.
const auto PublishedParser = TPublished<P, TComponent>("TCTLibSQLParser")
    .Obj("SQL", &P::SQL, &P::SetSQL)
    .Set("SQLOptions", &P::SQLOptions, &P::SetSQLOptions, {"psoUseFROMInDelete", "psoUseINTOInInsert"},
         "TParseSQLOptions")
    .Str("About", &P::About, &P::SetAbout);
} // namespace

} // namespace tarnix
