// The update check end to end: a real HTTPS fetch from a loopback server
// with a certificate only this test trusts, the boxes answered by scripted
// dialogs, the browser stood in for; and the check's use of the product
// site.

#include "tabs/update_check.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/services/user_dialogs.h"
#include "app/services/version.h"
#include "tests/app/services/support/scripted_dialogs.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_environment.h"
#include "tests/tabs/support/loopback_https_server.h"

namespace kestrova {
namespace {

using test::HttpAnswer;
using test::LoopbackHttpsServer;

const QString kRunningVersion = "1.15.92";

struct Box {
    MessageKind kind;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    // The error is Qt's own wording: only the start is ours.
    bool text_is_prefix = false;
};

Box update_available(const QString& latest, const QString& current = kRunningVersion) {
    return {MessageKind::question, "Update Available",
            "A new version (" + latest + ") is available!\n\nCurrent version: " + current +
                "\nLatest version: " + latest + "\n\nWould you like to download it now?",
            QMessageBox::Yes | QMessageBox::No};
}

Box no_updates() {
    return {MessageKind::information, "No Updates",
            "You are running the latest version (" + kRunningVersion + ").", QMessageBox::Ok};
}

Box failure(const QString& error, bool error_is_prefix = false) {
    return {MessageKind::warning, "Update Check Failed",
            "Could not check for updates. Please visit our website manually.\n\nError: " + error,
            QMessageBox::Ok, error_is_prefix};
}

void expect_boxes(const test::ScriptedDialogs& dialogs, const std::vector<Box>& expected) {
    ASSERT_EQ(dialogs.requests().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("box " + std::to_string(i));
        const test::DialogRequest& request = dialogs.requests()[i];
        ASSERT_EQ(request.type, test::DialogRequestType::message);
        EXPECT_EQ(request.message.kind, expected[i].kind);
        EXPECT_EQ(request.message.title, expected[i].title);
        if (expected[i].text_is_prefix) {
            EXPECT_TRUE(request.message.text.startsWith(expected[i].text))
                << request.message.text.toStdString();
        } else {
            EXPECT_EQ(request.message.text, expected[i].text);
        }
        EXPECT_EQ(request.message.buttons, expected[i].buttons);
        // Parts of every text come from the document.
        EXPECT_EQ(request.message.text_format, Qt::PlainText);
    }
    EXPECT_EQ(dialogs.unanswered(), 0);
}

HttpAnswer document(const QByteArray& body) {
    return {200, "OK", {{"Content-Type", "application/json"}}, body};
}

class UpdateCheckTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QString error;
        trusted_ = test::make_loopback_certificate(test::make_scratch_dir("trusted"), error);
        untrusted_ = test::make_loopback_certificate(test::make_scratch_dir("untrusted"), error);
        certificate_error_ = error;
        if (trusted_) {
            trust_ = std::make_unique<test::TrustedCertificate>(trusted_->certificate);
        }
    }

    static void TearDownTestSuite() {
        trust_.reset();
        trusted_.reset();
        untrusted_.reset();
    }

    void SetUp() override {
        ASSERT_TRUE(trusted_ && untrusted_) << certificate_error_.toStdString();
        server_ = std::make_unique<LoopbackHttpsServer>(*trusted_);
        ASSERT_TRUE(server_->listening());
    }

    UpdateCheck check_against(const LoopbackHttpsServer& server) {
        UpdateCheck check;
        check.current_version = kRunningVersion;
        check.document_address = server.address("/version.json");
        check.download_page = server.site() + "main.html#download";
        check.fetch = network_fetcher();
        check.open_address = recording_opener();
        return check;
    }

    AddressOpener recording_opener() {
        return [this](const QString& address) {
            opened_.append(address);
            return opener_error_;
        };
    }

    static inline std::optional<test::TestCertificate> trusted_;
    static inline std::optional<test::TestCertificate> untrusted_;
    static inline QString certificate_error_;
    static inline std::unique_ptr<test::TrustedCertificate> trust_;

    std::unique_ptr<LoopbackHttpsServer> server_;
    QStringList opened_;
    std::optional<std::string> opener_error_;
};

