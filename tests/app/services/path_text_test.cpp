// The GUI's path text: names in any script come back exactly; a POSIX name
// that is not UTF-8 shows legibly, but only its path keeps its bytes.

#include "app/services/path_text.h"

#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <string>

namespace kestrova {
namespace {

namespace fs = std::filesystem;

TEST(GuiPathText, NamesInAnyScriptShowAsTheirCharactersAndComeBackExactly) {
    struct Case {
        const char* utf8;
        QString shown;
    };
    const Case cases[] = {
        {"/home/user/letter.txt", QStringLiteral("/home/user/letter.txt")},
        {"/data/caf\xc3\xa9 cr\xc3\xa8me", QStringLiteral(u"/data/caf\u00e9 cr\u00e8me")},
        {"/\xe5\x86\x99\xe7\x9c\x9f/\xd1\x84\xd0\xbe\xd1\x82\xd0\xbe.jpg",
         QStringLiteral(u"/\u5199\u771f/\u0444\u043e\u0442\u043e.jpg")},
        {"/emoji \xf0\x9f\x93\x81/a, b; c", QStringLiteral(u"/emoji \U0001F4C1/a, b; c")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        const fs::path path(c.utf8);
        EXPECT_EQ(path_to_qstring(path), c.shown);
        EXPECT_EQ(qstring_to_path(c.shown).native(), path.native());
    }
}

TEST(GuiPathText, ANameThatIsNotUtf8ShowsReplacementCharactersAndKeepsItsBytesOnlyInThePath) {
    const std::string bytes = "/data/caf\xe9 \xff\xfe.txt";
    const fs::path path(bytes);
    ASSERT_EQ(path.native(), bytes);

    const QString shown = path_to_qstring(path);
    EXPECT_EQ(shown, QStringLiteral(u"/data/caf\uFFFD \uFFFD\uFFFD.txt"));
    // The text names another file: operations take the path itself.
    EXPECT_NE(qstring_to_path(shown).native(), bytes);
}

}  // namespace
}  // namespace kestrova
