#include "ui/devices/devices_dialogs.h"

#include "ui/devices/allowed_actions_view_model.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/toast_presenter.h"
#include "ui/shared/ui_context.h"

namespace tavrimex {

namespace {

// The allowed-actions dialog over a copy of the device; the edited copy on OK. The dialog
// answers true after its model's ok(), whose accepted signal carries the device.
QCoro::Task<std::optional<FavoriteDevice>> showAllowedActions(QPointer<UiContext> context,
                                                              FavoriteDevice device) {
    if (!context) {
        co_return std::nullopt;
    }
    // Deleted later, not here: the dialog answers from inside its own click handler, and this
    // resumes right then.
    auto* model = new AllowedActionsViewModel(std::move(device));
    auto edited = std::make_shared<std::optional<FavoriteDevice>>();
    QObject::connect(model, &AllowedActionsViewModel::accepted,
                     [edited](const FavoriteDevice& result) { *edited = result; });
    const QVariant answer =
        co_await context->dialogs()->showView(QStringLiteral("AllowedActionsDialog"), model);
    model->deleteLater();
    if (answer.isNull()) {
        co_return std::nullopt;
    }
    co_return *edited;
}

} // namespace

DevicesDialogPorts devicesDialogPortsFor(QPointer<UiContext> context) {
    DevicesDialogPorts out;
    out.confirm = [context](QString title, QString message) -> QCoro::Task<std::optional<bool>> {
        if (!context) {
            return [](std::optional<bool> none) -> QCoro::Task<std::optional<bool>> {
                co_return none;
            }(std::nullopt);
        }
        return context->dialogs()->confirmDialog(std::move(title), std::move(message));
    };
    out.textInput = [context](QString title, QString initial,
                              bool numeric) -> QCoro::Task<std::optional<QString>> {
        if (!context) {
            return [](std::optional<QString> none) -> QCoro::Task<std::optional<QString>> {
                co_return none;
            }(std::nullopt);
        }
        return context->dialogs()->textInput(std::move(title), std::move(initial), numeric);
    };
    out.allowedActions = [context](FavoriteDevice device) {
        return showAllowedActions(context, std::move(device));
    };
    out.infoToast = [context](QString text) {
        if (context) {
            context->toasts()->showInfoToast(text);
        }
    };
    out.errorToast = [context](QString text) {
        if (context) {
            context->toasts()->showErrorToast(text);
        }
    };
    return out;
}

} // namespace tavrimex
