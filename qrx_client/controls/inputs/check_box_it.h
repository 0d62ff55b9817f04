#pragma once

// CCheckBoxIT: an owner-drawn check box that shows one of two pictures (unchecked, checked)
// with its caption beside it, over a snapshot of its parent's pixels. A click toggles it;
// while the mouse button is down it shows the checked picture, whatever its state.

#include <array>
#include <memory>

#include "platform/gdi/gdiplus_image.h"
#include "platform/ui/controls/button.h"
#include "qrx_client/controls/drawing/parent_snapshot.h"

class CCheckBoxIT : public ui::CButton {
public:
    CCheckBoxIT() = default;
    ~CCheckBoxIT() override = default;

    // GBK paths. The unchecked picture is required: without it picture 0 is cleared and
    // nothing loads. A picture that fails leaves its slot empty and ends the loading.
    void SetImages(const char* unchecked, const char* checked);
    void SetCheck(int nCheck, ui::BOOL bRedraw);
    int GetCheck() const { return m_checked; }
    // Toggles the box: the handler of its own click, also called by owners.
    void OnClicked();

    void DrawItem(ui::LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
    void PreSubclassWindow() override;
    // The box's click toggles it and still reaches the parent.
    ui::BOOL OnChildNotify(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam,
                           ui::LRESULT* pResult) override;
    ui::LRESULT OnEraseBkgnd(ui::WPARAM, ui::LPARAM);
    DECLARE_MESSAGE_MAP()

    parent_snapshot m_background;
    std::array<std::unique_ptr<Gdiplus::Image>, 2> m_images;
    int m_checked = 0;
};
