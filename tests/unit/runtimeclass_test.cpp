// Run-time class records: names, derivation and dynamic creation.
#include "framework/runtimeclass.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

class CBase : public framework::CObject {
    DECLARE_RUNTIME_CLASS(CBase)
};

class CCreatable : public CBase {
    DECLARE_RUNTIME_CLASS(CCreatable)
public:
    // A value other than zero, so that a test can tell a constructed object from cleared memory.
    int m_nValue = 7;
};

class CGrandChild : public CCreatable {
    DECLARE_RUNTIME_CLASS(CGrandChild)
};

// Shares CBase with CCreatable but lies on another branch, for the checks that must say no.
class CSibling : public CBase {
    DECLARE_RUNTIME_CLASS(CSibling)
};

}  // namespace

// The second argument links each record to its base and has to agree with the C++ base class.
// CBase and CSibling get a record without creation, which the last test relies on.
IMPLEMENT_RUNTIME_CLASS(CBase, framework::CObject)
IMPLEMENT_DYNAMIC_CREATE(CCreatable, CBase)
IMPLEMENT_DYNAMIC_CREATE(CGrandChild, CCreatable)
IMPLEMENT_RUNTIME_CLASS(CSibling, CBase)

TEST(RuntimeClass, RecordsCarryTheClassNameAndItsBase) {
    EXPECT_STREQ(RUNTIME_CLASS(CGrandChild)->m_lpszClassName, "CGrandChild");
    // The recorded name carries no namespace.
    EXPECT_STREQ(RUNTIME_CLASS(framework::CObject)->m_lpszClassName, "CObject");
    EXPECT_EQ(RUNTIME_CLASS(CGrandChild)->m_pBaseClass, RUNTIME_CLASS(CCreatable));
    // The null base of CObject ends the chain that IsDerivedFrom follows.
    EXPECT_EQ(RUNTIME_CLASS(framework::CObject)->m_pBaseClass, nullptr);
}

TEST(RuntimeClass, IsDerivedFromFollowsTheChainOnly) {
    struct Case {
        const framework::CRuntimeClass* cls;
        const framework::CRuntimeClass* base;
        bool derived;
    };
    // A class counts as derived from itself. The relation holds in one direction only, does not
    // reach across branches, and a null base gives false.
    const Case cases[] = {
        {RUNTIME_CLASS(CGrandChild), RUNTIME_CLASS(CGrandChild), true},
        {RUNTIME_CLASS(CGrandChild), RUNTIME_CLASS(CCreatable), true},
        {RUNTIME_CLASS(CGrandChild), RUNTIME_CLASS(CBase), true},
        {RUNTIME_CLASS(CGrandChild), RUNTIME_CLASS(framework::CObject), true},
        {RUNTIME_CLASS(CCreatable), RUNTIME_CLASS(CGrandChild), false},
        {RUNTIME_CLASS(CSibling), RUNTIME_CLASS(CCreatable), false},
        {RUNTIME_CLASS(CGrandChild), RUNTIME_CLASS(CSibling), false},
        {RUNTIME_CLASS(CBase), nullptr, false},
    };
    for (const Case& c : cases) {
        // One case has a null base, so it is tested before its name is printed.
        EXPECT_EQ(c.cls->IsDerivedFrom(c.base), c.derived)
            << c.cls->m_lpszClassName << " from " << (c.base ? c.base->m_lpszClassName : "null");
    }
}

TEST(RuntimeClass, CreateObjectMakesExactlyTheNamedClass) {
    // The caller owns the new object, here deleted through its CObject pointer.
    std::unique_ptr<framework::CObject> created(RUNTIME_CLASS(CGrandChild)->CreateObject());
    ASSERT_NE(created, nullptr);
    // Asked through a CObject pointer, the object still reports the class it was created as.
    EXPECT_EQ(created->GetRuntimeClass(), RUNTIME_CLASS(CGrandChild));
    EXPECT_TRUE(created->IsKindOf(RUNTIME_CLASS(CCreatable)));
    EXPECT_FALSE(created->IsKindOf(RUNTIME_CLASS(CSibling)));
    EXPECT_EQ(static_cast<CCreatable*>(created.get())->m_nValue, 7);  // constructed, not raw

    // A class in the middle of the chain makes its own kind, not the class derived from it.
    std::unique_ptr<framework::CObject> base(RUNTIME_CLASS(CCreatable)->CreateObject());
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->GetRuntimeClass(), RUNTIME_CLASS(CCreatable));
}

TEST(RuntimeClass, ClassesWithoutDynamicCreationCreateNothing) {
    // A class without creation returns null, so callers have to test the result before they use
    // it.
    EXPECT_EQ(RUNTIME_CLASS(CBase)->CreateObject(), nullptr);
    EXPECT_EQ(RUNTIME_CLASS(CSibling)->CreateObject(), nullptr);
    EXPECT_EQ(RUNTIME_CLASS(framework::CObject)->CreateObject(), nullptr);
}
