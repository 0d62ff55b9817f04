/*
 * Holds the price tiles' texts behind one mutex, so the quote parser and the user-interface thread
 * exchange them without touching windows. The parser calls store and then wake_view; the view
 * answers the posted message with take_changed. wake_pending_ allows only one posted message
 * between take_changed calls. A failed post clears the flag, so the next wake tries again.
 */
#include "qrx_client/prices/price_quote_board.h"

#include "platform/ui/core/messaging.h"

void price_quote_board::set_view(ui::HWND view) {
    std::lock_guard<std::mutex> hold(mutex_);
    view_ = view;
    // A new or cleared view starts with no wake pending, so the next store can post to it.
    wake_pending_ = false;
}

void price_quote_board::clear() {
    std::lock_guard<std::mutex> hold(mutex_);
    // After a clear, store returns false for every code until add brings the tiles back.
    slots_.clear();
}

void price_quote_board::add(const std::string& code, const price_tile_texts& texts, ui::HWND tile) {
    std::lock_guard<std::mutex> hold(mutex_);
    // A rebuilt slot starts unchanged and with no open dialog, replacing any earlier slot for the
    // same code.
    slots_[code] = slot{texts, tile, false, nullptr};
}

price_tile_texts price_quote_board::texts(const std::string& code) const {
    std::lock_guard<std::mutex> hold(mutex_);
    const auto it = slots_.find(code);
    return it != slots_.end() ? it->second.texts : price_tile_texts{};
}

ui::HWND price_quote_board::tile_of(const std::string& code) const {
    std::lock_guard<std::mutex> hold(mutex_);
    const auto it = slots_.find(code);
    return it != slots_.end() ? it->second.tile : 0;
}

bool price_quote_board::store(const std::string& code, const price_tile_texts& texts) {
    std::lock_guard<std::mutex> hold(mutex_);
    const auto it = slots_.find(code);
    if (it == slots_.end()) {
        return false;
    }
    it->second.texts = texts;
    it->second.changed = true;
    return true;
}

void price_quote_board::wake_view() {
    ui::HWND view = 0;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (wake_pending_ || view_ == 0) {
            return;
        }
        wake_pending_ = true;
        view = view_;
    }
    // The post happens outside the lock, so the user-interface thread can take the lock while the
    // message is being posted.
    if (!ui::PostMessage(view, WM_PRICE_TILES_CHANGED, 0, 0)) {
        std::lock_guard<std::mutex> hold(mutex_);
        wake_pending_ = false;
    }
}

std::vector<price_quote_board::changed_tile> price_quote_board::take_changed() {
    std::lock_guard<std::mutex> hold(mutex_);
    // The flag is reset before the slots are collected, so a store made after this call triggers a
    // fresh post.
    wake_pending_ = false;
    std::vector<changed_tile> changed;
    for (auto& [code, s] : slots_) {
        if (s.changed) {
            s.changed = false;
            // While the texts are no price, the dialog gets empty rates, although the tile still
            // repaints with what was pushed.
            changed.push_back({s.tile, s.open_dialog, s.texts.price ? s.texts.sell : "",
                               s.texts.price ? s.texts.buy : ""});
        }
    }
    return changed;
}

void price_quote_board::set_open_dialog(const std::string& code, instant_open_dialog* dialog) {
    std::lock_guard<std::mutex> hold(mutex_);
    const auto it = slots_.find(code);
    if (it != slots_.end()) {
        it->second.open_dialog = dialog;
    }
}

void price_quote_board::clear_open_dialog(const std::string& code,
                                          const instant_open_dialog* dialog) {
    std::lock_guard<std::mutex> hold(mutex_);
    const auto it = slots_.find(code);
    if (it != slots_.end() && it->second.open_dialog == dialog) {
        it->second.open_dialog = nullptr;
    }
}
