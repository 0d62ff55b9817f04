#pragma once

// A static that plays the frames of a GIF picture on its timer 1: each frame drawn at its
// place on the canvas for its own delay (100 ms when the file gives none), the last followed
// by the first. Until a picture is loaded it draws nothing. User-interface thread only.

#include <string>

#include "platform/ui/controls/static_ctrl.h"
#include "qrx_client/controls/drawing/gif_frames.h"

class CGifAnimation : public ui::CStatic {
public:
    CGifAnimation();
    ~CGifAnimation() override;

    // Reads the GIF file at `path` (GBK) and shows its first frame; returns the number of
    // frames (0 for a file that is not a GIF, which then shows nothing).
    int Load(const std::string& path);
    // Starts playing, when it does not play yet.
    void StartTimer();

    // The size of the first frame; 0 while nothing is loaded.
    int GetFrameWidth() const;
    int GetFrameHeight() const;

protected:
    void OnPaint();
    void OnTimer(ui::UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    // The timer's interval for the frame being shown.
    ui::UINT current_delay() const;

    gif_frame_set m_frames;
    const gif_frame_set* m_loaded = nullptr;
    std::size_t m_current = 0;
    bool m_timer_running = false;
};