TEST_F(UpdateCheckTest, EachAnswerOfTheSiteEndsInItsBox) {
    const QString download = "https://downloads.example.com/kestrova";
    const QByteArray newer =
        R"({"version": "1.16.0", "download_url": ")" + download.toUtf8() + "\"}";
    const QString not_web = "The download address is not a web address (http or https)";
    const auto newer_at = [](const char* url) {
        return document(QByteArray(R"({"version": "1.16.0", "download_url": ")") + url + "\"}");
    };
    const QString plain_http_site = QString(server_->site()).replace("https:", "http:");

    struct Case {
        const char* name;
        std::vector<std::pair<QString, HttpAnswer>> routes;
        std::vector<QMessageBox::StandardButton> answers;
        std::vector<Box> boxes;
        QStringList opened = {};
        std::optional<std::string> opener_error = {};
        QStringList requested = {"/version.json"};
    };
    const Case cases[] = {
        {"newer, Yes opens the download address",
         {{"/version.json", document(newer)}},
         {QMessageBox::Yes},
         {update_available("1.16.0")},
         {download}},
        {"newer, No opens nothing",
         {{"/version.json", document(newer)}},
         {QMessageBox::No},
         {update_available("1.16.0")}},
        {"newer by number, not by text",
         {{"/version.json",
           document(R"({"version": "1.15.100", "download_url": ")" + download.toUtf8() + "\"}")}},
         {QMessageBox::Yes},
         {update_available("1.15.100")},
         {download}},
        {"a fifth part counts for nothing",
         {{"/version.json", document(R"({"version": "1.15.92.0.1"})")}},
         {QMessageBox::Ok},
         {no_updates()}},
        {"equal",
         {{"/version.json",
           document(R"({"version": "1.15.92", "download_url": "https://x.example/"})")}},
         {QMessageBox::Ok},
         {no_updates()}},
        {"older, though longer as text",
         {{"/version.json", document(R"({"version": "1.9.0"})")}},
         {QMessageBox::Ok},
         {no_updates()}},
        {"no version stands for 1.15.0",
         {{"/version.json", document(R"({"download_url": "https://x.example/"})")}},
         {QMessageBox::Ok},
         {no_updates()}},
        {"a redirect is followed",
         {{"/version.json", {302, "Found", {{"Location", "/releases/version.json"}}, {}}},
          {"/releases/version.json", document(newer)}},
         {QMessageBox::No},
         {update_available("1.16.0")},
         {},
         {},
         {"/version.json", "/releases/version.json"}},
        {"an upper-case web scheme is a web address",
         {{"/version.json", newer_at("HTTPS://downloads.example.com/kestrova")}},
         {QMessageBox::Yes},
         {update_available("1.16.0")},
         {"HTTPS://downloads.example.com/kestrova"}},
        {"the browser cannot be started",
         {{"/version.json", document(newer)}},
         {QMessageBox::Yes, QMessageBox::Ok},
         {update_available("1.16.0"),
          failure("The download page could not be opened: no browser found")},
         {download},
         "no browser found"},
        {"HTTP error", {}, {QMessageBox::Ok}, {failure("HTTP 404 Not Found")}},
        {"server error",
         {{"/version.json", {500, "Internal Server Error", {}, R"({"version": "9.0"})"}}},
         {QMessageBox::Ok},
         {failure("HTTP 500 Internal Server Error")}},
        {"a redirect to plain http is not followed",
         {{"/version.json",
           {302, "Found", {{"Location", (plain_http_site + "version.json").toUtf8()}}, {}}}},
         {QMessageBox::Ok},
         {failure("Insecure redirect", true)}},
        {"a JSON array",
         {{"/version.json", document(R"(["1.16.0"])")}},
         {QMessageBox::Ok},
         {failure("The update document is not a JSON object")}},
        {"plain text",
         {{"/version.json", {200, "OK", {{"Content-Type", "text/plain"}}, "Kestrova 1.16.0"}}},
         {QMessageBox::Ok},
         {failure("The update document is not valid JSON (", true)}},
        {"not UTF-8",
         {{"/version.json", document("{\"version\": \"1.16.0\", \"note\": \"caf\xe9\"}")}},
         {QMessageBox::Ok},
         {failure("The update document is not UTF-8 text")}},
        {"a version that is a number",
         {{"/version.json", document(R"({"version": 116})")}},
         {QMessageBox::Ok},
         {failure("The update document's \"version\" is not text")}},
        {"a download address that is null",
         {{"/version.json", document(R"({"version": "1.16.0", "download_url": null})")}},
         {QMessageBox::Ok},
         {failure("The update document's \"download_url\" is not text")}},
        {"a version with a word",
         {{"/version.json", document(R"({"version": "1.16.0-beta"})")}},
         {QMessageBox::Ok},
         {failure("The latest version \"1.16.0-beta\" is not a sequence of whole numbers")}},
        {"a version too large to hold",
         {{"/version.json", document(R"({"version": "1.99999999999999999999"})")}},
         {QMessageBox::Ok},
         {failure("The latest version \"1.99999999999999999999\" is not a sequence of whole "
                  "numbers")}},
        {"a file address is never opened",
         {{"/version.json", newer_at("file:///etc/passwd")}},
         {QMessageBox::Ok},
         {failure(not_web)}},
        {"a script address is never opened",
         {{"/version.json", newer_at("javascript:alert(1)")}},
         {QMessageBox::Ok},
         {failure(not_web)}},
        {"a relative address is never opened",
         {{"/version.json", newer_at("//downloads.example.com/kestrova")}},
         {QMessageBox::Ok},
         {failure(not_web)}},
        {"an ftp address is never opened",
         {{"/version.json", newer_at("ftp://downloads.example.com/kestrova")}},
         {QMessageBox::Ok},
         {failure(not_web)}},
        {"a web address without a host is never opened",
         {{"/version.json", newer_at("https:///kestrova")}},
         {QMessageBox::Ok},
         {failure(not_web)}},
        {"a bad address does not matter when there is nothing newer",
         {{"/version.json",
           document(R"({"version": "1.15.92", "download_url": "file:///etc/passwd"})")}},
         {QMessageBox::Ok},
         {no_updates()}},
        {"an answer too large for an update document",
         {{"/version.json", document(QByteArray(2 * 1024 * 1024, ' ') + newer)}},
         {QMessageBox::Ok},
         {failure("The update document is larger than 1048576 bytes")}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_->clear();
        for (const auto& [path, answer] : c.routes) {
            server_->answer(path, answer);
        }
        opened_.clear();
        opener_error_ = c.opener_error;
        test::ScriptedDialogs dialogs;
        for (const QMessageBox::StandardButton answer : c.answers) {
            dialogs.answer_message(answer);
        }

        check_for_updates(nullptr, dialogs, check_against(*server_));

        expect_boxes(dialogs, c.boxes);
        EXPECT_EQ(opened_, c.opened);
        EXPECT_EQ(server_->requested_paths(), c.requested);
    }
}

TEST_F(UpdateCheckTest, AServerThatNeverAnswersEndsAtTheDeadline) {
    server_->answer("/version.json", HttpAnswer{.silent = true});
    UpdateCheck check = check_against(*server_);
    check.fetch = network_fetcher(std::chrono::milliseconds(300));
    test::ScriptedDialogs dialogs;
    dialogs.answer_message(QMessageBox::Ok);

    check_for_updates(nullptr, dialogs, check);

    expect_boxes(dialogs, {failure("The server did not answer within 300 ms")});
}

TEST_F(UpdateCheckTest, ACertificateTheSystemDoesNotTrustIsRefused) {
    LoopbackHttpsServer stranger(*untrusted_);
    ASSERT_TRUE(stranger.listening());
    stranger.answer("/version.json", document(R"({"version": "1.16.0"})"));
    test::ScriptedDialogs dialogs;
    dialogs.answer_message(QMessageBox::Ok);

    check_for_updates(nullptr, dialogs, check_against(stranger));

    expect_boxes(dialogs, {failure("SSL handshake failed", true)});
    EXPECT_TRUE(stranger.requested_paths().isEmpty());
    EXPECT_TRUE(opened_.isEmpty());
}

TEST_F(UpdateCheckTest, TheDocumentIsFetchedOverHttpsOnly) {
    server_->answer("/version.json", document(R"({"version": "1.16.0"})"));
    UpdateCheck check = check_against(*server_);
    check.document_address.setScheme("http");
    test::ScriptedDialogs dialogs;
    dialogs.answer_message(QMessageBox::Ok);

    check_for_updates(nullptr, dialogs, check);

    expect_boxes(dialogs,
                 {failure("The update document's address " +
                          check.document_address.toDisplayString() + " is not an https address")});
    EXPECT_TRUE(server_->requested_paths().isEmpty());
}

TEST_F(UpdateCheckTest, WithoutADownloadAddressYesOpensTheSitesDownloadPage) {
    QString site = server_->site();
    site.chop(1);  // the variable may leave the "/" out
    const test::ScopedEnvironment variable(kProductSiteVariable, site.toStdString());
    server_->answer("/version.json", document(R"({"version": "999.0"})"));
    UpdateCheck check = default_update_check();
    check.open_address = recording_opener();
    test::ScriptedDialogs dialogs;
    dialogs.answer_message(QMessageBox::Yes);

    check_for_updates(nullptr, dialogs, check);

    expect_boxes(dialogs, {update_available("999.0", QString::fromStdString(get_version()))});
    EXPECT_EQ(opened_, QStringList({server_->site() + "main.html#download"}));
    EXPECT_EQ(server_->requested_paths(), QStringList({"/version.json"}));
}

TEST(ProductSite, TheUpdateCheckUsesTheSiteAndTheRunningVersion) {
    const test::ScopedEnvironment site(kProductSiteVariable, "https://127.0.0.1:4443");
    const UpdateCheck check = default_update_check();
    EXPECT_EQ(check.current_version, QString::fromStdString(get_version()));
    EXPECT_EQ(check.document_address, QUrl("https://127.0.0.1:4443/version.json"));
    EXPECT_EQ(check.download_page, "https://127.0.0.1:4443/main.html#download");
    EXPECT_TRUE(check.fetch);
    EXPECT_TRUE(check.open_address);
}

}  // namespace
}  // namespace kestrova
