/*
 * Serves the quote push channel. accept() hands each TLS client to a push_connection, which does
 * the handshake, reads the subscription head and asks the server's accepts() whether to stream to
 * it. Once open() starts them, tick() and keepalive() run on their own timers. Each tick steps the
 * quote book, builds one record for all subscribed connections according to the mode, and prunes
 * the closed ones. Connections keep themselves alive through shared_from_this in their handlers,
 * so the list only decides who receives ticks; close() stops the timers and the acceptor and
 * closes every connection.
 */
#include "tools/testserver/quote_push.h"

#include "tools/testserver/http_front.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <ctime>
#include <map>

namespace qrx::testserver {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// The subscription is at most 1,023 bytes; a connection gets this long to send it.
constexpr std::size_t max_subscription = 2048;
// A client that has not subscribed by then is closed by the timer set in start(); subscribe()
// cancels that timer on success.
constexpr std::chrono::seconds subscription_deadline{30};

// One client of the channel: open_ goes false once and stays so, subscribed_ becomes true only
// after accepts() agrees, and writing_ keeps at most one write in flight on the TLS stream.
class push_connection : public std::enable_shared_from_this<push_connection> {
public:
    push_connection(tcp::socket socket, asio::ssl::context& tls, const quote_push_server& server)
        : stream_(std::move(socket), tls),
          buffer_(max_subscription),
          deadline_(stream_.get_executor()),
          server_(server) {}

    void start() {
        auto self = shared_from_this();
        // Armed before the handshake, so a client that stalls in the handshake or never finishes
        // its request head is cut off too; a cancelled wait arrives with an error and does
        // nothing.
        deadline_.expires_after(subscription_deadline);
        deadline_.async_wait([self](boost::system::error_code ec) {
            if (!ec && !self->subscribed_)
                self->close();
        });
        stream_.async_handshake(
            asio::ssl::stream_base::server, [self](boost::system::error_code ec) {
                if (ec)
                    return self->close();
                // Reads up to the blank line that ends the head; the streambuf's limit of
                // max_subscription bytes makes a longer head fail the read, and a failed read
                // closes the connection.
                asio::async_read_until(self->stream_, self->buffer_, "\r\n\r\n",
                                       [self](boost::system::error_code rec, std::size_t) {
                                           if (rec)
                                               return self->close();
                                           self->subscribe();
                                       });
            });
    }

    // Both flags are checked because a connection closed after subscribing must stop receiving
    // sends.
    bool subscribed() const { return subscribed_ && open_; }
    bool open() const { return open_; }

    // Sends one TLS record unless the previous one is still on its way (a slow reader misses
    // quotes instead of piling them up here).
    void send(std::string record) {
        if (!subscribed() || writing_)
            return;
        writing_ = true;
        // The record is kept in out_ because async_write reads the buffer until its handler runs;
        // a second write would overwrite it, which is why writing_ gates entry.
        out_ = std::move(record);
        auto self = shared_from_this();
        asio::async_write(stream_, asio::buffer(out_),
                          [self](boost::system::error_code ec, std::size_t) {
                              // Cleared before the error check so a failed write leaves no stale
                              // flag; after close(), later sends return early anyway.
                              self->writing_ = false;
                              if (ec)
                                  self->close();
                          });
    }

    // Idempotent, because handlers of the aborted operations call it again after the socket is
    // closed. Cancelling the deadline makes its handler see an error and skip. The socket is
    // closed without a TLS shutdown, and errors are ignored.
    void close() {
        if (!open_)
            return;
        open_ = false;
        deadline_.cancel();
        boost::system::error_code ignored;
        stream_.lowest_layer().close(ignored);
    }

private:
    void subscribe() {
        // Only the first line of the head is judged; the headers after it, and any bytes read past
        // the blank line, are ignored.
        std::string head(asio::buffers_begin(buffer_.data()), asio::buffers_end(buffer_.data()));
        const std::string line = head.substr(0, head.find("\r\n"));
        auto self = shared_from_this();
        if (!server_.accepts(line)) {
            // Kept in out_ so it outlives the write; the connection closes once the reply is
            // written, whether the write succeeded or not.
            out_ = "HTTP/1.1 403 Forbidden\r\nConnection: close\r\n\r\n";
            asio::async_write(stream_, asio::buffer(out_),
                              [self](boost::system::error_code, std::size_t) { self->close(); });
            return;
        }
        // Set before send() because send() refuses unsubscribed connections. The 200 head then
        // goes out first, and tick frames arriving while it is being written are dropped by
        // writing_.
        subscribed_ = true;
        deadline_.cancel();
        send("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
    }

    asio::ssl::stream<tcp::socket> stream_;
    asio::streambuf buffer_;
    asio::steady_timer deadline_;
    const quote_push_server& server_;
    std::string out_;
    bool subscribed_ = false;
    bool open_ = true;
    bool writing_ = false;
};

// Both "none" and "normal" select normal pushing; any other name gives no mode.
std::optional<push_mode> parse_push_mode(const std::string& name) {
    if (name == "none" || name == "normal")
        return push_mode::normal;
    if (name == "stall")
        return push_mode::stall;
    if (name == "garbage")
        return push_mode::garbage;
    if (name == "drop")
        return push_mode::drop;
    return std::nullopt;
}

// Each digest byte becomes two digits, high nibble first, so a byte 0xA3 gives "a3"; EVP_Digest
// writes the digest length into len.
std::string md5_hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), digest, &len, EVP_md5(), nullptr);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < len; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

