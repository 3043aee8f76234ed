#include "engine/Math.h"
#include <gtest/gtest.h>
using namespace taxi;
TEST(MathTest, Placeholder) { EXPECT_EQ(MoveTowards({0,0,0},{1,0,0},2), (Vec3{1,0,0})); }
