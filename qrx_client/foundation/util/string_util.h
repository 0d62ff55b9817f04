#pragma once

// Formatting into strings, trimming, splitting at separator characters and reading numbers out
// of texts.
// Stateless; any thread may call them.

#include <string>
#include <vector>

// printf-style formatting into a new string of any length. Throws std::system_error when the
// format cannot be applied (an encoding error of a wide argument).
std::string string_format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// printf-style formatting into out. When the result would be empty, or the format cannot be
// applied, out is emptied and the result is false.
bool assign_format(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The text without the characters of `blanks` at either end.
std::string trimmed(const std::string& text, const char* blanks = " \t\r\n");

// The non-empty pieces of text between characters of separators. With max_splits above 0,
// once that many separator runs have been passed the rest of the text, separators included,
// is the last piece. Leading, trailing and doubled separators give no piece; the empty text
// gives one empty piece.
std::vector<std::string> split_tokens(const std::string& text, const std::string& separators,
                                      int max_splits);

// The companion programs' argument fields: each piece of text before an occurrence of
// separator (possibly empty) is appended to out, then what follows the last occurrence when
// it is not empty. A text without the separator is no field at all, even when it is not
// empty. Returns the size of out. "a|b|c|d|e|f||" and "a|b|c|d|e|f|g" both give seven.
int split_string(const std::string& text, std::vector<std::string>& out,
                 const std::string& separator);

// The text read as a decimal int: leading blanks skipped, reading stops at the first character
// that does not fit, 0 when nothing fits; values beyond int are held at its limits.
int to_int(const std::string& text);

// True when the text is exactly a decimal integer as printf writes it: "123" and "-5", not
// "007", "+5", "12a", "1.0" or "".
bool is_integer_text(const std::string& text);
