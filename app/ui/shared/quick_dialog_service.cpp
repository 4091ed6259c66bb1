/*
 * Turns each question to the user into a DialogRequest and a coroutine that resumes with the
 * answer. The typed calls fill in a spec and pass a new request to ask(), which announces it
 * through requested(), waits for finished() and returns the result as a QVariant. A null result
 * stands for no answer, and each caller maps it to its own type: nullopt, false or the null
 * itself. Waiting requests are listed in m_open so that dismissAll(), also run on destruction, can
 * end them.
 */
#include "ui/shared/quick_dialog_service.h"

#include "ui/shared/dialog_request.h"
#include "ui/shared/navigator.h"

#include <QCoroSignal>

namespace tavrimex {

QuickDialogService::QuickDialogService(const Navigator& navigator, QObject* parent)
    : QObject(parent), m_navigator(navigator) {}

QuickDialogService::~QuickDialogService() {
    dismissAll();
}

void QuickDialogService::dismissAll() {
    // Works on a copy, since dismissing a request can resume its ask() at once, and that erases
    // the entry from m_open in the middle of the loop.
    const auto open = m_open;
    for (const auto& request : open) {
        if (request) {
            request->dismiss();
        }
    }
}

QCoro::Task<QVariant> QuickDialogService::ask(DialogRequest* request) {
    QPointer<DialogRequest> guard(request);
    if (!m_navigator.isMounted()) {
        request->deleteLater();
        co_return QVariant();
    }
    m_open.push_back(guard);
    emit requested(request);
    // A receiver of requested() may finish or delete the request before the emit returns; a wait
    // begun after that would have nothing left to end it.
    if (guard && !guard->isFinished()) {
        co_await qCoro(guard.data(), &DialogRequest::finished);
    }
    QVariant result;
    if (guard) {
        result = guard->result();
        std::erase(m_open, guard);
        // Deletion is left to the event loop because this code may be running inside the request's
        // own finished() signal.
        guard->deleteLater();
    }
    co_return result;
}

QCoro::Task<std::optional<bool>> QuickDialogService::confirmDialog(QString title, QString message) {
    DialogRequest::Spec spec;
    spec.kind = DialogRequest::Kind::ConfirmDialog;
    spec.title = std::move(title);
    spec.message = std::move(message);
    spec.hasMessage = true;
    const QVariant result = co_await ask(new DialogRequest(std::move(spec), this));
    if (result.isNull()) {
        co_return std::nullopt;
    }
    co_return result.toBool();
}

QCoro::Task<bool> QuickDialogService::confirmSheet(QString title, std::optional<QString> message,
                                                   QString buttonText, bool destructive) {
    DialogRequest::Spec spec;
    spec.kind = DialogRequest::Kind::ConfirmSheet;
    spec.title = std::move(title);
    // Keeps an absent message apart from an empty one, a difference that value_or() below drops.
    spec.hasMessage = message.has_value();
    spec.message = message.value_or(QString());
    spec.buttonText = std::move(buttonText);
    spec.destructive = destructive;
    const QVariant result = co_await ask(new DialogRequest(std::move(spec), this));
    co_return !result.isNull() && result.toBool();
}

QCoro::Task<std::optional<QString>> QuickDialogService::textInput(QString title, QString initial,
                                                                  bool numeric) {
    DialogRequest::Spec spec;
    spec.kind = DialogRequest::Kind::TextInput;
    spec.title = std::move(title);
    spec.initialText = std::move(initial);
    spec.numeric = numeric;
    const QVariant result = co_await ask(new DialogRequest(std::move(spec), this));
    if (result.isNull()) {
        co_return std::nullopt;
    }
    co_return result.toString();
}

QCoro::Task<QVariant> QuickDialogService::showView(QString view, QObject* model) {
    DialogRequest::Spec spec;
    spec.kind = DialogRequest::Kind::View;
    spec.view = std::move(view);
    spec.model = model;
    co_return co_await ask(new DialogRequest(std::move(spec), this));
}

} // namespace tavrimex
