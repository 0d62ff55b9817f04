// Downloading, keeping and checking a 256 MiB signed installer from the loopback test server:
// the updater's window with its progress display against the request and the store alone.
// Target: the display adds under 20 %. Each run starts the installer, which ends at once.
// Run with QT_QPA_PLATFORM=offscreen on the plain build.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/ui/core/ui_thread.h"
#include "platform/ui/dialogs/message_box.h"
#include "qrx_client/foundation/texts/server_defaults.h"
#include "qrx_client/net/http/http_request.h"
#include "tools/testserver/test_server.h"
#include "update/installer_store.h"
#include "update/update_dlg.h"

namespace {

// 256 MiB is 268435456 bytes; SetBytesProcessed multiplies this by the iteration count.
constexpr std::size_t installer_size = 256u * 1024 * 1024;

// The server with its installer, a folder for the downloads, the test CA trusted.
struct bench_setup {
    // Temporary folder holding the installer, the server's folder and the downloads; it is removed
    // when the setup is destroyed.
    std::filesystem::path root;
    std::unique_ptr<qrx::testserver::test_server> server;
    std::string address;

    bench_setup() {
        // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "qrx-update-bench-XXXXXX");
        root = mkdtemp(pattern.data());
        // A shell script that exits at once, padded up to installer_size, so starting it ends
        // quickly however large the file is.
        std::string installer = "#!/bin/sh\nexit 0\n";
        installer.reserve(installer_size);
        // i * 131 % 251 gives varied filler bytes; for i = 17 it gives 2227 % 251 = 219.
        for (std::size_t i = installer.size(); i < installer_size; ++i)
            installer += static_cast<char>(i * 131 % 251);
        std::ofstream(root / "setup.sh", std::ios::binary) << installer;
        qrx::testserver::server_options options;
        options.dir = root / "server";
        options.installer = root / "setup.sh";
        server = std::make_unique<qrx::testserver::test_server>(options);
        server->start();
        // Set before any request, including the warm-up below, so every request trusts the test
        // server's CA.
        setenv("SSL_CERT_FILE", server->pki().ca_file.c_str(), 1);
        address = "http://127.0.0.1:" + std::to_string(server->ports().download) +
                  "/netbank/download/cn/dwpgr/setup.exe";
        std::filesystem::create_directories(root / "downloads");
        // The server signs the installer at its first request.
        http_request warm_up;
        // The warm-up request makes the server sign the installer now, which keeps that one-time
        // signing out of the timed runs.
        warm_up.set("http", "127.0.0.1", std::to_string(server->ports().download),
                    "/netbank/download/cn/dwpgr/setup.exe", 0, "", "", "", "");
        warm_up.set_body_limit(update_job::installer_limit);
        warm_up.execute();
    }
    // Runs at static destruction, after the benchmarks have finished.
    ~bench_setup() {
        server->stop();
        std::filesystem::remove_all(root);
    }
    std::string target() const { return (root / "downloads" / "setup.run").string(); }
    void clean() const {
        std::filesystem::remove_all(root / "downloads");
        std::filesystem::create_directories(root / "downloads");
    }
};

// Built on first use, so both benchmarks share one server and one installer, and a run that
// selects neither builds nothing.
bench_setup& setup() {
    static bench_setup the_setup;
    return the_setup;
}

void BM_DownloadWithoutDisplay(benchmark::State& state) {
    bench_setup& s = setup();
    // Checks the installer against the publisher from the environment and the server's signing CA.
    const installer_store store(server_defaults_from_environment().installer_publisher,
                                s.server->pki().signing_ca_file.string());
    for (auto _ : state) {
        http_request request;
        request.set("http", "127.0.0.1", std::to_string(s.server->ports().download),
                    "/netbank/download/cn/dwpgr/setup.exe", 0, "", "", "", "");
        request.set_body_limit(update_job::installer_limit);
        // A failed download or start ends the benchmark with an error instead of timing a partial
        // run.
        if (!request.execute()) {
            state.SkipWithError("the download failed");
            break;
        }
        const std::string_view body(request.get_body(),
                                    static_cast<std::size_t>(request.get_body_length()));
        if (!store.store_and_start(s.target(), body).started()) {
            state.SkipWithError("the installer was not started");
            break;
        }
        // Emptying the downloads folder is left out of the timing, and each round stores into an
        // empty folder.
        state.PauseTiming();
        s.clean();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * installer_size));
}

void BM_DownloadWithDisplay(benchmark::State& state) {
    bench_setup& s = setup();
    std::atomic<int> questions{0};
    // Every message box is answered IDNO without showing and is counted, so no box can block the
    // run.
    const ui::message_box_hook before =
        ui::set_message_box_hook([&questions](const ui::message_box_request&) {
            ++questions;
            return ui::IDNO;
        });
    for (auto _ : state) {
        update_seams seams;
        seams.open_address = [](const std::string&) {};
        CUpdateDlg dlg(s.target() + "|" + s.address + "|NO|||||", seams);
        dlg.DoModal();
        const std::shared_ptr<update_job> job = dlg.job();
        // Waits for the job after the dialog returns, so each timed round covers the whole
        // download, store and start.
        ui::wait_serving([&job] { return job->finished(); }, -1);
        // Any message box during a round is taken as a failed download.
        if (questions > 0) {
            state.SkipWithError("the download failed");
            break;
        }
        state.PauseTiming();
        s.clean();
        state.ResumeTiming();
    }
    // Also reached after a break, so the earlier hook is always restored for later benchmarks.
    ui::set_message_box_hook(before);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * installer_size));
}

BENCHMARK(BM_DownloadWithoutDisplay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_DownloadWithDisplay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

}  // namespace
