#pragma once

#include "ui/settings/language_dialog_view_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavrimex {

// The dialog's model under its own name, for the view's typed property.
struct LanguageDialogViewModelForeign {
    Q_GADGET
    QML_FOREIGN(tavrimex::LanguageDialogViewModel)
    QML_NAMED_ELEMENT(LanguageDialogViewModel)
    QML_UNCREATABLE("Made by LanguageScreens")
};

// The language dialog's link to the running app: made by the dialog, it builds the
// dialog's view model over the app's services when the dialog is complete (none without
// services, where `model` stays null), with the 22 languages and the toolkit's save dialog.
class LanguageScreens : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(tavrimex::LanguageDialogViewModel* model READ model NOTIFY modelChanged)
public:
    explicit LanguageScreens(QObject* parent = nullptr);
    ~LanguageScreens() override;

    LanguageDialogViewModel* model() const { return m_model.get(); }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void modelChanged();

private:
    std::unique_ptr<LanguageDialogViewModel> m_model;
};

} // namespace tavrimex
