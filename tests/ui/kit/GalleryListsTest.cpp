// Renders the lists, trees, rows and the remaining kit widgets into PNG
// files under the build folder (gallery/).
#include "GallerySnapshot.h"
#include "KitTestEnvironment.h"

#include "model/Photo.h"
#include "network/UIObserverManager.h"
#include "ui/kit/BaseComboBox.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonTree.h"
#include "ui/kit/ComplexHeadItem.h"
#include "ui/kit/EditBox.h"
#include "ui/kit/FileIcons.h"
#include "ui/kit/FileShareItemEx.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/LabelButton.h"
#include "ui/kit/LabelItem.h"
#include "ui/kit/NewMsgTipBox.h"
#include "ui/kit/ProgressBar.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/RoundProgressBar.h"
#include "ui/kit/SearchBar.h"
#include "ui/kit/SimpleHeadItem.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/TabItem.h"
#include "ui/kit/TabWidget.h"
#include "ui/kit/VBoxLayout.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

// Avatars come from the skin's stock heads, as the avatar service answers
// before a download finishes.
struct Avatars
{
    // The registry gets a callback that answers on the spot from image files of the current skin,
    // so no test here waits for a download. Kind 1 yields the group head and any other kind the
    // user head. The path is made from the id alone: "g1" becomes "g1.jpg", while the picture
    // itself comes from the skin path.
    Avatars()
        : registry([](const QString& id, int kind, CPhoto& out) {
              CSkinManager* skins = CSkinManager::instance();
              const QString path = kind == 1 ? skins->groupHeadPath() : skins->userHeadPath();
              out.image = QVariant::fromValue(QImage(path));
              out.path = (id + ".jpg").toStdWString();
          })
    {
    }
    // Declared ahead of the registry, so it is constructed first and destroyed last.
    CUIObserverManager bus;
    CHeadWidgetManagerEx registry;
};

// Builds one row from plain values. The id serves both as the key for itemById() and as the
// avatar's key, so it must be unique within a list. The row has no parent yet; the caller has to
// hand it to a list.
CComplexHeadItem* conversation(const QString& id, const QString& name, const QString& last, const QString& time,
                               int unread, bool muted, bool pinned, int kind)
{
    auto* row = new CComplexHeadItem;
    row->setId(id);
    row->setText(name);
    row->setSubText(last);
    row->setTimeText(time);
    row->setNoDisturb(muted);
    row->setTopVisible(pinned);
    row->setUnreadCount(unread);
    row->setAvatar(id, kind);
    return row;
}

} // namespace

TEST(GalleryLists, ConversationList)
{
    // Must stand before the pane: locals are destroyed in reverse order, so the pane and its rows
    // go while the registry still exists.
    Avatars avatars;
    CWidget pane;
    pane.resize(280, 400);
    // The style manager is a temporary bound to the pane and gone after this statement. Colours
    // are written as #AARRGGBB, so this is opaque white.
    CStyleManager(&pane).setBackgroundColor(QColor("#ffffffff"));
    auto* list = new CCommonList(&pane);
    list->resize(280, 400);
    CListWidget::setItemSelectBkColor(list, QColor("#ffe5e5e5"));
    CListWidget::setItemHotBkColor(list, QColor("#fff2f2f2"));
    // The rows differ on purpose in what they stress: unread counts of 0, 1, 2, 7 and 120, a muted
    // group, a long file name as last message and an overlong contact name.
    list->addItem(conversation("g1", "产品研发部", "周会改到下午三点", "10:24", 2, false, false, 1));
    list->addItem(conversation("u1", "张三", "好的，收到", "09:58", 0, false, false, 0));
    list->addItem(conversation("g2", "全体员工通知群", "[文件] 年度报告-全体员工版-最终定稿.pdf", "昨天", 7, true, false, 1));
    list->addItem(conversation("u2", "李四", "明天见", "星期一", 120, false, false, 0));
    list->addItem(conversation("u3", "王五的名字特别特别长需要省略", "谢谢", "12/01", 0, false, false, 0));
    // Kept in a variable because the row is needed again after addItem(). The pinned look is a
    // flag on the row, while setItemReserved() is a separate call on the list, and this row gets
    // both.
    CCommonListItem* pinned = conversation("u4", "赵六", "文档已更新", "10:30", 1, false, true, 0);
    list->addItem(pinned);
    list->setItemReserved(pinned, true);
    // Finds the row through the id given to conversation(), so that one row is current and the
    // selection colour set above has something to apply to.
    list->setCurrentItem(list->itemById("u1"));
    pane.show();
    QApplication::processEvents();
    snapshot(&pane, "list_conversations.png");
}

