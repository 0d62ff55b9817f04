#pragma once

// Eight operations kept for the table's sake: each reports success and does nothing.

#include "include/interface/imkst_records.h"

namespace vex::mkst {

class info_io_op_impl final : public iinfo_io_op {
public:
    bool query_interface(void** /*out*/, const char* /*name*/) override { return false; }
    const char* interface_name() override { return "iinfo_io_op"; }

    bool io_op1(int, int, int) override { return true; }
    bool io_op2(int, int, int) override { return true; }
    bool io_op3(int, int) override { return true; }
    bool io_op4(int, int) override { return true; }
    bool io_op5(int, int) override { return true; }
    bool io_op6(int, int) override { return true; }
    bool io_op7(int) override { return true; }
    bool io_op8(int, int) override { return true; }
};

}  // namespace vex::mkst
