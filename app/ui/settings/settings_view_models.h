#pragma once

#include "core/async/lifetime_token.h"
#include "ui/settings/network_settings_flow.h"
#include "ui/settings/primary_color_flow.h"
#include "ui/settings/settings_page_flow.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>

namespace tavrimex {

class PowerHistoryNotifier;

// A colour's red, green and blue as QML reads it (0xRRGGBB, a plain int); its alpha is dropped.
constexpr int rgbOf(ArgbColor color) {
    return int(color.value & 0xFFFFFFu);
}

// The QObjects the screens bind to, each over one flow object; a command starts its flow
// and the flow's lifetime token keeps a closed screen from being resumed into.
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
    // The accent as 0xRRGGBB: the page shows it opaque.
    Q_PROPERTY(int accentColor READ accentColor NOTIFY settingsChanged)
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
    Q_PROPERTY(int wolIcon READ wolIcon NOTIFY wakeOnLanChanged)
    Q_PROPERTY(QString wolIconFont READ wolIconFont NOTIFY wakeOnLanChanged)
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
    int accentColor() const { return rgbOf(m_page->accentColor(m_systemAccent)); }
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
    int wolIcon() const { return int(m_page->wakeOnLanCard().icon); }
    QString wolIconFont() const;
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

// The network settings dialog: three texts and three switches, as typed; OK stores them.
class NetworkSettingsDialogViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString port READ port WRITE setPort NOTIFY fieldsChanged)
    Q_PROPERTY(QString multicast READ multicast WRITE setMulticast NOTIFY fieldsChanged)
    Q_PROPERTY(QString ipRange READ ipRange WRITE setIpRange NOTIFY fieldsChanged)
    Q_PROPERTY(bool multicastScan READ multicastScan WRITE setMulticastScan NOTIFY fieldsChanged)
    Q_PROPERTY(bool mdnsScan READ mdnsScan WRITE setMdnsScan NOTIFY fieldsChanged)
    Q_PROPERTY(bool fullNetScan READ fullNetScan WRITE setFullNetScan NOTIFY fieldsChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

public:
    // `stored` runs once OK has stored every value, also when the dialog has been closed
    // meanwhile (the server must restart with what was stored).
    NetworkSettingsDialogViewModel(SettingsNotifier& settings, TextSource texts, SettingsPagePorts backend,
                                   ToastFn errorToast, std::function<void(int port)> stored,
                                   QObject* parent = nullptr);
    ~NetworkSettingsDialogViewModel() override;

    NetworkSettingsFlow& flows() { return m_dialog; }

    QString port() const { return m_dialog.fields.port; }
    QString multicast() const { return m_dialog.fields.multicast; }
    QString ipRange() const { return m_dialog.fields.ipRange; }
    bool multicastScan() const { return m_dialog.fields.multicastScan; }
    bool mdnsScan() const { return m_dialog.fields.mdnsScan; }
    bool fullNetScan() const { return m_dialog.fields.fullNetScan; }
    bool saving() const { return m_saving; }
    void setPort(const QString& text);
    void setMulticast(const QString& text);
    void setIpRange(const QString& text);
    void setMulticastScan(bool on);
    void setMdnsScan(bool on);
    void setFullNetScan(bool on);

    // OK (or Enter in a field); a second press while the first runs does nothing. Ends with
    // saved(port) while this model lives.
    Q_INVOKABLE void save();
    // The firewall link: the texts as typed. Windows answers in its elevated window; a system
    // without the step says so in a toast.
    Q_INVOKABLE void updateFirewallRules();
    // The end of save(), from its task.
    void saveEnded(int port);

signals:
    void fieldsChanged();
    void savingChanged();
    void saved(int port);
    void firewallAnswered(bool ok, const QString& reason);

private:
    template <typename T> void setField(T NetworkDialogFields::*field, const T& value);

    NetworkSettingsFlow m_dialog;
    bool m_saving = false;
    LifetimeToken m_alive;
};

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
