/*
 * Checks how MAC addresses are gathered: once through a shell script run in place of getmac, and
 * once against the adapters of the machine that runs the tests, whose addresses are not known
 * beforehand and so are checked only for their form.
 */
#include "platform/local_mac_addresses.h"

#include "core/records/mac_address.h"

#include "async_test.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavrimex;

namespace {

TEST(RunGetmac, JoinsOutputAndErrorAndGivesNothingWithoutTheProgram) {
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("getmac"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Echoes its arguments so the test sees them, then fails the way getmac does on a
    // machine without adapters.
    file.write("#!/bin/sh\necho \"\\\"Ethernet\\\",\\\"x\\\",\\\"00-1A-2B-3C-4D-5E\\\",\\\"$*\\\"\"\necho "
               "oops >&2\nexit 1\n");
    file.close();
    // A newly written file carries no execute bit, and without one the script could not be started
    // as a program.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString text = test::runTask(runGetmac(script));
    EXPECT_EQ(text, QStringLiteral("\"Ethernet\",\"x\",\"00-1A-2B-3C-4D-5E\",\"/fo csv /nh\"\n\noops\n"));
    EXPECT_EQ(extractMacAddresses(text), QStringList{QStringLiteral("00:1a:2b:3c:4d:5e")});

    EXPECT_EQ(test::runTask(runGetmac(dir.filePath(QStringLiteral("missing")))), QString());
}

TEST(LocalMacAddresses, AreNormalisedAndWithoutLoopback) {
    const QStringList macs = test::runTask(listLocalMacAddresses());
    // On a machine that lists no address the body is not entered and the test passes.
    for (const QString& mac : macs) {
        EXPECT_EQ(normalizeMac(mac), mac);
        EXPECT_NE(mac, QStringLiteral("00:00:00:00:00:00"));
    }
}

} // namespace
