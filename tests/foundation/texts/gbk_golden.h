#pragma once

// Expected texts are written in UTF-8 (u8 literals) and turned into GBK here through the C
// library's converter directly, so the comparison depends neither on the compiler's
// execution charset nor on the client's own conversions.

#include <string>

std::string gbk_of(const char8_t* utf8);
