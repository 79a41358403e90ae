// server/translate_ddl.cpp — CREATE TABLE: columns, their types and nullability, and constraints.
#include "server/translate_internal.h"

namespace srv::tsql {

// Foreign keys and check constraints are read and not enforced: after
// REFERENCES, the table and its optional column list; after CHECK, the
// parenthesised condition.
void Tr::SkipReferences() {
    ParseObjName();
    if (AcceptOp("(")) {
        while (!AtEnd() && !Op(")")) ++I;
        ExpectOp(")");
    }
}

void Tr::SkipCheck() {
    ExpectOp("(");
    // The opening bracket is already consumed, so depth starts at 1 and the loop stops just past
    // the matching ")"; e.g. "((a > 0) AND b < 5)" goes 1, 2, 1, 0.
    int depth = 1;
    while (!AtEnd() && depth > 0) {
        if (Op("(")) ++depth;
        if (Op(")")) --depth;
        ++I;
    }
}

void Tr::CreateTable(TableDef& D) {
    const bool adding = !D.T.Cols.empty();   // ALTER TABLE ... ADD: columns come to a table that has some
    ExpectKw("CREATE");
    ExpectKw("TABLE");
    ObjName n = ParseObjName();
    D.Schema = SchemaOf(n);
    D.T.Name = n.Name;
    D.T.Db = D.Schema;
    ExpectOp("(");
    do {
        // A table constraint may sit anywhere in the list; `continue` in this do-while jumps to
        // the `AcceptOp(",")` test, so the next item still needs a comma before it.
        if (Kw("CONSTRAINT") || Kw("PRIMARY") || Kw("UNIQUE") || Kw("FOREIGN") || Kw("CHECK")) {
            TableConstraint(D);
            continue;
        }
        if (AtEnd() || T[I].Kind != Tk::Ident) Syntax();
        Column c;
        c.Name = T[I++].Text;
        // When adding columns, this catches clashes with the table's existing columns as well as
        // with earlier columns of this statement.
        if (D.T.Find(c.Name) >= 0)
            Raise(2705, 16, "Column names in each table must be unique. Column name '" + c.Name + "' in table '" + n.Name + "' is specified more than once.", Line());
        SType t = ParseType();
        c.Type = t.T;
        c.MaxLength = t.Len;
        c.Precision = t.Prec;
        c.Scale = t.Scale;
        c.UserType = LastTypeDecl.UserType;
        c.TypeName = LastTypeDecl.Name;
        // Nullability starts from the type's declaration; the options below override it in the
        // order written, so "NULL NOT NULL" ends not nullable.
        c.Nullable = LastTypeDecl.AllowNulls;
        c.TableName = n.Name;
        std::string def;
        // Column options run until the "," or ")" that ends this column's definition.
        while (!AtEnd() && !Op(",") && !Op(")")) {
            if (AcceptKw("NULL")) c.Nullable = true;
            else if (Kw("NOT") && Peek(1).Is("NULL")) {
                I += 2;
                c.Nullable = false;
            } else if (AcceptKw("IDENTITY")) {
                c.Identity = true;
                c.Nullable = false;
                if (Op("(")) {
                    while (!AtEnd() && !Op(")")) ++I;
                    ExpectOp(")");
                }
            } else if (AcceptKw("DEFAULT")) {
                Scopes.emplace_back();
                Expr e = Expression();
                Scopes.pop_back();
                // StoreAs needs a table, so a one-column table holds this column at index 0, and
                // the default is converted as if it were a value stored into the column.
                TableInfo tmp;
                tmp.Types.push_back(t);
                tmp.Cols.push_back(c);
                def = StoreAs(e, tmp, 0);
                // SQLite adds a column to a table with rows only with a default it
                // reads as a constant: a float's as its plain text, which SQLite
                // may read a unit in the last place off
                Value out;
                // This applies only when adding to an existing table, for a real-stored column
                // with a non-null literal default; the literal, converted to the column's type,
                // replaces the StoreAs text with RealText.
                if (adding && t.S() == Store::Real && e.Lit && !e.LitVal.IsNull &&
                    ConvertLiteral(e, TypeSpec{t.T, 0, 0, 0}, out) == ConvError::None && !out.IsNull)
                    def = RealText(out.Float);
            } else if (AcceptKw("CONSTRAINT")) {
                if (AtEnd()) Syntax();
                // The constraint's name is skipped and not kept.
                ++I;
            } else if (Kw("PRIMARY")) {
                I += 1;
                ExpectKw("KEY");
                bool clustered = !AcceptKw("NONCLUSTERED");
                AcceptKw("CLUSTERED");
                // A column-level PRIMARY KEY replaces any key set earlier with this one column.
                D.PK = {c.Name};
                D.PKClustered = clustered;
                c.Nullable = false;
            } else if (AcceptKw("UNIQUE")) {
                AcceptKw("CLUSTERED");
                AcceptKw("NONCLUSTERED");
                D.Uniques.push_back({c.Name});
            } else if (AcceptKw("REFERENCES")) {
                SkipReferences();
            } else if (AcceptKw("CHECK")) {
                SkipCheck();
            } else {
                Syntax();
            }
        }
        // Cols, Types and Defaults grow together, so index k of each describes the same column;
        // Defaults holds "" when there is no DEFAULT.
        D.T.Cols.push_back(c);
        D.T.Types.push_back(t);
        D.Defaults.push_back(def);
        if (c.Identity) {
            if (D.T.IdentityCol >= 0)
                Raise(11703, 16, "Only one identity column is allowed per table.", Line());
            // A second identity column raises 11703 above, so IdentityCol is set at most once.
            D.T.IdentityCol = static_cast<int>(D.T.Cols.size()) - 1;
        }
    } while (AcceptOp(","));
    ExpectOp(")");
    // lock scheme, with options, on segment: accepted
    while (!AtEnd()) ++I;
    // A list of constraints alone, with no columns, is a syntax error.
    if (D.T.Cols.empty()) Syntax();
}

void Tr::TableConstraint(TableDef& D) {
    std::string name;
    if (AcceptKw("CONSTRAINT")) {
        if (AtEnd()) Syntax();
        name = T[I++].Text;
    }
    // Names resolve only against columns already defined, so naming a later column raises 1911.
    // The stored name is the column's own spelling, and ASC or DESC is dropped.
    auto cols = [&]() {
        std::vector<std::string> v;
        ExpectOp("(");
        do {
            if (AtEnd() || T[I].Kind != Tk::Ident) Syntax();
            int c = D.T.Find(T[I].Text);
            if (c < 0) Raise(1911, 16, "Column name '" + T[I].Text + "' does not exist in target table.", Line());
            v.push_back(D.T.Cols[c].Name);
            ++I;
            AcceptKw("ASC");
            AcceptKw("DESC");
        } while (AcceptOp(","));
        ExpectOp(")");
        return v;
    };
    if (AcceptKw("PRIMARY")) {
        ExpectKw("KEY");
        bool clustered = !AcceptKw("NONCLUSTERED");
        AcceptKw("CLUSTERED");
        D.PK = cols();
        D.PKName = name;
        D.PKClustered = clustered;
        // Find cannot fail here, since cols() already checked each name.
        for (auto& c : D.PK) D.T.Cols[D.T.Find(c)].Nullable = false;
    } else if (AcceptKw("UNIQUE")) {
        AcceptKw("CLUSTERED");
        AcceptKw("NONCLUSTERED");
        D.Uniques.push_back(cols());
        // Column-level UNIQUE pushes to Uniques without a name, so UniqueNames is padded to match,
        // leaving "" for those entries.
        D.UniqueNames.resize(D.Uniques.size());
        D.UniqueNames.back() = name;
    } else if (AcceptKw("FOREIGN")) {
        ExpectKw("KEY");
        // The foreign key's columns must exist, but they are then discarded.
        cols();
        ExpectKw("REFERENCES");
        SkipReferences();
    } else if (AcceptKw("CHECK")) {
        SkipCheck();
    } else {
        Syntax();
    }
}

} // namespace srv::tsql
