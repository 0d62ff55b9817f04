// The quote push channel against the test server: its subscription names the login number of
// the session, the server accepts it only for a logged-in customer, and the records that come
// back hold the quote of every product after the trading date.
#include "tests/integration/client_fixture.h"

#include "qrx_client/net/push/price_handle.h"
#include "qrx_client/net/push/price_sink.h"
#include "qrx_client/net/txn/server_address.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "tools/testserver/quote_push.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <vector>

namespace qrx::integration {
namespace {

using namespace std::chrono_literals;

// What the channel hands over, kept for the test thread.
class collecting_sink final : public price_sink {
public:
    void enqueue_pushed_message(std::string text) override {
        std::lock_guard lock(mutex_);
        text_ += text;
        changed_.notify_all();
    }
    void on_quote_net_state(int state) override {
        std::lock_guard lock(mutex_);
        states_.push_back(state);
        changed_.notify_all();
    }

    // Waits at most `limit` until the text holds `needle` and state 1 was reported.
    bool wait_for(const std::string& needle, std::chrono::milliseconds limit) {
        return wait_until(limit, [&](const std::string& text, const std::vector<int>& states) {
            return text.find(needle) != std::string::npos &&
                   std::find(states.begin(), states.end(), 1) != states.end();
        });
    }
    // Waits at most `limit` until `done` (text, states) holds.
    template <class Condition>
    bool wait_until(std::chrono::milliseconds limit, Condition done) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return done(text_, states_); });
    }
    std::string text() const {
        std::lock_guard lock(mutex_);
        return text_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string text_;
    std::vector<int> states_;
};

constexpr push_backoff quick{50ms, 100ms};

class integration_push : public integration_session {
protected:
    void start_channel() {
        const server_address address = get_server_address();
        channel_.set_server(address.quote_host, address.quote_port);
        channel_.start();
    }

    collecting_sink sink_;
    PriceHandle channel_{sink_, quick};
};

// The record of the code in the received text: its fields, after the 8-digit date when the
// code opens the frame.
std::vector<std::string> record_of(const std::string& text, const std::string& code,
                                   std::string& date) {
    const std::size_t at = text.find(code + "|");
    if (at == std::string::npos)
        return {};
    date = at >= 8 ? text.substr(at - 8, 8) : std::string();
    const std::size_t end = text.find('^', at);
    std::vector<std::string> fields;
    std::istringstream in(text.substr(at, end - at));
    for (std::string field; std::getline(in, field, '|');)
        fields.push_back(field);
    return fields;
}

TEST_F(integration_push, AfterLoginQuotesArriveForTheGold) {
    log_in();
    start_channel();
    ASSERT_TRUE(sink_.wait_for("XAUCNY|", 5s)) << sink_.text();
    channel_.stop();

    std::string date;
    const std::vector<std::string> record = record_of(sink_.text(), "XAUCNY", date);
    ASSERT_EQ(record.size(), 6u) << sink_.text();
    EXPECT_EQ(date, today());
    const double sell = std::atof(record[1].c_str());
    const double buy = std::atof(record[2].c_str());
    EXPECT_GT(sell, 400.0);
    EXPECT_LT(sell, buy);
    EXPECT_EQ(record[1].size() - record[1].find('.'), 3u) << record[1];  // two decimals
}

std::size_t count_of(const std::string& text, const std::string& needle) {
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

// The server's keep-alive comes between the frames and never reaches the quote text; a
// connection the server drops is reported down, and the next subscription brings quotes again.
TEST_F(integration_push, KeepAliveIsNoTextAndADroppedConnectionIsFollowedByANewOne) {
    log_in();
    start_channel();
    // Twelve frames, one every 50 ms: the 200 ms keep-alive has come in between.
    const std::string frame_start = today() + "XAUCNY|";
    ASSERT_TRUE(sink_.wait_until(5s, [&](const std::string& text, const std::vector<int>&) {
        return count_of(text, frame_start) >= 12;
    })) << sink_.text();

    server().push().set_mode(testserver::push_mode::drop);
    std::size_t down_at = 0;
    ASSERT_TRUE(sink_.wait_until(5s, [&](const std::string&, const std::vector<int>& states) {
        const auto down = std::find(states.begin(), states.end(), 0);
        down_at = static_cast<std::size_t>(down - states.begin());
        return down != states.end();
    }));
    const std::size_t frames_before = count_of(sink_.text(), frame_start);
    server().push().set_mode(testserver::push_mode::normal);
    ASSERT_TRUE(sink_.wait_until(5s, [&](const std::string& text, const std::vector<int>& states) {
        return count_of(text, frame_start) > frames_before &&
               std::find(states.begin() + static_cast<std::ptrdiff_t>(down_at), states.end(), 1) !=
                   states.end();
    })) << sink_.text();
    channel_.stop();
    EXPECT_EQ(sink_.text().find("wait"), std::string::npos) << sink_.text();
}

// A login number without a logged-in session is refused at the subscription; the channel keeps
// trying and is served as soon as the customer has logged in.
TEST_F(integration_push, SubscriptionWaitsForTheLogin) {
    get_session_account_info().login_no = login_no;
    start_channel();
    EXPECT_FALSE(sink_.wait_for("XAUCNY|", 300ms));
    EXPECT_EQ(sink_.text().find("XAUCNY"), std::string::npos);

    log_in();
    EXPECT_TRUE(sink_.wait_for("XAUCNY|", 5s)) << sink_.text();
    channel_.stop();
}

}  // namespace
}  // namespace qrx::integration
