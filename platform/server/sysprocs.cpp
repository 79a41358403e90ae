// server/sysprocs.cpp — the system procedures: types, logins and passwords,
// the users and groups of a database and its owner, and the listings sp_help
// and sp_helpuser.
#include "server/catalog.h"
#include "server/session_impl.h"

namespace srv {

namespace {

// A system procedure's arguments, by position.
struct ProcArgs {
    const std::vector<Value>& A;
    bool Given(size_t K) const { return K < A.size(); }
    bool Null(size_t K) const { return K >= A.size() || A[K].IsNull; }
    std::string Text(size_t K) const { return Null(K) ? std::string() : ValueToText(A[K]); }
    const Value* At(size_t K) const { return Null(K) ? nullptr : &A[K]; }
};

void Info(SessionImpl& S, std::string Text) {
    Message m;
    m.Severity = 10;
    m.Text = std::move(Text);
    S.EmitMessage(m);
}

[[noreturn]] void RaiseMissing(const char* Proc, const char* Param, int Line) {
    Raise(201, 16, std::string("Procedure ") + Proc + " expects parameter " + Param + ", which was not supplied.", Line);
}

// Runs Body, Transact-SQL, as the procedure Name of the current database with
// Params as its varchar variables (null when not given); the procedure's end
// gives the return status, after its results.
void RunBody(SessionImpl& S, const char* Name, const char* Body,
             const std::vector<std::pair<std::string, const Value*>>& Params) {
    Frame f;
    f.Prog = ParseBatch(Body, false);
    f.Prog->ProcName = Name;
    f.IsProc = true;
    f.ProcName = Name;
    for (const auto& [name, value] : Params) {
        Var v;
        v.Type = TypeOf(DataType::VarChar, 255);
        if (value) v.Val.SetBytes(DataType::VarChar, ValueToText(*value));
        else v.Val.SetNull(DataType::VarChar);
        f.Vars[name] = v;
    }
    f.Stack.push_back(Ctx{&f.Prog->Stmts, 0, f.Prog->Stmts.size(), false});
    S.Frames.push_back(std::move(f));
}

void AddType(SessionImpl& S, const ProcArgs& A, int Line) {
    std::string q = QuoteName(S.SchemaFor(S.CurDb)) + ".";
    std::string name = A.Text(0), base = A.Text(1), nulls = Lower(A.Text(2));
    auto prog = std::make_shared<Program>();
    prog->Text = base;
    int errLine = 1;
    Tokenize(prog->Text, false, prog->Tokens, errLine);
    size_t i = 0;
    TypeDecl d;
    SType t = TranslateTypeAt(S, *prog, i, prog->Tokens.size() - 1, &d);
    SqlStmt chk(S.Db, "SELECT 1 FROM " + q + "systypes WHERE name = ?");
    if (chk.Text(1, name).Step()) Raise(15018, 16, "A type with the specified name already exists.", Line);
    const SysType* sys = nullptr;
    for (const auto& s : SystemTypes())
        if (s.Type == t.T) {
            sys = &s;
            break;
        }
    std::string sql = "INSERT INTO " + q +
                      "systypes (uid, usertype, variable, allownulls, type, length, name, prec, scale, xtype) "
                      "SELECT 1, max(max(usertype) + 1, 100), ?, ?, ?, ?, ?, ?, ?, ? FROM " + q + "systypes";
    SqlStmt ins(S.Db, sql);
    ins.Int(1, sys && sys->Variable ? 1 : 0).Int(2, nulls == "null" ? 1 : 0).Int(3, sys ? sys->StorageType : 0);
    ins.Int(4, t.Len).Text(5, name).Int(6, t.Prec).Int(7, t.Scale).Int(8, static_cast<int>(t.T)).Run();
    Info(S, "Type added.");
}

void DropType(SessionImpl& S, const ProcArgs& A, int) {
    SqlStmt del(S.Db, "DELETE FROM " + QuoteName(S.SchemaFor(S.CurDb)) + ".systypes WHERE usertype >= 100 AND name = ?");
    del.Text(1, A.Text(0)).Run();
}

void AddLogin(SessionImpl& S, const ProcArgs& A, int Line) {
    CheckLoginText(A.Text(0), A.Text(1));
    std::string err;
    if (!S.Owner.AddLogin(A.Text(0), A.Text(1), A.Text(2), err)) Raise(15025, 16, err, Line);
    Info(S, "Password correctly set.");
}

void DropLogin(SessionImpl& S, const ProcArgs& A, int Line) { S.Srv.DropLogin(A.Text(0), Line); }

// sp_password caller_passwd, new_passwd [, loginame]: the caller proves who it
// is with its own password; only sa names another login, and only sa sets no
// password at all, by giving NULL.
void Password(SessionImpl& S, const ProcArgs& A, int Line) {
    if (!A.Given(1)) RaiseMissing("sp_password", "@new_passwd", Line);
    std::string login = A.Null(2) ? S.LoginName : A.Text(2);
    if (login != S.LoginName && !S.IsSa())
        Raise(15247, 16, "Only the System Administrator (SA) may execute this procedure.", Line);
    if (A.Null(1) && !S.IsSa())
        Raise(10317, 16, "Only the System Administrator (SA) may set a NULL password, password left unchanged.", Line);
    if (!A.Null(1) && A.Text(1).empty())
        Raise(10315, 16, "The new password is empty, password left unchanged: to set none, the System Administrator "
                         "gives NULL.", Line);
    CheckLoginText(login, A.Text(1));
    if (!S.Owner.VerifyLogin(S.LoginName, A.Text(0)))
        Raise(10316, 16, "Invalid caller's password specified, password left unchanged.", Line);
    std::string err;
    if (!S.Owner.SetPassword(login, A.Text(1), err)) Raise(15007, 16, err, Line);
    Info(S, "Password correctly set.");
}

// sp_adduser loginame [, name_in_db [, grpname]]
void AddUser(SessionImpl& S, const ProcArgs& A, int Line) {
    if (A.Null(0)) RaiseMissing("sp_adduser", "@loginame", Line);
    AddDbUser(S.Db, S.SchemaFor(S.CurDb), A.Text(0), A.Text(1), A.Text(2), Line);
    Info(S, "New user added.");
}

void DropUser(SessionImpl& S, const ProcArgs& A, int Line) {
    if (A.Null(0)) RaiseMissing("sp_dropuser", "@name_in_db", Line);
    DropDbUser(S.Srv, S.Db, S.SchemaFor(S.CurDb), A.Text(0), Line);
    Info(S, "User has been dropped from current database.");
}

void AddGroup(SessionImpl& S, const ProcArgs& A, int Line) {
    if (A.Null(0)) RaiseMissing("sp_addgroup", "@grpname", Line);
    std::string q = QuoteName(S.SchemaFor(S.CurDb)) + ".";
    std::string name = A.Text(0);
    SqlStmt chk(S.Db, "SELECT 1 FROM " + q + "sysusers WHERE name = ?");
    if (chk.Text(1, name).Step())
        Raise(15023, 16, "User or group '" + name + "' already exists in the current database.", Line);
    // groups take uids from 16384 and are their own group
    SqlStmt ins(S.Db, "INSERT INTO " + q + "sysusers (suid, uid, gid, name) SELECT -1, max(coalesce(max(uid) + 1, 0), "
                                           "16384), 0, ? FROM " + q + "sysusers WHERE uid >= 16384");
    ins.Text(1, name).Run();
    SqlStmt own(S.Db, "UPDATE " + q + "sysusers SET gid = uid WHERE name = ?");
    own.Text(1, name).Run();
    Info(S, "New group added.");
}

void DropGroup(SessionImpl& S, const ProcArgs& A, int Line) {
    std::string q = QuoteName(S.SchemaFor(S.CurDb)) + ".";
    std::string name = A.Text(0);
    SqlStmt g(S.Db, "SELECT uid FROM " + q + "sysusers WHERE name = ? AND uid >= 16384");
    if (!g.Text(1, name).Step()) Raise(15012, 16, "No group with the specified name exists.", Line);
    SqlStmt members(S.Db, "SELECT 1 FROM " + q + "sysusers WHERE gid = ? AND uid < 16384");
    if (members.Int(1, g.ColInt(0)).Step())
        Raise(15114, 16, "Group '" + name + "' has members. It must be empty before it can be dropped.", Line);
    SqlStmt del(S.Db, "DELETE FROM " + q + "sysusers WHERE name = ? AND uid >= 16384");
    del.Text(1, name).Run();
    Info(S, "Group has been dropped.");
}

// sp_changedbowner loginame: the login becomes the current database's dbo
void ChangeDbOwner(SessionImpl& S, const ProcArgs& A, int Line) {
    if (A.Null(0)) RaiseMissing("sp_changedbowner", "@loginame", Line);
    const std::string db = S.SchemaFor(S.CurDb);
    if (db == "master" || db == "tempdb")
        Raise(15109, 16, "The owner of the master and tempdb databases cannot be changed.", Line);
    SqlStmt l(S.Db, "SELECT suid FROM master.syslogins WHERE name = ?");
    if (!l.Text(1, A.Text(0)).Step()) Raise(15007, 16, "No login with the specified name exists.", Line);
    const int64_t suid = l.ColInt(0);
    std::string q = QuoteName(db) + ".";
    SqlStmt user(S.Db, "SELECT 1 FROM " + q + "sysusers WHERE suid = ? AND uid > 1 AND uid < 16384");
    if (user.Int(1, suid).Step())
        Raise(15110, 16, "The proposed new db owner already is a user in the database; drop the user first.", Line);
    // the owner in master and the dbo row of the database change together
    ExecSql(S.Db, "SAVEPOINT tx_owner");
    try {
        SqlStmt owner(S.Db, "UPDATE master.sysdatabases SET suid = ? WHERE name = ?");
        owner.Int(1, suid).Text(2, db).Run();
        SqlStmt dbo(S.Db, "UPDATE " + q + "sysusers SET suid = ? WHERE name = 'dbo'");
        dbo.Int(1, suid).Run();
        ExecSql(S.Db, "RELEASE tx_owner");
    } catch (...) {
        // The first failure is the one to report; a savepoint that will not
        // go back ends with the transaction around it.
        (void)sqlite3_exec(S.Db, "ROLLBACK TO tx_owner; RELEASE tx_owner", nullptr, nullptr, nullptr);
        throw;
    }
    Info(S, "Database owner changed.");
}

// sp_helpuser [name_in_db]: the users of the current database, with their
// group and login
void HelpUser(SessionImpl& S, const ProcArgs& A, int) {
    RunBody(S, "sp_helpuser",
            "if @name_in_db is not null and not exists (select 1 from sysusers where name = @name_in_db)\n"
            "begin\n"
            "    raiserror 17231 'The name supplied is not a user, group, or aliased.'\n"
            "    return 1\n"
            "end\n"
            "select Users_name = u.name, ID_in_db = u.uid, Group_name = g.name, Login_name = l.name,\n"
            "       Default_db = l.dbname\n"
            "from sysusers u left join sysusers g on g.uid = u.gid left join master..syslogins l on l.suid = u.suid\n"
            "where u.uid > 0 and u.uid < 16384 and (@name_in_db is null or u.name = @name_in_db\n"
            "      or g.name = @name_in_db)\n"
            "order by u.name\n"
            "return 0\n",
            {{"@name_in_db", A.At(0)}});
}

// sp_help [objname]: the objects of the current database, or one object with
// its columns (a table or view) or its parameters (a procedure)
void Help(SessionImpl& S, const ProcArgs& A, int) {
    // "owner.name" and "db..name" name the object of the current database
    Value name;
    const Value* given = A.At(0);
    if (given) {
        std::string text = ValueToText(*given);
        name.SetBytes(DataType::VarChar, text.substr(text.find_last_of('.') == std::string::npos ? 0 : text.find_last_of('.') + 1));
        given = &name;
    }
    RunBody(S, "sp_help",
            "if @objname is null\n"
            "begin\n"
            "    select Name = name, Owner = 'dbo', Object_type = case type when 'U' then 'user table'\n"
            "        when 'S' then 'system table' when 'V' then 'view' when 'P' then 'stored procedure'\n"
            "        when 'TR' then 'trigger' when 'R' then 'rule' when 'D' then 'default' else type end\n"
            "    from sysobjects order by 3, 1\n"
            "    return 0\n"
            "end\n"
            "if not exists (select 1 from sysobjects where name = @objname)\n"
            "begin\n"
            "    raiserror 17461 'Object does not exist in this database.'\n"
            "    return 1\n"
            "end\n"
            "select Name = name, Owner = 'dbo', Object_type = case type when 'U' then 'user table'\n"
            "    when 'S' then 'system table' when 'V' then 'view' when 'P' then 'stored procedure'\n"
            "    when 'TR' then 'trigger' when 'R' then 'rule' when 'D' then 'default' else type end,\n"
            "    Create_date = crdate\n"
            "from sysobjects where name = @objname\n"
            "if exists (select 1 from sysobjects where name = @objname and type in ('U', 'S', 'V'))\n"
            "    select Column_name = c.name, Type = t.name, Length = c.length, Prec = c.prec, Scale = c.scale,\n"
            "        Nulls = convert(bit, c.status & 8), [Identity] = convert(bit, c.status & 128)\n"
            "    from sysobjects o join syscolumns c on c.id = o.id left join systypes t on t.usertype = c.usertype\n"
            "    where o.name = @objname and c.number = 0\n"
            "    order by c.colid\n"
            "else if exists (select 1 from sysobjects where name = @objname and type = 'P')\n"
            "    select Parameter_name = c.name, Type = t.name, Length = c.length, Prec = c.prec, Scale = c.scale,\n"
            "        Param_order = c.colid, Mode = case when c.status & 64 = 64 then 'output' else 'in' end\n"
            "    from sysobjects o join syscolumns c on c.id = o.id left join systypes t on t.usertype = c.usertype\n"
            "    where o.name = @objname and c.number = 1\n"
            "    order by c.colid\n"
            "return 0\n",
            {{"@objname", given}});
}

// Who may run a system procedure: anyone, the database's owner (and sa), sa.
enum class Rights { Anyone, Owner, Sa };

struct SystemProcedure {
    const char* Name;
    Rights Who;
    // It changes master through the server's own connection, which would wait
    // in vain for the lock that the caller's transaction holds.
    bool OutsideTransactions;
    // It changes who may use a database: open sessions look again once it is committed.
    bool ChangesAccess;
    void (*Run)(SessionImpl& S, const ProcArgs& A, int Line);
};

const SystemProcedure kSystemProcedures[] = {
    {"sp_addgroup", Rights::Owner, false, false, AddGroup},
    {"sp_addlogin", Rights::Sa, true, false, AddLogin},
    {"sp_addtype", Rights::Owner, false, false, AddType},
    {"sp_adduser", Rights::Owner, false, true, AddUser},
    {"sp_changedbowner", Rights::Sa, false, true, ChangeDbOwner},
    {"sp_dropgroup", Rights::Owner, false, false, DropGroup},
    {"sp_droplogin", Rights::Sa, true, false, DropLogin},
    {"sp_droptype", Rights::Owner, false, false, DropType},
    {"sp_dropuser", Rights::Owner, false, true, DropUser},
    {"sp_help", Rights::Anyone, false, false, Help},
    {"sp_helpuser", Rights::Anyone, false, false, HelpUser},
    {"sp_password", Rights::Anyone, true, false, Password},
};

} // namespace

bool SessionImpl::SystemProc(const std::string& Name, const std::vector<Value>& A, int Line) {
    const SystemProcedure* p = nullptr;
    for (const auto& e : kSystemProcedures)
        if (Name == e.Name) p = &e;
    if (!p) return false;
    if (p->Who == Rights::Sa && !IsSa())
        Raise(15247, 16, "Only the System Administrator (SA) may execute this procedure.", Line);
    if (p->Who == Rights::Owner && !IsDbo())
        Raise(15247, 16, "Only the Database Owner (DBO) or the System Administrator (SA) may execute this procedure.", Line);
    if (p->OutsideTransactions && TranCount > 0)
        Raise(17260, 16, "Can't run " + Name + " from within a transaction.", Line);
    CatalogScope scope(*this);
    if (!p->ChangesAccess) {
        p->Run(*this, ProcArgs{A}, Line);
        return true;
    }
    // every process is told before the change commits, not only after
    Srv.Registry.BeginChange(SpidValue);
    try {
        p->Run(*this, ProcArgs{A}, Line);
    } catch (...) {
        // outside a transaction nothing was changed; inside one, its end tells
        if (sqlite3_get_autocommit(Db)) Srv.Registry.EndChange(SpidValue);
        else AccessPending = true;
        throw;
    }
    NoteAccessChange();
    return true;
}

} // namespace srv
