#include "ui/shell/about_view_model.h"

#include "translations.h"
#include "ui/shell/app_icon.h"

namespace tavrimex {

AboutViewModel::AboutViewModel(AboutSources sources, QObject* parent)
    : QObject(parent), m_sources(std::move(sources)), m_licences(shippedLicences()) {}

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
    const QDate today = m_sources.today ? m_sources.today() : QDate::currentDate();
    return QStringLiteral("\u00A9 %1 %2").arg(today.year()).arg(m_sources.config.makerName);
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
    emit textsChanged();
}

void AboutViewModel::open(const QUrl& url) const {
    if (m_sources.openUrl && url.isValid()) {
        m_sources.openUrl(url);
    }
}

} // namespace tavrimex
