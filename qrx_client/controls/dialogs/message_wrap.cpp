#include "qrx_client/controls/dialogs/message_wrap.h"

#include <string_view>

#include "platform/base/text_convert.h"
#include "platform/kits/html_drawer.h"

namespace {

constexpr int line_columns = 32;

}  // namespace

std::string wrap_message_text(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / line_columns * 4);
    const std::string_view rest_of_all = text;
    int columns = 0;
    // Column count at the last break, so that tags between two characters (which count no
    // columns) do not break the same line twice.
    int broken_at = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (columns != 0 && columns % line_columns == 0 && columns != broken_at) {
            out += "<p>";
            broken_at = columns;
        }
        const std::string_view rest = rest_of_all.substr(i);
        if (rest.starts_with("<a")) {
            const std::size_t close = rest.find('>');
            const std::size_t length = close == std::string_view::npos ? rest.size() : close + 1;
            out.append(rest.substr(0, length));
            i += length;
            continue;
        }
        if (rest.starts_with("</a>")) {
            out += "</a>";
            i += 4;
            continue;
        }
        if (const std::size_t entity = ui::html_entity_length(rest); entity > 0) {
            // One character on the screen: kept whole, so no break falls inside it.
            out.append(rest.substr(0, entity));
            i += entity;
            columns += 1;
            continue;
        }
        // Characters as the text conversion reads them: a break never falls inside one, and a
        // byte the conversion reads alone (one the code page lacks) counts one column.
        if (platform::gbk_character_length(rest) == 1) {
            out += rest.front();
            i += 1;
            columns += 1;
            continue;
        }
        if ((columns + 1) % line_columns != 0) {
            out.append(rest.substr(0, 2));
            i += 2;
            columns += 2;
        } else {
            out += ' ';
            columns += 1;
        }
    }
    return out;
}
