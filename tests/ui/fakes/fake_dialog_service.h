#pragma once

#include "ui/shared/dialog_service.h"

#include <QString>

#include <deque>
#include <optional>
#include <vector>

namespace tavrimex::test {

// Answers each question from a script, in the order asked; an unscripted question is
// dismissed (no value), as a user who closes the view would. Records what was asked.
class FakeDialogService final : public DialogService {
public:
    struct Asked {
        enum class Kind { confirmDialog, confirmSheet, textInput };
        Kind kind = Kind::confirmDialog;
        QString title;
        std::optional<QString> message;
        QString buttonText;
        bool destructive = false;
        QString initial;
        bool numeric = false;
    };

    // Answers for the next questions: a bool for the confirmations, a text for text inputs,
    // none for "dismissed".
    std::deque<std::optional<bool>> confirmAnswers;
    std::deque<std::optional<QString>> textAnswers;
    std::vector<Asked> asked;

    QCoro::Task<std::optional<bool>> confirmDialog(QString title, QString message) override {
        asked.push_back(Asked{Asked::Kind::confirmDialog, title, message, {}, false, {}, false});
        co_return nextConfirm();
    }
    QCoro::Task<bool> confirmSheet(QString title, std::optional<QString> message, QString buttonText,
                                   bool destructive) override {
        asked.push_back(Asked{Asked::Kind::confirmSheet, title, message, buttonText, destructive, {}, false});
        co_return nextConfirm().value_or(false);
    }
    QCoro::Task<std::optional<QString>> textInput(QString title, QString initial, bool numeric) override {
        asked.push_back(Asked{Asked::Kind::textInput, title, std::nullopt, {}, false, initial, numeric});
        if (textAnswers.empty()) {
            co_return std::nullopt;
        }
        std::optional<QString> answer = textAnswers.front();
        textAnswers.pop_front();
        co_return answer;
    }

private:
    std::optional<bool> nextConfirm() {
        if (confirmAnswers.empty()) {
            return std::nullopt;
        }
        const std::optional<bool> answer = confirmAnswers.front();
        confirmAnswers.pop_front();
        return answer;
    }
};

} // namespace tavrimex::test
