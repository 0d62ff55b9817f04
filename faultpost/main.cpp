// FaultPost: files a crash's minidump and crash text and can start the client again (see
// CFaultPostDlg).

#include <QApplication>
#include <optional>
#include <string>

#include "faultpost/fault_post_app.h"
#include "qrx_client/foundation/component/stderr_log.h"

int main(int argc, char* argv[]) {
    // The argument as the crash capture gave it, before Qt takes the options it knows out of
    // argv.
    const std::optional<std::string> line =
        argc == 2 ? std::optional<std::string>(argv[1]) : std::nullopt;
    vex::tt::log_to_stderr("FaultPost");
    QApplication qt(argc, argv);
    CFaultPostApp app(line);
    app.InitInstance();
    return app.ExitInstance();
}
