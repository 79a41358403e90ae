// ui/services.cpp — application, screen, timers and message boxes over a back end.
#include "rtl/typinfo.h"
#include "ui/services.h"

#include <algorithm>
#include <typeinfo>

#include "rtl/sysutils.h"
#include "rtl/threads.h"
#include "ui/backend.h"

namespace ui {

// Created by the GlobalObjects constructor and set back to null by its destructor; TTimer::Timer
// checks it for null before using it.
TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

// Due is the manual-clock time, in milliseconds, at which the timer next fires.
struct TimerEntry {
    TTimer* Timer;
    unsigned Interval;
    std::uint64_t Due;
};

// One instance shared by every service in this file. ManualTimers holds only the timers now
// running on the manual clock, while AllTimers holds every live TTimer, enabled or not, so
// SetManualClock can move them.
struct ServiceState {
    std::vector<TMessageBoxRecord> Log;
    TMessageBoxHook BoxHook;
    std::function<void()> PumpHook;
    bool Manual = false;
    std::uint64_t ManualNow = 0;
    std::vector<TimerEntry> ManualTimers;   // timers on the manual clock
    std::vector<TTimer*> AllTimers;
};

// A function-local static, built on first use, so static initializers elsewhere that reach it
// never see it unconstructed.
ServiceState& State() {
    static ServiceState S;
    return S;
}

// The headless back end is never interactive, so there the manual clock is always used; the Manual
// flag only matters on an interactive back end.
bool UsesManualClock() { return State().Manual || !backend::Interactive(); }

// Fires every manual timer that is due, each at most once per call.
void RunDueTimers() {
    auto& S = State();
    // Due timers are gathered before any handler runs, because a handler may delete or restart
    // timers and so change ManualTimers.
    std::vector<TTimer*> Due;
    for (auto& E : S.ManualTimers)
        if (E.Due <= S.ManualNow) {
            Due.push_back(E.Timer);
            // The next due time counts from now, not from the old due time. With interval 100, due
            // at 100 and the clock at 450, the timer fires once and is next due at 550.
            E.Due = S.ManualNow + std::max(1u, E.Interval);
        }
    for (TTimer* T : Due) {
        // A handler may have freed or stopped a timer that was due.
        bool Live = std::any_of(S.ManualTimers.begin(), S.ManualTimers.end(),
                                [T](const TimerEntry& E) { return E.Timer == T; });
        // Timer() itself skips disabled timers and those without OnTimer.
        if (Live) T->Timer();
    }
}

// Keeps the application and screen objects alive for the whole program.
struct GlobalObjects {
    GlobalObjects() {
        State();   // constructed first so that it outlives the objects below
        // Both objects are built during static initialization and have no owner.
        Application = new TApplication(nullptr);
        Screen = new TScreen(nullptr);
    }
    ~GlobalObjects() {
        // Screen goes before Application, and the back end is shut down only after both.
        delete Screen;
        Screen = nullptr;
        delete Application;
        Application = nullptr;
        backend::Shutdown();
    }
};
// Exists only for its constructor and destructor.
GlobalObjects TheGlobals;

// Runs the calls worker threads handed to the main thread (Synchronize, Queue,
// OnTerminate); a worker waiting in Synchronize goes on once its call has run.
// Every loop of the application passes here: Run, HandleMessage (and with it
// the modal loop of forms) and ProcessMessages.
void RunSynchronized(TApplication* App) {
    // Guarded so that a failing synchronized call reaches HandleException instead of leaving the
    // loop.
    App->Guard(App, [] { rtl::CheckSynchronize(); });
}

} // namespace

// ---- TApplication ---------------------------------------------------------------------
TApplication::TApplication(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}

TApplication::~TApplication() = default;

void TApplication::Initialize() { backend::Initialize(); }

void TApplication::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    rtl::TComponent::Notification(AComponent, Operation);
    // Drops the pointer when the main form is removed, so Run never shows a freed form.
    if (Operation == rtl::opRemove && reinterpret_cast<void*>(AComponent) == reinterpret_cast<void*>(FMainForm))
        FMainForm = nullptr;
}

void TApplication::Run() {
    if (FMainForm) backend::ShowMainForm(FMainForm);
    while (!FTerminated) {
        if (!backend::Interactive()) {
            // Headless: nothing arrives by itself; run hook and timers, moving
            // the clock on to the next due timer, until someone terminates.
            ProcessMessages();
            if (FTerminated) break;
            auto& S = State();
            // With no manual timers nothing can ever become due, so the loop ends even though
            // nobody called Terminate.
            if (S.ManualTimers.empty()) break;
            std::uint64_t Next = UINT64_MAX;
            for (auto& E : S.ManualTimers) Next = std::min(Next, E.Due);
            // Jumps to the earliest due time, or stays put if a timer is already due. With timers
            // due at 100 and 250 and the clock at 0, the clock moves to 100.
            if (Next > S.ManualNow) S.ManualNow = Next;
            continue;
        }
        HandleMessage();
    }
}

