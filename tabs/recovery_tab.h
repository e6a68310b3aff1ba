#pragma once

// The Recovery tab. A plain placeholder until the catalogue browser is built.

#include <QWidget>
#include <filesystem>

namespace kestrova {

class RecoveryTab : public QWidget {
    Q_OBJECT

public:
    explicit RecoveryTab(QWidget* parent = nullptr);

    // Reloads the folder tree from the catalogue; counts its calls for now.
    void load_file_tree();
    int load_file_tree_calls() const { return load_file_tree_calls_; }

    // Shows the versions of `file`; does nothing yet.
    void open_file_from_context_menu(const std::filesystem::path& file);

    // Deletes the comparison folders made so far (on the way out).
    void remove_comparison_folders();

private:
    int load_file_tree_calls_ = 0;
};

}  // namespace kestrova
