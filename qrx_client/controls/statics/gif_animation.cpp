/*
 * Plays a GIF's frames in a static control. Load fills m_frames and points m_loaded at them,
 * starting again at frame 0. StartTimer arms timer 1 with the current frame's delay. Each tick
 * moves to the next frame, arms the timer again with that frame's delay and queues a paint.
 * OnPaint draws the current frame at its offset, on top of the first frame when the frame asks for
 * that.
 */
#include "qrx_client/controls/statics/gif_animation.h"

#include <QPainter>

#include "platform/gdi/dc_device.h"
#include "platform/gdi/window_dc.h"

namespace {

constexpr ui::UINT_PTR frame_timer = 1;
constexpr ui::UINT default_delay_ms = 100;

void draw_frame(QPainter& painter, const gif_frame& frame) {
    painter.drawImage(QPoint(frame.x, frame.y), frame.image());
}

}  // namespace

BEGIN_MESSAGE_MAP(CGifAnimation, ui::CStatic)
ON_WM_PAINT()
ON_WM_TIMER()
END_MESSAGE_MAP()

CGifAnimation::CGifAnimation() = default;

CGifAnimation::~CGifAnimation() {
    // Killed only when it was started and the window still exists.
    if (m_timer_running && GetSafeHwnd() != 0) {
        KillTimer(frame_timer);
    }
}

int CGifAnimation::Load(const std::string& path) {
    const int count = load_gif(path, m_frames);
    // m_loaded stays null until the first Load, so paint and the size getters see nothing before
    // it.
    m_loaded = &m_frames;
    m_current = 0;
    Invalidate();
    return count;
}

void CGifAnimation::StartTimer() {
    if (m_timer_running) {
        return;
    }
    m_timer_running = true;
    SetTimer(frame_timer, current_delay());
}

int CGifAnimation::GetFrameWidth() const {
    return m_loaded != nullptr && !m_loaded->frames.empty() ? m_loaded->frames.front().width : 0;
}

int CGifAnimation::GetFrameHeight() const {
    return m_loaded != nullptr && !m_loaded->frames.empty() ? m_loaded->frames.front().height : 0;
}

ui::UINT CGifAnimation::current_delay() const {
    // A missing frame or a zero or negative delay falls back to 100 ms.
    if (m_loaded == nullptr || m_current >= m_loaded->frames.size() ||
        m_loaded->frames[m_current].delay_ms <= 0) {
        return default_delay_ms;
    }
    return static_cast<ui::UINT>(m_loaded->frames[m_current].delay_ms);
}

void CGifAnimation::OnTimer(ui::UINT_PTR nIDEvent) {
    if (nIDEvent == frame_timer) {
        // The frame coming up stays for its own delay.
        if (m_loaded != nullptr && !m_loaded->frames.empty()) {
            // Wraps around: with 3 frames, frame 2 is followed by frame 0.
            m_current = (m_current + 1) % m_loaded->frames.size();
        }
        SetTimer(frame_timer, current_delay());
        Invalidate();
    }
    Default();
}

void CGifAnimation::OnPaint() {
    ui::CPaintDC dc(this);
    // An empty frame set, such as a file that is not a GIF, paints nothing.
    if (m_loaded == nullptr || m_current >= m_loaded->frames.size()) {
        return;
    }
    const gif_frame& frame = m_loaded->frames[m_current];
    ui::paint_on(dc.GetSafeHdc(), [&](QPainter& painter) {
        // The first frame is drawn underneath as a base for this frame.
        if (frame.shows_first_frame) {
            draw_frame(painter, m_loaded->frames.front());
        }
        draw_frame(painter, frame);
    });
}
