/*
 * Serves each accepted loopback connection through one connection object that reads a single
 * request head, asks the handler for a reply and writes that reply in the shape it asks for, then
 * closes. Control passes from start (deadline timer, then the TLS handshake when the stream is
 * TLS) to read_head, dispatch, an optional delay, and send. From there write_then chains each
 * asynchronous write to its next step: finish, send_piece or nothing. Every handler holds a
 * shared_ptr to the connection, so it lives until its last pending operation ends. drop closes the
 * socket and cancels both timers, so any waits still pending end and let the object go.
 * http_listener accepts in a loop, and each socket gets a TLS or a plain connection depending on
 * whether a TLS context was given.
 */
#include "tools/testserver/http_front.h"

#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <exception>
#include <memory>
#include <type_traits>

namespace qrx::testserver {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using tls_stream = asio::ssl::stream<tcp::socket>;

// A connection that sends nothing, or never closes, is dropped after this long.
constexpr std::chrono::seconds connection_deadline{30};

template <class Stream>
class connection : public std::enable_shared_from_this<connection<Stream>> {
public:
    // buffer_ is capped at max_request_head bytes, so a head that does not end within that size
    // makes async_read_until fail with not_found instead of growing without bound.
    template <class... Args>
    connection(const request_handler& handler, Args&&... args)
        : handler_(handler),
          stream_(std::forward<Args>(args)...),
          buffer_(max_request_head),
          deadline_(stream_.get_executor()),
          delay_(stream_.get_executor()) {}

    // Must run after the object is owned by a shared_ptr, since shared_from_this is used here and
    // in every later step.
    void start() {
        auto self = this->shared_from_this();
        deadline_.expires_after(connection_deadline);
        // The deadline drops the connection whatever it is doing, mid-write or stalled. drop
        // cancels this timer, so a connection that ends earlier gets operation_aborted here and
        // does not drop twice.
        deadline_.async_wait([self](boost::system::error_code ec) {
            if (!ec)
                self->drop();
        });
        if constexpr (std::is_same_v<Stream, tls_stream>) {
            stream_.async_handshake(asio::ssl::stream_base::server,
                                    [self](boost::system::error_code ec) {
                                        if (ec)
                                            return self->drop();
                                        self->read_head();
                                    });
        } else {
            read_head();
        }
    }

private:
    void read_head() {
        auto self = this->shared_from_this();
        asio::async_read_until(stream_, buffer_, "\r\n\r\n",
                               [self](boost::system::error_code ec, std::size_t n) {
                                   // not_found comes from the streambuf's size cap, so an
                                   // oversized head gets 414 rather than a bare close.
                                   if (ec == asio::error::not_found)
                                       return self->send(status_reply(414, "URI Too Long"));
                                   if (ec)
                                       return self->drop();
                                   self->dispatch(n);
                               });
    }

    void dispatch(std::size_t n) {
        // Only the first n bytes, up to and including the blank line, are the head. Any bytes read
        // past them are ignored.
        std::string head(asio::buffers_begin(buffer_.data()),
                         asio::buffers_begin(buffer_.data()) + static_cast<std::ptrdiff_t>(n));
        const auto request = parse_request_head(head);
        if (!request)
            return send(status_reply(400, "Bad Request"));
        if (request->method != "GET")
            return send(status_reply(405, "Method Not Allowed"));
        reply r;
        // A handler exception becomes a 500 reply, so the connection still answers and then
        // closes.
        try {
            r = handler_(*request);
        } catch (const std::exception&) {
            // A fault of the server's own must not end the serving thread.
            r = status_reply(500, "Internal Server Error");
        }
        if (r.delay.count() > 0) {
            auto self = this->shared_from_this();
            delay_.expires_after(r.delay);
            // r is captured by value because the local reply is gone when the timer fires. If drop
            // cancels the timer first, nothing is sent.
            delay_.async_wait([self, r](boost::system::error_code ec) {
                if (!ec)
                    self->send(r);
            });
            return;
        }
        send(r);
    }

    void send(const reply& r) {
        // Reset and cut send no byte of the reply; the reply's head and body are never rendered.
        if (r.action == reply::kind::reset) {
            // Linger 0: the close sends a reset instead of the orderly end.
            boost::system::error_code ignored;
            stream_.lowest_layer().set_option(tcp::socket::linger(true, 0), ignored);
            return drop();
        }
        if (r.action == reply::kind::cut)
            return drop();
        const body_delivery& how = r.delivery;
        // With chunk > 0 the body is re-encoded by chunked_body before sending. The reply head
        // comes from render_reply_head either way.
        const std::string body = how.chunk > 0 ? chunked_body(r.body, how) : r.body;
        // A complete reply sent in one piece goes out as head plus body in a single write.
        if (how.end == body_delivery::ending::complete && how.piece == 0) {
            out_ = render_reply_head(r) + body;
            write_then([](connection& c) { c.finish(); });
            return;
        }
        // Otherwise the head goes first, and the ending decides what follows: close right away,
        // send nothing more until the deadline drops the connection, or send the body in pieces.
        out_ = render_reply_head(r);
        body_ = body;
        delivery_ = how;
        write_then([](connection& c) {
            switch (c.delivery_.end) {
                case body_delivery::ending::cut_after_head: return c.finish();
                case body_delivery::ending::stall_after_head: return;  // until the deadline
                case body_delivery::ending::complete: return c.send_piece();
            }
        });
    }

