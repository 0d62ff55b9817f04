/*
 * Shows one balloon tip at a time beside a control. Show passes its work to call_on_ui, ends any
 * balloon still showing, builds a frameless tool-tip window with an optional icon, a bold title,
 * wrapped text and an optional close button, and points it at the bottom middle of the control or
 * of a given rectangle. The balloon flips above when there is no room below. It closes on a
 * timeout, on its close button, or on the first key, click or wheel event anywhere in the
 * application after it appears. Its window mask and its painting use the same outline path.
 */
#include "platform/kits/balloon_msg.h"

#include <QApplication>
#include <QBitmap>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "platform/ui/core/gbk_text.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/core/wnd.h"

namespace ui {

namespace {

// Pointer size and corner radius, in pixels; the tip sits pointer_inset pixels from the left edge
// wherever the screen allows.
constexpr int pointer_height = 10;
constexpr int pointer_width = 16;
constexpr int pointer_inset = 24;  // from the balloon's left edge to the tip
constexpr int corner = 6;

// Any value other than TTI_WARNING or TTI_ERROR, including unknown ones, gets the information
// icon.
QStyle::StandardPixmap icon_of(UINT icon) {
    switch (icon) {
        case TTI_WARNING: return QStyle::SP_MessageBoxWarning;
        case TTI_ERROR: return QStyle::SP_MessageBoxCritical;
        default: return QStyle::SP_MessageBoxInformation;
    }
}

class balloon final : public QWidget {
public:
    balloon(QWidget* owner, const QString& title, const QString& message, UINT icon,
            bool close_button)
        : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint) {
        setObjectName(QStringLiteral("CXBalloonMsg"));
        // Showing without activating leaves keyboard focus where it was.
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        auto* outer = new QVBoxLayout(this);
        auto* head = new QHBoxLayout;
        if (icon != TTI_NONE) {
            auto* picture = new QLabel(this);
            picture->setPixmap(style()->standardIcon(icon_of(icon)).pixmap(16, 16));
            head->addWidget(picture);
        }
        auto* heading = new QLabel(title, this);
        // Plain text format keeps markup-like titles and messages from being read as rich text.
        heading->setTextFormat(Qt::PlainText);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        head->addWidget(heading, 1);
        if (close_button) {
            auto* close = new QToolButton(this);
            close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
            close->setAutoRaise(true);
            close->setFocusPolicy(Qt::NoFocus);
            // The close button ends the balloon in the same way as a timeout or outside input.
            QObject::connect(close, &QToolButton::clicked, this, [this] { end(); });
            head->addWidget(close);
        }
        outer->addLayout(head);
        auto* text = new QLabel(message, this);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setMaximumWidth(320);
        outer->addWidget(text);
    }

    // Places the balloon with its tip at `below` (or at `above` when there is no room below on
    // the screen), shows it and starts watching the input once the current event is done.
    void show_at(QPoint below, QPoint above, UINT seconds) {
        adjustSize();
        const QScreen* screen = QGuiApplication::screenAt(below);
        const QRect room = screen != nullptr
                               ? screen->availableGeometry()
                               : QRect(below, QSize(width(), height() + pointer_height));
        // It points down (the balloon below the anchor) when it fits above the screen's bottom, or
        // when it would not fit above either. E.g. with a 60-pixel balloon, a 10-pixel pointer,
        // room from row 0 to 1079 and the control spanning rows 1000 to 1019: 1020 + 70 exceeds
        // 1080, while 1000 - 70 is not above row 0, so the balloon goes above.
        down_ = below.y() + height() + pointer_height <= room.bottom() + 1 ||
                above.y() - height() - pointer_height < room.top();
        const QPoint tip = down_ ? below : above;
        // The left edge puts the tip pointer_inset pixels in, clamped so the balloon stays on
        // screen. The max keeps the range valid when the balloon is wider than the room.
        int x = std::clamp(tip.x() - pointer_inset, room.left(),
                           std::max(room.left(), room.right() + 1 - width()));
        // The tip is then measured from the clamped left edge and kept corner plus half the
        // pointer width (14 pixels) away from each side, clear of the rounded corners.
        tip_x_ =
            std::clamp(tip.x() - x, corner + pointer_width / 2,
                       std::max(corner + pointer_width / 2, width() - corner - pointer_width / 2));
        // The pointer's height is added to the margin on the side it sticks out of, so the
        // contents stay inside the body. The second adjustSize applies these new margins.
        layout()->setContentsMargins(10, 8 + (down_ ? pointer_height : 0), 10,
                                     8 + (down_ ? 0 : pointer_height));
        adjustSize();
        // Pointing down, the top edge sits at the tip; pointing up, the bottom edge does.
        move(x, down_ ? tip.y() : tip.y() - height());
        // Without a compositor an X server shows a translucent window's empty parts black: the
        // window is cut to its outline instead, the outline's pen included (a cut along the
        // outline's middle would keep its lower and right edges and lose the others).
        QBitmap shape(size());
        shape.fill(Qt::color0);
        {
            // The painter lives in its own scope so that it finishes with the bitmap before
            // setMask reads it.
            QPainter cut(&shape);
            cut.setPen(Qt::color1);
            cut.setBrush(Qt::color1);
            cut.drawPath(outline());
        }
        setMask(shape);
        show();
        // The input being handled now (often the key that asked for the balloon) must not
        // close it.
        QTimer::singleShot(0, this, [this] { qApp->installEventFilter(this); });
        // Zero seconds starts no timer: the balloon then stays until input or its close button
        // ends it.
        if (seconds > 0) {
            // Held to the longest interval a timer takes.
            const UINT lifetime = std::min<UINT>(seconds, std::numeric_limits<int>::max() / 1000);
            QTimer::singleShot(static_cast<int>(lifetime) * 1000, this, [this] { end(); });
        }
    }

