/*
 * Builds the program-folder paths once per process through process_instance and hands out that
 * shared record.
 */
#include "qrx_client/foundation/loader/app_paths.h"

#include "qrx_client/foundation/kq/process_instance.h"
#include "qrx_client/foundation/util/module_path.h"

namespace vex::tt {

// Members are built in declaration order, so app_dir exists before the others copy or extend it.
app_paths::app_paths()
    : app_dir(get_app_dir()),
      app_dir_copy(app_dir),
      modules_xml(app_dir + "modules.xml"),
      temp_dir(app_dir + "temp/") {}

const app_paths& get_app_paths() { return *process_instance<app_paths>::get(); }

}  // namespace vex::tt
