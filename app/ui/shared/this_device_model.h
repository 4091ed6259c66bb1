#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace tavrimex {

// This computer as the screens describe it (thisDeviceProvider): its first address, the
// running server's port and alias, its certificate hash and model. The description is
// composed from several holders (server, network state, identity); `changed` is sent once
// per change of the composed value, whichever holder moved.
class ThisDeviceModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through UiContext.thisDevice")
    Q_PROPERTY(QString ip READ ip NOTIFY changed)
    Q_PROPERTY(int port READ port NOTIFY changed)
    Q_PROPERTY(QString alias READ alias NOTIFY changed)
    Q_PROPERTY(QString fingerprint READ fingerprint NOTIFY changed)
    Q_PROPERTY(QString deviceModel READ deviceModel NOTIFY changed)
public:
    struct Description {
        QString ip = QStringLiteral("-");
        int port = -1;
        QString alias = QStringLiteral("-");
        QString fingerprint;
        QString deviceModel;

        bool operator==(const Description&) const = default;
    };
    using Reader = std::function<Description()>;

    explicit ThisDeviceModel(Reader reader = {}, QObject* parent = nullptr);

    // One of the holders behind the description changed: read it again.
    void refresh();

    const Description& description() const { return m_value; }
    QString ip() const { return m_value.ip; }
    int port() const { return m_value.port; }
    QString alias() const { return m_value.alias; }
    QString fingerprint() const { return m_value.fingerprint; }
    QString deviceModel() const { return m_value.deviceModel; }

signals:
    void changed();

private:
    Reader m_reader;
    Description m_value;
};

} // namespace tavrimex
