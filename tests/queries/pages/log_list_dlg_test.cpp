// The operation log page offscreen: entries newest on top with the writer's text unchanged,
// the tick and cross over the row background, inert Enter and Escape, and many writers at
// once, one of them holding a lock the user-interface thread takes while it paints.

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/core/ui_thread.h"
#include "qrx_client/frame/bottom_page_factory.h"
#include "qrx_client/queries/pages/log_list_dlg.h"
#include "qrx_client/queries/query_pages.h"
#include "tests/frame/dialog_script.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tests/queries/log_status_pixels.h"

namespace {

// Serves the user-interface thread until `done` holds or 20 s pass.
bool serve_until(const std::function<bool()>& done) {
    // The deadline is fixed once, before the loop, so a slow `done` check still counts toward the
    // same 20 s, and false tells the caller the condition never held.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // qWait runs queued events in 2 ms slices, so work posted to the user-interface thread can
        // land while the loop polls; a plain sleep would block it.
        QTest::qWait(2);
    }
    return true;
}

class LogPage : public ::testing::Test {
protected:
    void SetUp() override {
        // The page needs a real, visible parent window. An 820 by 300 popup is used, and SetUp
        // stops here if it cannot be made.
        ASSERT_TRUE(parent.CreateEx(0, "bottom", ui::WS_POPUP | ui::WS_VISIBLE,
                                    ui::CRect(0, 0, 820, 300), nullptr, 0));
        register_query_pages();
        page = get_bottom_page_factory().make_log_list();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->create_page(parent));
        page->page_window().MoveWindow(0, 0, 820, 300);
        page->page_window().ShowWindow(ui::SW_SHOW);
        // The cast reaches members only CLogListDlg has, `tree()` and `waiting_entries()`. A null
        // result means the factory made some other page type.
        log = dynamic_cast<CLogListDlg*>(page.get());
        ASSERT_NE(log, nullptr);
    }
    void TearDown() override {
        // The page is released before its parent window is destroyed. Deferred work is then
        // flushed, and the factory's log-list maker is cleared, so the next test starts from a
        // fresh registration.
        page.reset();
        parent.DestroyWindow();
        ui_test::flush_deferred();
        get_bottom_page_factory().register_log_list(nullptr);
    }

    // The rows from the top: (time, text, picture).
    struct row {
        std::string time, text;
        int picture = -1;
    };
    // Only top-level siblings are walked, from the root down, so rows come out newest first.
    std::vector<row> rows() {
        std::vector<row> out;
        CCustomTreeChildCtrl& tree = log->tree().GetTreeCtrl();
        for (ui::HTREEITEM item = tree.GetRootItem(); item != nullptr;
             item = tree.GetNextSiblingItem(item)) {
            row r{log->tree().GetItemText(item, 0), log->tree().GetItemText(item, 1)};
            int selected = -1;
            tree.GetItemImage(item, r.picture, selected);
            // A row's normal and selected pictures must match.
            EXPECT_EQ(selected, r.picture);
            out.push_back(r);
        }
        return out;
    }
    bool shown(std::size_t count) {
        // New entries show up asynchronously, so tests wait here for an exact row count before
        // reading rows.
        return serve_until([&] { return log->tree().GetTreeCtrl().GetCount() == count; });
    }

    ui::CWnd parent;
    std::unique_ptr<log_list_page> page;
    CLogListDlg* log = nullptr;
};

TEST_F(LogPage, EntriesGoOnTopWithTheirTimeTextAndPicture) {
    page->add_entry(1, "登录成功");
    page->add_entry(0, "即时开仓（交易服务网络异常！）");
    ASSERT_TRUE(shown(2));
    const std::vector<row> shown_rows = rows();
    EXPECT_EQ(shown_rows[0].text, "即时开仓（交易服务网络异常！）") << "the later entry on top";
    // The flag maps inversely to the picture: `add_entry(0, ...)` shows picture 1, and
    // `add_entry(1, ...)` shows picture 0.
    EXPECT_EQ(shown_rows[0].picture, 1);
    EXPECT_EQ(shown_rows[1].text, "登录成功");
    EXPECT_EQ(shown_rows[1].picture, 0);
    for (const row& r : shown_rows) {
        // A time such as "2026-12-14 10:00:00" has 19 characters, with '-' at index 4, a space at
        // index 10 and ':' at index 13.
        ASSERT_EQ(r.time.size(), 19u) << r.time;
        EXPECT_EQ(r.time[4], '-');
        EXPECT_EQ(r.time[10], ' ');
        EXPECT_EQ(r.time[13], ':');
    }
    EXPECT_EQ(log->tree().GetHeaderCtrl().GetColumnTitle(0), "时间");
    EXPECT_EQ(log->tree().GetHeaderCtrl().GetColumnTitle(1), "操作指令");
    // A null text still adds a row, and that row's text is empty.
    page->add_entry(1, nullptr);
    ASSERT_TRUE(shown(3));
    EXPECT_EQ(rows()[0].text, "");
}

