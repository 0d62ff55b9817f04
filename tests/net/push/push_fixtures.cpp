/*
 * Test doubles for the quote channel. recording_sink and attempt_log record hand-overs, states and
 * connection attempts under their own mutex, so tests can read them from other threads.
 * refusing_gate runs its own io_context thread and starts a two-way forwarding coroutine pair per
 * connection once open() is called. unanswered_port makes connects hang by filling a listen queue
 * that is never accepted. never_answering_lookup blocks lookups on a condition variable, and
 * release(), also run by its destructor, lets them finish.
 */
#include "tests/net/push/push_fixtures.h"

#include "qrx_client/foundation/component/log_handle.h"
#include "tests/net/support/loopback_service.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>

#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <utility>

// GCC 12 takes the frame allocator of Boost 1.74's coroutines for a mismatched new/delete
// pair; the pair is Boost's own and matches.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// Port 0 lets the system pick a free port at bind; forward() uses only the address.
const tcp::endpoint LOOPBACK(asio::ip::make_address("127.0.0.1"), 0);

// Shared by both pipe directions, so the sockets live until the later coroutine ends.
struct link {
    tcp::socket client;
    tcp::socket server;
};

asio::awaitable<void> pipe_one_way(std::shared_ptr<link> both, bool from_client) {
    if (from_client) {
        co_await pipe_bytes(both->client, both->server);
    } else {
        co_await pipe_bytes(both->server, both->client);
    }
}

// If the connect to the target fails, the coroutine returns and the accepted client socket is
// closed as it goes out of scope.
asio::awaitable<void> forward(tcp::socket client, unsigned short target_port) {
    const auto executor = client.get_executor();
    auto both = std::make_shared<link>(link{std::move(client), tcp::socket(executor)});
    boost::system::error_code ec;
    co_await both->server.async_connect(tcp::endpoint(LOOPBACK.address(), target_port),
                                        with_error(ec));
    if (ec) {
        co_return;
    }
    // Two detached coroutines each copy the shared_ptr. Each direction ends on its own and shuts
    // its peer's sending side.
    asio::co_spawn(executor, pipe_one_way(both, true), asio::detached);
    asio::co_spawn(executor, pipe_one_way(both, false), asio::detached);
}

}  // namespace

