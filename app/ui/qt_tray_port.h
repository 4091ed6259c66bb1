#pragma once

#include "core/desktop/tray_port.h"

#include <QString>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace tavrimex {

// The TrayPort over QSystemTrayIcon and a QMenu. Asset paths are taken relative to the
// assets folder given at construction (the app's data folder).
class QtTrayPort final : public TrayPort {
    Q_OBJECT
public:
    explicit QtTrayPort(QString dataFolder, QObject* parent = nullptr);
    ~QtTrayPort() override;

    bool isAvailable() const override;
    void setIcon(const QString& assetPath) override;
    void setMenu(const QList<TrayMenuItem>& items) override;
    void setToolTip(const QString& text) override;
    void popUpMenu() override;
    void remove() override;
    bool isShown() const override;

    // The menu as built, for the app's own checks and tests.
    QMenu* menu() const { return m_menu.get(); }
    // Triggers the menu item with the key as a click on it would; false when there is none.
    bool triggerMenuItem(const QString& key);
    // The icon shown; null before the first setIcon and after remove().
    QIcon icon() const;

private:
    QString m_dataFolder;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

} // namespace tavrimex
