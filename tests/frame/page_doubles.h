#pragma once

// Test doubles of the bottom view's list pages: each is a plain child dialog that records,
// under a lock, every call the view makes of it ("holdings refresh", "log 0 text"), with the
// thread it came on. register_all() registers makers of all five with the page factory;
// clear() removes them.

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/dialogs/dialog.h"
#include "qrx_client/frame/bottom_page.h"
#include "qrx_client/frame/bottom_view.h"

namespace page_doubles {

struct call {
    std::string what;
    std::thread::id thread;
};

// What every page double of the program recorded, in order.
class call_log {
public:
    void add(std::string what);
    std::vector<std::string> calls() const;
    std::vector<call> calls_with_threads() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<call> calls_;
};
call_log& log();

// What the holdings double answers.
struct holdings_answers {
    std::vector<std::string> pairs;        // has_pair is true for these
    std::vector<std::string> conversions;  // converts_with is true for these
    int usd_rows = 0;
    int cny_rows = 0;
};
holdings_answers& answers();

// Registers makers of all five pages; they make pages whose dialogs carry these ids, so that
// a test can tell them apart.
void register_all();
// Removes every maker.
void clear();

// Registers the makers, empties the log and resets the answers, then makes `host` a top-level
// window of 600 x 300 with a bottom view over the doubles in it, as the split layout makes
// one; the view, or null when a window could not be made.
CBottomView* make_bottom_view(ui::CWnd& host);

// The template id of the dialog each double creates.
inline constexpr ui::UINT page_template = 60001;

}  // namespace page_doubles
