#include "tests/tabs/support/loopback_https_server.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSslSocket>
#include <memory>

namespace kestrova::test {
namespace {

QString text_of(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

QByteArray read_all(const std::filesystem::path& path) {
    QFile file(text_of(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

std::optional<TestCertificate> make_loopback_certificate(const std::filesystem::path& folder,
                                                         QString& error) {
    const std::filesystem::path key_file = folder / "key.pem";
    const std::filesystem::path certificate_file = folder / "certificate.pem";
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt",
                              "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
                              "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                              text_of(key_file), "-out", text_of(certificate_file)});
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        error = "openssl failed: " + openssl.errorString() + "\n" +
                QString::fromLocal8Bit(openssl.readAll());
        return std::nullopt;
    }
    TestCertificate made{QSslCertificate(read_all(certificate_file), QSsl::Pem),
                         QSslKey(read_all(key_file), QSsl::Ec, QSsl::Pem)};
    if (made.certificate.isNull() || made.key.isNull()) {
        error = "openssl wrote no usable certificate or key";
        return std::nullopt;
    }
    return made;
}

TrustedCertificate::TrustedCertificate(const QSslCertificate& certificate)
    : previous_(QSslConfiguration::defaultConfiguration()) {
    QSslConfiguration trusting = previous_;
    trusting.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
}

TrustedCertificate::~TrustedCertificate() {
    QSslConfiguration::setDefaultConfiguration(previous_);
}

LoopbackHttpsServer::LoopbackHttpsServer(const TestCertificate& certificate) {
    QSslConfiguration configuration;
    configuration.setLocalCertificate(certificate.certificate);
    configuration.setPrivateKey(certificate.key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(configuration);
    QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_, [this] {
        while (QTcpSocket* next = server_.nextPendingConnection()) {
            auto* socket = static_cast<QSslSocket*>(next);
            QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
            auto head = std::make_shared<QByteArray>();
            QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, head] {
                head->append(socket->readAll());
                if (head->contains("\r\n\r\n")) {
                    serve(socket, *head);
                    head->clear();
                }
            });
        }
    });
    server_.listen(QHostAddress::LocalHost);
}

QString LoopbackHttpsServer::site() const {
    return QStringLiteral("https://127.0.0.1:%1/").arg(server_.serverPort());
}

QUrl LoopbackHttpsServer::address(const QString& path) const {
    return QUrl(site()).resolved(QUrl(path));
}

void LoopbackHttpsServer::answer(const QString& path, HttpAnswer answer) {
    answers_[path] = std::move(answer);
}

void LoopbackHttpsServer::clear() {
    answers_.clear();
    requested_paths_.clear();
}

void LoopbackHttpsServer::serve(QSslSocket* socket, const QByteArray& request_head) {
    // "GET /path HTTP/1.1"
    const QList<QByteArray> request_line =
        request_head.left(request_head.indexOf("\r\n")).split(' ');
    const QString path = request_line.size() == 3 ? QString::fromUtf8(request_line[1]) : QString();
    requested_paths_.append(path);

    const auto found = answers_.find(path);
    const HttpAnswer answer =
        found != answers_.end() ? found->second : HttpAnswer{404, "Not Found", {}, "no such page"};
    if (answer.silent) {
        return;
    }
    QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + answer.reason +
                          "\r\nContent-Length: " + QByteArray::number(answer.body.size()) +
                          "\r\nConnection: close\r\n";
    for (const auto& [name, value] : answer.headers) {
        response += name + ": " + value + "\r\n";
    }
    response += "\r\n" + answer.body;
    socket->write(response);
    socket->disconnectFromHost();
}

}  // namespace kestrova::test