// Checks every 5 ms; the condition is evaluated once more before the deadline test, so a condition
// met at the last moment still counts.
bool eventually(const std::function<bool()>& condition) {
    const auto until = push_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (push_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string md5_hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // For MD5 `length` comes back as 16, giving 32 hex digits.
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        char pair[3];
        // A buffer of 3 holds two digits and the terminator.
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

void recording_sink::enqueue_pushed_message(std::string text) {
    std::lock_guard lock(mutex_);
    // While failures remain, the text is thrown away rather than recorded. With `standard` false,
    // the thrown object is the int count left after the decrement.
    if (failures_ > 0) {
        --failures_;
        if (!standard_failure_) {
            throw failures_;
        }
        throw std::runtime_error("the sink failed");
    }
    texts_.push_back(std::move(text));
}

void recording_sink::on_quote_net_state(int state) {
    std::lock_guard lock(mutex_);
    states_.emplace_back(state, push_clock::now());
}

std::vector<std::string> recording_sink::texts() const {
    std::lock_guard lock(mutex_);
    return texts_;
}

std::vector<int> recording_sink::states() const {
    std::lock_guard lock(mutex_);
    std::vector<int> states;
    for (const auto& entry : states_) {
        states.push_back(entry.first);
    }
    return states;
}

// Entries are in arrival order, so the first match is the earliest report.
push_clock::time_point recording_sink::first_state_time(int state) const {
    std::lock_guard lock(mutex_);
    for (const auto& entry : states_) {
        if (entry.first == state) {
            return entry.second;
        }
    }
    return {};
}

void recording_sink::fail_next_texts(int count, bool standard) {
    std::lock_guard lock(mutex_);
    failures_ = count;
    standard_failure_ = standard;
}

int attempt_log::write(int, const char*, int, const char* text, int length) {
    // Only a write whose whole text equals this line counts; the returned length reports every
    // byte as taken.
    if (std::string(text, static_cast<std::size_t>(length)) == "start update price") {
        std::lock_guard lock(mutex_);
        attempt_times_.push_back(push_clock::now());
    }
    return length;
}

int attempt_log::attempts() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(attempt_times_.size());
}

// One entry fewer than the attempts, and empty with fewer than two.
std::vector<push_clock::duration> attempt_log::gaps() const {
    std::lock_guard lock(mutex_);
    std::vector<push_clock::duration> between;
    for (std::size_t i = 1; i < attempt_times_.size(); ++i) {
        between.push_back(attempt_times_[i] - attempt_times_[i - 1]);
    }
    return between;
}

never_answering_lookup::~never_answering_lookup() { release(); }

detached_resolver::lookup_fn never_answering_lookup::function() {
    // The lambda holds `this`, so the object must outlive every call. `inside_` counts the lookups
    // blocked at this moment.
    return [this](const std::string&, const std::string&, boost::system::error_code& error) {
        std::unique_lock lock(mutex_);
        ++calls_;
        ++inside_;
        called_.notify_all();
        released_.wait(lock, [this] { return release_; });
        --inside_;
        left_.notify_all();
        // After release, every lookup answers host_not_found with no results.
        error = boost::asio::error::host_not_found;
        return detached_resolver::results_type();
    };
}

bool never_answering_lookup::wait_for_call() {
    std::unique_lock lock(mutex_);
    // Returns at once if a lookup has already begun before the wait.
    return called_.wait_for(lock, std::chrono::seconds(5), [this] { return calls_ > 0; });
}

void never_answering_lookup::release() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so a lookup that has not yet reached its wait still sees it.
        release_ = true;
    }
    released_.notify_all();
    // The lookup threads were left behind by the connections: let them leave before the
    // object they wait on goes.
    std::unique_lock lock(mutex_);
    left_.wait(lock, [this] { return inside_ == 0; });
}

// The log is reached through log_ until the destructor releases it, so attempts() and gaps() stay
// valid for the object's life.
attached_attempt_log::attached_attempt_log() : log_(new attempt_log) {
    log_->add_ref();  // one reference for the handle, one for us
    vex::tt::get_logger()->attach(log_);
}

attached_attempt_log::~attached_attempt_log() {
    vex::tt::get_logger()->detach();
    log_->release();
}

refusing_gate::refusing_gate(std::string target_port)
    : acceptor_(io_), target_port_(std::move(target_port)) {
    acceptor_.open(tcp::v4());
    acceptor_.bind(LOOPBACK);
    // The work guard keeps run() from returning while nothing is queued before open().
    thread_ = std::thread([this] {
        const auto work = asio::make_work_guard(io_);
        io_.run();
    });
}

// Stopping first ends pending accepts and forwards before join, so the thread exits.
refusing_gate::~refusing_gate() {
    io_.stop();
    thread_.join();
}

std::string refusing_gate::port() const {
    return std::to_string(acceptor_.local_endpoint().port());
}

// Posted so that listen and accept run on the io_context thread, which alone touches the acceptor
// after construction.
void refusing_gate::open() {
    asio::post(io_, [this] {
        acceptor_.listen();
        accept_next();
    });
}

void refusing_gate::accept_next() {
    // An accept error ends the chain; otherwise each connection gets its own forward and the next
    // accept is armed.
    acceptor_.async_accept([this](const boost::system::error_code& ec, tcp::socket socket) {
        if (ec) {
            return;
        }
        const auto target = static_cast<unsigned short>(std::stoi(target_port_));
        asio::co_spawn(io_, forward(std::move(socket), target), asio::detached);
        accept_next();
    });
}

// io_ is never run; the filler's connect is blocking and completes into the backlog without it.
unanswered_port::unanswered_port() : acceptor_(io_), filler_(io_) {
    acceptor_.open(tcp::v4());
    acceptor_.bind(LOOPBACK);
    acceptor_.listen(0);
    // Takes the queue's one place; nobody ever accepts it.
    filler_.connect(acceptor_.local_endpoint());
}

std::string unanswered_port::port() const {
    return std::to_string(acceptor_.local_endpoint().port());
}
