#pragma once

// CScrollView: a view whose content (a total size, in pixels of the text mapping mode) may
// be larger than the window. Scroll bars appear on the sides where the content does not fit;
// scrolling moves the view's child windows with the content. The client area is the part
// inside the bars, and client coordinates stay the window's: a view that draws its content
// subtracts GetScrollPosition.

#include "platform/ui/views/view.h"

namespace ui {

// Mapping mode of a scroll view's sizes: one logical unit is one pixel.
inline constexpr int MM_TEXT = 1;

class CScrollView : public CView {
public:
    // With the default page (the client area) and line (a hundredth of the total, at least
    // one pixel). Any thread. Only MM_TEXT is supported: other modes throw
    // std::invalid_argument.
    void SetScrollSizes(int nMapMode, SIZE sizeTotal);
    CSize GetTotalSize() const;
    // The content point shown at the client area's top left corner.
    CPoint GetScrollPosition() const;
    void ScrollToPosition(POINT pt);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    QWidget* ClientWidget() const override;
};

}  // namespace ui
