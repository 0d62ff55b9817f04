/*
 * Backs the text clipboard with the desktop's Qt clipboard, converting between GBK bytes and Qt
 * strings. One process-wide open record notes which thread holds the clipboard open. OpenClipboard
 * and CloseClipboard keep that record, and emptying, setting and getting text first check that the
 * calling thread holds it. The Qt clipboard is reached only inside call_on_ui lambdas, with FALSE
 * as each call's fallback result.
 */
#include "platform/ui/desktop/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/ui/core/gbk_text.h"
#include "platform/ui/core/ui_thread.h"

namespace ui {
namespace {

// Shared by every thread. holder is empty while no thread has the clipboard open, and lock guards
// every read and write of it.
struct open_record {
    std::mutex lock;
    std::optional<std::thread::id> holder;
};

// A function-local static, so the record is built on first use whatever order static objects start
// in.
open_record& record() {
    static open_record r;
    return r;
}

bool held_here() {
    open_record& r = record();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.holder == std::this_thread::get_id();
}

// CF_UNICODETEXT is not a text format here: the availability check accepts it, but reading and
// writing do not.
bool text_format(UINT format) { return format == CF_TEXT || format == CF_OEMTEXT; }

// Null when the application object is a plain QCoreApplication or absent, since
// QGuiApplication::clipboard needs a GUI application.
QClipboard* desktop_clipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
               ? QGuiApplication::clipboard()
               : nullptr;
}

}  // namespace

BOOL OpenClipboard(HWND) {
    open_record& r = record();
    std::lock_guard<std::mutex> guard(r.lock);
    // Opening again from the holding thread succeeds, and opens do not nest: one CloseClipboard
    // ends any number of them.
    if (r.holder.has_value() && *r.holder != std::this_thread::get_id()) {
        return FALSE;
    }
    r.holder = std::this_thread::get_id();
    return TRUE;
}

BOOL CloseClipboard() {
    open_record& r = record();
    std::lock_guard<std::mutex> guard(r.lock);
    // An empty optional never equals a thread id, so closing a clipboard that no thread holds also
    // fails.
    if (r.holder != std::this_thread::get_id()) {
        return FALSE;
    }
    r.holder.reset();
    return TRUE;
}

BOOL EmptyClipboard() {
    if (!held_here()) {
        return FALSE;
    }
    return call_on_ui(
        [] {
            QClipboard* clipboard = desktop_clipboard();
            if (clipboard == nullptr) {
                return FALSE;
            }
            clipboard->clear();
            return TRUE;
        },
        FALSE);
}

BOOL IsClipboardFormatAvailable(UINT format) {
    // The format only gates the call: any text on the clipboard answers TRUE for all three
    // accepted formats.
    if (!text_format(format) && format != CF_UNICODETEXT) {
        return FALSE;
    }
    return call_on_ui(
        [] {
            QClipboard* clipboard = desktop_clipboard();
            const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
            return data != nullptr && data->hasText() ? TRUE : FALSE;
        },
        FALSE);
}

BOOL SetClipboardText(UINT format, std::string_view text) {
    if (!text_format(format) || !held_here()) {
        return FALSE;
    }
    return call_on_ui(
        [text] {
            QClipboard* clipboard = desktop_clipboard();
            if (clipboard == nullptr) {
                return FALSE;
            }
            clipboard->setText(gbk_to_qstring(text));
            return TRUE;
        },
        FALSE);
}

BOOL GetClipboardText(UINT format, platform::zeroing_buffer& text) {
    if (!text_format(format) || !held_here()) {
        return FALSE;
    }
    return call_on_ui(
        [&text] {
            QClipboard* clipboard = desktop_clipboard();
            const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
            if (data == nullptr || !data->hasText()) {
                return FALSE;
            }
            // The conversion's own copy is wiped once the caller's buffer holds the text.
            std::string gbk = qstring_to_gbk(data->text());
            text.assign(gbk);
            platform::wipe_bytes(gbk.data(), gbk.size());
            return TRUE;
        },
        FALSE);
}

}  // namespace ui
