/*
 * Keeps a SubmitTextView's text within a limit of user-perceived characters and of laid-out lines,
 * and passes every accepted text, with any preedit in place, to the host through textChanged. Each
 * change of the view runs push(). A change of the preedit alone is passed on untouched. A
 * committed change is first cut by limitedLength() and then rolled back to m_lastFitting if it
 * needs too many lines. m_isApplying marks the field's own rewrites so they neither re-enter
 * push() nor move the saved insertion point. m_lastFitting and m_lastCursor are what a refused
 * edit falls back to.
 */
#include "Views/Talk/WishInputField.h"

#include "Views/Talk/SubmitTextView.h"

#include "Render/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>

WishInputField::WishInputField(int maxLength, int maxLines, QWidget *parent)
    : QWidget(parent)
    , m_textView(new SubmitTextView(this))
    , m_maxLength(maxLength)
    , m_maxLines(maxLines)
{
    setFocusProxy(m_textView);
    m_textView->onSubmit = [this](const QString &text) { Q_EMIT submitted(text); };
    m_textView->onTextChanged = [this](const QString &text) { push(text); };
    // The insertion point is saved only when the user moves it within the fitting text. The
    // field's own rewrites, a composition and an over-limit text in the view are left out, so a
    // refusal restores a real position.
    connect(m_textView, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (!m_isApplying && !isComposing() && m_textView->toPlainText() == m_lastFitting)
            m_lastCursor = m_textView->textCursor().position();
    });
}

QSize WishInputField::sizeHint() const
{
    return {210, 22};
}

QString WishInputField::committedText() const
{
    return m_textView->toPlainText();
}

bool WishInputField::isComposing() const
{
    return m_textView->hasMarkedText();
}

void WishInputField::setText(const QString &text)
{
    // Host echoes are dropped while composing so that they cannot wipe the syllable in progress.
    if (isComposing())
        return;
    if (m_textView->toPlainText() != text) {
        // Set before setPlainText so that the change it causes is not run through push() as a user
        // edit.
        m_isApplying = true;
        m_textView->setPlainText(text);
        m_textView->moveCursor(QTextCursor::End);
        m_isApplying = false;
    }
    // m_text is updated without emitting, so a later write() of the same text is a no-op; the
    // saved insertion point becomes the end.
    m_text = text;
    m_lastFitting = text;
    m_lastCursor = int(text.size());
}

void WishInputField::clear()
{
    // The guard keeps push() from reacting while the preedit is discarded; setText() then empties
    // everything and resets the fallback state.
    m_isApplying = true;
    m_textView->discardMarkedText();
    m_isApplying = false;
    setText(QString());
}

void WishInputField::commitComposition()
{
    m_textView->commitMarkedText();
}

void WishInputField::push(const QString &)
{
    if (m_isApplying)
        return;
    const QString committed = m_textView->toPlainText();
    // Only the syllable in composition changed: passed on as it is, never cut.
    if (committed == m_lastFitting) {
        write(m_textView->displayText());
        return;
    }
    m_isApplying = true;
    // Cut first, then check lines: text and cursor may both be replaced by the line rollback
    // below.
    auto [text, cursor] = limitedLength(committed);
    if (text != committed)
        apply(text, cursor);
    // While a syllable is marked, the lines are counted on the committed text through
    // lineCountOf() rather than on the view as it is laid out.
    const int lines = m_textView->hasMarkedText() ? m_textView->lineCountOf(text) : m_textView->lineCount();
    if (lines > m_maxLines) {
        text = m_lastFitting;
        apply(text, -1);
    }
    m_isApplying = false;
    // What is now in the view becomes the fallback for the next edit.
    m_lastFitting = text;
    m_lastCursor = m_textView->textCursor().position();
    write(m_textView->displayText());
}

std::pair<QString, int> WishInputField::limitedLength(const QString &committed) const
{
    const int count = characterCount(committed);
    if (count <= m_maxLength)
        return {committed, -1};
    // The edit as one replaced run between an unchanged head and tail.
    const QString &before = m_lastFitting;
    // The tail loop is bounded by shorter - head so the unchanged head and tail never overlap.
    // Example: before "abc", committed "abXbc" gives head 2, tail 2 and the inserted run "X".
    const qsizetype shorter = std::min(before.size(), committed.size());
    qsizetype head = 0;
    while (head < shorter && before[head] == committed[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && before[before.size() - 1 - tail] == committed[committed.size() - 1 - tail])
        ++tail;
    const QString inserted = committed.mid(head, committed.size() - head - tail);
    // The loop starts from the number of characters the overflow allows. Example: maxLength 50, 48
    // before, 4 pasted at the end gives count 52, so keep starts at 4 - 2 = 2, "ab" is kept and
    // the cursor lands at 50. It steps down because clusters can merge at the seams and change the
    // count.
    for (int keep = characterCount(inserted) - (count - m_maxLength); keep > 0; --keep) {
        const QString kept = characterPrefix(inserted, keep);
        const QString text = committed.left(head) + kept + committed.right(tail);
        if (characterCount(text) <= m_maxLength)
            return {text, int(head + kept.size())};
    }
    // No room for any of it: refused whole.
    if (characterCount(before) <= m_maxLength)
        return {before, std::min(m_lastCursor, int(before.size()))};
    // The last fitting text itself is over the limit (a longer text given by the host), so it is
    // cut to its first maxLength characters.
    return {characterPrefix(before, m_maxLength), -1};
}

void WishInputField::apply(const QString &text, int cursor)
{
    // The syllable being composed goes with the edit it belonged to.
    m_textView->discardMarkedText();
    m_textView->replaceText(text, true);
    if (cursor >= 0) {
        QTextCursor at = m_textView->textCursor();
        // Clamped so that a saved position from a longer text cannot fall past the new end; -1
        // leaves the position as replaceText() left it.
        at.setPosition(std::clamp(cursor, 0, int(text.size())));
        m_textView->setTextCursor(at);
    }
}

void WishInputField::write(const QString &text)
{
    // Emits only on a real change, so the host is not told twice about the same text.
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged(text);
}

void WishInputField::requestFocus()
{
    // Re-arms the one-time focus. When hidden, showEvent() schedules the attempt instead.
    m_didFocus = false;
    if (isVisible())
        QTimer::singleShot(0, this, &WishInputField::takeFocusIfArmed);
}

void WishInputField::takeFocusIfArmed()
{
    // The attempt is deferred and re-checked, because the field may have been hidden, or not yet
    // placed in a window, by the time it runs.
    if (m_didFocus || !isVisible() || !window())
        return;
    m_didFocus = true;
    m_textView->setFocus(Qt::OtherFocusReason);
}

void WishInputField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_didFocus)
        QTimer::singleShot(0, this, &WishInputField::takeFocusIfArmed);
}

void WishInputField::resizeEvent(QResizeEvent *)
{
    m_textView->setGeometry(rect());
}

int WishInputField::characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Counts the boundaries after the start. Example: "한글" gives 2, and "e" followed by a
    // combining accent gives 1.
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString WishInputField::characterPrefix(const QString &text, int count)
{
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // Fewer clusters than asked for returns the whole text.
        if (next == -1)
            return text;
        end = next;
    }
    return text.left(end);
}
