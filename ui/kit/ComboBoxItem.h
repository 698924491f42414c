#pragma once

#include "ui/kit/CommonListItem.h"
#include "ui/kit/Skin.h"

class CHBoxLayout;
class CLabelEx;
class CPushButton;

// A row of the combo box popup: a check mark before the text. Checking one
// row unchecks the others of its list.
class CComboBoxItem : public CCommonListItem, public CSkin
{
    Q_OBJECT

public:
    explicit CComboBoxItem(QWidget* parent = nullptr);

    void setText(const QString& text) override;
    QString text() override;
    bool setChecked(bool checked, bool force) override;
    bool isMarked() const;
    void setIndent(int width);
    void loadSkin() override;
    CPushButton* checkMark() const { return m_checkMark; }

protected:
    void buildContent() override;

private:
    CPushButton* m_checkMark = nullptr;
    CLabelEx* m_label = nullptr;
    QWidget* m_indentBox = nullptr;
    CHBoxLayout* m_markHolder = nullptr;
};
