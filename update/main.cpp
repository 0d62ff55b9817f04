// Update: downloads, verifies and starts the client's new installer (see update_job.h).

#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <optional>
#include <string>

#include "qrx_client/foundation/component/stderr_log.h"
#include "update/update_app.h"

int main(int argc, char* argv[]) {
    // The argument as the client gave it, before Qt takes the options it knows out of argv.
    const std::optional<std::string> line =
        argc == 2 ? std::optional<std::string>(argv[1]) : std::nullopt;
    vex::tt::log_to_stderr("Update");
    QApplication qt(argc, argv);
    CUpdateApp app(line);
    app.InitInstance();
    // The window has ended the program. The download's worker may still be waiting on the
    // network: the process ends without waiting for it, and its dialog's end has made sure
    // it starts nothing more.
    std::fflush(nullptr);
    _exit(app.ExitInstance());
}
