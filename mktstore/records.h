/*
 * Implements the four market-data record kinds on the interfaces' plain members. Each record holds
 * its str_impl texts as members, and its constructor points the interface's text pointers at them,
 * so each text lives and dies with its record. record_base adds clone, which uses the Impl
 * parameter to build the same concrete kind and fills it through copy_from.
 */
#pragma once

// The plug-in's records: each one holds its texts inside itself, after the interface's
// members, and points its text members at them.

#include <new>

#include "include/interface/imkst_records.h"
#include "mktstore/str_impl.h"

namespace vex::mkst {

// What every record kind shares: no further interfaces, and clone through copy_from.
template <class Iface, class Impl>
class record_base : public Iface {
public:
    bool query_interface(void** /*out*/, const char* /*name*/) override { return false; }

    // On every failure *out is null; on success the copy starts with one reference, which passes
    // to the caller.
    bool clone(Iface** out) override {
        if (out == nullptr) {
            return false;
        }
        *out = nullptr;
        auto* copy = new (std::nothrow) Impl();
        if (copy == nullptr) {
            return false;
        }
        // When the copy fails, the new object's only reference is released: the count goes from 1
        // to 0 and the object is deleted.
        if (!copy->copy_from(this)) {
            copy->release();
            return false;
        }
        *out = copy;
        return true;
    }
};

class kdata_impl final : public record_base<ikdata_t, kdata_impl> {
public:
    // copy_from fills code_text_ by content and never repoints code.
    kdata_impl() { code = &code_text_; }

    const char* interface_name() override { return "ikdata_t"; }
    bool copy_from(const ikdata_t* other) override;

private:
    str_impl code_text_;
};

class report_impl final : public record_base<ireport_t, report_impl> {
public:
    // Both text members are bound to this record's own storage before any copy can reach them.
    report_impl() {
        text1 = &text1_text_;
        text2 = &text2_text_;
    }

    const char* interface_name() override { return "ireport_t"; }
    bool copy_from(const ireport_t* other) override;

private:
    str_impl text1_text_;
    str_impl text2_text_;
};

class minute_impl final : public record_base<iminute_t, minute_impl> {
public:
    minute_impl() { code = &code_text_; }

    const char* interface_name() override { return "iminute_t"; }
    bool copy_from(const iminute_t* other) override;

private:
    str_impl code_text_;
};

class stock_impl final : public record_base<istock_t, stock_impl> {
public:
    // Each of the six text members is bound to its own storage below; copies change the contents,
    // never these pointers.
    stock_impl() {
        code = &code_text_;
        name = &name_text_;
        name_eng = &name_eng_text_;
        name_py = &name_py_text_;
        domain = &domain_text_;
        province = &province_text_;
    }

    const char* interface_name() override { return "istock_t"; }
    bool copy_from(const istock_t* other) override;

private:
    str_impl code_text_;
    str_impl name_text_;
    str_impl name_eng_text_;
    str_impl name_py_text_;
    str_impl domain_text_;
    str_impl province_text_;
};

}  // namespace vex::mkst
