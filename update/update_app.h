#pragma once

// The updater's application object: it runs the updater's window modally and the program
// ends with it.

#include <optional>
#include <string>

#include "platform/ui/core/win_app.h"

class CUpdateApp : public ui::CWinApp {
public:
    // line: the program's one argument, read before Qt saw the arguments; nullopt when it got
    // another number of them.
    explicit CUpdateApp(std::optional<std::string> line);

    // Runs CUpdateDlg; FALSE, as the program has nothing more to do once it ends.
    ui::BOOL InitInstance() override;

private:
    std::optional<std::string> m_line;
};
