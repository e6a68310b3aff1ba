#pragma once

// The Help menu's "About Kestrova" box.

#include "app/services/user_dialogs.h"

namespace kestrova {

MessageRequest about_dialog_request();

}  // namespace kestrova
