/*
 * Answers class questions by following records from derived to base, and creates objects through a
 * record's function pointer.
 */
#include "framework/runtimeclass.h"

#include <new>

namespace framework {

const CRuntimeClass CObject::runtimeClass = {"CObject", nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const {
    return &runtimeClass;
}

bool CObject::IsKindOf(const CRuntimeClass* pClass) const {
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass) {
        // Records are compared by address, not by name.
        if (c == base) {
            return true;
        }
    }
    return false;
}

CObject* CRuntimeClass::CreateObject() const {
    if (m_pfnCreateObject == nullptr) {
        return nullptr;
    }
    try {
        return m_pfnCreateObject();
    } catch (const std::bad_alloc&) {
        // Other exceptions from the constructor go on to the caller.
        return nullptr;
    }
}

}  // namespace framework
