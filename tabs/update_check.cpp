#include "tabs/update_check.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>

#include "app/services/user_dialogs.h"
#include "app/services/version.h"

namespace kestrova {
namespace {

// The context of this file's texts in the translations.
struct UpdateCheckTexts {
    Q_DECLARE_TR_FUNCTIONS(UpdateCheckTexts)
};

// What a document without "version" stands for.
constexpr char kVersionWhenMissing[] = "1.15.0";

// The release the document names, and where to get it.
struct LatestRelease {
    QString version;  // as the document writes it
    QString download_url;
};

using DocumentReading = std::variant<LatestRelease, QString>;

bool is_whole_number(const QString& part) {
    return !part.isEmpty() &&
           std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A member's text, `fallback` when the member is missing, nothing when it
// holds something other than text.
std::optional<QString> text_member(const QJsonObject& document, const QString& name,
                                   const QString& fallback) {
    const auto member = document.constFind(name);
    if (member == document.constEnd()) {
        return fallback;
    }
    if (!member->isString()) {
        return std::nullopt;
    }
    return member->toString();
}

DocumentReading read_document(const QByteArray& body, const QString& download_page) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(body);
    if (decoder.hasError()) {
        return UpdateCheckTexts::tr("The update document is not UTF-8 text");
    }
    QJsonParseError parse_error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parse_error);
    if (parse_error.error != QJsonParseError::NoError) {
        return UpdateCheckTexts::tr("The update document is not valid JSON (%1)")
            .arg(parse_error.errorString());
    }
    if (!document.isObject()) {
        return UpdateCheckTexts::tr("The update document is not a JSON object");
    }
    const QJsonObject object = document.object();
    const std::optional<QString> version =
        text_member(object, QStringLiteral("version"), QString::fromLatin1(kVersionWhenMissing));
    if (!version) {
        return UpdateCheckTexts::tr("The update document's \"version\" is not text");
    }
    const std::optional<QString> download_url =
        text_member(object, QStringLiteral("download_url"), download_page);
    if (!download_url) {
        return UpdateCheckTexts::tr("The update document's \"download_url\" is not text");
    }
    return LatestRelease{*version, *download_url};
}

// The only kind of address the check opens: the document is outside
// input, and a file, a script or a program's own scheme must never be
// started from it.
bool is_web_address(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme();
    return scheme.compare(u"http", Qt::CaseInsensitive) == 0 ||
           scheme.compare(u"https", Qt::CaseInsensitive) == 0;
}

QString not_a_version(const QString& which, const QString& version) {
    return UpdateCheckTexts::tr("The %1 version \"%2\" is not a sequence of whole numbers")
        .arg(which, version);
}

// Every box shows its text as plain text: parts of it come from the
// document.
QMessageBox::StandardButton show_box(UserDialogs& dialogs, QWidget* parent, MessageKind kind,
                                     const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                     QMessageBox::StandardButton default_button = QMessageBox::Ok,
                                     QMessageBox::StandardButton escape_button = QMessageBox::Ok) {
    MessageRequest request;
    request.kind = kind;
    request.title = title;
    request.text = text;
    request.buttons = buttons;
    request.default_button = default_button;
    request.escape_button = escape_button;
    request.text_format = Qt::PlainText;
    return dialogs.message(parent, request);
}

void show_failure(UserDialogs& dialogs, QWidget* parent, const QString& error) {
    show_box(
        dialogs, parent, MessageKind::warning, UpdateCheckTexts::tr("Update Check Failed"),
        UpdateCheckTexts::tr("Could not check for updates. Please visit our website manually.\n\n"
                             "Error: %1")
            .arg(error));
}

// The latest release when it is newer than the running version, nothing
// when it is not, or why that cannot be told.
std::variant<std::optional<LatestRelease>, QString> find_newer_release(const UpdateCheck& check) {
    const std::optional<std::array<qint64, 4>> current = version_numbers(check.current_version);
    if (!current) {
        return not_a_version(UpdateCheckTexts::tr("running"), check.current_version);
    }
    FetchResult fetched = check.fetch(check.document_address);
    if (const auto* failure = std::get_if<FetchFailure>(&fetched)) {
        return failure->error;
    }
    DocumentReading reading = read_document(std::get<QByteArray>(fetched), check.download_page);
    if (const auto* error = std::get_if<QString>(&reading)) {
        return *error;
    }
    LatestRelease latest = std::get<LatestRelease>(std::move(reading));
    const std::optional<std::array<qint64, 4>> latest_numbers = version_numbers(latest.version);
    if (!latest_numbers) {
        return not_a_version(UpdateCheckTexts::tr("latest"), latest.version);
    }
    if (*latest_numbers <= *current) {
        return std::optional<LatestRelease>();
    }
    if (!is_web_address(latest.download_url)) {
        return UpdateCheckTexts::tr("The download address is not a web address (http or https)");
    }
    return std::optional<LatestRelease>(std::move(latest));
}

}  // namespace

std::optional<std::array<qint64, 4>> version_numbers(const QString& version) {
    std::array<qint64, 4> numbers{0, 0, 0, 0};
    const QStringList parts = version.split(u'.');
    for (qsizetype index = 0; index < parts.size(); ++index) {
        // The parts after the fourth do not count, but a text with a part
        // that is not a number is no version at all.
        if (!is_whole_number(parts[index])) {
            return std::nullopt;
        }
        if (index < static_cast<qsizetype>(numbers.size())) {
            bool fits = false;
            numbers[static_cast<size_t>(index)] = parts[index].toLongLong(&fits);
            if (!fits) {
                return std::nullopt;
            }
        }
    }
    return numbers;
}

UpdateCheck default_update_check() {
    return UpdateCheck{
        QString::fromStdString(get_version()), QUrl(product_page_address("version.json")),
        product_page_address("main.html#download"), network_fetcher(), system_address_opener()};
}

void check_for_updates(QWidget* parent, UserDialogs& dialogs, const UpdateCheck& check) {
    const auto outcome = find_newer_release(check);
    if (const auto* error = std::get_if<QString>(&outcome)) {
        show_failure(dialogs, parent, *error);
        return;
    }
    const auto& newer = std::get<std::optional<LatestRelease>>(outcome);
    if (!newer) {
        show_box(dialogs, parent, MessageKind::information, UpdateCheckTexts::tr("No Updates"),
                 UpdateCheckTexts::tr("You are running the latest version (%1).")
                     .arg(check.current_version));
        return;
    }
    const QMessageBox::StandardButton answer =
        show_box(dialogs, parent, MessageKind::question, UpdateCheckTexts::tr("Update Available"),
                 UpdateCheckTexts::tr("A new version (%1) is available!\n\nCurrent version: %2\n"
                                      "Latest version: %1\n\nWould you like to download it now?")
                     .arg(newer->version, check.current_version),
                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        return;
    }
    if (const std::optional<std::string> error = check.open_address(newer->download_url)) {
        show_failure(dialogs, parent,
                     UpdateCheckTexts::tr("The download page could not be opened: %1")
                         .arg(QString::fromStdString(*error)));
    }
}

}  // namespace kestrova
