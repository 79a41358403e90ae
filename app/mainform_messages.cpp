// app/mainform_messages.cpp — what the main window tells the user when
// something fails. Every failure says first what failed in the user's terms
// (the server, database, table or file as given in the window: "Cannot
// connect to server X, database master as sa", "Copy of table t into
// C:\t.bcp failed"), then why, as the server or the library put it without
// its routine, layer or message number. Those stay in the details part of the
// message window (its "Details >>" button) for whoever reports the failure;
// a message box, which has no details part, shows the first two only. Every
// window and box the program shows carries its name as caption, and a box
// is kept within the screen's width.
#include "app/mainform.h"

#include "app/texts.h"
#include "core/execquery.h"
#include "core/msghandler.h"
#include "rtl/sysutils.h"
#include "ui/services.h"

namespace tarnix {

namespace {

std::string Capitalized(std::string Text) {
    if (!Text.empty() && Text[0] >= 'a' && Text[0] <= 'z') Text[0] = static_cast<char>(Text[0] - 'a' + 'A');
    return Text;
}

// A sentence ends with a full stop, unless it ends with a mark of its own.
std::string Sentence(std::string Text) {
    if (!Text.empty() && Text.back() != '.' && Text.back() != '!' && Text.back() != '?') Text += '.';
    return Text;
}

// What failed, then why, as one text.
std::string HeadedText(const std::string& Heading, const std::string& Reason) {
    if (Heading.empty()) return Sentence(Reason);
    return Reason.empty() ? Sentence(Heading) : Sentence(Heading) + "\r\n\r\n" + Sentence(Reason);
}

// Bytes after which a long word is best broken: path, name and list parts.
bool BreakAfter(char C) { return C == '\\' || C == '/' || C == '.' || C == '_' || C == ',' || C == ';' || C == '-'; }

} // namespace

std::string FitToScreen(const std::string& Text) {
    // A message box breaks its lines at blanks only: a word wider than the
    // screen (a long table or file name) made the box wider than the screen.
    // Such a word is broken here, after a part of it where one fits.
    NONCLIENTMETRICSA Metrics{};
    Metrics.cbSize = sizeof(Metrics);
    if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0)) return Text;
    const int Widest = GetSystemMetrics(SM_CXSCREEN) / 2;
    HDC Dc = GetDC(nullptr);
    HFONT Font = CreateFontIndirectA(&Metrics.lfMessageFont);
    HGDIOBJ Old = SelectObject(Dc, Font);
    const auto Width = [Dc](const std::string& Part) {
        SIZE Size{};
        GetTextExtentPoint32A(Dc, Part.data(), static_cast<int>(Part.size()), &Size);
        return static_cast<int>(Size.cx);
    };
    std::string Fitted;
    std::size_t At = 0;
    while (At < Text.size()) {
        const std::size_t End = Text.find_first_of(" \r\n", At);
        const std::size_t WordEnd = End == std::string::npos ? Text.size() : End;
        std::string Word = Text.substr(At, WordEnd - At);
        while (!Word.empty() && Width(Word) > Widest) {
            // The longest head of the word that fits, ended where a name breaks best.
            std::size_t Fits = 1;
            while (Fits < Word.size() && Width(Word.substr(0, Fits + 1)) <= Widest) ++Fits;
            std::size_t Cut = Fits;
            for (std::size_t I = Fits; I > Fits / 2; --I)
                if (BreakAfter(Word[I - 1])) {
                    Cut = I;
                    break;
                }
            Fitted += Word.substr(0, Cut) + "\r\n";
            Word.erase(0, Cut);
        }
        Fitted += Word;
        if (End == std::string::npos) break;
        Fitted += Text[End];
        At = End + 1;
    }
    SelectObject(Dc, Old);
    DeleteObject(Font);
    ReleaseDC(nullptr, Dc);
    return Fitted;
}

std::string TMainForm::About(const rtl::TComponent* Component) const {
    for (const auto& P : FPages) {
        std::string Text = P->About(Component);
        if (!Text.empty()) return Text;
    }
    if (auto* Database = dynamic_cast<const TCTLibDatabase*>(Component))
        return rtl::Format(app::SAboutConnection, {"", Database->ServerName(), Database->DbName()});
    if (Component == SelectDialog) return app::SAboutTablePicker;
    return "";
}

std::string TMainForm::FailureHeading(const rtl::TComponent* Component) const {
    if (!Component) return "";
    // The database's own statements of the login (the USE of its database,
    // its start-up statement) fail as the login does.
    if (FConnecting && (Component == FConnecting || Component == FConnecting->Runner()))
        return ConnectHeading(FConnecting);
    for (const auto& P : FPages)
        if (Component == P->Bulk()) return rtl::Format(app::SCopyFailed, {About(Component)});
    return Capitalized(About(Component));
}

std::string TMainForm::ConnectHeading(const TCTLibDatabase* Database) const {
    std::string Heading = rtl::Format(app::SCannotConnect, {About(Database)});
    if (!rtl::Trim(Database->UserName()).empty()) Heading += rtl::Format(app::SAsLogin, {Database->UserName()});
    return Heading;
}

std::string TMainForm::UserMessage(const std::string& Text) const {
    std::vector<const rtl::TComponent*> Known;
    for (const auto& P : FPages) {
        for (const TPageConnection& C : P->Connections()) Known.push_back(C.Db);
        Known.push_back(P->Bulk());
    }
    Known.push_back(SelectDialog);
    for (const rtl::TComponent* C : Known) {
        const std::string Lead = C->Name() + ": ";
        if (Text.rfind(Lead, 0) == 0) return Capitalized(About(C)) + ": " + MessageReason(Text.substr(Lead.size()));
    }
    return MessageReason(Text);
}

void TMainForm::PresentMessage(const rtl::TObject* Sender, TMessageWindowRecord& Record) const {
    Record.Caption = app::SProgramName;
    // Information is the server's own text, shown as it came.
    if (!Record.Error) return;
    const std::string Reason = MessageReason(Record.Text);
    if (Reason != Record.Text) Record.Details = Record.Text;
    Record.Text = HeadedText(FailureHeading(dynamic_cast<const rtl::TComponent*>(Sender)), Reason);
}

void TMainForm::ShowBox(const std::string& Text) {
    ui::MessageBox(FitToScreen(Text), app::SProgramName, ui::MB_OK_ | ui::MB_ICONERROR_);
}

void TMainForm::ShowError(const std::exception& E) { ShowBox(Sentence(UserMessage(E.what()))); }

void TMainForm::LogError(const std::string& Text) { AddToLog(app::SLogError + MessageReason(Text)); }

void TMainForm::ReportFailure(const rtl::TComponent* Component, const std::string& Heading, const std::string& Text,
                              bool Show) {
    // Under its heading the text needs no component's name.
    std::string Body = Text;
    const std::string Lead = Component->Name() + ": ";
    if (Body.rfind(Lead, 0) == 0) Body.erase(0, Lead.size());
    const std::string Reason = MessageReason(Body);
    LogError(Reason.empty() ? Heading : Heading + ": " + Reason);
    if (Show) ShowBox(HeadedText(Heading, Reason));
}

} // namespace tarnix
