#include "platform/ui/core/modal_owner.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "platform/ui/core/teardown.h"
#include "platform/ui/core/win_app.h"
#include "platform/ui/core/wnd.h"
#include "platform/ui/core/wnd_widget.h"

namespace ui {
namespace detail {
namespace {

struct owner_state {
    int modals = 0;
    bool enable_after = false;
};

// Per owner handle; handles are never reused, so an owner that died leaves only a stale
// entry that its last modal removes. User-interface thread only.
std::map<HWND, owner_state>& owners() {
    static auto* states = new std::map<HWND, owner_state>;
    return *states;
}

struct owner_tie {
    HWND owner;
    std::function<void()> dismiss;
};

// Ties by their number, in the order they were made. User-interface thread only.
struct ties {
    std::uint64_t next = 1;
    std::map<std::uint64_t, owner_tie> open;
};

ties& owner_ties() {
    static auto* all = new ties;
    return *all;
}

struct open_modal {
    std::function<void()> dismiss;
    const tie_state* tie;  // the worker it was opened for; null for none
    bool own;              // its window's own: ui::dismiss_modals leaves it
};

// The open modals by their number, in the order they opened. User-interface thread only.
struct open_modals {
    std::uint64_t next = 1;
    std::map<std::uint64_t, open_modal> open;
};

// Who asks for the modals made now: the worker whose request this thread serves
// (modal_request), and whether they are their window's own (ui::own_modals on the asking
// thread).
thread_local const tie_state* requesting_tie = nullptr;
thread_local bool asking_own = false;

open_modals& modals_open() {
    static auto* all = new open_modals;
    return *all;
}

// The modals' windows in the order they were shown; a window destroyed since leaves an empty
// pointer, dropped at the next showing. User-interface thread only.
std::vector<QPointer<QWidget>>& shown_modals() {
    static auto* all = new std::vector<QPointer<QWidget>>;
    return *all;
}

// Runs the dismissal of each entry of `numbers` still open in `open`, taking it out first:
// a dismissal may end other modals and their entries, and none runs twice.
template <class Entry, class Dismissal>
void run_dismissals(std::map<std::uint64_t, Entry>& open, const std::vector<std::uint64_t>& numbers,
                    Dismissal dismissal_of) {
    for (const std::uint64_t id : numbers) {
        const auto it = open.find(id);
        if (it == open.end()) {
            continue;
        }
        const std::function<void()> dismiss = std::move(dismissal_of(it->second));
        open.erase(it);
        dismiss();
    }
}

// Ends a modal loop when the program hides its window and `may_end` agrees (the window was
// ended, or is being destroyed, which hides it first).
class end_on_hide final : public QObject {
public:
    end_on_hide(QEventLoop& loop, std::function<bool()> may_end)
        : loop_(loop), may_end_(std::move(may_end)) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide && !e->spontaneous() && (!may_end_ || may_end_())) {
            loop_.quit();
        }
        return false;
    }

private:
    QEventLoop& loop_;
    std::function<bool()> may_end_;
};

}  // namespace

owned_modal::owned_modal(HWND owner, std::function<void()> dismiss) {
    if (owner == 0) {
        return;
    }
    ties& t = owner_ties();
    id_ = t.next++;
    t.open.emplace(id_, owner_tie{owner, std::move(dismiss)});
}

owned_modal::~owned_modal() {
    if (id_ != 0) {
        owner_ties().open.erase(id_);
    }
}

bool owned_modals_open() { return !owner_ties().open.empty(); }

void dismiss_owned_modals(const std::vector<HWND>& owners) {
    std::vector<std::uint64_t> due;
    for (const auto& [id, tie] : owner_ties().open) {
        if (std::find(owners.begin(), owners.end(), tie.owner) != owners.end()) {
            due.push_back(id);
        }
    }
    run_dismissals(owner_ties().open, due,
                   [](owner_tie& tie) -> std::function<void()>& { return tie.dismiss; });
}

dismissable_modal::dismissable_modal(std::function<void()> dismiss) {
    open_modals& m = modals_open();
    id_ = m.next++;
    m.open.emplace(id_, open_modal{std::move(dismiss), requesting_tie, asking_own});
}

modal_request::modal_request(const tie_state* tie, bool own)
    : tie_(std::exchange(requesting_tie, tie)), own_(std::exchange(asking_own, own)) {}

