// A plug-in whose root object is created but whose init fails.

#include <new>

#include "include/interface/idll.h"

namespace {

class initfail_dll final : public vex::tt::idll {
public:
    bool query_interface(void** /*out*/, const char* /*name*/) override { return false; }
    const char* interface_name() override { return "idll.test_initfail.dll"; }
    const char* file_name() override { return "test_initfail.dll"; }
    bool init(const vex::tt::init_context* /*ctx*/, vex::tt::init_result* out) override {
        if (out != nullptr) {
            out->value = 99;  // must not be kept: the init failed
        }
        return false;
    }
};

}  // namespace

extern "C" vex::tt::idll* f_create_obj(int /*reserved*/) { return new (std::nothrow) initfail_dll; }
