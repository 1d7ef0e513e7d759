// Run-time class records: a class's name, its base, and optionally a way to create an
// object of it from the record alone (dynamic creation). Plain C++, no window system.
#pragma once

#include <cstddef>

namespace framework {

class CObject;

struct CRuntimeClass {
    const char* m_lpszClassName;
    const CRuntimeClass* m_pBaseClass;  // null for CObject
    CObject* (*m_pfnCreateObject)();    // null: the class offers no dynamic creation

    // True when this class is `base` or derives from it.
    bool IsDerivedFrom(const CRuntimeClass* base) const;

    // A new object of exactly this class (owned by the caller), or null when the class
    // offers no dynamic creation or the creation failed.
    CObject* CreateObject() const;
};

// The root of every class that carries a run-time class record.
class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    bool IsKindOf(const CRuntimeClass* pClass) const;

    static const CRuntimeClass runtimeClass;

protected:
    CObject() = default;
};

// Makes a default-constructed T for a record that offers dynamic creation.
template <class T>
CObject* CreateInstance() {
    return new T();
}

}  // namespace framework

// In the class body: the record and the override that returns it.
#define DECLARE_RUNTIME_CLASS(Class)                                     \
public:                                                                  \
    static const ::framework::CRuntimeClass runtimeClass;                \
    const ::framework::CRuntimeClass* GetRuntimeClass() const override { \
        return &runtimeClass;                                            \
    }

// In the source file: a record without dynamic creation ...
#define IMPLEMENT_RUNTIME_CLASS(Class, Base) \
    const ::framework::CRuntimeClass Class::runtimeClass = {#Class, &Base::runtimeClass, nullptr};

// ... or with it.
#define IMPLEMENT_DYNAMIC_CREATE(Class, Base)                                            \
    const ::framework::CRuntimeClass Class::runtimeClass = {#Class, &Base::runtimeClass, \
                                                            &::framework::CreateInstance<Class>};

#define RUNTIME_CLASS(Class) (&Class::runtimeClass)
