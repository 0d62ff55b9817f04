// The updater's argument line, its proxy kinds, the password on standard input and the download
// address.
#include "update/update_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "qrx_client/net/http/proxy_step.h"
#include "update/download_address.h"

namespace {

// A pipe whose reading end carries `text` and then ends (or, with `keep_open`, stays open
// without more).
class input_pipe {
public:
    // Writes the whole text before anyone reads and then closes the writing end, so a reader sees
    // end of input right after it; this relies on the text fitting in the pipe's buffer, and the
    // largest text here is 5000 bytes.
    explicit input_pipe(const std::string& text) {
        EXPECT_EQ(pipe(fds_), 0);
        EXPECT_EQ(write(fds_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fds_[1]);
    }
    ~input_pipe() { close(fds_[0]); }
    int fd() const { return fds_[0]; }
    // What was left unread.
    std::string rest() const {
        std::string left;
        char c;
        // Reads one byte at a time until read returns 0 or fails; with the writing end already
        // closed this never blocks.
        while (read(fds_[0], &c, 1) == 1)
            left += c;
        return left;
    }

private:
    int fds_[2] = {-1, -1};
};

// The cases show one trailing '|' dropped before fields are counted: "a|b|NO|d|e|f||" is then
// seven fields with an empty last one and passes, "a|b|NO|d|e|f|" is six and fails, and
// "a|b|NO|d|e|f|||" is eight and fails.
TEST(UpdateCommand, OnlySevenFieldsMakeACommand) {
    const struct {
        std::optional<std::string> line;
        bool accepted;
    } cases[] = {
        {"a|b|c", false},
        {"", false},
        {std::nullopt, false},  // no argument, or two
        {"a|b|NO|d|e|f||", true},
        {"a|b|NO|d|e|f|g", true},
        {"a|b|NO|d|e|f|", false},
        {"a|b|NO|d|e|f|||", false},
        {"a|b|NO|d|e|f|g|h", false},
    };
    for (const auto& c : cases) {
        // Empty and already at end of input, so a parse that did read a password would not wait.
        input_pipe input("");
        EXPECT_EQ(parse_update_command(c.line, input.fd()).has_value(), c.accepted)
            << c.line.value_or("(none)");
    }
}

// Only the exact kind NO means no proxy, and SOCKS means SOCKS5; every other kind in the cases,
// lowercase "no" and the empty kind among them, becomes an HTTP proxy.
TEST(UpdateCommand, ProxyKindsAndWhatIsRead) {
    const struct {
        const char* kind;
        int expected;
    } cases[] = {
        {"SOCKS", PROXY_SOCKS5}, {"HTTP", PROXY_HTTP}, {"http", PROXY_HTTP},
        {"no", PROXY_HTTP},      {"", PROXY_HTTP},     {"NO", PROXY_NONE},
    };
    for (const auto& c : cases) {
        input_pipe input("secret\nafter");
        const auto command = parse_update_command(
            std::string("/tmp/x.run|http://h/s.exe|") + c.kind + "|10.0.0.1|8080|user||",
            input.fd());
        ASSERT_TRUE(command) << c.kind;
        EXPECT_EQ(command->installer_path, "/tmp/x.run");
        EXPECT_EQ(command->download_address, "http://h/s.exe");
        EXPECT_EQ(command->proxy_kind, c.expected) << c.kind;
        if (c.expected == PROXY_NONE) {
            // Filled fields are ignored and nothing is read.
            EXPECT_EQ(command->proxy_host, "");
            EXPECT_EQ(command->proxy_port, "");
            EXPECT_EQ(command->proxy_user, "");
            EXPECT_EQ(command->proxy_password, "");
            // Finding the whole text still unread shows that a command without a proxy never
            // touches the password input.
            EXPECT_EQ(input.rest(), "secret\nafter");
        } else {
            EXPECT_EQ(command->proxy_host, "10.0.0.1") << c.kind;
            EXPECT_EQ(command->proxy_port, "8080");
            EXPECT_EQ(command->proxy_user, "user");
            EXPECT_EQ(command->proxy_password, "secret");
        }
    }
}

// Bytes outside ASCII in the path, host, user and password come through unchanged, with no
// conversion of encoding.
TEST(UpdateCommand, ProxyFieldsAreTheirBytes) {
    input_pipe input("\xc3\xdc\xc2\xeb");  // GBK for 密码
    const auto command = parse_update_command(
        "/t/\xe4\xb8\xad.run|http://h/|HTTP|h\xb0\xa1|1|\xd3\xc3||", input.fd());
    ASSERT_TRUE(command);
    EXPECT_EQ(command->installer_path, "/t/\xe4\xb8\xad.run");
    EXPECT_EQ(command->proxy_host, "h\xb0\xa1");
    EXPECT_EQ(command->proxy_user, "\xd3\xc3");
    EXPECT_EQ(command->proxy_password, "\xc3\xdc\xc2\xeb");
}

// Only the first line counts, and only the one carriage return right before its newline is
// dropped, so "p\rw\r\r\n" keeps its other two and gives "p\rw\r"; longer input is cut to
// max_password_size bytes.
TEST(ProxyPassword, FirstLineWithoutItsCarriageReturn) {
    const struct {
        std::string input;
        std::string password;
    } cases[] = {
        {"pw", "pw"},
        {"pw\n", "pw"},
        {"pw\r\n", "pw"},
        {"pw\nrest", "pw"},
        {"", ""},
        {"\n", ""},
        {"p\rw\r\r\n", "p\rw\r"},
        {std::string(5000, 'x'), std::string(max_password_size, 'x')},
    };
    for (const auto& c : cases) {
        input_pipe input(c.input);
        // Only the first 20 characters go into a failure message, which keeps the 5000-byte case
        // readable.
        EXPECT_EQ(read_proxy_password(input.fd()), c.password) << c.input.substr(0, 20);
    }
}

// On a closed descriptor read fails, and /dev/null gives end of input at once; the password is
// empty in both cases.
TEST(ProxyPassword, ClosedOrAbsentInputIsEmpty) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    close(fds[1]);
    EXPECT_EQ(read_proxy_password(fds[0]), "");  // closed
    const int null_fd = open("/dev/null", O_RDONLY);
    EXPECT_EQ(read_proxy_password(null_fd), "");  // absent
    close(null_fd);
}

// In these cases the scheme is lowercased and sets the default port, 80 or 443. The path starts at
// the first '/' after the host and defaults to "/". An empty host rejects the address.
TEST(DownloadAddress, PartsOfTheAddress) {
    const struct {
        const char* address;
        std::optional<download_address> parts;
    } cases[] = {
        // The examples as given.
        {"http://H/a/setup.exe", download_address{"http", "H", "80", "/a/setup.exe"}},
        {"https://H:8443/s.exe", download_address{"https", "H", "8443", "/s.exe"}},
        // Schemes in any case.
        {"HTTPS://h/x", download_address{"https", "h", "443", "/x"}},
        {"Http://h:81/x", download_address{"http", "h", "81", "/x"}},
        // A ':' after the first '/' belongs to the path; no path is "/".
        {"http://h/a:b", download_address{"http", "h", "80", "/a:b"}},
        {"http://h/a:b/c", download_address{"http", "h", "80", "/a:b/c"}},
        {"http://h:8080", download_address{"http", "h", "8080", "/"}},
        {"https://h", download_address{"https", "h", "443", "/"}},
        {"http://127.0.0.1:8/testctl/installer?variant=signed",
         download_address{"http", "127.0.0.1", "8", "/testctl/installer?variant=signed"}},
        // Other schemes, and no host: not downloaded.
        {"ftp://h/x", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"/usr/bin/xterm", std::nullopt},
        {"http:/h/x", std::nullopt},
        {"http://", std::nullopt},
        {"http:///x", std::nullopt},
        {"https://:443/x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parts = parse_download_address(c.address);
        ASSERT_EQ(parts.has_value(), c.parts.has_value()) << c.address;
        // is_browser_address must accept exactly the addresses that parse_download_address
        // accepts.
        EXPECT_EQ(is_browser_address(c.address), c.parts.has_value()) << c.address;
        if (parts) {
            EXPECT_EQ(parts->scheme, c.parts->scheme) << c.address;
            EXPECT_EQ(parts->host, c.parts->host) << c.address;
            EXPECT_EQ(parts->port, c.parts->port) << c.address;
            EXPECT_EQ(parts->path, c.parts->path) << c.address;
        }
    }
}

}  // namespace
