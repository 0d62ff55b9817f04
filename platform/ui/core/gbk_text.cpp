/*
 * Converts between GBK bytes and QString in both directions by way of a UTF-16 byte string from
 * convert_text.
 */
#include "platform/ui/core/gbk_text.h"

#include "platform/base/text_convert.h"

namespace ui {

using platform::convert_text;
using platform::text_charset;

QString gbk_to_qstring(std::string_view gbk) {
    const std::string u16 = convert_text(gbk, text_charset::gbk, text_charset::utf16);
    // The byte count is halved into UTF-16 units, since each QChar holds two bytes.
    return QString(reinterpret_cast<const QChar*>(u16.data()),
                   static_cast<qsizetype>(u16.size() / 2));
}

std::string qstring_to_gbk(const QString& text) {
    // The view spans the QString's own buffer, two bytes per QChar, so nothing is copied before
    // conversion.
    const std::string_view u16(reinterpret_cast<const char*>(text.utf16()),
                               static_cast<std::size_t>(text.size()) * 2);
    return convert_text(u16, text_charset::utf16, text_charset::gbk);
}

}  // namespace ui
