// FaultPost: files a crash's minidump and crash text and can start the client again (see
// CFaultPostDlg).

#include <QApplication>
#include <optional>
#include <string>

#include "faultpost/fault_post_app.h"

int main(int argc, char* argv[]) {
    // The argument as the crash capture gave it, before Qt takes the options it knows out of
    // argv.
    const std::optional<std::string> line =
        argc == 2 ? std::optional<std::string>(argv[1]) : std::nullopt;
    QApplication qt(argc, argv);
    CFaultPostApp app(line);
    app.InitInstance();
    return app.ExitInstance();
}
