#pragma once

// The means the end-to-end client's scripts act through, from a thread of their own, as a
// person at the program would: what a window shows, clicks and keys queued to the
// user-interface thread, waits on what the windows show, the test server's controls, pinned
// prices, the receipts. A step that cannot go on throws script_failed.

#include <QApplication>
#include <QWidget>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/ui/core/ui_thread.h"
#include "platform/ui/core/wnd.h"
#include "platform/ui/core/wnd_widget.h"

namespace e2e_steps {

struct script_failed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void expect(bool holds, const std::string& why);

// Runs `work` on the user-interface thread and waits for its result.
template <class F>
auto on_ui(F work) {
    using R = std::invoke_result_t<F&>;
    return ui::call_on_ui(std::move(work), R{});
}

// Queues a user's action; the script does not wait for it, since it may open a modal loop.
void act(std::function<void()> work);

void pause(int ms);

// Polls `holds` on the user-interface thread until it holds or `ms` passed.
bool wait_for(const std::function<bool()>& holds, int ms = 15000);

template <class D>
D* window_of(ui::HWND handle) {
    return dynamic_cast<D*>(ui::CWnd::FromHandle(handle));
}

// The first shown top-level window of class D; 0 for none. User-interface thread.
template <class D>
ui::HWND shown_window() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* found = dynamic_cast<D*>(ui::detail::owner_of(widget));
        if (found != nullptr && widget->isVisible()) {
            return found->GetSafeHwnd();
        }
    }
    return 0;
}

template <class D>
ui::HWND wait_shown(const std::string& what) {
    ui::HWND found = 0;
    expect(wait_for([&found] { return (found = shown_window<D>()) != 0; }), "no " + what);
    return found;
}

std::string item_text(ui::HWND dialog, int id);
bool item_enabled(ui::HWND dialog, int id);
bool visible(ui::HWND window);
// Waits until the window has been destroyed (a modal dialog: its DoModal has returned);
// false when it has not within `ms`.
bool wait_gone(ui::HWND window, int ms = 15000);

// A click of the dialog's control `id`, and a key to its focus.
void click(ui::HWND dialog, int id);
void key(ui::HWND dialog, Qt::Key which);
// The control's window text set (an edit's text as if typed).
void set_item_text(ui::HWND dialog, int id, const std::string& text);

// A request to the test server's controls; the text of its reply.
std::string control(const std::string& path);

// A known product's pinned prices: two pairs of bid and ask far from its moving ones.
struct pins {
    const char* code;
    const char* bid[2];
    const char* ask[2];
};
const pins& pins_of(const std::string& code);
void pin(const pins& p, int which);
void unpin(const std::string& code);
// The products ("GBPUSD", or several: "GBPUSD,XAUCNY") fed again at their prices by the test
// server's quote feed, which a test left them out of ("/testctl/feed?leave_out=..."), zeroed
// or crossed.
void bring_back_into_feed(const std::string& codes);
// The products pushed with their prices written as 0 until brought back into the feed, while
// the server goes on dealing at their prices; with a `side`, "bid" or "ask", only that price
// is written as 0 and the others as they stand.
void zero_in_feed(const std::string& codes, const std::string& side = "");
// The products pushed crossed, their bid and ask swapped, until brought back into the feed.
void cross_in_feed(const std::string& codes);
// Whether a label shows a rate within 1% of the pinned bid.
bool near_pin(const std::string& label, const pins& p, int which);

// The values of the receipt on screen, "|"-joined, reported as "trade receipt <values>", then
// whether `dialog` (0 for none) was hidden behind it; the receipt is closed. The values.
std::string take_receipt(ui::HWND dialog);

// 确定 of a trade dialog, clicked as the user clicks it; the trade's worker must be running
// once the click has been handled (the click itself never waits).
void press_ok(ui::HWND dialog);
bool working(ui::HWND dialog);

// The command goes to the main frame as a menu item or a toolbar button sends it.
void post_command(int command);

// Clicks the bottom view's tab as the user would.
void click_bottom_tab(int tab);

}  // namespace e2e_steps
