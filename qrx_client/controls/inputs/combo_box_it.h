#pragma once

// CComboBoxIT: an owner-drawn drop-down list in the skin's look: a light grey field inside a
// rounded outline that turns light blue while the mouse is over the control, the selected
// text, and a bitmap drop button with a normal and a hot picture. The list items are drawn
// grey, the selected one darker with a light blue frame. Whether the mouse is over the
// control is learnt by reading the cursor every 50 ms while it may be.

#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/ui/controls/combo_box.h"

class CComboBoxIT : public ui::CComboBox {
public:
    CComboBoxIT() = default;
    ~CComboBoxIT() override = default;

    // Bitmap files (GBK paths); a bitmap that does not load is left empty and its drop button
    // shows the field's fill.
    void SetButtonBitmaps(const char* normal, const char* hot);

    void DrawItem(ui::LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
    static constexpr ui::UINT_PTR kHoverTimer = 1;
    static constexpr ui::UINT kHoverPeriodMs = 50;
    static constexpr int kButtonWidth = 27;

    void PreSubclassWindow() override;
    void OnPaint();
    void OnMouseMove(ui::UINT flags, ui::CPoint point);
    void OnTimer(ui::UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

    int m_mouse_over = 0;
    ui::CRect m_client_rect;
    ui::CRect m_button_rect;
    int m_button_hot = 0;
    ui::CBitmap m_button_bitmaps[2];  // normal, hot

private:
    void paint_field(ui::CDC& dc);
    void paint_button(ui::CDC& dc);
    void redraw();

    ui::CFont m_field_font;  // the control's own font (12 pixels)
    ui::CFont m_text_font;   // the field's and the items' text (15 pixels)
};
