#pragma once

// The state behind one parser: its document, the cursor, the last selection and the path
// the cursor was last moved to by name.

#include "tagtree/xml_op.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vex::tt {

// The document and the file it was read from or last saved to (the client's text).
struct xml_impl {
    std::shared_ptr<xml_doc> document;
    std::string path;
};

// Nodes found by a selection, walked by `next`; they keep their document alive.
struct node_selection {
    std::shared_ptr<xml_doc> doc;
    std::vector<xmlNodePtr> nodes;
    std::size_t next = 0;
};

// The inherited holder is the cursor.
struct xml_package : xml_op {
    xml_package() = default;
    xml_package(const xml_package&) = delete;
    xml_package& operator=(const xml_package&) = delete;

    xml_impl m_xml_impl;
    std::optional<node_selection> selection;
    std::string current_path;  // the client's text
};

}  // namespace vex::tt
