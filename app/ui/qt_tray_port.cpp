#include "ui/qt_tray_port.h"

#include "core/logging.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <stdexcept>

namespace tavrimex {

namespace {

constexpr const char* kKeyProperty = "tavrimexKey";

// A plain round mark, used only when no icon file of the app can be read, so the user
// still gets an icon to click instead of none.
QIcon fallbackIcon() {
    QPixmap pixmap(36, 36);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xE6, 0x4A, 0x19));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(3, 3, 30, 30);
    return QIcon(pixmap);
}

} // namespace

QtTrayPort::QtTrayPort(QString dataFolder, QObject* parent)
    : TrayPort(parent), m_dataFolder(std::move(dataFolder)), m_menu(std::make_unique<QMenu>()) {}

QtTrayPort::~QtTrayPort() = default;

bool QtTrayPort::isAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtTrayPort::setIcon(const QString& assetPath) {
    QIcon icon;
    for (const QString& candidate : {assetPath, QStringLiteral("assets/img/app_icon.ico")}) {
        const QString path = QDir(m_dataFolder).filePath(candidate);
        if (QFileInfo::exists(path)) {
            icon = QIcon(path);
            if (!icon.availableSizes().isEmpty()) {
                break;
            }
        }
    }
    if (icon.availableSizes().isEmpty()) {
        icon = fallbackIcon();
    }
    if (!m_icon) {
        m_icon = std::make_unique<QSystemTrayIcon>();
        connect(m_icon.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger) {
                        emit leftButtonDown();
                    } else if (reason == QSystemTrayIcon::Context) {
                        emit rightButtonDown();
                    }
                });
    }
    icon.setIsMask(true); // a template image: the panel may tint it
    m_icon->setIcon(icon);
    m_icon->setContextMenu(m_menu.get());
    m_icon->show();
    // Whether a notification area really took the icon is the desktop's business; this line
    // marks the request, so a missing icon can be told apart from a tray set-up that never ran.
    qCInfo(lcTrayHelper) << "Tray icon shown";
}

void QtTrayPort::setMenu(const QList<TrayMenuItem>& items) {
    m_menu->clear();
    for (const TrayMenuItem& item : items) {
        QAction* action = m_menu->addAction(item.label);
        action->setProperty(kKeyProperty, item.key);
        action->setEnabled(true);
        const QString key = item.key;
        connect(action, &QAction::triggered, this, [this, key] { emit menuItemClicked(key); });
    }
}

void QtTrayPort::setToolTip(const QString& text) {
    if (!m_icon) {
        throw std::runtime_error("no tray icon to set a tooltip on");
    }
    m_icon->setToolTip(text);
}

void QtTrayPort::popUpMenu() {
    // Panels that show the context menu themselves on a right click have done so already.
    if (m_menu->isVisible() || m_menu->isEmpty()) {
        return;
    }
    m_menu->popup(QCursor::pos());
}

void QtTrayPort::remove() {
    if (m_icon) {
        m_icon->hide();
        m_icon.reset();
    }
}

QIcon QtTrayPort::icon() const {
    return m_icon ? m_icon->icon() : QIcon();
}

bool QtTrayPort::isShown() const {
    return m_icon && m_icon->isVisible();
}

bool QtTrayPort::triggerMenuItem(const QString& key) {
    for (QAction* action : m_menu->actions()) {
        if (action->property(kKeyProperty).toString() == key) {
            action->trigger();
            return true;
        }
    }
    return false;
}

} // namespace tavrimex
