/*
 * Connects the accent colour dialog to its flow. Any change of the settings state is passed on as
 * colorChanged, so the properties are read again from the store, while each command starts a store
 * write as a detached task and returns without waiting for it.
 */
#include "ui/settings/primary_color_dialog_view_model.h"

#include "core/async/detach.h"
#include "core/settings/settings_notifier.h"

namespace tavrimex {

PrimaryColorDialogViewModel::PrimaryColorDialogViewModel(SettingsNotifier& settings,
                                                         std::optional<ArgbColor> systemAccent,
                                                         QObject* parent)
    : QObject(parent), m_dialog(settings, systemAccent) {
    connect(&settings, &StateHolder::changed, this, &PrimaryColorDialogViewModel::colorChanged);
}

PrimaryColorDialogViewModel::~PrimaryColorDialogViewModel() = default;

QVariantList PrimaryColorDialogViewModel::swatches() const {
    QVariantList out;
    for (const ArgbColor& color : accentSwatches()) {
        out << opaqueColor(color);
    }
    return out;
}

void PrimaryColorDialogViewModel::pick(const QColor& color) {
    // Rounds first, then clamps to a byte: 0.5 gives 127.5 and so 128, and 1.2 gives 306 and so
    // 255.
    const auto channel = [](float value) { return quint32(qBound(0, qRound(value * 255.0f), 255)); };
    const QColor rgb = color.toRgb();
    detach(m_dialog.pick(ArgbColor{0xFF000000u | channel(rgb.redF()) << 16 | channel(rgb.greenF()) << 8 |
                                   channel(rgb.blueF())}));
}
bool PrimaryColorDialogViewModel::pickHex(const QString& text) {
    // Parsed before anything starts, so the answer is immediate; true means the write was started,
    // not that it finished.
    const std::optional<ArgbColor> color = colorFromHex(text);
    if (!color) {
        return false;
    }
    detach(m_dialog.pick(*color));
    return true;
}
void PrimaryColorDialogViewModel::toggleDynamic() {
    detach(m_dialog.toggleDynamic());
}
void PrimaryColorDialogViewModel::cancel() {
    detach(m_dialog.cancel());
}

} // namespace tavrimex
