// server/parse.cpp — splits a Transact-SQL batch into statements and builds
// the tree of blocks, IF and WHILE that the interpreter walks.
#include "server/session_impl.h"

namespace srv {

namespace {

// Words that can open a statement, used in two ways: to classify a statement's first token, and as
// boundaries, since a statement with no ';' ends at the next such word found outside parentheses.
// Because ELSE and END are in the list, they also end the statement before them.
const char* const kStarters[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "CREATE", "DROP", "ALTER", "USE", "SET",
                                 "BEGIN", "COMMIT", "ROLLBACK", "SAVE", "PRINT", "DECLARE", "IF", "WHILE", "RETURN",
                                 "EXEC", "EXECUTE", "RAISERROR", "TRUNCATE", "GRANT", "REVOKE", "CHECKPOINT",
                                 "WAITFOR", "BREAK", "CONTINUE", "ELSE", "END", "GOTO", "OPEN", "FETCH", "CLOSE",
                                 "DEALLOCATE", "DUMP", "LOAD", "SETUSER", "READTEXT", "WRITETEXT", "DBCC"};

bool IsStarter(const SqlToken& t) {
    // A quoted or bracketed name never counts as a keyword, so "SELECT" in quotes can be used as a
    // column name without ending the statement.
    if (t.Kind != Tk::Ident || t.Quoted) return false;
    for (const char* k : kStarters)
        if (t.Is(k)) return true;
    return false;
}

class Parser {
public:
    // T refers to P.Tokens, so the token vector must not change while parsing. Every scan stops at
    // a token of kind End, and lookahead such as T[I + 1] is only taken from a token that is not
    // End.
    Parser(Program& P) : P(P), T(P.Tokens) {}

    void Parse() {
        while (T[I].Kind != Tk::End) {
            // Empty statements, such as ';;', are skipped here and inside BEGIN blocks, so a ';'
            // never produces a Stmt.
            if (T[I].IsOp(";")) {
                ++I;
                continue;
            }
            P.Stmts.push_back(Statement());
        }
    }

private:
    Program& P;
    const std::vector<SqlToken>& T;
    size_t I = 0;

    [[noreturn]] void Syntax(size_t At) {
        const SqlToken& t = T[At];
        // Error 102 at the end of the batch, 156 naming a keyword in lower case, and otherwise 102
        // quoting the token's text as written.
        if (t.Kind == Tk::End) Raise(102, 15, "Incorrect syntax near the end of the batch.", t.Line);
        if (IsStarter(t) || t.Is("FROM") || t.Is("WHERE") || t.Is("AS"))
            Raise(156, 15, "Incorrect syntax near the keyword '" + Lower(t.Text) + "'.", t.Line);
        Raise(102, 15, "Incorrect syntax near '" + t.Text + "'.", t.Line);
    }

    // Scans a plain statement from I to its end.
    size_t ScanEnd(size_t From, bool Insert, bool Update) {
        size_t i = From;
        // depth counts open parentheses. caseDepth counts open CASE expressions at depth 0, so
        // that their ELSE and END do not end the statement.
        int depth = 0, caseDepth = 0;
        bool sawSelect = false, sawSet = false, sawValues = false;
        while (T[i].Kind != Tk::End) {
            const SqlToken& t = T[i];
            if (t.IsOp("(")) ++depth;
            else if (t.IsOp(")")) {
                // A ')' with no matching '(' is reported at that token.
                if (--depth < 0) Syntax(i);
            } else if (depth == 0) {
                if (t.IsOp(";")) break;
                if (t.Is("CASE")) ++caseDepth;
                if (t.Is("VALUES")) sawValues = true;
                else if (t.Is("END") && caseDepth > 0) {
                    // The END of a CASE skips the boundary test below; END is a starter and would
                    // otherwise end the statement.
                    --caseDepth;
                    ++i;
                    continue;
                }
                // A starter ends the statement unless one of the rules below continues it. For
                // example, in "INSERT t SELECT a FROM u SELECT 1" the first SELECT continues the
                // INSERT and sets sawSelect. The second SELECT follows u, not UNION or ALL, so the
                // statement ends before it.
                if (i > From && IsStarter(t) && !(caseDepth > 0 && t.Is("ELSE"))) {
                    const SqlToken& prev = T[i - 1];
                    bool cont = false;
                    if (t.Is("SELECT") && (prev.Is("UNION") || prev.Is("ALL"))) cont = true;
                    if (Insert && !sawSelect && !sawValues && (t.Is("SELECT") || t.Is("EXEC") || t.Is("EXECUTE"))) {
                        cont = true;
                        sawSelect = true;
                    }
                    // Only the first SET belongs to an UPDATE. In "UPDATE t SET a = 1 SET @x = 2"
                    // the second SET starts a new statement.
                    if (Update && !sawSet && t.Is("SET")) {
                        cont = true;
                        sawSet = true;
                    }
                    if (prev.Is("FOR") && (t.Is("UPDATE") || t.Is("READ"))) cont = true;
                    // A DROP within seven tokens of a leading ALTER stays in the ALTER statement.
                    if (T[From].Is("ALTER") && t.Is("DROP") && i <= From + 7) cont = true;   // ALTER TABLE x DROP col
                    // Lets "CREATE VIEW v AS SELECT ..." and similar statements run on. INSERT and
                    // UPDATE scans never take this rule.
                    if (t.Is("SELECT") && prev.Is("AS") && Insert == false && Update == false) cont = true;
                    if (!cont) break;
                }
            }
            ++i;
        }
        // The loop only stops early at depth 0, so an unclosed '(' has run to the end of the
        // batch, and the error names the end of the batch.
        if (depth > 0) Syntax(i);
        return i;
    }

