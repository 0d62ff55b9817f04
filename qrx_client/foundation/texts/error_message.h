#pragma once

// The message catalogue: the texts the client shows in message boxes, by four-digit code. The
// first two digits name the screen, the last two number its messages. Built once per process
// and never changed afterwards, so any thread may read it.

#include <map>
#include <string>
#include <string_view>

class CErrorMessage {
public:
    CErrorMessage();
    CErrorMessage(const CErrorMessage&) = delete;
    CErrorMessage& operator=(const CErrorMessage&) = delete;
    virtual ~CErrorMessage() = default;

    // The text of code; with with_prefix, "KPA." + code + ":" + text, as shown to the user.
    // Empty for a null, empty or unknown code (codes are matched exactly, blanks included).
    // Several texts hold printf fields ("%d", "%s"); the prefix adds none.
    std::string GetText(const char* code, bool with_prefix) const;

private:
    void load_catalogue();

    std::string prefix_;
    std::map<std::string, std::string, std::less<>> table_;
};

// The process-wide catalogue, built by the first call on whatever thread makes it.
const CErrorMessage& get_error_message();

// The catalogue's text of a code with its prefix, as every dialog shows it.
std::string error_text(const char* code);

// The prefixed text of code with `argument` in place of its first "%s" (the text as it is
// without one). The argument is never read as a format.
std::string prefixed_text_with(const char* code, const std::string& argument);
