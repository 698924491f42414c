#pragma once

#include "ui/kit/Frame.h"

#include <QVariant>

class CComboBoxItem;
class CCommonList;
class CCommonListItem;
class CLabelEx;
class CPushButton;
class CVBoxLayout;
class CWidget;

// The skinned drop-down: the shown text and an arrow, and a frameless popup
// holding a list of check-mark rows. Choosing a row shows its text and
// reports it by row widget, index and text.
class CBaseComboBox : public CFrame
{
    Q_OBJECT

public:
    explicit CBaseComboBox(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void addItem(const QString& text, const QVariant& userData = QVariant());
    void insertItem(int index, const QString& text, const QVariant& userData = QVariant());
    void removeItem(int index);
    int currentIndex() const;
    int count() const;
    QString currentText() const;
    void setCurrentIndex(int index);
    void setCurrentItem(CCommonListItem* item);
    bool setItemText(int index, const QString& text);
    void setLeftSpace(int width);
    void setItemIndent(int width) { m_itemIndent = width; }
    void reset() override;
    void loadSkin() override;

    CCommonList* popupList() const { return m_list; }
    CWidget* popup() const { return m_popup; }
    CComboBoxItem* currentRow() const { return m_current; }
    // Height of the popup for its rows: one row height each, at most 400.
    int popupHeight() const;
    void showPopup();

signals:
    void sigSelIndex(CCommonListItem* item);
    void sigSelIndex(const QString& text);
    void sigSelIndex(int index);
    void sigcurrenIndex(CCommonListItem* item);
    void sigcurrenIndex(const QString& text);
    void sigcurrenIndex(int index);

public slots:
    void oncurrenIndex(CCommonListItem* item);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void emitNoCurrent();
    void makeCurrent(CComboBoxItem* item);

    CWidget* m_leftSpace = nullptr;
    CLabelEx* m_textLabel = nullptr;
    CPushButton* m_arrow = nullptr;
    CVBoxLayout* m_arrowBox = nullptr;
    CCommonList* m_list = nullptr;
    CWidget* m_popup = nullptr;
    CComboBoxItem* m_current = nullptr;
    int m_itemHeight = 30;
    int m_itemIndent = 0;
};
