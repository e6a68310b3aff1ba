#include "app/builtin_icon.h"

#include <QString>

// The resources sit in a static library, whose object files the linker keeps
// only when something refers to them; this call is that reference. Qt's macro
// cannot be used inside a namespace.
static void init_builtin_resources() {
    Q_INIT_RESOURCE(kestrova);
}

namespace kestrova {

QIcon builtin_icon() {
    init_builtin_resources();
    return QIcon(QStringLiteral(":/kestrova/kvx_icon.png"));
}

QIcon icon_or_builtin(const IconFile& file) {
    return file.status == IconFile::Status::loaded ? file.icon : builtin_icon();
}

}  // namespace kestrova
