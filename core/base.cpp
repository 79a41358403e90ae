// core/base.cpp — the base class of the database-bound components.
#include "core/base.h"

#include "core/database.h"
#include "core/exceptions.h"
#include "core/texts.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace tarnix {

TCTLibBase::TCTLibBase(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {
}

// The component is removed from the base-component list first, so a database rename no longer
// reaches it.
TCTLibBase::~TCTLibBase() {
    RemoveBaseComponent(this);
    // SetDatabase(nullptr) withdraws this component's free notification from the database it was
    // bound to.
    SetDatabase(nullptr);
}

// LinkDatabase moves the free notification from the old database to the new one. It does nothing
// when the value is unchanged.
void TCTLibBase::SetDatabase(TCTLibDatabase* Value) { LinkDatabase(FDatabase, Value, this); }

void TCTLibBase::CheckDatabase() {
    // While the form is streaming, the database that DbName names may not exist yet, so resolution
    // waits until later.
    if (ComponentState().Contains(rtl::csLoading) || ComponentState().Contains(rtl::csReading)) return;
    if (FDatabase) return;
    // NamedDatabase raises when DbName is blank or matches no database. CheckDatabase therefore
    // either binds a database or throws.
    SetDatabase(NamedDatabase(FDbName, this));
}

void TCTLibBase::SetRdbmsKind() {
    if (!FDatabase) return;
    if (FDatabase->Rdbms() == RdbmsSybase) FRdbmsKind = 0;
    else if (FDatabase->Rdbms() == RdbmsAnywhere) FRdbmsKind = 1;
}

void TCTLibBase::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    rtl::TComponent::Notification(AComponent, Operation);
    // The pointer is cleared when the bound database is freed, so FDatabase never points at a
    // destroyed database.
    if (Operation == rtl::opRemove && AComponent == FDatabase) FDatabase = nullptr;
}


namespace {

using B = TCTLibBase;
// This maps the published property names to their getters and setters. Database goes through
// SetDatabase, so a streamed link keeps the free notification.
const auto PublishedBase = rtl::TPublished<B, rtl::TComponent>("TCTLibBase")
    .Event("OnDbError").Event("AfterDbError").Event("OnDbMessage").Event("AfterDbMessage")
    .Str("About", &B::About, &B::SetAbout)
    .Set("MsgDialogs", &B::MsgDialogs, &B::SetMsgDialogs, {"mdEnhMsg", "mdEnhErr"}, "TMsgDialogs")
    .Set("ShowDbMessages", &B::ShowDbMessages, &B::SetShowDbMessages, {"smDbMsg", "smDbErr"}, "TShowDbMessages")
    .Bool("Monitor", &B::Monitor, &B::SetMonitor)
    .Str("DbName", &B::DbName, &B::SetDbName)
    .Int("ExecCursor", &B::ExecCursor, &B::SetExecCursor)
    .Bool("UseExecCursor", &B::UseExecCursor, &B::SetUseExecCursor)
    .Obj("Database", &B::Database, &B::SetDatabase);

} // namespace

} // namespace tarnix
