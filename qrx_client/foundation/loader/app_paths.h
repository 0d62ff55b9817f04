#pragma once

#include <string>

namespace vex::tt {

// Where the client finds its read-only files: the program folder, with its trailing "/".
struct app_paths {
    // Throws std::system_error when the program's own path cannot be read.
    app_paths();

    std::string app_dir;
    std::string app_dir_copy;
    std::string modules_xml;  // app_dir + "modules.xml"
    std::string temp_dir;     // app_dir + "temp/"
};

// The process-wide record, built on first use.
const app_paths& get_app_paths();

}  // namespace vex::tt
