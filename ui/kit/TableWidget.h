#pragma once

#include <QTableWidget>

// A table that paints the cells of the row under the mouse in a hover
// colour and the other rows (except the current one) in a normal colour.
class CTableWidget : public QTableWidget
{
    Q_OBJECT

public:
    explicit CTableWidget(QWidget* parent = nullptr);

    QString hoverColor() const { return m_hoverColor; }
    QString normalColor() const;
    void setHoverColor(const QString& color) { m_hoverColor = color; }
    void setNormalColor(const QString& color) { m_normalColor = color; }

public slots:
    void onCellEntered(int row, int column);

private:
    QString m_normalColor;
    QString m_hoverColor;
};
