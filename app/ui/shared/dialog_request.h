#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tavrimex {

// One open question to the user, handed to the window's dialog host, which shows the view of
// its kind and answers or dismisses it exactly once. The first answer wins; an answer that
// comes after the view has closed (a late OK) changes nothing.
class DialogRequest : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dialog service")
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(bool hasMessage READ hasMessage CONSTANT)
    Q_PROPERTY(QString buttonText READ buttonText CONSTANT)
    Q_PROPERTY(bool destructive READ destructive CONSTANT)
    Q_PROPERTY(QString initialText READ initialText CONSTANT)
    Q_PROPERTY(bool numeric READ numeric CONSTANT)
    Q_PROPERTY(QString view READ view CONSTANT)
    Q_PROPERTY(QObject* model READ model CONSTANT)
    Q_PROPERTY(bool finished READ isFinished NOTIFY finished)
public:
    // View: a screen's own dialog, sheet or page, named by its QML file in the module
    // ("KeepAwakeDialog" is qrc:/Tavrimex/Ui/KeepAwakeDialog.qml), given `model`.
    enum class Kind { ConfirmDialog, ConfirmSheet, TextInput, View };
    Q_ENUM(Kind)

    struct Spec {
        Kind kind = Kind::ConfirmDialog;
        QString title;
        QString message;
        bool hasMessage = false;
        QString buttonText;
        bool destructive = false;
        QString initialText;
        bool numeric = false;
        QString view;
        // Owned by the caller, which keeps it alive until the request has finished.
        QObject* model = nullptr;
    };

    explicit DialogRequest(Spec spec, QObject* parent = nullptr);

    Kind kind() const { return m_spec.kind; }
    QString title() const { return m_spec.title; }
    QString message() const { return m_spec.message; }
    bool hasMessage() const { return m_spec.hasMessage; }
    QString buttonText() const { return m_spec.buttonText; }
    bool destructive() const { return m_spec.destructive; }
    QString initialText() const { return m_spec.initialText; }
    bool numeric() const { return m_spec.numeric; }
    QString view() const { return m_spec.view; }
    QObject* model() const { return m_spec.model; }
    bool isFinished() const { return m_finished; }

    // The view's answer: a bool for the confirmations, the field's text for a text input
    // (trimmed here), whatever the view gives for a View. Ignored once finished.
    Q_INVOKABLE void answer(const QVariant& value);
    // Closed without an answer. Ignored once finished.
    Q_INVOKABLE void dismiss();
    // What a numeric field keeps of an edit: only the digits 0-9; any text otherwise.
    Q_INVOKABLE QString filterInput(const QString& text) const;

    // Null when dismissed.
    const QVariant& result() const { return m_result; }

signals:
    void finished();

private:
    void finish(QVariant value);

    Spec m_spec;
    QVariant m_result;
    bool m_finished = false;
};

} // namespace tavrimex
