// Several threads use the process-wide adapter at once, as the login worker, the picture
// thread, the notice poll and the dialogs' workers do. Each must read the outcome of its own
// exchange. Built as its own program so that it can also run under ThreadSanitizer.

#include "qrx_client/net/txn/simple_txn_adapter.h"

#include "qrx_client/net/txn/core_txn_sender.h"
#include "tests/net/txn/txn_test_helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

constexpr int WORKERS = 6;
constexpr int ROUNDS = 8;

TEST(SimpleTxnAdapterStress, EachThreadReadsItsOwnOutcome) {
    scripted_server trade(
        answer("HTTP/1.1 200 OK\r\nSet-Cookie: SID=s\r\n\r\n{\"jsontype\":\"1\"}"), server_cert());
    use_trade_server(trade.port());
    simple_txn_adapter& adapter = get_simple_txn_adapter();
    adapter.set_deadline(NORMAL_DEADLINE);

    // Worker i meets status 400 + i on its own server, then succeeds on the trade server.
    std::vector<std::unique_ptr<scripted_server>> failing;
    for (int i = 0; i < WORKERS; ++i) {
        failing.push_back(std::make_unique<scripted_server>(
            answer("HTTP/1.1 " + std::to_string(400 + i) + " Bad\r\n\r\n"), server_cert()));
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < WORKERS; ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < ROUNDS; ++round) {
                std::string reply;
                if (adapter.send("https", TRADE_HOST, failing[i]->port(), "/kpaapp/x.do", {},
                                 reply) ||
                    adapter.last_error().code != 400 + i) {
                    ++mismatches;
                }
                Json::Value parsed;
                if (!get_core_txn_sender().query_positions(parsed) ||
                    get_core_txn_sender()
                            .get_last_txn_error()
                            .text != std::string("\xca\xfd\xbe\xdd\xbd\xe2\xce\xf6\xd2\xec\xb3\xa3"
                                                 "\xa3\xa1") /* 数据解析异常！ */) {
                    ++mismatches;
                }
            }
        });
    }
    // Meanwhile the picture thread renews the session, the proxy dialog reloads its settings
    // and the logout ends the session.
    threads.emplace_back([&] {
        for (int round = 0; round < ROUNDS; ++round) {
            std::vector<char> bytes;
            if (!adapter.get_bytes("https", TRADE_HOST, trade.port(), "/p", {}, bytes)) {
                ++mismatches;
            }
            adapter.load_proxy_settings();
            adapter.clear_session_cookie();
        }
    });
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
