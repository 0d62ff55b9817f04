/*
 * Turns an integer into text through a string stream, applying width, fill and flags as iostream
 * does.
 */
#include "qrx_client/net/txn/txn_fields.h"

#include <ios>
#include <sstream>

std::string format_int(int value, int width, char fill, int flags) {
    std::ostringstream text;
    text.width(width);
    text.fill(fill);
    text.flags(static_cast<std::ios_base::fmtflags>(flags));
    text << value;
    return text.str();
}
