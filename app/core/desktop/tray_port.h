#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace tavrimex {

struct TrayMenuItem {
    QString key;
    QString label;
    bool operator==(const TrayMenuItem&) const = default;
};

// The notification-area icon as the tray facility offers it. Operations that can fail
// throw std::exception.
class TrayPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TrayPort() override = default;

    // False where the desktop has no notification area.
    virtual bool isAvailable() const = 0;
    virtual void setIcon(const QString& assetPath) = 0;
    virtual void setMenu(const QList<TrayMenuItem>& items) = 0;
    virtual void setToolTip(const QString& text) = 0;
    virtual void popUpMenu() = 0;
    virtual void remove() = 0;
    virtual bool isShown() const = 0;

signals:
    void leftButtonDown();
    void rightButtonDown();
    void menuItemClicked(const QString& key);
};

} // namespace tavrimex
