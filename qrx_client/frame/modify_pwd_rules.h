#pragma once

// The rules of the password change, apart from its window: what a new password must look
// like, what follows a successful change, and what leaving the dialog does. Pure functions.
//
// Kinds (the combo's index): 0 the login password, 1 the communication password. The bits of
// `changed`: 1 the login password is changed (or counts as done), 2 the communication
// password. `has_comm`: the session's verification mode is "2" or "3", so the customer has a
// communication password.

#include <string>

inline constexpr int CHANGED_LOGIN = 1;
inline constexpr int CHANGED_COMM = 2;

// The catalogue code the three texts are refused with, or null when they may be sent.
const char* check_new_password(int kind, const std::string& old_pwd, const std::string& new_pwd,
                               const std::string& confirm);

// What follows a successful change.
struct after_change {
    const char* message = nullptr;  // catalogue code to show, none when null
    bool question = false;          // Yes/No: Yes selects `select`, No ends the dialog (IDOK)
    int select = -1;                // the kind selected once the message is answered
    bool done = false;              // the dialog ends with IDOK at once
};
after_change follow_up(bool from_login, int changed, bool has_comm);

// What Cancel, Escape or the close box do when no change runs.
struct leave_rule {
    const char* question = nullptr;  // catalogue code asked Yes/No; none: leave at once
    int select_on_yes = -1;          // Yes selects this kind and empties the fields (-1: stays)
    int result = 2;                  // the dialog's result when it leaves (IDCANCEL or IDOK)
};
leave_rule leave(bool from_login, int changed, bool has_comm);
