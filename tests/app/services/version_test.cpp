#include "app/services/version.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

TEST(Version, IsTheVersionTheBuildDeclares) {
    EXPECT_EQ(get_version(), KESTROVA_EXPECTED_VERSION);
    EXPECT_EQ(
        get_version_tuple(),
        (std::array<int, 4>{KESTROVA_EXPECTED_VERSION_MAJOR, KESTROVA_EXPECTED_VERSION_MINOR,
                            KESTROVA_EXPECTED_VERSION_PATCH, KESTROVA_EXPECTED_VERSION_TWEAK}));
}

TEST(Version, TupleTakesFourPartsAndFillsMissingOnesWithZero) {
    EXPECT_EQ(get_version_tuple("1.15.92"), (std::array<int, 4>{1, 15, 92, 0}));
    EXPECT_EQ(get_version_tuple("2"), (std::array<int, 4>{2, 0, 0, 0}));
    EXPECT_EQ(get_version_tuple("1.2.3.4.5"), (std::array<int, 4>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace kestrova
