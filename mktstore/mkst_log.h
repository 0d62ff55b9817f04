#pragma once

// The plug-in's own handle on the host's log plug-in. It is attached at init and releases its
// logger when the library is unloaded; the host unloads its components before the log
// plug-in, so that release still reaches a loaded library.

#include "qrx_client/foundation/component/log_handle.h"

namespace vex::mkst {

vex::tt::log_handle* mkst_log_handle();

}  // namespace vex::mkst
