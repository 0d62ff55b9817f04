#pragma once

// The log plug-in's interface, reached through its root object's query for "ilog".

#include "include/interface/interface_base.h"

namespace vex::tt {

class ilog : public virtual interface_base {
public:
    // `text` holds `length` bytes of the client's GBK text; returns what the sink reports.
    virtual int write(int level, const char* file, int line, const char* text, int length) = 0;

    // Cheap enough to ask before every message is formatted.
    virtual bool is_enabled(int level) = 0;

    // Names the module whose lines follow.
    virtual void set_module(const char* module_name, int reserved) = 0;

    virtual void load_config(const char* section, const char* ini_path) = 0;
};

}  // namespace vex::tt
