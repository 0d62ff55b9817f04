/*
 * Starts a private Xvfb server in a child process and gives tests ways to look at and drive it.
 * The constructor forks Xvfb with -displayfd, so the server picks a free display number and writes
 * it to a pipe, where read_number collects it; the destructor stops the child. Each query method
 * opens its own short-lived xcb connection to that display and disconnects through the deleter.
 * Pointer, key and keymap actions run xdotool or xkbcomp through the shell with the display named.
 * The constructor throws when no number arrives, so any live object has name_ set.
 */
#include "tests/support/xvfb_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstring>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>

namespace xvfb {
namespace {

// Reads the display number the server writes once it accepts connections.
std::string read_number(int fd, pid_t server) {
    // Collects the characters one byte at a time until the newline; a partial number is dropped
    // when the loop ends without one, so the caller sees either a whole number or an empty string.
    std::string number;
    // Gives the server 30 seconds in all; each poll waits at most 200 ms, so a server that died is
    // noticed between polls.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 200) > 0) {
            char c = 0;
            const ssize_t n = ::read(fd, &c, 1);
            if (n == 1 && c == '\n') {
                return number;
            }
            if (n == 1) {
                number.push_back(c);
                continue;
            }
            // End of file means every write end is closed, that is, the server has gone (the
            // parent has closed its own copy), so waiting stops.
            if (n == 0) {
                break;
            }
        }
        // Reached on a poll timeout or a failed read: with WNOHANG, waitpid returns the pid only
        // when the server has already exited, which ends the wait early instead of running out the
        // 30 seconds.
        int status = 0;
        if (::waitpid(server, &status, WNOHANG) == server) {
            break;
        }
    }
    return {};
}

// Deleter for the unique_ptr below; xcb_connect returns a connection object even when connecting
// fails, and that object still has to be disconnected to free it.
struct connection_closer {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using connection = std::unique_ptr<xcb_connection_t, connection_closer>;

connection connect(const std::string& name) {
    connection c(xcb_connect(name.c_str(), nullptr));
    // Failure shows only through xcb_connection_has_error; the throw still runs the deleter on the
    // failed connection.
    if (xcb_connection_has_error(c.get()) != 0) {
        throw std::runtime_error("cannot connect to the X server " + name);
    }
    return c;
}

// Root window of the first screen; Xvfb is started with a single screen 0.
xcb_window_t root_of(xcb_connection_t* c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// Interns with only_if_exists 0, so the server creates the atom when needed; no reply gives
// XCB_ATOM_NONE. xcb replies are malloc'ed, hence std::free as the deleter.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(strlen(name)), name),
                              nullptr),
        &std::free);
    return reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Reads up to 4096 32-bit units (16384 bytes) of the property, whatever its type, without deleting
// it; a window lacking the property answers with an empty value, so that and a failed request both
// give an empty string.
std::string text_property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
                               nullptr),
        &std::free);
    if (reply == nullptr) {
        return {};
    }
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return std::string(bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

}  // namespace

display::display(int width, int height) : width_(width), height_(height) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        throw std::runtime_error("no pipe for Xvfb");
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // pipe() descriptors are not close-on-exec, so Xvfb inherits the write end under this same
    // number, which -displayfd names.
    const std::string fd = std::to_string(pipe_fds[1]);
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("cannot start Xvfb");
    }
    // Child: silences Xvfb's output, then execs; _exit(127) runs only when exec fails and skips
    // the parent's atexit handlers in the child.
    if (pid_ == 0) {
        ::close(pipe_fds[0]);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                 "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    // The parent's copy of the write end is closed first; otherwise read_number could never see
    // end of file when Xvfb dies.
    const std::string number = read_number(pipe_fds[0], pid_);
    ::close(pipe_fds[0]);
    // Empty means a timeout, an early exit or end of file; the child is killed and reaped before
    // the throw, so no server process is left.
    if (number.empty()) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        throw std::runtime_error("Xvfb did not start (is it installed? scripts/install-deps)");
    }
    // A written "1" becomes ":1".
    name_ = ":" + number;
}

// SIGTERM first, then up to 100 checks 20 ms apart (about 2 seconds) for the server to exit.
display::~display() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) {
        ::usleep(20000);
    }
    // 0 means the child still runs; once the loop has reaped it, this waitpid fails instead of
    // returning 0, so SIGKILL and the blocking wait happen only for a server that outlived
    // SIGTERM.
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
}

// Overwrites both variables (last argument 1); they take effect only for connections made after
// this call.
void display::use_here() const {
    ::setenv("DISPLAY", name_.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
}

// The search tests a window before its children, _NET_WM_NAME before WM_NAME, and returns the
// first match in depth-first order from the root, at any depth.
std::optional<std::uint32_t> display::window_titled(const std::string& title) const {
    const connection c = connect(name_);
    const xcb_atom_t net_name = atom(c.get(), "_NET_WM_NAME");
    // A std::function rather than a bare lambda, so the lambda can call itself through the
    // captured name.
    std::function<std::optional<xcb_window_t>(xcb_window_t)> search =
        [&](xcb_window_t w) -> std::optional<xcb_window_t> {
        if (text_property(c.get(), w, net_name) == title ||
            text_property(c.get(), w, XCB_ATOM_WM_NAME) == title) {
            return w;
        }
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(c.get(), xcb_query_tree(c.get(), w), nullptr), &std::free);
        // A window that vanished or cannot be queried ends only its own branch of the search.
        if (tree == nullptr) {
            return std::nullopt;
        }
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            if (auto found = search(children[i])) {
                return found;
            }
        }
        return std::nullopt;
    };
    return search(root_of(c.get()));
}

