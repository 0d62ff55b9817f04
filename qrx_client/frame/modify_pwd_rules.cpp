/*
 * Decides a password change without its window, using pure functions over the kind, the texts and
 * the changed bits. check_new_password returns the first failing catalogue code in this order:
 * empty fields, mismatch, then the rules of the kind. follow_up and leave read only the
 * CHANGED_LOGIN and CHANGED_COMM bits, whether the dialog came from login, and whether a
 * communication password exists.
 */
#include "qrx_client/frame/modify_pwd_rules.h"

#include <algorithm>

#include "platform/ui/core/win_messages.h"

namespace {

// ASCII letters and digits only, so any other character fails both tests.
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Eight characters at least, a letter first, letters and digits only, and both of them.
bool is_login_password(const std::string& p) {
    // Examples: a1234567 passes; 1abcdefg fails on its first character; abcdefgh fails for lack of
    // a digit; a12345 is too short.
    return p.size() >= 8 && is_letter(p[0]) &&
           std::all_of(p.begin(), p.end(), [](char c) { return is_letter(c) || is_digit(c); }) &&
           std::any_of(p.begin(), p.end(), is_digit);
}

}  // namespace

const char* check_new_password(int kind, const std::string& old_pwd, const std::string& new_pwd,
                               const std::string& confirm) {
    // Any empty field returns 0301 before the texts are compared.
    if (old_pwd.empty() || new_pwd.empty() || confirm.empty()) {
        return "0301";
    }
    if (new_pwd != confirm) {
        return "0302";
    }
    // Kind 1 needs six or more digits, and every other kind takes the login rules. Example: 12345
    // gives 0305 and 12345a gives 0306.
    if (kind == 1) {
        if (new_pwd.size() < 6) {
            return "0305";
        }
        if (!std::all_of(new_pwd.begin(), new_pwd.end(), is_digit)) {
            return "0306";
        }
        return nullptr;
    }
    return is_login_password(new_pwd) ? nullptr : "0304";
}

after_change follow_up(bool from_login, int changed, bool has_comm) {
    const bool login_done = (changed & CHANGED_LOGIN) != 0;
    const bool comm_done = (changed & CHANGED_COMM) != 0;
    after_change next;
    // Example: changed=1, has_comm true, not from login gives 0311 as a Yes/No question selecting
    // kind 1. changed=3, or changed=1 with no communication password, gives done.
    if (login_done && !comm_done && has_comm) {
        next.message = from_login ? "0307" : "0311";
        next.question = !from_login;
        next.select = 1;
    } else if (comm_done && !login_done) {
        next.message = from_login ? "0308" : "0310";
        next.question = !from_login;
        next.select = 0;
    } else {
        next.done = true;
    }
    return next;
}

leave_rule leave(bool from_login, int changed, bool has_comm) {
    leave_rule rule;
    // Outside login, a change made gives IDOK and none gives IDCANCEL, with no question.
    if (!from_login) {
        rule.result = changed != 0 ? ui::IDOK : ui::IDCANCEL;
        return rule;
    }
    rule.result = ui::IDCANCEL;
    const bool login_done = (changed & CHANGED_LOGIN) != 0;
    const bool comm_done = (changed & CHANGED_COMM) != 0;
    if (login_done && comm_done) {
        return rule;
    }
    // From login, the result is always IDCANCEL. Both bits set leaves at once. Neither set asks
    // 0312. Login only, with a communication password, asks 0313 and selects kind 1. Communication
    // only asks 0314 and selects kind 0. Login only, without one, leaves at once.
    if (!login_done && !comm_done) {
        rule.question = "0312";
    } else if (login_done && has_comm) {
        rule.question = "0313";
        rule.select_on_yes = 1;
    } else if (comm_done) {
        rule.question = "0314";
        rule.select_on_yes = 0;
    }
    return rule;
}
