// The update check's reading of version texts. Their order is the check's
// own and is tested with it.

#include <gtest/gtest.h>

#include <QString>

#include "tabs/update_check.h"

namespace kestrova {
namespace {

using Numbers = std::array<qint64, 4>;

TEST(VersionNumbers, ReadsWholeNumberPartsOnly) {
    struct Case {
        const char* text;
        std::optional<Numbers> numbers;
    };
    const Case cases[] = {
        {"1.15.92", Numbers{1, 15, 92, 0}},
        {"1.16.0", Numbers{1, 16, 0, 0}},
        {"1.15.100", Numbers{1, 15, 100, 0}},
        {"1.15.0.0", Numbers{1, 15, 0, 0}},
        {"1", Numbers{1, 0, 0, 0}},
        {"1.15", Numbers{1, 15, 0, 0}},
        {"1.2.3.4.5", Numbers{1, 2, 3, 4}},
        {"007.0010", Numbers{7, 10, 0, 0}},
        {"1.9223372036854775807", Numbers{1, 9223372036854775807, 0, 0}},
        // Parts after the fourth do not count, but they must be numbers too.
        {"1.2.3.4.99999999999999999999999", Numbers{1, 2, 3, 4}},
        {"1.2.3.4.x", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"1..2", std::nullopt},
        {"1.", std::nullopt},
        {".1", std::nullopt},
        {"1.x", std::nullopt},
        {"1.16.0-beta", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"+1", std::nullopt},
        {"-1", std::nullopt},
        {"1.0x10", std::nullopt},
        {"1.\u0663", std::nullopt},  // an Arabic-Indic digit three
        {"1.9223372036854775808", std::nullopt},
        {"99999999999999999999999.0", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(version_numbers(QString::fromUtf8(c.text)), c.numbers);
    }
}

}  // namespace
}  // namespace kestrova
