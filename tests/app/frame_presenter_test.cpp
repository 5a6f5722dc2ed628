// Frames at 70 Hz while the guest runs, one out of frame_skip + 1 drawn and counted, and
// none when the backend shows no pictures or the adapter is in text mode.
#include <gtest/gtest.h>

#include "app/host_events.h"
#include "cpu/engine/run_stats.h"
#include "host/backend.h"
#include "devices/vga_adapter.h"

namespace {

// Calls present_frame_when_due with chosen millisecond times and checks its result, frame_count
// and the number of pictures the backend was asked to show. The fixture starts each test in mode
// 0x13 with the run clock at 1000 and a frame skip of 1. The backend, the adapter and frame_count
// are global, so they are put back after each test.
struct CountingBackend final : Backend {
    int presented = 0;
    const char* name() const override { return "counting"; }
    void poll_events() override {}
    void wait_events(int) override {}
    void present_frame() override { ++presented; }
};

class FramePresenterTest : public testing::Test {
protected:
    // The host keeps a pointer to this member, so TearDown must clear it before the fixture is
    // destroyed.
    CountingBackend backend;
    void SetUp() override
    {
        set_host_backend(&backend);
        adapter_reset();
        adapter_set_mode(0x13);
        frame_count = 0;
        start_run_clock(1000, 1);
    }
    void TearDown() override
    {
        set_host_backend(nullptr);
        adapter_reset();
        frame_count = 0;
    }
};

TEST_F(FramePresenterTest, OneFrameOutOfTwoAtSeventyHertz)
{
    EXPECT_FALSE(present_frame_when_due(1014));  // 0.98 periods
    EXPECT_FALSE(present_frame_when_due(1015));  // period 1: skipped
    EXPECT_FALSE(present_frame_when_due(1020));
    EXPECT_TRUE(present_frame_when_due(1029));   // period 2: drawn
    // The same millisecond again brings no new period, so the frame is not drawn twice.
    EXPECT_FALSE(present_frame_when_due(1029));
    EXPECT_EQ(backend.presented, 1);
    EXPECT_EQ(frame_count, 1u);
}

TEST_F(FramePresenterTest, OneSecondOfServicingDrawsThirtyFiveFrames)
{
    for (std::uint32_t now = 1000; now < 2000; ++now)
        present_frame_when_due(now);
    // At 1999, 999 * 70 / 1000 = 69.93, so 69 periods have passed and half of them, rounded down,
    // were drawn.
    EXPECT_EQ(frame_count, 34u);  // the 70th period falls on 2000
    present_frame_when_due(2000);
    EXPECT_EQ(frame_count, 35u);
}

TEST_F(FramePresenterTest, FrameSkipZeroDrawsEveryFrame)
{
    start_run_clock(1000, 0);
    EXPECT_TRUE(present_frame_when_due(1015));
    EXPECT_TRUE(present_frame_when_due(1029));
    EXPECT_EQ(frame_count, 2u);
}

TEST_F(FramePresenterTest, TextModeDrawsNothing)
{
    // The loop below reaches 1099, six whole periods, which would give three frames in mode 0x13.
    adapter_set_mode(3);
    for (std::uint32_t now = 1000; now < 1100; ++now)
        present_frame_when_due(now);
    EXPECT_EQ(frame_count, 0u);
    EXPECT_EQ(backend.presented, 0);
}

TEST_F(FramePresenterTest, HeadlessDrawsAndCountsNothing)
{
    set_host_backend(nullptr);
    for (std::uint32_t now = 1000; now < 1100; ++now)
        present_frame_when_due(now);
    EXPECT_EQ(frame_count, 0u);
}

}  // namespace
