// widgets/regex.h — the regular-expression engine: an expression compiled by recursive
// descent into a table of states (a nondeterministic automaton with no-cost links), matched
// by breadth-first walks over the text: one pass that starts a match at every position as
// it goes (time bounded by the table's size times the text's length), beside the start
// positions tried in turn; optionally traced to a text file. The integer deque and list
// are the engine's own containers.
//
// The grammar (metacharacters $ ( ) * + - . ? [ ] ^ | ; '\' escapes the next character):
//   anchor-expr := ['^'] expr ['$']       expr := term ['|' expr]      term := factor [term]
//   factor := atom ['*' | '+' | '?']      atom := '(' expr ')' | '.' | '[' ['^'] item {item} ']' | char
// '^' and '$' are flags of the whole expression, not of one branch: '^a|b$' is "a" or "b" as
// the whole text.
#pragma once
#include <bitset>
#include <memory>
#include <string>
#include <vector>

#include "rtl/types.h"
#include "widgets/validators.h"

namespace widgets {

using rtl::Byte;
using rtl::Integer;

// A ring buffer of integers: Enqueue at the tail, Push and Pop at the head. It grows by half
// when the two ends meet.
class TO32IntDeque {
public:
    explicit TO32IntDeque(Integer Capacity);

    void Enqueue(Integer Value);
    void Push(Integer Value);
    // Raises Exception "Integer deque is empty: cannot pop" when empty.
    Integer Pop();
    bool IsEmpty() const { return FHead == FTail; }
    Integer Capacity() const { return static_cast<Integer>(FList.size()); }

private:
    void Grow();

    std::vector<Integer> FList;
    Integer FHead;
    Integer FTail;
};

// A list of integers, kept sorted and free of duplicates unless told otherwise.
class TO32IntList {
public:
    // The index of the value; -1 when sorted without duplicates and the value is already there.
    Integer Add(Integer Value);
    // Raises Exception "Index out of bounds" for a bad index.
    Integer Items(Integer Index) const;
    Integer Count() const { return static_cast<Integer>(FList.size()); }

    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value) { FSorted = Value; }
    bool Duplicates() const { return FDuplicates; }
    void SetDuplicates(bool Value) { FDuplicates = Value; }

private:
    std::vector<Integer> FList;
    bool FSorted = true;
    bool FDuplicates = false;
};

// Kinds of states in the table.
enum TO32NFAMatchType : Byte {
    mtNone,           // no cost: links only
    mtAnyChar,        // '.'
    mtChar,           // one character
    mtClass,          // '[...]'
    mtNegClass,       // '[^...]'
    mtTerminal,       // the end of a match
    mtUnused          // a no-cost state after the closures were built
};

// How MatchString looks for the first position from which the expression matches (see
// TO32RegexEngine::SetSearch).
enum TO32RegexSearch : Byte {
    rsBoth,          // the two below side by side; the first to finish answers
    rsOnePass,       // one pass over the text, a match started at every position
    rsEachStart      // each start position in turn
};

// Parse error codes.
enum TO32RegexError : Byte {
    recNone,                 // 0
    recSuddenEnd,            // 1 unexpected end of the expression
    recMetaChar,             // 2 a metacharacter where a normal character should be
    recNoCloseParen,         // 3 missing ')'
    recExtraChars,           // 4 text left over after a valid expression
    recTooDeep               // 5 groups nested deeper than TO32RegexEngine::MaxNesting
};

class TO32RegexEngine {
public:
    // The deepest nesting of groups an expression may have.
    static constexpr Integer MaxNesting = 256;

    explicit TO32RegexEngine(const std::string& ARegexStr = std::string());
    ~TO32RegexEngine();
    TO32RegexEngine(const TO32RegexEngine&) = delete;
    TO32RegexEngine& operator=(const TO32RegexEngine&) = delete;

    // Compiles the expression; on failure ErrorPos is the 1-based position of the offending
    // character and ErrorCode its TO32RegexError. Never raises for a bad expression.
    bool Parse(Integer& ErrorPos, Byte& ErrorCode);
    // The 1-based position where the first match starts, 0 when none. Compiles first when
    // needed; an invalid expression raises Exception "The regex was invalid at position %d".
    Integer MatchString(const std::string& S);

    const std::string& RegexString() const { return FRegexStr; }
    void SetRegexString(const std::string& Value);   // a change drops the compiled table
    bool IgnoreCase() const { return FIgnoreCase; }
    void SetIgnoreCase(bool Value);                  // a change drops the compiled table

    // Forced anchors: a match must start at the text's start / reach its end, whatever the
    // expression says. The validator uses these so that it never has to rewrite the text.
    bool AnchorStart() const { return FForceAnchorStart; }
    void SetAnchorStart(bool Value) { FForceAnchorStart = Value; }
    bool AnchorEnd() const { return FForceAnchorEnd; }
    void SetAnchorEnd(bool Value) { FForceAnchorEnd = Value; }

    // How a search looks for the first start position that matches: one pass over the
    // text costs at most the table's size times the text's length; each start in turn
    // finds a match at an early position at once. The default runs both side by side, the
    // one that has done less work taking the next step, and takes the answer of the first
    // to finish. All three give the same answer; the other two are there for tests.
    TO32RegexSearch Search() const { return FSearch; }
    void SetSearch(TO32RegexSearch Value) { FSearch = Value; }

