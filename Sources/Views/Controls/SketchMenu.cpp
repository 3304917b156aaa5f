#include "Views/Controls/SketchMenu.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <cmath>

namespace {

// The closed control.
constexpr qreal padding = 10;     // left and right
constexpr qreal spacing = 4;      // between field, space and chevron
constexpr qreal minimumSpace = 2; // the flexible space at its narrowest
constexpr qreal chevronWidth = 9;
constexpr int minimumControlHeight = 34;
constexpr qreal corner = 14;
constexpr qreal line = 1.4;
constexpr int menuGap = 4; // between the control and its menu

constexpr qreal fieldIconSize = 14;
constexpr qreal swatchSize = 12;

QFont fieldFont()
{
    return Theme::font(13, QFont::Normal);
}

} // namespace

QImage menuSwatch(RockColor color, qreal devicePixelRatio)
{
    const int pixels = std::max(1, qRound(swatchSize * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(body(color));
    painter.drawEllipse(QRectF(0, 0, swatchSize, swatchSize));
    return image;
}

QIcon menuSwatchIcon(RockColor color)
{
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(menuSwatch(color, 1)));
    icon.addPixmap(QPixmap::fromImage(menuSwatch(color, 2)));
    return icon;
}

SketchMenu::SketchMenu(QWidget *parent)
    : QAbstractButton(parent)
{
    // Tab focus only: a mouse click opens the menu without leaving a focus
    // ring behind.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &SketchMenu::present);
}

void SketchMenu::setItems(const QList<Item> &items)
{
    m_items = items;
    setSelection(m_selection); // the title may have changed
    updateGeometry();
}

void SketchMenu::setSelection(const QVariant &value)
{
    m_selection = value;
    const Item *item = selectedItem();
    setText(item ? item->title : QString());
    update();
}

void SketchMenu::setFieldPainter(FieldPainter painter)
{
    m_fieldPainter = std::move(painter);
    update();
}

const SketchMenu::Item *SketchMenu::selectedItem() const
{
    for (const Item &item : m_items) {
        if (item.value == m_selection)
            return &item;
    }
    return nullptr;
}

QPoint SketchMenu::menuAnchor() const
{
    return mapToGlobal(QPoint(0, height() + menuGap));
}

QMenu *SketchMenu::buildMenu()
{
    auto *menu = new QMenu(this);
    const bool handwriting = Theme::hasHandwritingFont();
    for (const Item &item : m_items) {
        QAction *action = menu->addAction(item.icon, item.title);
        action->setData(item.value);
        action->setCheckable(true);
        action->setChecked(item.value == m_selection);
        if (handwriting)
            action->setFont(Theme::font(14, QFont::Normal));
    }
    connect(menu, &QMenu::triggered, this, [this, menu](QAction *action) {
        menu->hide();
        pick(action->data());
    });
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->installEventFilter(this);
    return menu;
}

void SketchMenu::present()
{
    // A control that is not on screen has nowhere to anchor the menu.
    if (!isVisible())
        return;
    if (m_menu) {
        m_menu->hide();
        delete m_menu;
    }
    m_menu = buildMenu();
    m_menu->popup(menuAnchor());
}

void SketchMenu::pick(const QVariant &value)
{
    // Only the items' own values may become the selection.
    const bool known =
        std::any_of(m_items.cbegin(), m_items.cend(), [&](const Item &item) { return item.value == value; });
    if (!known)
        return;
    setSelection(value);
    Q_EMIT picked(value);
}

qreal SketchMenu::defaultFieldWidth() const
{
    const QFontMetricsF metrics(fieldFont());
    qreal widest = 0;
    for (const Item &item : m_items) {
        const qreal icon = item.icon.isNull() ? 0 : fieldIconSize + spacing;
        widest = std::max(widest, icon + metrics.horizontalAdvance(item.title));
    }
    return widest;
}

QSize SketchMenu::sizeHint() const
{
    const qreal width = padding + defaultFieldWidth() + spacing + minimumSpace + spacing + chevronWidth + padding;
    return {int(std::ceil(width)), minimumControlHeight};
}

QSize SketchMenu::minimumSizeHint() const
{
    const qreal width = padding + spacing + minimumSpace + spacing + chevronWidth + padding;
    return {int(std::ceil(width)), minimumControlHeight};
}

void SketchMenu::paintDefaultField(QPainter &painter, const QRectF &rect) const
{
    const Item *item = selectedItem();
    if (!item)
        return;
    qreal x = rect.left();
    if (!item->icon.isNull()) {
        const QRectF iconRect(x, rect.center().y() - fieldIconSize / 2, fieldIconSize, fieldIconSize);
        item->icon.paint(&painter, iconRect.toAlignedRect());
        x += fieldIconSize + spacing;
    }
    const QRectF textRect(x, rect.top(), std::max(0.0, rect.right() - x), rect.height());
    painter.setFont(fieldFont());
    painter.setPen(Theme::ink());
    const QString title = QFontMetricsF(painter.font()).elidedText(item->title, Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, title);
}

void SketchMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half the line: a widget clips at its edge, and the outline
    // would otherwise lose its outer half.
    const QRectF frame = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    Theme::paintSketchBackground(painter, frame, corner, Theme::paper());

    const Chevron chevron(Chevron::Direction::down, chevronWidth);
    const QSizeF chevronSize = chevron.size();
    const qreal chevronLeft = width() - padding - chevronSize.width();
    const QRectF field(padding, 0, std::max(0.0, chevronLeft - spacing - minimumSpace - spacing - padding), height());
    painter.save();
    painter.setClipRect(field);
    if (m_fieldPainter)
        m_fieldPainter(painter, field, m_selection);
    else
        paintDefaultField(painter, field);
    painter.restore();
    chevron.paint(painter, {chevronLeft, (height() - chevronSize.height()) / 2});

    Theme::paintSketchOutline(painter, frame, corner, line);

    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

bool SketchMenu::eventFilter(QObject *watched, QEvent *event)
{
    // A press on this control closes the open menu. Qt would replay that
    // press to the control, which would open the menu again at once; the
    // click should only close it. The type goes first: the filter also sees
    // the menu's events while ~QMenu runs, when reading m_menu would cast an
    // object that is no longer a QMenu.
    if (event->type() == QEvent::MouseButtonPress && watched == m_menu) {
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        if (!m_menu->rect().contains(m_menu->mapFromGlobal(global)) && rect().contains(mapFromGlobal(global)))
            m_menu->setAttribute(Qt::WA_NoMouseReplay);
    }
    return QAbstractButton::eventFilter(watched, event);
}

void SketchMenu::keyPressEvent(QKeyEvent *event)
{
    // Space is the button's own; Return opens the menu as well.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
