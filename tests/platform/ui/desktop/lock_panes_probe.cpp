// A frame whose status bar ends with the three lock indicators, as the client's main frame
// has them, for the test on a real X server (lock_keys_test.cpp). It prints where the panes
// lie on the screen once the frame shows ("panes" and x y width height of each), then the
// panes' texts whenever they change ("texts" and the three texts joined by "|"), and saves a
// picture of the bar with each new state into pictures/.

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <string>

#include "platform/ui/core/string_table.h"
#include "platform/ui/core/win_app.h"
#include "platform/ui/views/frame_wnd.h"
#include "platform/ui/views/status_bar.h"

namespace {

constexpr ui::UINT IDR_FRAME = 100;
constexpr ui::UINT ID_PANE = 101;

class lock_frame : public ui::CFrameWnd {
public:
    ui::CStatusBar status;

protected:
    int OnCreate(ui::CREATESTRUCT* cs) {
        if (ui::CFrameWnd::OnCreate(cs) == -1 || !status.Create(this)) {
            return -1;
        }
        const ui::UINT panes[] = {ui::ID_SEPARATOR, ID_PANE, ui::ID_INDICATOR_CAPS,
                                  ui::ID_INDICATOR_NUM, ui::ID_INDICATOR_SCRL};
        return status.SetIndicators(panes, 5) ? 0 : -1;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(lock_frame, ui::CFrameWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

constexpr int first_lock_pane = 2;

void print_line(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// "CAP||" as "CAP_off_off".
std::string picture_name(const std::string& texts) {
    std::string name;
    std::size_t from = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t bar = texts.find('|', from);
        const std::string text = texts.substr(from, bar - from);
        name += (i == 0 ? "" : "_") + (text.empty() ? std::string("off") : text);
        from = bar + 1;
    }
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    ui::CWinApp app;
    ui::register_string(IDR_FRAME, "锁定键");
    ui::register_string(ID_PANE, "交易网络：网络故障");
    lock_frame frame;
    if (!frame.LoadFrame(IDR_FRAME, ui::WS_OVERLAPPEDWINDOW)) {
        return 1;
    }
    app.m_pMainWnd = &frame;
    frame.MoveWindow(0, 0, 640, 160);
    frame.ShowWindow(ui::SW_SHOW);
    QWidget* bar = frame.status.GetQWidget();
    QDir().mkpath("pictures");

    bool placed = false;
    std::string shown = "none";
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!placed) {
            if (!frame.GetQWidget()->windowHandle()->isExposed()) {
                return;
            }
            std::string line = "panes";
            for (int i = first_lock_pane; i < first_lock_pane + 3; ++i) {
                ui::CRect box;
                frame.status.GetItemRect(i, &box);
                const QPoint at = bar->mapToGlobal(QPoint(box.left, box.top));
                line += " " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " " +
                        std::to_string(box.Width()) + " " + std::to_string(box.Height());
            }
            print_line(line);
            placed = true;
        }
        std::string texts;
        for (int i = first_lock_pane; i < first_lock_pane + 3; ++i) {
            texts += (i == first_lock_pane ? "" : "|") + frame.status.GetPaneText(i);
        }
        if (texts != shown) {
            shown = texts;
            print_line("texts " + texts);
            bar->grab().save(QString::fromStdString("pictures/lock_panes_" + picture_name(texts) +
                                                    ".png"));
        }
    });
    watch.start(20);
    return app.Run();
}
