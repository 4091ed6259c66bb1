#pragma once

#include "ui/shared/dialog_service.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace tavrimex {

class DialogRequest;
class Navigator;

// The dialog service over the QML window: each question becomes a DialogRequest that the
// window's dialog host shows, and the awaiting caller resumes when it is answered or
// dismissed. Without a mounted window every question is answered "none" at once.
class QuickDialogService : public QObject, public DialogService {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through UiContext.dialogs")
public:
    explicit QuickDialogService(const Navigator& navigator, QObject* parent = nullptr);
    // Dismisses what is still open, so no caller waits forever.
    ~QuickDialogService() override;

    QCoro::Task<std::optional<bool>> confirmDialog(QString title, QString message) override;
    QCoro::Task<bool> confirmSheet(QString title, std::optional<QString> message, QString buttonText,
                                   bool destructive) override;
    QCoro::Task<std::optional<QString>> textInput(QString title, QString initial, bool numeric) override;

    // Shows a screen's own view (its QML file's name in the module) over `model`, which
    // must live until this completes; gives what the view answered, null when dismissed
    // or nothing is mounted. A view answering without a value gives true.
    QCoro::Task<QVariant> showView(QString view, QObject* model);

    // Dismisses every open request (the window is going).
    void dismissAll();

signals:
    // For the window's dialog host, which shows the request's view.
    void requested(tavrimex::DialogRequest* request);

private:
    // Shows the request and waits for its end; null when dismissed or nothing is mounted.
    QCoro::Task<QVariant> ask(DialogRequest* request);

    const Navigator& m_navigator;
    std::vector<QPointer<DialogRequest>> m_open;
};

} // namespace tavrimex
