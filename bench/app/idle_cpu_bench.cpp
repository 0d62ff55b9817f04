// The client's processor time while it rests on a real X server (a private Xvfb): the login
// dialog, then the main frame 1024 pixels wide with each bottom tab, each left alone for the
// same time, against a child test server that pushes quotes only every 10 s. Runs the client's
// own windows through the end-to-end client (its idle script, tests/e2e/idle_rest.h).
//
//   build/plain/bin/idle_cpu_bench [seconds]      default 30; goal: below 1 % of a core

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "qrx_client/foundation/util/version_text.h"
#include "tests/app/probe_process.h"
#include "tests/e2e/client_environment.h"
#include "tests/support/xvfb_display.h"
#include "tools/testserver/testserver_support.h"

namespace ts = qrx::testserver;
using clock_type = std::chrono::steady_clock;

namespace {

// User and system time of the process, all its threads, in seconds.
double processor_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold spaces: the fields count from its closing parenthesis.
    std::istringstream fields(all.substr(all.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) {
            utime = std::stoull(field);
        } else if (i == 15) {
            stime = std::stoull(field);
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct rest {
    std::string stage;
    double processor = 0;
    double wall = 0;
    int paints = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const xvfb::display screen(1366, 768);
    const std::filesystem::path folder = ts::make_temp_dir("qrx-idle-bench-");
    ts::child_testserver server(
        folder / "server",
        {"--version", get_file_version_text(nullptr), "--quote-interval-ms", "10000"},
        QRX_TESTSERVER);
    std::map<std::string, std::string> env = client_environment(server.endpoints(), folder / "home");
    env["QT_QPA_PLATFORM"] = "xcb";
    env["DISPLAY"] = screen.name();
    env["QRX_E2E_IDLE"] = std::to_string(seconds * 1000);
    env["QRX_E2E_TRADE"] = "idle";
    env["QRX_E2E_IDLE_WIDTHS"] = "1024";
    env["QRX_E2E_IDLE_DIALOGS"] = "0";

    probe_process client(QRX_E2E_CLIENT, {}, env);
    std::vector<rest> rests;
    double started_processor = 0;
    auto started_wall = clock_type::now();
    while (auto line = client.next_line(std::chrono::seconds(seconds + 120))) {
        if (line->rfind("idle begin ", 0) == 0) {
            started_processor = processor_seconds(client.pid());
            started_wall = clock_type::now();
        } else if (line->rfind("idle end ", 0) == 0) {
            rest r;
            r.processor = processor_seconds(client.pid()) - started_processor;
            r.wall = std::chrono::duration<double>(clock_type::now() - started_wall).count();
            // "<stage> <paints> <ms>"
            const std::string rest_line = line->substr(9);
            const auto ms_at = rest_line.rfind(' ');
            const auto paints_at = rest_line.rfind(' ', ms_at - 1);
            r.stage = rest_line.substr(0, paints_at);
            r.paints = std::atoi(rest_line.c_str() + paints_at + 1);
            rests.push_back(r);
        } else if (line->rfind("trade failed", 0) == 0) {
            std::fprintf(stderr, "%s\n", line->c_str());
        }
    }
    client.finish(std::chrono::seconds(60));
    std::filesystem::remove_all(folder);
    if (rests.empty()) {
        std::fprintf(stderr, "the client never came to rest\n");
        return 1;
    }
    std::printf("client at rest on Xvfb, %d s each (goal: below 1 %% of a core)\n", seconds);
    std::printf("%-18s %12s %10s %8s\n", "window", "processor ms", "% of core", "paints");
    for (const rest& r : rests) {
        std::printf("%-18s %12.0f %10.2f %8d\n", r.stage.c_str(), r.processor * 1000,
                    100.0 * r.processor / r.wall, r.paints);
    }
    return 0;
}
