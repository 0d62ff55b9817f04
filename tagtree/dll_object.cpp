#include "tagtree/dll_object.h"

#include "tagtree/guarded.h"
#include "tagtree/res_parser.h"
#include "tagtree/tagtree.h"

#include <libxml/parser.h>

#include <cstring>
#include <new>

namespace vex::tt {

bool dll_object::query_interface(void** out, const char* name) {
    return guarded(false, [&] {
        if (out == nullptr || name == nullptr) {
            return false;
        }
        if (std::strcmp(name, "itagtree") == 0) {
            *out = static_cast<itagtree*>(new tagtree);
            return true;
        }
        if (std::strcmp(name, "ires_parser") == 0) {
            *out = static_cast<ires_parser*>(new res_parser);
            return true;
        }
        return false;
    });
}

const char* dll_object::interface_name() { return "idll.tagtree.dll"; }

const char* dll_object::file_name() { return "tagtree.dll"; }

bool dll_object::init(const init_context* /*ctx*/, init_result* /*out*/) { return true; }

}  // namespace vex::tt

extern "C" vex::tt::idll* f_create_obj(int /*reserved*/) {
    // libxml2 sets up its process-wide tables here, on the loading thread, before any parser
    // of this library can be used elsewhere.
    xmlInitParser();
    return new (std::nothrow) vex::tt::dll_object;
}
