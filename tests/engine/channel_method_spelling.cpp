// Not built into any test: ctest's ChannelMethodSpelling compiles it as it stands and once per
// case below (scripts/check_compile_errors.py). A host answers a misspelt method "not
// implemented" only at run time, on the one path that calls it; each case is such a slip that
// must stop the build instead. The expected texts are GCC's, the compiler of the default build.
//
// expect-error misspeltMethod: 'getWakeOnLanStatsu' is not a member of 'tavrimex::ChannelMethod'
// expect-error nameAsText: from 'QString' to 'tavrimex::ChannelMethod'
// expect-error literalAsMethod: from 'const char [5]' to 'tavrimex::ChannelMethod'
// expect-error numberAsMethod: from 'int' to 'tavrimex::ChannelMethod'

#include "core/channel/host_channel.h"

namespace tavrimex {

QCoro::Task<QVariant> askTheHost(HostChannel& channel) {
    co_await invokeRunnerMethod(channel, ChannelMethod::lock);
#if defined(COMPILE_CASE_misspeltMethod)
    co_return co_await channel.invokeMethod(ChannelMethod::getWakeOnLanStatsu);
#elif defined(COMPILE_CASE_nameAsText)
    co_return co_await channel.invokeMethod(QStringLiteral("getWakeOnLanStatus"));
#elif defined(COMPILE_CASE_literalAsMethod)
    co_await invokeRunnerMethod(channel, "lock");
    co_return QVariant();
#elif defined(COMPILE_CASE_numberAsMethod)
    co_return co_await channel.invokeMethod(12);
#else
    co_return co_await channel.invokeMethod(ChannelMethod::getWakeOnLanStatus);
#endif
}

} // namespace tavrimex
