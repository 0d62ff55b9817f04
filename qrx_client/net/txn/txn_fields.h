#pragma once

// The form of one request and the record of a failed exchange.

#include <map>
#include <string>

// Field name -> value, both GBK. Ordered by the bytes of the names, so the fields travel
// sorted by name with upper-case names first ("PWD" before "accountId"), whatever order they
// were inserted in.
using txn_fields = std::map<std::string, std::string>;

// The last transport failure of an exchange.
struct txn_error {
    // -1: nothing recorded; 0: a failure the transport described itself; 201-599: an HTTP
    // status; any other value: a transport error number.
    int code = -1;
    // The text for the user; empty when nothing is recorded.
    std::string text;
    // True when the request may have reached the server but no readable reply came back
    // (time-out, reset, cut connection or reply, a reply larger than its bound, a reply that is
    // not JSON or no answer, a success that confirms nothing): the operation may have been
    // carried out. False when nothing reached the server.
    bool outcome_unknown = false;
    // True when a reply came but could not be read (not JSON, no answer, or a success that
    // confirms nothing); the outcome is unknown too.
    bool reply_unreadable = false;
};

// The decimal text of value written through a string stream with the field width, fill
// character and format flags given; width 0, a blank and no flags give the plain number.
std::string format_int(int value, int width = 0, char fill = ' ', int flags = 0);