void TApplication::Terminate() {
    if (!FTerminated) {
        FTerminated = true;
        // PostQuit is sent only once, however often Terminate is called.
        backend::PostQuit();
    }
}

void TApplication::ProcessMessages() {
    // Each stage is guarded, so a failure in one still lets the later ones run.
    Guard(this, [] { backend::ProcessMessages(); });
    RunSynchronized(this);
    if (UsesManualClock()) RunDueTimers();
    // The hook is copied first, so a hook that replaces itself through SetProcessMessagesHook
    // keeps running safely; a hook may also call ProcessMessages again.
    if (auto Hook = State().PumpHook) Guard(this, Hook);
}

void TApplication::HandleMessage() {
    // Due timers run before the wait, because a headless wait returns at once.
    if (UsesManualClock()) RunDueTimers();
    bool Got = false;
    Guard(this, [&] { Got = backend::HandleMessage(); });
    RunSynchronized(this);
    // When the back end got nothing and is not interactive, the hook is what lets a headless loop
    // make progress.
    if (!Got && !backend::Interactive()) {
        if (auto Hook = State().PumpHook) Guard(this, Hook);
    }
    if (OnIdle) {
        bool Done = true;
        // OnIdle runs on every call, and the Done it sets is not read.
        Guard(this, [&] { OnIdle(this, Done); });
    }
}

void TApplication::ShowException(const std::exception& E) {
    std::string Msg = E.what();
    // Adds a period when the last character's code is above '.'. "value" becomes "value."; text
    // ending in '.' or ')' is left alone.
    if (!Msg.empty() && Msg.back() > '.') Msg += '.';
    ui::MessageBox(Msg, FTitle.empty() ? std::string("Error") : FTitle, MB_OK_ | MB_ICONERROR_);
}

void TApplication::HandleException(rtl::TObject* Sender) {
    // Called from a catch block; must not throw whatever the handlers do.
    std::exception_ptr Current = std::current_exception();
    // The flag stops re-entry: an exception raised while one is being shown is dropped.
    if (!Current || FHandlingException) return;
    FHandlingException = true;
    try {
        try {
            std::rethrow_exception(Current);
        } catch (const rtl::EAbort&) {
            // The silent abort: its message was already shown.
        } catch (const std::exception& E) {
            if (OnException) OnException(Sender, E);
            else ShowException(E);
        } catch (...) {
            // Exceptions not derived from std::exception are wrapped so the handlers always get
            // one.
            rtl::Exception E("Unknown exception");
            if (OnException) OnException(Sender, E);
            else ShowException(E);
        }
    } catch (...) {
        // A failing exception handler has nowhere left to go.
    }
    FHandlingException = false;
}

int TApplication::MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) {
    return ui::MessageBox(Text, Caption, Flags);
}

void TApplication::SetTitle(const std::string& Value) {
    FTitle = Value;
    backend::TitleChanged(Value);
}

void TApplication::SetHint(const std::string& Value) {
    // OnHint fires only on a real change.
    if (FHint == Value) return;
    FHint = Value;
    if (OnHint) Guard(this, [this] { OnHint(this); });
}

std::string TApplication::ExeName() const { return backend::ExeName(); }
std::uintptr_t TApplication::Handle() const { return backend::AppHandle(); }

// ---- TScreen ----------------------------------------------------------------------------
TScreen::TScreen(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}
TScreen::~TScreen() { backend::DeleteFont(FHintFont); }

void TScreen::SetCursor(TCursor Value) {
    // The back end is told only when the cursor changes.
    if (FCursor == Value) return;
    FCursor = Value;
    backend::ApplyScreenCursor(Value);
}

void TScreen::RegisterForm(TCustomForm* Form) {
    // Registering a form twice keeps one entry.
    if (std::find(FForms.begin(), FForms.end(), Form) == FForms.end()) FForms.push_back(Form);
}

void TScreen::UnregisterForm(TCustomForm* Form) {
    FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end());
    // Keeps ActiveForm from pointing at a form no longer registered.
    if (FActiveForm == Form) FActiveForm = nullptr;
}

int TScreen::Width() const { return backend::ScreenWidth(); }
int TScreen::Height() const { return backend::ScreenHeight(); }

