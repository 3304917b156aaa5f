/*
 * Exercises AppState's loading, saving and wish operations against a temporary data home and a
 * fixed clock. The constructor loads the document. A readable one fills the state, and anything
 * else is moved aside under a time-stamped name while the state starts from defaults. If that move
 * fails, the state refuses to persist. Setters and wish operations queue a write that finishSaving
 * completes and reports on, and a failed write stays visible through saveFailure until a later
 * save succeeds. Preview instances use their own file, and week operations are checked against
 * local week boundaries.
 */
#include "AppState.h"

#include "FixedClock.h"
#include "HostileFile.h"
#include "QtTestApplication.h"
#include "TemporaryDataHome.h"
#include "TowerWeek.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class AppStateTest : public ::testing::Test {
protected:
    TemporaryDataHome home;
    FixedClock clock{"Europe/Berlin", 2026, 12, 9, 15, 4, 5};

    QByteArray stored() const { return TemporaryDataHome::read(home.dataFile()); }
    void store(const QByteArray &bytes) const { TemporaryDataHome::write(home.dataFile(), bytes); }
    QStringList setAside() const
    {
        // Directories are matched too, because a document path that is itself a folder gets set
        // aside by renaming it.
        return QDir(home.folder()).entryList({QStringLiteral("data-unreadable-*")}, QDir::Files | QDir::Dirs);
    }
    // This helper follows symlinks and ignores a failed stat. In that case st stays zeroed and the
    // result is 0.
    static int mode(const QString &path)
    {
        struct stat st { };
        ::stat(QFile::encodeName(path).constData(), &st);
        return int(st.st_mode & 07777);
    }
    // Builds a text wish at the given time with a fresh id and seed 0.25, leaving both optional
    // parts empty.
    Wish wishAt(const QDateTime &when, const char *text = "w") const
    {
        return Wish{QUuid::createUuid(), QString::fromUtf8(text), Timestamp::fromDateTime(when), std::nullopt, 0.25,
                    std::nullopt};
    }
};

TEST_F(AppStateTest, FirstLaunchHasDefaultsAndWritesNothing)
{
    AppState state;
    EXPECT_EQ(state.saveData(), SaveData{});
    EXPECT_FALSE(state.isTowerTall() || state.isPanelTall() || state.isChoosingRock());
    EXPECT_TRUE(state.canPersist());
    EXPECT_FALSE(state.isLoading());
    EXPECT_EQ(state.fileURL(), home.dataFile());
    // Defaults are not written on first launch, but the folder is still created with mode 0700.
    EXPECT_FALSE(QFileInfo::exists(home.dataFile()));
    EXPECT_EQ(mode(home.folder()), 0700);
}

TEST_F(AppStateTest, EverySavedAssignmentWritesAndNotifiesLayoutFlagsDoNot)
{
    AppState state;
    QSignalSpy colourChanged(&state, &AppState::rockColorChanged);
    state.setRockColor(RockColor::original); // equal value: still written
    ASSERT_TRUE(state.finishSaving());
    ASSERT_TRUE(QFileInfo::exists(home.dataFile()));
    EXPECT_EQ(colourChanged.count(), 1);
    EXPECT_EQ(mode(home.dataFile()), 0600);

    QFile::remove(home.dataFile());
    QSignalSpy tallChanged(&state, &AppState::isTowerTallChanged);
    // Layout flags emit their own signals but queue no write, so the removed file stays absent
    // after finishSaving. isTowerTallChanged fires once for the single tower change.
    state.setTowerTall(true);
    state.setPanelTall(true);
    state.setChoosingRock(true);
    EXPECT_EQ(tallChanged.count(), 1);
    state.finishSaving();
    EXPECT_FALSE(QFileInfo::exists(home.dataFile()));
}

