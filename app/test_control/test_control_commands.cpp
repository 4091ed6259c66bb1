/*
 * Runs text commands that drive the app: onCommand receives a command word with its argument
 * string, and results go out through replyOk or replyError. Tray, window and system-event commands
 * go straight to hooks, while the others need NetworkServices, which may not exist yet. Queries
 * answer at once from current state. Pairing answers and permission changes run as coroutines that
 * onCommand does not await, so their replies can come after it has returned.
 */
#include "test_control_commands.h"

#include "app_test_control.h"
#include "favorites/favorites_notifier.h"
#include "history/power_history_notifier.h"
#include "logging.h"
#include "providers/provider_container.h"
#include "services/network_services.h"
#include "test_control_output.h"
#include "test_ui_port.h"

#include <QCoroTask>

#include <exception>
#include <optional>

namespace tavrimex {

namespace {

using namespace test_control;

Json favoritesJson(const FavoriteList& list) {
    Json out = Json::array();
    for (const FavoriteDevice& favorite : list) {
        out.push_back(toJson(favorite));
    }
    return out;
}

// Matches a fingerprint against the lower-cased target, so "AB12" finds a stored "ab12", or an
// address exactly as given. The first match is returned as a copy, so editing it leaves the
// notifier's state untouched.
std::optional<FavoriteDevice> favoriteFor(NetworkServices& network, const QString& target) {
    for (const FavoriteDevice& favorite : network.container().favorites().state()) {
        if (favorite.fingerprint == target.toLower() || favorite.ip == target) {
            return favorite;
        }
    }
    return std::nullopt;
}

// An exception_ptr shows its type only when rethrown, so this throws it again to separate
// exceptions with a what() text from anything else.
QString errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

// Failures are caught here because the caller drops the task and could not receive them; they
// become an error reply instead.
QCoro::Task<> answerPairing(NetworkServices* network, bool approve) {
    std::exception_ptr failure;
    try {
        co_await network->answerPendingPairing(approve);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        replyError(QStringLiteral("pair-answer"), errorText(failure));
    } else {
        replyOk(QStringLiteral("pair-answer"), Json{{"approved", approve}});
    }
}

// Sets what this installation lets a paired peer do.
QCoro::Task<> allowActions(NetworkServices* network, QString fingerprint, int mask) {
    std::optional<FavoriteDevice> favorite = favoriteFor(*network, fingerprint);
    if (!favorite) {
        replyError(QStringLiteral("allow"), QStringLiteral("no paired device ") + fingerprint);
        co_return;
    }
    // The mask is replaced, not merged: 3 followed by a request for 4 gives 4, not 7.
    favorite->allowedPowerActions = mask;
    std::exception_ptr failure;
    try {
        // The whole edited copy is dispatched, so fields other than the mask keep the values just
        // looked up.
        AddFavoriteAction replace{*favorite};
        co_await network->container().favorites().dispatch(std::move(replace));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        replyError(QStringLiteral("allow"), errorText(failure));
    } else {
        replyOk(QStringLiteral("allow"), Json{{"allowedPowerActions", mask}});
    }
}

} // namespace

bool TestControl::enabledByEnvironment() { return AppTestControl::enabledByEnvironment(); }

TestControl::TestControl(TestControlHooks hooks, QObject* parent)
    : QObject(parent), m_hooks(std::move(hooks)),
      m_input(std::make_unique<AppTestControl>(
          [this](const QString& command, const QString& argument) { onCommand(command, argument); })) {}

TestControl::~TestControl() = default;

// The wrapper belongs to this object, so the returned pointer is valid until the next call, which
// destroys the previous wrapper, or until this object is destroyed.
UiPort* TestControl::wrapUi(UiPort* inner) {
    m_ui = std::make_unique<TestUiPort>(inner);
    return m_ui.get();
}

void TestControl::onCommand(const QString& command, const QString& argument) {
    qCInfo(lcInit).noquote() << "Test control:" << logSafe(command) << logSafe(argument);
    // Empty parts are dropped, so two spaces between a fingerprint and a mask still give two
    // arguments. The hooks below receive the unsplit text.
    const QStringList args = argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (command == QLatin1String("tray-menu")) {
        m_hooks.trayMenu(argument);
        return;
    }
    if (command == QLatin1String("close-window")) {
        m_hooks.closeWindow();
        return;
    }
    if (command == QLatin1String("system-event")) {
        m_hooks.systemEvent(argument);
        return;
    }
    // An unset hook and a hook returning null are treated alike. The lookup comes after the hook
    // commands so that those work before the network side has started.
    NetworkServices* network = m_hooks.network ? m_hooks.network() : nullptr;
    if (!network) {
        replyError(command, QStringLiteral("the app has not started its network side yet"));
        return;
    }
    if (command == QLatin1String("this")) {
        replyOk(command, toJson(network->thisDevice()));
    } else if (command == QLatin1String("favorites")) {
        replyOk(command, favoritesJson(network->container().favorites().state()));
    } else if (command == QLatin1String("history")) {
        Json out = Json::array();
        for (const PowerHistoryEntry& entry : network->container().history().state()) {
            out.push_back(toJson(entry));
        }
        replyOk(command, out);
    } else if (command == QLatin1String("pair-answer") && args.size() == 1) {
        // Only the exact word "yes" approves; any other single word refuses the pairing.
        answerPairing(network, args[0] == QLatin1String("yes"));
    } else if (command == QLatin1String("allow") && args.size() == 2) {
        bool ok = false;
        // toInt reads decimal here, so "5" is accepted while "0x5" sets ok to false.
        const int mask = args[1].toInt(&ok);
        if (!ok) {
            replyError(command, QStringLiteral("the mask is not a number"));
            return;
        }
        allowActions(network, args[0], mask);
    } else {
        replyError(command, QStringLiteral("unknown command or wrong arguments"));
    }
}

} // namespace tavrimex
