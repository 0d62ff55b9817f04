/*
 * Checks that the itagtree parser keeps to the document it was given. External DTDs and entities,
 * by relative path, absolute path or http to a local port, are never fetched. Nested entity
 * expansion and very deep nesting are refused. A failed save leaves the folder and the opened file
 * as they were, and failures print nothing to stderr. open_watch uses inotify to tell whether a
 * watched file was opened or read, and local_listener binds a loopback port to tell whether anyone
 * connected.
 */
#include "tests/tagtree/tagtree_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tagtree_test {
namespace {

// Tells whether anything opened the watched files since the watch began.
class open_watch {
public:
    // Non-blocking, so touched() answers at once instead of waiting for an event.
    open_watch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~open_watch() { ::close(fd_); }
    open_watch(const open_watch&) = delete;
    open_watch& operator=(const open_watch&) = delete;

    bool add(const std::string& path) {
        // Watching both open and access catches a reader either way. The call fails if
        // inotify_init1 had failed.
        return fd_ >= 0 && inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS) >= 0;
    }

    bool touched() const {
        char events[4096];
        // Any queued event means a watched file was touched. With nothing queued, the non-blocking
        // read returns -1, so the answer is false.
        return ::read(fd_, events, sizeof events) > 0;
    }

private:
    int fd_;
};

// A listening socket on 127.0.0.1 that reports whether anyone connected.
class local_listener {
public:
    // Non-blocking, so connected() polls without waiting for a client.
    local_listener() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {
        // Port 0 from the zeroed address lets the kernel pick a free port, which getsockname reads
        // back.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(fd_, 4) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            // port_ stays 0 if any step failed, which the test asserts against.
            port_ = ntohs(address.sin_port);
        }
    }
    ~local_listener() { ::close(fd_); }
    local_listener(const local_listener&) = delete;
    local_listener& operator=(const local_listener&) = delete;

    int port() const { return port_; }

    bool connected() const {
        // A completed connection waits in the backlog even if the client has gone, so a single
        // accept after parsing is enough to see it.
        const int peer = accept(fd_, nullptr, nullptr);
        if (peer >= 0) {
            ::close(peer);
            return true;
        }
        return false;
    }

private:
    int fd_;
    int port_ = 0;
};

// A declaration outside the document that would give every elem enable="1" if it were read.
constexpr const char* defaults_dtd =
    "<!ATTLIST elem enable CDATA \"1\">\n"
    "<!ENTITY inserted \"FROM-OUTSIDE\">\n";

TEST_F(tagtree_case, OutsideFilesAreNeverRead) {
    const std::string secret = write("secret.txt", "TOPSECRET");
    const std::string dtd = write("defaults.dtd", defaults_dtd);
    struct document_case {
        const char* label;
        std::string doctype;
        const char* content;  // of the elem element
    };
    const document_case cases[] = {
        {"external DTD", "<!DOCTYPE modules SYSTEM \"defaults.dtd\">", "x&inserted;y"},
        {"external DTD by absolute path", "<!DOCTYPE modules SYSTEM \"file://" + dtd + "\">",
         "x&inserted;y"},
        {"external entity", "<!DOCTYPE modules [<!ENTITY secret SYSTEM \"secret.txt\">]>",
         "x&secret;y"},
        {"parameter entity",
         "<!DOCTYPE modules [<!ENTITY % outside SYSTEM \"defaults.dtd\"> %outside;]>",
         "xy"},  // libxml2 refuses an undeclared entity here, read or not
    };
    for (const document_case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string file =
            write("doc.xml", "<?xml version=\"1.0\"?>\n" + c.doctype + "\n<modules><elem>" +
                                 c.content + "</elem></modules>\n");
        // The watch starts after the test wrote its own files, so only reads made by the parser
        // count.
        open_watch watch;
        ASSERT_TRUE(watch.add(secret));
        ASSERT_TRUE(watch.add(dtd));

        ASSERT_TRUE(parser()->open(file.c_str()));
        ASSERT_TRUE(parser()->go_to("/modules/elem", false, 0));
        ixml_element* elem = parser()->current_element();
        // If the DTD had been read, its attribute default would make this "1".
        EXPECT_EQ(attribute_of(elem, "enable", "0"), "0");
        // Had an entity been expanded, its text would sit between x and y.
        EXPECT_EQ(read_text([&](text_buffer* out) { elem->get_text(out, "?"); }), "xy");
        EXPECT_EQ(xml_of(parser()).find("TOPSECRET"), std::string::npos);
        // Saving back to the opened file must not read the outside files either.
        EXPECT_TRUE(parser()->save(nullptr));
        EXPECT_FALSE(watch.touched());
    }
}