TEST_F(AppStateTest, SavedValuesLoadBackInANewInstance)
{
    const CustomRockShape shape{{{0.2, 0.3}, {0.8, 0.3}, {0.5, 0.9}}};
    {
        AppState state;
        state.setHasOnboarded(true);
        state.setCustomRockShape(shape);
        state.setUsesCustomRock(false);
        state.setRockColor(RockColor::green);
        state.setRockExpression(RockExpression::smile);
        state.setIdleRockEnabled(false);
        state.setIdleRockScale(1.25);
        state.setVisibleInScreenCapture(false);
        // The Hangul text checks that non-ASCII text survives the round trip.
        ASSERT_TRUE(state.addWish(QStringLiteral("돌아 돌아")));
        state.setTowerTall(true);
    }
    // The reads below rely on the destroyed instance having already written its last change.
    const QJsonObject document = QJsonDocument::fromJson(stored()).object();
    // selectedCharacter is written even though the test never set it.
    EXPECT_EQ(document.value("selectedCharacter").toString(), QStringLiteral("tomong"));
    EXPECT_EQ(document.value("usesCustomRock"), QJsonValue(false));
    // The document is written compactly, on a single line.
    EXPECT_FALSE(stored().contains('\n'));

    AppState state;
    EXPECT_TRUE(state.hasOnboarded());
    EXPECT_EQ(state.customRockShape(), shape);
    EXPECT_FALSE(state.usesCustomRock());
    EXPECT_EQ(state.rockColor(), RockColor::green);
    EXPECT_EQ(state.rockExpression(), RockExpression::smile);
    EXPECT_FALSE(state.isIdleRockEnabled());
    EXPECT_EQ(state.idleRockScale(), 1.25);
    EXPECT_FALSE(state.isVisibleInScreenCapture());
    ASSERT_EQ(state.wishes().size(), 1);
    EXPECT_EQ(state.wishes()[0].text, QStringLiteral("돌아 돌아"));
    // isTowerTall was set before destruction but comes back false, because layout flags are not
    // persisted.
    EXPECT_FALSE(state.isTowerTall());
    // The held shape is not used while usesCustomRock is false.
    EXPECT_FALSE(state.appearance().customShape);
    state.setUsesCustomRock(true);
    EXPECT_EQ(state.appearance().customShape, shape);
}

TEST_F(AppStateTest, LenientTopLevelSettings)
{
    struct Case {
        const char *json;
        bool usesCustomRock;
        double scale;
        RockColor color;
        RockExpression expression;
    };
    // Worked cases. An empty customRockShape turns usesCustomRock on when that key is missing,
    // while no shape leaves it off. A scale of 3 is held to 1.5, and 0.2 is held to 0.5. Unknown
    // colour and expression names fall back to original and none. An unknown selectedCharacter is
    // ignored, and known values in the same document are kept.
    const Case cases[] = {
        {R"({"hasOnboarded":true,"wishes":[],"customRockShape":{"points":[]}})", true, 1.0, RockColor::original,
         RockExpression::none},
        {R"({"hasOnboarded":true,"wishes":[],"idleRockScale":3})", false, 1.5, RockColor::original,
         RockExpression::none},
        {R"({"hasOnboarded":true,"wishes":[],"idleRockScale":0.2,"rockColor":"purple","rockExpression":"grin"})", false,
         0.5, RockColor::original, RockExpression::none},
        {R"({"hasOnboarded":true,"wishes":[],"selectedCharacter":"someone","rockColor":"blue","rockExpression":"scary","usesCustomRock":true})",
         true, 1.0, RockColor::blue, RockExpression::scary},
    };
    for (const Case &c : cases) {
        store(c.json);
        AppState state;
        EXPECT_TRUE(state.hasOnboarded()) << c.json;
        EXPECT_EQ(state.usesCustomRock(), c.usesCustomRock) << c.json;
        EXPECT_EQ(state.idleRockScale(), c.scale) << c.json;
        EXPECT_EQ(state.rockColor(), c.color) << c.json;
        EXPECT_EQ(state.rockExpression(), c.expression) << c.json;
        // Loading never writes: the file keeps its old values until a change.
        EXPECT_EQ(stored(), QByteArray(c.json));
        EXPECT_TRUE(setAside().isEmpty());
    }
    // The file still holds the last case, which has no idleRockScale. The first real save writes
    // the loaded default of 1.0 explicitly.
    AppState state;
    state.setHasOnboarded(true);
    ASSERT_TRUE(state.finishSaving());
    EXPECT_EQ(QJsonDocument::fromJson(stored()).object().value("idleRockScale").toDouble(), 1.0);
}

