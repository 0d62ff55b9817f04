/*
 * Converts a UTF-8 expectation into GBK bytes with a single iconv call, throwing on any failure so
 * that a bad expectation stops the test instead of leaving partial text to compare.
 */
#include "gbk_golden.h"

#include <iconv.h>

#include <cstring>
#include <stdexcept>

std::string gbk_of(const char8_t* utf8) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error("no UTF-8 to GBK converter");
    }
    // A mutable copy is needed because iconv takes non-const char pointers and advances them as it
    // converts.
    std::string input(reinterpret_cast<const char*>(utf8));
    // GBK never needs more bytes than UTF-8 for the same character (a three-byte UTF-8 Chinese
    // character becomes two GBK bytes), so input size plus one is always room enough.
    std::string output(input.size() + 1, '\0');
    char* in = input.data();
    std::size_t in_left = input.size();
    char* out = output.data();
    std::size_t out_left = output.size();
    const std::size_t result = iconv(cd, &in, &in_left, &out, &out_left);
    iconv_close(cd);
    if (result == static_cast<std::size_t>(-1)) {
        throw std::runtime_error("expected text is not expressible in GBK");
    }
    // out_left is the unused tail of the buffer; subtracting it leaves exactly the converted
    // bytes.
    output.resize(output.size() - out_left);
    return output;
}
