#pragma once

// The hand-drawn drop-down: a sketch-framed field showing the current choice
// and a small chevron. A click (or Space / Return) opens a real QMenu just
// below the field, listing every item with its icon and a check mark on the
// current one. Also the colour dot that the colour menu shows beside each
// colour.

#include "Models.h"
#include "Render/Chevron.h"
#include "Render/Theme.h"

#include <QAbstractButton>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QVariant>

#include <functional>

// The 12 × 12 pt colour dot of a rock colour: a full-size antialiased circle
// in body(color) on transparent ground, at the given device pixel ratio.
QImage menuSwatch(RockColor color, qreal devicePixelRatio = 2);
// The same dot as an icon, sharp at 1× and 2×.
QIcon menuSwatchIcon(RockColor color);

// Items carry any value as a QVariant; two items are the same choice when
// their values compare equal. The closed control is a button to the
// accessibility tree; its text is the current choice's title.
class SketchMenu : public QAbstractButton {
    Q_OBJECT

public:
    struct Item {
        QString title;
        QIcon icon;
        QVariant value;
    };
    // Paints the closed control's field for the current selection into `rect`.
    using FieldPainter = std::function<void(QPainter &, const QRectF &rect, const QVariant &selection)>;

    explicit SketchMenu(QWidget *parent = nullptr);

    void setItems(const QList<Item> &items);
    const QList<Item> &items() const { return m_items; }

    // The current choice; need not be among the items (then nothing is checked).
    void setSelection(const QVariant &value);
    QVariant selection() const { return m_selection; }

    // Replaces the default field (the selected item's icon and title in the
    // handwriting font at 13 pt).
    void setFieldPainter(FieldPainter painter);

    // Where the menu's top-left corner goes, in global coordinates: 4 pt below
    // the control's lower-left corner.
    QPoint menuAnchor() const;

    // Opens the menu at menuAnchor(). Returns at once; the menu reports back
    // through picked(). An open menu is replaced.
    void present();
    // The menu while it is open, else null.
    QMenu *openMenu() const { return m_menu; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user chose `value`; selection() is already `value`.
    void picked(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMenu *buildMenu();
    void pick(const QVariant &value);
    const Item *selectedItem() const;
    void paintDefaultField(QPainter &painter, const QRectF &rect) const;
    qreal defaultFieldWidth() const;

    QList<Item> m_items;
    QVariant m_selection;
    FieldPainter m_fieldPainter;
    QPointer<QMenu> m_menu;
};