    // The trace of parsing and the state table, rewritten at each compile while on.
    bool Logging() const { return FLogging; }
    void SetLogging(bool Value) { FLogging = Value; }
    const std::string& LogFile() const { return FLogFile; }
    void SetLogFile(const std::string& Value) { FLogFile = Value; }

    // The compiled table's state count (0 when not compiled), for tests and the trace.
    Integer StateCount() const { return static_cast<Integer>(FTable.size()); }

    // One state of the compiled table. The closure of a state (the states reached through
    // no-cost states) is not stored: rcWalkClosure finds it when it is needed.
    struct TNFAState {
        Integer Next1 = -1;
        Integer Next2 = -1;
        std::unique_ptr<std::bitset<256>> ClassSet;   // class states only
        TO32NFAMatchType Kind = mtNone;
        char Ch = 0;
    };
    // The compiled table (empty when not compiled), its start state and the expression's
    // own anchors ('^' and '$', not the forced ones): for tests that walk it themselves.
    const std::vector<TNFAState>& Table() const { return FTable; }
    Integer StartState() const { return FStartState; }
    bool AnchoredAtStart() const { return FAnchorStart; }
    bool AnchoredAtEnd() const { return FAnchorEnd; }

private:
    // Parsing; each returns the start state of what it parsed, or ErrorState.
    Integer rcParseAnchorExpr();
    Integer rcParseExpr();
    Integer rcParseTerm();
    Integer rcParseFactor();
    Integer rcParseAtom();
    Integer rcParseChar();
    bool rcParseCharClass(std::bitset<256>& Set);
    bool rcParseCharRange(std::bitset<256>& Set);
    bool rcParseCharClassChar(char& Ch);

    char Cur() const;
    bool AtEnd() const;
    bool StartsTerm() const;
    void Advance() { ++FPosn; }
    bool IsMetaChar(char Ch) const;
    char Fold(char Ch) const;

    Integer rcAddState(TO32NFAMatchType Kind, char Ch, std::unique_ptr<std::bitset<256>> Set, Integer Next1,
                       Integer Next2);
    void rcSetState(Integer State, Integer Next1, Integer Next2);
    void rcClearTable();
    void rcLevel1Optimize();
    void rcMarkUnused();
    bool HasClosure(Integer State) const;
    void rcWalkClosure(Integer State, std::vector<Integer>& Seen, Integer Stamp, std::vector<Integer>& Out) const;
    struct TStarters;
    class TScan;
    Integer rcSearch(const std::string& S);

    void rcLog(const std::string& Line);
    void rcDumpTable();
    void rcLogError(Integer ErrorPos, Byte ErrorCode);

    std::string FRegexStr;
    Integer FPosn = 0;               // 0-based cursor into FRegexStr while parsing
    Integer FDepth = 0;              // groups open at the cursor
    bool FAnchorEnd = false;
    bool FAnchorStart = false;
    bool FForceAnchorStart = false;
    bool FForceAnchorEnd = false;
    TO32RegexSearch FSearch = rsBoth;
    Byte FErrorCode = recNone;
    bool FIgnoreCase = true;
    Integer FStartState = 0;
    std::vector<TNFAState> FTable;
    mutable std::vector<Integer> FWalkStack;   // rcWalkClosure's work list, kept to spare allocations
    bool FLogging = false;
    std::string FLogText;            // the trace being written; saved whole at the end of Parse
    std::string FLogFile;
};

// ---------------------------------------------------------------------------
// TO32RegExValidator: the input is valid when the expression matches the whole text.
// Error codes: 0 valid, 1 the expression does not compile, 2 empty input, 3 no match.
// ---------------------------------------------------------------------------

class TO32RegExValidator : public TO32BaseValidator {
public:
    explicit TO32RegExValidator(rtl::TComponent* AOwner);
    ~TO32RegExValidator() override;

    // The mask is the expression. Setting it compiles at once; an expression that does not
    // compile is refused (the old one stays) and its parse error goes to OnValidationError.
    const std::string& Expression() const { return FMask; }
    void SetExpression(const std::string& Value) { SetMask(Value); }

    void SetInput(const std::string& Value) override;
    void SetMask(const std::string& Value) override;
    rtl::TStringList* GetSampleMasks() override;
    bool GetValid() override { return IsValid(); }
    bool IsValid() override;

    bool Logging() const { return FLogging; }
    void SetLogging(bool Value);
    const std::string& LogFile() const { return FLogFile; }
    void SetLogFile(const std::string& Value);
    bool IgnoreCase() const { return FIgnoreCase; }
    void SetIgnoreCase(bool Value);

    rtl::Integer ParseErrorPosition() const { return FParseErrorPos; }
    rtl::Byte ParseErrorCode() const { return FParseErrorCode; }

    // The text of a parse error code ("" for 0).
    static std::string ParseErrorText(rtl::Byte Code);

private:
    bool FLogging = false;
    std::string FLogFile = "parse.log";
    std::unique_ptr<TO32RegexEngine> FRegexEngine;
    rtl::Integer FParseErrorPos = 0;
    rtl::Byte FParseErrorCode = 0;
    bool FIgnoreCase = true;
};

} // namespace widgets
