// Files and pages open through Qt's desktop services, which a test takes
// over with a URL handler of its own; where they cannot, and for a name
// without text of its own, the platform's opener (a recording xdg-open on
// PATH) is asked.

#include "app/services/file_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>
#include <string>

#include "app/services/product_site.h"
#include "tests/support/eventually.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_environment.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// Takes every URL of one scheme that Qt's desktop services are asked to
// open, for as long as it lives.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    explicit UrlRecorder(const char* scheme) : scheme_(QString::fromLatin1(scheme)) {
        QDesktopServices::setUrlHandler(scheme_, this, "record");
    }
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(scheme_); }

    QList<QUrl> urls;

public Q_SLOTS:
    void record(const QUrl& url) { urls.append(url); }

private:
    QString scheme_;
};

class FileOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path tools = test::make_scratch_dir("tools");
        record_ = tools / "opened.txt";
        test::write_file(tools / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"" +
                                                 record_.string() + ".part\" && mv \"" +
                                                 record_.string() + ".part\" \"" +
                                                 record_.string() + "\"\n");
        ::chmod((tools / "xdg-open").c_str(), 0755);
        path_ = std::make_unique<test::ScopedEnvironment>(
            "PATH", fs::path(tools.string() + ":/usr/bin:/bin"));
    }

    // What the platform's opener was handed, once it was.
    std::string opened_by_platform() const {
        EXPECT_TRUE(test::eventually([&] { return fs::exists(record_); }));
        return fs::exists(record_) ? test::read_file(record_) : std::string();
    }

    fs::path record_;
    std::unique_ptr<test::ScopedEnvironment> path_;
};

TEST_F(FileOpenerTest, AFileGoesToTheDesktopServicesAsAFileAddress) {
    const UrlRecorder recorder("file");
    const fs::path file = test::make_scratch_dir("logs") / "kestrova gui #1.log";
    test::write_file(file, "x");
    EXPECT_EQ(desktop_file_opener()(file), std::nullopt);
    ASSERT_EQ(recorder.urls.size(), 1);
    EXPECT_EQ(recorder.urls[0], QUrl::fromLocalFile(QString::fromStdString(file.native())));
    EXPECT_FALSE(fs::exists(record_)) << "the platform's opener was not needed";
}

TEST_F(FileOpenerTest, ANameThatIsNotUtf8GoesToThePlatformsOpenerByteForByte) {
    const UrlRecorder recorder("file");
    const fs::path file = test::make_scratch_dir("logs") / std::string("caf\xe9.log");
    test::write_file(file, "x");
    EXPECT_EQ(desktop_file_opener()(file), std::nullopt);
    EXPECT_EQ(opened_by_platform(), file.native());
    EXPECT_TRUE(recorder.urls.isEmpty());
}

TEST_F(FileOpenerTest, WhatTheDesktopServicesCannotOpenTheFallbackDoes) {
    // No handler for the scheme, and none on the test's platform.
    bool asked = false;
    const auto answer = open_through_desktop_services(QUrl(QStringLiteral("kestrova-test:x")), [&] {
        asked = true;
        return std::optional<std::string>("no application");
    });
    EXPECT_TRUE(asked);
    EXPECT_EQ(answer, std::optional<std::string>("no application"));
}

TEST_F(FileOpenerTest, PagesOfTheSiteGoToTheDesktopServicesToo) {
    const UrlRecorder recorder("https");
    const QString page = product_page_address("terms.html");
    EXPECT_EQ(system_address_opener()(page), std::nullopt);
    ASSERT_EQ(recorder.urls.size(), 1);
    EXPECT_EQ(recorder.urls[0], QUrl(page));
    EXPECT_FALSE(fs::exists(record_));
}

}  // namespace
}  // namespace kestrova

#include "file_opener_test.moc"