    // An expression (IF/WHILE condition): up to the first statement keyword at depth 0.
    size_t ScanCondition(size_t From) {
        // Stops at the first starter outside parentheses. In "IF @a > 1 PRINT 'x'" the condition
        // is "@a > 1", and a SELECT inside "EXISTS (...)" does not stop it. Unlike ScanEnd, an
        // unmatched ')' raises no error here.
        size_t i = From;
        int depth = 0;
        while (T[i].Kind != Tk::End) {
            if (T[i].IsOp("(")) ++depth;
            else if (T[i].IsOp(")")) --depth;
            else if (depth == 0 && i > From && IsStarter(T[i])) break;
            ++i;
        }
        // An empty condition, such as "IF PRINT", is a syntax error at the word that follows.
        if (i == From) Syntax(i);
        return i;
    }

    std::unique_ptr<Stmt> Make(SK Kind, size_t B) {
        auto s = std::make_unique<Stmt>();
        s->Kind = Kind;
        s->B = B;
        s->Line = T[B].Line;
        return s;
    }

    // IF, WHILE and BEGIN ... END nest by recursion: bounded like expressions
    int Depth = 0;

    std::unique_ptr<Stmt> Statement() {
        // The guard bounds recursion. Leave decrements Depth on every exit from this function,
        // including when an error unwinds it.
        if (Depth >= kMaxNesting) RaiseNestedTooDeeply(T[I].Line);
        ++Depth;
        struct Leave {
            int& D;
            ~Leave() { --D; }
        } leave{Depth};
        const SqlToken& t = T[I];
        size_t b = I;
        if (t.Kind != Tk::Ident || t.Quoted) Syntax(I);
        if (t.Is("BEGIN")) {
            // "BEGIN TRAN" is a transaction statement; any other BEGIN opens a block that runs to
            // its matching END.
            if (T[I + 1].Is("TRAN") || T[I + 1].Is("TRANSACTION")) return Simple(SK::BeginTran);
            ++I;
            auto s = Make(SK::Block, b);
            while (!T[I].Is("END")) {
                // A block whose END never comes is reported at the end of the batch.
                if (T[I].Kind == Tk::End) Syntax(I);
                if (T[I].IsOp(";")) {
                    ++I;
                    continue;
                }
                s->Body.push_back(Statement());
            }
            ++I;
            s->E = I;
            return s;
        }
        if (t.Is("IF") || t.Is("WHILE")) {
            auto s = Make(t.Is("IF") ? SK::If : SK::While, b);
            // The condition covers the tokens from CondB up to, but not including, CondE. It is
            // kept apart from E so that it can be evaluated on its own.
            s->CondB = I + 1;
            s->CondE = ScanCondition(I + 1);
            I = s->CondE;
            s->Body.push_back(Statement());
            // Body[0] is the THEN statement and Body[1] the optional ELSE statement. Semicolons
            // between them are skipped so that "IF c PRINT 1; ELSE PRINT 2" still pairs the ELSE
            // with the IF.
            if (s->Kind == SK::If) {
                while (T[I].IsOp(";")) ++I;
                if (T[I].Is("ELSE")) {
                    ++I;
                    s->Body.push_back(Statement());
                }
            }
            s->E = I;
            return s;
        }
        // An ELSE or END that reaches this point has no IF or BEGIN to belong to.
        if (t.Is("ELSE") || t.Is("END")) Syntax(I);
        if (t.Is("CREATE")) {
            size_t k = I + 1;
            // Skips the qualifiers, so "CREATE UNIQUE CLUSTERED INDEX" tests INDEX at I + 3.
            if (T[k].Is("UNIQUE")) ++k;
            if (T[k].Is("CLUSTERED") || T[k].Is("NONCLUSTERED")) ++k;
            const SqlToken& what = T[k];
            if (what.Is("VIEW")) return Plain(SK::CreateView);
            if (what.Is("RULE") || what.Is("DEFAULT") || what.Is("TRIGGER")) {
                // kept in the catalogs (listed, dropped), not enforced; the rest of the batch is its text
                auto s = Make(SK::CreateOther, b);
                while (T[I].Kind != Tk::End) ++I;
                // E is the index of the End token, so nothing after this statement is parsed.
                s->E = I;
                return s;
            }
            if (what.Is("PROC") || what.Is("PROCEDURE")) {
                // the rest of the batch is the procedure's text
                auto s = Make(SK::CreateProc, b);
                while (T[I].Kind != Tk::End) ++I;
                s->E = I;
                return s;
            }
            if (what.Is("TABLE")) return Plain(SK::CreateTable);
            if (what.Is("INDEX")) return Plain(SK::CreateIndex);
            if (what.Is("DATABASE")) return Plain(SK::CreateDatabase);
            // CREATE TYPE is parsed with the statement kind used for EXEC.
            if (what.Is("TYPE")) return Plain(SK::Exec);
            Syntax(k);
        }
        if (t.Is("DROP")) {
            const SqlToken& what = T[I + 1];
            if (what.Is("TABLE")) return Plain(SK::DropTable);
            if (what.Is("INDEX")) return Plain(SK::DropIndex);
            if (what.Is("VIEW")) return Plain(SK::DropView);
            if (what.Is("PROC") || what.Is("PROCEDURE")) return Plain(SK::DropProc);
            if (what.Is("DATABASE")) return Plain(SK::DropDatabase);
            if (what.Is("RULE") || what.Is("DEFAULT") || what.Is("TRIGGER")) return Plain(SK::DropOther);
            Syntax(I + 1);
        }
        if (t.Is("SELECT")) return Plain(SK::Sql);
        if (t.Is("INSERT")) {
            auto s = Make(SK::Sql, b);
            // Scanned with the INSERT rules, so that one SELECT, EXEC or EXECUTE after the target
            // stays in this statement unless VALUES came first.
            I = ScanEnd(I, true, false);
            s->E = I;
            return s;
        }
        if (t.Is("UPDATE")) {
            auto s = Make(SK::Sql, b);
            I = ScanEnd(I, false, true);
            s->E = I;
            return s;
        }
        if (t.Is("DELETE")) return Plain(SK::Sql);
        if (t.Is("USE")) return Plain(SK::Use);
        if (t.Is("SET")) {
            // "SET @v = ..." assigns a variable; any other SET sets an option.
            if (T[I + 1].Kind == Tk::Variable) return Plain(SK::SetVar);
            return Plain(SK::SetOption);
        }
        if (t.Is("COMMIT")) return Simple(SK::CommitTran);
        if (t.Is("ROLLBACK")) return Simple(SK::RollbackTran);
        if (t.Is("SAVE")) return Simple(SK::SaveTran);
        if (t.Is("PRINT")) return Plain(SK::Print);
        if (t.Is("RAISERROR")) return Plain(SK::RaisError);
        if (t.Is("DECLARE")) return Plain(SK::Declare);
        if (t.Is("RETURN")) {
            auto s = Make(SK::Return, b);
            ++I;
            // RETURN takes an expression only when one follows on the statement
            size_t e = I;
            // A bare RETURN ends at the next starter, at a ';' or at the end of the batch. In that
            // case CondB equals CondE, giving an empty expression.
            if (T[I].Kind != Tk::End && !IsStarter(T[I]) && !T[I].IsOp(";")) e = ScanCondition(I);
            s->CondB = I;
            s->CondE = e;
            I = e;
            s->E = I;
            return s;
        }
        if (t.Is("BREAK")) return Simple(SK::Break);
        if (t.Is("CONTINUE")) return Simple(SK::Continue);
        if (t.Is("EXEC") || t.Is("EXECUTE")) return Plain(SK::Exec);
        if (t.Is("TRUNCATE")) return Plain(SK::Truncate);
        // ALTER of anything other than a table is parsed but kept as Ignored.
        if (t.Is("ALTER")) return Plain(T[I + 1].Is("TABLE") ? SK::AlterTable : SK::Ignored);
        if (t.Is("WAITFOR")) return Plain(SK::WaitFor);
        if (t.Is("GRANT") || t.Is("REVOKE") || t.Is("CHECKPOINT") || t.Is("SETUSER") ||
            t.Is("DBCC") || t.Is("DUMP") || t.Is("LOAD"))
            return Plain(SK::Ignored);
        // a bare procedure name as the first statement of a batch runs it
        if (b == 0) {
            // b == 0 only for the first token of the whole batch; a bare name anywhere else falls
            // to the syntax error below.
            auto s = Make(SK::Exec, b);
            I = ScanEnd(I, false, false);
            s->E = I;
            return s;
        }
        Syntax(I);
    }

