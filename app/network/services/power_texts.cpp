/*
 * Maps power actions, history reason codes and device types to translated text. The functions keep
 * no state and read from the Translations passed in, so the caller decides the language with each
 * call. The three action functions have the same shape but draw on different groups of texts:
 * plain labels, notices of a received command, and notices of a failed one. An action outside the
 * enum gives an empty string, whereas an unknown reason code comes back unchanged.
 */
#include "network/services/power_texts.h"

#include "translations.h"

namespace tavrimex {

QString powerActionLabel(const Translations& texts, PowerAction action) {
    const auto& t = texts.powerTab().actions();
    // Has no default branch, so that compilers which check enum switches can warn when a new
    // action lacks a label. The two switches below follow the same pattern and need the same new
    // case.
    switch (action) {
    case PowerAction::wake:
        return t.wake();
    case PowerAction::sleep:
        return t.sleep();
    case PowerAction::lock:
        return t.lock();
    case PowerAction::displayOn:
        return t.displayOn();
    case PowerAction::displayOff:
        return t.displayOff();
    case PowerAction::restart:
        return t.restart();
    case PowerAction::shutdown:
        return t.shutdown();
    case PowerAction::logout:
        return t.logout();
    case PowerAction::keepAwake:
        return t.keepAwake();
    case PowerAction::keepAwakeStop:
        return t.keepAwakeStop();
    }
    // Reached only by a value that names no enumerator, such as one cast from an unexpected
    // integer.
    return QString();
}

// The device name is inserted by the translation itself, so each language can place it where its
// grammar needs it.
QString commandReceivedText(const Translations& texts, PowerAction action, const QString& device) {
    const auto& t = texts.powerActions().received();
    switch (action) {
    case PowerAction::wake:
        return t.wake(device);
    case PowerAction::sleep:
        return t.sleep(device);
    case PowerAction::lock:
        return t.lock(device);
    case PowerAction::displayOn:
        return t.displayOn(device);
    case PowerAction::displayOff:
        return t.displayOff(device);
    case PowerAction::restart:
        return t.restart(device);
    case PowerAction::shutdown:
        return t.shutdown(device);
    case PowerAction::logout:
        return t.logout(device);
    case PowerAction::keepAwake:
        return t.keepAwake(device);
    case PowerAction::keepAwakeStop:
        return t.keepAwakeStop(device);
    }
    return QString();
}

// The error text is passed through as given; only the sentence around it is translated.
QString commandFailedText(const Translations& texts, PowerAction action, const QString& device,
                          const QString& error) {
    const auto& t = texts.notifications().failed();
    switch (action) {
    case PowerAction::wake:
        return t.wake(device, error);
    case PowerAction::sleep:
        return t.sleep(device, error);
    case PowerAction::lock:
        return t.lock(device, error);
    case PowerAction::displayOn:
        return t.displayOn(device, error);
    case PowerAction::displayOff:
        return t.displayOff(device, error);
    case PowerAction::restart:
        return t.restart(device, error);
    case PowerAction::shutdown:
        return t.shutdown(device, error);
    case PowerAction::logout:
        return t.logout(device, error);
    case PowerAction::keepAwake:
        return t.keepAwake(device, error);
    case PowerAction::keepAwakeStop:
        return t.keepAwakeStop(device, error);
    }
    return QString();
}

// Codes are compared exactly and with case: "no-permission" gives the noPermission() text, while
// "No-Permission" matches nothing and is returned as it is. A new code needs its own branch here
// to be translated.
QString historyReasonText(const Translations& texts, const QString& code) {
    const auto& t = texts.historyTab().reasons();
    if (code == QLatin1String("malformed"))
        return t.malformed();
    if (code == QLatin1String("action-mismatch"))
        return t.actionMismatch();
    if (code == QLatin1String("not-paired"))
        return t.notPaired();
    if (code == QLatin1String("no-permission"))
        return t.noPermission();
    if (code == QLatin1String("invalid-display-state"))
        return t.invalidDisplayState();
    if (code == QLatin1String("invalid-state"))
        return t.invalidState();
    if (code == QLatin1String("invalid-duration"))
        return t.invalidDuration();
    if (code == QLatin1String("too-many-requests"))
        return t.tooManyRequests();
    if (code == QLatin1String("unsupported"))
        return t.unsupported();
    if (code == QLatin1String("invalid-request"))
        return t.invalidRequest();
    if (code == QLatin1String("unreachable"))
        return t.unreachable();
    if (code == QLatin1String("request-failed"))
        return t.requestFailed();
    if (code == QLatin1String("server-error"))
        return t.serverError();
    // An unknown code stays visible instead of turning into a blank, and an empty code stays
    // empty.
    return code;
}

QString deviceTypeLabel(const Translations& texts, DeviceType type) {
    // The enum's integer value is the lookup key, so renumbering DeviceType would also require
    // changing the keys of the label table.
    return texts.deviceTypeLabels().value(int(type));
}

} // namespace tavrimex