QByteArray deeplyNested()
{
    // The wishes value is nested 100000 arrays deep, and the test expects it to be treated as
    // unreadable rather than loaded.
    return R"({"hasOnboarded":true,"wishes":)" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
}

QByteArray fiftyMegabytes()
{
    // A long document that breaks off in the middle.
    QByteArray bytes = R"({"hasOnboarded":true,"wishes":[)";
    const QByteArray wish =
        R"({"id":"6F1D0E2A-3B4C-4D5E-8F60-718293A4B5C6","text":"a wish","createdAt":786297600,"seed":0.5},)";
    // Appends whole wishes until the size reaches 50 MiB, so the result ends on a trailing comma
    // with the array and object left open.
    while (bytes.size() < 50 * 1024 * 1024)
        bytes += wish;
    return bytes;
}

TEST_F(AppStateTest, UnreadableDocumentsAreSetAsideWholeAndStartFresh)
{
    // Each document below fails in one way: not JSON, truncated, the wrong top-level type, empty,
    // a needed key missing or wrongly typed, a malformed point, an id without dashes, a huge
    // timestamp, an unknown nested colour, extreme nesting or excessive size.
    const QByteArray wish = R"({"id":"6F1D0E2A-3B4C-4D5E-8F60-718293A4B5C6","text":"t","createdAt":1,"seed":0.5})";
    const QList<QByteArray> documents{
        "not json at all",
        R"({"hasOnboarded":true,"wishes":[)" + wish,
        "[]",
        "",
        R"({"wishes":[]})",
        R"({"hasOnboarded":true})",
        R"({"hasOnboarded":"yes","wishes":[]})",
        R"({"hasOnboarded":true,"wishes":{}})",
        R"({"hasOnboarded":true,"wishes":[],"rockColor":5})",
        R"({"hasOnboarded":true,"wishes":[],"idleRockScale":"big"})",
        R"({"hasOnboarded":true,"wishes":[],"isIdleRockEnabled":1})",
        R"({"hasOnboarded":true,"wishes":[],"customRockShape":{"points":[{"x":1}]}})",
        R"({"hasOnboarded":true,"wishes":[{"id":"6F1D0E2A3B4C4D5E8F60718293A4B5C6","text":"t","createdAt":1,"seed":0.5}]})",
        R"({"hasOnboarded":true,"wishes":[{"id":"6F1D0E2A-3B4C-4D5E-8F60-718293A4B5C6","text":"t","createdAt":1e300,"seed":0.5}]})",
        R"({"hasOnboarded":true,"wishes":[{"id":"6F1D0E2A-3B4C-4D5E-8F60-718293A4B5C6","text":"t","createdAt":1,"seed":0.5,"rock":{"character":"tomong","color":"teal","expression":"none"}}]})",
        deeplyNested(),
        fiftyMegabytes(),
    };
    // Seconds run 0, 1, 2 and onward, one per document. expectedName is formatted from the same
    // clock value that AppState reads when it names the copy.
    int second = 0;
    for (const QByteArray &bytes : documents) {
        // A new second each time, so every copy gets its own name.
        clock.set(clock.local(2026, 12, 9, 15, 4, second++));
        const QString expectedName = clock.now().toString(QStringLiteral("'data-unreadable-'yyyyMMdd-HHmmss'.json'"));
        store(bytes);
        AppState state;
        // Only the first 80 bytes are printed, so the 50 MiB case keeps failure output short.
        EXPECT_EQ(state.saveData(), SaveData{}) << bytes.left(80).constData();
        EXPECT_TRUE(state.canPersist());
        EXPECT_FALSE(QFileInfo::exists(home.dataFile()));
        ASSERT_TRUE(setAside().contains(expectedName)) << expectedName.toStdString();
        // The copy must match the original byte for byte, including the empty and huge cases.
        EXPECT_EQ(TemporaryDataHome::read(home.folder() + u'/' + expectedName), bytes);

        // The first change writes a fresh document beside the copy.
        state.setHasOnboarded(false);
        ASSERT_TRUE(state.finishSaving());
        // A decoded value shows that the fresh document is readable again.
        EXPECT_TRUE(SaveData::decode(stored()));
    }
}

