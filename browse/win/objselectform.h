// browse/win/objselectform.h — the "Open Object" form: databases in the tool
// bar, object kinds below, and the names of the chosen kind in a list view.
#pragma once
#include <memory>
#include <string>

#include "rtl/classes.h"
#include "ui/win/comctrls.h"
#include "ui/win/forms.h"
#include "ui/win/stdctrls.h"

namespace tarnix {

class TCTLibObjInfo;

class TCTLibF_Open : public ui::TForm {
public:
    explicit TCTLibF_Open(rtl::TComponent* AOwner);
    ~TCTLibF_Open() override;

    ui::TToolBar* ToolBar1;
    ui::TLabel* lab_look_in;
    ui::TComboBox* cb_databases;
    ui::TToolButton* btn_list;
    ui::TToolButton* btn_details;
    ui::TListView* lv_objects;
    ui::TPanel* pn_bottom;
    ui::TLabel* lab_object_name;
    ui::TEdit* e_object_name;
    ui::TLabel* lab_types;
    ui::TComboBox* cb_types;
    ui::TButton* btn_ok;
    ui::TButton* btn_cancel;

    // The form's own lister.
    TCTLibObjInfo* info;

    // What the user chose (set by a click on the list view, emptied by Cancel).
    const std::string& ChosenObject() const { return FChosenObject; }
    const std::string& ChosenDatabase() const { return FChosenDatabase; }
    // The database selected at the first activation.
    void SetInitialDatabase(const std::string& Value) { FInitialDatabase = Value; }
    void SetPrefixWithOwner(bool Value) { FPrefixWithOwner = Value; }
    // The names of the last listing.
    rtl::TStringList* Names() const { return FNames.get(); }

    void DatabaseChange();
    void TypeChange();

private:
    template <class T> T* Make(const char* Name, ui::TWinControl* Parent, int Left, int Top, int Width, int Height);
    ui::TLabel* MakeLabel(const char* Name, const char* Caption, ui::TWinControl* Parent, int Left, int Top,
                          ui::TWinControl* Focus);
    void FormCreate();
    void FormShow();
    void FormActivate();
    void ListClick();
    void ListDblClick();
    void OkClick();
    void CancelClick();
    void ListButtonClick();
    void DetailsButtonClick();

    std::unique_ptr<rtl::TStringList> FNames;
    std::string FChosenObject;
    std::string FChosenDatabase;
    std::string FInitialDatabase;
    bool FPrefixWithOwner = false;
    bool FActivated = false;
};

} // namespace tarnix
