// core/context.h — the Open Client context component and the list of contexts.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "openclient/cspublic.h"
#include "rtl/classes.h"

namespace tarnix {

// Owns one CS-Library context with Client-Library initialised on it, and one
// locale. Connections find it by ContextName. It joins the context list when
// it is first named, and takes its ContextName then: "default" when no listed
// context has that name, else "context2", "context3"... (the smallest number
// no listed context uses). Later renames of the component keep it.
class TCTLibContext : public rtl::TComponent {
public:
    explicit TCTLibContext(rtl::TComponent* AOwner);
    ~TCTLibContext() override;

    void SetName(const std::string& NewName) override;

    const std::string& About() const { return FAbout; }
    void SetAbout(const std::string& Value) { FAbout = Value; }
    bool Monitor() const { return FMonitor; }
    void SetMonitor(bool Value) { FMonitor = Value; }
    // The Client-Library version text; empty when it cannot be read.
    std::string CTLibVersion() const;
    const std::string& IniFile() const { return FIniFile; }
    void SetIniFile(const std::string& Value);   // a blank value changes nothing
    const std::string& CharSet() const { return FCharSet; }
    void SetCharSet(const std::string& Value);
    std::string Language() const;
    void SetLanguage(const std::string& Value);
    std::string SortOrder() const;
    void SetSortOrder(const std::string& Value);
    // Read live from Client-Library.
    int MaxConnect() const;
    void SetMaxConnect(int Value);
    const std::string& ContextName() const { return FContextName; }
    void SetContextName(const std::string& Value) { FContextName = Value; }
    int TimeOut() const;
    void SetTimeOut(int Value);

    CS_CONTEXT* Handle() const { return FHandle; }
    CS_LOCALE* Locale() const { return FLocale; }

private:
    void Allocate();
    void Release();
    void SetLocaleItem(CS_INT Item, const std::string& Value, const char* FailText);
    std::string GetLocaleItem(CS_INT Item, std::string& Store) const;

    std::string FAbout;
    bool FMonitor = false;
    std::string FContextName;
    std::string FIniFile;
    std::string FCharSet;
    mutable std::string FLanguage;
    mutable std::string FSortOrder;
    int FMaxConnect = 25;
    int FTimeOut = 60;
    CS_CONTEXT* FHandle = nullptr;
    CS_LOCALE* FLocale = nullptr;
    bool FListed = false;
    std::mutex FLock;   // guards this context's registration in the list
};

// Every listed context, in the order they were named.
const std::vector<TCTLibContext*>& ContextList();
// The handle of the first listed context named Name (case-sensitive), or null.
CS_CONTEXT* FindContextHandle(const std::string& Name);
TCTLibContext* FindContext(const std::string& Name);
// True when a registered database holds this context's handle.
bool ContextInUse(const TCTLibContext* Context);

// A context freed while a connection still used its handle leaves the handle
// allocated under that connection; this gives back every such handle that no
// registered database holds any more (the databases call it as they go).
void ReleaseOrphanContexts();

// "%SYBASE%\INI\SQL.INI" ("\INI\SQL.INI" alone when SYBASE is unset).
std::string DefaultIniFile();

} // namespace tarnix
