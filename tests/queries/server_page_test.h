#pragma once

// A list page under test against the child test server: made in a parent window of its own,
// and torn down page first, then its parent, then whatever its threads still posted, before
// the trade state and the session go.

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QTest>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/core/wnd.h"
#include "platform/ui/dialogs/file_dialog.h"
#include "qrx_client/foundation/util/text_codec.h"
#include "qrx_client/frame/bottom_view.h"
#include "qrx_client/session/frame_trade_state.h"
#include "tests/frame/dialog_script.h"
#include "tests/frame/frame_test_support.h"
#include "tests/frame/page_doubles.h"
#include "tests/integration/client_fixture.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tools/testserver/faults.h"

namespace queries_test {

// A record of the reply spoiled in one member: the member missing, or given this text.
struct spoiled_member_case {
    const char* name;
    std::string member;
    std::optional<std::string> value;
};

// The page's query `op` answers once with the case's spoiled record.
inline void spoil_member(qrx::testserver::test_server& server, const std::string& op,
                         const spoiled_member_case& c) {
    qrx::testserver::fault f;
    f.kind = qrx::testserver::fault_kind::spoiled_member;
    f.count = 1;
    f.member = c.member;
    f.value = c.value;
    server.faults().set(op, f);
}

// The page's query `op` answers once with the number of records it counts ("ZTS") `total`.
inline void spoil_total(qrx::testserver::test_server& server, const std::string& op,
                        const std::string& total) {
    qrx::testserver::fault f;
    f.kind = qrx::testserver::fault_kind::spoiled_member;
    f.count = 1;
    f.member = "ZTS";
    f.value = total;
    f.of_reply = true;
    server.faults().set(op, f);
}

// Record counts around the most a list reply may count: up to it a page reads the count, past
// it, as past an int, it takes the reply for unreadable rather than fill its box with a page
// number for each page.
struct list_total_case {
    std::string total;
    bool readable;
};
inline std::vector<list_total_case> list_totals() {
    return {{"1000000", true},
            {"1000001", false},
            {"20000000", false},
            {"2147483647", false},
            {"99999999999", false}};
}

// Each member left out, and left blank. A page refuses such a record where the member is a key
// or a figure it computes with, and lists it where the member is only shown.
inline std::vector<spoiled_member_case> left_blank(std::initializer_list<const char*> members) {
    std::vector<spoiled_member_case> out;
    for (const char* member : members) {
        out.push_back({"out", member, std::nullopt});
        out.push_back({"blank", member, std::string()});
    }
    return out;
}

// The member in bytes that GBK has no character for.
inline spoiled_member_case not_gbk(const std::string& member) {
    return {"not GBK", member, std::string("\xff\xfe\x81")};
}

// What a cell shows of a member received as `value`: nothing when it was left out, otherwise
// its bytes as the text conversion shows them.
inline std::string shown_as(const std::optional<std::string>& value) {
    return value ? wide_to_gbk(gbk_to_wide(*value)) : std::string();
}

// Malformed members the pages that compute refuse: a number that is not GBK (the tree would
// hand back another), a rate beyond a double, negative lots, a rate that is not a number, an
// amount of 400 digits.
inline std::vector<spoiled_member_case> malformed_records(const std::string& key,
                                                          const std::string& rate,
                                                          const std::string& lots,
                                                          const std::string& amount) {
    return {not_gbk(key),
            {"beyond a double", rate, std::string("1e309")},
            {"negative lots", lots, std::string("-1")},
            {"not a number", rate, std::string("nan")},
            {"400 digits", amount, std::string(400, '9')}};
}

template <class Page>
class server_page_test : public qrx::integration::integration_session {
protected:
    // The page's parent, of the size every page made next takes.
    void make_parent(int width, int height = 330) {
        width_ = width;
        height_ = height;
        ASSERT_TRUE(parent.CreateEx(0, "bottom", ui::WS_POPUP | ui::WS_VISIBLE,
                                    ui::CRect(0, 0, width, height), nullptr, 0));
    }
    // Replaces the page with `made`, created and shown over the whole parent.
    void make_page(std::unique_ptr<Page> made) {
        page.reset();
        page = std::move(made);
        ASSERT_TRUE(page->create_page(parent));
        page->MoveWindow(0, 0, width_, height_);
        page->ShowWindow(ui::SW_SHOW);
    }
    // Log-out, re-login or exit after a query: presses `query_id` and destroys the page while
    // the server holds its reply to `op`, which then arrives for a page being destroyed. The
    // boxes shown meanwhile.
    std::vector<frame_test::shown_box> destroy_while_loading(int query_id, const std::string& op) {
        qrx::testserver::fault late;
        late.kind = qrx::testserver::fault_kind::delay;
        late.delay = std::chrono::milliseconds(400);
        late.count = 1;
        server().faults().set(op, late);
        const auto asked = [&] {
            std::size_t n = 0;
            for (const std::string& target : request_targets()) {
                n += target.find("/" + op + "?") != std::string::npos ? 1 : 0;
            }
            return n;
        };
        return frame_test::run_answering_here([&] {
            frame_test::click(*page, query_id);
            ASSERT_TRUE(
                ui_test::serve_until([&] { return page->is_loading() && asked() == 1; }, 20000));
            page.reset();
            EXPECT_EQ(asked(), 1u);
        });
    }
    // Under a bottom view over page doubles, runs `load` (a click that loads a page of
    // `op` and waits for it, giving the boxes shown) three times: answered with rows,
    // answered without "array", failed in transport. The first two must repaint the view,
    // with nothing shown; the failure shows its message and repaints nothing. Programs that
    // call it link the page doubles.
    void expect_answered_loads_repaint_the_bottom_view(
        const std::string& op, const std::function<std::vector<frame_test::shown_box>()>& load) {
        ui::CWnd host;
        CBottomView* view = page_doubles::make_bottom_view(host);
        ASSERT_NE(view, nullptr);
        struct step {
            const char* name;
            std::optional<qrx::testserver::fault_kind> fault;
            bool repaints;
        };
        const step steps[] = {
            {"rows", std::nullopt, true},
            {"no rows", qrx::testserver::fault_kind::no_array, true},
            {"transport failure", qrx::testserver::fault_kind::reset, false},
        };
        for (const step& s : steps) {
            SCOPED_TRACE(s.name);
            // What an earlier step left to paint is painted before the count starts.
            QTest::qWait(50);
            ui_test::event_counter paints(
                static_cast<QAbstractScrollArea*>(view->GetQWidget())->viewport(),
                ui_test::is_paint);
            if (s.fault) {
                qrx::testserver::fault f;
                f.kind = *s.fault;
                f.count = 1;
                server().faults().set(op, f);
            }
            EXPECT_EQ(load().size(), s.repaints ? 0u : 1u);
            QTest::qWait(50);
            EXPECT_EQ(paints.count > 0, s.repaints);
        }
        host.DestroyWindow();
        page_doubles::clear();
    }

    void TearDown() override {
        ui::CFileDialog::set_answer_hook(nullptr);
        page.reset();
        parent.DestroyWindow();
        ui_test::flush_deferred();
        set_frame_trade_state(nullptr);
        integration_session::TearDown();
    }

    ui::CWnd parent;
    std::unique_ptr<Page> page;

private:
    int width_ = 0;
    int height_ = 0;
};

}  // namespace queries_test
