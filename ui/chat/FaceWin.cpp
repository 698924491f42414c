/*
 * Lets the user pick a face from a pop-up grid. The constructor builds the grid from set 0 of the
 * shared face manager, which may trigger the first read of the table, and adds the tab strip
 * below. A click travels from the cell through selFace to onSelFace, which stores a copy,
 * announces it and closes the window. The background picture sets the window's size and, without a
 * compositor, its outline.
 */
#include "ui/chat/FaceWin.h"

#include "platform/DesktopSession.h"
#include "ui/chat/ChatLook.h"
#include "ui/chat/ChatPanel.h"
#include "ui/chat/FaceGrid.h"
#include "ui/chat/FaceManager.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/VBoxLayout.h"

#include <QBitmap>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A one-pixel frame on some sides of a widget: a cell's line on top (every
// row but the first) and on the right (every cell but the last of a full
// row), the tab strip's lines around its tab.
class CSideLines : public QObject
{
public:
    // Single bits, so that sides can be combined with "|".
    enum Side { Top = 1, Left = 2, Right = 4 };

    CSideLines(QWidget* widget, int sides, const QColor& colour)
        : QObject(widget)
        , m_sides(sides)
        , m_colour(colour)
    {
        // The watched widget is also the parent and deletes this object, which is why callers
        // don't keep the pointer.
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* widget = static_cast<QWidget*>(watched);
            QPainter painter(widget);
            painter.setPen(m_colour);
            // The last pixel column of a widget 30 wide is 29; a line at 30 would be clipped.
            const int right = widget->width() - 1;
            const int bottom = widget->height() - 1;
            if (m_sides & Top)
                painter.drawLine(0, 0, right, 0);
            if (m_sides & Left)
                painter.drawLine(0, 0, 0, bottom);
            if (m_sides & Right)
                painter.drawLine(right, 0, right, bottom);
        }
        // Returning false passes the paint event on, so the widget still paints itself after these
        // lines.
        return false;
    }

private:
    int m_sides;
    QColor m_colour;
};

const QColor kCellLine(0xf1, 0xf1, 0xf1);
const QColor kTabLine(0xe1, 0xe1, 0xe1);

} // namespace

CFaceWin::CFaceWin(const QString& background, QWidget* parent)
    : CWidget(parent)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    // The pop-up the chat window's 表情 button opens, and called so.
    setAccessibleName(QStringLiteral("表情"));
    setAttribute(Qt::WA_TranslucentBackground);
    const QString path = background.isEmpty()
        ? ChatLook::imageRoot() + QStringLiteral("/ExpressionBox/expressionboxbk.png")
        : background;
    m_background = QPixmap(path);
    if (!m_background.isNull())
        setFixedSize(m_background.size());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(43);
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    CFaceManager* faces = CFaceManager::instance();
    // Without a manager or a set 0 the list is null and the grid stays empty.
    inner->addWidget(buildFaceGrid(this, faces ? faces->faceList(0) : nullptr));
    layout->addLayout(inner);
    layout->addStretch();

    auto* tabs = new CHBoxLayout(this);
    tabs->setFixedHeight(35);
    tabs->addStretch();
    auto* strip = new CHBoxLayout(tabs);
    strip->setFixedWidth(468);
    auto* left = new CChatPanel(strip);
    left->setFixedWidth(10);
    left->setFill(QColor(0xfa, 0xfa, 0xfa), 0);
    auto* tab = new CHBoxLayout(strip);
    tab->setFixedWidth(50);
    tab->addStretch();
    auto* smile = new CPushButton(tab);
    smile->setAccessibleName(QStringLiteral("表情"));
    const QPixmap icon(ChatLook::imageRoot() + QStringLiteral("/ExpressionBox/smile.png"));
    smile->setIcon(icon);
    smile->setIconSize(icon.size());
    smile->setFixedSize(icon.size());
    smile->setFlat(true);
    smile->setStyleSheet(QStringLiteral("border:none;background:transparent;"));
    tab->addWidget(smile);
    tab->addStretch();
    auto* rest = new CChatPanel(strip);
    rest->setFill(QColor(0xfa, 0xfa, 0xfa), 0);
    // The tab's frame: a top line over both fillers, a line between each
    // filler and the tab.
    new CSideLines(left, CSideLines::Top | CSideLines::Right, kTabLine);
    new CSideLines(rest, CSideLines::Top | CSideLines::Left, kTabLine);
    strip->addWidget(left);
    strip->addWidget(tab);
    strip->addWidget(rest, 1);
    tabs->addWidget(strip);
    tabs->addStretch();
    layout->addWidget(tabs);
    layout->addSpacing(30);
}

QWidget* CFaceWin::buildFaceGrid(QWidget* owner, const QList<CFace*>* faces)
{
    auto* rows = new CVBoxLayout(owner);
    m_grid = rows;
    if (!faces)
        return rows;
    // Counts offered faces only and starts at 1, so hidden ones leave no gaps: faces 1 and 16 open
    // a row, faces 15 and 30 fill one.
    int counter = 1;
    CHBoxLayout* row = nullptr;
    for (const CFace* face : *faces) {
        if (face->noChoice)
            continue;
        if (counter % 15 == 1) {
            row = new CHBoxLayout(rows);
            row->addStretch();
            rows->addWidget(row);
        }
        auto* cell = new CFaceGrid(face->file, 1, row);
        // The face is copied into the cell below, so a click does not depend on the table's own
        // objects, which a reload deletes.
        cell->setToolTip(face->key);
        *cell->face() = *face;
        row->addWidget(cell);
        connect(cell, &CFaceGrid::selFace, this, &CFaceWin::onSelFace);
        // Face 15 gets no line, face 16 one on top and one on the right, face 30 only the top one.
        new CSideLines(cell, (counter > 15 ? CSideLines::Top : 0) | (counter % 15 != 0 ? CSideLines::Right : 0),
            kCellLine);
        if (counter % 15 == 0)
            row->addStretch();
        ++counter;
    }
    return rows;
}

QList<CFaceGrid*> CFaceWin::cells() const
{
    // The search is recursive, which it must be: cells are children of the rows, not of the grid
    // itself.
    return m_grid ? m_grid->findChildren<CFaceGrid*>() : QList<CFaceGrid*>();
}

void CFaceWin::onSelFace(CFace* face)
{
    // Stored before the signal, so that slots already find the new choice.
    if (face)
        m_selected = *face;
    emit selectFace();
    close();
}

bool CFaceWin::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::FocusOut)
        close();
    // There is no per-class drop shadow to remove on this desktop.
    return CWidget::event(event);
}

// Decided anew at each showing, because a compositor may start or stop while the window is hidden.
// A mask shows or hides whole pixels, so it is used only where transparency is not available.
void CFaceWin::showEvent(QShowEvent* event)
{
    // The picture's rounded corners are transparent: without a compositor
    // they would show black, so the window takes the picture's outline.
    if (!m_background.isNull() && !isCompositorRunning())
        setMask(QBitmap::fromImage(m_background.toImage().createAlphaMask(Qt::ThresholdAlphaDither)));
    else
        clearMask();
    CWidget::showEvent(event);
}

void CFaceWin::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_background);
}
