#pragma once

// Runtime classes: a class that declares one has a record naming it and the class it derives
// from. GetRuntimeClass answers the record of an object's own class (the nearest class up its
// line that declares one), and a class declared creatable makes new objects through its record,
// also when only its name is known.
//
//   class CMyWnd : public CWnd { DECLARE_DYNCREATE(CMyWnd) ... };
//   IMPLEMENT_DYNCREATE(CMyWnd, CWnd)          // in the class's source file
//   std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("CMyWnd"));
//
// Records are made and registered while the program starts; looking them up is safe from any
// thread afterwards.

#include <memory>
#include <type_traits>

namespace ui {

class CObject;

struct CRuntimeClass {
    const char* m_lpszClassName;
    const CRuntimeClass* m_pBaseClass;  // null for CObject
    CObject* (*m_pfnCreateObject)();    // null for a class not made through its record

    // A new object of the class, owned by the caller; null when the class is not creatable.
    CObject* CreateObject() const;
    // True for the class itself and every class it derives from.
    bool IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

    // The record of the class declared under that name (case matters); null when none is.
    static const CRuntimeClass* FromName(const char* lpszClassName);
    // A new object of the class of that name; null when there is no such creatable class.
    static CObject* CreateObject(const char* lpszClassName);
};

class CObject {
public:
    CObject() = default;
    virtual ~CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    static const CRuntimeClass* GetThisClass();
    virtual const CRuntimeClass* GetRuntimeClass() const;
    // Whether the object's class is pClass or derives from it.
    bool IsKindOf(const CRuntimeClass* pClass) const;
};

// A new T made through T's record, owned by the returned pointer. T must declare a creatable
// runtime class of its own (DECLARE_DYNCREATE), so the record makes exactly a T.
template <class T>
std::unique_ptr<T> create_object() {
    static_assert(std::is_same_v<typename T::creatable_class, T>,
                  "the class declares no creatable runtime class of its own");
    return std::unique_ptr<T>(static_cast<T*>(T::GetThisClass()->CreateObject()));
}

namespace detail {
// Enters a record in the table that CRuntimeClass::FromName searches.
struct class_registration {
    explicit class_registration(const CRuntimeClass* record);
};
}  // namespace detail

}  // namespace ui

#define RUNTIME_CLASS(theClass) (theClass::GetThisClass())

#define DECLARE_DYNAMIC(theClass)                     \
public:                                               \
    static const ::ui::CRuntimeClass* GetThisClass(); \
    const ::ui::CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(theClass)   \
    DECLARE_DYNAMIC(theClass)         \
    using creatable_class = theClass; \
    static ::ui::CObject* CreateObject();

#define QRX_IMPLEMENT_RUNTIMECLASS(theClass, baseClass, pfnNew)                               \
    const ::ui::CRuntimeClass* theClass::GetThisClass() {                                     \
        static const ::ui::CRuntimeClass record{#theClass, RUNTIME_CLASS(baseClass), pfnNew}; \
        return &record;                                                                       \
    }                                                                                         \
    const ::ui::CRuntimeClass* theClass::GetRuntimeClass() const { return GetThisClass(); }   \
    static const ::ui::detail::class_registration theClass##_registration(theClass::GetThisClass());

#define IMPLEMENT_DYNAMIC(theClass, baseClass) \
    QRX_IMPLEMENT_RUNTIMECLASS(theClass, baseClass, nullptr)

#define IMPLEMENT_DYNCREATE(theClass, baseClass)                     \
    ::ui::CObject* theClass::CreateObject() { return new theClass; } \
    QRX_IMPLEMENT_RUNTIMECLASS(theClass, baseClass, &theClass::CreateObject)
