#pragma once

// The plug-in's edge for texts: the client speaks GBK, libxml2 speaks UTF-8.

#include "include/interface/text_buffer.h"

#include <libxml/tree.h>

#include <string>
#include <string_view>

namespace vex::tt {

// GBK text from the client (null counts as empty) as UTF-8.
std::string to_utf8(const char* gbk);

// UTF-8 text from libxml2 (null counts as empty) as GBK.
std::string to_gbk(const xmlChar* utf8);
std::string to_gbk(const std::string& utf8);

// XML 1.0 cannot carry control characters other than tab, line feed and carriage return: a
// document holding one could be saved but never read back.
bool is_xml_text(std::string_view utf8);

// Copies as much of `gbk` (up to its first NUL) as fits before the terminating NUL, never
// splitting a double-byte character, and sets the length. A null or storage-less buffer is
// left alone.
void fill_text(text_buffer* out, std::string_view gbk) noexcept;

// fill_text of a client's default text; null counts as empty.
void fill_default(text_buffer* out, const char* default_text) noexcept;

// The text of a node and its descendants, or the default when there is no node or no text.
void fill_node_text(text_buffer* out, xmlNodePtr node, const char* default_text);

}  // namespace vex::tt
