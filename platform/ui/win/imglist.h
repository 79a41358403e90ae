// ui/win/imglist.h — image lists over the common controls' image lists.
#pragma once
#include "ui/win/winapi.h"

#include <functional>
#include <vector>

#include "rtl/classes.h"
#include "ui/win/graphics.h"

namespace ui {

class TCustomImageList : public rtl::TComponent {
public:
    explicit TCustomImageList(rtl::TComponent* AOwner);
    ~TCustomImageList() override;

    int Width() const { return FWidth; }
    void SetWidth(int Value);      // clears the list
    int Height() const { return FHeight; }
    void SetHeight(int Value);     // clears the list
    int Count() const;
    HIMAGELIST Handle();

    // Adds the images in Image (as many as fit side by side); returns the index of the first.
    int Add(TBitmap* Image, TBitmap* Mask);
    // Adds with MaskColor shown as see-through.
    int AddMasked(TBitmap* Image, TColor MaskColor);
    void Delete(int Index);
    void Clear();
    void Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled = true);
    // Draws the image stretched into Rect (small icons from larger images).
    void StretchDraw(TCanvas* Canvas, const TRect& Rect, int Index);
    void GetBitmap(int Index, TBitmap* Image);

    rtl::TNotifyEvent OnChange;
    // Everyone who shows images of this list hears of changes.
    void RegisterChanges(rtl::TObject* Client, rtl::TNotifyEvent OnChanged);
    void UnRegisterChanges(rtl::TObject* Client);

protected:
    void Change();

private:
    void Recreate();
    int FWidth = 16, FHeight = 16;
    HIMAGELIST FHandle = nullptr;
    std::vector<std::pair<rtl::TObject*, rtl::TNotifyEvent>> FClients;
};

class TImageList : public TCustomImageList {
public:
    explicit TImageList(rtl::TComponent* AOwner) : TCustomImageList(AOwner) {}
};

} // namespace ui
