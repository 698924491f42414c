/*
 * Recolours whole rows as the mouse enters a cell, working through the items' backgrounds.
 */
#include "ui/kit/TableWidget.h"

CTableWidget::CTableWidget(QWidget* parent) : QTableWidget(parent)
{
    // Without tracking, cellEntered would come only while a mouse button is held down.
    setMouseTracking(true);
    connect(this, &QTableWidget::cellEntered, this, &CTableWidget::onCellEntered);
}

QString CTableWidget::normalColor() const
{
    return m_normalColor.isEmpty() ? QStringLiteral("#ffffffff") : m_normalColor;
}

void CTableWidget::onCellEntered(int row, int)
{
    // No hover colour means no recolouring at all.
    if (m_hoverColor.isEmpty()) {
        return;
    }
    const QColor normal(normalColor());
    const QColor hover(m_hoverColor);
    for (int r = 0; r < rowCount(); ++r) {
        if (r == row || r == currentRow()) {
            continue;
        }
        for (int c = 0; c < columnCount(); ++c) {
            // Cells that were never given an item return null and stay unpainted.
            if (QTableWidgetItem* cell = item(r, c)) {
                cell->setBackground(normal);
            }
        }
    }
    for (int c = 0; c < columnCount(); ++c) {
        if (QTableWidgetItem* cell = item(row, c)) {
            cell->setBackground(hover);
        }
    }
}
