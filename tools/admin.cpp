// tools/admin.cpp — srvadmin over the embedded server's administration API.
#include "tools/admin.h"
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include "server/server.h"
#include "tools/sqlini.h"

namespace fs = std::filesystem;

namespace tools {

namespace {

// Holds the parsed command line. The first word that is not an option becomes Command, and every
// later word goes to Operands in order. The three option fields stay empty when the option is
// absent, and the helpers below read empty as "use the default".
struct AdminArgs {
    std::string Command;
    std::vector<std::string> Operands;
    std::string ServerName;   // -S
    std::string IniFile;      // -I
    std::string Directory;    // -d
};

// Options -S, -I and -d take their value either attached ("-S/srv") or as the next argument, and a
// repeated option keeps its last value. Any other argument of two or more characters that starts
// with '-' is rejected, while a lone "-" counts as a word. Example: "createdb -d /srv sales"
// yields Command "createdb", Directory "/srv" and Operands {"sales"}.
bool ParseArgs(const std::vector<std::string>& Args, AdminArgs& A, std::string& Error) {
    for (size_t i = 0; i < Args.size(); ++i) {
        const std::string& arg = Args[i];
        if (arg.size() >= 2 && arg[0] == '-' && (arg[1] == 'S' || arg[1] == 'I' || arg[1] == 'd')) {
            std::string value;
            if (arg.size() > 2) value = arg.substr(2);
            else if (i + 1 < Args.size()) value = Args[++i];
            else {
                // The option is the last argument, so it has no value to take.
                Error = "Option " + arg + " needs a value";
                return false;
            }
            (arg[1] == 'S' ? A.ServerName : arg[1] == 'I' ? A.IniFile : A.Directory) = value;
        } else if (arg.size() >= 2 && arg[0] == '-') {
            Error = "Unknown option " + arg;
            return false;
        } else if (A.Command.empty()) {
            A.Command = arg;
        } else {
            A.Operands.push_back(arg);
        }
    }
    // A command is required even for help, so an empty argument list fails here and RunAdmin exits
    // with 2.
    if (A.Command.empty()) {
        Error = "No command given";
        return false;
    }
    return true;
}

// Callers read an empty result as "no server directory file known" and either report that or skip
// the file.
std::string IniFileOf(const AdminArgs& A) { return A.IniFile.empty() ? DefaultIniFile() : A.IniFile; }

// The name comes from -S first, then from the DSQUERY environment variable when it is set and not
// empty, and otherwise from the literal name "DSQUERY".
std::string ServerNameOf(const AdminArgs& A) {
    if (!A.ServerName.empty()) return A.ServerName;
    const char* env = std::getenv("DSQUERY");
    return env && *env ? env : "DSQUERY";
}

// If fs::absolute fails, the path is returned unchanged. Otherwise the result is normalised
// lexically, so "../srv" run from /home/u becomes "/home/srv".
std::string AbsolutePath(const std::string& Path) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(Path), ec);
    return ec ? Path : p.lexically_normal().string();
}

// The server directory a command works on: -d, or the -S entry of the file.
bool ResolveDirectory(const AdminArgs& A, std::string& Directory, std::ostream& Err) {
    // -d takes precedence over -S and -I, and the directory is not checked here; OpenServer does
    // that.
    if (!A.Directory.empty()) {
        Directory = A.Directory;
        return true;
    }
    std::string ini = IniFileOf(A), error;
    // With no -d and no file, the server cannot be located at all.
    if (ini.empty()) {
        Err << "srvadmin: no server directory: give -d <directory>, or -S <server> with -I <file> or SYBASE set\n";
        return false;
    }
    ServerEntry entry;
    if (!FindServerEntry(ini, ServerNameOf(A), entry, error)) {
        Err << "srvadmin: " << error << "\n";
        return false;
    }
    // Only entries whose protocol is "local" hold a directory in Address, so entries with any
    // other protocol are refused.
    if (entry.Protocol != "local") {
        Err << "srvadmin: server '" << entry.Name << "' is not a local server (protocol " << entry.Protocol << ")\n";
        return false;
    }
    Directory = entry.Address;
    return true;
}

