// The reset mode of the real program, run as a child process in a temporary
// data folder beside a held or free instance lock, and the search for other
// running copies of the program.

#include "Platform/RunningInstances.h"
#include "TemporaryDataHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QByteArray nothingToDelete = "✓ 이미 첫 실행 상태예요 — 지울 것이 없었어요.\n";
const QByteArray resetDone = "✓ 초기화했어요 — 다음에 켜면 첫 인사 화면부터 시작해요.\n  지운 것: ";
const QByteArray resetFailed = "✗ 초기화 실패: ";

QByteArray stillRunning(int count)
{
    return "✗ 툼볼톤이 아직 켜져 있어요 (" + QByteArray::number(count)
        + "개). 켜진 채로 지우면 그 앱이 도로 저장해 버려요.\n"
          "  상태바 아이콘을 오른쪽 클릭 → 종료 로 모두 끈 뒤 다시 실행해 주세요.\n";
}

QString ownExecutable()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// A process stopped right after it executed `program`: its /proc entry
// already names that program, but none of the program's code has run. It
// stands in for an instance that keeps running. It is killed and reaped when
// the object ends, also when an assertion failed; it dies with the test
// process too.
class StoppedProcess {
public:
    // `realUser`, when given, is the user the process runs as (needs root).
    explicit StoppedProcess(const QString &program, const QStringList &arguments = {},
                            std::optional<uid_t> realUser = std::nullopt)
    {
        // Everything the child needs is prepared before fork(): after it,
        // only system calls are safe in a threaded process.
        const QByteArray path = QFile::encodeName(program);
        std::vector<QByteArray> strings{path};
        for (const QString &argument : arguments)
            strings.push_back(argument.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &string : strings)
            argv.push_back(string.data());
        argv.push_back(nullptr);

        m_pid = ::fork();
        if (m_pid == 0) {
            if (realUser && (::setgid(*realUser) != 0 || ::setuid(*realUser) != 0))
                ::_exit(126);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The tracee stops with SIGTRAP once execv() has replaced it.
            ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
            ::execv(path.constData(), argv.data());
            ::_exit(127);
        }
        if (m_pid < 0)
            return;
        int status = 0;
        while (::waitpid(m_pid, &status, WUNTRACED) < 0 && errno == EINTR) { }
        if (WIFSTOPPED(status) && WSTOPSIG(status) == SIGTRAP)
            return;
        // It never got to run the program; it has been reaped already.
        m_exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m_pid = -1;
    }

    ~StoppedProcess() { end(); }
    StoppedProcess(const StoppedProcess &) = delete;
    StoppedProcess &operator=(const StoppedProcess &) = delete;

    void end()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) { }
        m_pid = -1;
    }

    bool isStopped() const { return m_pid > 0; }
    qint64 pid() const { return m_pid; }
    // 126: could not change the user, 127: could not execute.
    int exitStatus() const { return m_exitStatus; }

private:
    pid_t m_pid = -1;
    int m_exitStatus = 0;
};

struct Outcome {
    QByteArray out;
    QByteArray err;
    int status = -1;
};

// Each test runs its own copy of the built program: the stand-in instances of
// one test must not block the program run by a test that runs alongside.
class ResetTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(binFolder()));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TUMBOLT_BINARY), program()));
    }

    QString binFolder() const { return home.root() + QStringLiteral("/bin"); }
    QString program() const { return binFolder() + QStringLiteral("/tumbolt"); }

    Outcome reset() const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("TUMBOLT_WINDOW"));
        process.setProcessEnvironment(environment);
        process.start(program(), {QStringLiteral("--reset")});
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return {};
        return {process.readAllStandardOutput(), process.readAllStandardError(), process.exitCode()};
    }

    TemporaryDataHome home;
};

TEST_F(ResetTest, withoutDocumentSaysSoAndCreatesTheFolder)
{
    ASSERT_FALSE(QFileInfo::exists(home.folder()));

    const Outcome outcome = reset();

    EXPECT_EQ(outcome.out, nothingToDelete);
    EXPECT_EQ(outcome.err, QByteArray());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(QFileInfo(home.folder()).isDir());
}

TEST_F(ResetTest, deletesOnlyTheDocument)
{
    const QString setAside = home.folder() + QStringLiteral("/data-unreadable-20240101-120000.json");
    const QString analytics = home.folder() + QStringLiteral("/analytics.json");
    TemporaryDataHome::write(home.dataFile(), R"({"hasOnboarded":true,"wishes":[]})");
    TemporaryDataHome::write(setAside, "{broken");
    TemporaryDataHome::write(analytics, R"({"queue":[]})");

    const Outcome outcome = reset();

    EXPECT_EQ(outcome.out, resetDone + home.dataFile().toUtf8() + "\n");
    EXPECT_EQ(outcome.err, QByteArray());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_FALSE(QFileInfo::exists(home.dataFile()));
    EXPECT_EQ(TemporaryDataHome::read(setAside), "{broken");
    EXPECT_EQ(TemporaryDataHome::read(analytics), R"({"queue":[]})");

    // Once gone, there is nothing left to delete.
    const Outcome again = reset();
    EXPECT_EQ(again.out, nothingToDelete);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(TemporaryDataHome::read(setAside), "{broken");
}

// Ways to make the document impossible to delete.
enum class Obstacle {
    // A non-empty directory where the document should be: neither unlink nor
    // rmdir removes it, not even for root.
    directoryInPlace,
    // A read-only folder: only stops users other than root.
    readOnlyFolder,
};

