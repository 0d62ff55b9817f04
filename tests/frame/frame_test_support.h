#pragma once

// What the frame tests share: the user's folders moved into a temporary folder, the real
// plug-ins loaded from the shipped "modules.xml", and message boxes answered while a worker
// runs the code under test.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/core/win_types.h"
#include "tests/platform/base/test_folder.h"

namespace frame_test {

// A fresh folder that holds the user's XDG data and configuration folders while it lives;
// removed with the object.
class user_folders {
public:
    user_folders();

    const std::filesystem::path& root() const { return root_.path(); }
    // The data folder the client uses ($XDG_DATA_HOME/qrx/) and the database file in it.
    std::filesystem::path data_folder() const { return root() / "data" / "qrx"; }
    std::filesystem::path database() const { return data_folder() / "qrx.db"; }

private:
    test_folder root_;
    scoped_env data_home_;
    scoped_env config_home_;
};

// Loads the log and XML plug-ins and the components of the shipped "modules.xml" into the
// process-wide manager, once for the test program; they are unloaded when the program ends.
void load_plugins_once();

// Puts these proxy settings into cfg_mgr (the request adapter keeps its own until it reloads).
void set_proxy(int kind, const std::string& host, int port, const std::string& user,
               const std::string& password);

// Puts the risk thresholds (percentages) into cfg_mgr.
void set_risk_thresholds(double liquidation, double warning, double margin_call);

// A message box the code under test showed: its text as the box shows it (wrapped markup).
struct shown_box {
    std::string text;
    std::string buttons;  // the visible buttons' texts, joined by "|": "确定", "是|否"
};

// Runs `work` on a worker thread while this (user-interface) thread answers each message box
// it shows with `answer` (IDOK, IDCANCEL; IDOK means Yes on a Yes/No box). The boxes shown.
std::vector<shown_box> run_answering(const std::function<void()>& work, int answer = 1);
// Runs `work` on this (user-interface) thread, answering each message box it shows modally
// with `answer`. The boxes shown.
std::vector<shown_box> run_answering_here(const std::function<void()>& work, int answer = 1);
// The same, answering the boxes in turn with `answers` (the last one for any further box).
std::vector<shown_box> run_answering_here(const std::function<void()>& work,
                                          std::vector<int> answers);

// A catalogue text with its prefix, formatted with `argument` when given, wrapped as a
// message box shows it.
std::string message_text(const char* code, const char* argument = nullptr);
// A message box's text without the line breaks the box put in.
std::string unwrapped(std::string text);

}  // namespace frame_test
