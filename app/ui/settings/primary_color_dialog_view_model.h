#pragma once

#include "ui/settings/primary_color_flow.h"
#include "ui/settings/settings_rules.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>

namespace tavrimex {

// The accent colour dialog over its flow.
class PrimaryColorDialogViewModel : public QObject {
    Q_OBJECT
    // The picker works in opaque colours; the swatches are a list of colours.
    Q_PROPERTY(QColor currentColor READ currentColor NOTIFY colorChanged)
    Q_PROPERTY(QString currentHex READ currentHex NOTIFY colorChanged)
    Q_PROPERTY(bool dynamicChecked READ dynamicChecked NOTIFY colorChanged)
    Q_PROPERTY(QVariantList swatches READ swatches CONSTANT)

public:
    PrimaryColorDialogViewModel(SettingsNotifier& settings, std::optional<ArgbColor> systemAccent,
                                QObject* parent = nullptr);
    ~PrimaryColorDialogViewModel() override;

    QColor currentColor() const { return opaqueColor(m_dialog.currentColor()); }
    QString currentHex() const { return hexOfColor(m_dialog.currentColor()); }
    bool dynamicChecked() const { return m_dialog.dynamicChecked(); }
    QVariantList swatches() const;

    // Stored opaque: the colour's alpha is dropped, each channel rounded to 0-255.
    Q_INVOKABLE void pick(const QColor& color);
    // A typed or pasted colour code (RRGGBB, "#" allowed); false, and nothing stored, for
    // anything else.
    Q_INVOKABLE bool pickHex(const QString& text);
    Q_INVOKABLE void toggleDynamic();
    Q_INVOKABLE void cancel();

signals:
    void colorChanged();

private:
    PrimaryColorFlow m_dialog;
};

} // namespace tavrimex
