/*
 * Declares the bindable surface of the settings page and the primary colour dialog. Values flow
 * out through read-only properties and changes come in through the invokable commands, so a screen
 * never sets a property directly. The settings object is shared with the flows and must outlive
 * both view models, which own their flow objects.
 */
#pragma once

#include "core/async/lifetime_token.h"
#include "ui/viewmodels/settings/settings_flows.h"

#include <QObject>
#include <QString>

#include <memory>

namespace tavrimex {

// The QObjects the screens bind to, each over one flow object; a command starts its flow
// and the flow's lifetime token keeps a closed screen from being resumed into.
class SettingsPageViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY settingsChanged)
    Q_PROPERTY(int port READ port NOTIFY settingsChanged)
    Q_PROPERTY(int historyDepth READ historyDepth NOTIFY settingsChanged)
    Q_PROPERTY(int themeMode READ themeMode NOTIFY settingsChanged)
    Q_PROPERTY(QString themeSubtitle READ themeSubtitle NOTIFY settingsChanged)
    Q_PROPERTY(QString accentSubtitle READ accentSubtitle NOTIFY settingsChanged)
    Q_PROPERTY(quint32 accentColor READ accentColor NOTIFY settingsChanged)
    Q_PROPERTY(QString wolState READ wolState NOTIFY wakeOnLanChanged)
    Q_PROPERTY(QString wolTitle READ wolTitle NOTIFY wakeOnLanChanged)
    Q_PROPERTY(QString wolMessage READ wolMessage NOTIFY wakeOnLanChanged)
    Q_PROPERTY(bool wolPending READ wolPending NOTIFY wakeOnLanChanged)

public:
    // Builds the page, connects to the settings' change signal and starts a first wake-on-LAN
    // check, so the callbacks in the backend must be usable by then.
    SettingsPageViewModel(SettingsNotifier& settings, TextSource texts, SettingsPageBackend backend,
                          TextInputDialogFn textInput, ToastFn errorToast,
                          std::optional<ArgbColor> systemAccent, QObject* parent = nullptr);
    ~SettingsPageViewModel() override;

    // The reference is valid only as long as this view model, which owns the page.
    SettingsPage& flows() { return *m_page; }

    QString deviceName() const;
    int port() const;
    int historyDepth() const;
    int themeMode() const;
    QString themeSubtitle() const { return m_page->themeSubtitle(); }
    QString accentSubtitle() const { return m_page->accentSubtitle(); }
    // Combines the stored colour with the system accent given at construction; a later change of
    // the system accent is not seen here.
    quint32 accentColor() const { return m_page->accentColor(m_systemAccent).value; }
    // State, title, message and pending flag are each read from the card anew, so they agree once
    // wakeOnLanChanged has been handled.
    QString wolState() const { return m_page->wakeOnLanCard().state; }
    QString wolTitle() const;
    QString wolMessage() const;
    bool wolPending() const { return m_page->wakeOnLanCard().pending; }

    Q_INVOKABLE void editDeviceName();
    Q_INVOKABLE void editHistoryDepth();
    // 0 system, 1 light, 2 dark, the order of AppThemeMode.
    Q_INVOKABLE void selectThemeMode(int mode);
    Q_INVOKABLE void cycleThemeMode();
    Q_INVOKABLE void setWakeOnLan(bool on);
    Q_INVOKABLE void setAutostart(bool on);
    // May be called again while a check is running; the page then keeps only the newest answer.
    Q_INVOKABLE void checkWakeOnLan();

signals:
    // Sent on any change of the settings, so a property may be announced although its own value is
    // the same.
    void settingsChanged();
    // Sent twice for each check: when it starts and, if this object still exists, when it has
    // ended.
    void wakeOnLanChanged();

private:
    // Has to stay declared before m_texts, because the constructor copies the texts into the page
    // before moving them.
    std::unique_ptr<SettingsPage> m_page;
    TextSource m_texts;
    std::optional<ArgbColor> m_systemAccent;
    // Declared last and so destroyed first: its watches end before the page and the texts go away.
    LifetimeToken m_alive;
};

// Shows the colour as it is stored, not a draft: each pick takes effect at once and cancel() puts
// the opening colour back.
class PrimaryColorDialogViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(quint32 currentColor READ currentColor NOTIFY colorChanged)
    Q_PROPERTY(bool dynamicChecked READ dynamicChecked NOTIFY colorChanged)

public:
    PrimaryColorDialogViewModel(SettingsNotifier& settings, std::optional<ArgbColor> systemAccent,
                                QObject* parent = nullptr);
    ~PrimaryColorDialogViewModel() override;

    quint32 currentColor() const { return m_dialog.currentColor().value; }
    bool dynamicChecked() const { return m_dialog.dynamicChecked(); }

    // Takes the colour as one 32-bit ARGB number, the same form currentColor() returns.
    Q_INVOKABLE void pick(quint32 argb);
    Q_INVOKABLE void toggleDynamic();
    Q_INVOKABLE void cancel();

signals:
    void colorChanged();

private:
    // Held by value, so the colour that cancel() restores is the one stored when this view model
    // was created.
    PrimaryColorDialog m_dialog;
};

} // namespace tavrimex