// Returns null after writing the reason to Err, so each command only has to return 1. Exists is
// checked before Open so that a wrong path gets its own message.
std::shared_ptr<srv::Server> OpenServer(const AdminArgs& A, std::ostream& Err) {
    std::string dir, error;
    if (!ResolveDirectory(A, dir, Err)) return nullptr;
    if (!srv::Server::Exists(dir)) {
        Err << "srvadmin: '" << dir << "' is not a server directory\n";
        return nullptr;
    }
    auto server = srv::Server::Open(dir, error);
    if (!server) Err << "srvadmin: " << error << "\n";
    return server;
}

// Min and Max are inclusive. On a mismatch the usage text is printed too, and callers turn false
// into exit code 2 (bad usage) rather than 1.
bool NeedOperands(const AdminArgs& A, size_t Min, size_t Max, std::ostream& Err) {
    if (A.Operands.size() >= Min && A.Operands.size() <= Max) return true;
    Err << "srvadmin: wrong number of operands for '" << A.Command << "'\n" << AdminUsage();
    return false;
}

// Turns an API result into an exit code: 0 with Done written to Out, or 1 with Error written to
// Err.
int Report(bool Ok, const std::string& Done, const std::string& Error, std::ostream& Out, std::ostream& Err) {
    if (!Ok) {
        Err << "srvadmin: " << Error << "\n";
        return 1;
    }
    Out << Done << "\n";
    return 0;
}

