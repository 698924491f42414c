#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

// One row of the account and identity pickers: an avatar, a name and, for
// remembered accounts, a delete button. The row's "id" property names it.
class CUserNameSelRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHeight = 36;

    CUserNameSelRow(const QString& id, const QString& text, QWidget* parent = nullptr);

    QString id() const;
    QString text() const;
    void setHeadImage(const QString& path);
    void setDelButtonVisible(bool visible);
    QToolButton* delButton() const { return m_delButton; }

signals:
    void clicked(const QString& id);
    void delBtnClicked(const QString& id);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHot(bool hot);

    QLabel* m_head = nullptr;
    QLabel* m_text = nullptr;
    QToolButton* m_delButton = nullptr;
};
