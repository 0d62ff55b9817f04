#pragma once

// Running a receipt or result list the way a trade worker does, and acting on it once it is
// on screen.

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include <json/value.h>

#include "platform/ui/dialogs/dialog.h"
#include "tests/platform/ui/ui_test_app.h"

namespace orders_test {

// A reply object whose members are these texts.
inline Json::Value reply_of(const std::map<std::string, std::string>& members) {
    Json::Value reply(Json::objectValue);
    for (const auto& [key, value] : members) {
        reply[key] = value;
    }
    return reply;
}

inline QWidget* item(ui::CDialog& dlg, int id) {
    ui::CWnd* c = dlg.GetDlgItem(id);
    return c != nullptr ? c->GetQWidget() : nullptr;
}

inline bool on_screen(ui::CDialog& dlg) {
    return ui::IsWindow(dlg.GetSafeHwnd()) && dlg.GetQWidget()->isVisible();
}

// Runs `dlg` with DoModal on a worker thread; once it is on screen `act` drives it from the
// user-interface thread. The dialog's result.
inline ui::INT_PTR run_from_worker(ui::CDialog& dlg, const std::function<void()>& act) {
    std::atomic<bool> done{false};
    ui::INT_PTR result = 0;
    std::thread worker([&] {
        result = dlg.DoModal();
        done = true;
    });
    const bool shown = ui_test::serve_until([&] { return done || on_screen(dlg); });
    if (shown && !done) {
        act();
    }
    EXPECT_TRUE(ui_test::serve_until([&] { return done.load(); }));
    worker.join();
    ui_test::flush_deferred();
    return result;
}

inline void click(ui::CDialog& dlg, int id) {
    QWidget* button = item(dlg, id);
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace orders_test
