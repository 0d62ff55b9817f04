/*
 * Reads and changes single libxml2 nodes for the element view and the cursor. Each setter checks
 * names with is_xml_name and texts with is_xml_text before it touches the tree, so refused input
 * changes nothing. Strings that libxml2 allocates are copied into std::string and freed with
 * xmlFree. Children are taken out through xml_doc::detach rather than freed, and child_elements is
 * the element list that remove_child_elements and the path walks rely on.
 */
#include "tagtree/node_ops.h"

#include "tagtree/text_edge.h"

#include <libxml/entities.h>
#include <libxml/parser.h>

#include <memory>

namespace vex::tt {

namespace {

// Only a reinterpretation, with no copy: the pointer is valid only while `text` lives unchanged.
const xmlChar* xml_chars(const std::string& text) {
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

// Takes over a string that libxml2 allocated.
std::optional<std::string> adopt_string(xmlChar* text) {
    // A null from libxml2 becomes nullopt, so callers can tell "no text" apart from an empty text.
    if (text == nullptr) {
        return std::nullopt;
    }
    std::string result(reinterpret_cast<const char*>(text));
    // The copy is made first; the buffer came from libxml2's allocator, so it is released with
    // xmlFree.
    xmlFree(text);
    return result;
}

// Builds "prefix:name" when the node's namespace has a prefix. A node named "item" in a namespace
// with prefix "x" gives "x:item", and one with no namespace or an unprefixed one gives "item".
std::string qualified_name(xmlNodePtr node) {
    std::string name;
    if (node->ns != nullptr && node->ns->prefix != nullptr) {
        name = reinterpret_cast<const char*>(node->ns->prefix);
        name += ':';
    }
    if (node->name != nullptr) {
        name += reinterpret_cast<const char*>(node->name);
    }
    return name;
}

}  // namespace

bool is_xml_name(const std::string& name) {
    // A return of 0 means valid. NCName rules reject a colon, so "a:b" is refused. The 0 flag also
    // refuses blanks around the name, and the empty check comes first.
    return !name.empty() && xmlValidateNCName(xml_chars(name), 0) == 0;
}

std::string dom_name(xmlNodePtr node) {
    switch (node->type) {
        case XML_ELEMENT_NODE:
        case XML_ATTRIBUTE_NODE: return qualified_name(node);
        case XML_TEXT_NODE: return "#text";
        case XML_CDATA_SECTION_NODE: return "#cdata-section";
        case XML_COMMENT_NODE: return "#comment";
        case XML_DOCUMENT_NODE:
        case XML_HTML_DOCUMENT_NODE: return "#document";
        case XML_DOCUMENT_FRAG_NODE: return "#document-fragment";
        // Other node kinds fall back to libxml2's own name field, or "" when there is none.
        default: return node->name != nullptr ? reinterpret_cast<const char*>(node->name) : "";
    }
}

std::optional<std::string> text_content(xmlNodePtr node) {
    return adopt_string(xmlNodeGetContent(node));
}

std::optional<std::string> attribute_value(xmlNodePtr element, const std::string& name) {
    if (element->type != XML_ELEMENT_NODE) {
        return std::nullopt;
    }
    // xmlGetNoNsProp looks only at attributes without a namespace, so a prefixed attribute is not
    // found here.
    return adopt_string(xmlGetNoNsProp(element, xml_chars(name)));
}

bool set_attribute(xmlNodePtr element, const std::string& name, const std::string& value) {
    // The checks short-circuit before xmlSetProp, which returns the attribute or null on failure,
    // so an invalid name or value never reaches the tree.
    return element->type == XML_ELEMENT_NODE && is_xml_name(name) && is_xml_text(value) &&
           xmlSetProp(element, xml_chars(name), xml_chars(value)) != nullptr;
}

bool set_content(xml_doc& doc, xmlNodePtr node, const std::string& text) {
    if (!is_xml_text(text)) {
        return false;
    }
    switch (node->type) {
        case XML_ELEMENT_NODE: {
            // The new text node is built before any child is removed. An allocation failure then
            // leaves the element as it was, and the unique_ptr frees the node on any early return.
            std::unique_ptr<xmlNode, void (*)(xmlNodePtr)> replacement(nullptr, xmlFreeNode);
            // Empty text leaves the element with no children at all, not with an empty text node.
            if (!text.empty()) {
                replacement.reset(xmlNewDocText(node->doc, xml_chars(text)));
                if (!replacement) {
                    return false;
                }
            }
            // Every child goes, text and elements alike, and each one goes through the document so
            // views still holding it stay valid.
            while (node->children != nullptr) {
                doc.detach(node->children);
            }
            if (replacement && xmlAddChild(node, replacement.get()) == nullptr) {
                return false;
            }
            // Once added, the node belongs to the element, so the unique_ptr must give it up
            // without freeing it.
            replacement.release();
            return true;
        }
        case XML_ATTRIBUTE_NODE: {
            // An attribute's content is read as markup: entity and character references count.
            const std::optional<std::string> escaped =
                adopt_string(xmlEncodeSpecialChars(node->doc, xml_chars(text)));
            // Escaping first makes the text land literally: "a&b" is stored as "a&amp;b" and reads
            // back as "a&b".
            if (!escaped) {
                return false;
            }
            xmlNodeSetContent(node, xml_chars(*escaped));
            return true;
        }
        case XML_TEXT_NODE:
        // Text and CDATA nodes store the string as it is, with no escaping.
        case XML_CDATA_SECTION_NODE: xmlNodeSetContent(node, xml_chars(text)); return true;
        // Comments, documents and any other kind are refused.
        default: return false;
    }
}

std::vector<xmlNodePtr> child_elements(xmlNodePtr node) {
    std::vector<xmlNodePtr> children;
    // Only these kinds keep child nodes in `children`; an entity reference points at the
    // entity's declaration there.
    if (node->type != XML_ELEMENT_NODE && node->type != XML_DOCUMENT_NODE &&
        node->type != XML_DOCUMENT_FRAG_NODE) {
        return children;
    }
    // Only element children are collected; text, comments and other kinds are skipped.
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            children.push_back(child);
        }
    }
    return children;
}

void remove_child_elements(xml_doc& doc, xmlNodePtr node) {
    // The list is collected before any detach, so removing children cannot disturb the walk over
    // the sibling links.
    for (xmlNodePtr child : child_elements(node)) {
        doc.detach(child);
    }
}

xmlNodePtr append_element(xmlNodePtr parent, const std::string& name) {
    if (parent->type != XML_ELEMENT_NODE || !is_xml_name(name)) {
        return nullptr;
    }
    // The new element has no namespace, even under a parent that has one.
    xmlNodePtr element = xmlNewDocNode(parent->doc, nullptr, xml_chars(name), nullptr);
    if (element == nullptr) {
        return nullptr;
    }
    if (xmlAddChild(parent, element) == nullptr) {
        // The element was never attached, so nothing else holds it and it is freed here.
        xmlFreeNode(element);
        return nullptr;
    }
    return element;
}

}  // namespace vex::tt
