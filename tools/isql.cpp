// tools/isql.cpp — the isql-style client.
#include "tools/isql.h"
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include "tools/console.h"

namespace tools {

namespace {

// The client whose connection is open: the message callbacks print to it.
// One client at a time per process, as in the program.
Isql* gActive = nullptr;

// A Client-Library callback that forwards to the client registered in gActive. Messages that
// arrive while no client is active are dropped. It always returns CS_SUCCEED.
CS_RETCODE OnServerMessage(CS_CONTEXT*, CS_CONNECTION*, CS_SERVERMSG* Msg) {
    if (gActive && Msg) gActive->ServerMessage(*Msg);
    return CS_SUCCEED;
}

CS_RETCODE OnClientMessage(CS_CONTEXT*, CS_CONNECTION*, CS_CLIENTMSG* Msg) {
    if (gActive && Msg) gActive->ClientMessage(*Msg);
    return CS_SUCCEED;
}

// Strips leading and trailing whitespace; a line of blanks becomes empty.
std::string Trim(const std::string& S) {
    size_t b = 0, e = S.size();
    while (b < e && std::isspace(static_cast<unsigned char>(S[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(S[e - 1]))) --e;
    return S.substr(b, e - b);
}

// Used to compare command words in any case, so "GO", "Go" and "go" are the same.
std::string Lower(std::string S) {
    for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return S;
}

// Text of a fixed-size name or message field with its length.
std::string Field(const char* Text, CS_INT Len, size_t Max) {
    // A negative length, or one larger than the field, falls back to strnlen bounded by Max. This
    // reads at most the field's own size even without a terminator.
    if (Len < 0 || static_cast<size_t>(Len) > Max) Len = static_cast<CS_INT>(strnlen(Text, Max));
    return std::string(Text, static_cast<size_t>(Len));
}

// Numeric types are right-aligned in the output; everything else is left-aligned.
bool IsRightAligned(CS_INT Type) {
    switch (Type) {
    case CS_TINYINT_TYPE: case CS_SMALLINT_TYPE: case CS_INT_TYPE: case CS_BIGINT_TYPE:
    case CS_REAL_TYPE: case CS_FLOAT_TYPE: case CS_BIT_TYPE: case CS_MONEY_TYPE: case CS_MONEY4_TYPE:
    case CS_NUMERIC_TYPE: case CS_DECIMAL_TYPE: case CS_USHORT_TYPE: case CS_LONG_TYPE:
        return true;
    default:
        return false;
    }
}

// Values of these types are printed as hexadecimal with a "0x" prefix.
bool IsBinary(CS_INT Type) {
    return Type == CS_BINARY_TYPE || Type == CS_VARBINARY_TYPE || Type == CS_IMAGE_TYPE ||
           Type == CS_LONGBINARY_TYPE;
}

// Widest text a large-object column shows its width for; longer values are
// printed whole and push the rest of the line to the right.
constexpr CS_INT kTextWidth = 80;
// Largest value a column is fetched with (TEXTSIZE limits text further).
constexpr CS_INT kMaxFetch = 1 << 20;

// Display width of a column's values (the name may widen it).
CS_INT DisplayWidth(const CS_DATAFMT& F) {
    // Fixed widths cover the longest text of each type, for example 11 for int, which fits
    // "-2147483648". Numeric and decimal get the precision plus sign and point, so precision 10
    // gives 12. Image counts two hex digits per byte plus "0x", with at most 40 bytes counted,
    // giving a width of at most 82.
    switch (F.datatype) {
    case CS_TINYINT_TYPE: return 3;
    case CS_SMALLINT_TYPE: return 6;
    case CS_USHORT_TYPE: return 5;
    case CS_INT_TYPE: case CS_LONG_TYPE: return 11;
    case CS_BIGINT_TYPE: return 20;
    case CS_BIT_TYPE: return 1;
    case CS_REAL_TYPE: return 14;
    case CS_FLOAT_TYPE: return 20;
    case CS_MONEY_TYPE: return 21;
    case CS_MONEY4_TYPE: return 12;
    case CS_NUMERIC_TYPE: case CS_DECIMAL_TYPE: return std::max<CS_INT>(F.precision, 1) + 2;
    case CS_DATETIME_TYPE: return 26;      // "Dec 12 2026 10:30:15:123PM"
    case CS_DATETIME4_TYPE: return 19;     // "Dec 12 2026 10:30PM"
    case CS_DATE_TYPE: return 11;
    case CS_TIME_TYPE: return 14;
    case CS_TEXT_TYPE: return std::clamp<CS_INT>(F.maxlength, 1, kTextWidth);
    case CS_IMAGE_TYPE: return 2 + 2 * std::clamp<CS_INT>(F.maxlength, 1, kTextWidth / 2);
    case CS_BINARY_TYPE: case CS_VARBINARY_TYPE: case CS_LONGBINARY_TYPE:
        return 2 + 2 * std::clamp<CS_INT>(F.maxlength, 1, kMaxFetch / 2);
    default: return std::clamp<CS_INT>(F.maxlength, 1, kMaxFetch);
    }
}

// Bytes a value needs as text (NUL included).
CS_INT BufferSize(const CS_DATAFMT& F) {
    // Character types need maxlength plus the NUL, so varchar(30) needs 31. Binary types need two
    // hex digits per byte plus "0x" and the NUL, so varbinary(16) needs 35. Both are capped by
    // kMaxFetch.
    switch (F.datatype) {
    case CS_CHAR_TYPE: case CS_VARCHAR_TYPE: case CS_LONGCHAR_TYPE: case CS_TEXT_TYPE: case CS_UNICHAR_TYPE:
        return std::clamp<CS_INT>(F.maxlength, 1, kMaxFetch) + 1;
    case CS_BINARY_TYPE: case CS_VARBINARY_TYPE: case CS_LONGBINARY_TYPE: case CS_IMAGE_TYPE:
        return 2 * std::clamp<CS_INT>(F.maxlength, 1, kMaxFetch / 2) + 3;
    default:
        return 96;   // numbers up to 77 digits with sign, point and exponent; dates
    }
}

// When Text is at least Width wide there is no fill and nothing is cut, so the line grows and
// later columns shift right.
void Pad(std::string& Line, const std::string& Text, CS_INT Width, bool Right) {
    size_t fill = Text.size() < static_cast<size_t>(Width) ? static_cast<size_t>(Width) - Text.size() : 0;
    if (Right) Line.append(fill, ' ');
    Line += Text;
    if (!Right) Line.append(fill, ' ');
}

// Lines are written without trailing blanks.
void WriteLine(std::ostream& Out, std::string Line) {
    while (!Line.empty() && Line.back() == ' ') Line.pop_back();
    Out << Line << '\n';
}

// An unknown operator gives an empty name, which then becomes the column heading.
const char* ComputeOpName(CS_INT Op) {
    switch (Op) {
    case CS_OP_SUM: return "sum";
    case CS_OP_AVG: return "avg";
    case CS_OP_COUNT: return "count";
    case CS_OP_MIN: return "min";
    case CS_OP_MAX: return "max";
    default: return "";
    }
}

// Gives up on the current result or the whole batch. A cancel that fails
// leaves the rest to the next ct_results or the next batch, whose messages say so.
void GiveUp(CS_CONNECTION* Connection, CS_COMMAND* Command, CS_INT Type) {
    (void)ct_cancel(Connection, Command, Type);
}

// One bound result column. ct_fetch writes into Buffer, Length and Indicator through the pointers
// given to ct_bind. The vector holding these columns must therefore not be resized after binding.
struct OutColumn {
    CS_DATAFMT Format{};
    std::string Name;
    std::vector<char> Buffer;
    CS_INT Length = 0;
    CS_SMALLINT Indicator = 0;
    CS_INT Width = 0;
    bool Right = false;
};

} // namespace

// ---- Options ----------------------------------------------------------------

const char* IsqlUsage() {
    return "usage: isql [-S server] [-U user] [-P password] [-D database] [-I interfaces file]\n"
           "            [-i input file] [-o output file] [-c command end] [-e] [-v]\n"
           "Reads SQL from the input file or standard input; a line \"go\" sends the batch\n"
           "(\"go n\" n times), \"reset\" forgets it, \"quit\" or \"exit\" ends.\n";
}

// Every argument must be an option. -e and -v take no value. The others take an attached value, or
// the next argument unless that argument looks like an option. Example: "-P -Usa" gives an empty
// password with PasswordGiven set (so no prompt) and user "sa".
bool ParseIsqlArgs(const std::vector<std::string>& Args, IsqlOptions& O, std::string& Error) {
    for (size_t i = 0; i < Args.size(); ++i) {
        const std::string& arg = Args[i];
        if (arg.size() < 2 || arg[0] != '-') {
            Error = "Unexpected argument '" + arg + "'";
            return false;
        }
        char flag = arg[1];
        if (flag == 'e' || flag == 'v') {
            if (arg.size() > 2) {
                Error = "Unknown option " + arg;
                return false;
            }
            (flag == 'e' ? O.Echo : O.ShowVersion) = true;
            continue;
        }
        // The option letters that take a value; any other letter is rejected.
        static const std::string kValued = "SUPDIioc";
        if (kValued.find(flag) == std::string::npos) {
            Error = "Unknown option " + arg;
            return false;
        }
        std::string value;
        bool has = true;
        if (arg.size() > 2) value = arg.substr(2);
        else if (i + 1 < Args.size() && !(Args[i + 1].size() >= 2 && Args[i + 1][0] == '-')) value = Args[++i];
        else has = false;
        if (!has && flag != 'P') {   // a bare -P is an empty password
            Error = "Option " + arg + " needs a value";
            return false;
        }
        switch (flag) {
        case 'S': O.Server = value; break;
        case 'U': O.User = value; break;
        case 'P': O.Password = value; O.PasswordGiven = true; break;
        case 'D': O.Database = value; break;
        case 'I': O.IniFile = value; break;
        case 'i': O.InputFile = value; break;
        case 'o': O.OutputFile = value; break;
        case 'c': O.CommandEnd = value; break;
        }
    }
    // Without -S the server falls back to DSQUERY from the environment, then to the literal name,
    // as srvadmin does.
    if (O.Server.empty()) {
        const char* env = std::getenv("DSQUERY");
        O.Server = env && *env ? env : "DSQUERY";
    }
    return true;
}

// ---- Session ----------------------------------------------------------------

Isql::Isql(std::ostream& Out) : FOut(Out) {}

// Releases all Client-Library handles, so a client going out of scope leaves no open connection.
Isql::~Isql() { Close(); }

// Tears down in the order command, connection, context, and nulls each handle. A second call
// therefore finds nothing left to release.
void Isql::Close() {
    // What the teardown might report is no longer the user's business, and
    // a handle that will not go is left to the end of the program.
    if (gActive == this) gActive = nullptr;
    if (FCommand) (void)ct_cmd_drop(FCommand);
    FCommand = nullptr;
    // A graceful close is tried only on a live connection, and a forced close follows only if that
    // fails.
    if (FConnection) {
        if (FConnected && ct_close(FConnection, CS_UNUSED) != CS_SUCCEED)
            (void)ct_close(FConnection, CS_FORCE_CLOSE);
        (void)ct_con_drop(FConnection);
    }
    FConnected = false;
    FConnection = nullptr;
    // The context is left the same way: normally first, forced only on failure, then dropped.
    if (FContext) {
        if (ct_exit(FContext, CS_UNUSED) != CS_SUCCEED) (void)ct_exit(FContext, CS_FORCE_EXIT);
        (void)cs_ctx_drop(FContext);
    }
    FContext = nullptr;
}

// Starts with Close, so it can be called again. gActive is set before the handlers are installed
// so that every message from setup onwards reaches this client. Failures leave their handles for
// the next Close or the destructor to release.
bool Isql::Connect(const IsqlOptions& Options) {
    Close();
    FOptions = Options;
    gActive = this;
    if (cs_ctx_alloc(CS_VERSION_100, &FContext) != CS_SUCCEED || ct_init(FContext, CS_VERSION_100) != CS_SUCCEED) {
        FOut << "isql: cannot allocate the Client-Library context\n";
        ++FErrors;
        return false;
    }
    // Without its message handlers isql would run blind.
    if (ct_callback(FContext, nullptr, CS_SET, CS_SERVERMSG_CB, reinterpret_cast<CS_VOID*>(&OnServerMessage)) !=
            CS_SUCCEED ||
        ct_callback(FContext, nullptr, CS_SET, CS_CLIENTMSG_CB, reinterpret_cast<CS_VOID*>(&OnClientMessage)) !=
            CS_SUCCEED) {
        FOut << "isql: cannot install the message handlers\n";
        ++FErrors;
        return false;
    }
    if (!Options.IniFile.empty() &&
        ct_config(FContext, CS_SET, CS_IFILE, const_cast<char*>(Options.IniFile.c_str()), CS_NULLTERM, nullptr) !=
            CS_SUCCEED)
        return false;
    if (ct_con_alloc(FContext, &FConnection) != CS_SUCCEED) return false;
    auto setText = [&](CS_INT Property, const std::string& Text) {
        return ct_con_props(FConnection, CS_SET, Property, const_cast<char*>(Text.c_str()), CS_NULLTERM, nullptr) ==
               CS_SUCCEED;
    };
    if (!setText(CS_USERNAME, Options.User) || !setText(CS_PASSWORD, Options.Password) ||
        !setText(CS_APPNAME, "isql"))
        return false;

    // FQuietInfo suppresses messages of severity 10 or less and the row counts during the login
    // and the initial "use". It is cleared again below whatever the outcome.
    FQuietInfo = true;   // the database change of the login is not news
    FConnected = ct_connect(FConnection, Options.Server.c_str(), CS_NULLTERM) == CS_SUCCEED;
    bool ok = FConnected && ct_cmd_alloc(FConnection, &FCommand) == CS_SUCCEED;
    // RunBatch reports nothing back, so a failed "use" is detected by the error count growing.
    if (ok && !Options.Database.empty()) {
        int before = FErrors;
        RunBatch("use " + Options.Database);
        ok = FErrors == before;
    }
    FQuietInfo = false;
    return ok;
}

void Isql::ServerMessage(const CS_SERVERMSG& Msg) {
    std::string text = Field(Msg.text, Msg.textlen, sizeof Msg.text);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (Msg.severity > 10) ++FErrors;
    // Database, language and character set changes: isql keeps them quiet.
    if (Msg.severity <= 10 && (Msg.msgnumber == 5701 || Msg.msgnumber == 5703 || Msg.msgnumber == 5704)) return;
    if (FQuietInfo && Msg.severity <= 10) return;
    if (Msg.msgnumber == 0) {   // PRINT
        FOut << text << '\n';
        return;
    }
    FOut << "Msg " << Msg.msgnumber << ", Level " << Msg.severity << ", State " << Msg.state << ":\n";
    std::string server = Field(Msg.svrname, Msg.svrnlen, sizeof Msg.svrname);
    std::string proc = Field(Msg.proc, Msg.proclen, sizeof Msg.proc);
    std::string where;
    if (!server.empty()) where = "Server '" + server + "'";
    if (!proc.empty()) where += (where.empty() ? "" : ", ") + std::string("Procedure '") + proc + "'";
    if (Msg.line > 0) where += (where.empty() ? "" : ", ") + std::string("Line ") + std::to_string(Msg.line);
    if (!where.empty()) FOut << where << ":\n";
    FOut << text << '\n';
}

// Every client message counts as an error, whatever its severity, and all are printed.
void Isql::ClientMessage(const CS_CLIENTMSG& Msg) {
    ++FErrors;
    FOut << "Open Client Message:\n"
         << "Message number: LAYER = (" << CS_LAYER(Msg.msgnumber) << ") ORIGIN = (" << CS_ORIGIN(Msg.msgnumber)
         << ") SEVERITY = (" << CS_SEVERITY(Msg.msgnumber) << ") NUMBER = (" << CS_NUMBER(Msg.msgnumber) << ")\n"
         << "Message String: " << Field(Msg.msgstring, Msg.msgstringlen, sizeof Msg.msgstring) << '\n';
    if (Msg.osstringlen > 0)
        FOut << "Operating System Error: " << Field(Msg.osstring, Msg.osstringlen, sizeof Msg.osstring) << '\n';
}

// Sends Sql as one language command and reads results until CS_END_RESULTS. previous holds the
// preceding result type so that CS_CMD_DONE can tell when a select has just ended. With no command
// handle, that is before a successful Connect, it does nothing.
void Isql::RunBatch(const std::string& Sql) {
    if (!FCommand) return;
    if (ct_command(FCommand, CS_LANG_CMD, Sql.c_str(), static_cast<CS_INT>(Sql.size()), CS_UNUSED) != CS_SUCCEED ||
        ct_send(FCommand) != CS_SUCCEED) {
        // A batch that cannot be sent is cancelled as a whole so the connection can take the next
        // one.
        GiveUp(FConnection, nullptr, CS_CANCEL_ALL);
        return;
    }
    CS_INT type = 0;
    CS_INT previous = 0;
    CS_RETCODE rc;
    // Prints only a known count (not negative), in singular for 1, and only when not quiet.
    auto printCount = [&] {
        CS_INT count = -1;
        if (ct_res_info(FCommand, CS_ROW_COUNT, &count, CS_UNUSED, nullptr) == CS_SUCCEED && count >= 0 && !FQuietInfo)
            FOut << "(" << count << (count == 1 ? " row affected)" : " rows affected)") << '\n';
    };
    // The tool stands on the Open Client API alone, below the components, so
    // it reads the results with a loop of its own and not with core's engine.
    for (; (rc = ct_results(FCommand, &type)) == CS_SUCCEED; previous = type) {
        switch (type) {
        case CS_ROW_RESULT:
        case CS_PARAM_RESULT:
        case CS_COMPUTE_RESULT:
            PrintResult(type);
            break;
        case CS_STATUS_RESULT:
            PrintStatus();
            break;
        case CS_CMD_SUCCEED:
            // A change shows its count here, and so does a procedure's end
            // (the count of its last statement that changed rows after its last select).
            printCount();
            break;
        case CS_CMD_DONE:
            // The count of a select's rows; after a CS_CMD_SUCCEED it repeats
            // the count shown there.
            if (previous == CS_ROW_RESULT || previous == CS_COMPUTE_RESULT) printCount();
            break;
        case CS_CMD_FAIL:
            break;   // the messages tell
        default:
            // Result types this loop does not print are cancelled so that ct_results can move on.
            GiveUp(nullptr, FCommand, CS_CANCEL_CURRENT);
            break;
        }
    }
    // Any end other than CS_END_RESULTS cancels the rest of the batch.
    if (rc != CS_END_RESULTS) GiveUp(FConnection, nullptr, CS_CANCEL_ALL);
}

// Binds every column as NUL-terminated character text, prints a header and a dashed rule, then one
// line per row. Width is the largest of the display width, the name length and, for a nullable
// column, 4. Example: a nullable int named "n" gets width 11.
void Isql::PrintResult(CS_INT ResultType) {
    CS_INT count = 0;
    // A result with no columns is cancelled rather than printed.
    if (ct_res_info(FCommand, CS_NUMDATA, &count, CS_UNUSED, nullptr) != CS_SUCCEED || count <= 0) {
        GiveUp(nullptr, FCommand, CS_CANCEL_CURRENT);
        return;
    }
    std::vector<OutColumn> cols(static_cast<size_t>(count));
    for (CS_INT i = 0; i < count; ++i) {
        OutColumn& c = cols[static_cast<size_t>(i)];
        if (ct_describe(FCommand, i + 1, &c.Format) != CS_SUCCEED) {
            GiveUp(nullptr, FCommand, CS_CANCEL_CURRENT);
            return;
        }
        c.Name = Field(c.Format.name, c.Format.namelen, sizeof c.Format.name);
        // Compute columns are headed by their operator, such as "sum", instead of a name.
        if (ResultType == CS_COMPUTE_RESULT) {
            CS_INT op = 0;
            if (ct_compute_info(FCommand, CS_COMP_OP, i + 1, &op, sizeof op, nullptr) == CS_SUCCEED)
                c.Name = ComputeOpName(op);
        }
        c.Right = IsRightAligned(c.Format.datatype);
        c.Width = std::max<CS_INT>(DisplayWidth(c.Format), static_cast<CS_INT>(c.Name.size()));
        if (c.Format.status & CS_CANBENULL) c.Width = std::max<CS_INT>(c.Width, 4);   // "NULL"
        c.Buffer.assign(static_cast<size_t>(BufferSize(c.Format)), '\0');
        CS_DATAFMT bind{};
        bind.datatype = CS_CHAR_TYPE;
        bind.format = CS_FMT_NULLTERM;
        bind.maxlength = static_cast<CS_INT>(c.Buffer.size());
        bind.count = 1;
        if (ct_bind(FCommand, i + 1, &bind, c.Buffer.data(), &c.Length, &c.Indicator) != CS_SUCCEED) {
            GiveUp(nullptr, FCommand, CS_CANCEL_CURRENT);
            return;
        }
    }

    std::string header, rule;
    for (const auto& c : cols) {
        header += ' ';
        Pad(header, c.Name, c.Width, false);
        rule += ' ';
        rule.append(static_cast<size_t>(c.Width), '-');
    }
    WriteLine(FOut, header);
    WriteLine(FOut, rule);

    CS_INT rows = 0;
    CS_RETCODE rc;
    // A row that fails does not stop the loop; it is printed like any other.
    while ((rc = ct_fetch(FCommand, CS_UNUSED, CS_UNUSED, CS_UNUSED, &rows)) == CS_SUCCEED || rc == CS_ROW_FAIL) {
        std::string line;
        for (auto& c : cols) {
            std::string text;
            // An indicator of -1 marks a NULL value.
            if (c.Indicator == -1) {
                text = "NULL";
            } else {
                text.assign(c.Buffer.data(), strnlen(c.Buffer.data(), c.Buffer.size()));
                // The "0x" prefix is added only if the conversion did not already produce one.
                if (IsBinary(c.Format.datatype) && text.compare(0, 2, "0x") != 0) text = "0x" + text;
            }
            line += ' ';
            Pad(line, text, c.Width, c.Right);
        }
        WriteLine(FOut, line);
    }
    if (rc != CS_END_DATA) GiveUp(nullptr, FCommand, CS_CANCEL_CURRENT);
    // A blank line separates each result set from what follows.
    FOut << '\n';
}

// Binds the single status column as an int and prints each fetched value as "(return status = n)".
void Isql::PrintStatus() {
    CS_INT status = 0, length = 0;
    CS_SMALLINT indicator = 0;
    CS_DATAFMT bind{};
    bind.datatype = CS_INT_TYPE;
    bind.maxlength = sizeof status;
    bind.count = 1;
    if (ct_bind(FCommand, 1, &bind, &status, &length, &indicator) != CS_SUCCEED) {
        GiveUp(nullptr, FCommand, CS_CANCEL_CURRENT);
        return;
    }
    CS_INT rows = 0;
    CS_RETCODE rc;
    while ((rc = ct_fetch(FCommand, CS_UNUSED, CS_UNUSED, CS_UNUSED, &rows)) == CS_SUCCEED)
        FOut << "(return status = " << status << ")\n";
    if (rc != CS_END_DATA) GiveUp(nullptr, FCommand, CS_CANCEL_CURRENT);
}

// Collects lines into a batch. A line whose first word equals the command end, compared in lower
// case, sends the batch, and "go 3" sends it three times. The prompt shows the line number within
// the batch and restarts at 1 after each send or reset. At end of input a pending batch is sent
// once.
void Isql::RunScript(std::istream& In, bool Prompt) {
    std::string batch, line;
    int lineNo = 1;
    const std::string end = Lower(FOptions.CommandEnd);
    for (;;) {
        if (Prompt) FOut << lineNo << "> " << std::flush;
        if (!std::getline(In, line)) break;
        // Input files are opened in binary mode, so the CR of CRLF lines is removed here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string word = Lower(Trim(line)), rest;
        size_t space = word.find_first_of(" \t");
        if (space != std::string::npos) {
            rest = Trim(word.substr(space));
            word = word.substr(0, space);
        }
        if (word == end) {
            long times = 1;
            if (!rest.empty()) {
                char* stop = nullptr;
                times = std::strtol(rest.c_str(), &stop, 10);
                // Trailing junk or a count below 1, as in "go 2x" or "go 0", runs the batch once.
                if (*stop != '\0' || times < 1) times = 1;
            }
            if (!Trim(batch).empty()) {
                // With -e the batch is echoed once, even when it runs several times.
                if (FOptions.Echo) FOut << batch;
                for (long i = 0; i < times; ++i) RunBatch(batch);
            }
            batch.clear();
            lineNo = 1;
            continue;
        }
        // "reset", "quit" and "exit" count only when they stand alone on the line. Anything else
        // is kept as SQL.
        if (rest.empty() && word == "reset") {
            batch.clear();
            lineNo = 1;
            continue;
        }
        if (rest.empty() && (word == "quit" || word == "exit")) return;   // a pending batch is dropped
        batch += line;
        batch += '\n';
        ++lineNo;
    }
    if (Prompt) FOut << '\n';
    if (!Trim(batch).empty()) {
        if (FOptions.Echo) FOut << batch;
        RunBatch(batch);
    }
}

// ---- Program ----------------------------------------------------------------

int RunIsql(const std::vector<std::string>& Args, std::istream& In, std::ostream& Out, std::ostream& Err,
            bool Interactive) {
    // Returns 2 for bad usage or a missing -U, and 1 for an unopenable file or a failed
    // connection. Otherwise it returns 0, even when some batches failed.
    IsqlOptions options;
    std::string error;
    if (!ParseIsqlArgs(Args, options, error)) {
        Err << "isql: " << error << "\n" << IsqlUsage();
        return 2;
    }
    if (options.ShowVersion) {
        Out << "isql/1.0 (Tarnix embedded server tools)\n";
        return 0;
    }
    if (options.User.empty()) {
        Err << "isql: give a login name with -U\n" << IsqlUsage();
        return 2;
    }
    std::ifstream file;
    std::istream* input = &In;
    if (!options.InputFile.empty()) {
        file.open(options.InputFile, std::ios::binary);
        if (!file) {
            Err << "isql: cannot open the input file '" << options.InputFile << "'\n";
            return 1;
        }
        input = &file;
        // With an input file there are no prompts and no password prompt.
        Interactive = false;
    }
    std::ofstream outFile;
    std::ostream* output = &Out;
    if (!options.OutputFile.empty()) {
        outFile.open(options.OutputFile, std::ios::trunc);   // text: CR LF on Windows
        if (!outFile) {
            Err << "isql: cannot open the output file '" << options.OutputFile << "'\n";
            return 1;
        }
        output = &outFile;
    }
    // The password is asked for only when no -P was given and input is interactive. Otherwise an
    // absent -P means an empty password.
    if (!options.PasswordGiven && Interactive) {
        options.Password = ReadPassword("Password: ");
        options.PasswordGiven = true;
    }
    // The client writes to the output file when one is given, so connection errors go there and
    // not to Err.
    Isql client(*output);
    if (!client.Connect(options)) {
        output->flush();
        return 1;
    }
    client.RunScript(*input, Interactive);
    output->flush();
    return 0;
}

} // namespace tools
