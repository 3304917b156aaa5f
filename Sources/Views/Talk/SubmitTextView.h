#pragma once

#include <QPlainTextEdit>
#include <QString>

#include <functional>

// The platform text view: a QPlainTextEdit that reports every change of its
// text (preedit included) and turns Return into a submission.
class SubmitTextView : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit SubmitTextView(QWidget *parent = nullptr);

    // Called with the whole text on Return or keypad Enter without Shift or
    // Alt (after committing any preedit).
    std::function<void(const QString &)> onSubmit;
    // Called with displayText() after every change of the text or of the
    // preedit.
    std::function<void(const QString &)> onTextChanged;

    // Number of laid-out lines of the current text (preedit included), at
    // the view's width; at least 1. A trailing line feed adds its empty line.
    int lineCount() const;
    // The same for `text` alone, laid out as the view would lay it out: the
    // committed text measured while a preedit is shown.
    int lineCountOf(const QString &text) const;

    // Whether the input method is composing (a non-empty preedit is shown).
    bool hasMarkedText() const;
    // The preedit string ("" when not composing).
    QString markedText() const;
    // The committed text with the preedit inserted at the insertion point:
    // what the user sees.
    QString displayText() const;
    // Commits the preedit as ordinary text and tells the input method to
    // start afresh; nothing when not composing.
    void commitMarkedText();
    // Drops the preedit and tells the input method to start afresh; nothing
    // when not composing.
    void discardMarkedText();

    // Replaces the whole text as one undoable step (joined with the edit that
    // caused it, so one undo brings back the text before that edit) and puts
    // the insertion point at its end.
    void replaceText(const QString &text, bool joinPreviousEdit);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    void reportChange();

    bool m_inInputMethodEvent = false;
    QString m_lastReported;
    bool m_lastReportedComposing = false;
};
