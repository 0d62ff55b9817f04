#pragma once

// A list page under test against the child test server: made in a parent window of its own,
// and torn down page first, then its parent, then whatever its threads still posted, before
// the trade state and the session go.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/file_dialog.h"
#include "platform/ui/wnd.h"
#include "qrx_client/frame/frame_trade_state.h"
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

// The spoiled records every page refuses, over the members of its record: its number or a
// rate missing, a text that is not GBK, a rate beyond a double, negative lots, a rate that is
// not a number, an amount of 400 digits.
inline std::vector<spoiled_member_case> spoiled_records(const std::string& key,
                                                        const std::string& text,
                                                        const std::string& rate,
                                                        const std::string& lots,
                                                        const std::string& amount) {
    return {{"missing number", key, std::nullopt},
            {"missing rate", rate, std::nullopt},
            {"invalid GBK", text, std::string("\xff\xfe\x81")},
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
