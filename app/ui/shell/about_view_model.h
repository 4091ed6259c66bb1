#pragma once

#include "ui/shell/about_config.h"
#include "ui/shell/licence_list_model.h"
#include "ui/shell/shell_ports.h"

#include <QDate>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QtQmlIntegration/qqmlintegration.h>

#include <chrono>
#include <functional>

namespace tavrimex {

// What the about page reads and what it needs to act.
struct AboutPorts {
    AboutConfig config = defaultAboutConfig();
    // Empty while unknown: the version line then stays empty.
    QString version = buildVersion();
    ShellTextSource texts;
    // Today, read when the page is shown and when the day turns, so the year follows the
    // calendar while the app runs.
    std::function<QDate()> today = [] { return QDate::currentDate(); };
    // How long until the next day begins (local time).
    std::function<std::chrono::milliseconds()> untilNextDay = defaultUntilNextDay;

    static std::chrono::milliseconds defaultUntilNextDay();
    // Hands an address to the system's URL handler; its outcome is ignored.
    std::function<void(QUrl)> openUrl;
};

// The about page: the name, the version line, the maker's links and the licence list.
class AboutViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the UI context")

    Q_PROPERTY(QString appName READ appName NOTIFY textsChanged)
    Q_PROPERTY(QString versionLine READ versionLine NOTIFY textsChanged)
    Q_PROPERTY(QString makerAddress READ makerAddress CONSTANT)
    Q_PROPERTY(QString copyrightLine READ copyrightLine NOTIFY textsChanged)
    Q_PROPERTY(QAbstractItemModel* licences READ licences CONSTANT)

public:
    explicit AboutViewModel(AboutPorts sources, QObject* parent = nullptr);

    QString appName() const;
    QString versionLine() const;
    QString makerAddress() const { return m_sources.config.displayedAddress(); }
    QString copyrightLine() const;
    QAbstractItemModel* licences() { return &m_licences; }
    const LicenceListModel& licenceModel() const { return m_licences; }
    // The full licence texts of a row of the licence list, by paragraph.
    Q_INVOKABLE QStringList licenceText(int row) const { return m_licences.paragraphs(row); }

    // The icon file for the screen's pixel ratio.
    Q_INVOKABLE QString iconAsset(double devicePixelRatio) const;
    Q_INVOKABLE void openHomePage() const;
    Q_INVOKABLE void openTermsOfUse() const;
    Q_INVOKABLE void openPrivacyPolicy() const;
    // The language changed, or the page is shown again (the year may have turned): reads
    // the calendar again and tells the page.
    Q_INVOKABLE void refresh();
    // Replaces the calendar the copyright year is read from (the window tests set the date).
    void setToday(std::function<QDate()> today) { m_sources.today = std::move(today); }

signals:
    void textsChanged();

private:
    void open(const QUrl& url) const;
    void readCalendar();

    AboutPorts m_sources;
    LicenceListModel m_licences;
    int m_year = 0;
    // Fires as the next day begins.
    QTimer m_dayTurn;
};

} // namespace tavrimex
