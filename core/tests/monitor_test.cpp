// The SQL monitor packet: two digits of kind, then the text.
#include <gtest/gtest.h>

#include "core/monitor.h"

using namespace tarnix;

namespace {

TEST(MonitorPacket, KindCode) {
    struct Case {
        int Kind;
        const char* Text;
        const char* Expect;
    };
    const Case Cases[] = {
        {0, "Open-Client: ct_bind - Column Name : id", "00Open-Client: ct_bind - Column Name : id"},
        {3, "ExecSQL Execute: select 1", "03ExecSQL Execute: select 1"},
        {13, "Connected", "13Connected"},
        {14, "BEGIN TRAN ", "14BEGIN TRAN "},
        {123, "x", "12x"},   // a longer number is cut to two characters
        {7, "", "07"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Kind);
        EXPECT_EQ(MonitorPacket(C.Kind, C.Text), C.Expect);
    }
}

} // namespace
