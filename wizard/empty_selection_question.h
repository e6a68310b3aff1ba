#pragma once

// The question before an empty folder selection is stored, asked by the
// wizard's Finish and the Settings tab's folder dialog alike: with no
// folder, every backup copies nothing.

class QWidget;

namespace kestrova {

class UserDialogs;

// True when the user wants the empty selection stored all the same; the
// default answer, and Escape, is No.
bool confirm_empty_folder_selection(UserDialogs& dialogs, QWidget* parent);

}  // namespace kestrova
