#pragma once

// frame_splitter: the main frame's one MDI child, maximised and without a title. Flat
// splitters divide it into the toolbar row (38 px), the middle row (368 px) with the price
// tiles left and the account panels right, and the bottom tab view below. The price column
// keeps 825 px while the account column has at least 384 px; the account column keeps those
// 384 px when the window is narrower.

#include <functional>

#include "platform/kits/flat_splitter_wnd.h"
#include "platform/ui/views/mdi_wnd.h"

class frame_splitter : public ui::CMDIChildWnd {
public:
    static constexpr ui::UINT IDR = 116;
    static constexpr int toolbar_height = 38;
    static constexpr int middle_height = 368;
    static constexpr int price_width = 825;
    static constexpr int least_account_width = 384;

    // Each makes a new view object, which lives for its window.
    struct view_makers {
        std::function<ui::CWnd*()> toolbar;
        std::function<ui::CWnd*()> prices;
        std::function<ui::CWnd*()> accounts;
        std::function<ui::CWnd*()> bottom;
    };

    explicit frame_splitter(view_makers makers) : m_makers(std::move(makers)) {}

    bool created() const { return m_created; }
    int left_width() const { return m_left_width; }

protected:
    ui::BOOL PreCreateWindow(ui::CREATESTRUCT& cs) override;
    ui::BOOL OnCreateClient(ui::CREATESTRUCT* lpcs, ui::CCreateContext* pContext) override;
    void OnSize(ui::UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    view_makers m_makers;
    ui::CFlatSplitterWnd m_outer;
    ui::CFlatSplitterWnd m_inner;
    bool m_created = false;
    int m_left_width = price_width;
};
