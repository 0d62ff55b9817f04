/*
 * Implements ixml_element over a node held in an xml_op, in one of two modes. A counted view owns
 * its xml_op: make_view creates one for the client, and the client frees it through release. The
 * cursor view borrows tagtree's cursor, follows its moves, and ignores release. Paths are resolved
 * relative to the node with split_steps and walk_steps, with find or find_or_create for lookups
 * and append for the add methods. Texts convert between GBK and UTF-8, and failures come back as
 * false, -1 or the client's default text through the guarded wrappers.
 */
#include "tagtree/xml_element.h"

#include "tagtree/guarded.h"
#include "tagtree/node_ops.h"
#include "tagtree/path_steps.h"
#include "tagtree/text_edge.h"
#include "tagtree/xml_io.h"

#include <climits>
#include <utility>

namespace vex::tt {

xml_element::xml_element(xml_op node)
    : own_(std::make_unique<xml_op>(std::move(node))), node_(own_.get()), counted_(true) {}

// No copy is made: node_ is the cursor itself, so this view follows every cursor move.
xml_element::xml_element(cursor_view, xml_op& cursor) : node_(&cursor), counted_(false) {}

ixml_element* xml_element::make_view(const std::shared_ptr<xml_doc>& doc, xmlNodePtr node) {
    // The view shares the document through the xml_op, so the node stays usable after the cursor
    // moves or a selection changes.
    return new xml_element(xml_op(doc, node));
}

void xml_element::release() {
    if (counted_) {
        // Only counted views are freed; the cursor view is a member of tagtree and lives as long
        // as it does.
        interface_base::release();
    }
}

bool xml_element::query_interface(void** /*out*/, const char* /*name*/) { return false; }

const char* xml_element::interface_name() { return "ixml_element"; }

xmlNodePtr xml_element::node_at(const char* path, bool create) const {
    if (node_->empty()) {
        return nullptr;
    }
    // A null or empty path gives no steps, and walk_steps then returns the node itself;
    // get_attribute and set_attribute rely on this.
    return walk_steps(node_->node(), split_steps(to_utf8(path)),
                      create ? step_kind::find_or_create : step_kind::find);
}

bool xml_element::is_valid() { return !node_->empty(); }

void xml_element::get_name(text_buffer* out) {
    guarded_text(out, nullptr, [&] {
        fill_text(out, node_->empty() ? std::string() : to_gbk(dom_name(node_->node())));
    });
}

bool xml_element::remove(bool self) {
    return guarded(false, [&] {
        if (node_->empty()) {
            return false;
        }
        xmlNodePtr node = node_->node();
        if (!self) {
            // With `self` false only child elements go, and the node's own text stays.
            remove_child_elements(*node_->doc(), node);
            return true;
        }
        // A node without a parent and the document node itself cannot be taken out.
        if (node->parent == nullptr || node->type == XML_DOCUMENT_NODE) {
            return false;
        }
        // The node is detached rather than freed, because other views may still point at it.
        node_->doc()->detach(node);
        return true;
    });
}

bool xml_element::child_path(ixml_element** out, const char* path) {
    return guarded(false, [&] {
        const std::vector<std::string> steps = split_steps(to_utf8(path));
        if (out == nullptr || node_->empty() || steps.empty()) {
            return false;
        }
        // Every step appends: "a/b" always adds a new "a" holding a new "b", and the view returned
        // is on "b".
        xmlNodePtr last = walk_steps(node_->node(), steps, step_kind::append);
        if (last == nullptr) {
            return false;
        }
        *out = make_view(node_->doc(), last);
        return true;
    });
}

bool xml_element::add_path(const char* path, const char* text) {
    return guarded(false, [&] {
        const std::vector<std::string> steps = split_steps(to_utf8(path));
        if (node_->empty() || steps.empty()) {
            return false;
        }
        xmlNodePtr last = walk_steps(node_->node(), steps, step_kind::append);
        if (last == nullptr) {
            return false;
        }
        // A null text leaves the new elements empty. If the text is refused the call fails, but
        // the elements stay in place.
        return text == nullptr || set_content(*node_->doc(), last, to_utf8(text));
    });
}

void xml_element::get_text(text_buffer* out, const char* default_text) {
    guarded_text(out, default_text, [&] { fill_node_text(out, node_->node(), default_text); });
}

void xml_element::get_attribute_at(text_buffer* out, const char* path, const char* attribute,
                                   const char* default_text) {
    guarded_text(out, default_text, [&] {
        xmlNodePtr node = node_at(path, false);
        const std::optional<std::string> value =
            node == nullptr ? std::nullopt : attribute_value(node, to_utf8(attribute));
        if (value) {
            fill_text(out, to_gbk(*value));
        } else {
            fill_default(out, default_text);
        }
    });
}

void xml_element::get_text_at(text_buffer* out, const char* path, const char* default_text) {
    guarded_text(out, default_text, [&] {
        // Unlike node_at, an empty path here selects no node and gives the default text, not the
        // node's own text.
        xmlNodePtr node = nullptr;
        if (!node_->empty()) {
            const std::string steps = to_utf8(path);
            // A bare name is one child, even the empty name (which matches none).
            node = steps.find('/') == std::string::npos
                       ? find_child(node_->node(), steps)
                       : walk_steps(node_->node(), split_steps(steps), step_kind::find);
        }
        fill_node_text(out, node, default_text);
    });
}

bool xml_element::set_text(const char* text) {
    return guarded(false, [&] {
        // An empty cursor or a text holding control characters fails.
        return !node_->empty() && set_content(*node_->doc(), node_->node(), to_utf8(text));
    });
}

bool xml_element::set_text_at(const char* path, const char* text, bool create) {
    return guarded(false, [&] {
        // With `create`, missing elements are appended first and stay in place even if the text is
        // then refused.
        xmlNodePtr node = node_at(path, create);
        return node != nullptr && set_content(*node_->doc(), node, to_utf8(text));
    });
}

void xml_element::get_attribute(text_buffer* out, const char* name, const char* default_text) {
    get_attribute_at(out, nullptr, name, default_text);
}

bool xml_element::set_attribute(const char* name, const char* value) {
    return set_attribute_at(nullptr, name, value, false);
}

bool xml_element::set_attribute_at(const char* path, const char* name, const char* value,
                                   bool create) {
    return guarded(false, [&] {
        if (name == nullptr) {
            return false;
        }
        xmlNodePtr node = node_at(path, create);
        // The namespace qualifier selects the free function from node_ops rather than this member.
        return node != nullptr && vex::tt::set_attribute(node, to_utf8(name), to_utf8(value));
    });
}

int xml_element::child_count() {
    return guarded(-1, [&] {
        if (node_->empty()) {
            return -1;
        }
        // Only element children are counted, and the count is clamped to INT_MAX.
        const std::size_t count = child_elements(node_->node()).size();
        return count > INT_MAX ? INT_MAX : static_cast<int>(count);
    });
}

bool xml_element::get_child(ixml_element** out, const char* path, bool create) {
    return guarded(false, [&] {
        if (out == nullptr) {
            return false;
        }
        xmlNodePtr node = node_at(path, create);
        if (node == nullptr) {
            return false;
        }
        *out = make_view(node_->doc(), node);
        return true;
    });
}

bool xml_element::child_at(ixml_element** out, int index) {
    return guarded(false, [&] {
        if (out == nullptr || node_->empty() || index < 0) {
            return false;
        }
        // The index counts element children only, in document order, as child_count does.
        const std::vector<xmlNodePtr> children = child_elements(node_->node());
        if (static_cast<std::size_t>(index) >= children.size()) {
            return false;
        }
        *out = make_view(node_->doc(), children[static_cast<std::size_t>(index)]);
        return true;
    });
}

void xml_element::get_xml(text_buffer* out) {
    guarded_text(out, nullptr, [&] {
        std::optional<std::string> xml;
        if (!node_->empty()) {
            // The node is serialized together with its whole subtree.
            xml = node_xml(node_->node());
        }
        fill_text(out, xml ? to_gbk(*xml) : std::string());
    });
}

}  // namespace vex::tt
