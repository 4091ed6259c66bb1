#pragma once

#include "core/async/lifetime_token.h"
#include "ui/settings/settings_page_flow.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tavrimex {

class PowerHistoryNotifier;

// The settings page's QObject, over its flow object; a command starts its flow and the
// flow's lifetime token keeps a closed screen from being resumed into.
class SettingsPageViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY settingsChanged)
    Q_PROPERTY(int port READ port NOTIFY settingsChanged)
    Q_PROPERTY(int historyDepth READ historyDepth NOTIFY settingsChanged)
    // The depth as the row shows it: in the language's own digits, like the history's dates.
    Q_PROPERTY(QString historyDepthText READ historyDepthText NOTIFY settingsChanged)
    Q_PROPERTY(ThemeMode themeMode READ themeMode NOTIFY settingsChanged)
    Q_PROPERTY(QString themeSubtitle READ themeSubtitle NOTIFY settingsChanged)
    Q_PROPERTY(QString accentSubtitle READ accentSubtitle NOTIFY settingsChanged)
    // The accent, opaque.
    Q_PROPERTY(QColor accentColor READ accentColor NOTIFY settingsChanged)
    Q_PROPERTY(bool confirmPowerActions READ confirmPowerActions NOTIFY settingsChanged)
    Q_PROPERTY(bool allowWakeOnLan READ allowWakeOnLan NOTIFY settingsChanged)
    Q_PROPERTY(bool saveHistory READ saveHistory NOTIFY settingsChanged)
    Q_PROPERTY(bool hideUnpaired READ hideUnpaired NOTIFY settingsChanged)
    Q_PROPERTY(bool blockUnpaired READ blockUnpaired NOTIFY settingsChanged)
    Q_PROPERTY(bool autostart READ autostart NOTIFY settingsChanged)
    Q_PROPERTY(bool closeToTray READ closeToTray NOTIFY settingsChanged)
    Q_PROPERTY(QString languageSubtitle READ languageSubtitle NOTIFY languageChanged)
    Q_PROPERTY(bool historyEmpty READ historyEmpty NOTIFY historyChanged)
    Q_PROPERTY(bool restartNeeded READ restartNeeded NOTIFY restartNeededChanged)
    Q_PROPERTY(QString wolState READ wolState NOTIFY wakeOnLanChanged)
    Q_PROPERTY(QString wolTitle READ wolTitle NOTIFY wakeOnLanChanged)
    Q_PROPERTY(QString wolMessage READ wolMessage NOTIFY wakeOnLanChanged)
    Q_PROPERTY(bool wolPending READ wolPending NOTIFY wakeOnLanChanged)
    Q_PROPERTY(QUrl wolIconSource READ wolIconSource NOTIFY wakeOnLanChanged)
    Q_PROPERTY(QString wolColorRole READ wolColorRole NOTIFY wakeOnLanChanged)

public:
    // AppThemeMode under names the theme row can compare with.
    enum class ThemeMode { System, Light, Dark };
    Q_ENUM(ThemeMode)

    // What the page reads beyond the settings; each may stay unset (tests, component views).
    struct ReadPorts {
        // The own name of the language of a stored tag; empty while its catalogue is not loaded.
        std::function<QString(const QString& tag)> languageName;
        // Only whether it is empty is shown (the clear-history row).
        PowerHistoryNotifier* history = nullptr;
        // A confirmed settings reset happened in this run.
        std::function<bool()> resetDone;
    };

    SettingsPageViewModel(SettingsNotifier& settings, TextSource texts, SettingsPagePorts backend,
                          TextInputDialogFn textInput, ToastFn errorToast,
                          std::optional<ArgbColor> systemAccent, QObject* parent = nullptr);
    ~SettingsPageViewModel() override;

    void setReadPorts(ReadPorts ports);
    SettingsPageFlow& flows() { return *m_page; }

    QString deviceName() const;
    int port() const;
    int historyDepth() const;
    QString historyDepthText() const;
    ThemeMode themeMode() const;
    QString themeSubtitle() const { return m_page->themeSubtitle(); }
    QString accentSubtitle() const { return m_page->accentSubtitle(); }
    QColor accentColor() const { return opaqueColor(m_page->accentColor(m_systemAccent)); }
    bool confirmPowerActions() const { return state().confirmPowerActions; }
    bool allowWakeOnLan() const { return state().allowWakeOnLan; }
    bool saveHistory() const { return state().saveHistory; }
    bool hideUnpaired() const { return state().hideUnpaired; }
    bool blockUnpaired() const { return state().blockUnpaired; }
    bool autostart() const { return state().autostart; }
    bool closeToTray() const { return state().closeToTray; }
    QString languageSubtitle() const;
    bool historyEmpty() const;
    bool restartNeeded() const;
    QString wolState() const { return m_page->wakeOnLanCard().state; }
    QString wolTitle() const;
    QString wolMessage() const;
    bool wolPending() const { return m_page->wakeOnLanCard().pending; }
    QUrl wolIconSource() const;
    QString wolColorRole() const { return m_page->wakeOnLanCard().colorRole; }

    Q_INVOKABLE void editDeviceName();
    Q_INVOKABLE void editHistoryDepth();
    // Anything but the three modes is ignored.
    Q_INVOKABLE void selectThemeMode(tavrimex::SettingsPageViewModel::ThemeMode mode);
    Q_INVOKABLE void cycleThemeMode();
    Q_INVOKABLE void setWakeOnLan(bool on);
    Q_INVOKABLE void setAutostart(bool on);
    Q_INVOKABLE void setConfirmPowerActions(bool on);
    Q_INVOKABLE void setSaveHistory(bool on);
    Q_INVOKABLE void setHideUnpaired(bool on);
    Q_INVOKABLE void setBlockUnpaired(bool on);
    Q_INVOKABLE void setCloseToTray(bool on);
    Q_INVOKABLE void checkWakeOnLan();
    // Reads again what has no signal of its own: whether a reset happened (the network log
    // page, opened from here, does it), the language names once catalogues loaded, and the
    // catalogue texts after a language change.
    Q_INVOKABLE void refresh();

signals:
    void settingsChanged();
    void wakeOnLanChanged();
    void languageChanged();
    void historyChanged();
    void restartNeededChanged();

private:
    const SettingsState& state() const;

    std::unique_ptr<SettingsPageFlow> m_page;
    TextSource m_texts;
    std::optional<ArgbColor> m_systemAccent;
    ReadPorts m_sources;
    bool m_restartNeeded = false;
    LifetimeToken m_alive;
};

} // namespace tavrimex
