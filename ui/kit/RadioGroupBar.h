#pragma once

#include <QWidget>

class QAbstractButton;
class QBoxLayout;
class QButtonGroup;

// A row (or column) of radio buttons under one exclusive group, used as a
// tab-like navigation bar.
class CRadioGroupBar : public QWidget
{
    Q_OBJECT

public:
    QAbstractButton* addButton(int id);
    QList<QAbstractButton*> buttons() const;
    QAbstractButton* button(int id) const;
    int checkedId() const;
    // Checks the button of the id and reports it (the int signal only);
    // nothing for an id without a button.
    void setCheckedId(int id);
    void setSpacing(int spacing);
    QButtonGroup* buttonGroup() const { return m_group; }

signals:
    void buttonClicked(int id);
    void buttonClicked(QAbstractButton* button);

public slots:
    void onButtonClicked(int id);
    void onButtonClicked(QAbstractButton* button);

protected:
    CRadioGroupBar(QBoxLayout* layout, QWidget* parent);
    void initLayout();

private:
    QBoxLayout* m_layout = nullptr;
    QButtonGroup* m_group = nullptr;
};
