/*
 * Keeps one table of runtime-class records for the whole program and answers lookups and object
 * creation from it. Each record enters the table through a class_registration static, CObject's
 * among them. FromName searches the table under its lock by exact name, and CreateObject by name
 * goes through FromName and then the record's factory.
 */
#include "platform/ui/core/runtime_class.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace ui {
namespace {

struct class_table {
    std::mutex lock;
    std::vector<const CRuntimeClass*> records;
};

// Made on first use: records register while the program's statics are made, in no set order.
class_table& classes() {
    static auto* table = new class_table;
    return *table;
}

}  // namespace

namespace detail {

class_registration::class_registration(const CRuntimeClass* record) {
    class_table& table = classes();
    std::lock_guard guard(table.lock);
    table.records.push_back(record);
}

}  // namespace detail

CObject* CRuntimeClass::CreateObject() const {
    return m_pfnCreateObject != nullptr ? m_pfnCreateObject() : nullptr;
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
    // Walks base links up to CObject, whose base is null: for C deriving from CWnd,
    // IsDerivedFrom(RUNTIME_CLASS(CObject)) visits C, CWnd, then CObject and answers true.
    for (const CRuntimeClass* record = this; record != nullptr; record = record->m_pBaseClass) {
        if (record == pBaseClass) {
            return true;
        }
    }
    return false;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* lpszClassName) {
    if (lpszClassName == nullptr) {
        return nullptr;
    }
    class_table& table = classes();
    std::lock_guard guard(table.lock);
    // When two records share a name, the one registered first wins.
    for (const CRuntimeClass* record : table.records) {
        if (std::strcmp(record->m_lpszClassName, lpszClassName) == 0) {
            return record;
        }
    }
    return nullptr;
}

CObject* CRuntimeClass::CreateObject(const char* lpszClassName) {
    const CRuntimeClass* record = FromName(lpszClassName);
    return record != nullptr ? record->CreateObject() : nullptr;
}

const CRuntimeClass* CObject::GetThisClass() {
    // The record has no base and no factory, so CObject itself is never made through it.
    static const CRuntimeClass record{"CObject", nullptr, nullptr};
    return &record;
}

const CRuntimeClass* CObject::GetRuntimeClass() const { return GetThisClass(); }

bool CObject::IsKindOf(const CRuntimeClass* pClass) const {
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

static const detail::class_registration CObject_registration(CObject::GetThisClass());

}  // namespace ui
