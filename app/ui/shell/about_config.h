#pragma once

#include <QString>
#include <QUrl>

namespace tavrimex {

// The maker's details the about page links to. Fixed in the application (the user cannot
// change them), kept here rather than in the screens so a rebrand touches one place.
struct AboutConfig {
    QString makerName;
    QUrl homePage;
    QUrl termsOfUse;
    QUrl privacyPolicy;

    // The web address as the link button shows it: the home page's host name.
    QString displayedAddress() const { return homePage.host(); }

    bool operator==(const AboutConfig&) const = default;
};

// The values this build ships.
AboutConfig defaultAboutConfig();

// The application's version as the build system knows it.
QString buildVersion();

} // namespace tavrimex
