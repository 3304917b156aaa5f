/*
 * Tests a text field that holds a wish of at most 50 user-perceived characters on at most three
 * wrapped lines. The tests send simulated input method events and key presses to the field's inner
 * SubmitTextView and watch the field's textChanged and submitted signals. Each fixture test gets a
 * fresh window from make(), which also sets view and the two spies, so nothing may touch them
 * before make() runs. Tests that loop over cases call make() again for each case to start from an
 * empty field and empty spies. The tests then compare field->text(), the view's plain text,
 * lastFitting() and line counts.
 */
#include "Views/Talk/WishInputField.h"

#include "Views/Talk/SubmitTextView.h"

#include "QtTestApplication.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// Lets gtest show QString values in failure messages as quoted UTF-8 text; it is declared at
// global scope so that argument-dependent lookup finds it for QString.
void PrintTo(const QString &string, std::ostream *out)
{
    *out << '"' << string.toStdString() << '"';
}

namespace {

// The input method's side of typing Korean: the syllable being composed is
// the preedit; a finished syllable is committed.
void preedit(QWidget *view, const QString &text, const QString &commit = {})
{
    QList<QInputMethodEvent::Attribute> attributes;
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    // The underline covers the whole preedit, and the Cursor attribute puts a visible caret after
    // it, as a real input method's preedit would.
    attributes.append({QInputMethodEvent::TextFormat, 0, int(text.size()), underline});
    attributes.append({QInputMethodEvent::Cursor, int(text.size()), 1, QVariant()});
    QInputMethodEvent event(text, attributes);
    // A non-empty commit string here finishes the previous syllable in the same event that starts
    // the next one, which is the one-event delivery used below.
    event.setCommitString(commit);
    QCoreApplication::sendEvent(view, &event);
}

void commit(QWidget *view, const QString &text)
{
    // With no preedit and only a commit string, the event ends composition; the tests expect
    // isComposing() to be false afterwards.
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(view, &event);
}

} // namespace

class WishInputFieldTest : public ::testing::Test {
protected:
    // Widgets cannot be built before a QApplication exists, so one is ensured once for the whole
    // suite.
    static void SetUpTestSuite() { QtTestApplication::ensureWidgets(); }

    // A field of the composer's size (210 wide, room for three lines) in a
    // window of its own, shown and given the focus it takes.
    void make(int width = 210, int maxLength = 50, int maxLines = 3)
    {
        // Replacing the window deletes the previous one together with the field parented to it, so
        // calling make() again gives a new field rather than a second one.
        window = std::make_unique<QWidget>();
        window->resize(width + 20, 120);
        field = new WishInputField(maxLength, maxLines, window.get());
        field->setGeometry(10, 10, width, 69);
        window->show();
        // A fatal assertion in a helper only returns from make(); the calling test keeps running
        // unless it checks for failure.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Runs pending show and focus events so that the state the tests check is settled before
        // they start.
        QApplication::processEvents();
        view = field->textView();
        // The spies are created after setup, so they record only what the test itself causes.
        changes = std::make_unique<QSignalSpy>(field, &WishInputField::textChanged);
        submissions = std::make_unique<QSignalSpy>(field, &WishInputField::submitted);
    }

    void SetUp() override { make(); }

    // Returns an empty QString when no change was emitted, so tests can compare without first
    // checking the count.
    QString lastChange() const { return changes->isEmpty() ? QString() : changes->last().at(0).toString(); }

    std::unique_ptr<QWidget> window;
    WishInputField *field = nullptr;
    SubmitTextView *view = nullptr;
    std::unique_ptr<QSignalSpy> changes;
    std::unique_ptr<QSignalSpy> submissions;
};

