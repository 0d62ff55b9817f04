#pragma once

// Reading, writing and serialising documents, with the parser locked down: no network, no
// DTD or external entity is loaded, libxml2's nesting and size limits stay in force, and
// nothing is printed.

#include "tagtree/xml_op.h"

#include <memory>
#include <optional>
#include <string>

namespace vex::tt {

// libxml2's diagnostics are silenced on this thread for the guard's lifetime: every failure
// reaches the client as a return value.
class quiet_errors {
public:
    quiet_errors();
    quiet_errors(const quiet_errors&) = delete;
    quiet_errors& operator=(const quiet_errors&) = delete;
    ~quiet_errors();

private:
    xmlStructuredErrorFunc previous_;
    void* previous_context_;
    xmlGenericErrorFunc previous_generic_;
    void* previous_generic_context_;
};

// Null when the path is not a readable regular file or its content is not well-formed.
std::shared_ptr<xml_doc> read_file(const std::string& path);

// XML text that is already UTF-8 (any encoding its declaration names is ignored). Null when
// it is not well-formed.
std::shared_ptr<xml_doc> read_text(const std::string& utf8);

// Writes the document, in the encoding its declaration names, in place of `path` as
// platform::replace_file does, so a failure leaves any existing file as it was.
bool write_file(xmlDocPtr doc, const std::string& path);

// The document's XML text in UTF-8; the declaration names the document's encoding. Nothing
// when it cannot be serialised.
std::optional<std::string> document_xml(xmlDocPtr doc);

// One node's XML text in UTF-8.
std::optional<std::string> node_xml(xmlNodePtr node);

}  // namespace vex::tt
