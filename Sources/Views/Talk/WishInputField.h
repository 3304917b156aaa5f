#pragma once

// The multi-line text box of the wish composer: a borderless,
// transparent QPlainTextEdit with three rules the plain editor lacks.
//
// - Return and keypad Enter submit; Shift- or Alt-Return inserts a line break.
// - The text never holds more than maxLength user-perceived characters
//   (grapheme clusters: a Korean syllable, an emoji sequence or a letter with
//   its combining marks counts once).
// - The text never needs more than maxLines laid-out lines: an edit that
//   would need one more is rolled back to the last text that fitted, with the
//   insertion point at its end.
//
// Input methods: Korean (and any other composing input method) reaches the
// editor as QInputMethodEvents carrying a preedit string, the syllable still
// being composed, and commit strings, in one event or in two. The preedit is
// never counted, trimmed or rolled back: the host receives the text with the
// preedit in place, unlimited. The limits apply to the committed text at
// each committed syllable; when they refuse one, the composition is dropped
// with it. Return while composing commits the syllable and submits it in one
// press.
//
// The length limit never touches what was already there: an insertion keeps
// as many of its first characters as fit, and one with no room at all is
// refused whole (the text and the insertion point stay as they were).
//
// Hosting: the host owns the text. It listens to textChanged()
// (every accepted edit, and every preedit change) and gives its own text back
// with setText(), which the field ignores while a syllable is composed. The
// field takes the keyboard focus once, right after it is first shown in a
// window; requestFocus() arms that again (the composer does so whenever it
// switches back to writing).

#include <QString>
#include <QWidget>

#include <utility>

class SubmitTextView;

class WishInputField : public QWidget {
    Q_OBJECT

public:
    // The composer's limits.
    WishInputField(int maxLength, int maxLines, QWidget *parent = nullptr);

    int maxLength() const { return m_maxLength; }
    int maxLines() const { return m_maxLines; }

    // The text as last written to the host (preedit included while composing).
    const QString &text() const { return m_text; }
    // The committed text alone, without the syllable being composed.
    QString committedText() const;
    // The host's text: shown unless a syllable is being composed; resets the
    // last fitting text. Emits nothing.
    void setText(const QString &text);
    // Drops any composition and empties the field (after a submission).
    void clear();
    // Commits the syllable being composed, which then passes the limits.
    void commitComposition();

    // The last text that fitted the line limit.
    const QString &lastFitting() const { return m_lastFitting; }
    bool isComposing() const;
    SubmitTextView *textView() const { return m_textView; }

    // The field takes the keyboard focus once, as soon as it is shown in a
    // window. Armed at construction; call again to take it once more.
    void requestFocus();
    bool didFocus() const { return m_didFocus; }

    // The limits applied to a new text of the view: called by the view
    // after every change.
    void push(const QString &text);

    // User-perceived characters (grapheme clusters) of `text`, and its first
    // `count` of them.
    static int characterCount(const QString &text);
    static QString characterPrefix(const QString &text, int count);

    QSize sizeHint() const override;

Q_SIGNALS:
    // The text changed through the field (typing, pasting, composing, the
    // limits): the host's binding.
    void textChanged(const QString &text);
    // Return pressed: the whole text, possibly empty or blank.
    void submitted(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void write(const QString &text);
    // The text the length limit leaves of `committed`, an edit of the last
    // fitting text, and where the insertion point goes (-1: the end).
    std::pair<QString, int> limitedLength(const QString &committed) const;
    void apply(const QString &text, int cursor);
    void takeFocusIfArmed();

    SubmitTextView *m_textView = nullptr;
    const int m_maxLength;
    const int m_maxLines;
    QString m_text;
    QString m_lastFitting;
    // The insertion point in the last fitting text, put back when an edit is
    // refused.
    int m_lastCursor = 0;
    bool m_didFocus = false;
    bool m_isApplying = false;
};
