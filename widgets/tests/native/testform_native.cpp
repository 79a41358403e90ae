// A stand-in form for the headless build: what the registry names a form is one.
#include "testform.h"

#include "rtl/typinfo.h"

namespace widgets::testing {

namespace {
class TCustomForm : public rtl::TComponent {
public:
    using rtl::TComponent::TComponent;
};
class TStateTestForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
};
const auto FormPublished = rtl::TPublished<TCustomForm, rtl::TComponent>("TCustomForm");
const auto TestFormPublished = rtl::TPublished<TStateTestForm, TCustomForm>("TStateTestForm");
} // namespace

rtl::TComponent* NewTestForm() { return new TStateTestForm(nullptr); }

} // namespace widgets::testing
