#pragma once

#include <mutex>

namespace vex::mkst {

using store_lock = std::recursive_mutex;
using container_lock = std::recursive_mutex;

}  // namespace vex::mkst
