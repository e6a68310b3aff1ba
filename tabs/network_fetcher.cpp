// The update check's fetch over the network: one HTTPS GET on the calling
// (GUI) thread, waited for in a local event loop under a total deadline.

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

#include "tabs/update_check.h"

namespace kestrova {
namespace {

// The context of this file's texts in the translations.
struct NetworkFetcherTexts {
    Q_DECLARE_TR_FUNCTIONS(NetworkFetcherTexts)
};

// Far more than an update document needs: a larger answer is not one, and
// reading on would only fill memory.
constexpr qint64 kMaxDocumentBytes = 1024 * 1024;

QString duration_text(std::chrono::milliseconds duration) {
    const auto milliseconds = duration.count();
    if (milliseconds % 1000 != 0) {
        return NetworkFetcherTexts::tr("%1 ms").arg(milliseconds);
    }
    const auto seconds = milliseconds / 1000;
    return seconds == 1 ? NetworkFetcherTexts::tr("1 second")
                        : NetworkFetcherTexts::tr("%1 seconds").arg(seconds);
}

FetchResult fetch(const QUrl& address, std::chrono::milliseconds timeout) {
    // The document decides what the program offers to open: it comes over
    // an authenticated connection or not at all.
    if (address.scheme().compare(u"https", Qt::CaseInsensitive) != 0) {
        return FetchFailure{
            NetworkFetcherTexts::tr("The update document's address %1 is not an https address")
                .arg(address.toDisplayString())};
    }

    QNetworkAccessManager manager;
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));

    enum class Cut { none, deadline, size };
    Cut cut = Cut::none;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        cut = Cut::deadline;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop,
                     [&](qint64 received, qint64 /*total*/) {
                         if (received > kMaxDocumentBytes && cut == Cut::none) {
                             cut = Cut::size;
                             reply->abort();
                         }
                     });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(timeout);
    if (!reply->isFinished()) {
        // Clicks wait until the answer is in: the check's parent must not be
        // closed, nor a second check started, while this one runs.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    deadline.stop();

    if (cut == Cut::deadline) {
        return FetchFailure{NetworkFetcherTexts::tr("The server did not answer within %1")
                                .arg(duration_text(timeout))};
    }
    if (cut == Cut::size) {
        return FetchFailure{NetworkFetcherTexts::tr("The update document is larger than %1 bytes")
                                .arg(kMaxDocumentBytes)};
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400) {
        const QString reason =
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        return FetchFailure{QStringLiteral("HTTP %1 %2").arg(status).arg(reason).trimmed()};
    }
    if (reply->error() != QNetworkReply::NoError) {
        return FetchFailure{reply->errorString()};
    }
    return reply->readAll();
}

}  // namespace

DocumentFetcher network_fetcher(std::chrono::milliseconds timeout) {
    return [timeout](const QUrl& address) { return fetch(address, timeout); };
}

}  // namespace kestrova
