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

SubmitTextView::SubmitTextView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setFont(Theme::font(15, QFont::Normal));
    // Transparent, borderless, no scrollers: the composer draws the frame.
    setFrameShape(QFrame::NoFrame);
    setBackgroundVisible(false);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    QPalette colours = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Base, Qt::transparent);
        colours.setColor(group, QPalette::Window, Qt::transparent);
        colours.setColor(group, QPalette::Text, Theme::ink()); // also the insertion point
    }
    setPalette(colours);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setContentsMargins(0, 0, 0, 0);
    setViewportMargins(0, 0, 0, 0);
    // The first glyph sits exactly at the view's top left.
    document()->setDocumentMargin(0);
    setUndoRedoEnabled(true);
    setMinimumSize(0, 0);

    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // A commit inside an input-method event is reported once the event
        // has also updated the preedit, never half-way.
        if (!m_inInputMethodEvent)
            reportChange();
    });
}

bool SubmitTextView::hasMarkedText() const
{
    return !markedText().isEmpty();
}

QString SubmitTextView::markedText() const
{
    const QTextLayout *layout = textCursor().block().layout();
    return layout ? layout->preeditAreaText() : QString();
}

QString SubmitTextView::displayText() const
{
    QString text = toPlainText();
    const QTextBlock block = textCursor().block();
    const QTextLayout *layout = block.layout();
    if (layout && !layout->preeditAreaText().isEmpty()) {
        const int at = std::clamp(block.position() + layout->preeditAreaPosition(), 0, int(text.size()));
        text.insert(at, layout->preeditAreaText());
    }
    return text;
}

void SubmitTextView::commitMarkedText()
{
    if (!hasMarkedText())
        return;
    // A platform input method commits its own syllable (and starts afresh).
    if (hasFocus())
        QGuiApplication::inputMethod()->commit();
    if (!hasMarkedText())
        return;
    // None did: commit the preedit as shown and make the input method drop
    // its composition, so the syllable is neither lost nor typed twice.
    QInputMethodEvent commit;
    commit.setCommitString(markedText());
    inputMethodEvent(&commit);
    if (hasFocus())
        QGuiApplication::inputMethod()->reset();
}

void SubmitTextView::discardMarkedText()
{
    if (!hasMarkedText())
        return;
    if (hasFocus())
        QGuiApplication::inputMethod()->reset();
    if (!hasMarkedText())
        return;
    QInputMethodEvent drop;
    inputMethodEvent(&drop);
}

int SubmitTextView::lineCountOf(const QString &text) const
{
    // The width the view's own layout wraps its lines at.
    const QTextBlock first = document()->begin();
    const QTextLayout *live = first.layout();
    if (!live || live->lineCount() == 0)
        return lineCount();
    const qreal width = live->lineAt(0).width();
    int lines = 0;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, document()->defaultFont());
        layout.setTextOption(document()->defaultTextOption());
        layout.beginLayout();
        int paragraphLines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            ++paragraphLines;
        }
        layout.endLayout();
        lines += std::max(1, paragraphLines);
    }
    return std::max(1, lines);
}

int SubmitTextView::lineCount() const
{
    auto *layout = qobject_cast<QPlainTextDocumentLayout *>(document()->documentLayout());
    if (!layout)
        return 1;
    // The layout wraps at the viewport's width once the view has been shown.
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        // Re-laid out here, so a count taken inside a change notification
        // never reads a stale layout.
        block.clearLayout();
        layout->blockBoundingRect(block);
        lines += std::max(1, block.layout()->lineCount());
    }
    return std::max(1, lines);
}

void SubmitTextView::replaceText(const QString &text, bool joinPreviousEdit)
{
    QTextCursor cursor(document());
    if (joinPreviousEdit)
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
}

void SubmitTextView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const bool breaksLine = event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier);
    // The syllable being composed stays in the text, in this same press.
    commitMarkedText();
    if (breaksLine) {
        // A real paragraph break (never the soft line separator), which the
        // limits then check like any edit.
        textCursor().insertText(QStringLiteral("\n"));
        ensureCursorVisible();
    } else if (onSubmit) {
        onSubmit(toPlainText());
    }
    event->accept();
}

void SubmitTextView::inputMethodEvent(QInputMethodEvent *event)
{
    m_inInputMethodEvent = true;
    QPlainTextEdit::inputMethodEvent(event);
    m_inInputMethodEvent = false;
    reportChange();
}

void SubmitTextView::reportChange()
{
    const QString text = displayText();
    const bool composing = hasMarkedText();
    if (text == m_lastReported && composing == m_lastReportedComposing)
        return;
    m_lastReported = text;
    m_lastReportedComposing = composing;
    if (onTextChanged)
        onTextChanged(text);
}