modal_request::~modal_request() {
    requesting_tie = tie_;
    asking_own = own_;
}

bool asking_own_modals() { return asking_own; }

void dismiss_tie_modals(const tie_state* tie) {
    auto& open = modals_open().open;
    std::vector<std::uint64_t> due;
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (it->second.tie == tie) {
            due.push_back(it->first);
        }
    }
    run_dismissals(open, due, [](open_modal& m) -> std::function<void()>& { return m.dismiss; });
}

dismissable_modal::~dismissable_modal() { modals_open().open.erase(id_); }

bool show_modal_here(QWidget& window, std::function<bool()> hidden_ends) {
    QEventLoop loop;
    end_on_hide ender(loop, std::move(hidden_ends));
    window.installEventFilter(&ender);
    // A dialog already hidden by its program is not hidden again when it finishes, and a
    // window deleted outright may never be hidden: both end the loop on their own.
    if (auto* dialog = qobject_cast<QDialog*>(&window)) {
        QObject::connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    }
    QObject::connect(&window, &QObject::destroyed, &loop, &QEventLoop::quit);
    show_modal(window);
    // What the loop serves opens modals of its own asking, not this one's.
    const modal_request served(nullptr, false);
    return run_modal_loop(loop);
}

void show_modal(QWidget& window) {
    std::vector<QPointer<QWidget>>& shown = shown_modals();
    std::erase_if(shown, [](const QPointer<QWidget>& w) { return w == nullptr; });
    shown.emplace_back(&window);
    window.show();
}

QWidget* newest_modal_over(const QWidget& owner) {
    const std::vector<QPointer<QWidget>>& shown = shown_modals();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        QWidget* modal = *it;
        // One that has ended but is not yet destroyed is hidden.
        if (modal != nullptr && modal->isVisible() && modal->parentWidget() != nullptr &&
            modal->parentWidget()->window() == &owner) {
            return modal;
        }
    }
    return nullptr;
}

HWND modal_owner(HWND owner) {
    if (owner == 0) {
        CWnd* main = AfxGetMainWnd();
        return main != nullptr ? main->GetSafeHwnd() : 0;
    }
    CWnd* wnd = CWnd::FromHandle(owner);
    if (wnd == nullptr || wnd->GetQWidget() == nullptr) {
        return 0;
    }
    CWnd* top = nearest_owner(wnd->GetQWidget()->window());
    return top != nullptr ? top->GetSafeHwnd() : owner;
}

owner_disabled::owner_disabled(HWND owner) : owner_(owner) {
    if (owner_ == 0) {
        return;
    }
    owner_state& state = owners()[owner_];
    if (state.modals++ == 0) {
        CWnd* wnd = CWnd::FromHandle(owner_);
        state.enable_after = wnd != nullptr && wnd->IsWindowEnabled();
        if (state.enable_after) {
            wnd->EnableWindow(FALSE);
        }
    }
}

owner_disabled::~owner_disabled() {
    if (owner_ == 0) {
        return;
    }
    const auto it = owners().find(owner_);
    if (it == owners().end() || --it->second.modals > 0) {
        return;
    }
    const bool enable = it->second.enable_after;
    owners().erase(it);
    if (CWnd* wnd = CWnd::FromHandle(owner_); wnd != nullptr && enable) {
        wnd->EnableWindow(TRUE);
    }
}

}  // namespace detail

namespace {

// Dismisses the open modals that are (or are not) their windows' own, the newest first: a box
// asked over a dialog answers before the dialog is ended, so the dialog's own code sees that
// answer when its loop resumes.
void dismiss_open(bool own) {
    auto& open = detail::modals_open().open;
    std::vector<std::uint64_t> due;
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (it->second.own == own) {
            due.push_back(it->first);
        }
    }
    detail::run_dismissals(open, due, [](detail::open_modal& m) -> std::function<void()>& {
        return m.dismiss;
    });
}

}  // namespace

void dismiss_modals() { dismiss_open(false); }

own_modals::own_modals() : outer_(std::exchange(detail::asking_own, true)) {}

own_modals::~own_modals() { detail::asking_own = outer_; }

void dismiss_own_modals() { dismiss_open(true); }

}  // namespace ui
