// widgets/tests/testform.h — a form to own components in tests: a real form on the
// windows build, a component registered as a form on the headless one.
#pragma once
#include "rtl/classes.h"

namespace widgets::testing {

rtl::TComponent* NewTestForm();

} // namespace widgets::testing
