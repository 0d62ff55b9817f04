#pragma once

#include <string>
#include <string_view>

namespace vex::lg {

// The client hands its text over in GBK; the files are UTF-8. A byte sequence that is not
// GBK becomes "?" so that one bad byte never costs the rest of the line.
std::string gbk_to_utf8(std::string_view gbk);

}  // namespace vex::lg
