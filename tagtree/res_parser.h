#pragma once

// The text-resource reader behind `ires_parser`: lookups by an identifying attribute in a
// document read through a parser of its own.

#include "include/interface/ires_parser.h"

#include <string>

namespace vex::tt {

class tagtree;

class res_parser final : public ires_parser {
public:
    res_parser();
    ~res_parser() override;

    bool query_interface(void** out, const char* name) override;
    const char* interface_name() override;

    bool open(const char* path) override;
    bool set_prefix(const char* prefix, const char* section) override;
    void get_text_by_attr(text_buffer* out, const char* attribute, const char* value,
                          const char* default_text) override;
    void get_text_by_id(text_buffer* out, int id, const char* default_text) override;
    void get_text_by_name(text_buffer* out, const char* id, const char* default_text) override;

private:
    tagtree* parser_;
    std::string prefix_;   // the client's text
    std::string section_;  // the client's text
};

}  // namespace vex::tt
