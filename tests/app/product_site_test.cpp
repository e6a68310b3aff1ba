// The product web site's address and the variable that replaces it.

#include "app/product_site.h"

#include <gtest/gtest.h>

#include "app/update_check.h"
#include "app/version.h"
#include "tests/support/scoped_environment.h"

namespace kestrova {
namespace {

// Runs four settings of the variable. Unset and empty both leave the built-in site in force, and
// an address that lacks its closing slash gets one.
TEST(ProductSite, TheVariableReplacesTheSiteWhenSetAndNotEmpty) {
    struct Case {
        std::optional<const char*> variable;
        const char* site;
    };
    const Case cases[] = {
        {std::nullopt, "https://kestrova.example.com/"},
        {"", "https://kestrova.example.com/"},
        {"https://127.0.0.1:4443", "https://127.0.0.1:4443/"},
        {"https://127.0.0.1:4443/trial/", "https://127.0.0.1:4443/trial/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable.value_or("(unset)"));
        // Stays without a value in the first case, so unset and set-but-empty remain two different
        // inputs to the scoped variable.
        std::optional<std::filesystem::path> value;
        if (c.variable) {
            value = *c.variable;
        }
        const test::ScopedEnvironment site(kProductSiteVariable, value);
        EXPECT_EQ(product_web_site(), c.site);
        EXPECT_EQ(product_page_address("terms.html"), QString(c.site) + "terms.html");
    }
}

TEST(ProductSite, TheUpdateCheckUsesTheSiteAndTheRunningVersion) {
    const test::ScopedEnvironment site(kProductSiteVariable, "https://127.0.0.1:4443");
    const UpdateCheck check = default_update_check();
    EXPECT_EQ(check.current_version, QString::fromStdString(get_version()));
    EXPECT_EQ(check.document_address, QUrl("https://127.0.0.1:4443/version.json"));
    EXPECT_EQ(check.download_page, "https://127.0.0.1:4443/main.html#download");
    // Both members are tested for being set and are not called by this test.
    EXPECT_TRUE(check.fetch);
    EXPECT_TRUE(check.open_address);
}

}  // namespace
}  // namespace kestrova
