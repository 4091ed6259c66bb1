#pragma once

#include "ui/welcome/welcome_view_model.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavrimex {

// The wizard's model under its own name, for the view's typed property.
struct WelcomeViewModelForeign {
    Q_GADGET
    QML_FOREIGN(tavrimex::WelcomeViewModel)
    QML_NAMED_ELEMENT(WelcomeViewModel)
    QML_UNCREATABLE("Made by WelcomeScreens")
};

// The welcome wizard's link to the running app: made by the wizard, it builds the wizard's
// view model over the app's services when the wizard is complete (none without services,
// where `model` stays null), with the 22 languages of its selector.
class WelcomeScreens : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(tavrimex::WelcomeViewModel* model READ model NOTIFY modelChanged)
public:
    explicit WelcomeScreens(QObject* parent = nullptr);
    ~WelcomeScreens() override;

    WelcomeViewModel* model() const { return m_model.get(); }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void modelChanged();

private:
    std::unique_ptr<WelcomeViewModel> m_model;
};

} // namespace tavrimex
