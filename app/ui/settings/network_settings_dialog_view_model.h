#pragma once

#include "core/async/lifetime_token.h"
#include "ui/settings/network_settings_flow.h"

#include <QObject>
#include <QString>

#include <functional>

namespace tavrimex {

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

} // namespace tavrimex
