/*
 * Paints the risk lamp for the stored level. set_level stores the level under m_lock and queues a
 * repaint only on a change. OnPaint copies the level under the lock, then draws without holding
 * it, taking fill, label, ink and alignment from a five-entry table. A level outside 0 to 4 paints
 * nothing. level_text reads labels from the same table.
 */
#include "qrx_client/controls/statics/static_risk.h"

#include "platform/gdi/window_dc.h"

namespace {

struct level_look {
    ui::COLORREF fill;
    const char* label;
    ui::COLORREF ink;
    ui::UINT align;
};

// The lamp of levels 0 to 4; other levels have none.
const level_look* look_of(int level) {
    static const level_look looks[] = {
        {ui::RGB(0, 255, 0), "正常", ui::RGB(0, 0, 0), ui::DT_CENTER},
        {ui::RGB(255, 165, 0), "补仓提示", ui::RGB(0, 0, 0), ui::DT_CENTER},
        {ui::RGB(255, 0, 0), "补仓警戒", ui::RGB(0, 0, 0), ui::DT_CENTER},
        {ui::RGB(0, 0, 0), "强制平仓", ui::RGB(255, 255, 255), ui::DT_CENTER},
        {ui::RGB(242, 242, 242), "--", ui::RGB(0, 0, 0), ui::DT_LEFT},
    };
    // Checked against the enum's range before indexing: level 7 or -1 gives nullptr.
    return level >= RISK_NORMAL && level <= RISK_NOT_OPEN ? &looks[level] : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(static_risk, ui::CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

void static_risk::set_level(int level) {
    {
        std::lock_guard lock(m_lock);
        // An equal level returns before Invalidate, so nothing is repainted.
        if (level == m_level) {
            return;
        }
        m_level = level;
    }
    // Called after the lock is released, so the window call never runs under m_lock.
    Invalidate();
}

std::string static_risk::level_text() const {
    std::lock_guard lock(m_lock);
    // Level 4 is left out here because its table label is the lamp's placeholder; it and any
    // out-of-range level report the fixed text.
    return m_level >= RISK_NORMAL && m_level < RISK_NOT_OPEN ? look_of(m_level)->label : "未开通";
}

void static_risk::OnPaint() {
    ui::CPaintDC dc(this);
    int level = 0;
    {
        std::lock_guard lock(m_lock);
        // Copied so that the drawing below runs without the lock.
        level = m_level;
    }
    const level_look* look = look_of(level);
    if (look == nullptr) {
        // Even the background is left undrawn for a level outside the table.
        return;
    }
    ui::CFont font;
    // Built again on every paint and released when `font` goes out of scope, after the old font
    // has been selected back.
    font.CreateFont(13, 0, 0, 0, ui::FW_THIN, 0, 0, 0, ui::GB2312_CHARSET, ui::OUT_DEFAULT_PRECIS,
                    ui::CLIP_DEFAULT_PRECIS, ui::DEFAULT_QUALITY, ui::FF_SWISS, "宋体");
    ui::CFont* old_font = dc.SelectObject(&font);
    ui::CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, look->fill);
    dc.SetBkMode(ui::TRANSPARENT);
    dc.SetTextColor(look->ink);
    // DT_VCENTER takes effect only together with DT_SINGLELINE.
    dc.DrawText(look->label, &client, look->align | ui::DT_SINGLELINE | ui::DT_VCENTER);
    dc.SelectObject(old_font);
}
