#pragma once

#include "ui/kit/ListTypes.h"
#include "ui/kit/Widget.h"

#include <memory>

class CHBoxLayout;
class CListWidget;
class QHBoxLayout;
class QListWidgetItem;
class QImage;
class QPainter;
struct PinyinKeys;

// The row widget base of every list and tree row: id, text, owner list,
// its QListWidgetItem, the row kind, item flags and height, an indent box
// and a tree-icon box.
//
// A row builds its widgets (its "content") only when it is first needed:
// when its list puts it on screen, when it is shown, or when a caller asks
// for one of its widgets. Setters called before that keep their values and
// the content shows them once built.
class CCommonListItem : public CWidget
{
    Q_OBJECT

public:
    explicit CCommonListItem(QWidget* parent = nullptr);
    ~CCommonListItem() override;

    QString id() const { return m_id; }
    // A row's list keeps its rows by id: it is told of the change.
    void setId(const QString& id);
    QListWidgetItem* listItem() const { return m_listItem; }
    CListWidget* ownerList() const { return m_ownerList; }
    int itemType() const { return m_itemType; }
    void setItemType(int type) { m_itemType = type; }
    int itemFlags() const { return m_itemFlags; }
    void setItemFlags(int flags) { m_itemFlags = flags; }
    int itemHeight() const { return m_itemHeight; }
    void setItemHeight(int height);
    void addWidget(QWidget* widget);
    int spaceBoxWidth() const;
    void adjustTreeBoxWidth();
    bool isGroup() const;
    void setGroup(bool group);
    bool isReserve() const;
    void setReserve(bool reserve);
    QWidget* treeIcon() const { return m_treeIcon; }
    CHBoxLayout* spaceBox();
    CHBoxLayout* treeBox();

    // Builds the row's widgets now, once.
    void ensureContent();
    bool isContentBuilt() const { return m_contentBuilt; }

    // A row in view whose widgets are not built can be drawn by its list
    // from the state its setters keep, as its widgets would look: the list
    // builds and places the row only where it comes alive (the pointer over
    // it, a caller asking for one of its widgets). Row classes that can be
    // drawn so say so here and make a drawing stand-in ("stamp"): a built row
    // of the same class that the list keeps, hidden from the rows, and
    // dresses in each drawn row's state before drawing it.
    bool isDrawnFromState() const { return !m_contentBuilt && drawsFromState(); }
    virtual CCommonListItem* createStamp() const { return nullptr; }
    // A fresh unbuilt row of this class wearing what this row shows, for a
    // list that lets a row the pointer left go back to being drawn; null
    // for row classes that are not drawn from their state.
    virtual CCommonListItem* unbuiltCopy() const { return nullptr; }
    // Gives the stamp (made by createStamp) this row's look.
    virtual void dressStamp(CCommonListItem* stamp) { Q_UNUSED(stamp); }
    // Changes whenever what the unbuilt row shows may have changed, so a
    // stamp dressed for it knows whether it still looks the same.
    virtual quint64 lookNumber() const { return m_lookNumber; }
    // A picture the avatar registry delivered for an id, told to rows drawn
    // from their state (they have no button of the registry's).
    virtual void avatarDelivered(const QString& id, const QImage& picture)
    {
        Q_UNUSED(id);
        Q_UNUSED(picture);
    }

    virtual void setText(const QString& text);
    virtual QString text();
    // The forms of the row's text a typed key is compared with (its full
    // pinyin and initials, pinyinKeysOf): worked out when first asked for
    // and kept while the text stays the same, so a filter typed key by key
    // works them out once per row, not once per row and key. "made", when
    // given, gets a number that differs each time the keys are worked out
    // again (here or on any other row), so a caller that kept a decision on
    // the keys can tell whether it still holds.
    const PinyinKeys& searchKeys(quint64* made = nullptr);
    virtual void setSubText(const QString& text);
    virtual QString subText();
    virtual QWidget* headWidget();
    virtual bool isChecked();
    virtual bool setChecked(bool checked, bool force);
    virtual void setCheckBoxVisible(bool visible);
    virtual bool isCheckBoxVisible();
    virtual void setCheckBoxEnabled(bool enabled);
    virtual bool isCheckBoxEnabled();
    virtual void setDelBtnVisible(bool visible);
    virtual void setBottomLine(bool on);
    virtual bool isOpenChilds();
    virtual void setTreeIcon(QWidget* icon);
    virtual void setOpenChilds(bool open);
    virtual void setList(CListWidget* list);
    virtual void setListItem(QListWidgetItem* row);
    virtual void setSpaceBoxWidth(int width);
    virtual QWidget* checkBox();
    virtual void initItem();
    virtual void copyFrom(CCommonListItem* other);
    virtual void init();

protected:
    void showEvent(QShowEvent* event) override;
    // Builds the content before the row is first shown, so its widgets show
    // with it.
    void setVisible(bool visible) override;
    // Subclasses build their widgets here, after the base row layout, and
    // apply the values their setters kept.
    virtual void buildContent();
    // Whether this row class puts a tree icon into its content.
    virtual bool buildsTreeIcon() const { return false; }
    // Whether the row would be on screen if its widget were placed: the
    // owner list is shown and the row is not hidden. Rows out of view have
    // no widget yet, yet answer visibility questions as placed rows do.
    bool isRowShownInList() const;
    QString storedText() const { return m_text; }
    void giveRowItsText();
    // Whether this row, while unbuilt, can be drawn from its state; the
    // class's own appearance only (no sheet, font or palette of its own).
    virtual bool drawsFromState() const { return false; }
    bool hasOwnLook() const;
    // A setter changed what an unbuilt row shows: its list draws it again.
    void stateChanged();
    // Lays out the row and every part inside it now, outside in.
    void layOutNow();

private:
    QString m_id;
    CListWidget* m_ownerList = nullptr;
    QListWidgetItem* m_listItem = nullptr;
    int m_itemType = ItemTypePlain;
    QHBoxLayout* m_rowLayout = nullptr;
    CHBoxLayout* m_spaceBox = nullptr;
    CHBoxLayout* m_treeBox = nullptr;
    int m_itemFlags = 0;
    QString m_text;
    QWidget* m_treeIcon = nullptr;
    int m_itemHeight = 0;
    bool m_contentBuilt = false;
    bool m_building = false;
    int m_pendingOpen = -1;
    quint64 m_lookNumber = 0;
    struct KeptSearchKeys;
    std::unique_ptr<KeptSearchKeys> m_searchKeys;
};
