// ui/win/dialogs.cpp — file dialogs, shell, clipboard, copy-data.
#include "ui/win/dialogs.h"

#include <vector>

#include "rtl/sysutils.h"
#include "ui/services.h"
#include "ui/win/forms.h"

namespace ui {

// Nothing is set up here; the fields take their defaults from the class, so options start as
// ofHideReadOnly and ofEnableSizing, and the filter index starts at 1.
TOpenDialog::TOpenDialog(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}
TOpenDialog::~TOpenDialog() = default;

bool TOpenDialog::Execute() { return DoExecute(false); }

// Both dialogs use this method. Save picks GetSaveFileNameA, and otherwise GetOpenFileNameA is
// used. The setup and the reading of the result are the same for both.
bool TOpenDialog::DoExecute(bool Save) {
    std::string Filter = FFilter;
    // The API wants pairs of NUL-terminated strings, ended by an extra NUL. Each '|' in
    // "Text|*.txt" becomes a NUL, and two more NULs are appended. This works on a copy, so FFilter
    // itself is left unchanged.
    for (char& C : Filter)
        if (C == '|') C = '\0';
    Filter.append(2, '\0');
    // A multi-select result can hold a folder and many names, so that buffer is 32768 chars; a
    // single choice gets twice MAX_PATH.
    std::vector<char> Buffer(FOptions.Contains(ofAllowMultiSelect) ? 32768 : MAX_PATH * 2, '\0');
    // The dialog opens with the current FileName. It is cut short so that at least one trailing
    // NUL from the zero-filled buffer remains.
    std::copy_n(FFileName.begin(), std::min(FFileName.size(), Buffer.size() - 1), Buffer.begin());
    OPENFILENAMEA OFN{};
    OFN.lStructSize = sizeof OFN;
    // The active form owns the dialog when it has a window, so the dialog stays modal to that
    // form.
    if (Screen && Screen->ActiveForm() && Screen->ActiveForm()->HandleAllocated())
        OFN.hwndOwner = Screen->ActiveForm()->Handle();
    OFN.lpstrFilter = FFilter.empty() ? nullptr : Filter.c_str();
    OFN.nFilterIndex = static_cast<DWORD>(FFilterIndex);
    OFN.lpstrFile = Buffer.data();
    OFN.nMaxFile = static_cast<DWORD>(Buffer.size());
    OFN.lpstrInitialDir = FInitialDir.empty() ? nullptr : FInitialDir.c_str();
    OFN.lpstrTitle = FTitle.empty() ? nullptr : FTitle.c_str();
    OFN.lpstrDefExt = FDefaultExt.empty() ? nullptr : FDefaultExt.c_str();
    OFN.Flags = OFN_EXPLORER;
    struct Map { TOpenOption O; DWORD F; };
    static const Map Flags[] = {
        {ofReadOnly, OFN_READONLY}, {ofOverwritePrompt, OFN_OVERWRITEPROMPT}, {ofHideReadOnly, OFN_HIDEREADONLY},
        {ofNoChangeDir, OFN_NOCHANGEDIR}, {ofNoValidate, OFN_NOVALIDATE}, {ofAllowMultiSelect, OFN_ALLOWMULTISELECT},
        {ofPathMustExist, OFN_PATHMUSTEXIST}, {ofFileMustExist, OFN_FILEMUSTEXIST}, {ofCreatePrompt, OFN_CREATEPROMPT},
        {ofShareAware, OFN_SHAREAWARE}, {ofNoReadOnlyReturn, OFN_NOREADONLYRETURN},
        {ofNoTestFileCreate, OFN_NOTESTFILECREATE}, {ofNoDereferenceLinks, OFN_NODEREFERENCELINKS},
        {ofEnableSizing, OFN_ENABLESIZING}};
    // Each option in the table adds its API flag. Options that are not in the table, such as
    // ofShowHelp, add nothing.
    for (auto& M : Flags)
        if (FOptions.Contains(M.O)) OFN.Flags |= M.F;
    if (OnShow) OnShow(this);
    BOOL Ok = Save ? GetSaveFileNameA(&OFN) : GetOpenFileNameA(&OFN);
    if (OnClose) OnClose(this);
    // On cancel or failure, FileName, Files and FilterIndex keep their previous values.
    if (!Ok) return false;
    // The filter the user last chose is kept, so the next Execute starts with it.
    FFilterIndex = static_cast<int>(OFN.nFilterIndex);
    FFiles.Clear();
    const char* P = Buffer.data();
    std::string First = P;
    P += First.size() + 1;
    // With several names, the buffer holds the folder, then each name, all NUL-terminated, and
    // then an empty string. A single choice is just the full path. For "C:\d\0a.txt\0b.txt\0\0",
    // Files gets "C:\d\a.txt" and "C:\d\b.txt".
    if (FOptions.Contains(ofAllowMultiSelect) && *P) {
        // A folder followed by names.
        while (*P) {
            std::string Name = P;
            FFiles.Add(First + "\\" + Name);
            P += Name.size() + 1;
        }
    } else {
        FFiles.Add(First);
    }
    FFileName = FFiles.Strings(0);
    return true;
}

namespace {
TShellOpenHook& ShellHook() {
    static TShellOpenHook Hook;
    return Hook;
}
} // namespace

void SetShellOpenHook(TShellOpenHook Hook) { ShellHook() = std::move(Hook); }

bool ShellOpen(const std::string& Target, HWND Owner) {
    // When a hook is installed, nothing is started and the hook's answer is returned as it is.
    if (ShellHook()) return ShellHook()(Target);
    auto R = reinterpret_cast<INT_PTR>(ShellExecuteA(Owner, "open", Target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteA reports success with a value above 32; smaller values are error codes.
    return R > 32;
}

// ---- Clipboard ----------------------------------------------------------------------------------------------
namespace {
// Keeps the clipboard open for its own lifetime, so every way out of the callers, exceptions
// included, closes it again.
struct ClipboardOpen {
    bool Ok;
    ClipboardOpen() {
        // Another program may hold it for a moment.
        Ok = false;
        // Tries up to ten times, 10 ms apart (about 100 ms in all), then throws.
        for (int I = 0; I < 10 && !Ok; ++I) {
            Ok = OpenClipboard(nullptr) != FALSE;
            if (!Ok) ::Sleep(10);
        }
        if (!Ok) throw rtl::Exception("Cannot open clipboard");
    }
    ~ClipboardOpen() { CloseClipboard(); }
};
} // namespace

std::string TClipboard::AsText() {
    ClipboardOpen Open;
    // Only CF_TEXT is read. When no text is present, the result is "".
    HANDLE H = GetClipboardData(CF_TEXT);
    if (!H) return "";
    const char* P = static_cast<const char*>(GlobalLock(H));
    std::string S = P ? P : "";
    GlobalUnlock(H);
    return S;
}

void TClipboard::SetAsText(const std::string& Value) {
    ClipboardOpen Open;
    EmptyClipboard();
    // Movable global memory sized for the text plus its terminator. It is handed to
    // SetClipboardData and is not freed here.
    HGLOBAL H = GlobalAlloc(GMEM_MOVEABLE, Value.size() + 1);
    if (!H) throw rtl::EOutOfMemory("Out of memory");
    char* P = static_cast<char*>(GlobalLock(H));
    std::copy(Value.begin(), Value.end(), P);
    P[Value.size()] = '\0';
    GlobalUnlock(H);
    SetClipboardData(CF_TEXT, H);
}

bool TClipboard::HasFormat(unsigned Format) { return IsClipboardFormatAvailable(Format) != FALSE; }

void TClipboard::Clear() {
    ClipboardOpen Open;
    EmptyClipboard();
}

TClipboard* Clipboard() {
    static TClipboard C;
    return &C;
}

// ---- Windows of other programs -------------------------------------------------------------------------------
std::vector<HWND> FindTopLevelWindows(const std::string& ClassName, const std::string& Caption) {
    // This context reaches the callback through LPARAM. Class names and captions are read into 256
    // chars, so longer ones are compared in truncated form.
    struct Ctx { const std::string* Class; const std::string* Caption; std::vector<HWND> Found; } C{&ClassName, &Caption, {}};
    EnumWindows(
        [](HWND W, LPARAM L) -> BOOL {
            auto* C = reinterpret_cast<Ctx*>(L);
            char Buf[256];
            if (!C->Class->empty()) {
                GetClassNameA(W, Buf, sizeof Buf);
                // Class names are compared ignoring case, while captions must match exactly.
                // Returning TRUE keeps the enumeration going, so every matching window is
                // collected.
                if (!rtl::SameText(Buf, *C->Class)) return TRUE;
            }
            if (!C->Caption->empty()) {
                GetWindowTextA(W, Buf, sizeof Buf);
                if (*C->Caption != Buf) return TRUE;
            }
            C->Found.push_back(W);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&C));
    return C.Found;
}

bool SendCopyData(const std::string& ClassName, const std::string& Caption, unsigned long DataKind, const void* Data,
                  std::size_t Size, HWND Sender, LRESULT* Result) {
    // An empty class or caption is passed as null, and FindWindowA then matches any value for it.
    HWND Target = FindWindowA(ClassName.empty() ? nullptr : ClassName.c_str(), Caption.empty() ? nullptr : Caption.c_str());
    if (!Target) return false;
    COPYDATASTRUCT CDS{};
    CDS.dwData = DataKind;
    CDS.cbData = static_cast<DWORD>(Size);
    CDS.lpData = const_cast<void*>(Data);
    // SendMessageA waits until the receiver has handled the message, and CDS and Data only need to
    // live that long.
    LRESULT R = SendMessageA(Target, WM_COPYDATA, reinterpret_cast<WPARAM>(Sender), reinterpret_cast<LPARAM>(&CDS));
    if (Result) *Result = R;
    return true;
}

} // namespace ui