TEST(GalleryLists, OrganisationTreeWithCheckBoxes)
{
    Avatars avatars;
    CWidget pane;
    pane.resize(280, 420);
    CStyleManager(&pane).setBackgroundColor(QColor("#ffffffff"));
    auto* tree = new CCommonTree(&pane);
    tree->resize(280, 420);
    // Uses the group's name as both id and text, so group names must differ within the tree. A
    // null parent makes a top-level group. The row joins the tree before its check box is shown
    // and set, unlike person(), which adds a finished row. The row is returned so that children
    // can be hung under it.
    const auto group = [tree](const QString& id, CCommonListItem* parent, bool checked) {
        auto* row = new CLabelItem;
        row->setId(id);
        row->setText(id);
        tree->addGroupItem(row, parent);
        row->setCheckBoxVisible(true);
        row->setChecked(checked, true);
        return row;
    };
    const auto person = [tree](const QString& id, const QString& name, const QString& post, CCommonListItem* parent,
                               bool checked) {
        auto* row = new CSimpleHeadItem;
        row->setId(id);
        row->setText(name);
        row->setSubText(post);
        row->setSubTextVisible(true);
        row->setAvatar(id, 0);
        row->setCheckBoxVisible(true);
        row->setChecked(checked, true);
        tree->addItem(row, parent);
        return row;
    };
    // Each call needs its parent's pointer, so the tree is built from the top down: the company
    // holds the R&D centre and the marketing department, and the R&D centre holds the client and
    // server groups.
    CCommonListItem* company = group("示例科技有限公司", nullptr, false);
    CCommonListItem* rd = group("研发中心", company, false);
    group("市场部", company, false);
    // A department's own rows first, then its sub-departments' rows, as the
    // panes fill the tree.
    person("p3", "王五", "测试工程师", rd, false);
    CCommonListItem* client = group("客户端组", rd, true);
    group("服务端组", rd, false);
    // Both members of the client group are checked, matching the group's own state, while p3
    // leaves the R&D centre only partly checked, and that group is passed as unchecked.
    person("p1", "张三", "高级工程师", client, true);
    person("p2", "李四", "工程师", client, true);
    // All three groups on the way down to p1 and p2 are opened; with any of them closed, those
    // rows would be missing from the picture.
    tree->setGroupOpen(company, true);
    tree->setGroupOpen(rd, true);
    tree->setGroupOpen(client, true);
    pane.show();
    QApplication::processEvents();
    snapshot(&pane, "tree_organisation.png");
}

TEST(GalleryLists, OpenComboPopup)
{
    CWidget pane;
    pane.resize(240, 60);
    CStyleManager(&pane).setBackgroundColor(QColor("#ffffffff"));
    auto* combo = new CBaseComboBox(&pane);
    combo->setGeometry(20, 15, 200, 30);
    for (const char* text : {"简体中文", "English", "日本語", "繁體中文"}) {
        combo->addItem(QString::fromUtf8(text));
    }
    combo->setCurrentIndex(0);
    pane.show();
    combo->showPopup();
    QApplication::processEvents();
    // The popup is a window of its own: draw it under the box.
    const QImage top = pane.grab().toImage();
    const QImage popup = combo->popup()->grab().toImage();
    // The canvas is as wide as the pane and as high as the pane, the popup and 10 spare pixels:
    // with a popup of 121 that is 60 + 121 + 10 = 191.
    QImage whole(240, 60 + popup.height() + 10, QImage::Format_ARGB32);
    whole.fill(Qt::white);
    QPainter painter(&whole);
    painter.drawImage(0, 0, top);
    // Places the popup where the box ends: x is the box's left edge, 20, and y is its top plus its
    // height, 15 + 30 = 45.
    painter.drawImage(20, 45, popup);
    painter.end();
    // Saved directly instead of through snapshot(), which grabs a single widget and could not join
    // two windows in one picture.
    ASSERT_TRUE(whole.save(galleryPath("combo_open.png")));
    // Four entries of 30 pixels and one more pixel make 121. The height is read from the grabbed
    // image, which counts device pixels, so the sum assumes a scale factor of 1.
    EXPECT_EQ(popup.height(), 4 * 30 + 1);
}

