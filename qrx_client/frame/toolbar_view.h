#pragma once

// CToolbarView: the top row of the main window: a strip of five or six picture buttons that
// start the main trading actions (six when the session may apply for gold delivery), then the
// scrolling system-notice line. Without its strip picture the buttons are plain 74 x 38
// boxes with their captions.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/gdi/gdiplus_image.h"
#include "platform/ui/views/form_view.h"
#include "qrx_client/controls/statics/gif_animation.h"
#include "qrx_client/controls/statics/marquee_static.h"

class CToolbarView;
// The toolbar view, from its construction to its destruction; user-interface thread only.
extern CToolbarView* g_toolbar_view;

// Scrolls `text` (GBK) in the toolbar's notice line when the view and the line exist; false
// when they do not. Any thread (the notice poll's).
bool set_toolbar_notice(const std::string& text);

class CToolbarView : public ui::CFormView {
public:
    static constexpr ui::UINT IDD = 140;
    static constexpr int IDC_ANIMATION = 1130;
    static constexpr int IDC_NOTICE = 1131;
    static constexpr int max_buttons = 6;

    // Runs the action of button `index` (0 instant open ... 5 delivery application); the
    // owner runs each only while its target exists.
    using action_runner = std::function<void(int index)>;

    explicit CToolbarView(action_runner run_action);
    ~CToolbarView() override;

    void OnInitialUpdate() override;
    // Loads the strip picture and, when that worked, the hover picture; a picture that does
    // not load stays null.
    void load_images(const std::string& strip_path, const std::string& hover_path);

    int button_count() const { return m_button_count; }
    const ui::CRect& button_rect(int index) const {
        return m_rects[static_cast<std::size_t>(index)];
    }
    int hover_button() const { return m_hover_button; }
    bool has_strip() const { return m_strip != nullptr; }
    CMarqueeStatic& notice_line() { return m_notice; }
    CGifAnimation& animation() { return m_animation; }

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    void OnSize(ui::UINT nType, int cx, int cy);
    void OnPaint();
    void OnMouseMove(ui::UINT nFlags, ui::CPoint point);
    void OnLButtonDown(ui::UINT nFlags, ui::CPoint point);
    ui::LRESULT OnEraseBkgnd(ui::WPARAM, ui::LPARAM) { return ui::TRUE; }
    DECLARE_MESSAGE_MAP()

private:
    int button_at(ui::CPoint point) const;
    void place_notice_line();

    action_runner m_run_action;
    std::unique_ptr<Gdiplus::Image> m_strip;
    std::unique_ptr<Gdiplus::Image> m_hover;
    int m_hover_button = -1;
    int m_button_count = 5;
    std::array<ui::CRect, max_buttons> m_rects{};
    std::array<std::string, max_buttons> m_captions{};
    CGifAnimation m_animation;
    CMarqueeStatic m_notice;
};
