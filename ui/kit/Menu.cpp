#include "ui/kit/Menu.h"

#include "ui/kit/StyleManager.h"

#include <QBitmap>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

// The separators' ends lie this far within the menu's sides.
constexpr int kSeparatorInset = 8;

} // namespace

CMenu::CMenu(QWidget* parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("CMenu"));
    setWidget(this);
    CStyleManager look(this);
    look.setBackgroundColor(QColor(0xff, 0xff, 0xff));
    look.setBorderSize(1);
    look.setBorderColor(QColor(0xf2, 0xf2, 0xf2));
    look.setFontSize(14);
    look.setFontFamily(QStringLiteral("Microsoft YaHei"));
    look.setRadius(3);
    look.setBorderColor(QColor(0xd9, 0xd9, 0xd9));
    CItemStyle items = look.itemStyle();
    items.background().setColorText(QStringLiteral("transparent"));
    items.padding().assign(CPadding(32, 8, 32, 8));
    items.margin() = CMargin(8, 0, 8, 0);
    items.selectedBackground().setColor(QColor(0xf2, 0xf2, 0xf2));
    look.setItemStyle(items);
}

QAction* CMenu::actionByText(const QString& text) const
{
    for (QAction* action : actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

void CMenu::insertActionAt(int index, QAction* action)
{
    const QList<QAction*> list = actions();
    if (!action || index < 0 || index >= list.size()) {
        return;
    }
    insertAction(list.at(index), action);
}

void CMenu::setActionVisible(const QString& text, bool visible)
{
    if (QAction* action = actionByText(text)) {
        action->setVisible(visible);
    }
}

void CMenu::paintEvent(QPaintEvent* event)
{
    QMenu::paintEvent(event);
    // A separator is a thin line inset like the items' text, not a rule from
    // border to border.
    QPainter lines(this);
    for (QAction* action : actions()) {
        if (!action->isSeparator() || !action->isVisible()) {
            continue;
        }
        // A fixed-width menu narrower than its items keeps them at their
        // own width: the row ends as far within the menu's right side (its
        // border) as it starts within the left.
        const QRect whole = actionGeometry(action);
        const int border = std::max(whole.left(), 0);
        QRect row = whole;
        row.setRight(std::min(whole.right(), width() - 1 - border));
        if (!event->rect().intersects(row)) {
            continue;
        }
        lines.fillRect(row, QColor(0xff, 0xff, 0xff));
        if (border > 0 && whole.right() > row.right()) {
            // The row was painted over the right border: the border again.
            lines.fillRect(QRect(row.right() + 1, row.top(), border, row.height()), CStyleManager(this).borderColor());
        }
        const int y = row.top() + row.height() / 2;
        lines.fillRect(QRect(QPoint(row.left() + kSeparatorInset, y), QPoint(row.right() - kSeparatorInset, y)),
                       QColor(0xe5, 0xe5, 0xe5));
    }
    lines.end();
    const int radius = CStyleManager(this).maxRadius();
    if (radius <= 0) {
        return;
    }
    QBitmap bitmap(size());
    bitmap.fill(Qt::color0);
    QPainter painter(&bitmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(bitmap.rect(), radius, radius, Qt::AbsoluteSize);
    painter.end();
    setMask(bitmap);
}
