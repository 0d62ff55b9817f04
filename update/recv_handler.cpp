/*
 * Turns the request's receive reports into a bar position and a status text on a progress_view,
 * measuring speed with an injectable millisecond clock. OnRecv keeps the last byte count and tick
 * between calls, so each report's speed covers only the stretch since the one before.
 */
#include "update/recv_handler.h"

#include <algorithm>
#include <chrono>

#include "qrx_client/foundation/util/string_util.h"

tick_source steady_ticks() {
    return [] {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    };
}

RecvHandler::RecvHandler(progress_view& view, tick_source ticks)
    : view_(view), ticks_(std::move(ticks)) {}

std::string RecvHandler::speed_text(float bytes_per_second) {
    float speed = bytes_per_second;
    const char* unit = "B";
    if (speed > 1024) {
        speed /= 1024;
        unit = "KB";
        if (speed >= 1024) {
            speed /= 1024;
            unit = "MB";
        }
    }
    return string_format("%1.2f%s/S", static_cast<double>(speed), unit);
}

void RecvHandler::show_complete() {
    view_.set_text("已完成：100%");
    view_.set_pos(100);
}

void RecvHandler::OnRecv(int received, int content_length, bool finished) {
    const std::uint64_t now = ticks_();
    // A report of zero bytes starts the clock for the first stretch.
    if (received == 0) {
        last_tick_ = now;
    }
    if (finished) {
        show_complete();
    }
    if (content_length == 0) {
        return;
    }
    // A server that sends more than it announced must not push the bar past its end (nor the
    // figure past what an int holds).
    const int percent =
        static_cast<int>(std::min(static_cast<double>(received) / content_length * 100, 100.0));
    view_.set_pos(percent);
    // Example: 51200 bytes more after 500 ms gives 51200 / 0.5 = 102400 B/s, shown as 100.00KB/S;
    // elapsed is held at 1 ms at least, so the division never meets zero.
    float speed = static_cast<float>(received - last_received_);
    if (received != 0) {
        const std::uint64_t elapsed = std::max<std::uint64_t>(now - last_tick_, 1);
        speed /= static_cast<float>(elapsed) / 1000;
        last_tick_ = now;
    }
    last_received_ = received;
    view_.set_text(
        string_format("已完成：%d%c，下载速度%s", percent, '%', speed_text(speed).c_str()));
    if (received >= content_length) {
        show_complete();
    }
}