    std::unique_ptr<Stmt> Plain(SK Kind) {
        auto s = Make(Kind, I);
        // E stops at the boundary token without consuming it, so a ';' is skipped by the caller
        // and a starter opens the next statement.
        I = ScanEnd(I, false, false);
        s->E = I;
        return s;
    }

    // statements whose own words end them: BEGIN TRAN [name], COMMIT [TRAN [name]], ...
    std::unique_ptr<Stmt> Simple(SK Kind) {
        auto s = Make(Kind, I);
        ++I;
        // In "COMMIT TRANSACTION t1", TRANSACTION is skipped here and t1 is consumed as the name
        // below.
        if (T[I].Is("TRAN") || T[I].Is("TRANSACTION") || T[I].Is("WORK")) ++I;
        // A transaction name is taken only if it is an unquoted identifier or a variable that is
        // not a starter, so "COMMIT PRINT 'x'" leaves PRINT for the next statement. SAVE also
        // accepts a quoted name.
        if ((Kind == SK::BeginTran || Kind == SK::CommitTran || Kind == SK::RollbackTran || Kind == SK::SaveTran) &&
            (T[I].Kind == Tk::Ident || T[I].Kind == Tk::Variable) && !IsStarter(T[I]) && !T[I].Quoted)
            ++I;
        else if (Kind == SK::SaveTran && T[I].Kind == Tk::Ident)
            ++I;
        s->E = I;
        return s;
    }
};

} // namespace

std::shared_ptr<Program> ParseBatch(const std::string& Text, bool QuotedIdentifier, int FirstLine) {
    // The size limit is checked before tokenizing.
    if (Text.size() > kMaxBatchBytes)
        Raise(7211, 16, "The batch is " + std::to_string(Text.size()) + " bytes long; the server takes batches of at most " +
                            std::to_string(kMaxBatchBytes) + " bytes. Send it in smaller batches.");
    auto p = std::make_shared<Program>();
    p->Text = Text;
    int errLine = 1;
    if (!Tokenize(p->Text, QuotedIdentifier, p->Tokens, errLine))
        Raise(105, 15, "Unclosed quote before the character string.", errLine + FirstLine - 1);
    // names longer than the family's (and a client's field names) are refused where they stand
    for (const SqlToken& t : p->Tokens)
        if ((t.Kind == Tk::Ident || t.Kind == Tk::Variable) && t.Text.size() > kMaxIdentifier)
            Raise(103, 15, "The identifier that starts with '" + t.Text.substr(0, 30) + "' is too long. Maximum length is " +
                               std::to_string(kMaxIdentifier) + ".",
                  t.Line + FirstLine - 1);
    // a procedure's body counts its lines from the CREATE PROCEDURE
    if (FirstLine != 1)
        for (SqlToken& t : p->Tokens) t.Line += FirstLine - 1;
    // Lines have already been shifted at this point, so every Stmt's Line is in the caller's
    // numbering.
    Parser(*p).Parse();
    return p;
}

} // namespace srv
