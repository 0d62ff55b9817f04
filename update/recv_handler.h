#pragma once

// The download's progress as the updater shows it: the percentage in the bar and a text with
// the percentage and the speed of the stretch since the previous report (not an average), e.g.
// "已完成：45%，下载速度12.34KB/S"; "已完成：100%" once the body is complete. Without a
// Content-Length nothing is shown until the end. The percentage never passes 100.
//
// RecvHandler runs on the thread that runs the request; it hands what it shows to a
// progress_view, which carries it to the window.

#include <cstdint>
#include <functional>
#include <string>

#include "qrx_client/net/http/http_recv_handler.h"

class progress_view {
public:
    virtual ~progress_view() = default;
    virtual void set_pos(int percent) = 0;
    virtual void set_text(const std::string& gbk) = 0;
};

// Milliseconds of a steadily rising clock.
using tick_source = std::function<std::uint64_t()>;
tick_source steady_ticks();

class RecvHandler : public CHttpRecvHandler {
public:
    RecvHandler(progress_view& view, tick_source ticks = steady_ticks());

    void OnRecv(int received, int content_length, bool finished) override;

    // The speed text of so many bytes a second: "%1.2f", the unit (B, KB or MB) and "/S".
    static std::string speed_text(float bytes_per_second);

private:
    void show_complete();

    progress_view& view_;
    tick_source ticks_;
    int last_received_ = 0;
    std::uint64_t last_tick_ = 0;
};
