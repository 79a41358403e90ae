// app/mainform_messages.cpp — what the main window tells the user when
// something fails: the component's name that the component set puts before
// its texts ("db_server1: ...") becomes what the user knows it by (the
// server, database, table or file as given in the window).
#include "app/mainform.h"

#include "app/texts.h"
#include "rtl/sysutils.h"
#include "ui/services.h"

namespace tarnix {

namespace {

std::string Capitalized(std::string Text) {
    if (!Text.empty() && Text[0] >= 'a' && Text[0] <= 'z') Text[0] = static_cast<char>(Text[0] - 'a' + 'A');
    return Text;
}

// Line breaks and runs of blanks as one blank: a log line is one line.
std::string OneLine(const std::string& Text) {
    std::string Line;
    for (char C : Text) {
        const bool Blank = C == '\r' || C == '\n' || C == '\t' || C == ' ';
        if (Blank && (Line.empty() || Line.back() == ' ')) continue;
        Line += Blank ? ' ' : C;
    }
    while (!Line.empty() && Line.back() == ' ') Line.pop_back();
    return Line;
}

} // namespace

std::string MessageReason(const std::string& Text) {
    // The message handler's layouts put the message after a blank line,
    // below the server, number, severity and line.
    std::string Reason = Text;
    const auto Body = Text.find("\r\n\r\n");
    if (Body != std::string::npos && (Text.rfind("Server   : ", 0) == 0 || Text.rfind("Message  : ", 0) == 0))
        Reason = Text.substr(Body + 4);
    Reason = OneLine(Reason);
    // A client message leads with "routine(): layer: origin: ".
    const auto Call = Reason.find("(): ");
    if (Call != std::string::npos && Reason.find(' ') > Call) {
        std::size_t At = Call + 4;
        for (int Part = 0; Part < 2 && At != std::string::npos; ++Part) {
            At = Reason.find(": ", At);
            if (At != std::string::npos) At += 2;
        }
        if (At != std::string::npos && At < Reason.size()) Reason = Reason.substr(At);
    }
    return Reason;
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

std::string TMainForm::UserMessage(const std::string& Text) const {
    std::vector<const rtl::TComponent*> Known;
    for (const auto& P : FPages) {
        for (const TPageConnection& C : P->Connections()) Known.push_back(C.Db);
        Known.push_back(P->Bulk());
    }
    Known.push_back(SelectDialog);
    for (const rtl::TComponent* C : Known) {
        const std::string Lead = C->Name() + ": ";
        if (Text.rfind(Lead, 0) == 0) return Capitalized(About(C)) + ": " + Text.substr(Lead.size());
    }
    return Text;
}

void TMainForm::ShowError(const std::exception& E) {
    std::string Text = UserMessage(E.what());
    if (!Text.empty() && Text.back() > '.') Text += '.';
    ui::MessageBox(Text, app::SProgramName, ui::MB_OK_ | ui::MB_ICONERROR_);
}

void TMainForm::LogError(const std::string& Text) { AddToLog(app::SLogError + OneLine(Text)); }

void TMainForm::ReportFailure(const rtl::TComponent* Component, const std::string& Heading, const std::string& Text,
                              bool Show) {
    // Under its heading the text needs no component's name.
    std::string Body = Text;
    const std::string Lead = Component->Name() + ": ";
    if (Body.rfind(Lead, 0) == 0) Body.erase(0, Lead.size());
    const std::string Reason = MessageReason(Body);
    if (!Body.empty() && Body.back() > '.') Body += '.';
    LogError(Reason.empty() ? Heading : Heading + ": " + Reason);
    if (Show)
        ui::MessageBox(Body.empty() ? Heading + "." : Heading + ".\r\n\r\n" + Body, app::SProgramName,
                       ui::MB_OK_ | ui::MB_ICONERROR_);
}

} // namespace tarnix
