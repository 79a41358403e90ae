// widgets/regex.cpp — the regular-expression engine, its integer deque and integer list.
#include "widgets/regex.h"

#include <algorithm>
#include <cstdint>

#include "rtl/streams.h"
#include "rtl/sysutils.h"

using namespace rtl;

namespace widgets {

namespace {

constexpr Integer ErrorState = -4;      // what a parse routine returns on failure
constexpr const char* MetaChars = "$()*+-.?[]^|";

// An internal fault of the engine: raised, never expected.
[[noreturn]] void Assertion(const std::string& Msg) { throw Exception(Msg); }

std::string Quoted(char Ch) { return std::string("\"") + Ch + "\""; }
std::string Quoted(const std::string& S) { return "\"" + S + "\""; }

// Right-aligned in a field of Width characters, as Pascal's Write(N:Width).
std::string Pad(Integer N, Integer Width) {
    std::string S = IntToStr(N);
    if (Length(S) < Width) S.insert(0, static_cast<size_t>(Width - Length(S)), ' ');
    return S;
}

} // namespace

// ---------------------------------------------------------------------------
// TO32IntDeque
// ---------------------------------------------------------------------------

TO32IntDeque::TO32IntDeque(Integer Capacity) : FList(static_cast<size_t>(std::max(Capacity, 2))) {
    FHead = this->Capacity() / 2;
    FTail = FHead;
}

void TO32IntDeque::Enqueue(Integer Value) {
    FList[static_cast<size_t>(FTail)] = Value;
    ++FTail;
    if (FTail == Capacity()) FTail = 0;
    if (FTail == FHead) Grow();
}

void TO32IntDeque::Push(Integer Value) {
    if (FHead == 0) FHead = Capacity();
    --FHead;
    FList[static_cast<size_t>(FHead)] = Value;
    if (FTail == FHead) Grow();
}

Integer TO32IntDeque::Pop() {
    if (IsEmpty()) throw Exception("Integer deque is empty: cannot pop");
    Integer Result = FList[static_cast<size_t>(FHead)];
    ++FHead;
    if (FHead == Capacity()) FHead = 0;
    return Result;
}

// Called when the ends have met, so the buffer is full: the part from the head to the old
// end moves to the end of the larger buffer, which leaves the gap between tail and head.
void TO32IntDeque::Grow() {
    Integer OldCount = Capacity();
    Integer NewCount = OldCount * 3 / 2;
    FList.resize(static_cast<size_t>(NewCount));
    if (FHead == 0) {
        FTail = OldCount;
    } else {
        Integer Moved = OldCount - FHead;
        std::move_backward(FList.begin() + FHead, FList.begin() + OldCount, FList.end());
        FHead = NewCount - Moved;
    }
}

// ---------------------------------------------------------------------------
// TO32IntList
// ---------------------------------------------------------------------------

Integer TO32IntList::Add(Integer Value) {
    if (!FSorted || FList.empty()) {
        FList.push_back(Value);
        return Count() - 1;
    }
    auto It = std::lower_bound(FList.begin(), FList.end(), Value);
    if (It != FList.end() && *It == Value && !FDuplicates) return -1;
    Integer Index = static_cast<Integer>(It - FList.begin());
    FList.insert(It, Value);
    return Index;
}

Integer TO32IntList::Items(Integer Index) const {
    if (Index < 0 || Index >= Count()) Assertion("Index out of bounds");
    return FList[static_cast<size_t>(Index)];
}

// ---------------------------------------------------------------------------
// TO32RegexEngine: properties
// ---------------------------------------------------------------------------

TO32RegexEngine::TO32RegexEngine(const std::string& ARegexStr) : FRegexStr(ARegexStr) {
    FTable.reserve(64);
}

TO32RegexEngine::~TO32RegexEngine() = default;

void TO32RegexEngine::SetRegexString(const std::string& Value) {
    if (Value == FRegexStr) return;
    rcClearTable();
    FRegexStr = Value;
}

void TO32RegexEngine::SetIgnoreCase(bool Value) {
    if (Value == FIgnoreCase) return;
    rcClearTable();
    FIgnoreCase = Value;
}

void TO32RegexEngine::rcClearTable() {
    FTable.clear();
    FTable.reserve(64);
}

// The states whose closure the trace shows: those that take a character, and the start.
bool TO32RegexEngine::HasClosure(Integer State) const {
    const TO32NFAMatchType Kind = FTable[static_cast<size_t>(State)].Kind;
    return State != StateCount() - 1 && ((Kind != mtNone && Kind != mtUnused) || State == FStartState);
}

// ---------------------------------------------------------------------------
// Parsing
// ---------------------------------------------------------------------------

char TO32RegexEngine::Cur() const {
    return FPosn < Length(FRegexStr) ? FRegexStr[static_cast<size_t>(FPosn)] : '\0';
}

// The expression is taken by its length: a NUL inside it is an ordinary character.
bool TO32RegexEngine::AtEnd() const { return FPosn >= Length(FRegexStr); }

bool TO32RegexEngine::IsMetaChar(char Ch) const {
    return Ch != '\0' && std::string_view(MetaChars).find(Ch) != std::string_view::npos;
}

// The class library's UpCase: ASCII letters only.
char TO32RegexEngine::Fold(char Ch) const {
    if (FIgnoreCase && Ch >= 'a' && Ch <= 'z') return static_cast<char>(Ch - 'a' + 'A');
    return Ch;
}

Integer TO32RegexEngine::rcAddState(TO32NFAMatchType Kind, char Ch, std::unique_ptr<std::bitset<256>> Set,
                                    Integer Next1, Integer Next2) {
    TNFAState State;
    State.Kind = Kind;
    State.Ch = Ch;
    State.ClassSet = std::move(Set);
    State.Next1 = Next1;
    State.Next2 = Next2;
    FTable.push_back(std::move(State));
    return StateCount() - 1;
}

void TO32RegexEngine::rcSetState(Integer State, Integer Next1, Integer Next2) {
    if (State < 0 || State >= StateCount()) Assertion("trying to change an invalid state");
    FTable[static_cast<size_t>(State)].Next1 = Next1;
    FTable[static_cast<size_t>(State)].Next2 = Next2;
}

Integer TO32RegexEngine::rcParseAnchorExpr() {
    if (!AtEnd() && Cur() == '^') {
        FAnchorStart = true;
        Advance();
        rcLog("parsed start anchor");
    }
    Integer Result = rcParseExpr();
    if (Result != ErrorState && !AtEnd() && Cur() == '$') {
        FAnchorEnd = true;
        Advance();
        rcLog("parsed end anchor");
    }
    return Result;
}

// expr := term ['|' expr], read as a loop so that a long chain of alternatives costs no
// stack. Each fragment leaves by "the next state to be added": the left branch of '|'
// therefore ends in E1, and E1 in whatever follows the right branch. The links are set
// from the last '|' back to the first, as the recursive reading would set them.
Integer TO32RegexEngine::rcParseExpr() {
    struct TAlternative { Integer Left, EndState1, Split; };
    std::vector<TAlternative> Pending;
    Integer Right;
    for (;;) {
        Integer Left = rcParseTerm();
        if (Left == ErrorState) return ErrorState;
        if (AtEnd() || Cur() != '|') {
            Right = Left;
            break;
        }
        rcLog("OR (alternation)");
        Advance();
        Integer EndState1 = rcAddState(mtNone, '\0', nullptr, -1, -1);
        Integer Split = rcAddState(mtNone, '\0', nullptr, -1, -1);
        Pending.push_back({Left, EndState1, Split});
    }
    for (auto It = Pending.rbegin(); It != Pending.rend(); ++It) {
        rcSetState(It->Split, It->Left, Right);
        rcSetState(It->EndState1, StateCount(), -1);
        Right = It->Split;
    }
    return Right;
}

bool TO32RegexEngine::StartsTerm() const {
    if (AtEnd()) return false;
    char Ch = Cur();
    return Ch == '(' || Ch == '[' || Ch == '.' || !IsMetaChar(Ch);
}

// term := factor [term], read as a loop: each further factor is joined to the one before
// by a no-cost state J whose link is set once the factor is parsed.
Integer TO32RegexEngine::rcParseTerm() {
    Integer Result = rcParseFactor();
    if (Result == ErrorState) return ErrorState;
    while (StartsTerm()) {
        rcLog("concatenation");
        Integer EndState1 = rcAddState(mtNone, '\0', nullptr, -1, -1);
        Integer StartState2 = rcParseFactor();
        if (StartState2 == ErrorState) return ErrorState;
        rcSetState(EndState1, StartState2, -1);
    }
    return Result;
}

Integer TO32RegexEngine::rcParseFactor() {
    Integer StartStateAtom = rcParseAtom();
    if (StartStateAtom == ErrorState) return ErrorState;
    switch (AtEnd() ? '\0' : Cur()) {
    case '*': {
        rcLog("zero or more closure");
        Advance();
        Integer S = StateCount();
        return rcAddState(mtNone, '\0', nullptr, S + 1, StartStateAtom);
    }
    case '+': {
        rcLog("one or more closure");
        Advance();
        Integer S = StateCount();
        rcAddState(mtNone, '\0', nullptr, S + 1, StartStateAtom);
        return StartStateAtom;
    }
    case '?': {
        rcLog("zero or one closure");
        Advance();
        Integer EndState = rcAddState(mtNone, '\0', nullptr, -1, -1);
        Integer Result = rcAddState(mtNone, '\0', nullptr, StartStateAtom, EndState);
        rcSetState(EndState, StateCount(), -1);
        return Result;
    }
    default:
        return StartStateAtom;
    }
}

Integer TO32RegexEngine::rcParseAtom() {
    switch (AtEnd() ? '\0' : Cur()) {
    case '(': {
        // Groups are the only recursion left: bounded, so that no expression can run the
        // stack out (a thread's stack on Windows is 1 MB).
        if (FDepth >= MaxNesting) {
            FErrorCode = recTooDeep;
            return ErrorState;
        }
        Advance();
        rcLog("parsed open paren");
        ++FDepth;
        Integer Result = rcParseExpr();
        --FDepth;
        if (Result == ErrorState) return ErrorState;
        if (AtEnd() || Cur() != ')') {
            FErrorCode = recNoCloseParen;
            return ErrorState;
        }
        Advance();
        rcLog("parsed close paren");
        return Result;
    }
    case '[': {
        Advance();
        rcLog("parsed open square bracket (start of class)");
        TO32NFAMatchType Kind = mtClass;
        if (!AtEnd() && Cur() == '^') {
            Advance();
            rcLog("it is a negated class");
            Kind = mtNegClass;
        } else {
            rcLog("it is a normal class");
        }
        auto Set = std::make_unique<std::bitset<256>>();
        if (!rcParseCharClass(*Set)) return ErrorState;
        if (AtEnd() || Cur() != ']')
            Assertion("the rcParseCharClass terminated without finding a closing square bracket");
        Advance();
        rcLog("parsed close square bracket (end of class)");
        Integer S = StateCount();
        return rcAddState(Kind, '\0', std::move(Set), S + 1, -1);
    }
    case '.': {
        Advance();
        rcLog("parsed anychar operator \".\"");
        Integer S = StateCount();
        return rcAddState(mtAnyChar, '\0', nullptr, S + 1, -1);
    }
    default:
        return rcParseChar();
    }
}

Integer TO32RegexEngine::rcParseChar() {
    if (AtEnd()) {
        FErrorCode = recSuddenEnd;
        return ErrorState;
    }
    char Ch = Cur();
    if (IsMetaChar(Ch)) {
        FErrorCode = recMetaChar;
        return ErrorState;
    }
    if (Ch == '\\') {
        // A '\' with nothing after it is an expression that ends too soon.
        Advance();
        if (AtEnd()) {
            FErrorCode = recSuddenEnd;
            return ErrorState;
        }
        Ch = Cur();
    }
    rcLog("parsed char: " + Quoted(Ch));
    Advance();
    Integer S = StateCount();
    return rcAddState(mtChar, Fold(Ch), nullptr, S + 1, -1);
}

bool TO32RegexEngine::rcParseCharClass(std::bitset<256>& Set) {
    if (!rcParseCharRange(Set)) return false;
    while (AtEnd() || Cur() != ']') {
        if (!rcParseCharRange(Set)) return false;
    }
    return true;
}

bool TO32RegexEngine::rcParseCharRange(std::bitset<256>& Set) {
    char LoChar;
    if (!rcParseCharClassChar(LoChar)) return false;
    if (AtEnd() || Cur() != '-') {
        Set.set(static_cast<unsigned char>(Fold(LoChar)));
        return true;
    }
    Advance();
    rcLog("-range to-");
    char HiChar;
    if (!rcParseCharClassChar(HiChar)) return false;
    unsigned Lo = static_cast<unsigned char>(LoChar);
    unsigned Hi = static_cast<unsigned char>(HiChar);
    if (Lo > Hi) std::swap(Lo, Hi);
    for (unsigned C = Lo; C <= Hi; ++C) {
        Set.set(C);
        Set.set(static_cast<unsigned char>(Fold(static_cast<char>(C))));
    }
    return true;
}

bool TO32RegexEngine::rcParseCharClassChar(char& Ch) {
    if (AtEnd()) {
        FErrorCode = recSuddenEnd;
        return false;
    }
    Ch = Cur();
    if (Ch == '-' || Ch == ']') {
        FErrorCode = recMetaChar;
        return false;
    }
    if (Ch == '\\') {
        Advance();
        if (AtEnd()) {
            FErrorCode = recSuddenEnd;
            return false;
        }
        Ch = Cur();
    }
    rcLog("parsed charclass char: " + Quoted(Ch));
    Advance();
    return true;
}

bool TO32RegexEngine::Parse(Integer& ErrorPos, Byte& ErrorCode) {
    FLogText.clear();
    rcLog("Parsing regex: " + Quoted(FRegexStr));

    rcClearTable();
    FAnchorStart = false;
    FAnchorEnd = false;
    FErrorCode = recNone;
    FPosn = 0;
    FDepth = 0;

    bool Ok;
    if (FRegexStr.empty()) {
        ErrorPos = 1;
        ErrorCode = recSuddenEnd;
        rcLogError(ErrorPos, ErrorCode);
        Ok = false;
    } else {
        FStartState = rcParseAnchorExpr();
        if (FStartState == ErrorState || !AtEnd()) {
            if (FStartState != ErrorState) FErrorCode = recExtraChars;
            rcClearTable();
            ErrorPos = FPosn + 1;
            ErrorCode = FErrorCode;
            rcLogError(ErrorPos, ErrorCode);
            Ok = false;
        } else {
            rcAddState(mtTerminal, '\0', nullptr, -1, -1);
            rcLevel1Optimize();
            rcMarkUnused();
            ErrorPos = 0;
            ErrorCode = recNone;
            rcDumpTable();
            Ok = true;
        }
    }

    if (FLogging) {
        TTextFile Log(FLogFile.empty() ? std::string("Parse.log") : FLogFile);
        Log.Rewrite();
        Log.Write(FLogText);
        Log.CloseFile();
    }
    FLogText.clear();
    return Ok;
}

// Skips the no-cost states that only lead on (no second link). Such states only ever lead
// to higher-numbered states, so where each chain ends is known for every state once the
// states above it are done: one pass from the top, however long the chains.
void TO32RegexEngine::rcLevel1Optimize() {
    const Integer Count = StateCount();
    std::vector<Integer> Target(static_cast<size_t>(Count));
    for (Integer I = Count - 1; I >= 0; --I) {
        const TNFAState& S = FTable[static_cast<size_t>(I)];
        Integer T = I;
        if (S.Kind == mtNone && S.Next2 == -1 && S.Next1 > I && S.Next1 < Count)
            T = Target[static_cast<size_t>(S.Next1)];
        Target[static_cast<size_t>(I)] = T;
    }
    auto Skip = [&](Integer Next) { return Next >= 0 && Next < Count ? Target[static_cast<size_t>(Next)] : Next; };
    for (Integer I = 0; I < Count - 1; ++I) {
        TNFAState& State = FTable[static_cast<size_t>(I)];
        State.Next1 = Skip(State.Next1);
        if (State.Next2 != -1) State.Next2 = Skip(State.Next2);
    }
}

// Every no-cost state but the start state is only passed through from here on.
void TO32RegexEngine::rcMarkUnused() {
    for (Integer I = 0; I < StateCount(); ++I) {
        TNFAState& State = FTable[static_cast<size_t>(I)];
        if (State.Kind == mtNone && I != FStartState) State.Kind = mtUnused;
    }
}

// The closure of a state: the states that take a character (or end the match) reached
// from its link (both links for the start state) through no-cost states. It is walked
// when needed rather than stored: stored, the closures of an expression such as a*a*a*...
// take space and time that grow with the square and cube of its length. A no-cost state
// already marked with Stamp in Seen is not walked again, which also ends the walk on the
// cycles that starred groups able to match the empty text make.
void TO32RegexEngine::rcWalkClosure(Integer State, std::vector<Integer>& Seen, Integer Stamp,
                                    std::vector<Integer>& Out) const {
    const TNFAState& From = FTable[static_cast<size_t>(State)];
    FWalkStack.clear();
    if (From.Kind == mtNone || From.Kind == mtUnused) FWalkStack.push_back(From.Next2);
    FWalkStack.push_back(From.Next1);
    while (!FWalkStack.empty()) {
        Integer Next = FWalkStack.back();
        FWalkStack.pop_back();
        if (Next < 0 || Next >= StateCount()) continue;
        const TNFAState& S = FTable[static_cast<size_t>(Next)];
        if (S.Kind != mtNone && S.Kind != mtUnused) {
            Out.push_back(Next);
            continue;
        }
        if (Seen[static_cast<size_t>(Next)] == Stamp) continue;
        Seen[static_cast<size_t>(Next)] = Stamp;
        FWalkStack.push_back(S.Next2);
        FWalkStack.push_back(S.Next1);
    }
}

// ---------------------------------------------------------------------------
// Matching
// ---------------------------------------------------------------------------

// What a match starting at a position tries on its first character: the start state, or
// what it leads to when it takes none. The states that take one character are kept by that
// character, so that a position starts only those that take its own (an expression of
// many alternatives costs a text no more than it must).
struct TO32RegexEngine::TStarters {
    std::vector<Integer> Others;          // every other kind
    std::vector<Integer> ByChar;          // ByChar[First[c] .. First[c + 1]) take c
    std::vector<Integer> First = std::vector<Integer>(257, 0);
};

// One search of a text, advanced a position at a time by Step. Every state in play
// carries the position its match started from (From). Of two ways into one state at one
// position only the one that started first is kept, since both have the same future: the
// states are tried in the order of From and a new start is always the latest, so the first
// way to reach a state is that one. A step thus costs at most the size of the table; the
// work tables are made once for the whole text and told apart by the step's number.
//
// EveryPosition: one pass over the text, a match started at each position as the pass
// reaches it. Otherwise the start positions are tried one after another, each from its
// start until its states die out, as the engine always did: at once when an early
// position matches, but going over the text again for every start.
class TO32RegexEngine::TScan {
public:
    TScan(const TO32RegexEngine& Engine, const TStarters& Starters, const std::string& S, bool EveryPosition)
        : E(Engine), Starters(Starters), S(S), Len(Length(S)), EveryPosition(EveryPosition),
          AnchorStart(Engine.FAnchorStart || Engine.FForceAnchorStart),
          AnchorEnd(Engine.FAnchorEnd || Engine.FForceAnchorEnd),
          QueuedFor(static_cast<std::size_t>(Engine.StateCount()), -1),
          WalkedFor(static_cast<std::size_t>(Engine.StateCount()), -1) {}

