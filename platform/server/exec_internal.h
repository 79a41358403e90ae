// server/exec_internal.h — what the parts of the session's runner share:
// exec_connection.cpp (the connection, transactions, errors), exec_stream.cpp
// (the token stream and the open query) and exec.cpp (the interpreter).
#pragma once
#include "server/catalog.h"
#include "server/session_impl.h"

namespace srv {

inline int Opt(Option O) { return static_cast<int>(O); }

// Turns a failed SQLite call of the session into a server message.
[[noreturn]] void RaiseSqlite(sqlite3* Db, int Rc, SessionImpl& S, int Line);

} // namespace srv
