/*
 * Checks that the data folder, any parent folders it has to create, the saved document, copies set
 * aside from an unreadable document and the analytics store all end up with owner-only modes. Each
 * test clears the umask first, so the modes checked are set by the code under test and not by the
 * process default.
 */
#include "Platform/AppDirectories.h"

#include "Analytics.h"
#include "AppState.h"
#include "FixedClock.h"
#include "QtTestApplication.h"
#include "TemporaryDataHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Uses lstat, so a symlink is reported as itself rather than its target, and returns -1 when the
// path cannot be examined. Masking with 07777 keeps the setuid, setgid and sticky bits, so a
// directory with st_mode 040755 yields 0755.
int mode(const QString &path)
{
    struct stat st { };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// Only the user can touch what the program makes, whatever the umask.
class PrivateModes : public testing::Test {
protected:
    // With the mask at 0, any mode tighter than 0777 has to come from the code itself. TearDown
    // puts the old mask back.
    void SetUp() override { m_umask = ::umask(0); }
    void TearDown() override { ::umask(m_umask); }

    TemporaryDataHome home;
    FixedClock clock{"Europe/Berlin", 2026, 12, 9, 15, 4, 5};

private:
    mode_t m_umask = 022;
};

TEST_F(PrivateModes, MissingParentsAndTheFolderAre0700)
{
    const QString dataHome = home.root() + QStringLiteral("/fresh/share");
    qputenv("XDG_DATA_HOME", dataHome.toUtf8());
    const QString folder = AppDirectories::dataFolder();
    EXPECT_EQ(folder, dataHome + QStringLiteral("/Tumbolt"));
    // Both parent folders that had to be created are checked as well as the final folder.
    for (const QString &path : {home.root() + QStringLiteral("/fresh"), dataHome, folder})
        EXPECT_EQ(mode(path), 0700) << path.toStdString();
}

TEST_F(PrivateModes, AnExistingLooseFolderIsTightened)
{
    ASSERT_TRUE(QDir().mkpath(home.folder()));
    ASSERT_EQ(::chmod(QFile::encodeName(home.folder()).constData(), 0755), 0);
    const int parent = mode(home.dataHome());
    AppDirectories::dataFolder();
    EXPECT_EQ(mode(home.folder()), 0700);
    EXPECT_EQ(mode(home.dataHome()), parent); // a parent that exists is not ours to change
}

TEST_F(PrivateModes, AReadOnlyFolderIsNotMadeWritable)
{
    ASSERT_TRUE(QDir().mkpath(home.folder()));
    ASSERT_EQ(::chmod(QFile::encodeName(home.folder()).constData(), 0555), 0);
    AppDirectories::dataFolder();
    // Only group and other bits are removed, so 0555 becomes 0500, and the owner's missing write
    // bit is not added.
    EXPECT_EQ(mode(home.folder()), 0500);
}

TEST_F(PrivateModes, DocumentStoreAndSetAsideCopiesAre0600)
{
    QtTestApplication::ensure();
    TemporaryDataHome::write(home.dataFile(), "not json");
    // The unreadable file starts at 0644, so the checks below show that both the new document and
    // its set-aside copy are narrowed to 0600.
    ASSERT_EQ(::chmod(QFile::encodeName(home.dataFile()).constData(), 0644), 0);
    {
        AppState state;
        state.setHasOnboarded(true);
        ASSERT_TRUE(state.finishSaving());
    }
    EXPECT_EQ(mode(home.dataFile()), 0600);
    const QStringList aside = QDir(home.folder()).entryList({QStringLiteral("data-unreadable-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(mode(home.folder() + u'/' + aside[0]), 0600);

    Analytics analytics({QStringLiteral("token"), QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("1"),
                         QStringLiteral("os"), QStringLiteral("machine")});
    analytics.persistStore();
    EXPECT_EQ(mode(Analytics::storeURL()), 0600);
}

} // namespace
