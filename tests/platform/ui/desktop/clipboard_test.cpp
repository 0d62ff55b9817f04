// The clipboard's text formats: GBK both ways, opened by one thread at a time.

#include "platform/ui/desktop/clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <atomic>
#include <thread>

#include "platform/ui/core/ui_thread.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;

// "中文" in GBK.
constexpr char chinese[] = "\xD6\xD0\xCE\xC4";

class Clipboard : public ::testing::Test {
protected:
    // Closes the clipboard in case a failed test left it open, and clears the desktop's text so
    // that no test sees what another one wrote.
    void TearDown() override {
        CloseClipboard();
        QGuiApplication::clipboard()->clear();
    }
};

TEST_F(Clipboard, BothTextFormatsCarryGbkToAndFromTheDesktop) {
    // Either text format takes GBK; writing one makes both, and CF_UNICODETEXT too, available to
    // readers.
    for (const UINT format : {CF_TEXT, CF_OEMTEXT}) {
        SCOPED_TRACE(format);
        ASSERT_TRUE(OpenClipboard(0));
        ASSERT_TRUE(EmptyClipboard());
        // Emptying clears what the previous pass through the loop left.
        EXPECT_FALSE(IsClipboardFormatAvailable(format));
        ASSERT_TRUE(SetClipboardText(format, std::string(chinese) + "abc"));
        ASSERT_TRUE(CloseClipboard());
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("中文abc"));
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_OEMTEXT));
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
        EXPECT_FALSE(IsClipboardFormatAvailable(2));  // a picture format

        QGuiApplication::clipboard()->setText(QStringLiteral("粘贴 ab\r\n"));
        ASSERT_TRUE(OpenClipboard(0));
        // The buffer starts with other content, so the check below shows that a read replaces it
        // rather than adding to it; the line ending comes through unchanged.
        platform::zeroing_buffer text("old content");
        ASSERT_TRUE(GetClipboardText(format, text));
        EXPECT_EQ(text.view(), "\xD5\xB3\xCC\xF9 ab\r\n");
        ASSERT_TRUE(CloseClipboard());
    }
}

// Every call fails while the clipboard is closed; once it is open, reading CF_UNICODETEXT and
// writing a non-text format still fail.
TEST_F(Clipboard, NeedsToBeOpenAndHoldText) {
    platform::zeroing_buffer text("kept");
    QGuiApplication::clipboard()->setText("abc");
    EXPECT_FALSE(GetClipboardText(CF_TEXT, text));
    EXPECT_FALSE(SetClipboardText(CF_TEXT, "x"));
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());

    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_FALSE(GetClipboardText(CF_UNICODETEXT, text));
    EXPECT_FALSE(SetClipboardText(2, "x"));
    ASSERT_TRUE(EmptyClipboard());
    // After emptying there is no text to read, and a failed read leaves the buffer untouched.
    EXPECT_FALSE(GetClipboardText(CF_TEXT, text));
    EXPECT_EQ(text.view(), "kept");
}

// While the worker holds the clipboard open, this thread cannot open it; after the worker closes
// it, this thread opens it and reads the worker's text.
TEST_F(Clipboard, OneThreadHoldsItOpenAtATime) {
    std::atomic<bool> opened{false};
    std::atomic<bool> release{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        EXPECT_TRUE(OpenClipboard(0));
        EXPECT_TRUE(EmptyClipboard());
        EXPECT_TRUE(SetClipboardText(CF_TEXT, "from a worker"));
        opened = true;
        while (!release) {
            std::this_thread::yield();
        }
        EXPECT_TRUE(CloseClipboard());
        done = true;
    });
    ASSERT_TRUE(ui_test::serve_until([&] { return opened.load(); }));
    EXPECT_FALSE(OpenClipboard(0));
    release = true;
    ASSERT_TRUE(ui_test::serve_until([&] { return done.load(); }));
    worker.join();
    ASSERT_TRUE(OpenClipboard(0));
    platform::zeroing_buffer text;
    ASSERT_TRUE(GetClipboardText(CF_TEXT, text));
    EXPECT_EQ(text.view(), "from a worker");
}

}  // namespace
