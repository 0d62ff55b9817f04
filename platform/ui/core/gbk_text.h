#pragma once

// The edge between the client's GBK text and Qt's UTF-16 text.

#include <QString>
#include <string>
#include <string_view>

namespace ui {

// Bytes that are not GBK become U+FFFD, one per undecodable byte.
QString gbk_to_qstring(std::string_view gbk);
// Characters GBK cannot hold become "?".
std::string qstring_to_gbk(const QString& text);

}  // namespace ui
