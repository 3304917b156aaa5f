/*
 * Checks where the per-user login item is written and what it contains, using a temporary home so
 * nothing real is touched. path() must follow the XDG config location, desktopEntry() must quote
 * the program path in its Exec line, and setEnabled/isEnabled must create, detect and remove the
 * file. If desktop-file-validate is installed, the written file is also run through it.
 */
#include "Platform/LoginItem.h"

#include "TemporaryDataHome.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

TEST(LoginItem, TheEntryLivesInTheUsersAutostartFolder)
{
    TemporaryDataHome home;
    EXPECT_EQ(LoginItem::path(), home.configHome() + "/autostart/tumbolt.desktop");
    // Unset or relative: the default under HOME, as the standard says.
    for (const char *value : {"", "relative/config"}) {
        qputenv("XDG_CONFIG_HOME", value);
        EXPECT_EQ(LoginItem::path(), home.root() + "/.config/autostart/tumbolt.desktop") << value;
    }
}

TEST(LoginItem, ExecStartsTheProgramWhateverItsPathHolds)
{
    struct Case {
        const char *program;
        const char *exec;
    };
    // Desktop-entry quoting: a path with a space is put in quotes; inside quotes a "$" gets a
    // backslash, and that backslash is doubled again by the file's string escaping, so the file
    // holds a\\$b. A "%" is doubled so it is not read as a field code.
    for (const Case c :
         {Case{"/usr/bin/tumbolt", "/usr/bin/tumbolt"}, Case{"/opt/my apps/tumbolt", "\"/opt/my apps/tumbolt\""},
          Case{"/home/a$b/tumbolt", "\"/home/a\\\\$b/tumbolt\""}, Case{"/home/100%/tumbolt", "/home/100%%/tumbolt"}}) {
        const QByteArray entry = LoginItem::desktopEntry(QString::fromUtf8(c.program));
        EXPECT_TRUE(entry.contains(QByteArray("\nExec=") + c.exec + "\n")) << c.program << "\n" << entry.constData();
    }
}

TEST(LoginItem, WrittenRemovedAndValidAsADesktopEntry)
{
    TemporaryDataHome home;
    const QString file = LoginItem::path();
    EXPECT_FALSE(LoginItem::isEnabled(file));
    ASSERT_TRUE(LoginItem::setEnabled(file, true, "/opt/my apps/tumbolt"));
    EXPECT_TRUE(LoginItem::isEnabled(file));
    // Runs only where the validator is installed; it must exit with 0 and print nothing, since
    // warnings also show up as output.
    if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
        QProcess validate;
        validate.start("desktop-file-validate", {file});
        ASSERT_TRUE(validate.waitForFinished(10000));
        // gtest builds the message after << only when the check fails, so on success the next line
        // still reads all of the validator's output.
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().constData();
        EXPECT_TRUE(validate.readAll().trimmed().isEmpty());
    }
    // Disabling needs no program path; the entry only has to be deleted.
    ASSERT_TRUE(LoginItem::setEnabled(file, false, {}));
    EXPECT_FALSE(QFileInfo::exists(file));
    // Removing what is already gone is no failure; an empty path never works.
    EXPECT_TRUE(LoginItem::setEnabled(file, false, {}));
    EXPECT_FALSE(LoginItem::setEnabled(QString(), true, "/usr/bin/tumbolt"));
    EXPECT_FALSE(LoginItem::isEnabled(QString()));
}

} // namespace
