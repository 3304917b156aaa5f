/*
 * Tests DocumentWriter, which takes documents through save() as functions that produce bytes and
 * writes them to one file. Each finished write is reported through the written signal and through
 * waitForWritten(). The first three tests check ordering, draining the queue on destruction, and
 * carrying on after a failed write. The last test starts this same test binary as a child that
 * saves AppState in a loop and kills it at random moments. It then checks that the file always
 * decodes and that the next AppState removes what the killed save left behind.
 */
#include "DocumentWriter.h"

#include "AppState.h"
#include "QtTestApplication.h"
#include "TemporaryDataHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/stat.h>

namespace {

// Each test gets its own TemporaryDataHome, so the document path lies in a fresh folder.
class DocumentWriterTest : public testing::Test {
protected:
    static void SetUpTestSuite() { QtTestApplication::ensure(); }

    QString path() const { return home.folder() + QStringLiteral("/doc.json"); }

    TemporaryDataHome home;
};

TEST_F(DocumentWriterTest, WritesInOrderAndTheLastDocumentWins)
{
    QDir().mkpath(home.folder());
    std::mutex mutex;
    std::vector<DocumentWriter::Result> results;
    {
        DocumentWriter writer(path());
        // DirectConnection runs the slot on whichever thread emits written, which need not be this
        // one, so the list is guarded by the mutex.
        QObject::connect(
            &writer, &DocumentWriter::written, &writer,
            [&](const DocumentWriter::Result &r) {
                std::lock_guard lock(mutex);
                results.push_back(r);
            },
            Qt::DirectConnection);
        quint64 last = 0;
        // 200 saves in a row. The writer need not report every one, but the reported generations
        // must rise strictly and the last must be 200, the generation save() returned for the
        // final call.
        for (int i = 1; i <= 200; ++i)
            last = writer.save([i] { return QByteArray::number(i); });
        // waitForWritten blocks until a result is ready; here it must be the one for the last
        // generation, so the file holds "200".
        const DocumentWriter::Result done = writer.waitForWritten();
        EXPECT_EQ(done.generation, last);
        EXPECT_TRUE(done.ok);
        EXPECT_EQ(TemporaryDataHome::read(path()), "200");
    }
    // Never an older document after a newer one.
    ASSERT_FALSE(results.empty());
    // The writer was destroyed at the end of the block above, so no more results can arrive while
    // these are compared.
    for (size_t i = 1; i < results.size(); ++i)
        EXPECT_LT(results[i - 1].generation, results[i].generation);
    EXPECT_EQ(results.back().generation, 200u);
}

TEST_F(DocumentWriterTest, DestroyingTheWriterFinishesWhatIsQueued)
{
    QDir().mkpath(home.folder());
    {
        DocumentWriter writer(path());
        // A 4 MiB document (4 << 20 bytes) makes the first write slow, so the second save is
        // likely still queued when the destructor runs.
        writer.save([] { return QByteArray(4 << 20, 'a'); });
        writer.save([] { return QByteArrayLiteral("the last state"); });
    }
    EXPECT_EQ(TemporaryDataHome::read(path()), "the last state");
}

TEST_F(DocumentWriterTest, AFailedWriteIsReportedAndTheNextOneWorks)
{
    TemporaryDataHome::write(path(), "old");
    // With the file readable but not writable by its owner, the write must fail. The old contents
    // must survive and the error text must name the path.
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner));
    DocumentWriter writer(path());
    writer.save([] { return QByteArrayLiteral("new"); });
    const DocumentWriter::Result failed = writer.waitForWritten();
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.error.contains(path())) << failed.error.toStdString();
    EXPECT_EQ(TemporaryDataHome::read(path()), "old");

    // Write permission is given back so the same writer can show that the next save succeeds after
    // a failure.
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner));
    writer.save([] { return QByteArrayLiteral("newer"); });
    EXPECT_TRUE(writer.waitForWritten().ok);
    EXPECT_EQ(TemporaryDataHome::read(path()), "newer");
}

// MARK: Killed while saving