// ---- TTimer ------------------------------------------------------------------------------
TTimer::TTimer(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {
    // Listed before UpdateTimer. Since FEnabled starts true and FInterval at 1000, a new timer is
    // running at once.
    State().AllTimers.push_back(this);
    UpdateTimer();
}

TTimer::~TTimer() {
    // Disabling first removes its manual entry, so RunDueTimers' live check skips a timer freed by
    // another handler.
    FEnabled = false;
    UpdateTimer();
    auto& All = State().AllTimers;
    All.erase(std::remove(All.begin(), All.end(), this), All.end());
}

void TTimer::SetEnabled(bool Value) {
    if (FEnabled == Value) return;
    FEnabled = Value;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned Value) {
    if (FInterval == Value) return;
    FInterval = Value;
    UpdateTimer();
}

void TTimer::UpdateTimer() {
    auto& S = State();
    // The old instance is always removed first, so every call restarts the period from now.
    // Enabled with interval 100 at clock 90, the timer is due at 190.
    if (FTimerId) {
        backend::StopTimer(FTimerId);
        FTimerId = 0;
    }
    S.ManualTimers.erase(std::remove_if(S.ManualTimers.begin(), S.ManualTimers.end(),
                                        [this](const TimerEntry& E) { return E.Timer == this; }),
                         S.ManualTimers.end());
    // A disabled timer or one with interval 0 is on neither clock.
    if (!FEnabled || FInterval == 0) return;
    // The clock is chosen when the timer starts; SetManualClock re-runs this by toggling Enabled.
    if (UsesManualClock())
        S.ManualTimers.push_back({this, FInterval, S.ManualNow + FInterval});
    else
        FTimerId = backend::StartTimer(this, FInterval);
}

void TTimer::Timer() {
    if (!FEnabled || !OnTimer) return;
    // Without an Application, which is the case during shutdown, handler exceptions are swallowed.
    if (Application) Application->Guard(this, [this] { OnTimer(this); });
    else try { OnTimer(this); } catch (...) {}
}

// ---- Message boxes ----------------------------------------------------------------------
std::vector<TMessageBoxRecord>& MessageBoxLog() { return State().Log; }
void SetMessageBoxHook(TMessageBoxHook Hook) { State().BoxHook = std::move(Hook); }

int MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) {
    auto& S = State();
    TMessageBoxRecord R{Text, Caption, Flags};
    // Logged before the hook or the back end answers, so the log holds every box.
    S.Log.push_back(R);
    if (S.BoxHook) return S.BoxHook(R);
    return backend::ShowMessageBox(Text, Caption, Flags);
}

int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int) {
    unsigned Flags = MB_OK_;
    auto Has = [&Buttons](TMsgDlgBtn B) { return Buttons.Contains(B); };
    // The first matching rule wins: any Abort or Ignore gives abort/retry/ignore, {Yes, No,
    // Cancel} gives yes/no/cancel, {OK, Cancel} gives ok/cancel, and {OK} alone keeps MB_OK_.
    if (Has(mbAbort) || Has(mbIgnore)) Flags = MB_ABORTRETRYIGNORE_;
    else if (Has(mbYes) && Has(mbCancel)) Flags = MB_YESNOCANCEL_;
    else if (Has(mbYes) || Has(mbNo)) Flags = MB_YESNO_;
    else if (Has(mbRetry)) Flags = MB_RETRYCANCEL_;
    else if (Has(mbCancel)) Flags = MB_OKCANCEL_;
    // Indexed by TMsgDlgType in enum order; mtCustom has no icon and an empty caption.
    static const char* const Captions[] = {"Warning", "Error", "Information", "Confirm", ""};
    static const unsigned Icons[] = {MB_ICONWARNING_, MB_ICONERROR_, MB_ICONINFORMATION_, MB_ICONQUESTION_, 0};
    std::string Caption = Captions[DlgType];
    // A custom dialog takes the application title as its caption.
    if (DlgType == mtCustom && Application) Caption = Application->Title();
    // Button identifiers are the modal results.
    return MessageBox(Msg, Caption, Flags | Icons[DlgType]);
}

void ShowMessage(const std::string& Msg) {
    MessageBox(Msg, Application ? Application->Title() : std::string(), MB_OK_);
}

void MessageBeep(unsigned Type) { backend::Beep(Type); }
void Beep() { backend::Beep(0xFFFFFFFFu); }
void Sleep(unsigned Milliseconds) { backend::Sleep(Milliseconds); }

// ---- Clock --------------------------------------------------------------------------------
std::uint64_t ClockNow() { return UsesManualClock() ? State().ManualNow : backend::RealNow(); }

// Only moves the number; due timers fire on the next ProcessMessages or HandleMessage.
void AdvanceClock(std::uint64_t Milliseconds) { State().ManualNow += Milliseconds; }

void SetManualClock(bool Manual) {
    auto& S = State();
    if (S.Manual == Manual) return;
    S.Manual = Manual;
    for (TTimer* T : S.AllTimers) {
        // Move every running timer onto the chosen clock.
        if (T->Enabled()) {
            // Toggling makes UpdateTimer pick the clock again under the new flag, and it restarts
            // each period.
            T->SetEnabled(false);
            T->SetEnabled(true);
        }
    }
}

bool ManualClock() { return UsesManualClock(); }
void SetProcessMessagesHook(std::function<void()> Hook) { State().PumpHook = std::move(Hook); }

namespace {
// Built during static initialization, giving rtl::TPublished TTimer's Enabled and Interval
// accessors and its OnTimer event.
const auto TimerPublished = rtl::TPublished<TTimer, rtl::TComponent>("TTimer")
    .Bool("Enabled", &TTimer::Enabled, &TTimer::SetEnabled)
    .Int("Interval", &TTimer::Interval, &TTimer::SetInterval)
    .Event("OnTimer")
    .Creatable();
} // namespace

} // namespace ui
