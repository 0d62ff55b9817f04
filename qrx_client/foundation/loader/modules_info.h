#pragma once

#include <string>
#include <vector>

namespace vex::tt {

class dll_manager;

// Appends to `names`, in file order, the library names of the modules that "modules.xml" in
// the program folder enables under `section` ("//modules/<section>/elem", enable="1" and a
// non-empty name), read through the XML plug-in among `manager`'s system modules. Disabled
// entries are logged. false, logged, when the plug-in or the file is missing; false without a
// log line when the section holds no entry.
bool get_modules_info(dll_manager& manager, std::vector<std::string>& names,
                      const std::string& section);

}  // namespace vex::tt
