#pragma once

#include "ui/kit/Frame.h"

class CBoxLayout;
class CCommonListItem;
class CCommonTree;
class CVBoxLayout;
class QLabel;

// The skeleton of every address-book detail pane: a content widget (a list
// or a tree) on the left and a card column on the right that shows a logo
// placeholder until the pane shows a card. A right-click anywhere on the
// content widget runs showListMenu once.
class CBaseAddressShowBox : public CFrame
{
    Q_OBJECT

public:
    explicit CBaseAddressShowBox(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setTitle(const QString& title);
    QString title() const;
    // Replaces whatever the content area held by this widget.
    void setContentWidget(QWidget* widget);
    void addToContent(QWidget* widget);
    CBoxLayout* cardColumn() const { return m_cardColumn; }
    QWidget* logoPlaceholder() const { return m_logo; }

    // Styles one row, or every row of the content widget when item is null.
    virtual void styleItem(CCommonListItem* item);
    virtual QWidget* contentWidget() const { return m_content; }
    virtual void showListMenu();

    void loadSkin() override;

public slots:
    virtual void onItemClicked(CCommonListItem* item);
    virtual void onItemClicked(const QString& id);
    virtual void onItemDoubleClicked(CCommonListItem* item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The pane's skin colours applied to its content widget.
    virtual void loadPaneSkin() {}
    // Applies a section's font size and colour to a label row.
    static QWidget* menuSource(QWidget* widget);
    static void styleLabelRow(CCommonListItem* item, const QString& section, const QString& sizeKey,
                              const QString& colorKey);

    CCommonTree* m_tree = nullptr;

private:
    QLabel* m_titleLabel = nullptr;
    QWidget* m_titleRow = nullptr;
    CVBoxLayout* m_listBox = nullptr;
    CVBoxLayout* m_contentArea = nullptr;
    CBoxLayout* m_cardColumn = nullptr;
    QWidget* m_logo = nullptr;
    QWidget* m_content = nullptr;
};
