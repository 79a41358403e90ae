// core/dirservice.h — the server names the Open Client directory service knows.
#pragma once
#include <memory>
#include <string>

#include "core/ctlibtypes.h"
#include "core/msgsettings.h"
#include "openclient/ctpublic.h"
#include "rtl/classes.h"

namespace tarnix {

class TCTLibDatabase;

class TCTLibDirService : public rtl::TComponent, public TCTMessageSettings {
public:
    // At most this many directory objects are kept; the rest are dropped.
    static constexpr int MaxObjects = 256;

    explicit TCTLibDirService(rtl::TComponent* AOwner);
    ~TCTLibDirService() override;

    const std::string& About() const { return FAbout; }
    void SetAbout(const std::string& Value) { FAbout = Value; }
    const std::string& DbName() const { return FDbName; }
    void SetDbName(const std::string& Value) { FDbName = Value; }
    TCTLibDatabase* Database() const { return FDatabase; }
    void SetDatabase(TCTLibDatabase* Value);
    const std::string& ContextName() const { return FContextName; }
    void SetContextName(const std::string& Value) { FContextName = Value; }

    // Asks the directory service for the server objects.
    void Lookup();
    // Looks up when not done yet; the common names of the objects, in order.
    // The list belongs to the service.
    rtl::TStringList* GetServerList();

    bool LookedUp() const { return FLookedUp; }
    int ObjectCount() const { return FCount; }
    CS_RETCODE LastResult() const { return FResult; }

protected:
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;

private:
    static CS_RETCODE DirectoryCallback(CS_CONNECTION* Connection, CS_INT ReqId, CS_RETCODE Status,
                                        CS_INT NumEntries, CS_DS_OBJECT* Object, CS_VOID* UserData);
    // True when the objects were looked up on a database's connection that
    // has since been dropped (or the service was bound elsewhere).
    bool ObjectsGone() const;
    // Drops the objects, or forgets them when they went with their connection.
    void DropObjects();
    void ReleaseConnection();

    std::string FAbout;
    std::string FDbName;
    TCTLibDatabase* FDatabase = nullptr;
    std::string FContextName;

    CS_CONTEXT* FContext = nullptr;
    CS_CONNECTION* FConnection = nullptr;
    bool FOwnConnection = false;
    TCTLibDatabase* FLookupDatabase = nullptr;   // whose connection was used,
    unsigned FLookupSerial = 0;                  // and which one
    CS_DS_OBJECT* FObjects[MaxObjects] = {};
    int FCount = 0;
    bool FLookedUp = false;
    CS_RETCODE FResult = CS_SUCCEED;
    std::unique_ptr<rtl::TStringList> FServerList;
};

} // namespace tarnix
