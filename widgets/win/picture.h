// widgets/win/picture.h — TOvcPictureBase: an entry field that edits its text through a
// picture mask (picmask.h): literals stay put, the caret stops only on positions that take
// input, and every typed or merged character passes the field's character check. With
// the mask "X" every position takes any character: a plain text field.
#pragma once
#include "widgets/picmask.h"
#include "widgets/win/efield.h"

namespace widgets {

class TOvcPictureBase : public TOvcBaseEntryField {
public:
    explicit TOvcPictureBase(rtl::TComponent* AOwner);

    const std::string& Mask() const { return FMask; }
    // A new picture; the value is kept. EInvalidPictureMask for an empty one.
    void SetPictureMask(const std::string& Value);
    // The field's data type code (efvalue.h); ranges become the type's defaults.
    void SetFieldType(rtl::Byte Code);

    bool ValidateContents(bool ReportError) override;
    void MoveCaretToEnd() override;
    void MoveCaretToStart() override;
    int FirstEditPosition() override;
    bool IsEmpty() override;
    std::string GetDisplayString() override;
    void AdjustOptions() override;
    void MoveCaret(int Pos) override;
    rtl::Word TransferData(void* Data, int Direction) override;
    rtl::Word ValidateField() override;
    std::string GetStrippedText() override;

protected:
    void CreateWnd() override;
    void PerformEdit(rtl::Word Cmd, char Ch, std::intptr_t LParam) override;
    void SetEditText(const std::string& Text) override;
    void WndProc(ui::TMessage& Message) override;
    // While the user edits a mask with '$' or ',' positions the text holds only the sign,
    // digits and decimal point (TPictureMask::RemoveFloating); leaving merges it back.
    void PreEdit() override;
    void PostEdit() override;
    // A number shows whole when the text merged into the picture reads back as it.
    bool ShowsWhole(const void* Data) override;

    // The engine's view of this field's mask.
    TPictureMask Picture() const;
    std::string MergeValue(const std::string& Value) const;
    // A value as the field holds it: merged, and in its editing form during an edit.
    std::string FieldText(const std::string& Value) const;
    void UpdateMap();                  // FMap (and the editing mask) for the text's form
    bool IsEditable(int Pos) const;
    int NextEditable(int Pos) const;   // Pos itself when editable; the end when none
    int PrevEditable(int Pos) const;   // -1 when none
    int PositionAt(int X);             // the character under a client x
    void DeleteRange(int Start, int End);
    bool InsertChar(char Ch);
    std::vector<rtl::Byte> FMap;
    bool FPureText = false;
    bool FHasDecimal = false;
    bool FEditing = false;     // the text is in its editing form
    std::string FEditMask;     // the mask character of each position while editing

private:
    int FAnchor = 0;   // the fixed end of a selection being extended
};

} // namespace widgets
