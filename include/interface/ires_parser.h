#pragma once

// Reader of texts kept in an XML file under an identifying attribute (interface name
// "ires_parser", asked from the root object "idll.tagtree.dll"). A lookup selects, relative
// to the document element, prefix + section + "[@attribute=value]" and gives the text of
// the first match, or the default. Texts are GBK.

#include "include/interface/interface_base.h"
#include "include/interface/text_buffer.h"

namespace vex::tt {

class ires_parser : public virtual interface_base {
public:
    virtual bool open(const char* path) = 0;
    virtual bool set_prefix(const char* prefix, const char* section) = 0;
    virtual void get_text_by_attr(text_buffer* out, const char* attribute, const char* value,
                                  const char* default_text) = 0;
    virtual void get_text_by_id(text_buffer* out, int id, const char* default_text) = 0;
    // get_text_by_attr with the attribute "id".
    virtual void get_text_by_name(text_buffer* out, const char* id, const char* default_text) = 0;
};

}  // namespace vex::tt
