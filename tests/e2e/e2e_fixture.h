#pragma once

// What the end-to-end tests share: a child test server for each test, the environment that
// points an e2e_client at it, its test controls, and the reading of the client's lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <json/json.h>

#include "qrx_client/foundation/util/version_text.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"
#include "tests/app/probe_process.h"
#include "tests/e2e/client_environment.h"
#include "tools/testserver/testserver_support.h"

namespace e2e {

namespace ts = qrx::testserver;

inline constexpr std::chrono::milliseconds patience{60000};

// Whether lines starting with each of `wanted` come in that order.
inline bool in_order(const std::vector<std::string>& lines,
                     const std::vector<std::string>& wanted) {
    auto at = lines.begin();
    for (const std::string& w : wanted) {
        at = std::find_if(at, lines.end(),
                          [&](const std::string& line) { return line.rfind(w, 0) == 0; });
        if (at == lines.end()) {
            return false;
        }
        ++at;
    }
    return true;
}

// The lines that hold `text`.
inline int count_of(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const auto& line) {
        return line.find(text) != std::string::npos;
    }));
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = ts::make_temp_dir("qrx-e2e-");
        // The server publishes the client's own version: the update check finds nothing.
        server_ = std::make_unique<ts::child_testserver>(
            folder_ / "server",
            std::vector<std::string>{"--version", get_file_version_text(nullptr),
                                     "--quote-interval-ms", quote_interval_ms_},
            QRX_TESTSERVER);
        ts::trust_test_ca(server_->endpoints().ca_file);
    }

    void TearDown() override {
        server_.reset();
        std::filesystem::remove_all(folder_);
    }

    std::map<std::string, std::string> env(const std::map<std::string, std::string>& more) {
        std::map<std::string, std::string> all = client_environment(server_->endpoints(), folder_);
        for (const auto& [name, value] : more) {
            all[name] = value;
        }
        return all;
    }

    // A request to the server's test controls; its reply.
    Json::Value control(const std::string& path) {
        std::vector<char> bytes;
        EXPECT_TRUE(get_simple_txn_adapter().get_bytes(
            "https", "127.0.0.1", std::to_string(server_->endpoints().trade), path, {}, bytes));
        Json::Value reply;
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_TRUE(Json::Reader().parse(text, reply)) << path << ": " << text;
        return reply;
    }

    // Leaves the products ("GBPUSD", or several: "GBPUSD,XAUCNY") out of the server's quote
    // feed until a script brings them back (e2e_steps::bring_back_into_feed).
    void leave_out_of_feed(const std::string& codes) {
        EXPECT_EQ(control("/testctl/feed?leave_out=" + codes)["jsontype"].asString(), "1") << codes;
    }

    std::vector<std::string> requested() {
        std::vector<std::string> targets;
        const Json::Value reply = control("/testctl/requests");
        for (const Json::Value& item : reply["array"]) {
            targets.push_back(item["target"].asString());
        }
        return targets;
    }

    bool requested(const std::string& path) {
        const std::vector<std::string> all = requested();
        return std::any_of(all.begin(), all.end(),
                           [&](const std::string& t) { return t.rfind(path, 0) == 0; });
    }

    // Reads the client's lines until it and everything it started have ended.
    static std::vector<std::string> all_lines(probe_process& client) {
        while (client.next_line(patience)) {
        }
        EXPECT_EQ(client.finish(patience), 0);
        return client.lines();
    }

    std::filesystem::path folder_;
    std::unique_ptr<ts::child_testserver> server_;
    // A fixture may set another before SetUp.
    std::string quote_interval_ms_ = "200";
};

// The lines from the first that starts with `from` on.
inline std::vector<std::string> lines_from(const std::vector<std::string>& lines,
                                           const std::string& from) {
    const auto at = std::find_if(lines.begin(), lines.end(),
                                 [&](const std::string& line) { return line.rfind(from, 0) == 0; });
    return {at, lines.end()};
}

// The first line that starts with `prefix`, without the prefix; empty for none.
inline std::string rest_of(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) == 0) {
            return line.substr(prefix.size());
        }
    }
    return "";
}

// The fields of `text` between the separators (an empty text is one empty field).
inline std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> out;
    for (std::size_t at = 0;;) {
        const std::size_t end = text.find(separator, at);
        out.push_back(text.substr(at, end == std::string::npos ? end : end - at));
        if (end == std::string::npos) {
            return out;
        }
        at = end + 1;
    }
}

}  // namespace e2e
