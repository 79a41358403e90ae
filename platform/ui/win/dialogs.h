// ui/win/dialogs.h — the common file dialogs, the clipboard, the shell's "open"
// and WM_COPYDATA to another program's window.
#pragma once
#include <functional>
#include <string>

#include "rtl/classes.h"
#include "ui/win/winapi.h"

namespace ui {

enum TOpenOption { ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate,
                   ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt,
                   ofShareAware, ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames,
                   ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify, ofEnableSizing };
using TOpenOptions = rtl::TSet<TOpenOption, 32>;

class TOpenDialog : public rtl::TComponent {
public:
    explicit TOpenDialog(rtl::TComponent* AOwner);
    ~TOpenDialog() override;

    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }
    // "Text|*.ext|Text|*.ext".
    const std::string& Filter() const { return FFilter; }
    void SetFilter(const std::string& Value) { FFilter = Value; }
    int FilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(int Value) { FFilterIndex = Value; }
    const std::string& DefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const std::string& Value) { FDefaultExt = Value; }
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& Value) { FFileName = Value; }
    const std::string& InitialDir() const { return FInitialDir; }
    void SetInitialDir(const std::string& Value) { FInitialDir = Value; }
    TOpenOptions Options() const { return FOptions; }
    void SetOptions(TOpenOptions Value) { FOptions = Value; }
    // The chosen files (several with ofAllowMultiSelect).
    rtl::TStrings* Files() { return &FFiles; }

    // Shows the dialog; true when the user chose a file (FileName then holds it).
    virtual bool Execute();

    rtl::TNotifyEvent OnShow;
    rtl::TNotifyEvent OnClose;

protected:
    bool DoExecute(bool Save);

private:
    std::string FTitle, FFilter, FDefaultExt, FFileName, FInitialDir;
    int FFilterIndex = 1;
    TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};
    rtl::TStringList FFiles;
};

class TSaveDialog : public TOpenDialog {
public:
    explicit TSaveDialog(rtl::TComponent* AOwner) : TOpenDialog(AOwner) {}
    bool Execute() override { return DoExecute(true); }
};

// Opens a document, folder or link with its associated program (the shell's
// "open"). The target is passed to the shell as the file to open, never built
// into a command line. Returns false when the shell could not open it.
bool ShellOpen(const std::string& Target, HWND Owner = nullptr);
// When set, ShellOpen hands the target to the hook (which answers for the shell)
// and starts nothing: tests open links without a browser.
using TShellOpenHook = std::function<bool(const std::string& Target)>;
void SetShellOpenHook(TShellOpenHook Hook);

// The clipboard's text.
class TClipboard : public rtl::TObject {
public:
    std::string AsText();
    void SetAsText(const std::string& Value);
    bool HasFormat(unsigned Format);
    void Clear();
};
TClipboard* Clipboard();

// Sends a WM_COPYDATA to the first top-level window of the class and caption;
// false when there is none. The receiver's answer is returned in Result.
bool SendCopyData(const std::string& ClassName, const std::string& Caption, unsigned long DataKind,
                  const void* Data, std::size_t Size, HWND Sender = nullptr, LRESULT* Result = nullptr);

// The top-level windows whose class name (when not empty) and caption (when not
// empty) match.
std::vector<HWND> FindTopLevelWindows(const std::string& ClassName, const std::string& Caption);

} // namespace ui
