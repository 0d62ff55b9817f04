#pragma once

// How a failed server exchange is told, the same way by every operation that sends money's
// work: the trade dialogs, the pending-order page's cancel and the delivery application.
//
// An exchange failed either before anything reached the server (the operation certainly was
// not carried out: it may be tried again) or after its bytes began to travel without a
// readable reply coming back (the outcome is unknown: the operation may have been carried
// out, so it is never offered again as failed; the place that shows the result is asked for
// instead). The sender records which (txn_error::outcome_unknown, from
// core_txn_sender::get_last_txn_error).
//
// Any thread.

#include <string>

// The user's message: the catalogue text of `code` with `error` (escaped for the message box)
// in the place the text keeps for it ("%s"), or after the text when it keeps none, then
// `ending`.
std::string transport_failure_message(const char* code, const std::string& error,
                                      const char* ending);

// The log line: `title`, then `error` and `log_ending` between full-width brackets.
std::string transport_failure_log(const char* title, const std::string& error,
                                  const char* log_ending);
