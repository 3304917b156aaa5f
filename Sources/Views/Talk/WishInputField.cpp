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

WishInputField::WishInputField(int maxLength, int maxLines, QWidget *parent)
    : QWidget(parent)
    , m_textView(new SubmitTextView(this))
    , m_maxLength(maxLength)
    , m_maxLines(maxLines)
{
    setFocusProxy(m_textView);
    m_textView->onSubmit = [this](const QString &text) { Q_EMIT submitted(text); };
    m_textView->onTextChanged = [this](const QString &text) { push(text); };
}

QSize WishInputField::sizeHint() const
{
    return {210, 22};
}

bool WishInputField::isComposing() const
{
    return m_textView->hasMarkedText();
}

void WishInputField::setText(const QString &text)
{
    if (isComposing())
        return;
    if (m_textView->toPlainText() != text) {
        m_isApplying = true;
        m_textView->setPlainText(text);
        m_textView->moveCursor(QTextCursor::End);
        m_isApplying = false;
    }
    m_text = text;
    m_lastFitting = text;
}

void WishInputField::push(const QString &pushed)
{
    if (m_isApplying)
        return;
    // A syllable in composition: passed on as it is, never cut.
    if (isComposing()) {
        write(pushed);
        return;
    }
    QString text = pushed;
    m_isApplying = true;
    if (characterCount(text) > m_maxLength) {
        text = characterPrefix(text, m_maxLength);
        m_textView->replaceText(text, true);
    }
    if (m_textView->lineCount() > m_maxLines) {
        text = m_lastFitting;
        m_textView->replaceText(text, true);
    }
    m_isApplying = false;
    m_lastFitting = text;
    write(text);
}

void WishInputField::write(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged(text);
}

void WishInputField::requestFocus()
{
    m_didFocus = false;
    if (isVisible())
        QTimer::singleShot(0, this, &WishInputField::takeFocusIfArmed);
}

void WishInputField::takeFocusIfArmed()
{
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
        if (next == -1)
            return text;
        end = next;
    }
    return text.left(end);
}
