#include "network/power/local_power_executor.h"

#include "core/channel/host_channel.h"

namespace tavrimex {

namespace {

// The host method of each action, or nothing for wake.
std::optional<QString> hostMethod(PowerAction action) {
    switch (action) {
    case PowerAction::wake:
        return std::nullopt;
    case PowerAction::sleep:
        return QStringLiteral("sleep");
    case PowerAction::lock:
        return QStringLiteral("lock");
    case PowerAction::displayOn:
    case PowerAction::displayOff:
        return QStringLiteral("setDisplayOn");
    case PowerAction::restart:
        return QStringLiteral("restart");
    case PowerAction::shutdown:
        return QStringLiteral("shutdown");
    case PowerAction::logout:
        return QStringLiteral("logout");
    case PowerAction::keepAwake:
        return QStringLiteral("keepAwake");
    case PowerAction::keepAwakeStop:
        return QStringLiteral("cancelKeepAwake");
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<> LocalPowerExecutor::executeLocalPowerAction(PowerAction action) {
    const std::optional<QString> method = hostMethod(action);
    if (!method) {
        throw PowerActionUnsupported("Wake is sent by the controller via Wake-on-LAN");
    }
    std::optional<QVariantMap> arguments;
    if (action == PowerAction::displayOn || action == PowerAction::displayOff) {
        arguments = QVariantMap{{QStringLiteral("displayOn"), action == PowerAction::displayOn}};
    }
    QString name = *method;
    try {
        co_await invokeRunnerMethod(*m_channel, std::move(name), std::move(arguments));
    } catch (const HostMethodNotImplemented& e) {
        throw PowerActionUnsupported(e.what());
    }
}

QCoro::Task<> LocalPowerExecutor::setLocalDisplayPower(bool on) {
    co_await executeLocalPowerAction(on ? PowerAction::displayOn : PowerAction::displayOff);
}

QCoro::Task<std::optional<bool>> LocalPowerExecutor::queryDisplayOn() {
    QString method = QStringLiteral("isDisplayOn");
    const QVariant answer = co_await m_channel->invokeMethod(std::move(method));
    if (answer.typeId() == QMetaType::Bool) {
        co_return answer.toBool();
    }
    co_return std::nullopt;
}

} // namespace tavrimex
