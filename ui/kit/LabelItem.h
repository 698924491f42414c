#pragma once

#include "ui/kit/CommonListItem.h"
#include "ui/kit/Skin.h"

#include <QColor>

class CCheckBox;
class CLabelEx;
class CPushButton;

// The 23 px row that heads a group: an open/close tree button, one line of
// text and, when asked for, a check box that selects the whole group. Only
// changes the user makes on the box are reported.
class CLabelItem : public CCommonListItem, public CSkin
{
    Q_OBJECT

public:
    explicit CLabelItem(QWidget* parent = nullptr);

    void setText(const QString& text) override;
    QString text() override;
    void setSubText(const QString& text) override;
    // Kept until the row's widgets are built, as its text is: styling a row
    // out of view builds nothing, and building it later (which reads the
    // skin for its own parts) cannot come between a caller's reads of the
    // skin and the look it gives the row.
    void setFontColor(const QColor& color);
    void setFontSize(int px);
    bool isChecked() override;
    bool setChecked(bool checked, bool force) override;
    void setCheckBoxVisible(bool visible) override;
    bool isCheckBoxVisible() override;
    void setCheckBoxEnabled(bool enabled) override;
    bool isCheckBoxEnabled() override;
    QWidget* checkBox() override;
    void init() override;
    void loadSkin() override;
    CPushButton* treeButton();
    CLabelEx* label();
    bool userRelease() const { return m_userRelease; }

signals:
    void selCboxChanged(int state);
    void selCboxChanged(const QString& id, bool checked);
    void selCboxChanged(CCommonListItem* item);

public slots:
    void onCheckBoxChanged(int state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void buildContent() override;
    bool buildsTreeIcon() const override { return true; }

private:
    CLabelEx* m_label = nullptr;
    CPushButton* m_treeButton = nullptr;
    CCheckBox* m_checkBox = nullptr;
    bool m_userRelease = false;
    QColor m_fontColor;
    int m_fontSize = -1;
};
