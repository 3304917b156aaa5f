/*
 * Checks AtomicFile's two entry points against real files in a TemporaryDataHome. The first is
 * removeLeftovers, which at start deletes stale copies lying beside a document. The second is
 * write, which replaces a document completely or not at all. The first test lays out look-alike
 * names and non-file entries, then checks that exactly the two matching regular files go. The
 * second checks that a failed write keeps the old bytes and leaves no temporary file behind.
 */
#include "Platform/AtomicFile.h"

#include "TemporaryDataHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(AtomicFile, AtStartOnlyOurOwnLeftoverCopiesGo)
{
    TemporaryDataHome home;
    const QString folder = home.folder();
    const QString document = folder + QStringLiteral("/data.json");
    TemporaryDataHome::write(document, "{}");
    // Each entry names a file beside data.json and whether removeLeftovers must delete it. Only
    // the document's name, a dot and exactly six letters or digits counts. Five or seven
    // characters, a hyphen, a suffix like bak, or another file's name all stay.
    const struct {
        const char *name;
        bool removed;
    } entries[] = {
        {"data.json.AbC123", true},       {"data.json.zzzzzz", true},   {"data.json.bak", false},
        {"data.json.AbC12", false},       {"data.json.AbC1234", false}, {"data.json.AbC-12", false},
        {"analytics.json.AbC123", false}, {"xdata.json.AbC123", false}, {"data.json", false},
    };
    for (const auto &e : entries) {
        // Skips the document itself so it keeps its "{}" content; its table entry only checks that
        // it survives.
        if (QString::fromLatin1(e.name) != QStringLiteral("data.json"))
            TemporaryDataHome::write(folder + u'/' + QString::fromLatin1(e.name), "old copy");
    }
    // Not plain files of ours: a link (its target must survive), a folder,
    // and, where the test may make one, another user's file.
    TemporaryDataHome::write(home.root() + QStringLiteral("/target"), "elsewhere");
    ASSERT_TRUE(QFile::link(home.root() + QStringLiteral("/target"), folder + QStringLiteral("/data.json.Link01")));
    ASSERT_TRUE(QDir().mkdir(folder + QStringLiteral("/data.json.Fold01")));
    // Changing a file's owner needs root, so the other-owner case runs only with an effective user
    // id of zero.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        TemporaryDataHome::write(folder + QStringLiteral("/data.json.Other1"), "not mine");
        ASSERT_EQ(::chown(QFile::encodeName(folder + QStringLiteral("/data.json.Other1")).constData(), 65534, 65534),
                  0);
    }

    // Two is the number of removed entries in the table; the link, the folder and the other user's
    // file fit the name pattern but must not add to it.
    EXPECT_EQ(AtomicFile::removeLeftovers(document), 2);

    for (const auto &e : entries)
        EXPECT_EQ(QFile::exists(folder + u'/' + QString::fromLatin1(e.name)), !e.removed) << e.name;
    // The entry stays a symlink and its target keeps its bytes, so removal neither followed it nor
    // deleted it.
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/data.json.Link01")).isSymLink());
    EXPECT_EQ(TemporaryDataHome::read(home.root() + QStringLiteral("/target")), "elsewhere");
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/data.json.Fold01")).isDir());
    if (asRoot) {
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/data.json.Other1")));
    }
}

TEST(AtomicFile, AReadOnlyDocumentIsLeftAloneAndNothingStaysBehind)
{
    TemporaryDataHome home;
    const QString document = home.folder() + QStringLiteral("/data.json");
    TemporaryDataHome::write(document, "kept");
    ASSERT_TRUE(QFile::setPermissions(document, QFile::ReadOwner));
    QString error;
    // With only owner-read permission the write must fail, and the error text must begin with the
    // document's path.
    EXPECT_FALSE(AtomicFile::write(document, "replaced", &error));
    EXPECT_TRUE(error.startsWith(document)) << error.toStdString();
    EXPECT_EQ(TemporaryDataHome::read(document), "kept");
    // A folder in the way fails at the rename: the temporary file goes too.
    const QString blocked = home.folder() + QStringLiteral("/blocked");
    // Writing a file inside blocked makes blocked a folder, so write's final rename over it fails
    // after the temporary file exists.
    TemporaryDataHome::write(blocked + QStringLiteral("/inside"), "x");
    EXPECT_FALSE(AtomicFile::write(blocked, "bytes"));
    // No name matching either pattern may remain, so both failed writes took their temporary
    // copies away.
    EXPECT_EQ(QDir(home.folder()).entryList({QStringLiteral("*.json.*"), QStringLiteral("blocked.*")}).size(), 0);
}

} // namespace
