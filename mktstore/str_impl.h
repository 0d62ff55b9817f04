#pragma once

// The plug-in's text object. Records hold theirs inside themselves; get_code hands out a
// separate one that its caller releases.

#include <string>

#include "include/interface/istr.h"

namespace vex::mkst {

class str_impl final : public vex::tt::istr {
public:
    str_impl() = default;

    bool query_interface(void** /*out*/, const char* /*name*/) override { return false; }
    const char* interface_name() override { return "istr"; }

    const char* c_str() override { return text_.c_str(); }
    unsigned length() override { return static_cast<unsigned>(text_.size()); }

    void assign(const char* text) override {
        if (text != nullptr) {
            text_.assign(text);
        }
    }

private:
    std::string text_;
};

}  // namespace vex::mkst
