/*
 * Sits between the client, which speaks GBK, and libxml2, which speaks UTF-8. It converts text in
 * both directions, checks UTF-8 for control characters that XML 1.0 cannot carry, and copies
 * results into the client's text_buffer. When the buffer is too small, the copy is cut at a GBK
 * character boundary.
 */
#include "tagtree/text_edge.h"

#include "qrx_client/foundation/util/text_codec.h"
#include "tagtree/node_ops.h"

#include <cstring>

namespace vex::tt {

namespace {

// In GBK a byte from 0x81 to 0xFE starts a double-byte character; any lower byte stands alone.
bool is_gbk_lead_byte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

}  // namespace

std::string to_utf8(const char* gbk) { return gbk == nullptr ? std::string() : gbk_to_utf8(gbk); }

std::string to_gbk(const xmlChar* utf8) {
    return utf8 == nullptr ? std::string() : utf8_to_gbk(reinterpret_cast<const char*>(utf8));
}

std::string to_gbk(const std::string& utf8) { return utf8_to_gbk(utf8); }

bool is_xml_text(std::string_view utf8) {
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass, because they belong to multi-byte UTF-8 sequences. Only C0
        // controls other than tab, LF and CR fail, so "\x01" is refused.
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
            return false;
        }
    }
    return true;
}

void fill_text(text_buffer* out, std::string_view gbk) noexcept {
    if (out == nullptr || out->data == nullptr || out->capacity == 0) {
        return;
    }
    // The copy stops at the first embedded NUL.
    const std::size_t end = gbk.find('\0');
    if (end != std::string_view::npos) {
        gbk = gbk.substr(0, end);
    }
    // One byte is kept back for the terminator; a capacity of 0 was refused above.
    const std::size_t room = out->capacity - 1;
    std::size_t taken = gbk.size();
    if (taken > room) {
        // Cut at a character boundary: half a double-byte character would corrupt the text.
        taken = 0;
        // Take room 3 and "A" followed by two double-byte characters (5 bytes): "A" takes 1 and
        // the first pair brings it to 3, so 3 bytes are copied. With room 2, the pair would reach
        // 3, so only "A" is copied.
        while (taken < room) {
            const bool pair =
                is_gbk_lead_byte(static_cast<unsigned char>(gbk[taken])) && taken + 1 < gbk.size();
            const std::size_t width = pair ? 2 : 1;
            if (taken + width > room) {
                break;
            }
            taken += width;
        }
    }
    if (taken > 0) {
        std::memcpy(out->data, gbk.data(), taken);
    }
    out->data[taken] = '\0';
    // The length leaves out the terminator.
    out->length = static_cast<unsigned>(taken);
}

void fill_default(text_buffer* out, const char* default_text) noexcept {
    fill_text(out, default_text == nullptr ? std::string_view() : std::string_view(default_text));
}

void fill_node_text(text_buffer* out, xmlNodePtr node, const char* default_text) {
    // An empty string is still text, so the default is used only when there is no node or no
    // content at all.
    const std::optional<std::string> text = node == nullptr ? std::nullopt : text_content(node);
    if (text) {
        fill_text(out, to_gbk(*text));
    } else {
        fill_default(out, default_text);
    }
}

}  // namespace vex::tt