TEST_F(AppStateTest, DocumentThatCannotBeOpenedIsSetAsideToo)
{
    // Something is there but reading it fails: it must not be replaced.
    QDir().mkpath(home.dataFile());
    // A file inside makes the path a non-empty directory, so setting it aside must carry the
    // contents along.
    TemporaryDataHome::write(home.dataFile() + "/inside", "keep me");
    AppState state;
    EXPECT_TRUE(state.canPersist());
    ASSERT_EQ(setAside().size(), 1);
    // Here the set-aside entry is a directory, and the file inside it still holds the original
    // bytes.
    EXPECT_EQ(TemporaryDataHome::read(home.folder() + u'/' + setAside()[0] + "/inside"), "keep me");
    state.setHasOnboarded(true);
    ASSERT_TRUE(state.finishSaving());
    EXPECT_TRUE(SaveData::decode(stored()));
}

TEST_F(AppStateTest, HostileFilesInPlaceOfTheDocumentAreNeverReadNorOverwritten)
{
    const QByteArray valid =
        R"({"hasOnboarded":true,"wishes":[{"id":"6F1D0E2A-3B4C-4D5E-8F60-718293A4B5C6","text":"t","createdAt":1,"seed":0.5}]})";
    // The arguments give a readable document, AppState's size limit, a document with wrongly typed
    // keys, and one whose wish text holds invalid UTF-8 bytes.
    const QList<HostileFile> cases =
        HostileFile::everyKind(valid, AppState::maxDocumentBytes, R"({"hasOnboarded":"yes","wishes":{}})",
                               QByteArray(valid).replace("\"t\"", "\"\xff\xfe\""));
    for (const HostileFile &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own TemporaryDataHome, shadowing the fixture member, so findIn sees
        // only this case's copy.
        TemporaryDataHome home;
        QDir().mkpath(home.folder());
        ASSERT_TRUE(c.make(home.dataFile()));

        AppState state; // returns: nothing blocks on a FIFO or reads a device
        EXPECT_EQ(state.saveData(), SaveData{});
        EXPECT_TRUE(state.canPersist());
        const QString aside = c.findIn(home.folder(), {QStringLiteral("data-unreadable-*.json")});
        EXPECT_FALSE(aside.isEmpty());

        // The next change writes a fresh document; the original stays as it is.
        ASSERT_TRUE(state.addWish(QStringLiteral("새 소원")));
        ASSERT_TRUE(state.finishSaving());
        // The rewritten document holds only the new wish, because the state started from defaults.
        EXPECT_EQ(SaveData::decode(TemporaryDataHome::read(home.dataFile()))->wishes, state.wishes());
        EXPECT_TRUE(c.isIntactAt(home.folder() + u'/' + aside));
    }
}

