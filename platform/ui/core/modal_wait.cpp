#include "platform/ui/core/modal_wait.h"

#include <mutex>
#include <set>

namespace ui {
namespace detail {
namespace {

struct open_waits {
    std::mutex lock;
    std::set<std::shared_ptr<modal_wait>> waits;
    bool hooked = false;
};

open_waits& waits() {
    static open_waits* w = new open_waits;
    return *w;
}

}  // namespace

void track_modal(const std::shared_ptr<modal_wait>& wait) {
    open_waits& w = waits();
    std::lock_guard guard(w.lock);
    w.waits.insert(wait);
    if (!w.hooked) {
        w.hooked = true;
        // Windows still open when the application goes away end with -1.
        on_ui_shutdown([] {
            std::set<std::shared_ptr<modal_wait>> left;
            {
                std::lock_guard inner(waits().lock);
                left = waits().waits;
            }
            for (const auto& open : left) {
                open->finish(-1);
            }
        });
    }
}

void untrack_modal(const std::shared_ptr<modal_wait>& wait) {
    open_waits& w = waits();
    std::lock_guard guard(w.lock);
    w.waits.erase(wait);
}

}  // namespace detail
}  // namespace ui
