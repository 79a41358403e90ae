// widgets/win/caret.h — the caret of the entry controls: its appearance (TOvcCaret) and
// its display in a control's window (TOvcSingleCaret, and TOvcCaretPair with an insert
// and an overwrite caret).
#pragma once
#include <functional>

#include "ui/win/controls.h"
#include "ui/win/graphics.h"

namespace widgets {

enum TOvcCaretShape { csBlock, csHalfBlock, csVertLine, csHorzLine, csCustom, csBitmap };
enum TOvcCaretAlign { caLeft, caTop, caRight, caBottom, caCenter };

// A caret's look, shared by reference count between the carets that show it.
class TOvcCaret : public rtl::TPersistent {
public:
    TOvcCaret();
    ~TOvcCaret() override;

    TOvcCaretShape Shape() const { return FShape; }
    void SetShape(TOvcCaretShape Value);
    TOvcCaretAlign Align() const { return FAlign; }
    void SetAlign(TOvcCaretAlign Value);
    rtl::Word BlinkTime() const { return FBlinkTime; }   // 0: the platform's
    void SetBlinkTime(rtl::Word Value);
    int CaretHeight() const { return FCaretHeight; }
    void SetCaretHeight(int Value);   // values below 1 are ignored
    int CaretWidth() const { return FCaretWidth; }
    void SetCaretWidth(int Value);
    bool IsGray() const { return FIsGray; }
    void SetIsGray(bool Value);
    ui::TBitmap* Bitmap() { return &FBitmap; }
    void SetBitmap(ui::TBitmap* Value);
    int BitmapHotSpotX() const { return FHotSpotX; }
    void SetBitmapHotSpotX(int Value);
    int BitmapHotSpotY() const { return FHotSpotY; }
    void SetBitmapHotSpotY(int Value);
    void Assign(rtl::TPersistent* Source) override;

    // ---- Sharing: each holder references the caret and releases it when done; the last
    // release frees it. One change callback, which belongs to one holder.
    int RefCount() const { return FRefCount; }
    void Reference() { ++FRefCount; }
    // Clears the callback when Holder set it (so a freed holder is never called back).
    void Release(const void* Holder);
    void SetOnChange(const void* Holder, std::function<void()> Callback);
    void ClearOnChange() { FOnChange = nullptr; FChangeHolder = nullptr; }
    const void* ChangeHolder() const { return FChangeHolder; }

private:
    void Changed();
    TOvcCaretShape FShape = csVertLine;
    TOvcCaretAlign FAlign = caLeft;
    rtl::Word FBlinkTime = 0;
    int FCaretHeight = 10;
    int FCaretWidth = 2;
    bool FIsGray = false;
    ui::TBitmap FBitmap;
    int FHotSpotX = 0, FHotSpotY = 0;
    int FRefCount = 0;
    std::function<void()> FOnChange;
    const void* FChangeHolder = nullptr;
};

// The platform caret calls, replaceable so that tests can watch them.
struct TCaretApi {
    std::function<BOOL(HWND, HBITMAP, int, int)> CreateCaret = ::CreateCaret;
    std::function<BOOL()> DestroyCaret = ::DestroyCaret;
    std::function<BOOL(HWND)> ShowCaret = ::ShowCaret;
    std::function<BOOL(HWND)> HideCaret = ::HideCaret;
    std::function<BOOL(int, int)> SetCaretPos = ::SetCaretPos;
    std::function<UINT()> GetCaretBlinkTime = ::GetCaretBlinkTime;
    std::function<BOOL(UINT)> SetCaretBlinkTime = ::SetCaretBlinkTime;
};
TCaretApi& CaretApi();

constexpr int kCaretOffWindow = 0x7FFFFFFF;

class TOvcSingleCaret : public rtl::TPersistent {
public:
    explicit TOvcSingleCaret(ui::TWinControl* AOwner);
    ~TOvcSingleCaret() override;

    ui::TWinControl* Owner() const { return FOwner; }
    TOvcCaret* Caret() const { return FCaret; }
    // Links another caret in (shared, not copied); the current one is released.
    void SetCaret(TOvcCaret* Value);

    int CellHeight() const { return FCellHeight; }
    void SetCellHeight(int Value);   // values below 1 are ignored
    int CellWidth() const { return FCellWidth; }
    void SetCellWidth(int Value);
    bool Linked() const { return FLinked; }
    // Linking needs the owner's window; without one Linked stays False.
    void SetLinked(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    ui::TPoint Position() const { return FPosition; }
    // A negative coordinate is off the window.
    void SetPosition(ui::TPoint Value);
    ui::TPoint Offset() const { return FOffset; }
    // Unlink, fit the caret to the cell again, link again when it was linked.
    void Reinit();

protected:
    // Puts a caret in (referenced, its change callback ours) and re-initialises.
    void LinkCaret(TOvcCaret* Value);
    void FitCaretToCell();
    void SetPlatformPosition();

    ui::TWinControl* FOwner;
    TOvcCaret* FCaret = nullptr;
    int FCellHeight = 10;
    int FCellWidth = 10;
    bool FLinked = false;
    bool FVisible = false;
    ui::TPoint FPosition{0, 0};
    ui::TPoint FOffset{0, 0};
    rtl::Word FSavedBlinkTime = 0;
};

class TOvcCaretPair : public TOvcSingleCaret {
public:
    explicit TOvcCaretPair(ui::TWinControl* AOwner);
    ~TOvcCaretPair() override;

    bool InsertMode() const { return FInsertMode; }
    void SetInsertMode(bool Value);
    TOvcCaret* InsertCaret() const { return FInsCaret; }
    void SetInsertCaret(TOvcCaret* Value);
    TOvcCaret* OverwriteCaret() const { return FOvrCaret; }
    void SetOverwriteCaret(TOvcCaret* Value);

private:
    void Replace(TOvcCaret*& Slot, TOvcCaret* Value, bool Active);
    bool FInsertMode = true;
    TOvcCaret* FInsCaret = nullptr;
    TOvcCaret* FOvrCaret = nullptr;
};

} // namespace widgets
