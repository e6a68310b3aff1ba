#pragma once

// The test double of UserDialogs: records every request and answers from
// queues the test fills beforehand. An unanswered request never blocks: it
// gets the escape answer (Cancel, an empty path, Rejected) and is counted in
// `unanswered()`, so a test can insist that every request was expected.

#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "app/services/user_dialogs.h"

namespace kestrova::test {

enum class DialogRequestType {
    message,
    existing_directory,
    open_file,
    save_file,
    text_input,
    modal
};

struct DialogRequest {
    DialogRequestType type = DialogRequestType::message;
    MessageRequest message;  // for message boxes
    QString caption;         // chooser caption, input title, or the dialog's window title
    QString directory;       // chooser start folder, or the input's label
    QString filter;          // file chooser filter, or the input's initial text
};

class ScriptedDialogs final : public UserDialogs {
public:
    // Answers for the next requests of each type, in order. `watch` runs
    // while the box would be shown, e.g. to see what the screen shows
    // behind it.
    void answer_message(QMessageBox::StandardButton button,
                        std::function<void(const MessageRequest&)> watch = {});
    void answer_path(const QString& path);  // directory and file choosers
    void answer_text(std::optional<QString> text);
    // `prepare` runs on the dialog before the answer is given, e.g. to fill
    // its fields as a user would.
    void answer_modal(int result, std::function<void(QDialog&)> prepare = {});

    const std::vector<DialogRequest>& requests() const { return requests_; }
    const DialogRequest& last_request() const { return requests_.back(); }
    int unanswered() const { return unanswered_; }
    // Forgets recorded requests and pending answers.
    void reset();

    QMessageBox::StandardButton message(QWidget* parent, const MessageRequest& request) override;
    QString existing_directory(QWidget* parent, const QString& caption,
                               const QString& directory) override;
    QString open_file_name(QWidget* parent, const QString& caption, const QString& directory,
                           const QString& filter) override;
    QString save_file_name(QWidget* parent, const QString& caption, const QString& directory,
                           const QString& filter) override;
    std::optional<QString> text_input(QWidget* parent, const QString& title, const QString& label,
                                      const QString& text) override;
    int run_modal(QDialog& dialog) override;

private:
    QString next_path();

    struct ModalAnswer {
        int result;
        std::function<void(QDialog&)> prepare;
    };

    std::vector<DialogRequest> requests_;
    struct MessageAnswer {
        QMessageBox::StandardButton button;
        std::function<void(const MessageRequest&)> watch;
    };

    std::deque<MessageAnswer> buttons_;
    std::deque<QString> paths_;
    std::deque<std::optional<QString>> texts_;
    std::deque<ModalAnswer> modals_;
    int unanswered_ = 0;
};

}  // namespace kestrova::test
