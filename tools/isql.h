// tools/isql.h — the isql-style client over Client-Library: reads SQL in
// batches ended by a line "go", sends each as a language command and prints
// the results as columns and the messages with their numbers.
#pragma once
#include <istream>
#include <ostream>
#include <string>
#include <vector>
#include "openclient/ctpublic.h"

namespace tools {

struct IsqlOptions {
    std::string Server;          // -S; empty: DSQUERY from the environment, else "DSQUERY"
    std::string User;            // -U
    std::string Password;        // -P
    bool PasswordGiven = false;  // -P was on the command line (even empty)
    std::string Database;        // -D
    std::string IniFile;         // -I; empty: Client-Library's default
    std::string InputFile;       // -i
    std::string OutputFile;      // -o
    std::string CommandEnd = "go";   // -c
    bool Echo = false;           // -e: print each batch before its results
    bool ShowVersion = false;    // -v
};

// Reads the command line (without the program name). False with Error on a
// bad option.
bool ParseIsqlArgs(const std::vector<std::string>& Args, IsqlOptions& Options, std::string& Error);
const char* IsqlUsage();

// One client session: a context, one connection and one command handle.
class Isql {
public:
    explicit Isql(std::ostream& Out);
    ~Isql();
    Isql(const Isql&) = delete;
    Isql& operator=(const Isql&) = delete;

    // Allocates the context and connects (and switches to Options.Database).
    // Messages of a failed login are printed; false then.
    bool Connect(const IsqlOptions& Options);

    // Reads lines from In until its end or "quit"/"exit": "go [n]" sends the
    // batch (n times), "reset" forgets it. A batch left without "go" at the
    // end of the input is sent too. With Prompt, "1> ", "2> ", ... are
    // written before each line.
    void RunScript(std::istream& In, bool Prompt);

    // Sends one batch and prints all its results and messages.
    void RunBatch(const std::string& Sql);

    // Server messages of severity above 10 and client messages printed so far.
    int ErrorCount() const { return FErrors; }

    // Called by the message callbacks.
    void ServerMessage(const CS_SERVERMSG& Msg);
    void ClientMessage(const CS_CLIENTMSG& Msg);

private:
    void PrintResult(CS_INT ResultType);
    void PrintStatus();
    void Close();

    std::ostream& FOut;
    IsqlOptions FOptions;
    CS_CONTEXT* FContext = nullptr;
    CS_CONNECTION* FConnection = nullptr;
    CS_COMMAND* FCommand = nullptr;
    bool FConnected = false;
    bool FQuietInfo = false;     // hide informational messages (login, -D)
    int FErrors = 0;
};

// The whole program: options, connection, script from the input file or In.
// Returns the exit code (0 done, 1 connection or file failure, 2 bad usage).
int RunIsql(const std::vector<std::string>& Args, std::istream& In, std::ostream& Out, std::ostream& Err,
            bool Interactive);

} // namespace tools