// create <directory>: a new server directory, entered in the file when one
// is known (-I or SYBASE).
int CmdCreate(const AdminArgs& A, std::ostream& Out, std::ostream& Err) {
    if (!NeedOperands(A, 1, 1, Err)) return 2;
    std::string dir = AbsolutePath(A.Operands[0]);
    std::string name = A.ServerName;
    // Without -S the name is the last path component in upper case, so /home/u/demo gives DEMO.
    // Each char goes through unsigned char so that bytes above 127 never reach toupper as negative
    // values.
    if (name.empty()) {
        name = fs::path(dir).filename().string();
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    std::string error;
    // The server directory is created before the file entry is written. If writing the entry then
    // fails, the directory stays and the exit code is 1.
    if (!srv::Server::Create(dir, name, error)) {
        Err << "srvadmin: " << error << "\n";
        return 1;
    }
    Out << "Server '" << name << "' created in " << dir << "\n";
    std::string ini = IniFileOf(A);
    // When no file is known, creating the directory alone counts as success.
    if (ini.empty()) return 0;
    if (!SetLocalServerEntry(ini, name, dir, error)) {
        Err << "srvadmin: " << error << "\n";
        return 1;
    }
    Out << "Entry '" << name << "' written to " << ini << "\n";
    return 0;
}

// register <directory>: enters an existing server directory in the file.
int CmdRegister(const AdminArgs& A, std::ostream& Out, std::ostream& Err) {
    if (!NeedOperands(A, 1, 1, Err)) return 2;
    // The operand is made absolute before it is stored, so the entry does not depend on the
    // current directory at later use.
    std::string dir = AbsolutePath(A.Operands[0]), ini = IniFileOf(A), error;
    if (ini.empty()) {
        Err << "srvadmin: no server directory file: give -I <file> or set SYBASE\n";
        return 1;
    }
    if (!srv::Server::Exists(dir)) {
        Err << "srvadmin: '" << dir << "' is not a server directory\n";
        return 1;
    }
    // Without -S the entry is named by the DSQUERY fallback, not after the directory.
    std::string name = ServerNameOf(A);
    return Report(SetLocalServerEntry(ini, name, dir, error), "Entry '" + name + "' written to " + ini, error, Out,
                  Err);
}

int CmdUnregister(const AdminArgs& A, std::ostream& Out, std::ostream& Err) {
    // Takes no operands; the entry removed is -S, or the DSQUERY fallback.
    if (!NeedOperands(A, 0, 0, Err)) return 2;
    std::string ini = IniFileOf(A), error, name = ServerNameOf(A);
    if (ini.empty()) {
        Err << "srvadmin: no server directory file: give -I <file> or set SYBASE\n";
        return 1;
    }
    return Report(RemoveServerEntry(ini, name, error), "Entry '" + name + "' removed from " + ini, error, Out, Err);
}

int CmdServers(const AdminArgs& A, std::ostream& Out, std::ostream& Err) {
    if (!NeedOperands(A, 0, 0, Err)) return 2;
    std::string ini = IniFileOf(A), error;
    std::vector<ServerEntry> entries;
    // An empty file name short-circuits, so ReadServerEntries is never called with it.
    if (ini.empty() || !ReadServerEntries(ini, entries, error)) {
        Err << "srvadmin: " << (ini.empty() ? "no server directory file: give -I <file> or set SYBASE" : error)
            << "\n";
        return 1;
    }
    // One tab-separated line per entry (name, protocol, address), in the order ReadServerEntries
    // returns them.
    for (const auto& e : entries) Out << e.Name << "\t" << e.Protocol << "\t" << e.Address << "\n";
    return 0;
}

int CmdCreateDb(const AdminArgs& A, std::ostream& Out, std::ostream& Err) {
    if (!NeedOperands(A, 1, 1, Err)) return 2;
    // Every database and login command opens the server the same way: -d, or the -S entry of the
    // file.
    auto server = OpenServer(A, Err);
    if (!server) return 1;
    std::string error;
    return Report(server->CreateDatabase(A.Operands[0], error), "Database '" + A.Operands[0] + "' created.", error,
                  Out, Err);
}

int CmdDropDb(const AdminArgs& A, std::ostream& Out, std::ostream& Err) {
    if (!NeedOperands(A, 1, 1, Err)) return 2;
    auto server = OpenServer(A, Err);
    if (!server) return 1;
    std::string error;
    return Report(server->DropDatabase(A.Operands[0], error), "Database '" + A.Operands[0] + "' dropped.", error, Out,
                  Err);
}

int CmdListDb(const AdminArgs& A, std::ostream& Out, std::ostream& Err) {
    if (!NeedOperands(A, 0, 0, Err)) return 2;
    auto server = OpenServer(A, Err);
    if (!server) return 1;
    std::vector<std::string> names = server->Databases();
    // Sorting makes the listing independent of the order Databases() returns.
    std::sort(names.begin(), names.end());
    for (const auto& db : names) Out << db << "\n";
    return 0;
}

int CmdAddLogin(const AdminArgs& A, std::ostream& Out, std::ostream& Err) {
    if (!NeedOperands(A, 2, 3, Err)) return 2;
    auto server = OpenServer(A, Err);
    if (!server) return 1;
    // The optional third operand is the login's default database, "master" when omitted.
    std::string error, db = A.Operands.size() > 2 ? A.Operands[2] : "master";
    return Report(server->AddLogin(A.Operands[0], A.Operands[1], db, error), "Login '" + A.Operands[0] + "' added.",
                  error, Out, Err);
}

int CmdDropLogin(const AdminArgs& A, std::ostream& Out, std::ostream& Err) {
    if (!NeedOperands(A, 1, 1, Err)) return 2;
    auto server = OpenServer(A, Err);
    if (!server) return 1;
    std::string error;
    return Report(server->DropLogin(A.Operands[0], error), "Login '" + A.Operands[0] + "' dropped.", error, Out, Err);
}

int CmdAddUser(const AdminArgs& A, std::ostream& Out, std::ostream& Err) {
    if (!NeedOperands(A, 2, 3, Err)) return 2;
    auto server = OpenServer(A, Err);
    if (!server) return 1;
    // The reported user name is the third operand, or the login name when there is none. In that
    // case AddUser receives an empty name.
    std::string error, name = A.Operands.size() > 2 ? A.Operands[2] : A.Operands[1];
    return Report(server->AddUser(A.Operands[0], A.Operands[1], A.Operands.size() > 2 ? A.Operands[2] : "", error),
                  "User '" + name + "' added to database '" + A.Operands[0] + "'.", error, Out, Err);
}

int CmdDropUser(const AdminArgs& A, std::ostream& Out, std::ostream& Err) {
    // Exactly two operands: the database, then the user name inside it.
    if (!NeedOperands(A, 2, 2, Err)) return 2;
    auto server = OpenServer(A, Err);
    if (!server) return 1;
    std::string error;
    return Report(server->DropUser(A.Operands[0], A.Operands[1], error),
                  "User '" + A.Operands[1] + "' dropped from database '" + A.Operands[0] + "'.", error, Out, Err);
}

int CmdPassword(const AdminArgs& A, std::ostream& Out, std::ostream& Err) {
    // Exactly two operands: the login, then its new password.
    if (!NeedOperands(A, 2, 2, Err)) return 2;
    auto server = OpenServer(A, Err);
    if (!server) return 1;
    std::string error;
    return Report(server->SetPassword(A.Operands[0], A.Operands[1], error),
                  "Password of login '" + A.Operands[0] + "' changed.", error, Out, Err);
}

} // namespace

