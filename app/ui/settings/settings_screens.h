#pragma once

// moc cannot parse the JSON library that the record headers pull in; it needs only the
// declarations below, so it skips the view models' header.
#ifndef Q_MOC_RUN
#include "ui/settings/network_settings_dialog_view_model.h"
#include "ui/settings/primary_color_dialog_view_model.h"
#include "ui/settings/settings_page_view_model.h"
#endif

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavrimex {

class NetworkSettingsDialogViewModel;
class PrimaryColorDialogViewModel;
class SettingsPageViewModel;
class UiContext;

// The page's and the dialogs' models under their own names, for the views' typed properties.
struct SettingsPageViewModelForeign {
    Q_GADGET
    QML_FOREIGN(tavrimex::SettingsPageViewModel)
    QML_NAMED_ELEMENT(SettingsPageViewModel)
    QML_UNCREATABLE("Made by SettingsScreens")
};
struct NetworkSettingsDialogViewModelForeign {
    Q_GADGET
    QML_FOREIGN(tavrimex::NetworkSettingsDialogViewModel)
    QML_NAMED_ELEMENT(NetworkSettingsDialogViewModel)
    QML_UNCREATABLE("Made by SettingsScreens")
};
struct PrimaryColorDialogViewModelForeign {
    Q_GADGET
    QML_FOREIGN(tavrimex::PrimaryColorDialogViewModel)
    QML_NAMED_ELEMENT(PrimaryColorDialogViewModel)
    QML_UNCREATABLE("Made by SettingsScreens")
};

// The settings page's link to the running app: made by the page, it builds the page's view
// model over the app's services when the page is complete (none in component tests, where
// `page` stays null), and opens the page's dialogs and pages through the dialog service.
// Each dialog's model belongs to the flow that shows it, so it lives exactly as long as the
// dialog, whatever happens to the page meanwhile.
class SettingsScreens : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(tavrimex::SettingsPageViewModel* page READ page NOTIFY pageChanged)

public:
    explicit SettingsScreens(QObject* parent = nullptr);
    ~SettingsScreens() override;

    SettingsPageViewModel* page() const;

    void classBegin() override {}
    void componentComplete() override;

    Q_INVOKABLE void openNetworkSettings();
    Q_INVOKABLE void openColorDialog();
    Q_INVOKABLE void openLanguageDialog();
    Q_INVOKABLE void openNetworkLog();
    Q_INVOKABLE void openWelcomeWizard();
    Q_INVOKABLE void clearHistory();
    Q_INVOKABLE void openFeedback();
    Q_INVOKABLE void openHomepage();

    // The dialogs' models as the page would open them (the screenshot scenarios show them
    // without a page); null without services.
    static std::unique_ptr<NetworkSettingsDialogViewModel>
    networkDialogModel(UiContext& context, std::function<void(int)> stored);
    static std::unique_ptr<PrimaryColorDialogViewModel> colorDialogModel(UiContext& context);

signals:
    void pageChanged();

private:
    QPointer<UiContext> m_context;
    std::unique_ptr<SettingsPageViewModel> m_page;
};

} // namespace tavrimex
