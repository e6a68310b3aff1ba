#pragma once

// The program's icon built into the executable. It stands in when
// "icon.ico" is missing from the resource folder or cannot be read: a tray entry
// without an image is blank, and a window closed to that tray could not be
// found again.

#include <QIcon>

#include "app/icon_file.h"

namespace kestrova {

QIcon builtin_icon();

// The loaded file's icon, or the built-in one when the file gave none.
QIcon icon_or_builtin(const IconFile& file);

}  // namespace kestrova
