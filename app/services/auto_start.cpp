#include "app/services/auto_start.h"

#include <QCoreApplication>

#include "app/services/user_dialogs.h"
#include "platform/auto_start.h"

namespace kestrova {
namespace {

// The context of this file's texts in the translations.
struct AutoStartTexts {
    Q_DECLARE_TR_FUNCTIONS(AutoStartTexts)
};

QString error_text(const std::string& error) {
    return QString::fromUtf8(error.data(), static_cast<qsizetype>(error.size()));
}

}  // namespace

AutoStartEntry system_auto_start_entry() {
    AutoStartEntry entry;
    entry.write = [] { return platform::write_auto_start_entry(platform::running_executable()); };
    entry.remove = [] { return platform::remove_auto_start_entry(); };
    return entry;
}

void setup_auto_start(QWidget* parent, UserDialogs& dialogs, const AutoStartEntry& entry) {
    if (const auto error = entry.write()) {
        dialogs.warning(parent, AutoStartTexts::tr("Auto-Start Warning"),
                        AutoStartTexts::tr("Could not enable auto-start:\n%1\n\n"
                                           "You can enable this manually later in Settings.")
                            .arg(error_text(*error)));
    }
}

void enable_auto_start(QWidget* parent, UserDialogs& dialogs, const AutoStartEntry& entry) {
    if (const auto error = entry.write()) {
        dialogs.warning(
            parent, AutoStartTexts::tr("Auto-Start Error"),
            AutoStartTexts::tr("Could not enable auto-start:\n%1").arg(error_text(*error)));
    }
}

void disable_auto_start(QWidget* parent, UserDialogs& dialogs, const AutoStartEntry& entry) {
    if (const auto error = entry.remove()) {
        dialogs.warning(
            parent, AutoStartTexts::tr("Auto-Start Error"),
            AutoStartTexts::tr("Could not disable auto-start:\n%1").arg(error_text(*error)));
    }
}

}  // namespace kestrova
