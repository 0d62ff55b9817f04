/*
 * Wraps a libxml2 document in a shared owner and pairs each held node with a share of that owner,
 * so a node stays usable while any holder has it. Removed nodes are unlinked and parked in the
 * owner's list. The owner's destructor frees them before the document itself.
 */
#include "tagtree/xml_op.h"

#include <utility>

namespace vex::tt {

xml_doc::xml_doc(xmlDocPtr doc) : doc_(doc) {}

std::shared_ptr<xml_doc> xml_doc::adopt(xmlDocPtr doc) {
    if (doc == nullptr) {
        return nullptr;
    }
    // The guard frees doc if make_shared throws; it lets go only once the new owner holds the
    // document.
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> pending(doc, xmlFreeDoc);
    auto owner = std::make_shared<xml_doc>(doc);
    pending.release();
    return owner;
}

xml_doc::~xml_doc() {
    // Detached nodes may name themselves through the document's dictionary: free them first.
    for (xmlNodePtr node : detached_) {
        xmlFreeNode(node);
    }
    xmlFreeDoc(doc_);
}

void xml_doc::detach(xmlNodePtr node) {
    if (node->parent == nullptr) {
        return;
    }
    // Reserving before unlinking means push_back cannot throw afterwards, so an unlinked node is
    // never left unrecorded and unfreed.
    detached_.reserve(detached_.size() + 1);
    xmlUnlinkNode(node);
    detached_.push_back(node);
}

xml_op::xml_op(std::shared_ptr<xml_doc> doc, xmlNodePtr node) : doc_(std::move(doc)), node_(node) {}

void xml_op::assign(std::shared_ptr<xml_doc> doc, xmlNodePtr node) {
    doc_ = std::move(doc);
    node_ = node;
}

void xml_op::reset() {
    node_ = nullptr;
    doc_.reset();
}

}  // namespace vex::tt
