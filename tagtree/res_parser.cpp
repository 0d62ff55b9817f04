#include "tagtree/res_parser.h"

#include "tagtree/guarded.h"
#include "tagtree/node_ops.h"
#include "tagtree/tagtree.h"
#include "tagtree/text_edge.h"

namespace vex::tt {

res_parser::res_parser() : parser_(new tagtree) {}

res_parser::~res_parser() { parser_->release(); }

bool res_parser::query_interface(void** /*out*/, const char* /*name*/) { return false; }

const char* res_parser::interface_name() { return "ires_parser"; }

bool res_parser::open(const char* path) { return parser_->open(path); }

bool res_parser::set_prefix(const char* prefix, const char* section) {
    return guarded(false, [&] {
        prefix_ = prefix != nullptr ? prefix : "";
        section_ = section != nullptr ? section : "";
        return true;
    });
}

void res_parser::get_text_by_attr(text_buffer* out, const char* attribute, const char* value,
                                  const char* default_text) {
    guarded_text(out, default_text, [&] {
        // The attribute's name and the looked-up value are both bound, never spliced into the
        // expression: any name the document can hold, a qualified one such as "xml:lang"
        // included, is matched as written there, and no quote in either can change what is
        // selected.
        const xpath_variable bound[] = {{"name", to_utf8(attribute)}, {"value", to_utf8(value)}};
        parser_->text_at_cursor(
            out, to_utf8((prefix_ + section_).c_str()) + "[@*[name()=$name][.=$value]]", bound,
            default_text);
    });
}

void res_parser::get_text_by_id(text_buffer* out, int id, const char* default_text) {
    guarded_text(out, default_text, [&] {
        parser_->text_at_cursor(
            out, to_utf8((prefix_ + section_).c_str()) + "[@id=" + std::to_string(id) + "]", {},
            default_text);
    });
}

void res_parser::get_text_by_name(text_buffer* out, const char* id, const char* default_text) {
    get_text_by_attr(out, "id", id, default_text);
}

}  // namespace vex::tt
