#include "app/version.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

TEST(Version, TupleTakesFourPartsAndFillsMissingOnesWithZero) {
    EXPECT_EQ(get_version(), "1.15.92");
    EXPECT_EQ(get_version_tuple(), (std::array<int, 4>{1, 15, 92, 0}));
    EXPECT_EQ(get_version_tuple("2"), (std::array<int, 4>{2, 0, 0, 0}));
    EXPECT_EQ(get_version_tuple("1.2.3.4.5"), (std::array<int, 4>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace kestrova
