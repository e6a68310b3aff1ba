#include "tabs/rebuild_offer.h"

#include <QCoreApplication>
#include <exception>

#include "app/services/user_dialogs.h"
#include "engine/catalogue/database.h"
#include "engine/catalogue/dated_folders.h"
#include "engine/logging.h"

namespace kestrova {
namespace {

// The context of this file's texts in the translations.
struct RebuildOfferTexts {
    Q_DECLARE_TR_FUNCTIONS(RebuildOfferTexts)
};

}  // namespace

std::optional<LostCatalogue> lost_catalogue(const std::filesystem::path& backup_directory) {
    // The folders first: a folder without backups needs no look at a
    // catalogue, and a sound catalogue's integrity check costs a moment.
    if (backup_directory.empty() || !holds_dated_folders(backup_directory)) {
        return std::nullopt;
    }
    try {
        const CatalogueProbe probe = probe_catalogue(catalogue_path(backup_directory));
        if (probe.state == CatalogueState::sound) {
            return std::nullopt;
        }
        return LostCatalogue{probe.state, probe.problem};
    } catch (const std::exception& error) {
        logging::get(logging::kGuiLogger)
            ->warn("Cannot tell whether the backup catalogue can be rebuilt: {}", error.what());
        return std::nullopt;
    }
}

QString lost_catalogue_text(const LostCatalogue& lost) {
    switch (lost.state) {
        case CatalogueState::missing:
            return RebuildOfferTexts::tr(
                "This folder holds backups, but not their catalogue "
                "(kestrova.db):");
        case CatalogueState::empty:
            return RebuildOfferTexts::tr(
                "The backup catalogue (kestrova.db) of this folder is empty, "
                "though the folder holds backups:");
        case CatalogueState::damaged:
        case CatalogueState::sound:
            break;
    }
    return RebuildOfferTexts::tr(
               "The backup catalogue (kestrova.db) of this folder is damaged (%1):")
        .arg(QString::fromStdString(lost.problem));
}

QString lost_catalogue_notice(const LostCatalogue& lost) {
    switch (lost.state) {
        case CatalogueState::missing:
            return RebuildOfferTexts::tr(
                "⚠️ The backup folder holds backups, but not their catalogue "
                "(kestrova.db). Rebuild it from the backup folders to see "
                "and restore what they hold.");
        case CatalogueState::empty:
            return RebuildOfferTexts::tr(
                "⚠️ The backup catalogue (kestrova.db) is empty, though the "
                "backup folder holds backups. Rebuild it from the backup "
                "folders to see and restore what they hold.");
        case CatalogueState::damaged:
        case CatalogueState::sound:
            break;
    }
    return RebuildOfferTexts::tr(
               "⚠️ The backup catalogue is damaged: %1 Rebuild it from the backup "
               "folders to see and restore what they hold.")
        .arg(QString::fromStdString(lost.problem));
}

QString lost_catalogue_title(const LostCatalogue& lost) {
    switch (lost.state) {
        case CatalogueState::missing:
            return RebuildOfferTexts::tr("Backup Catalogue Missing");
        case CatalogueState::empty:
            return RebuildOfferTexts::tr("Backup Catalogue Empty");
        case CatalogueState::damaged:
        case CatalogueState::sound:
            break;
    }
    return RebuildOfferTexts::tr("Backup Catalogue Damaged");
}

bool offer_rebuild(UserDialogs& dialogs, QWidget* parent, const LostCatalogue& lost,
                   const QString& backup_directory, const QString& consequence) {
    QString text = lost_catalogue_text(lost) + QStringLiteral("\n\n") + backup_directory;
    if (!consequence.isEmpty()) {
        text += QStringLiteral("\n\n") + consequence;
    }
    text += RebuildOfferTexts::tr(
        "\n\nThe backups themselves are still there. Kestrova can rebuild the catalogue from "
        "them: every stored copy becomes a version of its file again. The old catalogue file "
        "is kept beside the new one. Which files were deleted, and which failed, only the "
        "catalogue knew: the next backup finds the deletions again.");
    MessageRequest request;
    request.kind = MessageKind::warning;
    request.title = lost_catalogue_title(lost);
    request.text = text;
    request.buttons = QMessageBox::Yes | QMessageBox::Close;
    request.default_button = QMessageBox::Yes;
    request.escape_button = QMessageBox::Close;
    request.text_format = Qt::PlainText;
    request.button_texts = {{QMessageBox::Yes, rebuild_button_text()}};
    return dialogs.message(parent, request) == QMessageBox::Yes;
}

QString rebuild_button_text() {
    return RebuildOfferTexts::tr("Rebuild Catalogue...");
}

}  // namespace kestrova
