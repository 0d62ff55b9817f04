/*
 * Backs `itagtree` with one document plus a cursor held in package_. package_ keeps the shared
 * document, its file path, the cursor node, the cursor path and any selection, and view_ is a
 * borrowed element view over that cursor. Opening, creating or loading a document replaces
 * package_'s document and then calls move_to_root. select fills a selection that next and move_to
 * step through, and go_to places the cursor by XPath from the document element. Client text is
 * converted from GBK to UTF-8 on the way in and back on the way out, and most entry points run
 * inside guarded or guarded_text, which supply the failure value or default text.
 */
#include "tagtree/tagtree.h"

#include "tagtree/guarded.h"
#include "tagtree/node_ops.h"
#include "tagtree/path_steps.h"
#include "tagtree/text_edge.h"
#include "tagtree/xml_io.h"

#include <libxml/encoding.h>

#include <climits>

namespace vex::tt {

namespace {

// Null and "" both count as empty.
bool is_empty(const char* text) { return text == nullptr || *text == '\0'; }

// Whether libxml2 can write a document in this encoding.
bool is_known_encoding(const std::string& name) {
    // Only whether a handler exists matters, so the one found is closed again at once.
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(name.c_str());
    if (handler == nullptr) {
        return false;
    }
    xmlCharEncCloseFunc(handler);
    return true;
}

// The n-th (1-based) following sibling element of `node`; null when there are fewer.
xmlNodePtr following_sibling(xmlNodePtr node, int n) {
    // An attribute's neighbours are other attributes, not siblings.
    if (n > 0 && (node->type == XML_ATTRIBUTE_NODE || node->type == XML_DOCUMENT_NODE)) {
        // The document node has no siblings either. An n of 0 or less returns `node` itself.
        return nullptr;
    }
    for (; node != nullptr && n > 0; --n) {
        // Text and comments between elements are skipped: n = 2 from the first of three element
        // siblings gives the third.
        node = xmlNextElementSibling(node);
    }
    return node;
}

}  // namespace

// view_ borrows package_ as its cursor, so it follows every cursor move and is never freed through
// release.
tagtree::tagtree() : view_(xml_element::cursor_view{}, package_) {}

bool tagtree::query_interface(void** /*out*/, const char* /*name*/) { return false; }

const char* tagtree::interface_name() { return "itagtree"; }

xmlNodePtr tagtree::document_element() const {
    const std::shared_ptr<xml_doc>& document = package_.m_xml_impl.document;
    // When no document is loaded the result is null.
    return document ? xmlDocGetRootElement(document->get()) : nullptr;
}

bool tagtree::move_to_root() {
    xmlNodePtr root = document_element();
    if (root == nullptr) {
        return false;
    }
    // The root named "config" gives "/config". The path is kept in GBK because get_path hands it
    // straight to the client.
    package_.current_path = "/" + to_gbk(dom_name(root));
    package_.assign(package_.m_xml_impl.document, root);
    return true;
}

bool tagtree::is_open() { return !package_.empty(); }

ixml_element* tagtree::current_element() { return &view_; }

bool tagtree::create(const char* root_name, const char* encoding) {
    return guarded(false, [&] {
        std::string declared;
        if (!is_empty(encoding)) {
            declared = to_utf8(encoding);
            // An unknown encoding is refused before anything changes.
            if (!is_known_encoding(declared)) {
                return false;
            }
        }
        std::shared_ptr<xml_doc> document =
            xml_doc::adopt(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
        if (!document) {
            return false;
        }
        xmlDocPtr raw = document->get();
        if (!declared.empty()) {
            // The name is duplicated so the document owns its copy; it is the encoding used when
            // the document is written.
            raw->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>(declared.c_str()));
        }
        // From here the old document is gone. A missing or invalid root name then returns false
        // and leaves a document without a root, which save refuses.
        package_.m_xml_impl = xml_impl{document, {}};
        if (is_empty(root_name)) {
            return false;
        }
        const std::string name = to_utf8(root_name);
        if (!is_xml_name(name)) {
            return false;
        }
        xmlNodePtr root =
            xmlNewDocNode(raw, nullptr, reinterpret_cast<const xmlChar*>(name.c_str()), nullptr);
        if (root == nullptr) {
            return false;
        }
        // The document takes the root element as its own.
        xmlDocSetRootElement(raw, root);
        return move_to_root();
    });
}

bool tagtree::open(const char* path) {
    return guarded(false, [&] {
        if (is_empty(path)) {
            return false;
        }
        // Parsed aside first: a file that is missing or broken leaves everything as it was,
        // so a later save cannot write a half-made document over it.
        std::shared_ptr<xml_doc> document = read_file(path);
        if (!document) {
            return false;
        }
        // The path is remembered, so save with no path writes back to this file.
        package_.m_xml_impl = xml_impl{std::move(document), path};
        return move_to_root();
    });
}

void tagtree::close() {
    // Closing drops the document, the cursor node, the selection and the cursor path.
    package_.m_xml_impl = xml_impl{};
    package_.reset();
    package_.selection.reset();
    package_.current_path.clear();
}

bool tagtree::load_xml(const char* text) {
    return guarded(false, [&] {
        std::shared_ptr<xml_doc> document = read_text(to_utf8(text));
        if (!document) {
            return false;
        }
        // A document loaded from text has no path, so it can only be saved with an explicit one.
        package_.m_xml_impl = xml_impl{std::move(document), {}};
        return move_to_root();
    });
}

void tagtree::get_xml(text_buffer* out) {
    guarded_text(out, nullptr, [&] {
        std::optional<std::string> xml;
        if (package_.m_xml_impl.document) {
            xml = document_xml(package_.m_xml_impl.document->get());
        }
        // No document, or a serialization that fails, gives an empty text.
        fill_text(out, xml ? to_gbk(*xml) : std::string());
    });
}

bool tagtree::save(const char* path) {
    return guarded(false, [&] {
        // Without a root element the file written could never be read again.
        if (package_.empty() || document_element() == nullptr) {
            return false;
        }
        // An empty path falls back to the remembered one. A successful save to a new path makes
        // that path the target of later saves.
        const std::string target = is_empty(path) ? package_.m_xml_impl.path : path;
        if (target.empty() || !write_file(package_.m_xml_impl.document->get(), target)) {
            return false;
        }
        package_.m_xml_impl.path = target;
        return true;
    });
}

bool tagtree::to_root() {
    return guarded(false, [&] { return !package_.empty() && move_to_root(); });
}

int tagtree::select(const char* xpath) {
    return guarded(-1, [&] {
        if (package_.empty()) {
            // With no document, select reports 0 matches rather than the -1 of an invalid
            // expression.
            return 0;
        }
        std::optional<std::vector<xmlNodePtr>> nodes =
            select_nodes(package_.node(), to_utf8(xpath));
        if (!nodes) {
            return -1;
        }
        const std::size_t count = nodes->size();
        // The selection starts at index 0 and keeps the document alive, but the cursor does not
        // move until next or move_to is called.
        package_.selection = node_selection{package_.doc(), std::move(*nodes), 0};
        // The count is clamped so it fits the int return.
        return count > INT_MAX ? INT_MAX : static_cast<int>(count);
    });
}

bool tagtree::next() {
    if (!package_.selection) {
        return false;
    }
    node_selection& selection = *package_.selection;
    if (selection.next >= selection.nodes.size()) {
        // Stepping past the last match empties the cursor, so the current element reports invalid;
        // the selection itself is kept.
        package_.reset();
        return false;
    }
    package_.assign(selection.doc, selection.nodes[selection.next++]);
    return true;
}

bool tagtree::move_to(int index) {
    if (!package_.selection) {
        return false;
    }
    const node_selection& selection = *package_.selection;
    if (index < 0 || static_cast<std::size_t>(index) >= selection.nodes.size()) {
        // An index out of range also empties the cursor. move_to never changes the position that
        // next continues from.
        package_.reset();
        return false;
    }
    package_.assign(selection.doc, selection.nodes[static_cast<std::size_t>(index)]);
    return true;
}

bool tagtree::go_to(const char* xpath, bool create, int sibling) {
    return guarded(false, [&] {
        xmlNodePtr root = document_element();
        if (package_.empty() || root == nullptr) {
            return false;
        }
        const std::string expression = to_utf8(xpath);
        // Unlike select, go_to evaluates from the document element, whatever the cursor is on.
        const std::optional<std::vector<xmlNodePtr>> matches = select_nodes(root, expression);
        if (!matches) {
            return false;
        }
        xmlNodePtr target = nullptr;
        if (!matches->empty()) {
            // The first match is taken and then moved `sibling` elements forward; a negative
            // `sibling` fails.
            target = sibling >= 0 ? following_sibling(matches->front(), sibling) : nullptr;
        } else if (create && sibling == 0 && expression.starts_with('/')) {
            std::vector<std::string> steps = split_steps(expression);
            if (steps.empty() || steps.front() != dom_name(root)) {
                return false;
            }
            steps.erase(steps.begin());
            target = walk_steps(root, steps, step_kind::find_or_create);
        }
        if (target == nullptr) {
            return false;
        }
        package_.assign(package_.m_xml_impl.document, target);
        // The path is stored as the client wrote it, in GBK.
        package_.current_path = xpath != nullptr ? xpath : "";
        return true;
    });
}

// With an empty cursor the path is "". The returned pointer is valid only until the cursor path
// changes.
const char* tagtree::get_path() { return package_.empty() ? "" : package_.current_path.c_str(); }

bool tagtree::select_single(ixml_element** out, const char* xpath) {
    return guarded(false, [&] {
        xmlNodePtr root = document_element();
        if (out == nullptr || root == nullptr) {
            return false;
        }
        // The search starts at the document element. The returned view is a counted one sharing
        // the document, and the caller must release it.
        xmlNodePtr match = select_first(root, to_utf8(xpath));
        if (match == nullptr) {
            return false;
        }
        *out = xml_element::make_view(package_.m_xml_impl.document, match);
        return true;
    });
}

void tagtree::get_text(text_buffer* out, const char* xpath, const char* default_text) {
    guarded_text(out, default_text, [&] { text_at_cursor(out, to_utf8(xpath), {}, default_text); });
}

void tagtree::text_at_cursor(text_buffer* out, const std::string& xpath,
                             std::span<const xpath_variable> variables, const char* default_text) {
    guarded_text(out, default_text, [&] {
        // The expression is evaluated relative to the cursor; an empty cursor gives the default
        // text.
        xmlNodePtr match =
            package_.empty() ? nullptr : select_first(package_.node(), xpath, variables);
        fill_node_text(out, match, default_text);
    });
}

}  // namespace vex::tt
