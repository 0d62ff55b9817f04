#pragma once

#include <QImage>
#include <string>
#include <vector>

namespace picgen {

// Writes `frames` (all of one size, together at most 256 colours) as one looping GIF, each
// frame shown for `delay_cs` hundredths of a second; throws std::runtime_error when it cannot.
void write_gif(const std::string& path, const std::vector<QImage>& frames, int delay_cs);

}  // namespace picgen
