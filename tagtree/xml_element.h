#pragma once

// The element view: one node of a document seen through `ixml_element`.
//
// A view handed to a client has its own holder of the node and is reference-counted. The
// parser's current-element view instead shows the parser's cursor, wherever it points, and
// lives exactly as long as the parser: releasing it does nothing.

#include "include/interface/ixml_element.h"
#include "tagtree/xml_op.h"

#include <memory>

namespace vex::tt {

class xml_element final : public ixml_element {
public:
    // A counted view with its own holder of the node.
    explicit xml_element(xml_op node);
    // The uncounted view of a cursor that outlives it.
    struct cursor_view {};
    xml_element(cursor_view, xml_op& cursor);

    void release() override;
    bool query_interface(void** out, const char* name) override;
    const char* interface_name() override;

    bool is_valid() override;
    void get_name(text_buffer* out) override;
    bool remove(bool self) override;
    bool child_path(ixml_element** out, const char* path) override;
    bool add_path(const char* path, const char* text) override;
    void get_text(text_buffer* out, const char* default_text) override;
    void get_attribute_at(text_buffer* out, const char* path, const char* attribute,
                          const char* default_text) override;
    void get_text_at(text_buffer* out, const char* path, const char* default_text) override;
    bool set_text(const char* text) override;
    bool set_text_at(const char* path, const char* text, bool create) override;
    void get_attribute(text_buffer* out, const char* name, const char* default_text) override;
    bool set_attribute(const char* name, const char* value) override;
    bool set_attribute_at(const char* path, const char* name, const char* value,
                          bool create) override;
    int child_count() override;
    bool get_child(ixml_element** out, const char* path, bool create) override;
    bool child_at(ixml_element** out, int index) override;
    void get_xml(text_buffer* out) override;

    // A new counted view of `node`, which belongs to `doc`.
    static ixml_element* make_view(const std::shared_ptr<xml_doc>& doc, xmlNodePtr node);

private:
    // The node reached along `path` from this one; null without a node or a missing step.
    xmlNodePtr node_at(const char* path, bool create) const;

    std::unique_ptr<xml_op> own_;
    xml_op* node_;
    bool counted_;
};

}  // namespace vex::tt
