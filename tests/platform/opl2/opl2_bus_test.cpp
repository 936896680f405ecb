// The bus view: address latch, data writes reaching the sink with their time, status reads,
// and the "none" backend.
#include "platform/opl2/opl2_bus.h"

#include <gtest/gtest.h>

#include <vector>

struct Seen {
    int64_t t;
    uint8_t reg, val;
    bool operator==(const Seen &) const = default;
};

static void record(void *ctx, int64_t t, uint8_t reg, uint8_t val) {
    static_cast<std::vector<Seen> *>(ctx)->push_back({t, reg, val});
}

TEST(Opl2Bus, DataWritesGoToTheLatchedRegister) {
    std::vector<Seen> seen;
    Opl2Bus bus;
    bus.sink = record;
    bus.sink_ctx = &seen;
    opl2_bus_write(bus, 0, 0xB0, 10);
    opl2_bus_write(bus, 1, 0x31, 20);
    opl2_bus_write(bus, 1, 0x11, 30); // the latch stays: same register again
    opl2_bus_write(bus, 0, 0xFF, 40); // any address is latched
    opl2_bus_write(bus, 1, 0x01, 50);
    std::vector<Seen> want = {{20, 0xB0, 0x31}, {30, 0xB0, 0x11}, {50, 0xFF, 0x01}};
    EXPECT_EQ(seen, want);
}

TEST(Opl2Bus, ReadsReturnStatusOrFF) {
    Opl2Bus bus;
    EXPECT_EQ(opl2_bus_read(bus, 0, 0), 0x06);
    EXPECT_EQ(opl2_bus_read(bus, 1, 0), 0xFF);
    opl2_bus_write(bus, 0, 0x02, 0); // timer writes reach the timers
    opl2_bus_write(bus, 1, 0xFF, 0);
    opl2_bus_write(bus, 0, 0x04, 0);
    opl2_bus_write(bus, 1, 0x01, 0);
    EXPECT_EQ(opl2_bus_read(bus, 0, 1000000), 0xC6);
}

TEST(Opl2Bus, NoneBackendAnswersNothing) {
    std::vector<Seen> seen;
    Opl2Bus bus;
    bus.backend = ChipBackend::none;
    bus.sink = record;
    bus.sink_ctx = &seen;
    opl2_bus_write(bus, 0, 0x04, 0);
    opl2_bus_write(bus, 1, 0x01, 0);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(opl2_bus_read(bus, 0, 1000000), 0xFF);
    EXPECT_EQ(opl2_bus_read(bus, 1, 1000000), 0xFF);
}
