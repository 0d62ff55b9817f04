#pragma once

// Nothing may leave the plug-in as an exception: the client is built apart from it. Every
// operation runs through one of these, and an exception (memory, text conversion) becomes
// the operation's failure value.

#include "include/interface/text_buffer.h"
#include "tagtree/text_edge.h"

namespace vex::tt {

template <class Result, class Operation>
Result guarded(Result failure, Operation operation) noexcept {
    try {
        return operation();
    } catch (...) {
        return failure;
    }
}

// For operations that answer through a text buffer: the default text on failure.
template <class Operation>
void guarded_text(text_buffer* out, const char* default_text, Operation operation) noexcept {
    try {
        operation();
    } catch (...) {
        fill_default(out, default_text);
    }
}

}  // namespace vex::tt
