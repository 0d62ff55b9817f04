#pragma once

// XPath 1.0 selection against a context node.

#include <libxml/tree.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vex::tt {

// A text bound to "$name" in the expression, so that outside text never becomes part of the
// expression itself.
struct xpath_variable {
    const char* name;
    std::string value;  // UTF-8
};

// The nodes the UTF-8 expression selects, in document order. Nothing when the expression
// cannot be evaluated or gives no node set. Namespace nodes, which libxml2 hands out as
// temporary copies, are left out.
std::optional<std::vector<xmlNodePtr>> select_nodes(xmlNodePtr context, const std::string& xpath,
                                                    std::span<const xpath_variable> variables = {});

// The first selected node, or null (also when the expression fails).
xmlNodePtr select_first(xmlNodePtr context, const std::string& xpath,
                        std::span<const xpath_variable> variables = {});

}  // namespace vex::tt
