// app/image.cpp — the picture control.
#include "app/image.h"

namespace tarnix {

TImage::TImage(rtl::TComponent* AOwner) : ui::TGraphicControl(AOwner) { SetBounds(0, 0, 32, 32); }

// Keeps the control's position but takes the bitmap's size, then repaints.
void TImage::LoadFromResource(const std::string& ResName) {
    FPicture->LoadFromResourceName(GetModuleHandleA(nullptr), ResName);
    SetBounds(Left(), Top(), FPicture->Width(), FPicture->Height());
    Invalidate();
}

void TImage::Paint() {
    // A picture that holds nothing draws nothing.
    if (!FPicture->Empty()) Canvas()->Draw(0, 0, FPicture.get());
}

} // namespace tarnix
