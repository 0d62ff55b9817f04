#include "qrx_client/foundation/util/text_codec.h"

#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/base/text_convert.h"

namespace {

using platform::convert_text;
using platform::text_charset;

std::u16string to_wide(const std::string& bytes) {
    std::u16string wide(bytes.size() / sizeof(char16_t), u'\0');
    std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(char16_t));
    return wide;
}

std::string_view as_bytes(const std::u16string& wide) {
    return {reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(char16_t)};
}

}  // namespace

// No GBK sequence decodes to U+FEFF, so there is never a byte-order mark to drop here.
std::u16string gbk_to_wide(const std::string& text) {
    return to_wide(convert_text(text, text_charset::gbk, text_charset::utf16));
}

bool is_gbk_text(const std::string& text) {
    // No GBK character decodes to U+FFFD, which the conversion puts for every bad sequence.
    return gbk_to_wide(text).find(u'\uFFFD') == std::u16string::npos;
}

std::u16string ansi_to_wide(const std::string& text) {
    try {
        return to_wide(
            convert_text(std::string_view(text.c_str()), text_charset::gbk, text_charset::utf16));
    } catch (const std::system_error&) {
        return {};
    }
}

std::string wide_to_gbk(const std::u16string& text) {
    return convert_text(as_bytes(text), text_charset::utf16, text_charset::gbk);
}

std::string gbk_to_utf8(const std::string& text) {
    // Every GBK character exists in UTF-8, so one step gives what going through UTF-16 would.
    return convert_text(text, text_charset::gbk, text_charset::utf8);
}

std::string utf8_to_gbk(const std::string& text) {
    // Through UTF-16, so that a character GBK lacks becomes one "?" however many bytes it has.
    return convert_text(as_bytes(utf8_to_wide(text)), text_charset::utf16, text_charset::gbk);
}

std::u16string utf8_to_wide(const std::string& text) {
    return to_wide(convert_text(text, text_charset::utf8, text_charset::utf16));
}

std::string wide_to_utf8(const std::u16string& text) {
    return convert_text(as_bytes(text), text_charset::utf16, text_charset::utf8);
}
