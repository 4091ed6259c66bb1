#include "ui/shell/about_config.h"

#ifndef TAVRIMEX_VERSION
#error "TAVRIMEX_VERSION must be defined by the build (the project's version)"
#endif

namespace tavrimex {

AboutConfig defaultAboutConfig() {
    return AboutConfig{
        QStringLiteral("Kestro"),
        QUrl(QStringLiteral("https://kestro.com/tavrimex")),
        QUrl(QStringLiteral("https://kestro.com/tavrimex/terms")),
        QUrl(QStringLiteral("https://kestro.com/tavrimex/privacy")),
    };
}

QString buildVersion() {
    // Taken from the build, not from QCoreApplication: the about page may be built before
    // the application's version is set, and the two must never disagree.
    return QStringLiteral(TAVRIMEX_VERSION);
}

} // namespace tavrimex