TEST(GalleryLists, TabBarWithOverflowArrows)
{
    CWidget pane;
    pane.resize(260, 90);
    CStyleManager(&pane).setBackgroundColor(QColor("#ffffffff"));
    auto* wide = new CTabWidget(&pane);
    wide->setGeometry(0, 0, 260, 36);
    wide->setCurrentItem(wide->addItem("聊天", 0));
    wide->addItem("文件", 1);
    // Six tabs have to share 150 pixels here, against two tabs in 260 above, so this bar is the
    // one that overflows.
    auto* narrow = new CTabWidget(&pane);
    narrow->setGeometry(0, 50, 150, 36);
    for (const char* text : {"全部", "文档", "图片", "视频", "音乐", "其他"}) {
        narrow->addItem(QString::fromUtf8(text), 0);
    }
    // All six tabs were added with the same number 0, so the tab is picked by position; index 2 is
    // the third one.
    narrow->setCurrentItem(narrow->items().at(2));
    pane.show();
    QApplication::processEvents();
    // repaint() paints at once, where update() would wait for the event loop, so the clicks below
    // act on a bar that has already been painted.
    narrow->repaint();
    // Calls the arrow's handler directly, twice. Both arrows are expected afterwards, so the bar
    // must have moved off its left end without reaching the right one; changing the widths or the
    // number of tabs can upset this.
    narrow->onRBtnClicked();
    narrow->onRBtnClicked();
    QApplication::processEvents();
    EXPECT_TRUE(narrow->leftArrow()->isVisible());
    EXPECT_TRUE(narrow->rightArrow()->isVisible());
    snapshot(&pane, "tabbar_overflow.png");
}

TEST(GalleryLists, SharedFileRowsInEachState)
{
    CWidget pane;
    pane.resize(720, 5 * 55 + 10);
    CStyleManager(&pane).setBackgroundColor(QColor("#ffffffff"));
    auto* list = new CCommonList(&pane);
    list->resize(720, 5 * 55 + 10);
    struct File
    {
        const char* name;
        const char* size;
        int state;
        bool working;
        int progress;
    };
    // Covers work states 1 to 4, with state 1 twice. Only the rows in states 3 and 4 are marked as
    // working and carry a progress other than 0.
    const File files[] = {{"年度报告.docx", "1.2MB", 1, false, 0},
                          {"产品介绍.pdf", "845KB", 2, false, 0},
                          {"设计稿.zip", "36.5MB", 3, true, 42},
                          {"会议纪要.txt", "3KB", 4, true, 70},
                          {"预算.xlsx", "96KB", 1, false, 0}};
    int i = 0;
    for (const File& f : files) {
        auto* row = new CFileShareItemEx;
        row->setId(QString::number(i++));
        row->setFileIcon(fileIconPath(QString::fromUtf8(f.name)));
        row->setFileName(QString::fromUtf8(f.name));
        row->setFileSize(QString::fromUtf8(f.size));
        row->setFileTime("2026-12-14 10:24:00");
        row->setOwnerName("张三");
        row->setWorkState(f.state);
        if (f.working) {
            row->setWorking(true);
        }
        list->addItem(row);
        row->setProgress(f.progress);
    }
    pane.show();
    QApplication::processEvents();
    // Sets the progress again now that the rows have been shown. State 3 gets 42 and every other
    // state 70. The cast holds because the loop above put only CFileShareItemEx rows into this
    // list.
    for (CCommonListItem* row : list->items()) {
        auto* share = static_cast<CFileShareItemEx*>(row);
        share->setProgress(share->workState() == 3 ? 42 : 70);
    }
    snapshot(&pane, "list_shared_files.png");
}

TEST(GalleryLists, EditBoxesBadgesAndProgress)
{
    CWidget pane;
    pane.resize(320, 230);
    CStyleManager(&pane).setBackgroundColor(QColor("#ffffffff"));
    auto* column = new CVBoxLayout(&pane);
    column->boxLayout()->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    auto* search = new CSearchBar;
    column->addWidget(search);
    auto* edit = new CEditBox;
    edit->setPlaceholderText("请输入姓名");
    edit->setLineColor(QColor("#ffe0e0e0"));
    column->addWidget(edit);
    auto* row = new CHBoxLayout;
    row->setSpacing(12);
    // One, two and three digits, to show how the badge copes with longer numbers.
    for (int count : {5, 42, 120}) {
        auto* badge = new CNewMsgTipBox;
        badge->setCount(count);
        row->addWidget(badge);
    }
    auto* ring = new CRoundProgressBar;
    ring->setFixedSize(40, 40);
    ring->setDecimals(0);
    ring->setValue(65);
    row->addWidget(ring);
    // The same class as the ring, switched to the pie style.
    auto* pie = new CRoundProgressBar;
    pie->setFixedSize(30, 30);
    pie->setBarStyle(CRoundProgressBar::StylePie);
    pie->setFormat(QString());
    pie->setValue(40);
    row->addWidget(pie);
    auto* link = new CLabelButton;
    link->setText("查看更多");
    CStyleManager(link).setTextColor(QColor("#ff1eb1e9"));
    row->addWidget(link);
    row->addStretch();
    column->addWidget(row);
    auto* bar = new CProgressBar;
    bar->setFixedWidth(280);
    column->addWidget(bar);
    // Takes up the spare height, so the widgets stay together at the top.
    column->addStretch();
    pane.show();
    QApplication::processEvents();
    // Changed after the bar is on screen; snapshot() runs five more event turns before it grabs
    // the pane.
    bar->setValue(60);
    snapshot(&pane, "widgets_edit_badges_progress.png");
}

