#pragma once

// The caller's storage through which the XML plug-in hands back every text, so that no
// memory allocated inside the plug-in has to be freed by the client.

namespace vex::tt {

struct text_buffer {
    char* data;         // the caller's storage, `capacity` bytes
    unsigned length;    // set by the plug-in: bytes written, without the terminating NUL
    unsigned capacity;  // size of `data` in bytes, terminating NUL included; at least 1
};

}  // namespace vex::tt
