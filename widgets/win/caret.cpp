// widgets/win/caret.cpp — TOvcCaret, TOvcSingleCaret and TOvcCaretPair.
#include "widgets/win/caret.h"

#include "rtl/typinfo.h"

using namespace rtl;

namespace widgets {

// The caret's look (TOvcCaret) is a reference-counted object that several holders can share, and
// each setter reports a real change through one callback belonging to one holder. TOvcSingleCaret
// references one look and registers its own Reinit as that callback. It fits the look's size and
// offset to its cell, then creates the platform caret in the owner's window through the CaretApi
// table, a function-local static made on first use. Reinit unlinks, refits and relinks, so a
// change of look or cell size rebuilds the platform caret. TOvcCaretPair keeps an insert and an
// overwrite look and links the one that matches the insert mode.
TCaretApi& CaretApi() {
    static TCaretApi Api;
    return Api;
}

// ---- TOvcCaret

TOvcCaret::TOvcCaret() = default;
TOvcCaret::~TOvcCaret() = default;

void TOvcCaret::Changed() {
    if (FOnChange) {
        // The copy keeps the running callback alive: Reinit reaches FitCaretToCell, which calls
        // ClearOnChange and would otherwise destroy this std::function while it runs.
        const auto Callback = FOnChange;   // the callback may replace itself
        Callback();
    }
}

void TOvcCaret::SetShape(TOvcCaretShape Value) {
    if (Value == FShape) return;
    FShape = Value;
    // Each shape brings its default alignment. Line shapes force their thin side to 2. csBitmap
    // takes the bitmap's size. csCustom keeps the current sizes.
    switch (Value) {
    case csBlock: FAlign = caLeft; break;
    case csHalfBlock: FAlign = caBottom; break;
    case csVertLine:
        FAlign = caLeft;
        FCaretWidth = 2;
        break;
    case csHorzLine:
        FAlign = caBottom;
        FCaretHeight = 2;
        break;
    case csBitmap:
        // An empty bitmap (width or height 0) leaves the previous size in place.
        if (FBitmap.Width() >= 1) FCaretWidth = FBitmap.Width();
        if (FBitmap.Height() >= 1) FCaretHeight = FBitmap.Height();
        break;
    case csCustom: break;
    }
    Changed();
}

void TOvcCaret::SetAlign(TOvcCaretAlign Value) {
    if (Value == FAlign) return;
    FAlign = Value;
    Changed();
}

void TOvcCaret::SetBlinkTime(Word Value) {
    if (Value == FBlinkTime) return;
    FBlinkTime = Value;
    Changed();
}

void TOvcCaret::SetCaretHeight(int Value) {
    if (Value < 1 || Value == FCaretHeight) return;
    FCaretHeight = Value;
    Changed();
}

void TOvcCaret::SetCaretWidth(int Value) {
    if (Value < 1 || Value == FCaretWidth) return;
    FCaretWidth = Value;
    Changed();
}

void TOvcCaret::SetIsGray(bool Value) {
    if (Value == FIsGray) return;
    FIsGray = Value;
    Changed();
}

void TOvcCaret::SetBitmap(ui::TBitmap* Value) {
    // No equality check here, so every call reports a change.
    FBitmap.Assign(Value);
    if (FShape == csBitmap) {
        if (FBitmap.Width() >= 1) FCaretWidth = FBitmap.Width();
        if (FBitmap.Height() >= 1) FCaretHeight = FBitmap.Height();
    }
    Changed();
}

void TOvcCaret::SetBitmapHotSpotX(int Value) {
    if (Value == FHotSpotX) return;
    FHotSpotX = Value;
    Changed();
}

void TOvcCaret::SetBitmapHotSpotY(int Value) {
    if (Value == FHotSpotY) return;
    FHotSpotY = Value;
    Changed();
}

void TOvcCaret::Assign(TPersistent* Source) {
    auto* S = dynamic_cast<TOvcCaret*>(Source);
    // Fields are copied directly rather than through the setters, so only one change is reported.
    // The reference count and the callback stay with this object.
    if (!S) return TPersistent::Assign(Source);
    FShape = S->FShape;
    FAlign = S->FAlign;
    FBlinkTime = S->FBlinkTime;
    FCaretHeight = S->FCaretHeight;
    FCaretWidth = S->FCaretWidth;
    FIsGray = S->FIsGray;
    FBitmap.Assign(&S->FBitmap);
    FHotSpotX = S->FHotSpotX;
    FHotSpotY = S->FHotSpotY;
    Changed();
}

void TOvcCaret::Release(const void* Holder) {
    // A holder going away must not stay the one called back.
    if (Holder && FChangeHolder == Holder) ClearOnChange();
    // At zero the caret frees itself, so the caller must not touch it after this call.
    if (--FRefCount <= 0) delete this;
}

void TOvcCaret::SetOnChange(const void* Holder, std::function<void()> Callback) {
    FChangeHolder = Holder;
    FOnChange = std::move(Callback);
}

// ---- TOvcSingleCaret

TOvcSingleCaret::TOvcSingleCaret(ui::TWinControl* AOwner) : FOwner(AOwner) { LinkCaret(new TOvcCaret); }

// The caret is hidden and the platform caret destroyed while FCaret is still valid. Then the
// reference is released with this as holder, so the freed holder's callback is cleared.
TOvcSingleCaret::~TOvcSingleCaret() {
    SetVisible(false);
    SetLinked(false);
    if (FCaret) FCaret->Release(this);
    FCaret = nullptr;
}

void TOvcSingleCaret::LinkCaret(TOvcCaret* Value) {
    if (!Value || Value == FCaret) return;
    TOvcCaret* Old = FCaret;
    // The new look is referenced before the old one is released, because that release may delete
    // the old look.
    Value->Reference();
    FCaret = Value;
    if (Old) Old->Release(this);
    // Taking the callback replaces any other holder's, so a shared look calls back only the holder
    // that linked it last.
    FCaret->SetOnChange(this, [this] { Reinit(); });
    Reinit();
}

void TOvcSingleCaret::SetCaret(TOvcCaret* Value) { LinkCaret(Value); }

void TOvcSingleCaret::SetCellHeight(int Value) {
    if (Value < 1 || Value == FCellHeight) return;
    FCellHeight = Value;
    Reinit();
}

void TOvcSingleCaret::SetCellWidth(int Value) {
    if (Value < 1 || Value == FCellWidth) return;
    FCellWidth = Value;
    Reinit();
}

void TOvcSingleCaret::Reinit() {
    const bool WasLinked = FLinked;
    SetLinked(false);
    // For example, changing the cell height while linked destroys the platform caret, resizes the
    // look and creates it again at the new size.
    FitCaretToCell();
    if (WasLinked) SetLinked(true);
}

void TOvcSingleCaret::FitCaretToCell() {
    TOvcCaret* C = FCaret;
    // The callback is cleared while the look is resized. Otherwise each setter's Changed would
    // re-enter Reinit. It is restored below.
    C->ClearOnChange();
    switch (C->Shape()) {
    case csBlock:
        C->SetCaretHeight(FCellHeight);
        C->SetCaretWidth(FCellWidth);
        break;
    case csHalfBlock:
        // For a cell height of 1 this gives 0, which SetCaretHeight ignores, so the previous
        // height stays.
        C->SetCaretHeight(FCellHeight / 2);
        C->SetCaretWidth(FCellWidth);
        break;
    case csVertLine: C->SetCaretHeight(FCellHeight); break;
    case csHorzLine: C->SetCaretWidth(FCellWidth); break;
    case csCustom:
    case csBitmap: break;
    }
    C->SetOnChange(this, [this] { Reinit(); });

    // For example, caCenter with a 10x16 cell and a 2x16 caret gives an offset of (4, 0). caBottom
    // with an 8x16 cell and an 8x2 caret gives (0, 14). The offset is negative when the caret is
    // larger than the cell.
    const int W = FCellWidth, H = FCellHeight, w = C->CaretWidth(), h = C->CaretHeight();
    ui::TPoint O{0, 0};
    switch (C->Align()) {
    case caLeft: O = {0, (H - h) / 2}; break;
    case caTop: O = {(W - w) / 2, 0}; break;
    case caRight: O = {W - w, (H - h) / 2}; break;
    case caBottom: O = {(W - w) / 2, H - h}; break;
    case caCenter: O = {(W - w) / 2, (H - h) / 2}; break;
    }
    // The hot spot is subtracted so that this point of the bitmap, not its corner, lands on the
    // aligned position.
    if (C->Shape() == csBitmap) O = {O.X - C->BitmapHotSpotX(), O.Y - C->BitmapHotSpotY()};
    if (O.X != FOffset.X || O.Y != FOffset.Y) {
        FOffset = O;
        if (FLinked) SetPlatformPosition();
    }
}

void TOvcSingleCaret::SetLinked(bool Value) {
    if (Value == FLinked) return;
    TCaretApi& Api = CaretApi();
    if (Value) {
        // Without a window handle the call returns silently and Linked stays false.
        if (!FOwner || !FOwner->HandleAllocated()) return;
        // The current blink time is saved so that unlinking can restore it.
        FSavedBlinkTime = static_cast<Word>(Api.GetCaretBlinkTime());
        HWND Wnd = FOwner->Handle();
        if (FCaret->Shape() == csBitmap)
            Api.CreateCaret(Wnd, FCaret->Bitmap()->Handle(), 0, 0);
        else
            Api.CreateCaret(Wnd, reinterpret_cast<HBITMAP>(static_cast<INT_PTR>(FCaret->IsGray() ? 1 : 0)),
                            FCaret->CaretWidth(), FCaret->CaretHeight());
        FLinked = true;
        // A newly created platform caret is hidden, so it is shown only when Visible is already
        // set.
        if (FVisible) Api.ShowCaret(Wnd);
        SetPlatformPosition();
        // A blink time of 0 keeps the platform's value.
        if (FCaret->BlinkTime() != 0 && FCaret->BlinkTime() != FSavedBlinkTime) Api.SetCaretBlinkTime(FCaret->BlinkTime());
    } else {
        // FLinked is cleared even without a window. The blink time and the platform caret are
        // touched only when the handle exists.
        FLinked = false;
        if (FOwner && FOwner->HandleAllocated()) {
            Api.SetCaretBlinkTime(FSavedBlinkTime);
            Api.DestroyCaret();
        }
    }
}

void TOvcSingleCaret::SetVisible(bool Value) {
    if (Value == FVisible) return;
    // The flag is recorded even while unlinked, so that a later SetLinked(true) shows the caret.
    FVisible = Value;
    if (FLinked && FOwner && FOwner->HandleAllocated()) {
        if (Value)
            CaretApi().ShowCaret(FOwner->Handle());
        else
            CaretApi().HideCaret(FOwner->Handle());
    }
}

void TOvcSingleCaret::SetPosition(ui::TPoint Value) {
    // For example, (-5, 3) becomes (kCaretOffWindow, 3).
    if (Value.X < 0) Value.X = kCaretOffWindow;
    if (Value.Y < 0) Value.Y = kCaretOffWindow;
    if (Value.X == FPosition.X && Value.Y == FPosition.Y) return;
    FPosition = Value;
    if (FLinked) SetPlatformPosition();
}

void TOvcSingleCaret::SetPlatformPosition() {
    // The sentinel is passed through unchanged. Adding the offset to it could overflow an int.
    const int X = FPosition.X == kCaretOffWindow ? kCaretOffWindow : FPosition.X + FOffset.X;
    const int Y = FPosition.Y == kCaretOffWindow ? kCaretOffWindow : FPosition.Y + FOffset.Y;
    CaretApi().SetCaretPos(X, Y);
}

// ---- TOvcCaretPair

TOvcCaretPair::TOvcCaretPair(ui::TWinControl* AOwner) : TOvcSingleCaret(AOwner) {
    FInsCaret = new TOvcCaret;
    FInsCaret->Reference();
    FOvrCaret = new TOvcCaret;
    FOvrCaret->Reference();
    // The overwrite look is a block and the insert look keeps the default vertical line.
    FOvrCaret->SetShape(csBlock);
    // Linking the insert look releases the look made by the base constructor, which frees it at
    // count 0. The insert look then holds two references: its slot's and the link's.
    SetCaret(FInsCaret);   // the base's own caret goes
}

TOvcCaretPair::~TOvcCaretPair() {
    // The linked look survives these releases through the base's reference, until the base
    // destructor unlinks it and releases it.
    FInsCaret->Release(this);
    FOvrCaret->Release(this);
    FInsCaret = FOvrCaret = nullptr;
}

void TOvcCaretPair::SetInsertMode(bool Value) {
    if (Value == FInsertMode) return;
    FInsertMode = Value;
    // Both looks stay referenced by their slots, so switching between them never frees either one.
    SetCaret(Value ? FInsCaret : FOvrCaret);
}

void TOvcCaretPair::Replace(TOvcCaret*& Slot, TOvcCaret* Value, bool Active) {
    if (!Value || Value == Slot) return;
    TOvcCaret* Old = Slot;
    Value->Reference();
    Slot = Value;
    if (Active) SetCaret(Value);
    // When the slot is active, SetCaret has already dropped Old's link reference and cleared its
    // callback, so this releases only the slot's reference. For example, an unshared active look
    // goes from 2 to 1 and then to 0, and is freed.
    Old->Release(Active ? nullptr : this);
}

void TOvcCaretPair::SetInsertCaret(TOvcCaret* Value) { Replace(FInsCaret, Value, FInsertMode); }
void TOvcCaretPair::SetOverwriteCaret(TOvcCaret* Value) { Replace(FOvrCaret, Value, !FInsertMode); }

namespace {
// The enum names are listed in declaration order, so each position matches its enumerator.
const auto CaretPublished = TPublished<TOvcCaret, TPersistent>("TOvcCaret")
    .Enum("Shape", &TOvcCaret::Shape, &TOvcCaret::SetShape,
          {"csBlock", "csHalfBlock", "csVertLine", "csHorzLine", "csCustom", "csBitmap"}, 0, "TOvcCaretShape")
    .Enum("Align", &TOvcCaret::Align, &TOvcCaret::SetAlign, {"caLeft", "caTop", "caRight", "caBottom", "caCenter"}, 0,
          "TOvcCaretAlign")
    .Int("BlinkTime", &TOvcCaret::BlinkTime, &TOvcCaret::SetBlinkTime)
    .Int("CaretHeight", &TOvcCaret::CaretHeight, &TOvcCaret::SetCaretHeight)
    .Int("CaretWidth", &TOvcCaret::CaretWidth, &TOvcCaret::SetCaretWidth)
    .Bool("IsGray", &TOvcCaret::IsGray, &TOvcCaret::SetIsGray)
    .Obj("Bitmap", &TOvcCaret::Bitmap, &TOvcCaret::SetBitmap)
    .Int("BitmapHotSpotX", &TOvcCaret::BitmapHotSpotX, &TOvcCaret::SetBitmapHotSpotX)
    .Int("BitmapHotSpotY", &TOvcCaret::BitmapHotSpotY, &TOvcCaret::SetBitmapHotSpotY);
} // namespace

} // namespace widgets