// Geometry gives the size, but its x and y are relative to the parent, so the screen position
// comes from translating the window's (0, 0) into root coordinates.
std::optional<rect> display::window_rect(std::uint32_t window) const {
    const connection c = connect(name_);
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(c.get(), xcb_get_geometry(c.get(), window), nullptr), &std::free);
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> at(
        xcb_translate_coordinates_reply(
            c.get(), xcb_translate_coordinates(c.get(), window, root_of(c.get()), 0, 0), nullptr),
        &std::free);
    // Both replies are needed; either missing, as for a window that does not exist, gives no
    // rectangle.
    if (geometry == nullptr || at == nullptr) {
        return std::nullopt;
    }
    return rect{at->dst_x, at->dst_y, geometry->width, geometry->height};
}

// Reads from the root window, so the result is what the screen shows in the area, windows on top
// included; coordinates are narrowed to the protocol's 16-bit fields and the plane mask ~0u asks
// for every plane.
std::vector<std::uint32_t> display::pixels(const rect& area) const {
    const connection c = connect(name_);
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
        xcb_get_image_reply(c.get(),
                            xcb_get_image(c.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, root_of(c.get()),
                                          static_cast<std::int16_t>(area.x),
                                          static_cast<std::int16_t>(area.y),
                                          static_cast<std::uint16_t>(area.width),
                                          static_cast<std::uint16_t>(area.height), ~0u),
                            nullptr),
        &std::free);
    if (image == nullptr) {
        throw std::runtime_error("cannot read the screen");
    }
    // 24-bit depth comes as 32 bits a pixel, rows unpadded at this width.
    const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
    // For a 4 by 3 area this is 12 values, copied row by row.
    const auto count = static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height);
    std::vector<std::uint32_t> out(data, data + count);
    // Clears the padding byte, so 0xFF336699 becomes 0x336699.
    for (std::uint32_t& p : out) {
        p &= 0xFFFFFFu;
    }
    return out;
}

// Writes a binary PPM: the header "P6", width, height and maximum value 255, then three bytes per
// pixel.
void display::save_screen(const std::string& path) const {
    const std::vector<std::uint32_t> all = pixels(rect{0, 0, width_, height_});
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width_ << " " << height_ << "\n255\n";
    for (const std::uint32_t p : all) {
        // 0x336699 is written as the bytes 0x33, 0x66, 0x99, red first.
        const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8),
                             static_cast<char>(p)};
        out.write(rgb, 3);
    }
    // Checked once at the end: a stream that failed to open or to write stays failed, so either
    // case throws here.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

namespace {

// DISPLAY is set for this one shell command only; any nonzero status from system, including the
// shell's for a missing program, throws.
void xdotool(const std::string& display, const std::string& arguments) {
    const std::string command = "DISPLAY=" + display + " xdotool " + arguments;
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("xdotool failed (is it installed? scripts/install-deps)");
    }
}

}  // namespace

void display::move_mouse(int x, int y) const {
    xdotool(name_, "mousemove " + std::to_string(x) + " " + std::to_string(y));
}

void display::click(int x, int y) const {
    // Moves first, so the left button (1) is pressed at the given point.
    xdotool(name_, "mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

// Two presses of button 1, 60 ms apart, after moving there.
void display::double_click(int x, int y) const {
    xdotool(name_, "mousemove " + std::to_string(x) + " " + std::to_string(y) +
                       " click --repeat 2 --delay 60 1");
}

void display::press_key(const std::string& keysym) const { xdotool(name_, "key " + keysym); }

// The first xkbcomp dumps the server's keymap to standard output, sed adds a line binding <SCLK>
// to Mod3 after the line that opens the Mod2 modifier_map, and the second xkbcomp loads the result
// from standard input; without such a Mod2 line the same map is loaded back unchanged.
void display::bind_scroll_lock() const {
    // The map as the server has it, with one modifier line more, loaded back.
    const std::string command = "xkbcomp -w 0 " + name_ +
                                " - | sed 's/^ *modifier_map Mod2 {.*$/&\\n    modifier_map "
                                "Mod3 { <SCLK> };/' | xkbcomp -w 0 - " + name_;
    // The shell reports the status of the pipeline's last command, the xkbcomp that loads the map.
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("xkbcomp failed (is it installed? scripts/install-deps)");
    }
}

// Appends to whatever ASAN_OPTIONS already holds, with ':' as separator; when it is unset the
// result is ":strict_string_checks=0".
std::string x_client_sanitizer_options() {
    const char* set = std::getenv("ASAN_OPTIONS");
    return std::string(set != nullptr ? set : "") + ":strict_string_checks=0";
}

}  // namespace xvfb