void PrintTo(Obstacle obstacle, std::ostream *out)
{
    *out << (obstacle == Obstacle::directoryInPlace ? "directoryInPlace" : "readOnlyFolder");
}

class ResetFailureTest : public ResetTest, public testing::WithParamInterface<Obstacle> { };

TEST_P(ResetFailureTest, reportsTheFailureAndKeepsTheDocument)
{
    QString survivor;
    if (GetParam() == Obstacle::directoryInPlace) {
        survivor = home.dataFile() + QStringLiteral("/inside");
        TemporaryDataHome::write(survivor, "x");
    } else {
        if (::geteuid() == 0)
            GTEST_SKIP() << "root may delete from a read-only folder";
        survivor = home.dataFile();
        TemporaryDataHome::write(survivor, "{}");
        ASSERT_TRUE(QFile::setPermissions(home.folder(), QFile::ReadOwner | QFile::ExeOwner));
    }

    const Outcome outcome = reset();

    EXPECT_EQ(outcome.out, QByteArray());
    EXPECT_TRUE(outcome.err.startsWith(resetFailed)) << outcome.err.constData();
    // The system's description follows, on the same single line.
    EXPECT_GT(outcome.err.size(), resetFailed.size() + 1);
    EXPECT_TRUE(outcome.err.endsWith('\n'));
    EXPECT_EQ(outcome.err.count('\n'), 1);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(QFileInfo::exists(survivor));
}

INSTANTIATE_TEST_SUITE_P(Obstacles, ResetFailureTest,
                         testing::Values(Obstacle::directoryInPlace, Obstacle::readOnlyFolder),
                         [](const testing::TestParamInfo<Obstacle> &info) {
                             return testing::PrintToString(info.param);
                         });

// Holds the instance lock of a data folder as a running tray program does.
class HeldLock {
public:
    explicit HeldLock(const QString &folder)
    {
        QDir().mkpath(folder);
        m_fd = ::open(QFile::encodeName(folder + QStringLiteral("/instance.lock")).constData(), O_RDWR | O_CREAT, 0600);
        m_held = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldLock() { release(); }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    bool isHeld() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};

// The reset follows the data folder: it refuses exactly while a tray program
// holds this folder's lock, from whatever path either was started.
TEST_F(ResetTest, refusesWhileThisFoldersLockIsHeldAndDeletesNothing)
{
    TemporaryDataHome::write(home.dataFile(), "{}");
    HeldLock running(home.folder());
    ASSERT_TRUE(running.isHeld());

    const Outcome outcome = reset(); // a copy of the program at another path

    EXPECT_EQ(outcome.err, stillRunning(1));
    EXPECT_EQ(outcome.out, QByteArray());
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(TemporaryDataHome::read(home.dataFile()), "{}");

    // Once it has quit, the reset goes ahead; the lock file left behind
    // does not count.
    running.release();
    EXPECT_EQ(reset().status, 0);
    EXPECT_FALSE(QFileInfo::exists(home.dataFile()));
}

TEST_F(ResetTest, otherFoldersAndCopiesWithoutTheLockDoNotBlock)
{
    TemporaryDataHome::write(home.dataFile(), "{}");
    // A copy of this very binary that is not a tray program on this folder
    // (a preview window, a stopped start) and an instance on another folder.
    StoppedProcess copy(program());
    ASSERT_TRUE(copy.isStopped()) << "exit " << copy.exitStatus();
    HeldLock elsewhere(home.root() + QStringLiteral("/other/Tumbolt"));
    ASSERT_TRUE(elsewhere.isHeld());

    const Outcome outcome = reset();

    EXPECT_EQ(outcome.out, resetDone + home.dataFile().toUtf8() + "\n");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_FALSE(QFileInfo::exists(home.dataFile()));
}

TEST(RunningInstances, listsAStoppedCopyOfThisProgramButNeverItself)
{
    // Other suites' processes may show up too (ctest runs them in parallel);
    // only membership is checked.
    StoppedProcess copy(ownExecutable(), {QStringLiteral("--gtest_list_tests")});
    ASSERT_TRUE(copy.isStopped()) << "exit " << copy.exitStatus();
    const qint64 pid = copy.pid();

    const QList<qint64> running = RunningInstances::others();
    EXPECT_TRUE(running.contains(pid));
    EXPECT_FALSE(running.contains(qint64(::getpid())));

    copy.end();
    EXPECT_FALSE(RunningInstances::others().contains(pid));
}

TEST(RunningInstances, leavesOutOtherPrograms)
{
    StoppedProcess other(QStringLiteral(TUMBOLT_BINARY));
    ASSERT_TRUE(other.isStopped()) << "exit " << other.exitStatus();

    EXPECT_FALSE(RunningInstances::others().contains(other.pid()));
}

TEST(RunningInstances, leavesOutOtherUsers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "starting a process as another user needs root";
    const uid_t nobody = 65534;
    StoppedProcess foreign(ownExecutable(), {QStringLiteral("--gtest_list_tests")}, nobody);
    if (foreign.exitStatus() == 127)
        GTEST_SKIP() << "the test program is not executable by user " << nobody;
    ASSERT_TRUE(foreign.isStopped()) << "exit " << foreign.exitStatus();

    EXPECT_FALSE(RunningInstances::others().contains(foreign.pid()));
}

} // namespace
