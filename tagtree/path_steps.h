#pragma once

// Paths of element names relative to a node, "a/b/c". Each step names a child element by its
// local name; how a missing step is treated depends on the walk.

#include <libxml/tree.h>

#include <string>
#include <string_view>
#include <vector>

namespace vex::tt {

// The non-empty pieces between "/" (a leading, trailing or doubled "/" adds none).
std::vector<std::string> split_steps(std::string_view path);

enum class step_kind {
    find,            // a missing step fails the walk
    find_or_create,  // a missing step appends an element; "item@id=7" always appends one
    append,          // every step appends a new element, without looking
};

// The node reached from `start` through `steps` (`start` itself for no steps); null when a
// step fails. Elements created before a failing step stay in the document.
xmlNodePtr walk_steps(xmlNodePtr start, const std::vector<std::string>& steps, step_kind kind);

// The first child element of `node` with the local name `name`.
xmlNodePtr find_child(xmlNodePtr node, std::string_view name);

}  // namespace vex::tt
