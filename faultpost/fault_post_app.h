#pragma once

// The error report's application object: it runs the report's window when the argument line is
// what the crash capture hands over, and otherwise says that the program is not to be run on
// its own. The program ends with either.

#include <optional>
#include <string>

#include "platform/ui/core/win_app.h"

class CFaultPostApp : public ui::CWinApp {
public:
    static constexpr const char* stand_alone_text = "该程序为错误报告程序，不允许单独运行";

    // line: the program's one argument, read before Qt saw the arguments; nullopt when it got
    // another number of them.
    explicit CFaultPostApp(std::optional<std::string> line);

    // FALSE: the program has nothing more to do once the window or the message has ended.
    ui::BOOL InitInstance() override;

private:
    std::optional<std::string> m_line;
};
