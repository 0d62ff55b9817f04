// Cold start of the client: from the process's start to its login dialog painted, for the
// plain build. Runs the client's own start-up (e2e_client, whose driver reports the dialog's
// first paint) against a child test server, several times, each in fresh folders.
//
//   build/plain/bin/cold_start_bench [runs]      target: below 300 ms

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "qrx_client/foundation/util/version_text.h"
#include "tests/app/probe_process.h"
#include "tests/e2e/client_environment.h"
#include "tools/testserver/testserver_support.h"

namespace ts = qrx::testserver;
using clock_type = std::chrono::steady_clock;

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const std::filesystem::path folder = ts::make_temp_dir("qrx-cold-start-");
    ts::child_testserver server(folder / "server", {"--version", get_file_version_text(nullptr)},
                                QRX_TESTSERVER);
    const ts::testserver_endpoints& at = server.endpoints();

    std::vector<double> millis;
    for (int run = 0; run < runs; ++run) {
        const std::filesystem::path home = folder / ("run" + std::to_string(run));
        const std::map<std::string, std::string> env = client_environment(at, home);
        const auto started = clock_type::now();
        probe_process client(QRX_E2E_CLIENT, {}, env);
        bool painted = false;
        while (auto line = client.next_line(std::chrono::seconds(30))) {
            if (*line == "login painted") {
                painted = true;
                break;
            }
        }
        if (!painted) {
            std::fprintf(stderr, "run %d: the login dialog was never painted\n", run);
            return 1;
        }
        millis.push_back(
            std::chrono::duration<double, std::milli>(clock_type::now() - started).count());
    }
    std::filesystem::remove_all(folder);

    std::sort(millis.begin(), millis.end());
    std::printf(
        "cold start to the login dialog painted, %d runs: min %.1f ms, median %.1f ms, "
        "max %.1f ms (target: below 300 ms)\n",
        runs, millis.front(), millis[millis.size() / 2], millis.back());
    return 0;
}