// Also printed after every usage error, so it lists every command in the dispatch table plus help.
const char* AdminUsage() {
    return "usage: srvadmin <command> [operands] [-S server] [-I file] [-d directory]\n"
           "  create <directory>                 create a server directory (master, tempdb, login sa)\n"
           "                                     and enter it in the server directory file as -S\n"
           "                                     (default: the directory's name in upper case)\n"
           "  register <directory>               enter an existing server directory as -S\n"
           "  unregister                         remove the entry -S from the server directory file\n"
           "  servers                            list the entries of the server directory file\n"
           "  createdb <database>                create a database\n"
           "  dropdb <database>                  drop a database\n"
           "  listdb                             list the databases\n"
           "  addlogin <login> <password> [db]   add a login (default database: master)\n"
           "  droplogin <login>                  drop a login (never sa, nor a database's owner or user)\n"
           "  adduser <db> <login> [name]        make a login a user of a database (login guest: the\n"
           "                                     guest user, through whom every login may use it)\n"
           "  dropuser <db> <name>               drop a user from a database\n"
           "  password <login> <password>        change a login's password\n"
           "The server is -d <directory>, or the entry -S (default: DSQUERY) of the file -I\n"
           "(default: %SYBASE%/INI/SQL.INI).\n";
}

// Exit codes: 2 for parse errors, unknown commands and (inside the commands) wrong operand counts;
// otherwise whatever the command returns.
int RunAdmin(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
    AdminArgs a;
    std::string error;
    if (!ParseArgs(Args, a, error)) {
        Err << "srvadmin: " << error << "\n" << AdminUsage();
        return 2;
    }
    struct Entry {
        const char* Name;
        int (*Run)(const AdminArgs&, std::ostream&, std::ostream&);
    };
    // Searched linearly for an exact, case-sensitive match on the name. "help" is not in the table
    // and is handled after the search.
    static const Entry kCommands[] = {
        {"create", CmdCreate},     {"register", CmdRegister}, {"unregister", CmdUnregister},
        {"servers", CmdServers},   {"createdb", CmdCreateDb}, {"dropdb", CmdDropDb},
        {"listdb", CmdListDb},     {"addlogin", CmdAddLogin}, {"droplogin", CmdDropLogin},
        {"password", CmdPassword}, {"adduser", CmdAddUser}, {"dropuser", CmdDropUser},
    };
    for (const auto& c : kCommands)
        if (a.Command == c.Name) return c.Run(a, Out, Err);
    if (a.Command == "help") {
        Out << AdminUsage();
        return 0;
    }
    Err << "srvadmin: unknown command '" << a.Command << "'\n" << AdminUsage();
    return 2;
}

} // namespace tools
