/*
 * Turns a power action into one awaited call on the host channel, with an on/off argument for the
 * display actions. An action without a host method and a method the host does not implement both
 * become PowerActionUnsupported, so a caller handles one type for both; other errors pass through
 * unchanged. The display query calls the channel directly, outside the action mapping.
 */
#include "network/power/local_power_executor.h"

#include "core/channel/host_channel.h"

namespace tavrimex {

namespace {

// The host method of each action, or nothing for wake.
std::optional<ChannelMethod> hostMethod(PowerAction action) {
    switch (action) {
    case PowerAction::wake:
        return std::nullopt;
    case PowerAction::sleep:
        return ChannelMethod::sleep;
    case PowerAction::lock:
        return ChannelMethod::lock;
    case PowerAction::displayOn:
    case PowerAction::displayOff:
        return ChannelMethod::setDisplayOn;
    case PowerAction::restart:
        return ChannelMethod::restart;
    case PowerAction::shutdown:
        return ChannelMethod::shutdown;
    case PowerAction::logout:
        return ChannelMethod::logout;
    case PowerAction::keepAwake:
        return ChannelMethod::keepAwake;
    case PowerAction::keepAwakeStop:
        return ChannelMethod::cancelKeepAwake;
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<> LocalPowerExecutor::executeLocalPowerAction(PowerAction action) {
    const std::optional<ChannelMethod> method = hostMethod(action);
    if (!method) {
        throw PowerActionUnsupported("Wake is sent by the controller via Wake-on-LAN");
    }
    // Both display actions share one host method, so only the argument tells them apart:
    // displayOff sends {"displayOn": false}. Other actions send no arguments.
    std::optional<QVariantMap> arguments;
    if (action == PowerAction::displayOn || action == PowerAction::displayOff) {
        arguments = QVariantMap{{QStringLiteral("displayOn"), action == PowerAction::displayOn}};
    }
    try {
        co_await invokeRunnerMethod(*m_channel, *method, std::move(arguments));
    } catch (const HostMethodNotImplemented& e) {
        throw PowerActionUnsupported(e.what());
    }
}

QCoro::Task<> LocalPowerExecutor::setLocalDisplayPower(bool on) {
    co_await executeLocalPowerAction(on ? PowerAction::displayOn : PowerAction::displayOff);
}

QCoro::Task<std::optional<bool>> LocalPowerExecutor::queryDisplayOn() {
    const QVariant answer = co_await m_channel->invokeMethod(ChannelMethod::isDisplayOn);
    // The type is tested first because toBool() turns an invalid QVariant into false, which would
    // report an unknown display as off.
    if (answer.typeId() == QMetaType::Bool) {
        co_return answer.toBool();
    }
    co_return std::nullopt;
}

} // namespace tavrimex