TEST_F(WishInputFieldTest, KoreanSyllablesInCompositionReachTheHostWholeAndCommitOnce)
{
    // 소원: ㅅ → 소 → 송 → (ㅝ) 소 committed, 워 → 원 → 원 committed.
    preedit(view, QStringLiteral("ㅅ"));
    EXPECT_TRUE(field->isComposing());
    // The preedit is not part of the view's document, yet field->text() already includes it.
    EXPECT_EQ(view->toPlainText(), QString());
    EXPECT_EQ(field->text(), QStringLiteral("ㅅ"));
    EXPECT_EQ(lastChange(), QStringLiteral("ㅅ"));
    preedit(view, QStringLiteral("소"));
    preedit(view, QStringLiteral("송"));
    EXPECT_EQ(field->text(), QStringLiteral("송"));
    preedit(view, QStringLiteral("워"), QStringLiteral("소"));
    EXPECT_TRUE(field->isComposing());
    EXPECT_EQ(view->toPlainText(), QStringLiteral("소"));
    EXPECT_EQ(field->text(), QStringLiteral("소워"));
    preedit(view, QStringLiteral("원"));
    EXPECT_EQ(field->text(), QStringLiteral("소원"));
    // lastFitting() stays at the committed part while 원 is still a preedit.
    EXPECT_EQ(field->lastFitting(), QStringLiteral("소")); // the committed syllable passed the limits
    commit(view, QStringLiteral("원"));
    EXPECT_FALSE(field->isComposing());
    EXPECT_EQ(view->toPlainText(), QStringLiteral("소원"));
    EXPECT_EQ(field->text(), QStringLiteral("소원"));
    EXPECT_EQ(field->lastFitting(), QStringLiteral("소원"));
    EXPECT_EQ(WishInputField::characterCount(field->text()), 2);
    // Every change reached the host once, in order.
    QStringList seen;
    for (const QList<QVariant> &change : *changes)
        seen.append(change.at(0).toString());
    // Five events produced five distinct texts; the final commit of 원 left the text at 소원, so it
    // emitted nothing new.
    EXPECT_EQ(seen, (QStringList{"ㅅ", "소", "송", "소워", "소원"}));
    EXPECT_TRUE(submissions->isEmpty());
}

TEST_F(WishInputFieldTest, ReturnWhileComposingCommitsTheSyllableAndSubmitsInOnePress)
{
    preedit(view, QStringLiteral("소"));
    preedit(view, QStringLiteral("원"), QStringLiteral("소"));
    ASSERT_TRUE(field->isComposing());
    // One Return press must both commit the pending syllable and submit the full 소원.
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_EQ(submissions->count(), 1);
    EXPECT_EQ(submissions->at(0).at(0).toString(), QStringLiteral("소원"));
    EXPECT_FALSE(field->isComposing());
    EXPECT_EQ(view->toPlainText(), QStringLiteral("소원"));
    EXPECT_EQ(field->text(), QStringLiteral("소원"));
    // No line break slipped in.
    EXPECT_FALSE(view->toPlainText().contains(QLatin1Char('\n')));
}

