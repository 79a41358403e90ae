// app/image.h — a picture on a form: draws its bitmap at its top-left corner
// (the about box's logo; hidden ones hold the page buttons' glyphs).
#pragma once
#include <memory>
#include <string>

#include "ui/win/controls.h"
#include "ui/win/graphics.h"

namespace tarnix {

class TImage : public ui::TGraphicControl {
public:
    explicit TImage(rtl::TComponent* AOwner);
    ui::TBitmap* Picture() { return FPicture.get(); }
    // Loads a bitmap of the program's resources and takes its size.
    void LoadFromResource(const std::string& ResName);

protected:
    void Paint() override;

private:
    std::unique_ptr<ui::TBitmap> FPicture = std::make_unique<ui::TBitmap>();
};

} // namespace tarnix
