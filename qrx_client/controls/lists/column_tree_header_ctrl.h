#pragma once

// CColumnTreeHeaderCtrl: the column titles of a column tree, 25 pixels high on a grey that
// darkens downwards. It draws each title from its own slot (SetColumnTitle), not from the
// header items, so that an owner changes a visible title (a sort mark) without touching the
// item.

#include <array>
#include <string>

#include "platform/gdi/gdi_types.h"
#include "platform/ui/controls/header_ctrl.h"

class CColumnTreeHeaderCtrl : public ui::CHeaderCtrl {
public:
    static constexpr int kTitleSlots = 20;
    static constexpr int kHeight = 25;

    CColumnTreeHeaderCtrl();
    ~CColumnTreeHeaderCtrl() override;

    // The index, or -1 without storing for an index outside the slots.
    int SetColumnTitle(int index, const std::string& title);
    // "" for an index outside the slots.
    std::string GetColumnTitle(int index) const;

protected:
    void OnPaint();
    ui::LRESULT OnLayout(ui::WPARAM wParam, ui::LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    std::array<std::string, kTitleSlots> m_titles;
    int m_start_red = 242;
    int m_start_green = 242;
    int m_start_blue = 242;
    int m_step = 2;
    int m_font_height = 13;
    int m_font_width = 0;
    ui::COLORREF m_title_color = ui::RGB(0, 0, 0);
};
