// app/filepage.h — the "File" page: a data file copied into a table (In) or a
// table into a data file (Out) with bulk_file over the connection db, in the
// format Character or None (terminators of the user's choice).
#pragma once
#include "app/copypage.h"
#include "bulk/filebulk.h"
#include "widgets/win/combobox.h"

namespace tarnix {

class TFilePage : public TCopyPage {
public:
    explicit TFilePage(TMainForm& AForm);

    ui::TLabel* lab_datafile;
    widgets::TO32FlexEdit* e_datafile;
    ui::TLabel* lab_tablename;
    widgets::TO32FlexEdit* e_tablename;
    ui::TLabel* lab_direction;
    widgets::TOvcComboBox* cmb_direction;
    ui::TGroupBox* GroupBox1;
    ui::TLabel* lab_format;
    widgets::TOvcComboBox* cmb_format;
    ui::TLabel* lab_fieldterminator;
    widgets::TO32FlexEdit* e_fieldterminator;
    ui::TLabel* lab_rowterminator;
    widgets::TO32FlexEdit* e_rowterminator;
    ui::TBitBtn* btn_connect;
    ui::TBitBtn* btn_copy;
    ui::TLabel* lab_files_dbname;
    TCTLibDatabase* db;
    TCTLibBulk* bulk_file;
    ui::TAction* a_files_start;   // StartAction()
    ui::TAction *a_files_connect, *a_files_disconnect;

    void Lock(bool Free) override;
    std::vector<const char*> StoredProperties() const override;
    void RestoreOptions(widgets::TOvcIniFileStore& Store) override;
    void SaveOptions(widgets::TOvcIniFileStore& Store) const override;
    void Restored() override;

protected:
    bool CheckEntries() override;
    void SetUpCopy() override;
    int ShownCount() const override;
    std::string AboutCopy() const override;

private:
    void DataFileButtonClick();
    // The terminators can be edited in the format None only.
    void FormatChange();
};

} // namespace tarnix
