// core/dirservice.cpp — the directory-service lookup of server objects.
#include "core/dirservice.h"

#include <cstring>

#include "core/base.h"
#include "core/context.h"
#include "core/database.h"
#include "core/exceptions.h"
#include "core/texts.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace tarnix {

TCTLibDirService::TCTLibDirService(rtl::TComponent* AOwner)
    : rtl::TComponent(AOwner), FServerList(std::make_unique<rtl::TStringList>()) {
}

TCTLibDirService::~TCTLibDirService() {
    DropObjects();
    ReleaseConnection();
    SetDatabase(nullptr);
}

void TCTLibDirService::SetDatabase(TCTLibDatabase* Value) { LinkDatabase(FDatabase, Value, this); }

void TCTLibDirService::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    rtl::TComponent::Notification(AComponent, Operation);
    if (Operation == rtl::opRemove && AComponent == FDatabase) {
        FDatabase = nullptr;
        // Objects looked up on its connection go with that connection.
        if (!FOwnConnection && FConnection) {
            DropObjects();
            FConnection = nullptr;
            FLookedUp = false;
        }
    }
}

bool TCTLibDirService::ObjectsGone() const {
    if (FOwnConnection || !FConnection) return false;
    return !FDatabase || FDatabase != FLookupDatabase || FDatabase->ConnectionSerial() != FLookupSerial ||
           FDatabase->ConnectionHandle() != FConnection;
}

void TCTLibDirService::DropObjects() {
    const bool Gone = ObjectsGone();
    // Forgotten either way: an object the library keeps goes with its connection.
    for (int I = 0; I < FCount; ++I) {
        if (FObjects[I] && FConnection && !Gone) (void)ct_ds_dropobj(FConnection, FObjects[I]);
        FObjects[I] = nullptr;
    }
    FCount = 0;
}

void TCTLibDirService::ReleaseConnection() {
    // A connection of its own that will not go is left to its context.
    if (FOwnConnection && FConnection) (void)ct_con_drop(FConnection);
    FConnection = nullptr;
    FOwnConnection = false;
}

CS_RETCODE TCTLibDirService::DirectoryCallback(CS_CONNECTION* Connection, CS_INT, CS_RETCODE Status, CS_INT,
                                               CS_DS_OBJECT* Object, CS_VOID* UserData) {
    auto* Self = static_cast<TCTLibDirService*>(UserData);
    // Only a real object goes into the table, and only while it has room;
    // anything else is dropped at once so that nothing is left behind.
    if (Status == CS_SUCCEED && Object && Self && Self->FCount < MaxObjects) {
        Self->FObjects[Self->FCount++] = Object;
    } else if (Object) {
        (void)ct_ds_dropobj(Connection, Object);   // as in DropObjects
    }
    return CS_CONTINUE;
}

