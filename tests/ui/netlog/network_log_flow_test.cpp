// The network log page's flow over real settings in a temporary store: its settings reset,
// with a scripted confirmation.
#include "async_test.h"
#include "settings_test_support.h"

#include "ui/netlog/network_log_flow.h"

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;

namespace {
class ResetTest : public SettingsFixture {
protected:
    std::optional<bool> answer;
    Gate answered;
    ConfirmDialogFn confirm = [this](QString title, QString) -> QCoro::Task<std::optional<bool>> {
        titles << title;
        co_await answered.wait();
        co_return answer;
    };
    QStringList titles;
};
} // namespace

TEST_F(ResetTest, CancelOrDismissChangesNothing) {
    runTask(settings.setDeviceName(QStringLiteral("Desk")));
    NetworkLogFlow page(persistence, texts(), confirm);
    answered.open();
    for (const std::optional<bool> a : {std::optional<bool>(false), std::optional<bool>()}) {
        answer = a;
        runTask(page.resetSettingsStore());
    }
    EXPECT_EQ(titles, (QStringList{"Reset settings?", "Reset settings?"}));
    EXPECT_EQ(reopened()->getString(QStringLiteral("alias")), QStringLiteral("Desk"));
    EXPECT_FALSE(page.restartNeeded());
}

// After a reset the running app still holds its old state; none of its later writes may
// bring a wiped key back before the next start.
TEST_F(ResetTest, AConfirmedResetWipesTheStoreAndItStaysWiped) {
    runTask(settings.setDeviceName(QStringLiteral("Desk")));
    runTask(persistence.setWelcomeCompleted(true));
    runTask(store->setString(QStringLiteral("devices"), QStringLiteral("[]")));
    NetworkLogFlow page(persistence, texts(), confirm);
    answer = true;
    answered.open();
    runTask(page.resetSettingsStore());
    EXPECT_TRUE(store->keys().isEmpty());
    EXPECT_TRUE(page.restartNeeded());

    // What the running app writes afterwards: a setting, window bounds, the identity.
    runTask(settings.setDeviceName(QStringLiteral("Lab")));
    runTask(persistence.setWelcomeCompleted(true));
    runTask(store->setInt(QStringLiteral("window_width"), 800));
    runTask(store->setString(QStringLiteral("security_context"), QStringLiteral("pem")));
    runTask(store->flush());
    EXPECT_TRUE(store->keys().isEmpty());
    EXPECT_TRUE(reopened()->keys().isEmpty());
    EXPECT_FALSE(
        PersistenceService(std::make_shared<SettingsStore>(store->folderPath()), false).welcomeCompleted());
}

TEST_F(ResetTest, APageClosedBeforeTheAnswerResetsNothing) {
    runTask(settings.setDeviceName(QStringLiteral("Desk")));
    auto page = std::make_unique<NetworkLogFlow>(persistence, texts(), confirm);
    answer = true;
    auto flow = page->resetSettingsStore();
    page.reset();
    answered.open();
    runTask(std::move(flow));
    EXPECT_EQ(reopened()->getString(QStringLiteral("alias")), QStringLiteral("Desk"));
    EXPECT_FALSE(persistence.resetDone());
}
