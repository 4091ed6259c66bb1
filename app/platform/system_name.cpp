#include "platform/system_name.h"

#include <QSysInfo>

namespace tavrimex {

QString operatingSystemName() {
#if defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("Linux");
#else
    return QSysInfo::productType();
#endif
}

QString operatingSystemVersion() {
    // Qt reads /etc/os-release (or /usr/lib/os-release) for this on Linux.
    return QSysInfo::prettyProductName();
}

} // namespace tavrimex
