#pragma once

#include "core/async/lifetime_token.h"
#include "ui/devices/devices_ports.h"
#include "ui/shared/text_source.h"

#include <QObject>

#include <QCoroTask>

#include <memory>

namespace tavrimex {

struct ServerState;
template <typename T> class ValueHolder;
// serverProvider's value as the page reads it (NetworkServices::serverState()).
using ServerStateValue = ValueHolder<std::optional<ServerState>>;

inline constexpr int kPairingPageTitleBarHeight = 56;
inline constexpr int kPairingPageRoomyMinContent = 550;
// Hex digits of the fingerprint shown beside the address, in groups of four.
inline constexpr int kShownFingerprintDigits = 16;

// "ab12 cd34 ef56 7890 …": the first 16 hex digits of a fingerprint in groups of four, so
// that two devices claiming the same name can be told apart at a glance.
QString shortFingerprint(const QString& fingerprint);

// The pairing request page over the server's waiting request (ServerState::pairCandidate).
// Approve, Decline and every other close answer the request at most once; Advanced edits
// the candidate, and that edit is what an approval stores. A failed store keeps the page
// open with the request unanswered; a request that is no longer waiting stores nothing.
class PairingRequestViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString displayName READ displayName NOTIFY candidateChanged)
    Q_PROPERTY(QString address READ address NOTIFY candidateChanged)
    Q_PROPERTY(QString fingerprint READ fingerprint NOTIFY candidateChanged)
    Q_PROPERTY(int deviceType READ deviceType NOTIFY candidateChanged)
    // This computer's own short fingerprint, for a person to compare with what the requester
    // shows of itself; empty when it is not known.
    Q_PROPERTY(QString ownFingerprint READ ownFingerprint CONSTANT)
    Q_PROPERTY(bool compact READ compact NOTIFY layoutChanged)
    Q_PROPERTY(int availableHeight READ availableHeight WRITE setAvailableHeight NOTIFY layoutChanged)
    // Which control takes the keyboard focus when the page opens. Always none: a key press
    // meant for another window must never approve a pairing.
    Q_PROPERTY(FocusTarget initialFocus READ initialFocus CONSTANT)
    Q_PROPERTY(bool waiting READ waiting NOTIFY waitingChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorChanged)
    // What the page says under its buttons: the last error, else that the request is no
    // longer waiting (so a person learns it before pressing Approve), else nothing.
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)

public:
    enum class FocusTarget { none, approve, decline };
    Q_ENUM(FocusTarget)

    // Binds to the request waiting in `serverState` now; the holder must outlive this.
    PairingRequestViewModel(const ServerStateValue& serverState, DevicesDialogPorts dialogs,
                            DevicesNetworkPorts network, TextSource texts, QObject* parent = nullptr);
    ~PairingRequestViewModel() override;

    const std::optional<FavoriteDevice>& candidate() const { return m_candidate; }
    QString displayName() const;
    QString address() const;
    QString fingerprint() const;
    int deviceType() const;
    QString ownFingerprint() const { return m_ownFingerprint; }
    bool compact() const;
    int availableHeight() const { return m_availableHeight; }
    void setAvailableHeight(int height);
    FocusTarget initialFocus() const { return FocusTarget::none; }
    // The request this page was opened for still waits for an answer.
    bool waiting() const { return m_waiting; }
    bool busy() const { return m_busy; }
    bool answered() const { return m_answered; }
    QString errorText() const { return m_error; }
    QString statusText() const;

    Q_INVOKABLE void editPermissions() { (void)editPermissionsFlow(); }
    Q_INVOKABLE void approve() { (void)approveFlow(); }
    Q_INVOKABLE void decline() { (void)declineFlow(); }
    // Back control, Escape or any other removal of the page: declines unless answered.
    Q_INVOKABLE void dismiss() { (void)dismissFlow(); }

    QCoro::Task<> editPermissionsFlow();
    QCoro::Task<> approveFlow();
    QCoro::Task<> declineFlow();
    QCoro::Task<> dismissFlow();

signals:
    void candidateChanged();
    void layoutChanged();
    void waitingChanged();
    void busyChanged();
    void errorChanged();
    void statusChanged();
    void closeRequested();

private:
    void followServerState();
    void setError(QString text);
    void setBusy(bool busy);
    QString expiredText() const;

    const ServerStateValue& m_serverState;
    DevicesDialogPorts m_dialogs;
    DevicesNetworkPorts m_network;
    TextSource m_texts;
    std::optional<FavoriteDevice> m_candidate;
    QString m_ownFingerprint;
    int m_availableHeight = 0;
    bool m_waiting = false;
    bool m_busy = false;
    bool m_answered = false;
    bool m_dismissed = false;
    QString m_error;
    LifetimeToken m_alive;
};

} // namespace tavrimex
