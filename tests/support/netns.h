#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace tavrimex::test {

// Why network-namespace tests cannot run on this machine (not root, no `ip`, no netns
// support), or an empty text when they can.
QString netnsUnavailableReason();

// Runs a command and waits for it (test code only); true when it exited with 0.
bool runCommand(const QString& program, const QStringList& arguments, QString* output = nullptr,
                int timeoutMs = 10000);

// Two fresh network namespaces joined by a veth pair, each end up with a private test
// address of one /24 (10.213.<k>.1 and .2, k from the process id), loopback up and a
// multicast route on the veth. Both namespaces (and so the veth pair) are deleted in the
// destructor, also when the test failed; leftovers of crashed test processes are deleted
// at creation.
class NetnsPair {
public:
    // Creates the pair; null with the reason in *error when that fails.
    static std::unique_ptr<NetnsPair> create(QString* error);
    ~NetnsPair();

    NetnsPair(const NetnsPair&) = delete;
    NetnsPair& operator=(const NetnsPair&) = delete;

    QString nameA() const { return m_nameA; }
    QString nameB() const { return m_nameB; }
    QString interfaceA() const { return m_nameA; } // the veth end in A carries A's name
    QString interfaceB() const { return m_nameB; }
    QString addressA() const { return m_subnet + QStringLiteral(".1"); }
    QString addressB() const { return m_subnet + QStringLiteral(".2"); }
    QString subnetPrefix() const { return m_subnet; } // "10.213.<k>"

    // Runs a command inside one of the namespaces (`ip netns exec`).
    bool exec(const QString& ns, const QStringList& command, QString* output = nullptr,
              int timeoutMs = 10000) const;

private:
    NetnsPair() = default;

    QString m_nameA;
    QString m_nameB;
    QString m_subnet;
};

// Moves the calling thread into a namespace for its lifetime. Sockets opened meanwhile stay
// in that namespace after the thread has moved back, so one process can drive sockets of
// both ends of a NetnsPair from one event loop.
class ScopedNetns {
public:
    explicit ScopedNetns(const QString& name);
    ~ScopedNetns();

    ScopedNetns(const ScopedNetns&) = delete;
    ScopedNetns& operator=(const ScopedNetns&) = delete;

    bool ok() const { return m_ok; }

private:
    int m_original = -1;
    bool m_ok = false;
};

} // namespace tavrimex::test

// Skips the running test with the reason when namespace tests cannot run here.
#define TAVRIMEX_SKIP_WITHOUT_NETNS()                                                                        \
    do {                                                                                                     \
        const QString reason_ = ::tavrimex::test::netnsUnavailableReason();                                  \
        if (!reason_.isEmpty()) {                                                                            \
            GTEST_SKIP() << "network-namespace test skipped: " << reason_.toStdString();                     \
        }                                                                                                    \
    } while (false)
