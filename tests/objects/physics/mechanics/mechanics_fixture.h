// Helpers of the coil, optics, mechanics and measuring apparatus' tests.
#pragma once

#include "objects/physics/mechanics/PhyMechanicsTypes.h"
#include "tests/objects/physics/physics_fixture.h"

namespace mechtest {

inline void UnregisterMechanicsTypes()
{
    int n = 0;
    const tagPhyMechanicsType* types = PhyMechanicsTypes(&n);
    for (int i = 0; i < n; ++i) ZVDRegisterCreateFunction(types[i].type->stamp, nullptr);
}

// The family's 19 types fill 20 registry rows: the wooden block has two.
constexpr int kRowsFilled = 20;

class MechPagesTest : public shapestest::ShapePagesTest {
protected:
    void SetUp() override
    {
        ShapePagesTest::SetUp();
        ASSERT_EQ(ZVDRegisterPhyMechanicsTypes(), kRowsFilled);
    }
    void TearDown() override
    {
        ShapePagesTest::TearDown();
        UnregisterMechanicsTypes();
    }
};

}  // namespace mechtest
