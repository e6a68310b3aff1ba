#pragma once

// A small HTTPS server on 127.0.0.1 for the tests of network code. It
// answers on the test's own thread (the event loop that waits for a reply
// serves it too), from a table of paths the test fills, with a certificate
// made for this test run that nothing but the test process trusts.

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>

namespace kestrova::test {

struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;
};

// A fresh self-signed certificate for 127.0.0.1 (subjectAltName
// IP:127.0.0.1), made with the openssl command in `folder`; nothing when
// openssl failed, with its output in `error`.
std::optional<TestCertificate> make_loopback_certificate(const std::filesystem::path& folder,
                                                         QString& error);

// Trusts a certificate in this process only: it joins the CA certificates
// of the default SSL configuration, which every new connection starts
// from, until the guard goes.
class TrustedCertificate {
public:
    explicit TrustedCertificate(const QSslCertificate& certificate);
    ~TrustedCertificate();
    TrustedCertificate(const TrustedCertificate&) = delete;
    TrustedCertificate& operator=(const TrustedCertificate&) = delete;

private:
    QSslConfiguration previous_;
};

struct HttpAnswer {
    int status = 200;
    QByteArray reason = "OK";
    QList<std::pair<QByteArray, QByteArray>> headers = {};
    QByteArray body = {};
    // Reads the request and never answers.
    bool silent = false;
};

class LoopbackHttpsServer {
public:
    explicit LoopbackHttpsServer(const TestCertificate& certificate);

    bool listening() const { return server_.isListening(); }
    // "https://127.0.0.1:<port>/"
    QString site() const;
    QUrl address(const QString& path) const;

    // The answer for GET `path` (from "/"); other paths get 404 Not Found.
    void answer(const QString& path, HttpAnswer answer);
    void clear();

    // The paths of the requests that reached the server, in order.
    const QStringList& requested_paths() const { return requested_paths_; }

private:
    void serve(QSslSocket* socket, const QByteArray& request_head);

    QSslServer server_;
    std::map<QString, HttpAnswer> answers_;
    QStringList requested_paths_;
};

}  // namespace kestrova::test