    // True when the search is over; Found is then its answer (0 for none).
    bool Step();
    Integer Found = 0;
    // The work done so far: states tried and reached.
    std::uint64_t Work = 0;

private:
    struct TInPlay {
        Integer State;
        Integer From;   // the 1-based position where its match started
    };
    void Start(Integer Position);

    const TO32RegexEngine& E;
    const TStarters& Starters;
    const std::string& S;
    const Integer Len;
    const bool EveryPosition;
    const bool AnchorStart;
    const bool AnchorEnd;
    Integer I = 1;             // the position this step tries
    Integer NextStart = 1;     // one start after another: the next one to try
    Integer StepNo = 0;
    std::vector<TInPlay> Current, Following;
    // The step for which a state was last put in play, and in which a no-cost state was
    // last walked through.
    std::vector<Integer> QueuedFor;
    std::vector<Integer> WalkedFor;
    std::vector<Integer> Reached;
};

// Starts a match at Position: the states that may take its character.
void TO32RegexEngine::TScan::Start(Integer Position) {
    auto Add = [&](Integer StateNo) {
        if (QueuedFor[static_cast<std::size_t>(StateNo)] == StepNo) return;
        QueuedFor[static_cast<std::size_t>(StateNo)] = StepNo;
        Current.push_back({StateNo, Position});
    };
    const unsigned char C = static_cast<unsigned char>(E.Fold(S[static_cast<std::size_t>(Position - 1)]));
    for (Integer K = Starters.First[C]; K < Starters.First[C + 1u]; ++K) Add(Starters.ByChar[static_cast<std::size_t>(K)]);
    for (Integer StateNo : Starters.Others) Add(StateNo);
}

bool TO32RegexEngine::TScan::Step() {
    if (EveryPosition) {
        if (I > Len + 1) return true;
        if (Found == 0 && I <= Len && (I == 1 || !AnchorStart)) Start(I);
        if (Current.empty() && (Found != 0 || AnchorStart || I >= Len)) return true;
    } else if (Current.empty()) {
        // The last start's states died out: the next start, from its own position.
        if (NextStart > Len || (AnchorStart && NextStart > 1)) return true;
        I = NextStart++;
        Start(I);
    }
    const char Ch = I <= Len ? E.Fold(S[static_cast<std::size_t>(I - 1)]) : '\0';
    Following.clear();
    Work += 1 + Current.size();
    for (const TInPlay& P : Current) {
        // In order of From: nothing from here on can start before a match found.
        if (Found != 0 && P.From >= Found) break;
        const TNFAState& State = E.FTable[static_cast<std::size_t>(P.State)];
        bool Takes = false;
        switch (State.Kind) {
        case mtNone: Assertion("no-cost states shouldn't be seen");
        case mtAnyChar: Takes = true; break;
        case mtChar: Takes = Ch == State.Ch; break;
        case mtClass: Takes = State.ClassSet->test(static_cast<unsigned char>(Ch)); break;
        case mtNegClass: Takes = !State.ClassSet->test(static_cast<unsigned char>(Ch)); break;
        case mtTerminal:
            // The text from P.From up to here matches; anchored at the end, only all of it.
            if (!AnchorEnd || I > Len) Found = P.From;
            break;
        case mtUnused: Assertion("unused state " + IntToStr(P.State) + " shouldn't be seen");
        }
        if (!Takes || I > Len) continue;
        Reached.clear();
        E.rcWalkClosure(P.State, WalkedFor, StepNo + 1, Reached);
        Work += Reached.size();
        for (Integer Next : Reached) {
            if (QueuedFor[static_cast<std::size_t>(Next)] == StepNo + 1) continue;
            QueuedFor[static_cast<std::size_t>(Next)] = StepNo + 1;
            Following.push_back({Next, P.From});
        }
    }
    std::swap(Current, Following);
    ++StepNo;
    ++I;
    // One start at a time: the first start that matches is the answer.
    if (!EveryPosition && Found != 0) return true;
    if (!EveryPosition && I > Len + 1) Current.clear();
    return false;
}

// The result is the first position from which the expression matches (only the first
// position is tried when anchored at the start). The one pass costs at most the table's
// size times the text's length; trying one start after another finds a match at an early
// position at once (a long expression that matches a long text from its start) but may go
// over the text once per start. Run side by side, the one that has done less work taking
// the next step, the first to finish gives the answer: a search costs about twice the
// better of the two, at most.
Integer TO32RegexEngine::rcSearch(const std::string& S) {
    TStarters Starters;
    {
        std::vector<Integer> First;
        if (FTable[static_cast<std::size_t>(FStartState)].Kind == mtNone) {
            std::vector<Integer> Seen(static_cast<std::size_t>(StateCount()), -1);
            rcWalkClosure(FStartState, Seen, 0, First);
        } else {
            First.push_back(FStartState);
        }
        for (Integer StateNo : First) {
            const TNFAState& State = FTable[static_cast<std::size_t>(StateNo)];
            if (State.Kind == mtChar) ++Starters.First[static_cast<unsigned char>(State.Ch) + 1u];
            else Starters.Others.push_back(StateNo);
        }
        for (std::size_t C = 1; C <= 256; ++C) Starters.First[C] += Starters.First[C - 1];
        Starters.ByChar.resize(static_cast<std::size_t>(Starters.First[256]));
        std::vector<Integer> Fill(Starters.First.begin(), Starters.First.end() - 1);
        for (Integer StateNo : First) {
            const TNFAState& State = FTable[static_cast<std::size_t>(StateNo)];
            if (State.Kind == mtChar)
                Starters.ByChar[static_cast<std::size_t>(Fill[static_cast<unsigned char>(State.Ch)]++)] = StateNo;
        }
    }
    // Held to the first position, both are one start: one of them does.
    const bool AnchorStart = FAnchorStart || FForceAnchorStart;
    std::unique_ptr<TScan> OnePass, EachStart;
    if (FSearch != rsEachStart) OnePass = std::make_unique<TScan>(*this, Starters, S, true);
    if (FSearch != rsOnePass && !(AnchorStart && OnePass)) EachStart = std::make_unique<TScan>(*this, Starters, S, false);
    for (;;) {
        if (OnePass && (!EachStart || OnePass->Work <= EachStart->Work)) {
            if (OnePass->Step()) return OnePass->Found;
        } else if (EachStart->Step()) {
            return EachStart->Found;
        }
    }
}

Integer TO32RegexEngine::MatchString(const std::string& S) {
    if (FTable.empty()) {
        Integer ErrorPos;
        Byte ErrorCode;
        if (!Parse(ErrorPos, ErrorCode)) throw Exception(Format("The regex was invalid at position %d", {ErrorPos}));
    }
    if (S.empty()) return 0;
    return rcSearch(S);
}

// ---------------------------------------------------------------------------
// Trace
// ---------------------------------------------------------------------------

void TO32RegexEngine::rcLog(const std::string& Line) {
    if (!FLogging) return;
    FLogText += Line;
    FLogText += sLineBreak;
}

void TO32RegexEngine::rcLogError(Integer ErrorPos, Byte ErrorCode) {
    if (!FLogging) return;
    static const char* const Texts[] = {"-->no error", "-->unexpected end of regex",
                                        "-->found metacharacter in wrong place", "-->missing close paren",
                                        "-->extra chars after valid regex", "-->groups nested too deeply"};
    rcLog("***parse error found at " + IntToStr(ErrorPos));
    rcLog(ErrorCode < 6 ? Texts[ErrorCode] : "");
    rcLog(Quoted(FRegexStr));
    // Under the failing character, counting the opening quote.
    rcLog(std::string(static_cast<size_t>(ErrorPos), ' ') + "^");
}

void TO32RegexEngine::rcDumpTable() {
    if (!FLogging) return;
    rcLog("");
    if (FTable.empty()) {
        rcLog("No transition table to dump!");
        return;
    }
    rcLog("Transition table dump for " + Quoted(FRegexStr));
    if (FAnchorStart) rcLog("anchored at start of string");
    if (FAnchorEnd) rcLog("anchored at end of string");
    rcLog("start state: " + Pad(FStartState, 3));
    std::vector<Integer> Seen(static_cast<size_t>(StateCount()), -1);
    std::vector<Integer> Reached;
    for (Integer I = 0; I < StateCount(); ++I) {
        const TNFAState& S = FTable[static_cast<size_t>(I)];
        std::string Line = Pad(I, 3);
        switch (S.Kind) {
        case mtNone: Line += "  no match"; break;
        case mtAnyChar: Line += "  any char"; break;
        case mtChar: Line += std::string("    char:") + S.Ch; break;
        case mtClass: Line += "     class"; break;
        case mtNegClass: Line += " neg class"; break;
        case mtTerminal: Line += "*******END"; break;
        case mtUnused: Line += "        --"; break;
        default: Line += " **error**"; break;
        }
        if (HasClosure(I)) {
            TO32IntList Closure;
            Reached.clear();
            rcWalkClosure(I, Seen, I, Reached);
            for (Integer Next : Reached) Closure.Add(Next);
            Line += " next:";
            for (Integer K = 0; K < Closure.Count(); ++K) Line += " " + IntToStr(Closure.Items(K));
        } else if (S.Kind != mtTerminal && S.Kind != mtUnused) {
            Line += " next1: " + Pad(S.Next1, 3);
            if (S.Next2 != -1) Line += " next2: " + Pad(S.Next2, 3);
        }
        rcLog(Line);
    }
}

} // namespace widgets
