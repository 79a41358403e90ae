// browse/win/objselectform.cpp — the "Open Object" form and the dialog
// component's Execute.
#include "browse/win/objselectform.h"

#include "browse/objinfo.h"
#include "browse/objselect.h"
#include "ui/win/imglist.h"

namespace tarnix {

namespace {

// The list view gets what the two panels leave: 290 - 30 - 64 = 196 pixels of height across the
// full 414 width.
constexpr int ClientW = 414;
constexpr int ClientH = 290;
constexpr int TopH = 30;
constexpr int BottomH = 64;
constexpr int EditLeft = 100;
constexpr int EditWidth = 220;
constexpr int ButtonLeft = 332;

// The two view buttons' pictures: a list (two columns of entries) and a
// report (rows under a header), drawn on a magenta mask colour.
ui::TImageList* MakeViewImages(rtl::TComponent* Owner) {
    // Owner owns the image list. Image 0 is the list picture and image 1 the report picture, which
    // is how btn_list and btn_details index them.
    auto* Images = new ui::TImageList(Owner);
    Images->SetWidth(16);
    Images->SetHeight(16);
    for (int Kind = 0; Kind < 2; ++Kind) {
        ui::TBitmap Bitmap;
        Bitmap.SetSize(16, 16);
        ui::TCanvas* C = Bitmap.Canvas();
        C->Brush()->SetColor(ui::clFuchsia);
        C->FillRect({0, 0, 16, 16});
        C->Brush()->SetColor(ui::clNavy);
        if (Kind == 0) {
            for (int Col = 0; Col < 2; ++Col)
                for (int Row = 0; Row < 3; ++Row) {
                    // The list picture has two columns at x 1 and 9 and three rows at y 2, 7 and
                    // 12. Each entry is a 2x2 square with a short bar to its right.
                    const int X = 1 + Col * 8, Y = 2 + Row * 5;
                    C->FillRect({X, Y, X + 2, Y + 2});
                    C->FillRect({X + 3, Y + 1, X + 7, Y + 2});
                }
        } else {
            // The report picture has a header bar across y 2 to 4, then three rows at y 6, 9 and
            // 12, each a small square and a long bar.
            C->FillRect({1, 2, 15, 4});
            for (int Row = 0; Row < 3; ++Row) {
                const int Y = 6 + Row * 3;
                C->FillRect({1, Y, 3, Y + 2});
                C->FillRect({4, Y + 1, 15, Y + 2});
            }
        }
        // The fuchsia background is the mask colour, so only the navy shapes show on the buttons.
        Images->AddMasked(&Bitmap, ui::clFuchsia);
    }
    return Images;
}

} // namespace

template <class T>
T* TCTLibF_Open::Make(const char* Name, ui::TWinControl* Parent, int Left, int Top, int Width, int Height) {
    // Every control is owned by the form and destroyed with it. Parent decides only where the
    // control appears.
    auto* Control = new T(this);
    Control->SetName(Name);
    Control->SetParent(Parent);
    Control->SetBounds(Left, Top, Width, Height);
    return Control;
}

ui::TLabel* TCTLibF_Open::MakeLabel(const char* Name, const char* Caption, ui::TWinControl* Parent, int Left,
                                    int Top, ui::TWinControl* Focus) {
    ui::TLabel* Label = Make<ui::TLabel>(Name, Parent, Left, Top, 0, 13);
    Label->SetCaption(Caption);
    // The & in the caption gives an accelerator key that moves focus to Focus. That is why each
    // control is created before its label.
    Label->SetFocusControl(Focus);
    return Label;
}

TCTLibF_Open::TCTLibF_Open(rtl::TComponent* AOwner) : ui::TForm(AOwner) {
    SetName("CTLibF_Open");
    SetCaption("Open Object");
    SetBorderStyle(ui::bsDialog);
    SetPosition(ui::poScreenCenter);
    SetClientWidth(ClientW);
    SetClientHeight(ClientH);

    // The form owns the lister. TCTObjSelectDialog::Execute copies its connection and message
    // settings in before the form is shown.
    info = new TCTLibObjInfo(this);
    info->SetName("info");

    // Tool bar: the database box, then the two view buttons.
    auto* Top = Make<ui::TPanel>("pn_top", this, 0, 0, ClientW, TopH);
    Top->SetAlign(ui::alTop);
    Top->SetBevelOuter(ui::bvNone);
    cb_databases = Make<ui::TComboBox>("cb_databases", Top, 60, 4, 260, 21);
    cb_databases->SetStyle(ui::csDropDownList);
    cb_databases->SetDropDownCount(12);
    lab_look_in = MakeLabel("lab_look_in", "Look &in:", Top, 8, 8, cb_databases);
    ToolBar1 = Make<ui::TToolBar>("ToolBar1", Top, ButtonLeft, 2, 60, 26);
    ToolBar1->SetAlign(ui::alNone);   // beside the box, not across the top
    ToolBar1->SetBounds(ButtonLeft, 2, 60, 26);
    ToolBar1->SetFlat(true);
    ToolBar1->SetImages(MakeViewImages(this));
    btn_list = Make<ui::TToolButton>("btn_list", ToolBar1, 0, 0, 23, 22);
    btn_list->SetStyle(ui::tbsCheck);
    btn_list->SetImageIndex(0);
    btn_list->SetHint("List");
    btn_details = Make<ui::TToolButton>("btn_details", ToolBar1, 23, 0, 23, 22);
    btn_details->SetStyle(ui::tbsCheck);
    btn_details->SetImageIndex(1);
    btn_details->SetHint("Details");
    // Details starts down to match the report view given to lv_objects below.
    btn_details->SetDown(true);
    ToolBar1->SetShowHint(true);

    // Bottom panel: the chosen name, the kinds and the two buttons.
    pn_bottom = Make<ui::TPanel>("pn_bottom", this, 0, ClientH - BottomH, ClientW, BottomH);
    pn_bottom->SetAlign(ui::alBottom);
    pn_bottom->SetBevelOuter(ui::bvNone);
    e_object_name = Make<ui::TEdit>("e_object_name", pn_bottom, EditLeft, 6, EditWidth, 21);
    lab_object_name = MakeLabel("lab_object_name", "Object &name:", pn_bottom, 8, 10, e_object_name);
    cb_types = Make<ui::TComboBox>("cb_types", pn_bottom, EditLeft, 35, EditWidth, 21);
    cb_types->SetStyle(ui::csDropDownList);
    cb_types->SetDropDownCount(13);
    lab_types = MakeLabel("lab_types", "Objects of &type:", pn_bottom, 8, 39, cb_types);
    btn_ok = Make<ui::TButton>("btn_ok", pn_bottom, ButtonLeft, 4, 75, 25);
    btn_ok->SetCaption("&Ok");
    btn_ok->SetDefault(true);
    btn_cancel = Make<ui::TButton>("btn_cancel", pn_bottom, ButtonLeft, 33, 75, 25);
    btn_cancel->SetCaption("Cancel");
    btn_cancel->SetCancel(true);
    btn_cancel->SetModalResult(ui::mrCancel);

    lv_objects = Make<ui::TListView>("lv_objects", this, 0, TopH, ClientW, ClientH - TopH - BottomH);
    // alClient makes the list fill the space between the two panels.
    lv_objects->SetAlign(ui::alClient);
    lv_objects->SetViewStyle(ui::vsReport);
    lv_objects->SetReadOnly(true);
    lv_objects->SetHideSelection(false);
    ui::TListColumn* Column = lv_objects->Columns()->Add();
    Column->SetCaption("Object Name");
    Column->SetWidth(400);

    // Each handler is a lambda capturing this, so it may fire only while the form's members exist.
    OnCreate = [this](rtl::TObject*) { FormCreate(); };
    OnShow = [this](rtl::TObject*) { FormShow(); };
    OnActivate = [this](rtl::TObject*) { FormActivate(); };
    cb_databases->OnChange = [this](rtl::TObject*) { DatabaseChange(); };
    cb_types->OnChange = [this](rtl::TObject*) { TypeChange(); };
    lv_objects->OnClick = [this](rtl::TObject*) { ListClick(); };
    lv_objects->OnDblClick = [this](rtl::TObject*) { ListDblClick(); };
    btn_ok->OnClick = [this](rtl::TObject*) { OkClick(); };
    btn_cancel->OnClick = [this](rtl::TObject*) { CancelClick(); };
    btn_list->OnClick = [this](rtl::TObject*) { ListButtonClick(); };
    btn_details->OnClick = [this](rtl::TObject*) { DetailsButtonClick(); };
    SetActiveControl(lv_objects);
    // This is called last, after all the handlers are assigned. FNames exists only once FormCreate
    // has run, and TypeChange relies on it.
    AfterConstruction();
}

TCTLibF_Open::~TCTLibF_Open() {
    // The controls go with the form's base: none of their events may reach
    // members that are gone by then.
    cb_databases->OnChange = nullptr;
    cb_types->OnChange = nullptr;
    lv_objects->OnClick = nullptr;
    lv_objects->OnDblClick = nullptr;
    OnActivate = nullptr;
}

// FNames lives as long as the form. Each TypeChange clears and refills it.
void TCTLibF_Open::FormCreate() { FNames = std::make_unique<rtl::TStringList>(); }

void TCTLibF_Open::FormShow() {
    e_object_name->SetText("");
    // The database box is refilled from the lister on each show. Listing runs for the box's
    // current text, with the kind Execute already put in cb_types.
    cb_databases->Items()->Assign(info->GetDatabases());
    DatabaseChange();
}

void TCTLibF_Open::FormActivate() {
    // Only the first activation: a message box over the form reactivates it,
    // and must neither reset the user's database nor list again.
    if (FActivated) return;
    FActivated = true;
    const int Index = cb_databases->Items()->IndexOf(FInitialDatabase);
    // The initial database is selected if present, else the first entry, else none. With items {a,
    // b}, "b" gives 1, "x" gives 0, and an empty box gives -1.
    cb_databases->SetItemIndex(Index >= 0 ? Index : (cb_databases->Items()->Count() > 0 ? 0 : -1));
    // The list is rebuilt for the database just selected.
    DatabaseChange();
    // The inside of the list view: its frame would add a horizontal scroll bar.
    lv_objects->Columns()->Items(0)->SetWidth(lv_objects->ClientWidth());
}

void TCTLibF_Open::DatabaseChange() {
    info->SetSelectDb(cb_databases->Text());
    TypeChange();
}

void TCTLibF_Open::TypeChange() {
    // The prefix setting is applied before every listing, so the names follow it.
    info->SetPrefixObjWithOwner(FPrefixWithOwner);
    FNames->Clear();
    lv_objects->Items()->BeginUpdate();
    // Both the names and the view are emptied first. A listing that returns null then leaves an
    // empty list, not the last kind's names.
    lv_objects->Items()->Clear();
    lv_objects->Items()->EndUpdate();
    if (rtl::TStringList* Listed = RunDlgObjectListing(*info, cb_types->Text())) FNames->Assign(Listed);
    lv_objects->Items()->BeginUpdate();
    // Each name becomes one item, in the order RunDlgObjectListing gave.
    for (int I = 0; I < FNames->Count(); ++I) lv_objects->Items()->Add()->SetCaption(FNames->Strings(I));
    lv_objects->Items()->EndUpdate();
}

void TCTLibF_Open::ListClick() {
    ui::TListItem* Item = lv_objects->Selected();
    if (!Item) return;
    e_object_name->SetText(Item->Caption());
    // The database is the one in the box at click time, not the one at show time.
    FChosenObject = Item->Caption();
    FChosenDatabase = cb_databases->Text();
}

void TCTLibF_Open::ListDblClick() {
    // With nothing selected, a double click or Ok does nothing and the dialog stays open.
    if (!lv_objects->Selected()) return;
    ListClick();
    SetModalResult(ui::mrOk);
}

// The edit's text is never read. Only a selected list item sets the choice.
void TCTLibF_Open::OkClick() { ListDblClick(); }

void TCTLibF_Open::CancelClick() {
    // The choice is emptied here. btn_cancel also carries mrCancel as its own modal result.
    FChosenObject.clear();
    FChosenDatabase.clear();
    SetModalResult(ui::mrCancel);
}

void TCTLibF_Open::ListButtonClick() {
    // The two check buttons are kept opposite. Clicking List puts it down and Details up, and
    // DetailsButtonClick mirrors this.
    btn_details->SetDown(!btn_list->Down());
    lv_objects->SetViewStyle(ui::vsList);
}

void TCTLibF_Open::DetailsButtonClick() {
    btn_list->SetDown(!btn_details->Down());
    lv_objects->SetViewStyle(ui::vsReport);
}

// ---- The dialog component ------------------------------------------------------------------

bool TCTObjSelectDialog::Execute() {
    // The form has no owner and is freed by the unique_ptr when Execute returns.
    std::unique_ptr<TCTLibF_Open> Form(new TCTLibF_Open(nullptr));
    TCTLibObjInfo* Info = Form->info;
    Info->SetDatabase(Database());
    Info->SetDbName(DbName());
    Info->SetSelectDb(SelectDb());
    Info->SetExecCursor(ExecCursor());
    Info->SetMonitor(Monitor());
    Info->SetMsgDialogs(MsgDialogs());
    Info->SetShowDbMessages(ShowDbMessages());
    Info->SetUseExecCursor(UseExecCursor());
    // The message and error handlers are passed on, so the lister's reports reach this component's
    // handlers.
    Info->OnDbError = OnDbError;
    Info->AfterDbError = AfterDbError;
    Info->OnDbMessage = OnDbMessage;
    Info->AfterDbMessage = AfterDbMessage;
    Form->SetCaption(Title());
    // This database is picked at the form's first activation.
    Form->SetInitialDatabase(SelectDb());
    // The kinds are filled before ShowModal, so the listing at show and activation uses the
    // selected kind.
    for (const std::string& Caption : DlgObjectTypeCaptions(ObjTypes())) Form->cb_types->Items()->Add(Caption);
    const int Count = Form->cb_types->Items()->Count();
    // An in-range ObjectTypeIndex is kept. Otherwise the first kind is selected, or none if empty:
    // with 3 kinds, index 5 gives 0.
    Form->cb_types->SetItemIndex(ObjectTypeIndex() >= 0 && ObjectTypeIndex() < Count ? ObjectTypeIndex()
                                 : Count > 0                                          ? 0
                                                                                      : -1);
    Form->SetPrefixWithOwner(PrefixObjWithOwner());
    // mrOk comes only from ListDblClick with a selected item, so a true result always has a chosen
    // object.
    const bool Chosen = Form->ShowModal() == ui::mrOk;
    // On cancel or close, both names are set empty.
    FObjectName = Chosen ? Form->ChosenObject() : std::string();
    FDatabaseName = Chosen ? Form->ChosenDatabase() : std::string();
    return Chosen;
}

} // namespace tarnix
