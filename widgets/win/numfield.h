// widgets/win/numfield.h — the numeric entry field: one number of a chosen type edited
// calculator style through a numeric picture (digits come in at the right, the sign
// toggles), converted to and from the typed value and checked against its range.
#pragma once
#include "widgets/numentry.h"
#include "widgets/win/picture.h"

namespace widgets {

enum TNumericDataType {
    nftLongInt, nftWord, nftInteger, nftByte, nftShortInt, nftReal, nftExtended, nftDouble, nftSingle, nftComp
};

class TOvcCustomNumericField : public TOvcPictureBase {
public:
    explicit TOvcCustomNumericField(rtl::TComponent* AOwner);

    TNumericDataType DataType() const { return FNumericType; }
    void SetDataType(TNumericDataType Value);
    const std::string& PictureMask() const { return FPictureMask; }
    void SetPictureMask(const std::string& Value);
    void Assign(rtl::TPersistent* Source) override;

    // The value as a floating-point number (any numeric type); 0 on an error.
    rtl::Extended AsFloat();
    void SetAsFloat(rtl::Extended Value);

    void MoveCaretToEnd() override;
    void MoveCaretToStart() override;
    void MoveCaret(int Pos) override { (void)Pos; }
    std::string GetDisplayString() override;
    rtl::Word TransferData(void* Data, int Direction) override;
    rtl::Word ValidateField() override;
    std::string GetStrippedText() override { return StripText(FEditText); }

    // The digit string of the entry (for tests and the caret).
    const TNumericEntry& Entry() const { return FEntry; }

protected:
    void CreateParams(ui::TCreateParams& Params) override;
    void CreateWnd() override;
    void PerformEdit(rtl::Word Cmd, char Ch, std::intptr_t LParam) override;
    // Every key merges the digit string into the whole picture, so the text keeps its
    // currency and separators while the user edits it.
    void PreEdit() override {}
    void PostEdit() override {}
    void IncreaseValueBy(bool Wrap, double Delta) override;
    bool ShowsWhole(const void* Data) override;

private:
    void SetupEntry();
    void Rebuild();                 // digit string into the mask
    std::string TextOf(const TNumericEntry& Entry) const;   // the field's text for a digit string
    std::string StripText(const std::string& Text) const;   // the number in such a text
    bool EnterChar(char Ch);
    // The field's text read as a number (code 257 when it is none), and then checked
    // against the range (code 256).
    bool ReadNumber(const std::string& Stripped, TEfValue& Value, rtl::Word& Code);
    bool ConvertText(TEfValue& Value, rtl::Word& Code);
    std::string NumberText(const TEfValue& Value);   // the value as digits
    // Whether the picture shows a number's text ("-12.5") whole, sign included: the text
    // the field would hold reads back as the same number.
    bool ShowsNumber(const std::string& Number);
    // The lowest and the highest number the picture shows whole.
    void PictureEnds(rtl::Extended& Lo, rtl::Extended& Hi);
    TNumericDataType FNumericType = nftLongInt;
    std::string FPictureMask = "iiiiiiiiiii";
    bool FCreatedOnce = false;
    TNumericEntry FEntry;
    bool FEntering = false;
};

// The published numeric field.
class TOvcNumericField : public TOvcCustomNumericField {
public:
    using TOvcCustomNumericField::TOvcCustomNumericField;
};

// The default picture of a numeric type.
std::string DefaultNumericMask(TNumericDataType Type);

} // namespace widgets