    // Hidden at once, deleted once the event being handled is done with it.
    void end() {
        // The filter is removed first, so no further input reaches this balloon while its deletion
        // is pending.
        qApp->removeEventFilter(this);
        hide();
        deleteLater();
    }

protected:
    // Sees every event in the application and always returns false, so the input still reaches its
    // target. A press of Shift, Control or Alt alone leaves the balloon up.
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::KeyPress: {
                const int key = static_cast<QKeyEvent*>(e)->key();
                if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt) {
                    end();
                }
                break;
            }
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::NonClientAreaMouseButtonPress:
            // Any mouse press, double-click, press on a window frame, or wheel turn closes the
            // balloon.
            case QEvent::Wheel: end(); break;
            default: break;
        }
        return false;
    }

    // Fills and strokes the same outline that cut the window mask, using the palette's tool-tip
    // colours.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(palette().color(QPalette::ToolTipText));
        painter.setBrush(palette().color(QPalette::ToolTipBase));
        painter.drawPath(outline());
    }

private:
    // The rounded body and its pointer, in the balloon's coordinates.
    QPainterPath outline() const {
        // The body is the widget rectangle minus the pointer's height on the pointer side, inset
        // half a pixel so a one-pixel pen falls on pixel centres.
        const QRectF body = QRectF(rect()).adjusted(0.5, down_ ? pointer_height + 0.5 : 0.5, -0.5,
                                                    down_ ? -0.5 : -pointer_height - 0.5);
        QPainterPath shape;
        shape.addRoundedRect(body, corner, corner);
        QPainterPath pointer;
        // The pointer's base overlaps the body by one pixel, so the union joins the two without a
        // gap.
        const double base = down_ ? body.top() + 1 : body.bottom() - 1;
        pointer.moveTo(tip_x_ - pointer_width / 2.0, base);
        pointer.lineTo(tip_x_, down_ ? 0.5 : height() - 0.5);
        pointer.lineTo(tip_x_ + pointer_width / 2.0, base);
        pointer.closeSubpath();
        // simplified merges body and pointer into one outline, so the line between them is not
        // stroked.
        return shape.united(pointer).simplified();
    }

    // show_at sets both before the balloon is first shown; outline reads them.
    bool down_ = true;
    int tip_x_ = pointer_inset;
};

// The balloon showing now, if any. QPointer turns null once the balloon is deleted, so a balloon
// already closed by input is not ended again.
QPointer<balloon>& showing() {
    static QPointer<balloon> current;
    return current;
}

}  // namespace

BOOL CXBalloonMsg::Show(const std::string& title, const std::string& message, HWND hCtrl,
                        HWND hParent, UINT nIcon, UINT nTimeOutSeconds, const RECT* pRect,
                        BOOL bCloseButton) {
    const std::optional<RECT> area = pRect != nullptr ? std::optional<RECT>(*pRect) : std::nullopt;
    return call_on_ui(
        [&]() -> BOOL {
            CWnd* control = CWnd::FromHandle(hCtrl);
            if (control == nullptr || control->GetQWidget() == nullptr) {
                return FALSE;
            }
            QWidget* anchor = control->GetQWidget();
            // The RECT's right and bottom are exclusive, so one is taken off each for QRect's
            // inclusive corner. E.g. {0, 0, 100, 20} gives width 100, middle 50, a tip at y 20
            // below and y 0 above.
            const QRect r = area ? QRect(QPoint(area->left, area->top),
                                         QPoint(area->right - 1, area->bottom - 1))
                                 : anchor->rect();
            const int middle = r.left() + r.width() / 2;
            CWnd* owner = CWnd::FromHandle(hParent);
            QWidget* owner_widget = owner != nullptr && owner->GetQWidget() != nullptr
                                        ? owner->GetQWidget()->window()
                                        : anchor->window();
            // Only one balloon shows at a time: any existing one is ended first.
            if (showing() != nullptr) {
                showing()->end();
            }
            auto* shown = new balloon(owner_widget, gbk_to_qstring(title), gbk_to_qstring(message),
                                      nIcon, bCloseButton != FALSE);
            showing() = shown;
            shown->show_at(anchor->mapToGlobal(QPoint(middle, r.top() + r.height())),
                           anchor->mapToGlobal(QPoint(middle, r.top())), nTimeOutSeconds);
            // TRUE once the balloon is shown; its closing is not waited for.
            return TRUE;
        },
        FALSE);
}

}  // namespace ui
