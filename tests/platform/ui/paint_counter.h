#pragma once

// Counts the paint events a widget receives, so a test can tell what a change repainted; or,
// watching the application object, every paint event of the program.

#include <QEvent>
#include <QObject>

namespace ui_test {

class paint_counter final : public QObject {
public:
    explicit paint_counter(QObject* watched) : watched_(watched) {
        watched_->installEventFilter(this);
    }
    ~paint_counter() override { watched_->removeEventFilter(this); }
    paint_counter(const paint_counter&) = delete;
    paint_counter& operator=(const paint_counter&) = delete;

    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }

private:
    QObject* watched_;
};

}  // namespace ui_test
