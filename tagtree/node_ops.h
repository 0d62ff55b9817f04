#pragma once

// What the element view and the cursor do to a single node. Texts are UTF-8.
//
// Nodes leave the tree only through xml_doc::detach, never freed on the spot: another view
// may still hold them.

#include "tagtree/xml_op.h"

#include <optional>
#include <string>
#include <vector>

namespace vex::tt {

// A name an element or attribute may carry without a namespace prefix. Anything else would
// produce a file that cannot be read back.
bool is_xml_name(const std::string& name);

// The DOM's name of the node: the qualified name of an element or attribute, "#text" for text
// and so on.
std::string dom_name(xmlNodePtr node);

// The text of the node and its descendants; nothing when the node has no readable text.
std::optional<std::string> text_content(xmlNodePtr node);

// The value of an element's attribute; nothing when the element has no such attribute.
std::optional<std::string> attribute_value(xmlNodePtr element, const std::string& name);

// Values holding characters that XML cannot carry are refused by both setters.

// Adds or replaces the attribute of an element.
bool set_attribute(xmlNodePtr element, const std::string& name, const std::string& value);

// Replaces the content of an element (its children go, as text or elements), or the value of
// an attribute, text or CDATA node.
bool set_content(xml_doc& doc, xmlNodePtr node, const std::string& text);

// The node's child elements in document order.
std::vector<xmlNodePtr> child_elements(xmlNodePtr node);

// Removes the node's child elements; its text stays.
void remove_child_elements(xml_doc& doc, xmlNodePtr node);

// A new element without namespace, appended as the element's last child; null when the name
// is not an element name or `parent` is not an element.
xmlNodePtr append_element(xmlNodePtr parent, const std::string& name);

}  // namespace vex::tt
