/*
 * Lets a second start ask the running instance, over a Unix domain socket named per instance, to
 * raise its window. The listening side is a QLocalServer. Its handlers read one line, look up the
 * window by title with FindWindow, answer "1\n" or "0\n" and disconnect. The asking side uses
 * plain POSIX sockets, so it needs no Qt application: it sends the request and waits up to the
 * timeout for the two-byte answer.
 */
#include "platform/ui/desktop/instance_raise.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <chrono>
#include <cstring>

#include "platform/base/folders.h"
#include "platform/ui/core/win_messages.h"
#include "platform/ui/desktop/find_window.h"

namespace ui {
namespace {

constexpr char request[] = "raise\n";
constexpr char found[] = "1\n";
constexpr char not_found[] = "0\n";

// The window is shown in its normal state before it is brought forward, so a minimized or hidden
// one comes back.
bool raise_window(const std::string& title) {
    CWnd* wnd = FindWindow(nullptr, title.c_str());
    if (wnd == nullptr) {
        return false;
    }
    wnd->ShowWindow(SW_SHOWNORMAL);
    wnd->SetForegroundWindow();
    return true;
}

// Waits until fd is ready for `events` or the deadline passes.
bool wait_ready(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    // The time left is recomputed each round, so a retry after EINTR never waits past the
    // deadline: with 300 ms left and poll interrupted after 120 ms, the next poll gets about 180
    // ms.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Under one millisecond left truncates to 0 and ends the wait without another poll.
        if (left.count() <= 0) {
            return false;
        }
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n > 0) {
            return true;
        }
        // When poll returns 0 its timeout ran out, and the next round finds no time left and
        // returns false.
        if (n < 0 && errno != EINTR) {
            return false;
        }
    }
}

}  // namespace

std::string raise_socket_path(const std::string& name) {
    return platform::user_runtime_folder() + name + ".sock";
}

raise_listener::raise_listener(const std::string& name, std::string title)
    : server_(std::make_unique<QLocalServer>()), title_(std::move(title)) {
    const QString path = QString::fromStdString(raise_socket_path(name));
    // A socket file that is still there would make listen fail, so it is removed first.
    QLocalServer::removeServer(path);
    // UserAccessOption limits connections to the current user.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // The server is the handler's context object, so the handler lives exactly as long as the
    // server.
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            // Each peer deletes itself after it disconnects, and its handlers go with it.
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            QObject::connect(peer, &QLocalSocket::readyRead, peer, [this, peer] {
                // One short request; anything longer or different is not one.
                if (!peer->canReadLine() && peer->bytesAvailable() < 64) {
                    return;
                }
                const QByteArray line = peer->readLine(64);
                // Only an exact "raise\n" looks for the window; the && skips the search for any
                // other input.
                const bool raised = line == request && raise_window(title_);
                peer->write(raised ? found : not_found);
                peer->disconnectFromServer();
            });
        }
    });
    // Whether listen succeeded shows only through listening().
    server_->listen(path);
}

raise_listener::~raise_listener() { server_->close(); }

bool raise_listener::listening() const { return server_->isListening(); }

bool ask_running_instance_to_raise(const std::string& name, int timeout_ms) {
    const std::string path = raise_socket_path(name);
    sockaddr_un address{};
    // sun_path needs room for the path and its terminating zero, so a path that long fails instead
    // of being cut short.
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // SOCK_CLOEXEC keeps the descriptor out of any program this process starts.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    // The deadline bounds only the wait for the answer; connect and send do not consult it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    bool raised = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL) ==
            static_cast<ssize_t>(sizeof request - 1)) {
        char answer[2] = {};
        std::size_t got = 0;
        // Reads until both answer bytes have come, the peer closes, an error occurs or the
        // deadline passes. Partial reads add up at answer + got.
        while (got < sizeof answer && wait_ready(fd, POLLIN, deadline)) {
            const ssize_t n = ::recv(fd, answer + got, sizeof answer - got, 0);
            if (n <= 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        // Anything but exactly "1\n", including "0\n" or a short reply, counts as not raised.
        raised = got == sizeof answer && std::memcmp(answer, found, sizeof answer) == 0;
    }
    ::close(fd);
    return raised;
}

}  // namespace ui
