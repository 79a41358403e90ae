// dataset/sqlparser.h — splits one SQL statement into its parts by the
// positions of its keywords (no grammar): the select or SET list, the tables
// with their correlation names, WHERE, GROUP BY, HAVING and ORDER BY, and the
// target table of an UPDATE, DELETE or INSERT. The query data set asks it
// whether a result can be updated and where to add a filter.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "db/params.h"
#include "rtl/classes.h"
#include "rtl/types.h"

namespace tarnix {

enum TParseSQLOption { psoUseFROMInDelete, psoUseINTOInInsert };
using TParseSQLOptions = rtl::TSet<TParseSQLOption, 2>;

// A correlation name as the parser gives it that names one table and nothing
// more (not a join): none, one word, or AS and one word.
bool SimpleCorrelation(const std::string& Name);

class TCTLibSQLParser : public rtl::TComponent {
public:
    explicit TCTLibSQLParser(rtl::TComponent* AOwner);
    ~TCTLibSQLParser() override;

    // ---- Published ----
    rtl::TStringList* SQL() const { return FSQL.get(); }
    void SetSQL(rtl::TStrings* Value);
    rtl::TStringList* Fields() const { return FFields.get(); }
    rtl::TStringList* Tables() const { return FTables.get(); }
    rtl::TStringList* Correlations() const { return FCorrelations.get(); }
    const std::string& Where() const { return FWhere; }
    rtl::TStringList* Group() const { return FGroup.get(); }
    const std::string& Having() const { return FHaving; }
    rtl::TStringList* Order() const { return FOrder.get(); }
    const std::string& UpdateTable() const { return FUpdateTable; }
    const std::string& DeleteTable() const { return FDeleteTable; }
    const std::string& InsertTable() const { return FInsertTable; }
    TParseSQLOptions SQLOptions() const { return FSQLOptions; }
    void SetSQLOptions(TParseSQLOptions Value) { FSQLOptions = Value; }
    std::string About() const { return "TCTLibSQLParser: splits an SQL statement into its clauses"; }
    void SetAbout(const std::string&) {}

    // ---- Public ----
    db::TParams* Params() const { return FParams.get(); }
    bool HasExpressions() const { return FHasExpressions; }
    // 7 for a procedure call, else by the first word of the text as given:
    // select 1, update 2, delete 3, insert 4, alter 5, create 6, anything else 0.
    int StatementKind() const;
    void Parse();
    // After Parse: true when the statement is one SELECT, with no UNION and
    // no second SELECT outside parentheses (so its columns come from Tables).
    bool OneSelect() const;

    // The statement with Condition added to its (outer) WHERE clause: the
    // existing condition and the new one each in parentheses, joined by AND;
    // without a WHERE, "WHERE (Condition)" before GROUP BY, HAVING or ORDER BY,
    // else at the end. Parses the statement first.
    std::string AddCondition(const std::string& Condition);

    // Keyword search of the working text: the 1-based position of the next
    // whole-word occurrence of Keyword at or after From (1-based), else 0.
    static int FindKeyword(const std::string& Text, const std::string& Keyword, int From = 1);

private:
    enum Slot { kExec, kSelect, kDelete, kUpdate, kInsert, kInto, kSet, kFrom, kFrom2, kWhere, kGroup, kBy,
                kHaving, kOrder, kOrderBy, kSlots };

    void SQLChanged();
    void Clear();
    void BuildWorkText();
    int ClauseEnd(int Index, int After) const;
    // FindKeyword in the working text, outside literals and comments.
    int Keyword(const std::string& Word, int From = 1) const;
    // The working text from position From (1-based, inclusive) up to To (exclusive).
    std::string Part(int From, int To) const;
    static void SplitList(const std::string& Text, rtl::TStrings& List);

    std::unique_ptr<rtl::TStringList> FSQL, FFields, FTables, FCorrelations, FGroup, FOrder;
    std::unique_ptr<db::TParams> FParams;
    std::string FWhere, FHaving, FUpdateTable, FDeleteTable, FInsertTable;
    TParseSQLOptions FSQLOptions;
    bool FHasExpressions = false;

    std::string FWork;                 // trimmed, control characters as blanks, blank runs as one
    std::vector<std::size_t> FOrigin;  // offset in the SQL text of each working character
    std::vector<bool> FCode;           // each working character is the statement's own SQL: not in a literal, a
                                       // comment or parentheses
    std::array<int, kSlots> FPos{};    // 1-based positions in FWork, 0 when absent
};

} // namespace tarnix
