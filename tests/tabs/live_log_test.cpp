// The live log keeps every line but the progress lines, which show as one
// line that updates, whether the lines arrive in one chunk or several.

#include "tabs/live_log.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <vector>

namespace kestrova {
namespace {

TEST(LiveLogTest, ProgressLinesShowAsOneLineThatUpdatesAndEveryOtherLineStays) {
    // Steps: "L text" a line, "P text" a progress line, "F" shows what
    // waits, "C" clears the log.
    struct Case {
        const char* name;
        std::vector<const char*> steps;
        QString expected;
    };
    const Case cases[] = {
        {"consecutive progress lines in one chunk", {"L a", "P 1", "P 2", "P 3", "L b"}, "a\n3\nb"},
        {"the newest replaces the one shown", {"L a", "P 1", "F", "P 2", "F", "P 3"}, "a\n3"},
        {"another line ends the stretch", {"P 1", "L a", "F", "P 2", "P 3"}, "1\na\n3"},
        {"a line waiting between them", {"P 1", "F", "L a", "P 2"}, "1\na\n2"},
        {"a replacement followed by lines", {"P 1", "F", "P 2", "L a", "P 3", "L b"}, "2\na\n3\nb"},
        {"a line with line feeds is a line", {"L a\nb", "P 1", "P 2"}, "a\nb\n2"},
        {"a cleared log starts afresh", {"P 1", "F", "C", "P 2"}, "2"},
        {"only progress", {"P 1", "F", "P 2", "F"}, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveLog log;
        for (const char* step : c.steps) {
            const QString text = QString::fromUtf8(step);
            const QString argument = text.mid(2);
            if (text.startsWith('L')) {
                log.append_line(argument);
            } else if (text.startsWith('P')) {
                log.append_progress_line(argument);
            } else if (text == "F") {
                log.flush();
            } else if (text == "C") {
                log.clear_log();
            }
        }
        EXPECT_EQ(log.contents(), c.expected);
    }
}

}  // namespace
}  // namespace kestrova
