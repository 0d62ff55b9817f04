#pragma once

// The date checks and texts of the query dialogs and pages: the range of a 历史 query and the
// dates they send.

#include <ctime>
#include <string>

// One calendar day of the query dates, in seconds.
inline constexpr std::time_t seconds_a_day = 86400;

// The refusal of the range `begin`..`end`: the catalogue text of `later_code` when begin is
// later than end, that of `span_code` with the configured limit when more whole days than it
// lie between them, "" for a range that may be sent.
std::string date_range_refusal(std::time_t begin, std::time_t end, const char* later_code,
                               const char* span_code);

// A query's date: year, month and day of the local time, eight digits.
std::string query_date_text(std::time_t time);
