/*
 * Reads the enabled module names of one section of the modules XML file through the XML plug-in.
 * It finds that plug-in among the manager's system modules, asks its root object for the itagtree
 * interface, opens the file named by the application paths, selects the section's elem nodes and
 * walks them with next and current_element. Each attribute is read into a fixed stack buffer and
 * copied into a std::string, so the result never points into plug-in memory.
 */
#include "qrx_client/foundation/loader/modules_info.h"

#include <cstring>

#include "include/interface/itagtree.h"
#include "include/interface/object_holder.h"
#include "include/interface/text_buffer.h"
#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/foundation/loader/app_paths.h"
#include "qrx_client/foundation/loader/dll_manager.h"

namespace vex::tt {

namespace {

constexpr unsigned attribute_capacity = 512;

// An attribute of the element, or `default_text` when it has none.
std::string attribute(ixml_element& element, const char* name, const char* default_text) {
    char data[attribute_capacity] = {};
    text_buffer out{data, 0, attribute_capacity};
    element.get_attribute(&out, name, default_text);
    // Forcing the last byte to NUL bounds the returned text to 511 characters, even when the
    // plug-in filled the whole buffer.
    data[attribute_capacity - 1] = '\0';
    return data;
}

}  // namespace

bool get_modules_info(dll_manager& manager, std::vector<std::string>& names,
                      const std::string& section) {
    // Only the system modules are searched, so load_system_modules must have run before this.
    dll_module* xml_module = manager.find_system_module("idll.tagtree.dll");
    if (xml_module == nullptr) {
        log_write(get_logger(), LOG_LEVEL_ERROR, __FILE__, __LINE__, "can't find tagtree.dll !");
        return false;
    }
    object_holder<itagtree> tree;
    // A query that reports success but leaves the holder empty also counts as failure.
    if (!xml_module->get_object()->query_interface(tree.receive(), "itagtree") || !tree) {
        log_write(get_logger(), LOG_LEVEL_ERROR, __FILE__, __LINE__,
                  "can't query [itagtree] interface !");
        return false;
    }
    const std::string& path = get_app_paths().modules_xml;
    if (!tree->open(path.c_str())) {
        log_write(get_logger(), LOG_LEVEL_ERROR, __FILE__, __LINE__, "open [%s] failed!",
                  path.c_str());
        return false;
    }
    // Zero matches or a negative result end here without a log line, and names is left as it was.
    if (tree->select(("//modules/" + section + "/elem").c_str()) < 1) {
        return false;
    }
    while (tree->next()) {
        ixml_element* element = tree->current_element();
        // Anything but exactly "1", including a missing attribute (which reads as "0"), counts as
        // disabled.
        if (attribute(*element, "enable", "0") == "1") {
            std::string name = attribute(*element, "name", "");
            // An enabled entry without a name is dropped without a log line.
            if (!name.empty()) {
                names.push_back(std::move(name));
            }
        } else {
            log_write(get_logger(), LOG_LEVEL_NOTICE, __FILE__, __LINE__, "[%s] had disable !",
                      attribute(*element, "name", "").c_str());
        }
    }
    // Also true when every entry was disabled and names gained nothing.
    return true;
}

}  // namespace vex::tt
