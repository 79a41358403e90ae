// server/translate_dml.cpp — INSERT, UPDATE and DELETE, converting each stored value to its column's type.
#include <algorithm>

#include "server/translate_internal.h"

namespace srv::tsql {

void Tr::Insert() {
    ExpectKw("INSERT");
    AcceptKw("INTO");
    ObjName n = ParseObjName();
    const TableInfo& t = TargetTable(n);
    std::vector<int> cols;
    if (Op("(") && !Peek(1).Is("SELECT")) {
        ++I;
        do {
            if (AtEnd() || T[I].Kind != Tk::Ident) Syntax();
            int c = t.Find(T[I].Text);
            if (c < 0) Raise(207, 16, "Invalid column name '" + T[I].Text + "'.", Line());
            cols.push_back(c);
            ++I;
        } while (AcceptOp(","));
        ExpectOp(")");
    } else {
        for (size_t c = 0; c < t.Cols.size(); ++c)
            if (!t.Cols[c].Identity) cols.push_back(static_cast<int>(c));
    }
    std::string sql = "INSERT INTO " + SqlName(t) + " (";
    for (size_t k = 0; k < cols.size(); ++k) sql += (k ? ", " : "") + QuoteName(t.Cols[cols[k]].Name);
    sql += ") ";
    Scopes.emplace_back();
    if (AcceptKw("VALUES")) {
        bool firstRow = true;
        do {
            ExpectOp("(");
            sql += firstRow ? "VALUES (" : ", (";
            firstRow = false;
            for (size_t k = 0; k < cols.size(); ++k) {
                if (k) ExpectOp(",");
                Expr e = Expression();
                sql += (k ? ", " : "") + StoreAs(e, t, cols[k]);
            }
            ExpectOp(")");
            sql += ")";
        } while (AcceptOp(","));
    } else if (Kw("SELECT") || (Op("(") && Peek(1).Is("SELECT"))) {
        bool paren = AcceptOp("(");
        SelectParts sp;
        sp.Target = &t;
        sp.TargetCols = &cols;
        Scopes.emplace_back();
        std::string sel = SelectCore(sp, false);
        if (sp.Cols.size() != cols.size())
            Raise(213, 16, "Insert error: column name or number of supplied values does not match table definition.", Line());
        while (Kw("UNION")) {
            ++I;
            bool all = AcceptKw("ALL");
            SelectParts sp2;
            sp2.Target = &t;
            sp2.TargetCols = &cols;
            Scopes.back().Sources.clear();
            sel += (all ? " UNION ALL " : " UNION ") + SelectCore(sp2, false);
        }
        Scopes.pop_back();
        if (paren) ExpectOp(")");
        sql += sel;
    } else {
        Syntax();
    }
    Scopes.pop_back();
    if (!AtEnd()) Syntax();
    Out->Sql = sql;
    Out->IsWrite = true;
    Out->WriteSchema = t.Db;
    if (t.IdentityCol >= 0) Out->IdentityTable = t.Name;
    Out->BaseTable = SqlName(t);
    Out->BaseName = t.Name;
}

// True when every value of type t fits money or smallmoney `to` as it is.
bool Tr::FitsMoney(const SType& t, const SType& to) {
    const bool small = t.T == DataType::TinyInt || t.T == DataType::SmallInt || t.T == DataType::Bit ||
                       t.T == DataType::Money4;
    if (to.T == DataType::Money4) return small;
    return small || t.T == DataType::Money || (t.S() == Store::Int && t.T != DataType::BigInt);
}

// An exact value (sql, e's value as a key) as a value of numeric type `to`:
// rounded to its scale, and refused (247) when it does not fit its precision.
// A numeric's type does not promise that: a file of an earlier server may keep
// values past their column's precision, so only a key of 38 digits at the
// target's own scale is taken as it is.
std::string Tr::FitNumeric(const Expr& e, std::string sql, const SType& to) {
    if (to.S() != Store::Dec || !IsExact(e.T)) return sql;
    int p, s;
    ExactType(e.T, p, s);
    const bool key = e.T.S() == Store::Dec && !(to.Prec >= MaxNumericPrecision && to.Scale == s);
    if (key || s > to.Scale || p - s > to.Prec - to.Scale)
        sql = "tx_nfit(" + sql + ", " + std::to_string(s) + ", " + std::to_string(to.Prec) + ", " +
              std::to_string(to.Scale) + ", " + std::to_string(static_cast<int>(to.T)) + ", " +
              std::to_string(static_cast<int>(e.T.T)) + ")";
    return sql;
}

// an expression as the value of column c of table t
std::string Tr::StoreAs(const Expr& e, const TableInfo& t, int c) {
    const SType& to = t.Types[c];
    TypeMarker(e, to);
    if (e.Lit && !e.LitVal.IsNull) {
        Value out;
        SType target = to;
        ConvError err;
        if (IsCharType(to.T) && IsCharType(e.LitVal.Type)) {
            out = e.LitVal;
            std::string& b = out.Bytes;
            if (static_cast<int32_t>(b.size()) > to.Len && to.T != DataType::Text) b.resize(to.Len);
            if (to.T == DataType::VarChar || to.T == DataType::Char)
                while (!b.empty() && b.back() == ' ') b.pop_back();
            err = ConvError::None;
        } else if (IsBinaryType(to.T) && IsCharType(e.LitVal.Type)) {
            out.SetBytes(to.T, e.LitVal.Bytes);
            err = ConvError::None;
        } else {
            err = ConvertLiteral(e, TypeSpec{to.T, 0, to.Prec ? to.Prec : 38, to.Scale}, out);
        }
        if (err != ConvError::None) ConvRaise(err, e.LitVal, to);
        // a number's or a date's text is cut to a char or varchar column's length as character data is
        if ((to.T == DataType::VarChar || to.T == DataType::Char) && !out.IsNull && IsCharType(out.Type) &&
            static_cast<int32_t>(out.Bytes.size()) > to.Len) {
            out.Bytes.resize(static_cast<size_t>(to.Len));
            while (!out.Bytes.empty() && out.Bytes.back() == ' ') out.Bytes.pop_back();
        }
        // a binary(n) column holds n bytes, as it reads back
        if (to.T == DataType::Binary && !out.IsNull && static_cast<int32_t>(out.Bytes.size()) < to.Len)
            out.Bytes.resize(static_cast<size_t>(to.Len), '\0');
        if (e.T.S() == Store::Blob && to.S() == Store::Text) return "CAST(" + e.Sql + " AS TEXT)";
        return LiteralSql(out, target);
    }
    std::string sql = Coerce(e, to);
    // a real column holds a real: a float (a variable, a parameter, an expression)
    // rounded to single precision and refused (247) past its range, as a literal is
    if (to.T == DataType::Real && e.T.T == DataType::Float) sql = Conv(e, to);
    // overflow is an error; a float goes in as it is, before a CAST could clamp it
    if (to.S() == Store::Int && e.T.S() != Store::Null &&
        (e.T.S() != Store::Int || FixedLength(e.T.T) > FixedLength(to.T)))
        sql = "tx_range(" + (e.T.S() == Store::Real ? e.Sql : sql) + ", " + std::to_string(static_cast<int>(to.T)) + ")";
    // money and smallmoney hold a range: a value that may lie outside it (a
    // float, a bigint, money into smallmoney) goes through the conversion,
    // which refuses it (247) where a CAST would clamp or wrap it
    if (to.S() == Store::Scaled && e.T.S() != Store::Null && !FitsMoney(e.T, to)) sql = Conv(e, to);
    // a real holds single precision: anything else goes through the conversion, which rounds it
    // to a real once (a float's or a numeric's value was stored as the double it was)
    if (to.T == DataType::Real && e.T.S() != Store::Null && e.T.T != DataType::Real) sql = Conv(e, to);
    sql = FitNumeric(e, std::move(sql), to);
    // character data, and the text of a number or a date, no longer than the column
    if ((to.T == DataType::VarChar || to.T == DataType::Char) && e.T.S() != Store::Null && e.T.S() != Store::Blob)
        sql = "rtrim(substr(" + sql + ", 1, " + std::to_string(to.Len) + "), ' ')";
    if (to.T == DataType::Binary && e.T.S() != Store::Null) sql = "tx_padbin(" + sql + ", " + std::to_string(to.Len) + ")";
    return sql;
}

void Tr::Update() {
    ExpectKw("UPDATE");
    ObjName n = ParseObjName();
    const TableInfo& t = TargetTable(n);
    Scopes.emplace_back();
    Source src;
    src.Alias = t.Name;
    src.Cols = t.Cols;
    src.Types = t.Types;
    src.Table = &t;
    Scopes.back().Sources.push_back(src);
    ExpectKw("SET");
    // SET list is read after FROM (which may add sources)
    size_t setB = I;
    int depth = 0;
    while (!AtEnd()) {
        if (Op("(")) ++depth;
        else if (Op(")")) --depth;
        else if (depth == 0 && (Kw("FROM") || Kw("WHERE"))) break;
        ++I;
    }
    size_t setE = I;
    // "?" markers are numbered as they are read; FROM and WHERE are read before SET.
    const int MarkersBefore = Out->Markers;
    const size_t IndexBefore = MarkerIndex.size();
    std::string from;
    if (AcceptKw("FROM")) {
        SelectParts sp;
        std::string f;
        SkipTarget = &t;
        FromClause(f, sp);
        SkipTarget = nullptr;
        from = f.size() > 6 ? " FROM" + f.substr(5) : "";
    }
    std::string where;
    if (AcceptKw("WHERE")) {
        if (Kw("CURRENT")) {
            I += 2;   // CURRENT OF cursor
            if (!AtEnd()) ++I;
            where = " WHERE rowid = ?" + std::to_string(CurrentOfBind());
        } else {
            where = " WHERE " + Condition();
        }
    }
    if (!AtEnd()) Syntax();
    const int WhereMarkers = Out->Markers - MarkersBefore;
    size_t afterWhere = I;
    I = setB;
    size_t savedEnd = End;
    End = setE;
    std::string sets;
    do {
        if (AtEnd()) Syntax();
        if (T[I].Kind == Tk::Variable) Raise(102, 15, "Incorrect syntax near '" + T[I].Text + "'.", Line());
        ObjName cn = ParseObjName();
        int c = t.Find(cn.Name);
        if (c < 0) Raise(207, 16, "Invalid column name '" + cn.Name + "'.", Line());
        ExpectOp("=");
        Expr e = Expression();
        if (e.Agg) Raise(157, 15, "An aggregate may not appear in the set list of an UPDATE statement.", Line());
        sets += (sets.empty() ? "" : ", ") + QuoteName(t.Cols[c].Name) + " = " + StoreAs(e, t, c);
    } while (AcceptOp(","));
    End = savedEnd;
    I = afterWhere;
    // Positions follow the text: the SET list's markers first, then those of FROM and WHERE.
    const int SetMarkers = Out->Markers - MarkersBefore - WhereMarkers;
    if (WhereMarkers > 0 && SetMarkers > 0) {
        for (size_t k = IndexBefore; k < MarkerIndex.size(); ++k) {
            Bind& b = Out->Binds[MarkerIndex[k]];
            b.Position += k < IndexBefore + static_cast<size_t>(WhereMarkers) ? SetMarkers : -WhereMarkers;
        }
        std::rotate(MarkerIndex.begin() + static_cast<std::ptrdiff_t>(IndexBefore),
                    MarkerIndex.begin() + static_cast<std::ptrdiff_t>(IndexBefore) + WhereMarkers, MarkerIndex.end());
    }
    Scopes.pop_back();
    // SQLite's UPDATE ... FROM names the target by its table name
    Out->Sql = "UPDATE " + SqlName(t) + " AS " + QuoteName(t.Name) + " SET " + sets + from + where;
    Out->IsWrite = true;
    Out->WriteSchema = t.Db;
    Out->BaseTable = SqlName(t);
    Out->BaseName = t.Name;
}

int Tr::CurrentOfBind() {
    Bind b;
    b.Var = "@@cursor_rowid";
    b.Type = TypeOf(DataType::BigInt);
    Out->Binds.push_back(b);
    return static_cast<int>(Out->Binds.size());
}

void Tr::Delete() {
    ExpectKw("DELETE");
    AcceptKw("FROM");
    ObjName n = ParseObjName();
    const TableInfo& t = TargetTable(n);
    Scopes.emplace_back();
    Source src;
    src.Alias = t.Name;
    src.Cols = t.Cols;
    src.Types = t.Types;
    Scopes.back().Sources.push_back(src);
    std::string sql = "DELETE FROM " + SqlName(t) + " AS " + QuoteName(t.Name);
    if (AcceptKw("FROM")) {
        // DELETE t FROM t, u WHERE ...: as a rowid subquery
        SelectParts sp;
        std::string f;
        Scopes.back().Sources.clear();
        FromClause(f, sp);
        std::string where;
        if (AcceptKw("WHERE")) where = " WHERE " + Condition();
        std::string alias = t.Name;
        for (auto& s2 : Scopes.back().Sources)
            if (s2.Table == &t || (s2.Table && s2.Table->Name == t.Name)) alias = s2.Alias;
        sql = "DELETE FROM " + SqlName(t) + " WHERE rowid IN (SELECT " + QuoteName(alias) + ".rowid" +
              " FROM" + f.substr(5) + where + ")";
    } else if (AcceptKw("WHERE")) {
        if (Kw("CURRENT")) {
            I += 2;
            if (!AtEnd()) ++I;
            sql += " WHERE rowid = ?" + std::to_string(CurrentOfBind());
        } else {
            sql += " WHERE " + Condition();
        }
    }
    if (!AtEnd()) Syntax();
    Scopes.pop_back();
    Out->Sql = sql;
    Out->IsWrite = true;
    Out->WriteSchema = t.Db;
    Out->BaseTable = SqlName(t);
    Out->BaseName = t.Name;
}

} // namespace srv::tsql
