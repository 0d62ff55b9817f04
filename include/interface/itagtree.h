#pragma once

// The XML plug-in's document with an XPath cursor (interface name "itagtree"), asked from the
// plug-in's root object "idll.tagtree.dll".
//
// Texts and expressions are GBK; file paths are the file system's own names, passed through
// as they are (as the program's folders give them). XPath 1.0 expressions are evaluated
// against the cursor (select, get_text) or against the document element (go_to,
// select_single). Files are parsed without loading DTDs or external entities and without
// network access; saving replaces the target file only once the new content is completely
// written.
//
// An object is used by one thread at a time.

#include "include/interface/interface_base.h"
#include "include/interface/ixml_element.h"
#include "include/interface/text_buffer.h"

namespace vex::tt {

class itagtree : public virtual interface_base {
public:
    // The cursor holds a node.
    virtual bool is_open() = 0;

    // The view of the cursor: the same object on every call, owned by the parser (a release
    // is ignored). It follows the cursor as it moves.
    virtual ixml_element* current_element() = 0;

    // New document with an XML declaration for `encoding` and a root element; false, with
    // only the declaration, when root_name is empty.
    virtual bool create(const char* root_name, const char* encoding) = 0;
    // A file that is missing or not well-formed leaves the parser as it was.
    virtual bool open(const char* path) = 0;
    // Drops the document, the cursor, the selection and the current path.
    virtual void close() = 0;
    virtual bool load_xml(const char* text) = 0;
    virtual void get_xml(text_buffer* out) = 0;
    // Null or empty path: the file last opened or saved. False, writing nothing, without a
    // cursor or when the document has no root element.
    virtual bool save(const char* path) = 0;

    virtual bool to_root() = 0;
    // Number of nodes selected relative to the cursor; 0 without a cursor, -1 when the
    // expression does not select nodes.
    virtual int select(const char* xpath) = 0;
    // Cursor to the next node of the selection; at the end false, and the cursor is empty.
    virtual bool next() = 0;
    // Out of range: false, and the cursor is empty.
    virtual bool move_to(int index) = 0;
    // create: a missing absolute path ("/root/a/b") is built from the document element.
    // sibling > 0: the sibling-th following sibling element of the match.
    virtual bool go_to(const char* xpath, bool create, int sibling) = 0;
    // Owned by the parser; valid until the path changes or the parser is released.
    virtual const char* get_path() = 0;

    // A new view of the first match; the caller releases it.
    virtual bool select_single(ixml_element** out, const char* xpath) = 0;
    virtual void get_text(text_buffer* out, const char* xpath, const char* default_text) = 0;
};

}  // namespace vex::tt
