// The server-to-server bulk copy against two embedded servers.
#include <gtest/gtest.h>

#include "bulk/serverbulk.h"
#include "bulk_fixture.h"

namespace {
} // namespace