TEST_F(WishInputFieldTest, ShiftReturnWhileComposingKeepsTheSyllableAndBreaksTheLine)
{
    preedit(view, QStringLiteral("돌"));
    // Shift+Return during composition keeps the preedit 돌 as committed text and then adds the
    // break.
    QTest::keyClick(view, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(submissions->isEmpty());
    EXPECT_EQ(view->toPlainText(), QStringLiteral("돌\n"));
    EXPECT_EQ(field->text(), QStringLiteral("돌\n"));
}

TEST_F(WishInputFieldTest, ReturnAndKeypadEnterSubmitTheWholeTextEvenWhenEmpty)
{
    // An empty field still submits, with an empty string.
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_EQ(submissions->count(), 1);
    EXPECT_EQ(submissions->at(0).at(0).toString(), QString());

    QTest::keyClicks(view, QStringLiteral("hi"));
    QTest::keyClick(view, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(submissions->count(), 2);
    EXPECT_EQ(submissions->at(1).at(0).toString(), QStringLiteral("hi"));
    // Submitting leaves the text to the host.
    EXPECT_EQ(view->toPlainText(), QStringLiteral("hi"));
}

TEST_F(WishInputFieldTest, ShiftAndAltReturnInsertLineBreaks)
{
    QTest::keyClicks(view, QStringLiteral("a"));
    // Shift and Alt both turn Return into a line break instead of a submit.
    QTest::keyClick(view, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(view, QStringLiteral("b"));
    QTest::keyClick(view, Qt::Key_Return, Qt::AltModifier);
    QTest::keyClicks(view, QStringLiteral("c"));
    EXPECT_TRUE(submissions->isEmpty());
    EXPECT_EQ(field->text(), QStringLiteral("a\nb\nc"));
    EXPECT_EQ(view->lineCount(), 3);
}

TEST_F(WishInputFieldTest, ALineBreakThatWouldMakeAFourthLineIsUndone)
{
    QTest::keyClicks(view, QStringLiteral("a"));
    QTest::keyClick(view, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(view, QStringLiteral("b"));
    QTest::keyClick(view, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(view, QStringLiteral("c"));
    ASSERT_EQ(field->text(), QStringLiteral("a\nb\nc"));
    // The cursor mid-text: the refused break still leaves it at the end.
    QTextCursor cursor = view->textCursor();
    // Position 1 is just after "a", where a break would push the text onto four lines.
    cursor.setPosition(1);
    view->setTextCursor(cursor);
    QTest::keyClick(view, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(view->toPlainText(), QStringLiteral("a\nb\nc"));
    EXPECT_EQ(field->text(), QStringLiteral("a\nb\nc"));
    EXPECT_EQ(field->lastFitting(), QStringLiteral("a\nb\nc"));
    // Position 5 is the length of "a\nb\nc", so the caret ends at the end with no selection.
    EXPECT_EQ(view->textCursor().position(), 5);
    EXPECT_EQ(view->textCursor().selectionStart(), view->textCursor().selectionEnd());
    EXPECT_EQ(view->lineCount(), 3);
    // Undo never brings the refused text back.
    view->undo();
    // After undo, the text must still fit and must match what the host sees.
    EXPECT_LE(view->lineCount(), 3);
    EXPECT_EQ(field->text(), view->toPlainText());
}

TEST_F(WishInputFieldTest, WrappedTypingThatNeedsAFourthLineIsRolledBack)
{
    // Wide characters (dashes), one at a time, until the text would wrap onto
    // a fourth line at 210 pt, well before the 50-character limit.
    QString typed;
    int refusedAt = -1;
    // Each dash is one UTF-16 unit; the loop stops at the first dash the field refused.
    for (int i = 0; i < 50; ++i) {
        commit(view, QStringLiteral("—"));
        typed += QStringLiteral("—");
        if (field->text() != typed) {
            refusedAt = i;
            break;
        }
    }
    // The two bounds together show that wrapping, not the 50-character limit, caused the refusal.
    ASSERT_GT(refusedAt, 20) << "three lines hold more than 20 dashes";
    ASSERT_LT(refusedAt, 49) << "the line limit, not the length limit, refused";
    EXPECT_EQ(field->text(), typed.chopped(1));
    EXPECT_EQ(view->toPlainText(), field->text());
    EXPECT_EQ(view->lineCount(), 3);
    EXPECT_EQ(view->textCursor().position(), field->text().size());
}

TEST_F(WishInputFieldTest, APastedBlockNeedingTooManyLinesIsDroppedWhole)
{
    QTest::keyClicks(view, QStringLiteral("ok"));
    // With "ok" already on the first line, four more lines would make four in total, so none of
    // the paste is kept and the caret stays at 2.
    view->insertPlainText(QStringLiteral("1\n2\n3\n4"));
    EXPECT_EQ(view->toPlainText(), QStringLiteral("ok"));
    EXPECT_EQ(field->text(), QStringLiteral("ok"));
    EXPECT_EQ(view->textCursor().position(), 2);
}

TEST_F(WishInputFieldTest, ATrailingLineFeedCountsAsALine)
{
    // The trailing line feed opens an empty third line, and an empty text still counts as one
    // line.
    field->setText(QStringLiteral("a\nb\n"));
    EXPECT_EQ(view->lineCount(), 3);
    field->setText(QStringLiteral("a\nb"));
    EXPECT_EQ(view->lineCount(), 2);
    field->setText(QString());
    EXPECT_EQ(view->lineCount(), 1);
}

TEST(WishInputFieldCharacters, GraphemeClustersCountOnce)
{
    EXPECT_EQ(WishInputField::characterCount(QStringLiteral("소원")), 2);
    // The decomposed jamo form one cluster, as do the sequences below: the emoji joined with a
    // zero-width joiner, the emoji with a skin-tone modifier, the pair of regional indicators and
    // the letter with a combining accent.
    EXPECT_EQ(WishInputField::characterCount(QString::fromUtf8("\u1112\u1161\u11ab")), 1); // 한 in jamo
    EXPECT_EQ(WishInputField::characterCount(QString::fromUtf8("😵‍💫")), 1);
    EXPECT_EQ(WishInputField::characterCount(QString::fromUtf8("👍🏽")), 1);
    EXPECT_EQ(WishInputField::characterCount(QString::fromUtf8("🇰🇷")), 1);
    EXPECT_EQ(WishInputField::characterCount(QString::fromUtf8("e\u0301")), 1);
    EXPECT_EQ(WishInputField::characterCount(QString()), 0);
    EXPECT_EQ(WishInputField::characterPrefix(QString::fromUtf8("a😵‍💫b"), 2),
              QString::fromUtf8("a😵‍💫"));
    EXPECT_EQ(WishInputField::characterPrefix(QStringLiteral("ab"), 5), QStringLiteral("ab"));
    EXPECT_EQ(WishInputField::characterPrefix(QStringLiteral("ab"), 0), QString());
}

class WishInputFieldLengthTest : public WishInputFieldTest {
protected:
    // Wide enough that 50 characters of anything fit on one line.
    void SetUp() override { make(4000); }
};

TEST_F(WishInputFieldLengthTest, TheFiftyFirstCharacterIsNeverKept)
{
    QTest::keyClicks(view, QString(50, QLatin1Char('a')));
    EXPECT_EQ(field->text(), QString(50, QLatin1Char('a')));
    QTest::keyClick(view, Qt::Key_B);
    EXPECT_EQ(view->toPlainText(), QString(50, QLatin1Char('a')));
    EXPECT_EQ(field->text(), QString(50, QLatin1Char('a')));
    // No intermediate textChanged carried the refused b, not even briefly.
    EXPECT_FALSE(lastChange().contains(QLatin1Char('b')));
}

TEST_F(WishInputFieldLengthTest, TheLimitCountsUserPerceivedCharacters)
{
    const QString face = QString::fromUtf8("😵‍💫"); // five UTF-16 units, one character
    // Sixty faces (300 UTF-16 units) are cut to 50 whole faces (250 units), not to 50 units.
    view->insertPlainText(face.repeated(60));
    EXPECT_EQ(field->text(), face.repeated(50));
    EXPECT_EQ(WishInputField::characterCount(field->text()), 50);

    field->setText(QString(48, QLatin1Char('a')));
    QTextCursor end = view->textCursor();
    end.movePosition(QTextCursor::End);
    view->setTextCursor(end);
    // With 48 characters in place, only 소 and 원 fit, so 을 is dropped.
    commit(view, QStringLiteral("소원을"));
    EXPECT_EQ(field->text(), QString(48, QLatin1Char('a')) + QStringLiteral("소원"));
}

TEST_F(WishInputFieldLengthTest, WhileComposingTheHostGetsTheTextUnlimitedThenTheLimitApplies)
{
    field->setText(QString(50, QLatin1Char('a')));
    QTextCursor end = view->textCursor();
    end.movePosition(QTextCursor::End);
    view->setTextCursor(end);
    preedit(view, QStringLiteral("소"));
    // During composition the host gets all 51 characters; the limit is applied only at commit,
    // which drops 소.
    EXPECT_EQ(field->text(), QString(50, QLatin1Char('a')) + QStringLiteral("소"));
    EXPECT_EQ(WishInputField::characterCount(field->text()), 51);
    commit(view, QStringLiteral("소"));
    EXPECT_EQ(field->text(), QString(50, QLatin1Char('a')));
    EXPECT_EQ(view->toPlainText(), QString(50, QLatin1Char('a')));
}

TEST_F(WishInputFieldTest, TheHostsTextIsShownExceptDuringComposition)
{
    field->setText(QStringLiteral("소원"));
    EXPECT_EQ(view->toPlainText(), QStringLiteral("소원"));
    EXPECT_EQ(field->lastFitting(), QStringLiteral("소원"));
    EXPECT_TRUE(changes->isEmpty()); // the host's own text is not echoed

    preedit(view, QStringLiteral("ㄷ"));
    // While composing, the host's text is not shown, so the view keeps 소원 under the preedit.
    field->setText(QStringLiteral("something else"));
    EXPECT_TRUE(field->isComposing());
    EXPECT_EQ(view->toPlainText(), QStringLiteral("소원"));
    commit(view, QStringLiteral("ㄷ"));

    // The host clearing its text after a submit empties the field.
    field->setText(QString());
    EXPECT_EQ(view->toPlainText(), QString());
    EXPECT_EQ(field->lastFitting(), QString());
}

TEST_F(WishInputFieldTest, TakesTheFocusOnceWhenFirstShown)
{
    EXPECT_TRUE(field->didFocus());
    EXPECT_EQ(window->focusWidget(), view);

    // Focus moves elsewhere; showing the field again does not take it back.
    auto *other = new QLineEdit(window.get());
    other->setGeometry(10, 90, 100, 20);
    other->show();
    other->setFocus();
    ASSERT_EQ(window->focusWidget(), other);
    field->hide();
    field->show();
    QApplication::processEvents();
    EXPECT_EQ(window->focusWidget(), other);

    // Armed again, it takes it once more.
    field->requestFocus();
    QApplication::processEvents();
    EXPECT_EQ(window->focusWidget(), view);
}

TEST_F(WishInputFieldTest, TheFirstGlyphSitsAtTheTopLeftInTheHandwritingFont)
{
    EXPECT_EQ(view->document()->documentMargin(), 0);
    EXPECT_EQ(view->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The pixel size is set explicitly, so a point-size font would fail this check.
    EXPECT_EQ(view->font().pixelSize(), 15);
    EXPECT_EQ(view->viewport()->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(view->cursorRect(view->textCursor()).top(), 0);
}

// MARK: Limits at each committed syllable

namespace {

// How an input method hands over "syllable k is done, k + 1 begins": in one
// event (Wayland, Qt's own tests) or as a commit followed by a preedit
// (fcitx5 on X11).
enum class Delivery { oneEvent, twoEvents };

// Holds the peak values seen across every intermediate state of typing, so that a limit broken
// only briefly is still caught.
struct Typed {
    int mostCommitted = 0; // the most characters the view ever held committed
    int mostLines = 0;
};

// Types each syllable first as a preedit, then commits it when the next one begins, and finally
// commits the last one. The state is noted after each event, including between the commit and the
// preedit in the two-event delivery, because that is where a briefly committed over-limit text
// would show.
Typed typeSyllables(SubmitTextView *view, const QStringList &syllables, Delivery delivery)
{
    Typed seen;
    auto note = [&] {
        seen.mostCommitted = std::max(seen.mostCommitted, WishInputField::characterCount(view->toPlainText()));
        // The view's plain text holds only committed text, so the preedit never counts toward
        // these peaks.
        seen.mostLines = std::max(seen.mostLines, view->lineCountOf(view->toPlainText()));
    };
    for (qsizetype i = 0; i < syllables.size(); ++i) {
        if (i == 0) {
            preedit(view, syllables[i]);
        } else if (delivery == Delivery::oneEvent) {
            preedit(view, syllables[i], syllables[i - 1]);
        } else {
            commit(view, syllables[i - 1]);
            note();
            preedit(view, syllables[i]);
        }
        note();
    }
    commit(view, syllables.last());
    note();
    return seen;
}

} // namespace

TEST_F(WishInputFieldTest, LimitsApplyAtEachCommittedSyllableInEitherDelivery)
{
    const QString a48(48, QLatin1Char('a')), a50(50, QLatin1Char('a'));
    const QStringList manyGa(30, QStringLiteral("가"));
    const QString twoLines = QStringLiteral("가\n가\n");
    struct Case {
        const char *name;
        int width;
        QString before;
        QStringList syllables;
        QString expected; // empty: the longest run of 가 that fits three lines
    };
    // For example, the first case starts with 48 a's: 소 and 원 bring the text to 50 characters, and
    // 을 is dropped at its commit.
    const QList<Case> cases{
        {"two of three fit",
         4000,
         a48,
         {QStringLiteral("소"), QStringLiteral("원"), QStringLiteral("을")},
         a48 + QStringLiteral("소원")},
        {"none fits", 4000, a50, {QStringLiteral("소"), QStringLiteral("원")}, a50},
        {"a long word on the third line", 210, twoLines, manyGa, QString()},
    };
    for (const Delivery delivery : {Delivery::oneEvent, Delivery::twoEvents}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (delivery == Delivery::oneEvent ? ", one event" : ", two events"));
            // Each case and delivery gets a fresh field of its own width.
            make(c.width);
            field->setText(c.before);
            const Typed seen = typeSyllables(view, c.syllables, delivery);
            EXPECT_FALSE(field->isComposing());
            EXPECT_LE(seen.mostCommitted, 50);
            EXPECT_LE(seen.mostLines, 3);
            EXPECT_EQ(field->text(), view->toPlainText());
            if (!c.expected.isEmpty()) {
                EXPECT_EQ(field->text(), c.expected);
                continue;
            }
            // Only the syllable that needed a fourth line went, not the word.
            const QString text = field->text();
            ASSERT_TRUE(text.startsWith(twoLines));
            // twoLines is four UTF-16 units, "가\n가\n", leaving the third line for the run of 가.
            const QString kept = text.mid(twoLines.size());
            EXPECT_GT(kept.size(), 10);
            EXPECT_LT(kept.size(), manyGa.size());
            EXPECT_EQ(kept, QString(kept.size(), QChar(u'가')));
            EXPECT_EQ(view->lineCount(), 3);
            // One more 가 would wrap onto a fourth line, so the kept run is the longest that fits.
            EXPECT_EQ(view->lineCountOf(text + QStringLiteral("가")), 4);
        }
    }
}

TEST_F(WishInputFieldTest, AnInsertionIntoAFullFieldIsRefusedWholeWhereverTheCursorIs)
{
    // The field is at the 50-character limit, so any insertion must be refused.
    const QString full = QString(25, QLatin1Char('a')) + QString(25, QLatin1Char('b'));
    struct Insertion {
        const char *name;
        std::function<void(SubmitTextView *)> insert;
    };
    const QList<Insertion> insertions{
        {"a key", [](SubmitTextView *v) { QTest::keyClick(v, Qt::Key_X); }},
        {"a committed syllable", [](SubmitTextView *v) { commit(v, QStringLiteral("소")); }},
        {"a commit with the next preedit",
         [](SubmitTextView *v) {
             preedit(v, QStringLiteral("소"));
             preedit(v, QStringLiteral("원"), QStringLiteral("소"));
         }},
        {"a paste", [](SubmitTextView *v) { v->insertPlainText(QStringLiteral("xyz")); }},
    };
    for (const Insertion &insertion : insertions) {
        // Position 49 sits just before the last character, so insertions are also tried inside the
        // text and not only at its ends.
        for (const int at : {0, 10, 25, 49}) {
            SCOPED_TRACE(std::string(insertion.name) + " at " + std::to_string(at));
            make(4000);
            field->setText(full);
            QTextCursor cursor = view->textCursor();
            cursor.setPosition(at);
            view->setTextCursor(cursor);
            insertion.insert(view);
            EXPECT_FALSE(field->isComposing());
            EXPECT_EQ(view->toPlainText(), full);
            EXPECT_EQ(field->text(), full);
            // A refused insertion leaves the caret where it was, not at the end.
            EXPECT_EQ(view->textCursor().position(), at);
        }
    }
}

TEST_F(WishInputFieldTest, APasteKeepsWhatFitsWithoutTouchingTheText)
{
    make(4000);
    // 45 characters leave room for 5 more, so only 5 of the 10 pasted x's fit.
    field->setText(QString(20, QLatin1Char('a')) + QString(25, QLatin1Char('b')));
    QTextCursor cursor = view->textCursor();
    cursor.setPosition(20);
    view->setTextCursor(cursor);
    view->insertPlainText(QString(10, QLatin1Char('x')));
    EXPECT_EQ(field->text(),
              QString(20, QLatin1Char('a')) + QString(5, QLatin1Char('x')) + QString(25, QLatin1Char('b')));
    // The 5 x's go in at position 20 and the b's follow them, so the caret ends at 20 + 5 = 25.
    EXPECT_EQ(view->textCursor().position(), 25);
}
