/*
 * Implements the plug-in's root object. query_by_id turns a type id into a new record, store or
 * do-nothing object, and init takes the host's log interface for the plug-in's log handle and
 * keeps a database reference that the destructor gives back. f_create_obj is the entry the host
 * calls to make the root object.
 */
#include "mktstore/dll_object.h"

#include <exception>
#include <new>

#include "include/interface/ilog.h"
#include "include/interface/imain.h"
#include "include/interface/istock_mgr.h"
#include "mktstore/info_io_op_impl.h"
#include "mktstore/mkst_log.h"
#include "mktstore/records.h"
#include "mktstore/stock_mgr_impl.h"

namespace vex::mkst {
namespace {

// The host found at init; nothing reads it.
vex::tt::imain* host_slot = nullptr;

// A creation that fails (memory, or a lock that cannot be made) reports false with null in
// `out`: the caller must not take it for an object.
template <class Iface, class Impl>
bool create(void** out) {
    // The new object is held as Iface* before it becomes void*, so the caller can convert the
    // query result straight back to Iface.
    Iface* object = nullptr;
    try {
        // nothrow covers allocation; the catch covers a constructor that throws, such as when a
        // lock cannot be made.
        object = new (std::nothrow) Impl();
    } catch (const std::exception&) {
        object = nullptr;
    }
    *out = object;
    return object != nullptr;
}

}  // namespace

dll_object::~dll_object() {
    if (database_ != nullptr) {
        database_->release();
    }
}

bool dll_object::query_by_id(void** out, unsigned type_id) {
    // A null `out` is refused before anything is created.
    if (out == nullptr) {
        return false;
    }
    switch (type_id) {
        case MKST_TYPE_KDATA: return create<ikdata_t, kdata_impl>(out);
        case MKST_TYPE_REPORT: return create<ireport_t, report_impl>(out);
        case MKST_TYPE_MINUTE: return create<iminute_t, minute_impl>(out);
        case MKST_TYPE_STOCK: return create<istock_t, stock_impl>(out);
        case MKST_TYPE_INFO_IO_OP: return create<iinfo_io_op, info_io_op_impl>(out);
        case MKST_TYPE_STOCK_MGR: return create<istock_mgr, stock_mgr_impl>(out);
        default: return false;
    }
}

bool dll_object::init(const vex::tt::init_context* ctx, vex::tt::init_result* /*out*/) {
    // Without a host there is nothing to look up, and init still succeeds.
    host_slot = ctx != nullptr ? ctx->host : nullptr;
    if (host_slot == nullptr) {
        return true;
    }
    void* log = nullptr;
    if (host_slot->query_interface(&log, "ilog") && log != nullptr) {
        auto* logger = static_cast<vex::tt::ilog*>(log);
        // The reference from the query passes to the log handle, which keeps it until the library
        // unloads.
        mkst_log_handle()->attach(logger);
        logger->set_module("idll.mktstore.dll", 0);
        vex::tt::log_write(mkst_log_handle(), vex::tt::LOG_LEVEL_INFO, __FILE__, __LINE__, "%s",
                           "mktstore log initial ok !");
    }
    void* data_module = nullptr;
    if (host_slot->query_interface(&data_module, "idll.data.dll") && data_module != nullptr) {
        auto* module = static_cast<vex::tt::idll*>(data_module);
        void* database = nullptr;
        if (module->query_interface(&database, "isqlite3_db") && database != nullptr) {
            // A repeated init replaces the earlier database reference instead of holding two.
            if (database_ != nullptr) {
                database_->release();
            }
            database_ = static_cast<vex::tt::isqlite3_db*>(database);
        }
        // The module reference was needed only for the lookup; the database reference is separate
        // and stays in database_.
        module->release();
    }
    return true;
}

}  // namespace vex::mkst

// C linkage keeps the name unmangled for the host; the result is null when memory runs out,
// otherwise an object with one reference.
extern "C" vex::tt::idll* f_create_obj(int /*reserved*/) {
    return new (std::nothrow) vex::mkst::dll_object();
}