TEST_F(tagtree_case, NoNetworkAccess) {
    local_listener listener;
    ASSERT_NE(listener.port(), 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(listener.port());
    const std::string file =
        write("net.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE modules SYSTEM \"" + base +
                             "/m.dtd\" [<!ENTITY remote SYSTEM \"" + base +
                             "/e.txt\">]>\n<modules><elem>&remote;</elem></modules>\n");
    EXPECT_TRUE(parser()->open(file.c_str()));
    // Open succeeds, but the remote entity contributes nothing, so the element text is empty.
    EXPECT_EQ(read_text([&](text_buffer* out) { parser()->get_text(out, "elem", "?"); }), "");
    EXPECT_FALSE(listener.connected());
}

// Documents built to exhaust memory or the stack are refused.
TEST_F(tagtree_case, HostileDocumentsAreRefused) {
    // lol0 is "lol", and each of the levels 1 to 9 holds ten references to the level below. lol9
    // therefore expands to 10^9 copies of "lol", about 3 GB.
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
    for (int level = 1; level < 10; ++level) {
        laughs += "<!ENTITY lol" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i) {
            laughs += "&lol" + std::to_string(level - 1) + ";";
        }
        laughs += "\">";
    }
    laughs += "]>\n<lolz>&lol9;</lolz>\n";

    std::string deep;
    // 5000 nested levels are refused while the 100 levels below are accepted, so the refusal
    // depends on depth rather than on nesting at all.
    for (int i = 0; i < 5000; ++i) {
        deep += "<d>";
    }
    for (int i = 0; i < 5000; ++i) {
        deep += "</d>";
    }
    std::string shallow;
    for (int i = 0; i < 100; ++i) {
        shallow += "<d>";
    }
    for (int i = 0; i < 100; ++i) {
        shallow += "</d>";
    }
    EXPECT_FALSE(parser()->open(write("laughs.xml", laughs).c_str()));
    // The same document is refused whether it comes from a file or from memory.
    EXPECT_FALSE(parser()->load_xml(laughs.c_str()));
    EXPECT_FALSE(parser()->open(write("deep.xml", deep).c_str()));
    EXPECT_TRUE(parser()->open(write("shallow.xml", shallow).c_str()));
}

// Writing goes to a new file that only replaces the old one once it is complete.
TEST_F(tagtree_case, FailedSaveLeavesNothingBehind) {
    open_modules();
    // A directory already sits at the target path, so the save cannot replace it.
    ASSERT_EQ(mkdir(path("taken").c_str(), 0700), 0);
    EXPECT_FALSE(parser()->save(path("taken").c_str()));
    // 0500 forbids creating files inside. Root ignores permissions, hence the access check before
    // expecting failure.
    ASSERT_EQ(chmod(path("taken").c_str(), 0500), 0);
    if (access(path("taken").c_str(), W_OK) != 0) {  // not when running as root
        EXPECT_FALSE(parser()->save(path("taken/modules.xml").c_str()));
    }
    // Only the original file and the directory remain, so neither failed save left a partial file.
    std::vector<std::string> entries = folder_entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"modules.xml", "taken"}));
    EXPECT_EQ(contents("modules.xml"), modules_xml);
    // The remembered file stays the one that was opened.
    ASSERT_TRUE(parser()->current_element()->set_attribute("v", "2"));
    // save(nullptr) writes to the opened modules.xml, not to either failed target.
    ASSERT_TRUE(parser()->save(nullptr));
    EXPECT_NE(contents("modules.xml").find("v=\"2\""), std::string::npos);
}

// Failures reach the caller as results only; libxml2 prints nothing.
TEST_F(tagtree_case, FailuresPrintNothing) {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(parser()->open(write("broken.xml", "<a><b></a>").c_str()));
    // The attribute carries a byte that the GBK decoding rejects.
    EXPECT_FALSE(parser()->open(
        write("badgbk.xml", "<?xml version=\"1.0\" encoding=\"GBK\"?><a v=\"\x81\"/>").c_str()));
    EXPECT_FALSE(parser()->load_xml("<a>&undefined;</a>"));
    ASSERT_TRUE(parser()->load_xml("<a/>"));
    // select answers -1 for a malformed expression or an unknown function, which is distinct from
    // 0 matches.
    EXPECT_EQ(parser()->select("//["), -1);
    EXPECT_EQ(parser()->select("unknown-function()"), -1);
    // The save fails because the target directory does not exist.
    EXPECT_FALSE(parser()->save(path("missing/out.xml").c_str()));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace tagtree_test
