#pragma once

// The document with its XPath cursor behind `itagtree`.

#include "include/interface/itagtree.h"
#include "tagtree/xml_element.h"
#include "tagtree/xml_package.h"
#include "tagtree/xpath_query.h"

#include <string>

namespace vex::tt {

class tagtree final : public itagtree {
public:
    tagtree();

    bool query_interface(void** out, const char* name) override;
    const char* interface_name() override;

    bool is_open() override;
    ixml_element* current_element() override;
    bool create(const char* root_name, const char* encoding) override;
    bool open(const char* path) override;
    void close() override;
    bool load_xml(const char* text) override;
    void get_xml(text_buffer* out) override;
    bool save(const char* path) override;
    bool to_root() override;
    int select(const char* xpath) override;
    bool next() override;
    bool move_to(int index) override;
    bool go_to(const char* xpath, bool create, int sibling) override;
    const char* get_path() override;
    bool select_single(ixml_element** out, const char* xpath) override;
    void get_text(text_buffer* out, const char* xpath, const char* default_text) override;

    // get_text for an expression already in UTF-8, optionally with bound variables.
    void text_at_cursor(text_buffer* out, const std::string& xpath,
                        std::span<const xpath_variable> variables, const char* default_text);

private:
    // Puts the cursor on the document element, also from an empty cursor.
    bool move_to_root();
    xmlNodePtr document_element() const;

    // The view is declared last so that it goes before the cursor it shows.
    xml_package package_;
    xml_element view_;
};

}  // namespace vex::tt