    // Writes out_, then goes on with next.
    void write_then(void (*next)(connection&)) {
        auto self = this->shared_from_this();
        asio::async_write(stream_, asio::buffer(out_),
                          [self, next](boost::system::error_code ec, std::size_t) {
                              if (ec)
                                  return self->drop();
                              next(*self);
                          });
    }

    // The next piece of body_ after sent_, then the pause and the one after it.
    void send_piece() {
        // Once sent_ reaches the body's size, the connection finishes. An empty body therefore
        // finishes at once.
        if (sent_ >= body_.size())
            return finish();
        // piece 0 sends the rest in one write. With a 10-byte body and piece 4, the writes are 4,
        // 4 and 2 bytes.
        const std::size_t size = delivery_.piece == 0
                                     ? body_.size() - sent_
                                     : std::min(delivery_.piece, body_.size() - sent_);
        out_ = body_.substr(sent_, size);
        sent_ += size;
        write_then([](connection& c) {
            // The pause (pace) comes only between pieces, never after the last one. A pace of 0
            // sends the pieces back to back.
            if (c.sent_ >= c.body_.size() || c.delivery_.pace.count() == 0)
                return c.send_piece();
            auto self = c.shared_from_this();
            c.delay_.expires_after(c.delivery_.pace);
            c.delay_.async_wait([self](boost::system::error_code ec) {
                if (!ec)
                    self->send_piece();
            });
        });
    }

    void finish() {
        // For TLS, the close alert is sent first and the socket is dropped whatever the shutdown's
        // result. For plain TCP, shutting down the send side gives the client an orderly end of
        // stream before the close.
        if constexpr (std::is_same_v<Stream, tls_stream>) {
            auto self = this->shared_from_this();
            stream_.async_shutdown([self](boost::system::error_code) { self->drop(); });
        } else {
            boost::system::error_code ignored;
            stream_.shutdown(tcp::socket::shutdown_send, ignored);
            drop();
        }
    }

    void drop() {
        // Errors are ignored, so a second drop (for example from the deadline after a finish) does
        // nothing harmful. Cancelling both timers ends their pending waits with operation_aborted,
        // which releases the shared_ptrs they hold.
        boost::system::error_code ignored;
        stream_.lowest_layer().close(ignored);
        deadline_.cancel();
        delay_.cancel();
    }

    request_handler handler_;
    Stream stream_;
    asio::streambuf buffer_;
    asio::steady_timer deadline_;
    asio::steady_timer delay_;
    std::string out_;
    std::string body_;  // a body sent in pieces, and how far it went
    std::size_t sent_ = 0;
    body_delivery delivery_;
};

}  // namespace

http_listener::http_listener(asio::io_context& io, asio::ssl::context* tls, request_handler handler)
    : io_(io), tls_(tls), handler_(std::move(handler)), acceptor_(io) {}

unsigned short listen_on_loopback(tcp::acceptor& acceptor, unsigned short port) {
    // Port 0 lets the system choose a port, and the return value reads back the port actually
    // bound. The throwing overloads of open, set_option, bind and listen report failures as
    // exceptions.
    const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen();
    return acceptor.local_endpoint().port();
}

unsigned short http_listener::open(unsigned short port) {
    // Accepting starts only after the bind succeeds, so a bind failure throws out of open with no
    // accept pending.
    const unsigned short bound = listen_on_loopback(acceptor_, port);
    accept();
    return bound;
}

void http_listener::close() {
    // Closing the acceptor makes the pending async_accept complete with operation_aborted, which
    // ends the accept loop.
    boost::system::error_code ignored;
    acceptor_.close(ignored);
}

void http_listener::accept() {
    acceptor_.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
        // The is_open test also stops the loop when an accept completed with success just as the
        // acceptor was closed.
        if (ec == asio::error::operation_aborted || !acceptor_.is_open())
            return;
        if (!ec) {
            // Replies are written in two pieces (the reply, then the TLS close); no waiting
            // between.
            socket.set_option(tcp::no_delay(true), ec);
            if (tls_)
                std::make_shared<connection<tls_stream>>(handler_, std::move(socket), *tls_)
                    ->start();
            else
                std::make_shared<connection<tcp::socket>>(handler_, std::move(socket))->start();
        }
        // Any other accept error still re-arms the accept, so one failed accept does not stop the
        // listener.
        accept();
    });
}

}  // namespace qrx::testserver