// Only stores its arguments and creates the acceptor and timers unopened; io, tls and quotes are
// held by reference and must outlive the server, and nothing runs until open().
quote_push_server::quote_push_server(asio::io_context& io, asio::ssl::context& tls,
                                     quote_book& quotes, session_check check,
                                     std::chrono::milliseconds interval,
                                     std::chrono::milliseconds keepalive)
    : io_(io),
      tls_(tls),
      quotes_(quotes),
      check_(std::move(check)),
      interval_(interval),
      keepalive_interval_(keepalive),
      acceptor_(io),
      tick_timer_(io),
      keepalive_timer_(io) {}

quote_push_server::~quote_push_server() = default;

// Starts the accept loop and runs the first tick and keep-alive at once, so the book takes one
// step as soon as the channel opens.
unsigned short quote_push_server::open(unsigned short port) {
    const unsigned short bound = listen_on_loopback(acceptor_, port);
    accept();
    tick();
    keepalive();
    return bound;
}

// Cancelling the timers ends the tick and keep-alive chains, since their handlers reschedule only
// on success; connections with operations in flight stay alive through their own handlers until
// those finish.
void quote_push_server::close() {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    tick_timer_.cancel();
    keepalive_timer_.cancel();
    for (auto& c : connections_)
        c->close();
    connections_.clear();
}

void quote_push_server::set_date(const std::string& date) {
    std::lock_guard lock(date_mutex_);
    date_ = date;
}

// The lock guards date_ against set_date from another thread; with no date set, the local date is
// printed as eight digits, which fits the 16-byte buffer.
std::string quote_push_server::date() const {
    std::lock_guard lock(date_mutex_);
    if (!date_.empty())
        return date_;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
    return buf;
}

bool quote_push_server::accepts(const std::string& request_line) const {
    const std::string prefix = "GET /korvane?";
    const std::string suffix = " HTTP/1.1";
    // Rejects a line over 1,023 characters or one not framed by the prefix and suffix; checking
    // the size before the suffix compare keeps the subtraction from wrapping on a line shorter
    // than prefix and suffix.
    if (request_line.size() > 1023 || request_line.compare(0, prefix.size(), prefix) != 0 ||
        request_line.size() < prefix.size() + suffix.size() ||
        request_line.compare(request_line.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string query =
        request_line.substr(prefix.size(), request_line.size() - prefix.size() - suffix.size());
    // The values travel raw, so split without decoding.
    std::map<std::string, std::string> fields;
    std::size_t pos = 0;
    // Splits on each '&'. The loop runs once more past a trailing '&', so that empty pair is seen
    // and rejected; an empty query, or any pair without '=', rejects the whole line. A repeated
    // key keeps its last value and counts once.
    while (pos <= query.size()) {
        auto amp = query.find('&', pos);
        if (amp == std::string::npos)
            amp = query.size();
        const std::string pair = query.substr(pos, amp - pos);
        const auto eq = pair.find('=');
        if (eq == std::string::npos)
            return false;
        fields[pair.substr(0, eq)] = pair.substr(eq + 1);
        pos = amp + 1;
    }
    // operator[] inserts an empty sessionId when it is absent, before the size test runs, and the
    // empty-id check then rejects it. Exactly five distinct keys are needed, so an extra field
    // fails, and check_ runs last, only for an otherwise valid line.
    const std::string& id = fields["sessionId"];
    return fields.size() == 5 && !id.empty() && fields["validStr"] == md5_hex(id + id) &&
           fields["product"] == "2" && fields["clientProtocol"] == "HTTP_MSG" &&
           fields["register"] == "topic,all|cctxv,1" && check_(id);
}

void quote_push_server::accept() {
    acceptor_.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
        // Stops the loop once the acceptor is closed; any other accept error is skipped and the
        // next accept is still posted.
        if (ec == asio::error::operation_aborted || !acceptor_.is_open())
            return;
        if (!ec) {
            // Turns off Nagle batching so each small record leaves at once; a failure here only
            // sets ec, which is not checked again.
            socket.set_option(tcp::no_delay(true), ec);
            auto c = std::make_shared<push_connection>(std::move(socket), tls_, *this);
            connections_.push_back(c);
            c->start();
        }
        accept();
    });
}

void quote_push_server::tick() {
    quotes_.step();
    // Read once so the whole tick acts under one mode even if set_mode runs meanwhile on another
    // thread; in stall mode the record stays empty, so nothing is sent.
    const push_mode mode = mode_;
    std::string record;
    if (mode == push_mode::normal) {
        record = quotes_.frame(date());
    } else if (mode == push_mode::garbage) {
        unsigned char bytes[64];
        RAND_bytes(bytes, sizeof bytes);
        record.assign(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    // Closed connections are pruned only here; connections still in their handshake stay in the
    // list but are skipped by the loop below.
    connections_.remove_if([](const std::shared_ptr<push_connection>& c) { return !c->open(); });
    for (auto& c : connections_) {
        if (!c->subscribed())
            continue;
        // In drop mode every subscribed connection is closed on each tick, new subscribers
        // included.
        if (mode == push_mode::drop)
            c->close();
        else if (!record.empty())
            c->send(record);
    }
    // Rescheduled after the work is done, so the period is interval_ plus the time a tick takes.
    tick_timer_.expires_after(interval_);
    tick_timer_.async_wait([this](boost::system::error_code ec) {
        if (!ec)
            tick();
    });
}

void quote_push_server::keepalive() {
    // Stall mode suppresses the keep-alive as well as the frames; send() itself skips connections
    // that are not yet subscribed or are still writing.
    if (mode_ != push_mode::stall) {
        for (auto& c : connections_)
            c->send("wait");
    }
    keepalive_timer_.expires_after(keepalive_interval_);
    keepalive_timer_.async_wait([this](boost::system::error_code ec) {
        if (!ec)
            keepalive();
    });
}

}  // namespace qrx::testserver
