#pragma once

#include "ui/settings/primary_color_flow.h"
#include "ui/settings/settings_rules.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>

namespace tavrimex {

// The accent colour dialog over its flow.
class PrimaryColorDialogViewModel : public QObject {
    Q_OBJECT
    // Colours as 0xRRGGBB: the picker works in opaque colours.
    Q_PROPERTY(int currentColor READ currentColor NOTIFY colorChanged)
    Q_PROPERTY(QString currentHex READ currentHex NOTIFY colorChanged)
    Q_PROPERTY(bool dynamicChecked READ dynamicChecked NOTIFY colorChanged)
    Q_PROPERTY(QVariantList swatches READ swatches CONSTANT)

public:
    PrimaryColorDialogViewModel(SettingsNotifier& settings, std::optional<ArgbColor> systemAccent,
                                QObject* parent = nullptr);
    ~PrimaryColorDialogViewModel() override;

    int currentColor() const { return rgbOf(m_dialog.currentColor()); }
    QString currentHex() const { return hexOfColor(m_dialog.currentColor()); }
    bool dynamicChecked() const { return m_dialog.dynamicChecked(); }
    QVariantList swatches() const;

    // Stored opaque.
    Q_INVOKABLE void pick(int rgb);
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
