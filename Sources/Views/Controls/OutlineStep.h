#pragma once

// The step in which the user draws their rock's outline, shared by the
// first-run flow and the customize screen's redraw: the pad, the hint under
// it, and the row "다시 그리기" | "이걸로 할래" that fades in while the pad
// holds a kept outline (a draft) and fades out, no longer taking clicks,
// when it is cleared. The host places the step below its own title, reads
// and clears the pad, and decides what the row's buttons do.

#include <QWidget>

class AnimatedValue;
class QAbstractButton;
class RockDrawingCanvas;

class OutlineStep : public QWidget {
    Q_OBJECT

public:
    static inline const QString discardLabel = QStringLiteral("다시 그리기");
    static inline const QString keepLabel = QStringLiteral("이걸로 할래");

    // `rowHeight` is the height of the keep / discard row.
    explicit OutlineStep(qreal rowHeight, QWidget *parent = nullptr);

    RockDrawingCanvas *canvas() const { return m_canvas; }
    QAbstractButton *discardButton() const { return m_discardButton; }
    QAbstractButton *keepButton() const { return m_keepButton; }
    // The row shown or gone at once, as the pad's draft says (a draft set
    // before the step is shown).
    void settleRow();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void draftChanged();
    void layOut();

    const qreal m_rowHeight;
    RockDrawingCanvas *m_canvas;
    QAbstractButton *m_discardButton;
    QAbstractButton *m_keepButton;
    AnimatedValue *m_rowOpacity;
};
