#pragma once

// A private X server for a test that needs a real display: Xvfb on a display number it picks
// itself, ended with the object; and what a test reads from it or does on it, as a person at
// that screen would see and do.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace xvfb {

struct rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class display {
public:
    // Starts the server with one screen of `width` by `height` pixels, 24 bits deep; throws
    // std::runtime_error when it does not come up.
    display(int width, int height);
    // Ends the server.
    ~display();
    display(const display&) = delete;
    display& operator=(const display&) = delete;

    // ":<number>", for DISPLAY.
    const std::string& name() const { return name_; }
    // Points this process's windows at the server: DISPLAY and Qt's X platform, set before
    // the application object is made.
    void use_here() const;

    // The top-level window whose title is `title` (UTF-8), searched from the root down.
    std::optional<std::uint32_t> window_titled(const std::string& title) const;
    // A window's rectangle on the screen, as the server has it.
    std::optional<rect> window_rect(std::uint32_t window) const;
    // The screen's pixels in `area`, row by row, as 0xRRGGBB.
    std::vector<std::uint32_t> pixels(const rect& area) const;
    // The whole screen as a PPM picture at `path` (to look at what a test saw).
    void save_screen(const std::string& path) const;
    // The pointer moved to the screen point, and a left click there, through the server's
    // test extension (xdotool).
    void move_mouse(int x, int y) const;
    void click(int x, int y) const;
    // Two clicks there, as quickly as a person's double click.
    void double_click(int x, int y) const;
    // A press and release of the key `keysym` ("Caps_Lock"), through the test extension.
    void press_key(const std::string& keysym) const;
    // Gives the keyboard a Scroll Lock key that locks a modifier (Mod3), as a keyboard whose
    // Scroll Lock light follows the key has: the server's own keyboard map binds it to none.
    void bind_scroll_lock() const;

private:
    pid_t pid_ = -1;
    std::string name_;
    int width_;
    int height_;
};

// The sanitizer options for a program that connects to an X server: the X keyboard library
// copies the keymap's names with strndup from buffers that are not ended where strndup's
// length says, which the strict string checks take for an overflow; the other checks stand.
std::string x_client_sanitizer_options();

}  // namespace xvfb
