#pragma once

// A text member of the market-data records: the client's GBK bytes behind a small interface,
// so that records can be filled and read from another module without sharing a string type.

#include "include/interface/interface_base.h"

namespace vex::tt {

class istr : public interface_base {
public:
    virtual const char* c_str() = 0;

    // In bytes, without the terminating NUL.
    virtual unsigned length() = 0;

    // A null pointer leaves the text as it was.
    virtual void assign(const char* text) = 0;
};

}  // namespace vex::tt
