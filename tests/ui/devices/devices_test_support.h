#pragma once

#include "../power/power_test_support.h"
#include "core/favorites/favorites_notifier.h"
#include "core/persistence/persistence_service.h"
#include "core/persistence/settings_store.h"
#include "core/settings/settings_notifier.h"
#include "temp_settings_dir.h"
#include "translations.h"
#include "ui/devices/devices_ports.h"
#include "ui/shared/power_sources.h"
#include "ui/shared/text_source.h"

#include <QStringList>

#include <deque>
#include <memory>

namespace tavrimex::test {

// Dialogs that answer from scripts and record what was asked; toasts are recorded.
struct ScriptedDialogs {
    std::deque<std::optional<bool>> confirmAnswers;
    std::deque<std::optional<QString>> textAnswers;
    std::deque<std::optional<FavoriteDevice>> allowedActionsAnswers;
    QStringList asked;
    QStringList infoToasts;
    QStringList errorToasts;

    DevicesDialogPorts ports();
};

// The network side as a recording fake: every call is one line in `calls`.
struct RecordingNetwork {
    QStringList calls;
    std::optional<Device> listed;      // what findDeviceByFingerprint finds
    bool recheckAnswers = false;       // recheckDevice's answer
    std::optional<Device> probeAnswer; // what probeInfo yields
    bool holdProbe = false;            // probeInfo waits until releaseProbe()
    bool restartFails = false;
    bool answerFails = false;
    PairingAnswerResult answerResult = PairingAnswerResult::answered;
    std::vector<std::pair<bool, FavoriteDevice>> answers;
    std::shared_ptr<bool> probeReleased = std::make_shared<bool>(false);

    void releaseProbe() { *probeReleased = true; }
    DevicesNetworkPorts ports();
};

// Real favourites and settings over a temporary store, followed by the power sources.
class DevicesFixture : public SettingsDirTest {
protected:
    DevicesFixture();
    void addFavorites(const QStringList& aliases);
    QStringList favoriteAliases() const;
    TextSource texts() {
        return [this]() -> const Translations& { return english; };
    }

    Translations english;
    std::shared_ptr<SettingsStore> store;
    FavoritesNotifier favorites;
    SettingsNotifier settings;
    PowerSources sources;
    ScriptedDialogs dialogs;
    RecordingNetwork network;
};

} // namespace tavrimex::test
