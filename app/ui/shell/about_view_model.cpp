/*
 * Supplies the about page's texts and links from the ports it is given. The year is cached by
 * readCalendar(), which also arms a timer for the next day; when that fires, refresh() reads the
 * calendar again, retranslates the licences and signals the page, so the cycle renews itself.
 */
#include "ui/shell/about_view_model.h"

#include "translations.h"
#include "ui/shell/app_icon.h"

#include <QDateTime>

#include <algorithm>

namespace tavrimex {

std::chrono::milliseconds AboutPorts::defaultUntilNextDay() {
    const QDateTime now = QDateTime::currentDateTime();
    // At 23:59:30 this gives 30000 + 1000 = 31000 ms; the clamp keeps the wait at one second or
    // more.
    const QDateTime tomorrow(now.date().addDays(1), QTime(0, 0));
    // A second past midnight, so the date read then is the new one.
    return std::chrono::milliseconds(std::max<qint64>(now.msecsTo(tomorrow), 0) + 1000);
}

// m_sources must be initialised before m_licences, which takes its text source from it.
AboutViewModel::AboutViewModel(AboutPorts sources, QObject* parent)
    : QObject(parent), m_sources(std::move(sources)), m_licences(shippedLicences(), m_sources.texts) {
    m_dayTurn.setSingleShot(true);
    connect(&m_dayTurn, &QTimer::timeout, this, &AboutViewModel::refresh);
    readCalendar();
}

void AboutViewModel::readCalendar() {
    const QDate today = m_sources.today ? m_sources.today() : QDate::currentDate();
    m_year = today.year();
    if (m_sources.untilNextDay) {
        // Restarting replaces a pending timeout, so repeated refreshes leave one timer running.
        m_dayTurn.start(m_sources.untilNextDay());
    }
}

QString AboutViewModel::appName() const {
    return m_sources.texts ? m_sources.texts().text(u"appName") : QString();
}

QString AboutViewModel::versionLine() const {
    if (m_sources.version.isEmpty() || !m_sources.texts) {
        return {};
    }
    return m_sources.texts().text(u"aboutTab.version", {{QStringLiteral("version"), m_sources.version}});
}

QString AboutViewModel::copyrightLine() const {
    return QStringLiteral("\u00A9 %1 %2").arg(m_year).arg(m_sources.config.makerName);
}

QString AboutViewModel::iconAsset(double devicePixelRatio) const {
    return appIconAsset(devicePixelRatio);
}

void AboutViewModel::openHomePage() const {
    open(m_sources.config.homePage);
}

void AboutViewModel::openTermsOfUse() const {
    open(m_sources.config.termsOfUse);
}

void AboutViewModel::openPrivacyPolicy() const {
    open(m_sources.config.privacyPolicy);
}

void AboutViewModel::refresh() {
    readCalendar();
    m_licences.retranslate();
    emit textsChanged();
}

void AboutViewModel::open(const QUrl& url) const {
    if (m_sources.openUrl && url.isValid()) {
        m_sources.openUrl(url);
    }
}

} // namespace tavrimex
