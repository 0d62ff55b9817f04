#include "plugins/log/gbk_text.h"

#include <iconv.h>

#include <cerrno>

namespace vex::lg {

namespace {

bool is_ascii(std::string_view text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string gbk_to_utf8(std::string_view gbk)
{
    if (is_ascii(gbk)) {
        return std::string(gbk);
    }
    // A descriptor per call keeps the conversion free of shared state; lines carrying
    // non-ASCII text are few.
    const iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::string(gbk);  // no converter in this system: keep the bytes
    }
    // Each GBK character of two bytes becomes at most three bytes of UTF-8.
    std::string out(gbk.size() * 2, '\0');
    char* in_ptr = const_cast<char*>(gbk.data());
    std::size_t in_left = gbk.size();
    char* out_ptr = out.data();
    std::size_t out_left = out.size();
    while (in_left > 0) {
        if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno == E2BIG || out_left == 0) {
            break;  // cannot happen with the size above; stop rather than loop
        }
        // EILSEQ or a cut-off character at the end: mark it and step over one byte.
        *out_ptr++ = '?';
        --out_left;
        ++in_ptr;
        --in_left;
    }
    iconv_close(cd);
    out.resize(out.size() - out_left);
    return out;
}

}  // namespace vex::lg
