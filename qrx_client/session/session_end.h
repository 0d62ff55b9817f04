#pragma once

// What the end of a session does besides its state (session_lifecycle.h): the restart of the
// client for a new login ("RELOGIN"), and the readiness gate that trading and query windows
// pass before they talk to the server.

#include <functional>
#include <optional>
#include <string>

#include "platform/base/process.h"

// Starts a program with one argument without waiting for it (platform::start_process).
using process_starter = std::function<platform::start_result(
    const std::string& program, const std::optional<std::string>& argument)>;

// The real starter.
process_starter default_process_starter();

// Starts this program again with "RELOGIN" through `start`; a start that fails is logged, and
// the client ends all the same.
void restart_for_new_login(const process_starter& start);

// The readiness gate: true when both connections are up; otherwise false with the message of
// what is down ("0201" quotes, "0202" trading, "0203" both), with its prefix.
bool check_trade_ready(bool quote_online, bool trade_online, std::string& text);
