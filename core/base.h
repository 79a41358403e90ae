// core/base.h — the base class of the database-bound components that are
// not data sets: the Database/DbName binding and the message settings.
#pragma once
#include <string>

#include "core/ctlibtypes.h"
#include "core/msgsettings.h"
#include "rtl/classes.h"
#include "ui/uitypes.h"

namespace tarnix {

class TCTLibDatabase;

class TCTLibBase : public rtl::TComponent, public TCTMessageSettings {
public:
    explicit TCTLibBase(rtl::TComponent* AOwner);
    ~TCTLibBase() override;

    const std::string& About() const { return FAbout; }
    void SetAbout(const std::string& Value) { FAbout = Value; }
    bool Monitor() const { return FMonitor; }
    void SetMonitor(bool Value) { FMonitor = Value; }
    // The Name of the TCTLibDatabase to work on.
    const std::string& DbName() const { return FDbName; }
    virtual void SetDbName(const std::string& Value) { FDbName = Value; }
    ui::TCursor ExecCursor() const { return FExecCursor; }
    void SetExecCursor(ui::TCursor Value) { FExecCursor = Value; }
    bool UseExecCursor() const { return FUseExecCursor; }
    void SetUseExecCursor(bool Value) { FUseExecCursor = Value; }
    TCTLibDatabase* Database() const { return FDatabase; }
    virtual void SetDatabase(TCTLibDatabase* Value);

    // Resolves Database from DbName (unless loading); raises when neither
    // names a connection.
    void CheckDatabase();
    // 0 for "Sybase SQL Server", 1 for "SQLAnywhere"; other kinds leave it.
    void SetRdbmsKind();
    int RdbmsKind() const { return FRdbmsKind; }
    void ClearServerMsg() { FMessages.ClearServerMsg(); }
    TCTMessageState& Messages() { return FMessages; }
    const TCTMessageState& Messages() const { return FMessages; }

protected:
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;

private:
    std::string FAbout;
    bool FMonitor = false;
    std::string FDbName;
    ui::TCursor FExecCursor = ui::crSQLWait;
    bool FUseExecCursor = false;
    TCTLibDatabase* FDatabase = nullptr;
    int FRdbmsKind = 0;
};

} // namespace tarnix