TEST_F(AppStateTest, AFailedSaveKeepsTheStateSaysSoAndTheNextChangeSavesAll)
{
    AppState state;
    ASSERT_TRUE(state.addWish(QStringLiteral("첫 소원")));
    ASSERT_TRUE(state.finishSaving());
    QSignalSpy failureChanged(&state, &AppState::saveFailureChanged);
    // Leaving the owner only read permission makes the next write fail.
    ASSERT_TRUE(QFile::setPermissions(home.dataFile(), QFile::ReadOwner));

    ASSERT_TRUE(state.addWish(QStringLiteral("둘째 소원")));
    EXPECT_FALSE(state.finishSaving());
    // saveFailure holds a message that names the document path.
    ASSERT_TRUE(state.saveFailure());
    EXPECT_TRUE(state.saveFailure()->contains(home.dataFile()));
    EXPECT_EQ(state.wishes().size(), 2); // nothing lost in memory
    // The disk still holds the last good save, which has one wish.
    EXPECT_EQ(SaveData::decode(stored())->wishes.size(), 1);
    EXPECT_EQ(failureChanged.count(), 1);

    // Further failures do not repeat the news.
    state.setRockColor(RockColor::blue);
    state.finishSaving();
    EXPECT_EQ(failureChanged.count(), 1);

    // Restoring write permission lets the next change write everything, including the colour set
    // during the failure. Clearing the failure emits the signal a second time, for a total of 2.
    ASSERT_TRUE(QFile::setPermissions(home.dataFile(), QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(state.addWish(QStringLiteral("셋째 소원")));
    EXPECT_TRUE(state.finishSaving());
    EXPECT_FALSE(state.saveFailure());
    EXPECT_EQ(failureChanged.count(), 2);
    EXPECT_EQ(SaveData::decode(stored())->wishes, state.wishes());
    EXPECT_EQ(SaveData::decode(stored())->rockColor, RockColor::blue);
}

TEST_F(AppStateTest, QuitRetriesAFailedSave)
{
    AppState state;
    ASSERT_TRUE(state.addWish(QStringLiteral("첫 소원")));
    ASSERT_TRUE(state.finishSaving());
    ASSERT_TRUE(QFile::setPermissions(home.dataFile(), QFile::ReadOwner));
    ASSERT_TRUE(state.addWish(QStringLiteral("둘째 소원")));
    // The failure is reported on the main thread once the writer is done.
    QtTestApplication::ensure();
    // Waits up to 60000 ms for the background write to report its failure.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.saveFailure().has_value(); }, 60000));
    ASSERT_TRUE(QFile::setPermissions(home.dataFile(), QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_TRUE(state.finishSaving()); // what quit runs
    EXPECT_EQ(SaveData::decode(stored())->wishes, state.wishes());
}

TEST_F(AppStateTest, UnreadableForLackOfPermissionIsSetAside)
{
    const QByteArray original = R"({"hasOnboarded":true,"wishes":[]})";
    store(original);
    // An empty permission set leaves the file unreadable even to its owner.
    QFile::setPermissions(home.dataFile(), QFileDevice::Permissions());

    // Root reads any file, so the loading runs in a child that gives up root
    // for an ordinary account owning the folder.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0) {
            const uid_t nobody = 65534;
            // Every level from the temporary root down is handed to that account so it can rename
            // inside the folder. Exit codes 10 and 11 separate chown and identity-change failures
            // from a wrong result, which exits with 1.
            for (const QString &path : {home.root(), home.dataHome(), home.folder(), home.dataFile()})
                if (::chown(QFile::encodeName(path).constData(), nobody, nobody) != 0)
                    ::_exit(10);
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(11);
        }
        AppState state;
        // The child leaves through _exit, so the test framework's exit handling does not run a
        // second time in the forked process.
        const bool movedAside = setAside().size() == 1 && !QFileInfo::exists(home.dataFile());
        ::_exit(movedAside && state.canPersist() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The parent sees the same folder and confirms that the copy kept the original bytes.
    ASSERT_EQ(setAside().size(), 1);
    EXPECT_EQ(TemporaryDataHome::read(home.folder() + u'/' + setAside()[0]), original);
}

TEST_F(AppStateTest, WhenSettingAsideFailsNothingIsEverWritten)
{
    // A file already has the name the copy would get for the current second, so setting aside
    // fails.
    const QString taken =
        home.folder() + clock.now().toString(QStringLiteral("'/data-unreadable-'yyyyMMdd-HHmmss'.json'"));
    TemporaryDataHome::write(taken, "an earlier copy");
    store("garbage");
    AppState state;
    // Because the document could not be moved, the state refuses to persist instead of overwriting
    // it.
    EXPECT_FALSE(state.canPersist());
    state.setHasOnboarded(true);
    ASSERT_TRUE(state.addWish(QStringLiteral("still works in memory")));
    EXPECT_EQ(state.wishes().size(), 1);
    // Neither the unreadable document nor the earlier copy is touched by the changes above.
    EXPECT_EQ(stored(), "garbage");
    EXPECT_EQ(TemporaryDataHome::read(taken), "an earlier copy");
}

TEST_F(AppStateTest, AddWishTrimsStampsAndSaves)
{
    AppState state;
    state.setRockColor(RockColor::pink);
    ASSERT_TRUE(state.finishSaving());
    // The file is removed so that any later write would show up.
    QFile::remove(home.dataFile());
    // Spaces, a newline, a tab and an ideographic space all trim to nothing, so no wish is added
    // and nothing is written.
    EXPECT_FALSE(state.addWish(QStringLiteral(" \n\t \u3000 ")));
    state.finishSaving();
    EXPECT_FALSE(QFileInfo::exists(home.dataFile()));

    const auto wish = state.addWish(QStringLiteral("  별이 되고 싶어 \n"));
    ASSERT_TRUE(wish);
    EXPECT_EQ(wish->text, QStringLiteral("별이 되고 싶어"));
    EXPECT_TRUE(wish->isTextWish());
    // createdAt comes from the fixed clock, and seed lies in the range [0, 1).
    EXPECT_EQ(wish->createdAt, Timestamp::fromDateTime(clock.now()));
    EXPECT_GE(wish->seed, 0.0);
    EXPECT_LT(wish->seed, 1.0);
    // The wish records the current appearance, here carrying the pink colour set above.
    EXPECT_EQ(wish->rock, state.appearance());
    EXPECT_EQ(wish->rock->color, RockColor::pink);
    const auto other = state.addWish(QStringLiteral("또 하나"));
    // Ids differ per wish, and new wishes are appended in order.
    EXPECT_NE(other->id, wish->id);
    EXPECT_EQ(state.wishes(), (QList<Wish>{*wish, *other}));
    ASSERT_TRUE(state.finishSaving());
    EXPECT_EQ(SaveData::decode(stored())->wishes, state.wishes());
}

TEST_F(AppStateTest, AddDrawingWishNeedsAPointAndKeepsStrokesAsGiven)
{
    AppState state;
    // Neither an empty stroke list nor a list of only empty strokes is accepted, and a rejection
    // writes nothing.
    EXPECT_FALSE(state.addDrawingWish({}));
    EXPECT_FALSE(state.addDrawingWish({DrawingStroke{}, DrawingStroke{}}));
    EXPECT_FALSE(QFileInfo::exists(home.dataFile()));

    // An empty stroke next to a one-point stroke is enough, and the empty stroke is kept rather
    // than dropped.
    const QList<DrawingStroke> strokes{DrawingStroke{}, DrawingStroke{{{1, 2}}}};
    const auto wish = state.addDrawingWish(strokes);
    ASSERT_TRUE(wish);
    // Drawing wishes carry a fixed text label in place of typed text.
    EXPECT_EQ(wish->text, QStringLiteral("그림 소원"));
    EXPECT_EQ(wish->drawingStrokes, strokes);
    ASSERT_TRUE(state.finishSaving());
    EXPECT_EQ(SaveData::decode(stored())->wishes.value(0), *wish);
}

TEST_F(AppStateTest, PreviewStateNeverTouchesTheRealDocument)
{
    const QByteArray real = R"({"hasOnboarded":false,"wishes":[]})";
    store(real);
    const CustomRockShape shape{{{0.1, 0.1}, {0.9, 0.1}, {0.5, 0.9}}};
    // The preview constructor takes every saved value directly instead of loading the real
    // document.
    AppState preview(true, {wishAt(clock.now())}, TumboltCharacter::tomong, shape, std::nullopt, RockColor::blue,
                     RockExpression::scary, false, 0.75, false);
    EXPECT_TRUE(preview.hasOnboarded());
    EXPECT_TRUE(preview.usesCustomRock());
    EXPECT_EQ(preview.rockColor(), RockColor::blue);
    EXPECT_EQ(preview.idleRockScale(), 0.75);
    // The preview's document lives in the temporary folder, not in the data folder.
    EXPECT_EQ(preview.fileURL(), home.temporary() + "/tumbolt-preview.json");
    EXPECT_FALSE(QFileInfo::exists(preview.fileURL()));
    preview.setRockColor(RockColor::red);
    ASSERT_TRUE(preview.finishSaving());
    EXPECT_TRUE(QFileInfo::exists(preview.fileURL()));
    // Saving the preview leaves the real document unchanged byte for byte.
    EXPECT_EQ(stored(), real);
}

TEST_F(AppStateTest, ResetDeletesOnlyTheDocument)
{
    // reset reports whether there was a document to delete.
    EXPECT_FALSE(AppState::reset());
    store("{}");
    TemporaryDataHome::write(home.folder() + "/analytics.json", "{}");
    EXPECT_TRUE(AppState::reset());
    EXPECT_FALSE(QFileInfo::exists(home.dataFile()));
    EXPECT_TRUE(QFileInfo::exists(home.folder() + "/analytics.json"));
    EXPECT_FALSE(AppState::reset());
}

// MARK: Week operations

TEST_F(AppStateTest, DeleteKeepsOtherWeeksInPlace)
{
    // The two moments are seven days apart, one in each week.
    const QDateTime thisWeek = clock.local(2026, 12, 8, 10);
    const QDateTime lastWeek = clock.local(2026, 12, 1, 10);
    QList<Wish> all;
    QList<Wish> week;
    // Interleaves the weeks, with old wishes at even indices and new ones at odd indices, so any
    // move within the week shows up against the old ones.
    for (int i = 0; i < 7; ++i) {
        all.append(wishAt(lastWeek, "old"));
        week.append(wishAt(thisWeek, "new"));
        all.append(week.last());
    }
    AppState state;
    state.setWishes(all);
    state.setTowerTall(true);
    // Removing rock 1 of seven: G drops into its seat.
    state.deleteWish(week[1], week);
    const QList<Wish> expectedWeek{week[0], week[6], week[2], week[3], week[4], week[5]};
    QList<Wish> rebuiltWeek;
    // With 13 wishes left, every even index up to 12 must still hold the same old wish, so the six
    // new wishes fill the odd slots in the order listed.
    for (int i = 0; i < state.wishes().size(); ++i) {
        if (i % 2 == 0 && i < 14) {
            EXPECT_EQ(state.wishes()[i], all[i]) << i; // the other week's wishes stay put
        }
        if (state.wishes()[i].text == "new")
            rebuiltWeek.append(state.wishes()[i]);
    }
    EXPECT_EQ(rebuiltWeek, expectedWeek);
    EXPECT_EQ(state.wishes().size(), 13);
    // The week still has six wishes, so the tall layout stays on.
    EXPECT_TRUE(state.isTowerTall());
    ASSERT_TRUE(state.finishSaving());
    EXPECT_EQ(SaveData::decode(stored())->wishes, state.wishes());
}

TEST_F(AppStateTest, DeletingTheOnlyWishEndsTallLayoutAStrangerChangesNothing)
{
    const Wish only = wishAt(clock.now());
    const Wish other = wishAt(clock.local(2026, 11, 3));
    AppState state;
    state.setWishes({other, only});
    state.setTowerTall(true);
    QSignalSpy changed(&state, &AppState::wishesChanged);
    // other is not in the given week, so nothing changes and no signal fires.
    state.deleteWish(other, {only});
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(state.isTowerTall());
    // Removing the last wish of the week turns the tall layout off.
    state.deleteWish(only, {only});
    EXPECT_EQ(state.wishes(), QList<Wish>{other});
    EXPECT_FALSE(state.isTowerTall());
}

TEST_F(AppStateTest, WeekCountsAcrossDaylightSaving)
{
    // "Now" is Monday 00:00 right after the spring change in Berlin.
    clock.set(clock.local(2024, 4, 1, 0, 0, 0));
    AppState state;
    // One wish sits exactly at now, two sit a minute and a few hours before it across the week
    // boundary, and one lies weeks ahead.
    state.setWishes({
        wishAt(clock.local(2024, 4, 1, 0, 0, 0)), wishAt(clock.local(2024, 3, 31, 23, 59, 0)),
        wishAt(clock.local(2024, 3, 31, 20, 0, 0)), wishAt(clock.local(2024, 5, 1)), // the future counts
    });
    // Both counts depend on the week starting at local midnight, even though the clock change
    // falls just before it.
    EXPECT_EQ(state.thisWeekWishCount(), 2);
    EXPECT_EQ(state.activeWeekCount(), 3);
    // An empty list gives zero for both counts.
    state.setWishes({});
    EXPECT_EQ(state.activeWeekCount(), 0);
    EXPECT_EQ(state.thisWeekWishCount(), 0);
}

} // namespace
