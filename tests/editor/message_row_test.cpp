// The message row's messages that stay until the next key: notices of conditions found where
// no screen was up (no audio device at start-up), queued, each text shown once and one at a
// time, in bright white after a bell.
#include <gtest/gtest.h>

#include <string>

#include "editor/main_program.h"
#include "platform/sound/audio_device.h"
#include "screen/message_row.h"
#include "tests/support/editor_fixture.h"

using namespace vemo;

namespace {
using MessageRow = Editor;

const std::string kBlankRow(71, ' ');

TEST_F(MessageRow, NoticesShowOneAtATimeEachTextOnce) {
    notices_reset();
    notice_post("First notice");
    notice_post("Second notice");
    notice_post("First notice"); // posted again: still shown once
    EXPECT_EQ(row(4).substr(0, 71), kBlankRow);

    ASSERT_TRUE(notice_show_next());
    EXPECT_EQ(row(4).substr(0, 13), "First notice ");
    EXPECT_EQ(attr(1, 4), 0x0F);
    // While a message is shown the next notice waits.
    EXPECT_FALSE(notice_show_next());
    EXPECT_EQ(row(4).substr(0, 13), "First notice ");
    message_row_end();
    EXPECT_EQ(row(4).substr(0, 71), kBlankRow);
    EXPECT_FALSE(message_row_shown());

    ASSERT_TRUE(notice_show_next());
    EXPECT_EQ(row(4).substr(0, 14), "Second notice ");
    message_row_end();
    EXPECT_FALSE(notice_show_next());
    notice_post("Second notice");
    EXPECT_FALSE(notice_show_next());
    EXPECT_EQ(row(4).substr(0, 71), kBlankRow);
}

// A text longer than the part of the row that its restore clears is cut, so nothing of it
// stays behind once the row is restored.
TEST_F(MessageRow, ALongNoticeIsCutToTheRowsClearedWidth) {
    notices_reset();
    const std::string right = row(4).substr(71);
    notice_post(std::string(100, 'x'));
    ASSERT_TRUE(notice_show_next());
    EXPECT_EQ(row(4).substr(0, 71), std::string(71, 'x'));
    EXPECT_EQ(row(4).substr(71), right);
    message_row_end();
    EXPECT_EQ(row(4).substr(0, 71), kBlankRow);
    EXPECT_EQ(row(4).substr(71), right);
}

void silence(void *, int16_t *out, int frames) {
    for (int i = 0; i < frames; ++i) out[i] = 0;
}

// The platform says on standard error that there is no audio device; the editor asks it after
// start-up and shows the reason on the message row too.
TEST_F(MessageRow, NoAudioDeviceIsShownOnTheMessageRow) {
    notices_reset();
    AudioDeviceSpec spec;
    spec.rate = 1; // no device takes this
    spec.frames = 512;
    ASSERT_FALSE(audio_device_open(spec, silence, nullptr));
    ASSERT_FALSE(audio_device_missing().empty());
    post_startup_notices();
    ASSERT_TRUE(notice_show_next());
    const std::string text = "No audio device, playing silently: unsupported settings: 1 Hz, 512";
    EXPECT_EQ(row(4).substr(0, text.size()), text);
    message_row_end();
    // Only once, however often start-up asks.
    post_startup_notices();
    EXPECT_FALSE(notice_show_next());
}
} // namespace
