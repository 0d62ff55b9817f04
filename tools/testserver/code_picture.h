// The verification picture: a small PNG showing the code's digits.
#pragma once

#include <string>

namespace qrx::testserver {

// PNG bytes (RGB, uncompressed deflate blocks) of the digits in code; other characters are
// left blank.
std::string make_code_png(const std::string& code);

}  // namespace qrx::testserver
