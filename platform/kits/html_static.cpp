/*
 * Backs CPPHtmlStatic with a QWidget that holds a CPPHtmlDrawer, the raw markup and the allowed
 * local paths. The control's setters reach that widget inside OnUiThread, and its window text
 * reaches the drawer through SetWidgetText. Mouse presses and releases pick links through the
 * drawer. A release over the link that was pressed passes its address to the process-wide hook in
 * link_hook, but only if the address is a listed local path or passes openable.
 */
#include "platform/kits/html_static.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/base/process.h"
#include "platform/gdi/picture_path.h"
#include "platform/ui/core/wnd_widget.h"

namespace ui {

namespace {

// The address a link may be opened as: an http or https address with a host and without
// blanks or control characters, or an absolute path of an existing folder.
std::optional<QString> openable(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https") {
        const bool clean = std::none_of(address.begin(), address.end(), [](QChar c) {
            // Characters up to U+0020 (blank and control characters) and DEL are refused anywhere
            // in the address.
            return c.unicode() <= 0x20 || c.unicode() == 0x7F;
        });
        if (url.isValid() && !url.host().isEmpty() && clean) {
            return address;
        }
        return std::nullopt;
    }
    const QString path = picture_path(address);
    // The converted path must be absolute and must name an existing folder; a file does not
    // qualify.
    if (path.startsWith(u'/') && QFileInfo(path).isDir()) {
        return path;
    }
    return std::nullopt;
}

void open_in_user_programs(const QString& address) {
    const QUrl url(address);
    const platform::start_result started =
        url.isLocalFile()
            ? platform::open_local_path(QFile::encodeName(url.toLocalFile()).toStdString())
            : platform::open_address(address.toStdString());
    // started.error is passed to strerror as an errno value.
    if (!started.ok()) {
        qWarning("The link %s was not opened: %s", qUtf8Printable(address),
                 std::strerror(started.error));
    }
}

html_link_hook& link_hook() {
    // This function-local static is the single hook shared by every control in the process.
    static html_link_hook hook = open_in_user_programs;
    return hook;
}

class html_widget final : public wnd_widget<QWidget> {
public:
    html_widget(CWnd* owner, QWidget* parent) : wnd_widget<QWidget>(owner, parent) {
        // Tracking delivers move events without a button held down, so the cursor can change over
        // links.
        setMouseTracking(true);
        // The drawer starts with the widget's font; changeEvent keeps it in step from then on.
        drawer.SetFont(font());
    }

    CPPHtmlDrawer drawer;
    QString markup;
    QStringList local_links;

protected:
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::FontChange) {
            drawer.SetFont(font());
        }
        wnd_widget<QWidget>::changeEvent(e);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Nothing fills the background first, so the parent shows through the drawn text.
        drawer.Draw(painter, rect());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        setCursor(link_at(e) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    void mousePressEvent(QMouseEvent* e) override {
        // Only a left press on a link arms a click; any other press clears it.
        pressed_ = e->button() == Qt::LeftButton ? link_at(e) : std::nullopt;
    }
    // A link opens when the button goes up over the link it went down on.
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Clearing on every release means one press opens at most once.
        const std::optional<QString> pressed = std::exchange(pressed_, std::nullopt);
        if (e->button() != Qt::LeftButton || !pressed || link_at(e) != pressed) {
            return;
        }
        // A copy is taken so that a hook which calls set_html_link_hook does not destroy the
        // function that is running.
        const html_link_hook hook = link_hook();
        // Listed local paths are checked first and must match exactly; they are handed over as
        // file URLs.
        if (local_links.contains(*pressed)) {
            hook(QUrl::fromLocalFile(*pressed).toString());
        } else if (const std::optional<QString> address = openable(*pressed)) {
            hook(*address);
        }
    }

private:
    std::optional<QString> link_at(QMouseEvent* e) {
        return drawer.LinkAt(e->position().toPoint(), rect());
    }

    std::optional<QString> pressed_;
};

}  // namespace

html_link_hook set_html_link_hook(html_link_hook hook) {
    // An empty hook is replaced by the default, so the stored hook is never empty, and
    // mouseReleaseEvent calls it without checking.
    return std::exchange(link_hook(),
                         hook ? std::move(hook) : html_link_hook(open_in_user_programs));
}

void CPPHtmlStatic::SetFont(const CFont* pFont, BOOL bRedraw) {
    if (pFont == nullptr) {
        return;
    }
    OnUiThread(
        [pFont, bRedraw](CWnd& w) {
            w.GetQWidget()->setFont(pFont->qfont());  // the widget hands it to its drawer
            if (bRedraw) {
                w.GetQWidget()->update();
            }
            return true;
        },
        false);
}

void CPPHtmlStatic::SetTextColor(COLORREF color) {
    OnUiThread(
        [color](CWnd& w) {
            auto* widget = static_cast<html_widget*>(w.GetQWidget());
            // The colour is only used when painting, so a repaint is requested here.
            widget->drawer.SetTextColor(qcolor(color));
            widget->update();
            return true;
        },
        false);
}

void CPPHtmlStatic::SetAlign(UINT nAlign) {
    OnUiThread(
        [nAlign](CWnd& w) {
            auto* widget = static_cast<html_widget*>(w.GetQWidget());
            widget->drawer.SetAlign(nAlign);
            widget->update();
            return true;
        },
        false);
}

void CPPHtmlStatic::SetLocalLinks(const std::vector<std::string>& paths) {
    QStringList links;
    for (const std::string& path : paths) {
        // The file-system bytes are decoded before the call, and the lambda keeps its own copy of
        // the list. The new list replaces the old one whole.
        links.push_back(QFile::decodeName(QByteArray::fromStdString(path)));
    }
    OnUiThread(
        [links](CWnd& w) {
            static_cast<html_widget*>(w.GetQWidget())->local_links = links;
            return true;
        },
        false);
}

QWidget* CPPHtmlStatic::CreateWidget(QWidget* parent) { return new html_widget(this, parent); }

QString CPPHtmlStatic::WidgetText() const {
    // The markup is returned exactly as it was set, not as the rich text that was built from it.
    return static_cast<html_widget*>(GetQWidget())->markup;
}

void CPPHtmlStatic::SetWidgetText(const QString& text) {
    auto* widget = static_cast<html_widget*>(GetQWidget());
    widget->markup = text;
    // The markup is parsed again and the links renumbered, then a repaint is requested.
    widget->drawer.PrepareOutput(text);
    widget->update();
}

}  // namespace ui
