#pragma once

// Ownership of libxml2 documents and of the nodes that the plug-in's objects point at.
//
// libxml2 nodes carry no reference count, yet an element view handed to a client must stay
// usable after the parser moves on, closes its document or is released, and after the node
// is removed from the tree. So a document is owned jointly by everything that holds one of
// its nodes, and nodes taken out of the tree are kept, unlinked, until the document goes.

#include <libxml/tree.h>

#include <memory>
#include <vector>

namespace vex::tt {

class xml_doc {
public:
    // Takes ownership of `doc` (not null).
    explicit xml_doc(xmlDocPtr doc);
    // The same, freeing `doc` when the owner cannot be made; null for a null `doc`.
    static std::shared_ptr<xml_doc> adopt(xmlDocPtr doc);
    xml_doc(const xml_doc&) = delete;
    xml_doc& operator=(const xml_doc&) = delete;
    ~xml_doc();

    xmlDocPtr get() const { return doc_; }

    // Takes the node out of its tree and keeps it until the document is freed, so holders
    // of it or of its descendants stay valid. A node without a parent is left alone.
    void detach(xmlNodePtr node);

private:
    xmlDocPtr doc_;
    std::vector<xmlNodePtr> detached_;
};

// Holder of one node (or none) together with a share of its document.
class xml_op {
public:
    xml_op() = default;
    xml_op(std::shared_ptr<xml_doc> doc, xmlNodePtr node);

    bool empty() const { return node_ == nullptr; }
    xmlNodePtr node() const { return node_; }
    const std::shared_ptr<xml_doc>& doc() const { return doc_; }

    void assign(std::shared_ptr<xml_doc> doc, xmlNodePtr node);
    void reset();

private:
    std::shared_ptr<xml_doc> doc_;
    xmlNodePtr node_ = nullptr;
};

}  // namespace vex::tt