TEST_F(LogPage, TheTickAndTheCrossAreDrawnOverTheRowBackground) {
    page->add_entry(0, "挂单撤销（交易失败）");
    page->add_entry(1, "全部平仓");
    ASSERT_TRUE(shown(2));
    // The short wait lets the rows paint before the picture is taken.
    QTest::qWait(20);
    frame_test::save_picture(page->page_window(), "log_list_page");
    CCustomTreeChildCtrl& tree = log->tree().GetTreeCtrl();
    const QImage picture = frame_test::picture_of(tree);
    ui::HTREEITEM tick_row = tree.GetRootItem();
    ui::HTREEITEM cross_row = tree.GetNextSiblingItem(tick_row);
    const log_status::pixels tick = log_status::pixels_of(tree, picture, tick_row);
    const log_status::pixels cross = log_status::pixels_of(tree, picture, cross_row);
    // The tick needs more than 8 green pixels and no red ones; the cross needs the reverse.
    EXPECT_GT(tick.green, 8);
    EXPECT_EQ(tick.red, 0);
    EXPECT_GT(cross.red, 8);
    EXPECT_EQ(cross.green, 0);
    // The pictures' transparent corners show the row, not the list's mask colour RGB(1,0,0).
    ui::CRect label;
    tree.GetItemRect(cross_row, &label, ui::TRUE);
    // Fifteen pixels left of the label, on its top line, falls inside the row's picture. A sum of
    // colour channels above 300 is a light background; the mask colour would sum to 1.
    const QRgb corner = picture.pixel(label.left - 15, label.top);
    EXPECT_GT(qRed(corner) + qGreen(corner) + qBlue(corner), 300);
}

TEST_F(LogPage, EnterAndEscapeDoNothing) {
    page->add_entry(1, "登录成功");
    ASSERT_TRUE(shown(1));
    // Both the tree and the page window receive each key, so neither may hide the page or drop
    // rows.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(log->tree().GetTreeCtrl().GetQWidget(), key);
        QTest::keyClick(page->page_window().GetQWidget(), key);
    }
    QTest::qWait(10);
    EXPECT_TRUE(page->page_window().IsWindowVisible());
    EXPECT_EQ(rows().size(), 1u);
}

// Eight writers of 150 lines; writer 0 writes while it holds a lock that the user-interface
// thread takes every few milliseconds, as a view that paints under its own lock does.
TEST_F(LogPage, ManyWritersNeverWaitAndEachWritersLinesStayWholeAndInOrder) {
    constexpr int writers = 8;
    constexpr int lines = 150;
    std::mutex view_lock;
    QTimer painter;
    // Every millisecond the timer takes `view_lock` on the user-interface thread. While writer 0
    // holds the lock, that thread blocks until writer 0 finishes.
    QObject::connect(&painter, &QTimer::timeout, [&] { std::lock_guard lock(view_lock); });
    painter.start(1);
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            std::unique_lock<std::mutex> held(view_lock, std::defer_lock);
            if (w == 0) {
                // Writer 0 keeps the lock for its whole loop. If `add_entry` waited on the
                // user-interface thread, writer 0 could never finish, and the wait at the next
                // check would time out.
                held.lock();
            }
            for (int i = 0; i < lines; ++i) {
                page->add_entry(i % 2, ("writer " + std::to_string(w) + " line " +
                                        std::to_string(i) + " （全角）")
                                           .c_str());
            }
            ++finished;
        });
    }
    EXPECT_TRUE(serve_until([&] { return finished == writers; })) << "a writer waited";
    for (std::thread& t : threads) {
        t.join();
    }
    ASSERT_TRUE(shown(writers * lines));
    painter.stop();
    std::map<int, int> next_line;
    const std::vector<row> all = rows();
    // Walking the rows in reverse goes from oldest to newest. Each writer's line numbers must then
    // rise by exactly one, and `next_line` starts every writer at 0.
    for (auto r = all.rbegin(); r != all.rend(); ++r) {
        int w = -1, i = -1;
        // Both numbers must parse. The full-text comparison after it then catches truncated or
        // interleaved text.
        ASSERT_EQ(std::sscanf(r->text.c_str(), "writer %d line %d", &w, &i), 2) << r->text;
        EXPECT_EQ(r->text,
                  "writer " + std::to_string(w) + " line " + std::to_string(i) + " （全角）");
        EXPECT_EQ(i, next_line[w]) << "writer " << w;
        EXPECT_EQ(r->picture, i % 2 != 0 ? 0 : 1);
        next_line[w] = i + 1;
    }
    // Once all 1200 rows are shown, nothing may still be queued.
    EXPECT_EQ(log->waiting_entries(), 0u);
}

}  // namespace
