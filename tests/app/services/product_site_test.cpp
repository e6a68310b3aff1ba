// The product web site's address and the variable that replaces it.

#include "app/services/product_site.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_environment.h"

namespace kestrova {
namespace {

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
        std::optional<std::filesystem::path> value;
        if (c.variable) {
            value = *c.variable;
        }
        const test::ScopedEnvironment site(kProductSiteVariable, value);
        EXPECT_EQ(product_web_site(), c.site);
        EXPECT_EQ(product_page_address("terms.html"), QString(c.site) + "terms.html");
    }
}

}  // namespace
}  // namespace kestrova
