// ui/win/imglist.cpp — image lists.
#include "ui/win/imglist.h"

#include <algorithm>

#include "rtl/sysutils.h"

namespace ui {

TCustomImageList::TCustomImageList(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}

// The handle may never have been created, since Handle() makes it lazily, so only an existing list
// is destroyed.
TCustomImageList::~TCustomImageList() {
    if (FHandle) ImageList_Destroy(FHandle);
}

// Throws away any existing list with all its images and makes an empty one at the current size;
// this is why SetWidth and SetHeight empty the list.
void TCustomImageList::Recreate() {
    if (FHandle) ImageList_Destroy(FHandle);
    FHandle = ImageList_Create(FWidth, FHeight, ILC_COLOR24 | ILC_MASK, 4, 4);
}

// Creates the list on first use; Count() does not, and reports 0 while no handle exists.
HIMAGELIST TCustomImageList::Handle() {
    if (!FHandle) Recreate();
    return FHandle;
}

void TCustomImageList::SetWidth(int Value) {
    if (FWidth == Value) return;
    FWidth = Value;
    Recreate();
    Change();
}

void TCustomImageList::SetHeight(int Value) {
    if (FHeight == Value) return;
    FHeight = Value;
    Recreate();
    Change();
}

int TCustomImageList::Count() const { return FHandle ? ImageList_GetImageCount(FHandle) : 0; }

int TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) {
    if (!Image) return -1;
    // The index the first new image will get: with 3 images in a 16-wide list, adding a 48-wide
    // strip stores 3 images at indexes 3, 4 and 5 and returns 3.
    int First = Count();
    // The bitmap must be out of any DC for the image list to read it.
    TBitmap Copy;
    Copy.Assign(Image);
    HBITMAP MaskCopy = nullptr;
    // MC must outlive the ImageList_Add call because MaskCopy is its handle.
    TBitmap MC;
    if (Mask) {
        MC.Assign(Mask);
        MaskCopy = MC.Handle();
    }
    int R = ImageList_Add(Handle(), Copy.Handle(), MaskCopy);
    // On failure nothing is notified; Change runs only after a successful add.
    if (R < 0) throw rtl::EInvalidOperation("Failed to add image to image list");
    Change();
    return First;
}

int TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
    if (!Image) return -1;
    int First = Count();
    TBitmap Copy;
    Copy.Assign(Image);
    // clDefault takes the image's own transparent color as the see-through color.
    COLORREF C = ColorToRGB(MaskColor == clDefault ? Image->TransparentColor() : MaskColor);
    int R = ImageList_AddMasked(Handle(), Copy.Handle(), C);
    if (R < 0) throw rtl::EInvalidOperation("Failed to add image to image list");
    Change();
    return First;
}

void TCustomImageList::Delete(int Index) {
    // Unlike Draw, StretchDraw and GetBitmap, which return silently, a bad index here throws.
    if (Index < 0 || Index >= Count()) throw rtl::EInvalidOperation("Invalid image list index");
    ImageList_Remove(FHandle, Index);
    Change();
}

void TCustomImageList::Clear() {
    // Index -1 removes every image; clients are notified even when no list was ever created.
    if (FHandle) ImageList_Remove(FHandle, -1);
    Change();
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled) {
    if (Index < 0 || Index >= Count()) return;
    ImageList_DrawEx(FHandle, Index, Canvas->Handle(), X, Y, 0, 0, CLR_NONE, CLR_NONE,
                     ILD_TRANSPARENT | (Enabled ? 0 : ILD_BLEND50));
}

void TCustomImageList::StretchDraw(TCanvas* Canvas, const TRect& Dest, int Index) {
    if (Index < 0 || Index >= Count()) return;
    TBitmap Tmp;
    // Draws at native size onto a fuchsia background and then makes fuchsia transparent, so the
    // stretched copy leaves the unpainted pixels see-through (image pixels that are themselves
    // fuchsia vanish too).
    Tmp.SetSize(FWidth, FHeight);
    Tmp.Canvas()->Brush()->SetColor(clFuchsia);
    Tmp.Canvas()->FillRect(Rect(0, 0, FWidth, FHeight));
    ImageList_Draw(FHandle, Index, Tmp.Canvas()->Handle(), 0, 0, ILD_TRANSPARENT);
    Tmp.SetTransparentColor(clFuchsia);
    Tmp.SetTransparent(true);
    Canvas->StretchDraw(Dest, &Tmp);
}

void TCustomImageList::GetBitmap(int Index, TBitmap* Image) {
    if (!Image || Index < 0 || Index >= Count()) return;
    Image->SetSize(FWidth, FHeight);
    // Transparent areas of the image come out white in the copy.
    Image->Canvas()->Brush()->SetColor(clWhite);
    Image->Canvas()->FillRect(Rect(0, 0, FWidth, FHeight));
    ImageList_Draw(FHandle, Index, Image->Canvas()->Handle(), 0, 0, ILD_NORMAL);
}

void TCustomImageList::RegisterChanges(rtl::TObject* Client, rtl::TNotifyEvent OnChanged) {
    // Registering the same client twice makes it hear each change twice; UnRegisterChanges drops
    // every entry for the client.
    FClients.emplace_back(Client, std::move(OnChanged));
}

void TCustomImageList::UnRegisterChanges(rtl::TObject* Client) {
    FClients.erase(std::remove_if(FClients.begin(), FClients.end(), [Client](auto& P) { return P.first == Client; }),
                   FClients.end());
}

void TCustomImageList::Change() {
    // Iterates a copy so a handler may register or unregister clients during the notification;
    // clients hear the change before OnChange.
    for (auto& C : std::vector<std::pair<rtl::TObject*, rtl::TNotifyEvent>>(FClients))
        if (C.second) C.second(this);
    if (OnChange) OnChange(this);
}

} // namespace ui
