#pragma once

// A list page under test against the child test server: made in a parent window of its own,
// and torn down page first, then its parent, then whatever its threads still posted, before
// the trade state and the session go.

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/file_dialog.h"
#include "platform/ui/wnd.h"
#include "qrx_client/frame/frame_trade_state.h"
#include "tests/integration/client_fixture.h"
#include "tests/platform/ui/ui_test_app.h"

namespace queries_test {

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
