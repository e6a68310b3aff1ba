#include "tests/app/services/support/scripted_dialogs.h"

#include <QDialog>

namespace kestrova::test {

void ScriptedDialogs::answer_message(QMessageBox::StandardButton button,
                                     std::function<void(const MessageRequest&)> watch) {
    buttons_.push_back({button, std::move(watch)});
}

void ScriptedDialogs::answer_path(const QString& path) {
    paths_.push_back(path);
}

void ScriptedDialogs::answer_text(std::optional<QString> text) {
    texts_.push_back(std::move(text));
}

void ScriptedDialogs::answer_modal(int result, std::function<void(QDialog&)> prepare) {
    modals_.push_back({result, std::move(prepare)});
}

void ScriptedDialogs::reset() {
    requests_.clear();
    buttons_.clear();
    paths_.clear();
    texts_.clear();
    modals_.clear();
    unanswered_ = 0;
}

QMessageBox::StandardButton ScriptedDialogs::message(QWidget* /*parent*/,
                                                     const MessageRequest& request) {
    requests_.push_back({DialogRequestType::message, request, {}, {}, {}});
    if (buttons_.empty()) {
        ++unanswered_;
        return request.escape_button;
    }
    const MessageAnswer answer = buttons_.front();
    buttons_.pop_front();
    if (answer.watch) {
        answer.watch(request);
    }
    return answer.button;
}

QString ScriptedDialogs::next_path() {
    if (paths_.empty()) {
        ++unanswered_;
        return {};
    }
    QString path = paths_.front();
    paths_.pop_front();
    return path;
}

QString ScriptedDialogs::existing_directory(QWidget* /*parent*/, const QString& caption,
                                            const QString& directory) {
    requests_.push_back({DialogRequestType::existing_directory, {}, caption, directory, {}});
    return next_path();
}

QString ScriptedDialogs::open_file_name(QWidget* /*parent*/, const QString& caption,
                                        const QString& directory, const QString& filter) {
    requests_.push_back({DialogRequestType::open_file, {}, caption, directory, filter});
    return next_path();
}

QString ScriptedDialogs::save_file_name(QWidget* /*parent*/, const QString& caption,
                                        const QString& directory, const QString& filter) {
    requests_.push_back({DialogRequestType::save_file, {}, caption, directory, filter});
    return next_path();
}

std::optional<QString> ScriptedDialogs::text_input(QWidget* /*parent*/, const QString& title,
                                                   const QString& label, const QString& text) {
    requests_.push_back({DialogRequestType::text_input, {}, title, label, text});
    if (texts_.empty()) {
        ++unanswered_;
        return std::nullopt;
    }
    const bool cancelled = !texts_.front().has_value();
    const QString answer = texts_.front().value_or(QString());
    texts_.pop_front();
    if (cancelled) {
        return std::nullopt;
    }
    return answer;
}

int ScriptedDialogs::run_modal(QDialog& dialog) {
    requests_.push_back({DialogRequestType::modal, {}, dialog.windowTitle(), {}, {}});
    if (modals_.empty()) {
        ++unanswered_;
        return QDialog::Rejected;
    }
    ModalAnswer answer = std::move(modals_.front());
    modals_.pop_front();
    if (answer.prepare) {
        answer.prepare(dialog);
    }
    dialog.setResult(answer.result);
    return answer.result;
}

}  // namespace kestrova::test
