#pragma once

// CButtonIT: an owner-drawn push button that draws everything itself over a snapshot of its
// parent's pixels: a rounded background, one picture per visual state, a caption with a
// font and colour per state, a rounded border, a faint inner highlight and a rounded window
// shape. A template button becomes one when the dialog subclasses it.
//
// Visual states: 0 normal, 1 hover, 2 pressed, 4 disabled. Pictures, fonts and colours are
// kept per index (0 normal, 1 hover, 2 pressed, 3 focused, 4 disabled); the index in use is
// 3 while the button was clicked and the mouse is away, otherwise the state, and 0 for an
// index without a picture.

#include <array>
#include <memory>
#include <string>

#include "platform/gdi/dc.h"
#include "platform/gdi/gdiplus_graphics.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/tool_tip_ctrl.h"
#include "qrx_client/controls/drawing/parent_snapshot.h"
#include "qrx_client/controls/inputs/button_layout.h"

class CButtonIT : public ui::CButton {
public:
    CButtonIT();
    ~CButtonIT() override;

    // Loads the pictures in index order (GBK paths; null for none), freeing those of an
    // earlier call. The normal picture is required: without it picture 0 is cleared, nothing
    // loads and the result is 1. Any other missing path takes the normal one. The first
    // picture that fails leaves its slot and the later ones empty and its status is the
    // result; Ok (0) when all loaded.
    Gdiplus::Status SetImages(const char* normal, const char* hover = nullptr,
                              const char* pressed = nullptr, const char* focused = nullptr,
                              const char* disabled = nullptr);
    void SetLayoutMode(ui::BYTE mode);
    // For an owner that moved or resized the button after subclassing it.
    void RefreshLayout();
    // Nothing for a null text. Creates the tooltip and its one tool on first use.
    void SetTooltipText(const char* text, ui::BOOL activate);
    void SetTooltipBalloon(ui::BOOL balloon);
    void ActivateTooltip(ui::BOOL activate);

    // Per index 0-4; they store only, the owner redraws.
    void SetFontNames(const char* n0, const char* n1, const char* n2, const char* n3,
                      const char* n4);
    void SetFontSizes(float s0, float s1, float s2, float s3, float s4);
    void SetFontStyles(int s0, int s1, int s2, int s3, int s4);
    void SetTextColors(Gdiplus::Color c0, Gdiplus::Color c1, Gdiplus::Color c2, Gdiplus::Color c3,
                       Gdiplus::Color c4);
    void SetBorderColors(Gdiplus::Color c0, Gdiplus::Color c1, Gdiplus::Color c2, Gdiplus::Color c3,
                         Gdiplus::Color c4);
    void SetBackColors(Gdiplus::Color c0, Gdiplus::Color c1, Gdiplus::Color c2, Gdiplus::Color c3,
                       Gdiplus::Color c4);

    void SetCaption(const std::string& caption);
    void SetImageTextGap(ui::BYTE gap);
    void CalcLayout();

    ui::BOOL PreTranslateMessage(ui::MSG* pMsg) override;
    void DrawItem(ui::LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
    static constexpr int kIndexes = 5;
    static constexpr ui::BYTE kNormal = 0, kHover = 1, kPressed = 2, kFocused = 3, kDisabled = 4;

    void PreSubclassWindow() override;

    virtual void DrawImage(Gdiplus::Graphics& graphics, const ui::CRect& rect);
    virtual void DrawCaption(Gdiplus::Graphics& graphics, const ui::CRect& rect);
    virtual void DrawBorder(Gdiplus::Graphics& graphics, const ui::CRect& rect,
                            Gdiplus::Color color);
    virtual void DrawBackground(Gdiplus::Graphics& graphics, const ui::CRect& rect,
                                Gdiplus::Color color);

    // The index pictures, fonts and colours are taken from at this moment.
    int CurrentIndex() const;

    void OnMouseMove(ui::UINT flags, ui::CPoint point);
    void OnLButtonDown(ui::UINT flags, ui::CPoint point);
    void OnLButtonUp(ui::UINT flags, ui::CPoint point);
    void OnMouseLeave();
    void OnKillFocus(ui::CWnd* pNewWnd);
    ui::LRESULT OnEraseBkgnd(ui::WPARAM, ui::LPARAM);
    DECLARE_MESSAGE_MAP()

    Gdiplus::ULONG_PTR m_gdiplus_token = 0;
    Gdiplus::GdiplusStartupInput m_gdiplus_input;
    int m_corner = 5;
    ui::BYTE m_state = kNormal;
    ui::BYTE m_layout_mode = BTNIT_TEXT_BELOW;
    ui::BYTE m_press_offset = 2;
    ui::BYTE m_gap = 2;
    ui::BYTE m_clicked = 0;
    ui::CRect m_client_rect;
    ui::CRect m_content_rect;
    ui::CRect m_image_rect;
    ui::CRect m_caption_rect;
    parent_snapshot m_background;
    std::array<std::unique_ptr<Gdiplus::Image>, kIndexes> m_images;
    std::array<Gdiplus::Color, kIndexes> m_border_colors;
    std::array<Gdiplus::Color, kIndexes> m_back_colors;
    std::string m_caption;
    std::array<std::string, kIndexes> m_font_names;
    std::array<float, kIndexes> m_font_sizes{};
    std::array<int, kIndexes> m_font_styles{};
    std::array<Gdiplus::Color, kIndexes> m_text_colors;
    ui::CToolTipCtrl m_tooltip;
    ui::DWORD m_tooltip_style = 0;
    ui::BYTE m_show_caption = 1;
    int m_mouse_tracked = 0;

private:
    // Subclassing and RefreshLayout, without the base class's part.
    void take_window();
    void create_tooltip();
    void redraw();
};
