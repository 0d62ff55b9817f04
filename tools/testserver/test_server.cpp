/*
 * Builds and runs the whole test server. start makes two CAs and writes the PKI files from them,
 * then builds the TLS context, the trade service and the download files. It opens three endpoints
 * on one io_context served by one thread: a TLS trade listener, a plain download listener and a
 * quote push channel. Trade-port requests pass through handle_trade, which sends them to
 * downloads, the control handler or the trade service and logs most of them. stop closes the
 * listeners on that thread before stopping and joining it. Both request logs are written on the io
 * thread and copied out under log_mutex_.
 */
#include "tools/testserver/test_server.h"

#include "tools/testserver/http_front.h"
#include "tools/testserver/quote_push.h"
#include "tools/testserver/tls_setup.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>

#include <future>
#include <thread>
#include <utility>

namespace qrx::testserver {
namespace {

// Each log keeps at most 200 entries: the push that would make 201 also drops the oldest.
constexpr std::size_t log_capacity = 200;

template <class Entry>
void remember(std::deque<Entry>& log, Entry entry) {
    log.push_back(std::move(entry));
    if (log.size() > log_capacity)
        log.pop_front();
}

}  // namespace

struct test_server::network {
    explicit network(const pki_files& pki) : tls(make_server_context(pki)) {}

    boost::asio::ssl::context tls;
    // Declared after the TLS context its connections use, so that pending handlers go first.
    boost::asio::io_context io;
    // Declared after io, so the listeners and the push channel are destroyed before the io_context
    // they were made with.
    std::unique_ptr<http_listener> trade_listener, download_listener;
    std::unique_ptr<quote_push_server> push;
    // Runs io; stop joins it, which must happen before network is destroyed or std::thread's
    // destructor terminates the program.
    std::thread thread;
};

test_server::test_server(server_options options)
    : options_(std::move(options)), quotes_(options_.seed) {}

test_server::~test_server() { stop(); }

// The order matters: the PKI files must exist before network loads them into its TLS context, and
// the trade service needs the CA certificate to check customer signatures.
void test_server::start() {
    ca_ = std::make_unique<cert_authority>("qrx test CA");
    signing_ca_ = std::make_unique<cert_authority>("qrx test code-signing CA");
    pki_ = make_test_pki(options_.dir, *ca_, *signing_ca_);
    net_ = std::make_unique<network>(pki_);
    trade_ = std::make_unique<trade_service>(quotes_, faults_, options_.fixed_code, options_.seed,
                                             ca_->cert_pem());
    // Every step of the quote book lets the trade service check its pending orders against the new
    // prices.
    quotes_.on_step([this] { trade_->trigger_orders(); });
    downloads_ = std::make_unique<download_files>(options_.version, options_.installer, *ca_,
                                                  *signing_ca_, read_publisher(pki_));
    net_->trade_listener = std::make_unique<http_listener>(
        net_->io, &net_->tls, [this](const request_head& r) { return handle_trade(r); });
    // A null TLS context makes the download port plain HTTP.
    net_->download_listener = std::make_unique<http_listener>(
        net_->io, nullptr, [this](const request_head& r) { return handle_download(r); });
    // The check tries each split of the session id into a prefix and an all-digit tail, from the
    // shortest tail on. For "ab1234" it asks about "ab123", "ab12", "ab1" and "ab", then stops at
    // "b1234", which holds a letter. It accepts on the first prefix that is a logged-in login
    // number.
    net_->push = std::make_unique<quote_push_server>(
        net_->io, net_->tls, quotes_,
        [this](const std::string& session_id) {
            // The login number of a logged-in session followed by the decimal time.
            for (std::size_t n = session_id.size(); n > 0; --n) {
                const std::string rest = session_id.substr(n);
                if (rest.find_first_not_of("0123456789") != std::string::npos)
                    break;
                if (!rest.empty() && trade_->logged_in_customer(session_id.substr(0, n)))
                    return true;
            }
            return false;
        },
        options_.quote_interval, options_.keepalive);
    net_->push->set_mode(options_.push);
    // open returns the port actually bound, so a configured 0 becomes the free port the system
    // chose.
    ports_.trade = net_->trade_listener->open(options_.trade_port);
    ports_.download = net_->download_listener->open(options_.download_port);
    ports_.quote = net_->push->open(options_.quote_port);
    // The thread starts only after every port is open, so if an open throws there is no thread and
    // stop returns at once.
    net_->thread = std::thread([this] { net_->io.run(); });
}

void test_server::stop() {
    // This covers stop before start and a second stop, since a joined thread is no longer
    // joinable.
    if (!net_ || !net_->thread.joinable())
        return;
    std::promise<void> closed;
    // The listeners are closed on the io thread that uses them; capturing by reference is sound
    // because this function waits for the handler.
    boost::asio::post(net_->io, [&] {
        net_->trade_listener->close();
        net_->download_listener->close();
        net_->push->close();
        closed.set_value();
    });
    // io.stop must follow this wait; stopping first could leave the posted close unrun and the
    // wait blocked forever.
    closed.get_future().wait();
    net_->io.stop();
    net_->thread.join();
}

quote_push_server& test_server::push() { return *net_->push; }

// Returns a copy taken under the lock, so the caller can read it while the io thread keeps
// logging.
std::deque<test_server::logged_request> test_server::request_log() {
    std::lock_guard lock(log_mutex_);
    return log_;
}

std::deque<std::string> test_server::download_log() {
    std::lock_guard lock(log_mutex_);
    return download_log_;
}

reply test_server::handle_trade(const request_head& request) {
    // The variant file and /testctl/ control requests are answered before logging, so they never
    // appear in request_log.
    if (request.path == download_files::variant_path)
        return downloads_->handle(request);
    if (request.path.rfind("/testctl/", 0) == 0)
        return control(request);
    {
        std::lock_guard lock(log_mutex_);
        const std::string* cookie = request.header("cookie");
        // A request without a cookie header is logged with an empty cookie.
        remember(log_, logged_request{request.target, cookie ? *cookie : std::string()});
    }
    if (download_files::is_download_path(request.path))
        return downloads_->handle(request);
    // The context path must be followed by "/": with a context "/x", "/x/login.do" reaches the
    // trade service while "/xy" gets 404.
    const std::string context = trade_service::context_path;
    if (request.path.rfind(context + "/", 0) == 0)
        return trade_->handle(request);
    return status_reply(404, "Not Found");
}

reply test_server::handle_download(const request_head& request) {
    {
        std::lock_guard lock(log_mutex_);
        // Every request on the download port is logged before it is handled.
        remember(download_log_, request.target);
    }
    return downloads_->handle(request);
}

}  // namespace qrx::testserver
