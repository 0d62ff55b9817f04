/*
 * Builds CScrollView's window as a frameless scroll area whose viewport is the view's client area.
 * SetScrollSizes stores the total size and decides the bars, their ranges and their steps at once.
 * When that changes the viewport's size, the view is sent WM_SIZE. Resizes of the widget or the
 * viewport decide the bars again. The public calls reach the widget on the user-interface thread
 * through OnUiThread; the scroll position is simply the two bars' values.
 */
#include "platform/ui/views/scroll_view.h"

#include <QAbstractScrollArea>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <stdexcept>

#include "platform/ui/core/view_widget.h"

namespace ui {
namespace {

// The view's content area is the scroll area's viewport: the child windows live in it, so
// the bars stay above them and scrolling carries them along.
class scroll_view_widget final : public wnd_view_widget<QAbstractScrollArea> {
public:
    scroll_view_widget(CWnd* owner, QWidget* parent)
        : wnd_view_widget<QAbstractScrollArea>(owner, parent) {
        // With no frame, the widget's size is exactly viewport plus bars, which is what
        // update_bars assumes.
        setFrameShape(QFrame::NoFrame);
        update_bars();
    }

    void set_total(QSize total) {
        const QSize before = viewport()->size();
        total_ = total;
        update_bars();
        // Bars that came or went change the client area, which the view hears of as the
        // system tells it: with WM_SIZE of the new client size.
        const QSize after = viewport()->size();
        CWnd* view = owner();
        // resizing_ stops a WM_SIZE handler that calls SetScrollSizes again from sending a second,
        // nested WM_SIZE.
        if (after != before && view != nullptr && !resizing_) {
            resizing_ = true;
            deliver_message(*view, WM_SIZE, SIZE_RESTORED,
                            MAKELPARAM(after.width(), after.height()));
            resizing_ = false;
        }
    }
    QSize total() const { return total_; }

protected:
    // QWidget::scroll moves the painted content and the viewport's child widgets by the same
    // offset.
    void scrollContentsBy(int dx, int dy) override { viewport()->scroll(dx, dy); }

    void resizeEvent(QResizeEvent* e) override {
        wnd_view_widget<QAbstractScrollArea>::resizeEvent(e);
        update_bars();
    }
    bool viewportEvent(QEvent* e) override {
        if (e->type() == QEvent::Resize) {
            update_bars();
        }
        return wnd_view_widget<QAbstractScrollArea>::viewportEvent(e);
    }

private:
    // The bars are decided at once, as the system does, rather than after Qt's queued
    // re-layout: the view lays its content out for the client area right after a change.
    void update_bars() {
        // Changing a bar policy resizes the viewport, which calls back here through viewportEvent;
        // the flag ends that recursion.
        if (updating_) {
            return;
        }
        updating_ = true;
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        const QSize area = size();
        // Example with area 200x100 and a bar extent of 17: a total of 250x90 needs a horizontal
        // bar. That bar leaves 83 in height, so vertical is needed too, and the viewport is
        // 183x83. A total of 190x120 needs vertical, which leaves 183 in width, so horizontal
        // follows.
        bool horizontal = total_.width() > area.width();
        bool vertical = total_.height() > area.height();
        vertical = vertical || (horizontal && total_.height() > area.height() - bar);
        horizontal = horizontal || (vertical && total_.width() > area.width() - bar);
        setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        const QSize port(area.width() - (vertical ? bar : 0),
                         area.height() - (horizontal ? bar : 0));
        set_bar(*horizontalScrollBar(), total_.width(), port.width());
        set_bar(*verticalScrollBar(), total_.height(), port.height());
        updating_ = false;
    }
    static void set_bar(QScrollBar& bar, int total, int page) {
        bar.setRange(0, std::max(0, total - page));
        bar.setPageStep(std::max(1, page));
        bar.setSingleStep(std::max(1, total / 100));
    }

    bool updating_ = false;
    bool resizing_ = false;
    QSize total_;
};

}  // namespace

QWidget* CScrollView::CreateWidget(QWidget* parent) { return new scroll_view_widget(this, parent); }

QWidget* CScrollView::ClientWidget() const {
    auto* area = static_cast<QAbstractScrollArea*>(GetQWidget());
    return area != nullptr ? area->viewport() : nullptr;
}

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal) {
    // Checked before the thread hop, so the exception reaches the caller's thread.
    if (nMapMode != MM_TEXT) {
        throw std::invalid_argument("scroll views support the text mapping mode only");
    }
    OnUiThread(
        [sizeTotal](CWnd& w) {
            static_cast<scroll_view_widget*>(w.GetQWidget())
                ->set_total(QSize(std::max(0, sizeTotal.cx), std::max(0, sizeTotal.cy)));
            return true;
        },
        false);
}

CSize CScrollView::GetTotalSize() const {
    return OnUiThread(
        [](CWnd& w) {
            const QSize s = static_cast<scroll_view_widget*>(w.GetQWidget())->total();
            return CSize(s.width(), s.height());
        },
        CSize());
}

CPoint CScrollView::GetScrollPosition() const {
    return OnUiThread(
        [](CWnd& w) {
            auto* area = static_cast<QAbstractScrollArea*>(w.GetQWidget());
            return CPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
        },
        CPoint());
}

void CScrollView::ScrollToPosition(POINT pt) {
    OnUiThread(
        [pt](CWnd& w) {
            auto* area = static_cast<QAbstractScrollArea*>(w.GetQWidget());
            // The bars clamp values to their range, so with a range of 0..7 a y of 500 ends at 7.
            area->horizontalScrollBar()->setValue(pt.x);
            area->verticalScrollBar()->setValue(pt.y);
            return true;
        },
        false);
}

}  // namespace ui
