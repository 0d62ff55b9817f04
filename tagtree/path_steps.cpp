/*
 * Turns "a/b/c" into steps and walks them one child element per step from a starting node. Each
 * step is found by local name, created when missing, or always appended, according to step_kind.
 * The find_or_create walk also reads an optional "@attr=value" clause through create_step.
 */
#include "tagtree/path_steps.h"

#include "qrx_client/foundation/util/string_util.h"
#include "tagtree/node_ops.h"
#include "tagtree/text_edge.h"

namespace vex::tt {

namespace {

// A step may carry an attribute for the element it creates: "item@id=7" appends an "item"
// element with id="7"; "item@" or "item@flag" append a plain "item". The attribute is checked
// before anything is appended.
xmlNodePtr create_step(xmlNodePtr node, std::string_view step) {
    // Without '@', `at` is npos and substr keeps the whole step as the name.
    const std::size_t at = step.find('@');
    const std::string name(step.substr(0, at));
    std::string attribute;
    std::string value;
    if (at != std::string_view::npos) {
        const std::string_view clause = step.substr(at + 1);
        const std::size_t equals = clause.find('=');
        // A clause with no '=' leaves `attribute` empty, so "item@flag" appends a plain "item".
        if (equals != std::string_view::npos) {
            attribute = clause.substr(0, equals);
            value = clause.substr(equals + 1);
            // The check runs before the append, so a bad attribute leaves no new element behind.
            if (!is_xml_name(attribute) || !is_xml_text(value)) {
                return nullptr;
            }
        }
    }
    xmlNodePtr element = append_element(node, name);
    // If the attribute still fails, the element already appended stays in the document while the
    // walk returns null.
    if (element != nullptr && !attribute.empty() && !set_attribute(element, attribute, value)) {
        return nullptr;
    }
    return element;
}

}  // namespace

std::vector<std::string> split_steps(std::string_view path) {
    std::vector<std::string> steps = split_tokens(std::string(path), "/", 0);
    // An empty path comes back as a single empty piece, which is cleared here so it walks no
    // steps.
    if (steps.size() == 1 && steps.front().empty()) {
        steps.clear();
    }
    return steps;
}

xmlNodePtr find_child(xmlNodePtr node, std::string_view name) {
    for (xmlNodePtr child : child_elements(node)) {
        // The comparison uses the local name only, so a prefix is ignored; the first match in
        // document order wins.
        if (name == reinterpret_cast<const char*>(child->name)) {
            return child;
        }
    }
    return nullptr;
}

xmlNodePtr walk_steps(xmlNodePtr start, const std::vector<std::string>& steps, step_kind kind) {
    xmlNodePtr node = start;
    for (const std::string& step : steps) {
        // For find_or_create, "item@id=7" is looked up as a child named literally "item@id=7". No
        // element can carry that name, so the lookup fails and create_step appends.
        xmlNodePtr next = kind == step_kind::append ? nullptr : find_child(node, step);
        // For find, a missing step stays null and ends the walk.
        if (next == nullptr && kind != step_kind::find) {
            next = kind == step_kind::append ? append_element(node, step) : create_step(node, step);
        }
        if (next == nullptr) {
            return nullptr;
        }
        node = next;
    }
    return node;
}

}  // namespace vex::tt
