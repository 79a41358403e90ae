// core/win/msgwindow.h — the message window: a server or client message in
// a read-only text box with copy, select-all and print, an OK button, and a
// details button that opens what the user need not read at first (the
// message's server, number and severity and the library's own text) below it.
#pragma once
#include "ui/win/comctrls.h"
#include "ui/win/forms.h"
#include "ui/win/stdctrls.h"

namespace tarnix {

class Tf_ctlib_message : public ui::TForm {
public:
    // The document name the print job carries.
    static constexpr const char* PrintTitle = "Quenzarix - CT-Library message";

    explicit Tf_ctlib_message(rtl::TComponent* AOwner);

    ui::TToolBar* ToolBar1;
    ui::TToolButton* btn_copy;
    ui::TToolButton* btn_selectall;
    ui::TToolButton* btn_print;
    ui::TRichEdit* RichEdit1;
    ui::TPanel* Panel1;
    ui::TButton* btn_ok;
    ui::TButton* btn_details;   // shown only when there are details

    // The message, and its details (empty: no details part).
    void SetMessage(const std::string& Text, const std::string& Details);
    bool DetailsShown() const { return FDetailsShown; }

    void CopyClick();
    void SelectAllClick();
    void PrintClick();
    void DetailsClick();

private:
    void ShowText();

    std::string FText;
    std::string FDetails;
    bool FDetailsShown = false;
};

} // namespace tarnix
