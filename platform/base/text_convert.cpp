#include "platform/base/text_convert.h"

#include <iconv.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace platform {
namespace {

using charset = text_charset;

constexpr std::size_t charset_count = 3;

const char* iconv_name(charset set) {
    switch (set) {
        case charset::gbk:
            // The Windows code page 936 rather than plain GBK: it also holds the euro sign at 80.
            return "CP936";
        case charset::utf8: return "UTF-8";
        case charset::utf16:
            return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
    }
    return "";
}

// What stands in for a source sequence that cannot be converted, in the target's bytes.
std::string_view replacement_for(charset target) {
    static const char16_t wide_replacement = u'\uFFFD';
    switch (target) {
        case charset::gbk: return "?";
        case charset::utf8: return "\xEF\xBF\xBD";
        case charset::utf16:
            return {reinterpret_cast<const char*>(&wide_replacement), sizeof wide_replacement};
    }
    return {};
}

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// How many source bytes one unconvertible or invalid sequence at `in` takes.
std::size_t bad_sequence_length(charset source, const char* in, std::size_t left) {
    if (source != charset::utf16) {
        return 1;
    }
    char16_t units[2] = {};
    std::memcpy(units, in, left >= 4 ? 4 : 2);
    // A whole pair that the target cannot hold is one character and gets one replacement.
    if (left >= 4 && is_high_surrogate(units[0]) && is_low_surrogate(units[1])) {
        return 4;
    }
    return 2;
}

// One iconv descriptor per direction and thread: descriptors carry state and must not be
// shared between threads, and opening one per call would cost more than most conversions.
class converter_cache {
public:
    converter_cache() { descriptors_.fill(invalid()); }
    converter_cache(const converter_cache&) = delete;
    converter_cache& operator=(const converter_cache&) = delete;

    ~converter_cache() {
        for (iconv_t cd : descriptors_) {
            if (cd != invalid()) {
                iconv_close(cd);
            }
        }
    }

    iconv_t get(charset from, charset to) {
        iconv_t& cd = descriptors_[static_cast<std::size_t>(from) * charset_count +
                                   static_cast<std::size_t>(to)];
        if (cd == invalid()) {
            cd = iconv_open(iconv_name(to), iconv_name(from));
            if (cd == invalid()) {
                throw std::system_error(errno, std::generic_category(),
                                        std::string("no text converter from ") + iconv_name(from) +
                                            " to " + iconv_name(to));
            }
        }
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        return cd;
    }

private:
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }

    std::array<iconv_t, charset_count * charset_count> descriptors_{};
};

}  // namespace

std::string convert_text(std::string_view input, charset from, charset to) {
    thread_local converter_cache cache;
    iconv_t cd = cache.get(from, to);
    const std::string_view replacement = replacement_for(to);

    std::string output(input.size() * 2 + 16, '\0');
    std::size_t written = 0;
    char* in = const_cast<char*>(input.data());
    std::size_t in_left = input.size();

    // Every pass either converts, skips at least one bad source unit or grows the output, so
    // the loop ends after at most a few passes per source byte.
    while (in_left > 0) {
        char* out = output.data() + written;
        std::size_t out_left = output.size() - written;
        const std::size_t result = iconv(cd, &in, &in_left, &out, &out_left);
        written = output.size() - out_left;
        if (result != static_cast<std::size_t>(-1)) {
            continue;
        }
        const int error = errno;
        if (error == E2BIG) {
            output.resize(output.size() * 2);
        } else if (error == EILSEQ || error == EINVAL) {
            // EINVAL: the text ends inside a sequence; what is left of it is one bad sequence.
            const std::size_t skip =
                error == EINVAL ? in_left : bad_sequence_length(from, in, in_left);
            in += skip;
            in_left -= skip;
            if (output.size() - written < replacement.size()) {
                output.resize(output.size() * 2 + replacement.size());
            }
            std::memcpy(output.data() + written, replacement.data(), replacement.size());
            written += replacement.size();
        } else {
            throw std::system_error(error, std::generic_category(), "text conversion failed");
        }
    }
    output.resize(written);
    return output;
}

std::size_t gbk_character_length(std::string_view text) {
    if (text.size() < 2) {
        return text.size();
    }
    if (!is_gbk_lead_byte(static_cast<unsigned char>(text[0])) ||
        !is_gbk_trail_byte(static_cast<unsigned char>(text[1]))) {
        return 1;
    }
    // The code page's own table decides: a pair it maps becomes one UTF-16 unit; one it lacks
    // becomes a replacement for the lead byte and then whatever the trail byte reads as.
    const std::string wide = convert_text(text.substr(0, 2), charset::gbk, charset::utf16);
    return wide.size() == sizeof(char16_t) ? 2 : 1;
}

std::string with_lone_lead_byte_closed(std::string text) {
    const std::string_view view = text;
    std::size_t last = 0;
    for (std::size_t at = 0; at < view.size(); at += gbk_character_length(view.substr(at))) {
        last = at;
    }
    if (last + 1 == text.size() && is_gbk_lead_byte(static_cast<unsigned char>(text[last]))) {
        text.back() = '?';
    }
    return text;
}

}  // namespace platform
