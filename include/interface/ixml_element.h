#pragma once

// One element of an XML document, seen through the XML plug-in.
//
// Texts are GBK. Paths are "/"-separated steps relative to the element; a step names a child
// element by its local name. Where an operation may create elements, a step may carry an
// attribute clause, "item@id=7", and such a step always appends a new element.
//
// Views returned through an `ixml_element**` belong to the caller, who releases them; a view
// keeps its node and its document alive until then, even after the parser is released. A
// null default text counts as the empty text.

#include "include/interface/interface_base.h"
#include "include/interface/text_buffer.h"

namespace vex::tt {

class ixml_element : public virtual interface_base {
public:
    virtual bool is_valid() = 0;
    virtual void get_name(text_buffer* out) = 0;

    // self: the node leaves its parent; otherwise its child elements go (its text stays).
    // False when there is no node or the node has no parent to leave.
    virtual bool remove(bool self) = 0;

    // Appends one new element per step and hands out a view of the last one.
    virtual bool child_path(ixml_element** out, const char* path) = 0;
    // Appends one new element per step; a non-null text becomes the last one's content.
    virtual bool add_path(const char* path, const char* text) = 0;

    virtual void get_text(text_buffer* out, const char* default_text) = 0;
    virtual void get_attribute_at(text_buffer* out, const char* path, const char* attribute,
                                  const char* default_text) = 0;
    virtual void get_text_at(text_buffer* out, const char* path, const char* default_text) = 0;

    virtual bool set_text(const char* text) = 0;
    // create: missing steps are appended; otherwise a missing step fails.
    virtual bool set_text_at(const char* path, const char* text, bool create) = 0;

    virtual void get_attribute(text_buffer* out, const char* name, const char* default_text) = 0;
    virtual bool set_attribute(const char* name, const char* value) = 0;
    virtual bool set_attribute_at(const char* path, const char* name, const char* value,
                                  bool create) = 0;

    // Child elements only; -1 without a node.
    virtual int child_count() = 0;
    virtual bool get_child(ixml_element** out, const char* path, bool create) = 0;
    virtual bool child_at(ixml_element** out, int index) = 0;

    virtual void get_xml(text_buffer* out) = 0;
};

}  // namespace vex::tt
