// server/translate_select.cpp — SELECT: the select list, FROM with its joins, WHERE, GROUP BY, UNION,
// ORDER BY, COMPUTE and FOR UPDATE.
#include "server/translate_internal.h"

namespace srv::tsql {

std::string Tr::SubSelect(SType* FirstType, bool OneColumn) {
    Nest n(*this);
    Scopes.emplace_back();
    auto saved = Out;
    SelectParts sp;
    std::string sql = SelectCore(sp, false);
    if (OneColumn && sp.Cols.size() != 1)
        Raise(116, 16, "Only one expression can be specified in the select list when the subquery is not introduced with EXISTS.",
              Line());
    if (Kw("UNION")) sql = Unions(sp, std::move(sql));
    Scopes.pop_back();
    if (FirstType) *FirstType = sp.Types.empty() ? Null() : sp.Types[0];
    return sql;
}

// The type of a UNION's result column where one select gives a and another
// b: of numbers the higher of float, real, numeric, money, smallmoney,
// bigint, int, smallint, tinyint, bit (smallmoney with an integer is money);
// a numeric keeps the most integer digits and the largest scale of the two
// (integers and money count as numerics of their size), giving up scale past
// 38 digits; datetime over smalldatetime; the longer of two character or
// binary values of one type. Other mixes keep a's type.
SType Tr::UnionType(const SType& a, const SType& b) {
    if (a.S() == Store::Null) return b;
    if (b.S() == Store::Null || a == b) return a;
    auto rank = [](DataType t) {
        switch (t) {
        case DataType::Float: return 10;
        case DataType::Real: return 9;
        case DataType::Numeric:
        case DataType::Decimal: return 8;
        case DataType::Money: return 7;
        case DataType::Money4: return 6;
        case DataType::BigInt: return 5;
        case DataType::Int:
        case DataType::Long: return 4;
        case DataType::SmallInt:
        case DataType::UShort: return 3;
        case DataType::TinyInt: return 2;
        case DataType::Bit: return 1;
        default: return 0;
        }
    };
    const int ra = rank(a.T), rb = rank(b.T);
    if (ra > 0 && rb > 0) {
        const int r = std::max(ra, rb);
        if (r >= 9) return TypeOf(r == 10 ? DataType::Float : DataType::Real);
        if (r == 8) {
            int p1, s1, p2, s2;
            ExactType(a, p1, s1);
            ExactType(b, p2, s2);
            const int digits = std::max(p1 - s1, p2 - s2);
            const int s = std::min(std::max(s1, s2), MaxNumericPrecision - digits);
            return TypeOf(ra == 8 ? a.T : b.T, 35, digits + s, s);
        }
        if (r == 6 && std::min(ra, rb) >= 4) return TypeOf(DataType::Money);
        return ra >= rb ? a : b;
    }
    if (a.T == b.T && IsByteType(a.T)) return a.Len >= b.Len ? a : b;
    if (a.S() == Store::Ticks && b.S() == Store::Ticks && (a.T == DataType::DateTime4 || b.T == DataType::DateTime4))
        return a.T == DataType::DateTime4 ? b : a;
    return a;
}

// A value e as a value of the type `to` that UnionType gave for it and
// others: money through the conversion where e may lie outside its range, a
// real through it where e has more precision than a real keeps, a numeric
// rounded to the scale and refused past the precision.
std::string Tr::AsResultType(const Expr& e, const SType& to) {
    TypeMarker(e, to);
    if (e.T == to || e.T.S() == Store::Null) return e.Sql;
    std::string sql = (to.S() == Store::Scaled && !FitsMoney(e.T, to)) || to.T == DataType::Real ? Conv(e, to)
                                                                                                 : Coerce(e, to);
    return FitNumeric(e, std::move(sql), to);
}

// Reads the UNIONs that follow a select (sp and sql as SelectCore gave them)
// and returns the SQL of the whole, in which every column has its result type:
// each select's items converted to it. sp takes the result's columns and types.
std::string Tr::Unions(SelectParts& sp, std::string sql) {
    std::vector<SelectParts> parts;
    std::vector<std::string> sqls, ops;
    parts.push_back(std::move(sp));
    sqls.push_back(std::move(sql));
    while (Kw("UNION")) {
        ++I;
        ops.push_back(AcceptKw("ALL") ? " UNION ALL " : " UNION ");
        Scopes.back().Sources.clear();
        parts.emplace_back();
        sqls.push_back(SelectCore(parts.back(), false));
        if (parts.back().Cols.size() != parts[0].Cols.size())
            Raise(205, 16, "All queries in a SQL statement containing set operators must have an equal number of expressions in their target lists.", Line());
    }
    SelectParts& first = parts[0];
    const size_t n = first.Cols.size();
    for (size_t c = 0; c < n; ++c) {
        SType t = first.Types[c];
        bool nullable = first.Cols[c].Nullable;
        for (size_t k = 1; k < parts.size(); ++k) {
            t = UnionType(t, parts[k].Types[c]);
            nullable = nullable || parts[k].Cols[c].Nullable;
        }
        if (!(t == first.Types[c])) {
            first.Cols[c] = ColumnOf(first.Cols[c].Name, t, nullable);
            first.Types[c] = t;
        }
        first.Cols[c].Nullable = nullable;
    }
    sql.clear();
    for (size_t k = 0; k < parts.size(); ++k) {
        const SelectParts& part = parts[k];
        std::string list;
        bool changed = false;
        for (size_t c = 0; c < n; ++c) {
            const SType& to = first.Types[c];
            const Expr& e = part.Items[c];
            std::string item = part.ItemSql[c];
            if (!(e.T == to) && e.T.S() != Store::Null) {
                item = AsResultType(e, to) + part.ItemAs[c];
                changed = changed || item != part.ItemSql[c];
            }
            list += (c ? ", " : "") + item;
        }
        if (changed) sqls[k].replace(part.ListAt, part.ListLen, list);
        if (k > 0) sql += ops[k - 1];
        sql += sqls[k];
    }
    sp = std::move(first);
    return sql;
}

void Tr::FromClause(std::string& sql, SelectParts& sp) {
    sql += " FROM ";
    bool first = true;
    do {
        std::string item;
        size_t before = Scopes.back().Sources.size();
        TableSource(item, sp);
        bool skip = SkipTarget && Scopes.back().Sources.size() == before + 1 &&
                    Scopes.back().Sources.back().Table == SkipTarget &&
                    EqualNoCase(Scopes.back().Sources.back().Alias, SkipTarget->Name) && !Kw("JOIN") &&
                    !Kw("LEFT") && !Kw("INNER") && !Kw("RIGHT") && !Kw("CROSS") && !Kw("FULL");
        if (skip) {
            Scopes.back().Sources.pop_back();
            continue;
        }
        if (!first) sql += ", ";
        first = false;
        std::string alias = Scopes.back().Sources.size() == before + 1 ? Scopes.back().Sources.back().Alias : "";
        size_t itemAt = sql.size();
        sql += item;
        bool joined = false;
        while (true) {
            std::string join;
            if (AcceptKw("JOIN")) join = " JOIN ";
            else if (Kw("INNER") && Peek(1).Is("JOIN")) {
                I += 2;
                join = " JOIN ";
            } else if (Kw("CROSS") && Peek(1).Is("JOIN")) {
                I += 2;
                join = " CROSS JOIN ";
            } else if (Kw("LEFT") || Kw("RIGHT") || Kw("FULL")) {
                std::string kind = Upper(T[I].Text);
                ++I;
                AcceptKw("OUTER");
                ExpectKw("JOIN");
                join = " " + kind + " JOIN ";
            } else {
                break;
            }
            sql += join;
            joined = true;
            TableSource(sql, sp);
            if (join != " CROSS JOIN ") {
                ExpectKw("ON");
                sql += " ON " + Expression().Sql;
            }
        }
        sp.FromItems.push_back({joined ? std::string() : alias, sql.substr(itemAt)});
    } while (AcceptOp(","));
}

void Tr::TableSource(std::string& sql, SelectParts& sp) {
    Source src;
    if (AcceptOp("(")) {
        // derived table
        Scopes.emplace_back();
        SelectParts inner;
        std::string sub = SelectCore(inner, false);
        Scopes.pop_back();
        ExpectOp(")");
        AcceptKw("AS");
        if (AtEnd() || T[I].Kind != Tk::Ident || IsKeyword(T[I].Text)) Syntax();
        src.Alias = T[I++].Text;
        src.Cols = inner.Cols;
        src.Types = inner.Types;
        sql += "(" + sub + ") AS " + QuoteName(src.Alias);
        Scopes.back().Sources.push_back(std::move(src));
        sp.SingleTable += 2;
        return;
    }
    ObjName n = ParseObjName();
    const TableInfo& t = Table(n);
    src.Table = &t;
    src.Alias = t.Name;
    if (AcceptKw("AS") || (!AtEnd() && T[I].Kind == Tk::Ident && !IsKeyword(T[I].Text))) {
        if (AtEnd() || T[I].Kind != Tk::Ident) Syntax();
        src.Alias = T[I++].Text;
    }
    // table hints
    while (true) {
        if (AcceptKw("HOLDLOCK") || AcceptKw("NOHOLDLOCK") || AcceptKw("SHARED") || AcceptKw("READPAST") ||
            AcceptKw("NOLOCK"))
            continue;
        if (Op("(") && (Peek(1).Is("INDEX") || Peek(1).Is("PREFETCH") || Peek(1).Is("LRU") || Peek(1).Is("MRU") ||
                        Peek(1).Is("NOLOCK") || Peek(1).Is("PARALLEL"))) {
            while (!AtEnd() && !Op(")")) ++I;
            ExpectOp(")");
            continue;
        }
        break;
    }
    src.Cols = t.Cols;
    src.Types = t.Types;
    sql += SqlName(t) + " AS " + QuoteName(src.Alias);
    sp.SingleTable += 1;
    sp.Base = &t;
    sp.BaseAlias = src.Alias;
    Scopes.back().Sources.push_back(std::move(src));
}

// Parses one SELECT (no UNION); TopLevel allows INTO and assignments.
std::string Tr::SelectCore(SelectParts& sp, bool TopLevel) {
    // this SELECT's own aggregates, counted apart from those of the
    // statement around it
    struct Saved {
        Tr& T;
        int Calls;
        std::string MinMax;
        ~Saved() {
            T.AggCalls = Calls;
            T.NumericMinMax = std::move(MinMax);
        }
    } saved{*this, AggCalls, std::move(NumericMinMax)};
    AggCalls = 0;
    NumericMinMax.clear();
    std::string sql = SelectCoreParts(sp, TopLevel);
    // A numeric's min or max as the only aggregate of an ungrouped SELECT
    // goes back to SQLite's own, which reads it at the end of an index that
    // leads with its column instead of reading every row.
    if (AggCalls == 1 && !NumericMinMax.empty() && sql.find(" GROUP BY ") == std::string::npos) {
        const size_t at = sql.find(NumericMinMax);
        if (at != std::string::npos) sql.erase(at, 4);   // "tx_n"
    }
    return sql;
}

std::string Tr::SelectCoreParts(SelectParts& sp, bool TopLevel) {
    ExpectKw("SELECT");
    std::string head = "SELECT ";
    if (AcceptKw("DISTINCT")) head += "DISTINCT ";
    else AcceptKw("ALL");
    if (AcceptKw("TOP")) {
        if (AtEnd() || T[I].Kind != Tk::Number) Syntax();
        sp.Top = T[I++].Text;
    }
    // the select list is read after FROM so its columns resolve: remember where it is
    size_t listB = I;
    int depth = 0;
    while (!AtEnd()) {
        if (Op("(")) ++depth;
        else if (Op(")")) {
            if (depth == 0) break;
            --depth;
        } else if (depth == 0 && (Kw("FROM") || Kw("INTO") || Kw("WHERE") || Kw("GROUP") || Kw("HAVING") ||
                                  Kw("ORDER") || Kw("UNION") || Kw("COMPUTE") || Kw("FOR") || Kw("AT")))
            break;
        ++I;
    }
    size_t listE = I;
    if (listE == listB) Syntax();
    if (AcceptKw("INTO")) {
        if (!TopLevel) Syntax();
        ObjName n = ParseObjName();
        sp.Into = n.Name;
        IntoName = n;
        // the database written is locked before FROM reads its catalog
        S.LockBeforeReading(SchemaOf(n), Line());
    }
    std::string from;
    if (Kw("FROM")) {
        ++I;
        FromClause(from, sp);
        from = " FROM" + from.substr(5);
    }
    size_t afterFrom = I;
    // now the select list
    I = listB;
    size_t savedEnd = End;
    End = listE;
    std::string list = SelectList(sp, TopLevel);
    sp.ListAt = head.size();
    sp.ListLen = list.size();
    End = savedEnd;
    I = afterFrom;
    std::string where;
    std::vector<OuterJoin> outer;
    bool invalid = false;
    if (AcceptKw("WHERE")) {
        std::vector<OuterJoin>* saved = Outer;
        bool savedInvalid = OuterInvalid;
        Outer = &outer;
        OuterInvalid = false;
        where = " WHERE " + Condition();
        invalid = OuterInvalid;
        Outer = saved;
        OuterInvalid = savedInvalid;
    }
    if (!outer.empty() && !invalid) {
        for (const OuterJoin& o : outer) {
            std::string mark = "/*oj*/" + o.Cond;
            size_t at = where.find(mark);
            if (at != std::string::npos) where.replace(at, mark.size(), "1");
        }
        // the inner tables of "*=" leave the comma list and join as LEFT JOIN
        std::string rebuilt;
        for (const auto& [alias, item] : sp.FromItems) {
            bool inner = false;
            for (const OuterJoin& o : outer) inner = inner || (!alias.empty() && EqualNoCase(o.Inner, alias));
            if (!inner) rebuilt += (rebuilt.empty() ? "" : ", ") + item;
        }
        for (const auto& [alias, item] : sp.FromItems) {
            std::string cond;
            for (const OuterJoin& o : outer)
                if (!alias.empty() && EqualNoCase(o.Inner, alias)) cond += (cond.empty() ? "" : " AND ") + o.Cond;
            if (!cond.empty()) rebuilt += " LEFT JOIN " + item + " ON " + cond;
        }
        from = " FROM " + rebuilt;
    }
    std::string sql = head + list + from + where;
    const bool grouped = Kw("GROUP");
    if (grouped) {
        ++I;
        ExpectKw("BY");
        AcceptKw("ALL");
        sql += " GROUP BY ";
        bool first = true;
        do {
            if (!first) sql += ", ";
            first = false;
            Expr g = Expression();
            if (g.Agg)
                Raise(144, 15, "Cannot use an aggregate or a subquery in an expression used for the group by list of a GROUP BY clause.",
                      Line());
            sql += g.Sql;
        } while (AcceptOp(","));
    }
    if (AcceptKw("HAVING")) {
        Expr h = Expression();
        if (!grouped && !sp.Aggregated && !h.Agg) {
            // no groups and no aggregates: HAVING filters the rows as WHERE does
            sql = head + list + from + (where.empty() ? " WHERE " + h.Sql : " WHERE (" + where.substr(7) + ") AND (" + h.Sql + ")");
        } else {
            sql += " HAVING " + h.Sql;
        }
    }
    return sql;
}

std::string Tr::SelectList(SelectParts& sp, bool TopLevel) {
    std::string out;
    bool first = true;
    auto add = [&](const std::string& sql, const Column& c, const SType& t, Expr e, std::string as) {
        if (!first) out += ", ";
        first = false;
        out += sql;
        sp.Cols.push_back(c);
        sp.Types.push_back(t);
        sp.ItemSql.push_back(sql);
        sp.Items.push_back(std::move(e));
        sp.ItemAs.push_back(std::move(as));
    };
    do {
        if (Op("*") || (T[I].Kind == Tk::Ident && Peek(1).IsOp(".") && Peek(2).IsOp("*"))) {
            std::string qual;
            if (!Op("*")) {
                qual = T[I].Text;
                I += 2;
            }
            ++I;
            bool any = false;
            for (const Source& src : Scopes.back().Sources) {
                if (!qual.empty() && !EqualNoCase(src.Alias, qual)) continue;
                for (size_t c = 0; c < src.Cols.size(); ++c) {
                    Column col = src.Cols[c];
                    Expr e;
                    e.Sql = QuoteName(src.Alias) + "." + QuoteName(col.Name);
                    e.T = src.Types[c];
                    add(e.Sql, col, src.Types[c], e, {});
                    any = true;
                }
            }
            if (!any && !qual.empty()) Raise(207, 16, "Invalid column name '" + qual + "'.", Line());
            continue;
        }
        std::string alias;
        bool aliasFirst = false;
        std::string assignVar;
        if (T[I].Kind == Tk::Variable && Peek(1).IsOp("=") && T[I].Text.size() > 1 && T[I].Text[1] != '@') {
            if (!TopLevel) Syntax();
            assignVar = Lower(T[I].Text);
            if (!S.FindVar(assignVar)) Raise(137, 15, "Must declare variable '" + T[I].Text + "'.", Line());
            I += 2;
        } else if ((T[I].Kind == Tk::Ident || T[I].Kind == Tk::String) && Peek(1).IsOp("=") &&
                   !(T[I].Kind == Tk::Ident && !T[I].Quoted && IsKeyword(T[I].Text))) {
            alias = T[I].Text;
            aliasFirst = true;
            I += 2;
        }
        Expr e = Expression();
        if (!aliasFirst) {
            if (AcceptKw("AS")) {
                if (AtEnd() || (T[I].Kind != Tk::Ident && T[I].Kind != Tk::String)) Syntax();
                alias = T[I++].Text;
            } else if (!AtEnd() && (T[I].Kind == Tk::String || (T[I].Kind == Tk::Ident && !IsKeyword(T[I].Text)))) {
                alias = T[I++].Text;
            }
        }
        if (!assignVar.empty()) sp.Assign.push_back(assignVar);
        Column c;
        if (e.Base) c = *e.Base;
        else c = ColumnOf("", e.T, true);
        if (e.T.S() == Store::Null && !e.Base) c.Type = DataType::Int, c.MaxLength = 4;
        if (!e.Base) c.Nullable = true;
        c.Name = alias.empty() ? e.Name : alias;
        if (!alias.empty()) SelectAliases.push_back(alias);
        std::string sql = e.Sql;
        if (sp.Target) {
            size_t k = sp.Cols.size();
            if (k >= sp.TargetCols->size())
                Raise(213, 16, "Insert error: column name or number of supplied values does not match table definition.", Line());
            sql = StoreAs(e, *sp.Target, (*sp.TargetCols)[k]);
        } else if (!sp.Into.empty() && !e.Lit) {
            // SELECT INTO's new column has the item's type, which a value
            // kept past its precision does not fit
            sql = FitNumeric(e, std::move(sql), e.T);
        }
        std::string as = alias.empty() ? std::string() : " AS " + QuoteName(alias);
        sql += as;
        sp.Aggregated = sp.Aggregated || e.Agg;
        SType type = e.T;
        add(sql, c, type, std::move(e), std::move(as));
    } while (AcceptOp(","));
    if (!AtEnd()) Syntax();
    if (!sp.Assign.empty() && sp.Assign.size() != sp.Cols.size())
        Raise(141, 15, "A SELECT statement that assigns a value to a variable must not be combined with data-retrieval operations.", Line());
    return out;
}

// Numerics are keys, blobs, which SQLite's sorter compares field by field in
// its general way; it compares integers many times faster. So ORDER BY a
// numeric sorts by a whole number in the values' order: for a numeric of at
// most 18 digits its value in units of its scale (tx_nsortkey), which holds
// it exactly; for a longer one the first bytes of its key (tx_norder, in the
// keys' order) and then the key, which decides between equal first bytes. A
// numeric identity sorts by the table's own rowid, and a column that leads an
// index of its table stays as it is, where SQLite may read the rows in the
// index's order instead of sorting them.

// True when e is a column that leads an index of its table.
bool Tr::LeadsAnIndex(const Expr& e) {
    if (!e.Base) return false;
    for (const Source& src : Scopes.back().Sources) {
        if (!src.Table || !EqualNoCase(src.Alias, e.Alias)) continue;
        SqlStmt ix(S.Db, "SELECT 1 FROM pragma_index_list(?1, ?2) AS l, pragma_index_info(l.name, ?2) AS i "
                         "WHERE i.seqno = 0 AND i.name = ?3 COLLATE NOCASE");
        ix.Text(1, src.Table->Name).Text(2, src.Table->Db).Text(3, e.Name);
        return ix.Step();
    }
    return false;
}

// An ORDER BY term (with its direction) as SQLite sorts it best.
std::string Tr::NumericSortKey(const Expr& e, const std::string& Dir) {
    if (e.T.S() != Store::Dec) return e.Sql + Dir;
    if (e.Base && e.Base->Identity) return QuoteName(e.Alias) + "." + QuoteName(e.Name) + Dir;
    if (LeadsAnIndex(e)) return e.Sql + Dir;
    if (e.T.Prec <= 18) return "tx_nsortkey(" + e.Sql + ", " + std::to_string(e.T.Scale) + ")" + Dir;
    return "tx_norder(" + e.Sql + ")" + Dir + ", " + e.Sql + Dir;
}

// The ORDER BY terms of a SELECT whose SQL is Sql. Where a term is a numeric
// item of the select list that sorts by tx_nsortkey, and the rows go to the
// client (Rewrite), the item itself becomes its sort key, read back as the
// value (SType::AsInteger): SQLite's sorter then carries one integer for it,
// as for any integer column, instead of the integer and the key.
std::string Tr::OrderBySql(std::string& Sql, SelectParts& sp, const std::vector<OrderTerm>& Order, bool Rewrite) {
    std::vector<std::string> items = sp.ItemSql;
    bool changed = false;
    std::string out;
    for (const OrderTerm& o : Order) {
        if (!out.empty()) out += ", ";
        if (o.Item < 0) {
            out += o.Position > 0 ? std::to_string(o.Position) + o.Dir : NumericSortKey(o.E, o.Dir);
            continue;
        }
        const size_t k = static_cast<size_t>(o.Item);
        const Expr& item = sp.Items[k];
        if (item.T.S() != Store::Dec) {
            out += (o.Position > 0 ? std::to_string(o.Position) : o.E.Sql) + o.Dir;
            continue;
        }
        const std::string sortKey = NumericSortKey(item, "");
        const bool asInteger = Rewrite && sortKey.rfind("tx_nsortkey(", 0) == 0 &&
                               (sp.ItemAs[k].empty() || Sql.find(QuoteName(sp.Cols[k].Name), sp.ListAt + sp.ListLen) ==
                                                            std::string::npos);
        if (asInteger) {
            if (!Out->Types[k].AsInteger) {
                items[k] = sortKey + sp.ItemAs[k];
                Out->Types[k].AsInteger = true;
                changed = true;
            }
            out += std::to_string(k + 1) + o.Dir;
        } else {
            out += NumericSortKey(item, o.Dir);
        }
    }
    if (changed) {
        std::string list;
        for (const std::string& i : items) list += (list.empty() ? "" : ", ") + i;
        Sql.replace(sp.ListAt, sp.ListLen, list);
        sp.ListLen = list.size();
    }
    return out;
}

// A whole SELECT statement with UNION, ORDER BY, COMPUTE, FOR UPDATE.
void Tr::Select() {
    Scopes.emplace_back();
    SelectParts sp;
    std::string sql = SelectCore(sp, true);
    const bool unions = Kw("UNION");
    if (unions) sql = Unions(sp, std::move(sql));
    Out->Cols = sp.Cols;
    Out->Types = sp.Types;
    // ORDER BY: its terms go into the SQL once the whole statement is read
    std::vector<OrderTerm> order;
    if (Kw("ORDER")) {
        ++I;
        ExpectKw("BY");
        do {
            OrderTerm o;
            if (!AtEnd() && T[I].Kind == Tk::Number) {
                int n = SmallNumber(T[I].Text);
                if (n < 1 || n > static_cast<int>(sp.Cols.size()))
                    Raise(108, 16, "The ORDER BY position number " + T[I].Text + " is out of range of the number of items in the select list.", Line());
                ++I;
                o.Position = n;
                if (!unions) o.Item = n - 1;
                Out->OrderBy.push_back(n);
            } else {
                size_t b = I;
                if (unions) {
                    // after UNION only result column names or numbers
                    std::string name = T[I++].Text;
                    o.E.Sql = QuoteName(name);
                } else {
                    o.E = Expression();
                }
                // which select-list column it is, for the client's order-by list
                for (size_t k = 0; k < sp.Cols.size(); ++k)
                    if (EqualNoCase(sp.Cols[k].Name, T[b].Text) || sp.ItemSql[k] == o.E.Sql) {
                        Out->OrderBy.push_back(static_cast<int32_t>(k + 1));
                        break;
                    }
                // the item it is: the same expression, or the item's alias
                for (size_t k = 0; !unions && k < sp.Items.size(); ++k)
                    if (sp.Items[k].Sql == o.E.Sql || (!sp.ItemAs[k].empty() && sp.ItemAs[k] == " AS " + o.E.Sql)) {
                        o.Item = static_cast<int>(k);
                        break;
                    }
            }
            o.Dir = AcceptKw("DESC") ? " DESC" : AcceptKw("ASC") ? " ASC" : "";
            order.push_back(std::move(o));
        } while (AcceptOp(","));
    }
    // COMPUTE clauses
    while (AcceptKw("COMPUTE")) {
        ComputeInfo ci;
        ci.Id = static_cast<int32_t>(Out->Computes.size()) + 1;
        do {
            if (AtEnd() || T[I].Kind != Tk::Ident) Syntax();
            std::string op = Lower(T[I++].Text);
            ComputeOp o;
            if (op == "sum") o = ComputeOp::Sum;
            else if (op == "avg") o = ComputeOp::Avg;
            else if (op == "count") o = ComputeOp::Count;
            else if (op == "min") o = ComputeOp::Min;
            else if (op == "max") o = ComputeOp::Max;
            else Syntax();
            ExpectOp("(");
            size_t b = I;
            Expr e = Expression();
            ExpectOp(")");
            int colId = ItemOf(sp, e, T[b].Text);
            ci.Ops.push_back(o);
            ci.ColumnIds.push_back(colId);
            SType t = sp.Types[colId - 1];
            if (o == ComputeOp::Count) t = TypeOf(DataType::Int);
            if (o == ComputeOp::Sum) t = SumType(t);
            Column c = ColumnOf(op, t, true);
            ci.Columns.push_back(c);
        } while (AcceptOp(","));
        if (AcceptKw("BY")) {
            do {
                size_t b = I;
                Expr e = Expression();
                ci.ByList.push_back(ItemOf(sp, e, T[b].Text));
            } while (AcceptOp(","));
        }
        Out->Computes.push_back(std::move(ci));
    }
    bool forUpdate = false;
    if (AcceptKw("FOR")) {
        if (AcceptKw("UPDATE")) {
            forUpdate = true;
            if (AcceptKw("OF")) {
                do {
                    if (AtEnd() || T[I].Kind != Tk::Ident) Syntax();
                    ++I;
                } while (AcceptOp(","));
            }
        } else if (AcceptKw("READ")) {
            ExpectKw("ONLY");
        } else {
            ExpectKw("BROWSE");
        }
    }
    if (AcceptKw("AT")) {
        ExpectKw("ISOLATION");
        while (!AtEnd()) ++I;
    }
    if (AcceptKw("PLAN")) {
        while (!AtEnd()) ++I;
    }
    if (!AtEnd()) Syntax();
    if (!order.empty())
        sql += " ORDER BY " +
               OrderBySql(sql, sp, order, !unions && sp.Into.empty() && sp.Assign.empty() && !forUpdate && !ForCursor && !ForView);
    if (!sp.Top.empty()) sql += " LIMIT " + sp.Top;
    if (sp.SingleTable == 1 && sp.Base && !unions) {
        Out->BaseTable = SqlName(*sp.Base);
        Out->BaseName = sp.Base->Name;
        if (forUpdate || ForCursor) {
            // hidden rowid to position updates and deletes
            size_t from = sql.find(" FROM ");
            if (from != std::string::npos && sp.Top.empty() && sql.rfind("SELECT DISTINCT", 0) != 0) {
                sql.insert(from, ", " + QuoteName(sp.BaseAlias) + ".rowid");
                Out->RowidCol = static_cast<int>(sp.Cols.size());
            }
        }
    }
    Out->AssignVars = sp.Assign;
    if (!sp.Into.empty()) {
        Out->Into = sp.Into;
        Out->IsWrite = true;
        Out->IntoSchema = SchemaOf(IntoName);
        Out->WriteSchema = Out->IntoSchema;
    }
    Out->ReturnsRows = sp.Assign.empty() && sp.Into.empty();
    Out->Sql = sql;
    Scopes.pop_back();
}

int Tr::ItemOf(const SelectParts& sp, const Expr& e, const std::string& word) {
    for (size_t k = 0; k < sp.Cols.size(); ++k)
        if (sp.ItemSql[k] == e.Sql || EqualNoCase(sp.Cols[k].Name, word)) return static_cast<int>(k + 1);
    Raise(131, 16, "The COMPUTE clause refers to an expression that is not in the select list.", Line());
}

} // namespace srv::tsql
