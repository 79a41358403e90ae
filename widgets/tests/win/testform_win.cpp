// A hidden form to own components in tests.
#include "testform.h"

#include "ui/win/forms.h"

namespace widgets::testing {

namespace {
class TStateTestForm : public ui::TForm {
public:
    using ui::TForm::TForm;
};
} // namespace

rtl::TComponent* NewTestForm() { return new TStateTestForm(nullptr); }

} // namespace widgets::testing