void TCTLibDirService::Lookup() {
    FLookedUp = false;
    const bool ByName = !rtl::Trim(FDbName).empty() || FDatabase;
    if (!ByName && rtl::Trim(FContextName).empty()) RaiseCTMissingException(SDbNameOrContextName);

    // A connection from an earlier lookup (and its objects) is given back
    // first; objects looked up on a database's connection are dropped too.
    DropObjects();
    ReleaseConnection();
    FCount = 0;

    auto AllocateOwn = [this]() {
        if (!FContext) return;
        if (ct_con_alloc(FContext, &FConnection) != CS_SUCCEED) {
            FConnection = nullptr;
            rtl::DatabaseError(SCTConAllocFailed);
        }
        FOwnConnection = true;
    };

    if (!ByName) {
        FContext = FindContextHandle(FContextName);
        AllocateOwn();
    } else {
        if (!FDatabase) {
            TCTLibDatabase* Found = FindDatabase(FDbName);
            if (!Found) RaiseCTMissingException(rtl::Format(SNoDatabaseNamed, {FDbName}));
            SetDatabase(Found);
        }
        FDatabase->LookupContext();
        FContext = FDatabase->ContextHandle();
        if (FDatabase->ConnectionHandle()) {
            FConnection = FDatabase->ConnectionHandle();
            FLookupDatabase = FDatabase;
            FLookupSerial = FDatabase->ConnectionSerial();
        } else {
            AllocateOwn();
        }
    }
    if (!FContext) rtl::DatabaseError(SErrorAllocatingContext);

    CS_DS_LOOKUP_FUNC Saved = nullptr;
    FResult = ct_callback(nullptr, FConnection, CS_GET, CS_DS_LOOKUP_CB, reinterpret_cast<CS_VOID*>(&Saved));
    if (FResult != CS_SUCCEED) rtl::DatabaseError(SCTCallbackServerMsgFailed);
    FResult = ct_callback(nullptr, FConnection, CS_SET, CS_DS_LOOKUP_CB,
                          reinterpret_cast<CS_VOID*>(&TCTLibDirService::DirectoryCallback));
    FCount = 0;

    CS_OID ObjClass{};
    std::strcpy(ObjClass.oid_buffer, CS_OID_OBJSERVER);
    ObjClass.oid_length = static_cast<CS_INT>(std::strlen(CS_OID_OBJSERVER));
    CS_DS_LOOKUP_INFO Request{};
    Request.objclass = &ObjClass;
    Request.path = nullptr;
    Request.pathlen = 0;
    Request.attrfilter = nullptr;
    Request.attrselect = nullptr;
    CS_INT ReqId = 0;
    FResult = ct_ds_lookup(FConnection, CS_SET, &ReqId, &Request, this);
    const CS_RETCODE LookupResult = FResult;
    // The routine read above goes back in place whether the lookup worked or not.
    FResult = ct_callback(nullptr, FConnection, CS_SET, CS_DS_LOOKUP_CB, reinterpret_cast<CS_VOID*>(Saved));
    if (LookupResult != CS_SUCCEED) {
        DropObjects();
        rtl::DatabaseError(SCTDsLookupFailed);
    }
    if (FResult != CS_SUCCEED) rtl::DatabaseError(SCTCallbackServerMsgFailed);
    FLookedUp = true;
}

rtl::TStringList* TCTLibDirService::GetServerList() {
    // Objects of a connection that a reconnect dropped are looked up afresh.
    if (FLookedUp && ObjectsGone()) {
        DropObjects();
        FConnection = nullptr;
        FLookedUp = false;
    }
    if (!FLookedUp) Lookup();
    FServerList->Clear();
    for (int I = 0; I < FCount; ++I) {
        char Buffer[512] = {};
        CS_INT Length = 0;
        if (ct_ds_objinfo(FObjects[I], CS_GET, CS_DS_COMMONNAME, CS_UNUSED, Buffer, 511, &Length) != CS_SUCCEED)
            continue;
        FServerList->Add(Buffer);
    }
    return FServerList.get();
}


namespace {

using S = TCTLibDirService;
const auto PublishedDirService = rtl::TPublished<S, rtl::TComponent>("TCTLibDirService")
    .Str("About", &S::About, &S::SetAbout)
    .Event("OnDbError").Event("AfterDbError").Event("OnDbMessage").Event("AfterDbMessage")
    .Set("MsgDialogs", &S::MsgDialogs, &S::SetMsgDialogs, {"mdEnhMsg", "mdEnhErr"}, "TMsgDialogs")
    .Set("ShowDbMessages", &S::ShowDbMessages, &S::SetShowDbMessages, {"smDbMsg", "smDbErr"}, "TShowDbMessages")
    .Str("DbName", &S::DbName, &S::SetDbName)
    .Obj("Database", &S::Database, &S::SetDatabase)
    .Str("ContextName", &S::ContextName, &S::SetContextName);

} // namespace

} // namespace tarnix
