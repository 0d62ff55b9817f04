/*
 * Shows a QMovie in a Qt widget that belongs to a CPictureEx window; each public call reaches the
 * widget through OnUiThread and picture_of. Load replaces the movie and leaves its first frame
 * showing still. Draw restarts it. Each new frame repaints the background and then the frame at
 * the top-left corner.
 */
#include "platform/kits/picture_ex.h"

#include <QMovie>
#include <QPainter>
#include <memory>

#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/picture_path.h"
#include "platform/gdi/sys_colors.h"
#include "platform/ui/core/gbk_text.h"
#include "platform/ui/core/wnd_widget.h"

namespace ui {

namespace {

class picture_widget final : public wnd_widget<QWidget> {
public:
    picture_widget(CWnd* owner, QWidget* parent) : wnd_widget<QWidget>(owner, parent) {}

    bool load(const QString& path) {
        // The old movie and its connections go first, so a failed load leaves no picture rather
        // than the previous one.
        movie_.reset();
        auto movie = std::make_unique<QMovie>(path);
        // Reaching frame 0 with a non-null image is what counts as readable; that frame is also
        // what is painted until Draw starts the movie.
        if (!movie->isValid() || !movie->jumpToFrame(0) || movie->currentImage().isNull()) {
            update();
            return false;
        }
        QObject::connect(movie.get(), &QMovie::frameChanged, this, [this] { update(); });
        // The picture plays without end, whatever loop count the file gives.
        QObject::connect(movie.get(), &QMovie::finished, this, [this] { movie_->start(); });
        movie_ = std::move(movie);
        update();
        return true;
    }
    QSize picture_size() const {
        return movie_ != nullptr ? movie_->currentImage().size() : QSize(0, 0);
    }
    bool start() {
        if (movie_ == nullptr) {
            return false;
        }
        // Stopping first makes a running movie begin again from its first frame instead of
        // carrying on.
        movie_->stop();
        movie_->start();
        return true;
    }
    void set_background(QColor color) {
        background_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), background_);
        if (movie_ != nullptr) {
            painter.drawImage(QPoint(0, 0), movie_->currentImage());
        }
    }

private:
    std::unique_ptr<QMovie> movie_;
    QColor background_ = qcolor(GetSysColor(COLOR_BTNFACE));
};

// Holds because CreateWidget makes every CPictureEx widget a picture_widget.
picture_widget* picture_of(const CWnd& w) { return static_cast<picture_widget*>(w.GetQWidget()); }

}  // namespace

QWidget* CPictureEx::CreateWidget(QWidget* parent) { return new picture_widget(this, parent); }

BOOL CPictureEx::Load(const std::string& path) {
    const QString file = picture_path(gbk_to_qstring(path));
    return OnUiThread([&file](CWnd& w) { return picture_of(w)->load(file) ? TRUE : FALSE; }, FALSE);
}

void CPictureEx::SetBkColor(COLORREF color) {
    OnUiThread(
        [color](CWnd& w) {
            picture_of(w)->set_background(qcolor(color));
            return true;
        },
        false);
}

CSize CPictureEx::GetSize() const {
    return OnUiThread(
        [](CWnd& w) {
            const QSize size = picture_of(w)->picture_size();
            return CSize(size.width(), size.height());
        },
        CSize());
}

BOOL CPictureEx::Draw() {
    return OnUiThread([](CWnd& w) { return picture_of(w)->start() ? TRUE : FALSE; }, FALSE);
}

}  // namespace ui
