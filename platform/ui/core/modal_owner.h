#pragma once

// Modality as window code expects it (internal to the window and drawing layers): a modal
// window disables its owner, and no other window, while it runs. Several modals may be open
// at once, from several workers, and each takes the user's input.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ui/core/win_types.h"

class QDialog;
class QWidget;

namespace ui {
namespace detail {

// The window a modal disables and is shown over: the top-level window of `owner`, or the
// main window when no owner was given. 0 when there is none. User-interface thread.
HWND modal_owner(HWND owner);

// Disables `owner` (0: nothing) while it lives. With several modals of one owner, the owner
// is enabled again when the last of them ends, and only if it was enabled when the first
// began. User-interface thread.
class owner_disabled {
public:
    explicit owner_disabled(HWND owner);
    ~owner_disabled();
    owner_disabled(const owner_disabled&) = delete;
    owner_disabled& operator=(const owner_disabled&) = delete;

private:
    HWND owner_;
};

// A modal's tie to the window it was given as owner (as the program named it, before it was
// taken to its top-level window): while the tie lives, destroying that window, or a window
// it lies in, runs `dismiss` first, which ends the modal as its Escape would, so that the
// code waiting for the modal goes on. No tie without an owner. User-interface thread.
class owned_modal {
public:
    owned_modal(HWND owner, std::function<void()> dismiss);
    ~owned_modal();
    owned_modal(const owned_modal&) = delete;
    owned_modal& operator=(const owned_modal&) = delete;

private:
    std::uint64_t id_ = 0;
};

// True while any modal is tied to an owner. User-interface thread.
bool owned_modals_open();

// Dismisses the modals tied to any of `owners`, which are about to be destroyed.
// User-interface thread.
void dismiss_owned_modals(const std::vector<HWND>& owners);

struct tie_state;

// An open modal, for ui::dismiss_modals: while it lives, `dismiss` ends the modal as its
// Escape would (or, for a dialog busy with a request, once that request has returned). Made
// and destroyed on the user-interface thread, as the modal's window is. It belongs to the
// request it is made for (modal_request): the worker's tie, and whether the window asked for
// it as its own.
class dismissable_modal {
public:
    explicit dismissable_modal(std::function<void()> dismiss);
    ~dismissable_modal();
    dismissable_modal(const dismissable_modal&) = delete;
    dismissable_modal& operator=(const dismissable_modal&) = delete;

private:
    std::uint64_t id_ = 0;
};

// Who asks for the modals made on the user-interface thread while it lives, in place of the
// thread's own asking: the tie of the worker that waits for them (null: none) and whether they
// are their window's own.
class modal_request {
public:
    modal_request(const tie_state* tie, bool own);
    ~modal_request();
    modal_request(const modal_request&) = delete;
    modal_request& operator=(const modal_request&) = delete;

private:
    const tie_state* tie_;
    bool own_;
};

// Whether the calling thread asks for modals as its window's own (ui::own_modals). Any thread.
bool asking_own_modals();

// Dismisses the modals opened for the workers of `tie`. User-interface thread.
void dismiss_tie_modals(const tie_state* tie);

// Shows a modal's window without Qt's modality (see above), as the newest modal over the
// window it lies under: a click on that window, which the modal disabled, brings it forward.
// User-interface thread.
void show_modal(QWidget& window);

// The modal shown last over `owner` (a top-level window) that is still open; nullptr when
// none is. User-interface thread.
QWidget* newest_modal_over(const QWidget& owner);

// A modal on the user-interface thread: shows `window` without Qt's modality and serves a
// loop of its own until the window finishes (a QDialog), is destroyed, or is hidden by the
// program while `hidden_ends` (empty: always) says a hide ends it. False when WM_QUIT ended
// the loop instead.
bool show_modal_here(QWidget& window, std::function<bool()> hidden_ends = {});

}  // namespace detail
}  // namespace ui
