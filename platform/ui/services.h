// ui/services.h — the application object, the screen, timers and message boxes.
// This part has two back ends: Win32 (real message loop, SetTimer, MessageBoxA,
// real cursors) and a headless one for the native build (due timers on a clock
// that tests advance, a hook run by ProcessMessages, the cursor kept as a value).
// Every message box on either build is written to a log that tests can read,
// and a test can answer boxes itself instead of showing them.
#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "rtl/classes.h"
#include "ui/uitypes.h"

namespace ui {

class TCustomForm;
class TWinControl;
class TControl;
class TFont;

using TExceptionEvent = std::function<void(rtl::TObject* Sender, const std::exception& E)>;
using TIdleEvent = std::function<void(rtl::TObject* Sender, bool& Done)>;

class TApplication : public rtl::TComponent {
public:
    explicit TApplication(rtl::TComponent* AOwner);
    ~TApplication() override;

    // Called first in a program: on Win32 it makes the application window, which
    // a worker thread's Synchronize wakes (the first message loop makes it otherwise).
    void Initialize();

    // Creates a form owned by the application; the first one becomes MainForm.
    template <class T> void CreateForm(T*& Reference) {
        T* Form = new T(this);
        Reference = Form;
        if (!FMainForm) FMainForm = Form;
    }
    // Runs the message loop until Terminate (the main form's close terminates).
    void Run();
    void Terminate();
    bool Terminated() const { return FTerminated; }
    // Handles every pending message (and on the headless build the due timers
    // and the test hook), then returns.
    void ProcessMessages();
    // Waits for one message and handles it (idle handling when there is none).
    void HandleMessage();
    // Shows the exception's message in a box; EAbort is silent. Never throws.
    void HandleException(rtl::TObject* Sender);
    void ShowException(const std::exception& E);
    // Runs Body and hands any exception to HandleException: the edge of every
    // window procedure, timer and callback.
    template <class F> void Guard(rtl::TObject* Sender, F&& Body) noexcept {
        try { Body(); } catch (...) { HandleException(Sender); }
    }

    int MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags);

    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value);
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value);   // fires OnHint when it changes
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value) { FShowHint = Value; }
    std::string ExeName() const;
    TCustomForm* MainForm() const { return FMainForm; }
    void SetMainForm(TCustomForm* Value) { FMainForm = Value; }
    // The application's hidden window on Win32 (an HWND), 0 on the headless build.
    std::uintptr_t Handle() const;

    rtl::TNotifyEvent OnHint;
    TExceptionEvent OnException;
    TIdleEvent OnIdle;

protected:
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;

private:
    std::string FTitle;
    std::string FHint;
    bool FShowHint = true;
    bool FTerminated = false;
    bool FHandlingException = false;
    TCustomForm* FMainForm = nullptr;
};

class TScreen : public rtl::TComponent {
public:
    explicit TScreen(rtl::TComponent* AOwner);
    ~TScreen() override;

    // crDefault .. crSizeAll, crSQLWait (-17) and crHandPoint (-21) among them;
    // on Win32 a value other than crDefault overrides every control's cursor.
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);

    TCustomForm* ActiveForm() const { return FActiveForm; }
    TWinControl* ActiveControl() const { return FActiveControl; }
    int FormCount() const { return static_cast<int>(FForms.size()); }
    TCustomForm* Forms(int Index) const { return FForms.at(static_cast<std::size_t>(Index)); }
    TFont* HintFont();
    int Width() const;
    int Height() const;

    // Kept by the forms themselves.
    void RegisterForm(TCustomForm* Form);
    void UnregisterForm(TCustomForm* Form);
    void SetActiveForm(TCustomForm* Form) { FActiveForm = Form; }
    void SetActiveControl(TWinControl* Control) { FActiveControl = Control; }

private:
    TCursor FCursor = crDefault;
    TCustomForm* FActiveForm = nullptr;
    TWinControl* FActiveControl = nullptr;
    std::vector<TCustomForm*> FForms;
    TFont* FHintFont = nullptr;   // owned; Win32 only
};

extern TApplication* Application;
extern TScreen* Screen;

// ---- Timer --------------------------------------------------------------------
class TTimer : public rtl::TComponent {
public:
    explicit TTimer(rtl::TComponent* AOwner);
    ~TTimer() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);          // switching on (again) starts a full period
    unsigned Interval() const { return FInterval; }
    void SetInterval(unsigned Value);     // restarts the period
    rtl::TNotifyEvent OnTimer;

    // Called by the back end when the period has passed.
    void Timer();

private:
    void UpdateTimer();
    bool FEnabled = true;
    unsigned FInterval = 1000;
    std::uintptr_t FTimerId = 0;
};

// ---- Message boxes --------------------------------------------------------------
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll,
                  mbYesToAll, mbHelp };
using TMsgDlgButtons = rtl::TSet<TMsgDlgBtn, 16>;
inline const TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// MessageBox flags, with the Win32 values.
constexpr unsigned MB_OK_ = 0x0, MB_OKCANCEL_ = 0x1, MB_ABORTRETRYIGNORE_ = 0x2,
    MB_YESNOCANCEL_ = 0x3, MB_YESNO_ = 0x4, MB_RETRYCANCEL_ = 0x5, MB_ICONERROR_ = 0x10,
    MB_ICONQUESTION_ = 0x20, MB_ICONWARNING_ = 0x30, MB_ICONINFORMATION_ = 0x40;
// Button identifiers (the Win32 IDOK ... values equal the modal results).
constexpr int IDOK_ = 1, IDCANCEL_ = 2, IDABORT_ = 3, IDRETRY_ = 4, IDIGNORE_ = 5, IDYES_ = 6, IDNO_ = 7;

// Shows a box (Win32: MessageBoxA owned by the active window) and returns the
// button's identifier.
int MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags);
// A box with the class library's button sets and icons; returns a modal result.
int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx = 0);
void ShowMessage(const std::string& Msg);
void MessageBeep(unsigned Type);
void Beep();
void Sleep(unsigned Milliseconds);

// Every box shown goes into this log first.
struct TMessageBoxRecord {
    std::string Text;
    std::string Caption;
    unsigned Flags = 0;
};
std::vector<TMessageBoxRecord>& MessageBoxLog();
// When set, boxes are not shown: the hook answers (returns a button identifier).
// On the headless build a box without a hook answers its first button.
using TMessageBoxHook = std::function<int(const TMessageBoxRecord&)>;
void SetMessageBoxHook(TMessageBoxHook Hook);

// ---- The clock behind timers ----------------------------------------------------------
// Milliseconds. The headless build always uses this clock and starts it at 0;
// tests move it with AdvanceClock, which then runs the timers that fell due.
// On Win32 timers are real unless a test switches to the manual clock, after
// which they too fire only through AdvanceClock and ProcessMessages.
std::uint64_t ClockNow();
void AdvanceClock(std::uint64_t Milliseconds);
void SetManualClock(bool Manual);
bool ManualClock();
// Run by ProcessMessages after the pending messages (tests hang work on it).
void SetProcessMessagesHook(std::function<void()> Hook);

} // namespace ui