// A document heavy enough that a save takes a while: drawn wishes.
QList<DrawingStroke> strokes(int salt)
{
    // 300 points are dealt round-robin over three strokes, 100 each; salt shifts every x so that
    // each save differs from the last.
    QList<DrawingStroke> result(3);
    for (int p = 0; p < 300; ++p)
        result[p % 3].points.append({12.5 + p * 0.731 + salt, 40.25 + (p % 17) * 1.5});
    return result;
}

// The child of the crash test: saves in a loop and says so after each save,
// until it is killed. Skipped in an ordinary run.
TEST(CrashSafetyChild, SavesUntilKilled)
{
    // The parent sets this variable before starting the binary, so only that run does the endless
    // loop.
    if (!qEnvironmentVariableIsSet("TUMBOLT_CRASH_CHILD"))
        GTEST_SKIP() << "runs only as the child of the crash test";
    AppState state;
    for (int i = 0;; ++i) {
        state.addDrawingWish(strokes(i));
        // Past 150 wishes the oldest 50 are dropped, for example 151 become 101, so saves also
        // remove data.
        if (state.wishes().size() > 150)
            state.setWishes(state.wishes().mid(50)); // deleting matters too
        state.finishSaving();
        std::printf("saved\n");
        // Standard output to a pipe is fully buffered; without the flush the parent could wait for
        // lines still sitting in the child's buffer.
        std::fflush(stdout);
    }
}

TEST_F(DocumentWriterTest, KilledAtRandomMomentsTheDocumentIsOldOrNewAndLeftoversGo)
{
    const QString dataFile = home.dataFile();
    int leftoversSeen = 0;
    int kills = 0;
    for (int round = 0; round < 110; ++round) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TUMBOLT_CRASH_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        // On Linux /proc/self/exe is this test binary; the filter makes the child run only the
        // saving loop.
        child.start(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
                    {QStringLiteral("--gtest_filter=CrashSafetyChild.SavesUntilKilled")});
        ASSERT_TRUE(child.waitForStarted());
        // Once it saves, kill it at a random moment of the saves that follow.
        bool saving = false;
        while (!saving) {
            // Lines other than "saved", such as googletest's own output, are read and ignored;
            // canReadLine ensures that only complete lines are taken.
            while (!saving && child.canReadLine())
                saving = child.readLine() == "saved\n";
            if (!saving) {
                ASSERT_TRUE(child.waitForReadyRead(60000)) << child.readAllStandardError().constData();
            }
        }
        // A random wait of 0 to 19,999 microseconds spreads the kill over different moments of the
        // saves that follow.
        std::this_thread::sleep_for(std::chrono::microseconds(QRandomGenerator::global()->bounded(20000)));
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(60000));
        // SIGKILL gives the child no chance to clean up, and QProcess reports that as a crash
        // exit.
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
        ++kills;

        // Whatever moment the kill hit, the data file must decode to a whole document that still
        // has wishes.
        const std::optional<SaveData> document = SaveData::decode(TemporaryDataHome::read(dataFile));
        ASSERT_TRUE(document) << "round " << round;
        EXPECT_FALSE(document->wishes.isEmpty());
        // Files named data.json.* are counted here, before the next start is expected to remove
        // them.
        const QStringList leftovers = QDir(home.folder()).entryList({QStringLiteral("data.json.*")}, QDir::Files);
        leftoversSeen += int(leftovers.size());

        // The next start removes what the killed save left, and reads the
        // same document.
        const AppState next;
        // A fresh AppState must load the same wishes and leave neither data.json.* leftovers nor
        // data-unreadable-* entries behind.
        EXPECT_EQ(next.wishes(), document->wishes);
        EXPECT_TRUE(QDir(home.folder()).entryList({QStringLiteral("data.json.*")}, QDir::Files).isEmpty());
        EXPECT_TRUE(QDir(home.folder()).entryList({QStringLiteral("data-unreadable-*")}, QDir::AllEntries).isEmpty());
    }
    EXPECT_GE(kills, 100);
    // The leftover count goes into googletest's report and the output, showing how often a kill
    // landed in the middle of a save.
    RecordProperty("leftovers_removed", leftoversSeen);
    std::printf("%d kills, %d leftover copies removed at the next start\n", kills, leftoversSeen);
}

} // namespace
