// bulk/serverbulk.h — the server-to-server bulk copy: the rows of a table on
// one connection, read with an Out descriptor, are handed column buffer by
// column buffer to an In descriptor on a second connection.
#pragma once
#include <memory>
#include <string>

#include "bulk/basebulk.h"

namespace tarnix {

class TCTLibServerBulk : public TCTLibBaseBulk {
public:
    explicit TCTLibServerBulk(rtl::TComponent* AOwner);
    ~TCTLibServerBulk() override;

    // ---- Published properties (TableName, Database and DbName name the source) ----
    const std::string& TargetDbName() const { return FTargetDbName; }
    void SetTargetDbName(const std::string& Value) { FTargetDbName = Value; }
    TCTLibDatabase* TargetDatabase() const { return FTargetDatabase; }
    void SetTargetDatabase(TCTLibDatabase* Value);
    const std::string& TargetTableName() const { return FTargetTableName; }
    void SetTargetTableName(const std::string& Value);   // stored trimmed

    void Execute() override;
    void Login() override;

    TCTLibDatabase* ResolvedTargetDatabase() const { return FResolvedTargetDb; }
    TCSRecordDataManager& TargetRecords() { return *FTargetRecords; }

protected:
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
    void WriteRow() override;

private:
    void CheckTableNames();
    // A source value as text, for an error entry ("" when it has none).
    std::string ValueText(const CS_DATAFMT& Format, char* Value);
    // From the error file's opening to AfterCopy.
    void CopyTables();

    std::string FTargetDbName;
    TCTLibDatabase* FTargetDatabase = nullptr;
    std::string FTargetTableName;
    TCTLibDatabase* FResolvedTargetDb = nullptr;
    std::unique_ptr<TCSRecordDataManager> FTargetRecords;
    std::unique_ptr<TCSColumnDataManager> FTargetColumns;
};

} // namespace tarnix
