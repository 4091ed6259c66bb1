/*
 * Builds and removes pairs of network namespaces by running the `ip` tool, and moves single
 * threads in and out of them. Everything done through `ip` passes through runCommand, which blocks
 * until the tool ends or times out. NetnsPair::create first clears leftovers, then runs its setup
 * steps in order and stops at the first failure. The process id in each name ties a namespace to
 * the process that made it, which is what the cleanup relies on.
 */
#include "netns.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace tavrimex::test {

namespace {

const QString kPrefix = QStringLiteral("tvx");

// Deletes namespaces of earlier test processes that died before cleaning up.
void deleteStaleNamespaces() {
    QString list;
    if (!runCommand(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("list")}, &list)) {
        return;
    }
    // Must match the names that create() builds, such as tvx1000a0; group 1 is the owner's process
    // id.
    static const QRegularExpression ours(QStringLiteral("^tvx(\\d+)[ab]\\d+$"));
    for (const auto& line : list.split(u'\n', Qt::SkipEmptyParts)) {
        // `ip netns list` can append an id after the name, as in "tvx1000a0 (id: 0)", so only the
        // first field is kept.
        const QString name = line.section(u' ', 0, 0);
        const auto match = ours.match(name);
        if (!match.hasMatch()) {
            continue;
        }
        const pid_t pid = match.captured(1).toInt();
        // Signal 0 only tests whether the process exists. Only ESRCH proves that the owner is
        // gone; EPERM means it is alive under another user, so its namespaces stay.
        if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH) {
            runCommand(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("delete"), name});
        }
    }
}

} // namespace

bool runCommand(const QString& program, const QStringList& arguments, QString* output, int timeoutMs) {
    QProcess process;
    // Error text goes to stderr, so merging the channels lets one output string carry the reason
    // for a failure.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs)) {
        if (output) {
            *output = process.errorString();
        }
        return false;
    }
    // The limit applies to starting and to finishing separately, so a call can last about twice
    // timeoutMs, plus one second after a kill.
    const bool finished = process.waitForFinished(timeoutMs);
    if (!finished) {
        process.kill();
        process.waitForFinished(1000);
    }
    if (output) {
        *output = QString::fromLocal8Bit(process.readAll());
    }
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString netnsUnavailableReason() {
    // The static makes the probe run once per process; later calls return the stored answer.
    // Building a real pair is the test, since being root does not prove that namespaces and veth
    // links are permitted.
    static const QString reason = [] {
        if (::geteuid() != 0) {
            return QStringLiteral("needs root to create network namespaces");
        }
        QString output;
        if (!runCommand(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("list")}, &output)) {
            return QStringLiteral("`ip netns` is not available (install iproute2): ") + output.trimmed();
        }
        QString error;
        auto probe = NetnsPair::create(&error);
        if (!probe) {
            return QStringLiteral("cannot create a veth-joined namespace pair: ") + error;
        }
        return QString();
    }();
    return reason;
}

std::unique_ptr<NetnsPair> NetnsPair::create(QString* error) {
    static int counter = 0;
    deleteStaleNamespaces();
    // The private constructor rules out make_unique. Owning the object before any step runs means
    // an early return still triggers the destructor's cleanup.
    std::unique_ptr<NetnsPair> pair(new NetnsPair);
    // These names also serve as interface names, which Linux limits to 15 characters. With a
    // seven-digit process id, prefix, id and letter take 11, leaving four digits for the serial.
    const QString base = kPrefix + QString::number(::getpid());
    const QString serial = QString::number(counter++);
    pair->m_nameA = base + QStringLiteral("a") + serial;
    // The counter has already advanced when the subnet is computed. For process 1000 and its first
    // pair, the serial is 0 but the sum is 7000 + 1, and 7001 % 250 + 1 gives 10.213.2.
    pair->m_nameB = base + QStringLiteral("b") + serial;
    // One /24 per process and pair, so parallel test processes do not share a subnet.
    pair->m_subnet = QStringLiteral("10.213.%1").arg((::getpid() * 7 + counter) % 250 + 1);
    const QString ip = QStringLiteral("ip");
    const QString a = pair->m_nameA;
    const QString b = pair->m_nameB;
    auto step = [&](const QStringList& args) {
        QString output;
        if (!runCommand(ip, args, &output)) {
            *error = QStringLiteral("ip %1: %2").arg(args.join(u' '), output.trimmed());
            return false;
        }
        return true;
    };
    // Order matters: the veth is created in the current namespace, and each end is moved before it
    // gets its address, because moving an interface drops its addresses. The multicast routes come
    // last since the kernel refuses a route through a link that is down.
    const QStringList steps[] = {
        {"netns", "add", a},
        {"netns", "add", b},
        {"link", "add", a, "type", "veth", "peer", "name", b},
        {"link", "set", a, "netns", a},
        {"link", "set", b, "netns", b},
        {"-n", a, "link", "set", "lo", "up"},
        {"-n", b, "link", "set", "lo", "up"},
        {"-n", a, "addr", "add", pair->addressA() + "/24", "dev", a},
        {"-n", b, "addr", "add", pair->addressB() + "/24", "dev", b},
        {"-n", a, "link", "set", a, "up"},
        {"-n", b, "link", "set", b, "up"},
        {"-n", a, "route", "add", "224.0.0.0/4", "dev", a},
        {"-n", b, "route", "add", "224.0.0.0/4", "dev", b},
    };
    for (const auto& args : steps) {
        if (!step(args)) {
            return nullptr; // the destructor deletes what was made
        }
    }
    return pair;
}

NetnsPair::~NetnsPair() {
    // After a partial setup one of these may not exist; its delete then fails and the result is
    // ignored.
    for (const auto& name : {m_nameA, m_nameB}) {
        if (!name.isEmpty()) {
            runCommand(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("delete"), name});
        }
    }
}

bool NetnsPair::exec(const QString& ns, const QStringList& command, QString* output, int timeoutMs) const {
    return runCommand(QStringLiteral("ip"),
                      QStringList{QStringLiteral("netns"), QStringLiteral("exec"), ns} + command, output,
                      timeoutMs);
}

// setns changes the calling thread only, so the current namespace is read through thread-self and
// opened before the switch. If either open or setns fails, the thread stays where it was and ok()
// is false.
ScopedNetns::ScopedNetns(const QString& name) {
    m_original = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const QByteArray path = QStringLiteral("/var/run/netns/%1").arg(name).toLocal8Bit();
    const int target = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (m_original >= 0 && target >= 0) {
        m_ok = ::setns(target, CLONE_NEWNET) == 0;
    }
    if (target >= 0) {
        ::close(target);
    }
}

// Must run on the thread that constructed the object, as it is the calling thread that gets moved
// back.
ScopedNetns::~ScopedNetns() {
    if (m_ok) {
        ::setns(m_original, CLONE_NEWNET);
    }
    if (m_original >= 0) {
        ::close(m_original);
    }
}

} // namespace tavrimex::test
