// Renders each kit window offscreen into PNG files under the build folder
// (gallery/), so a person can look at the kit as it draws.
#include "GallerySnapshot.h"
#include "KitTestEnvironment.h"

#include "foundation/gui/ImageLoader.h"
#include "ui/kit/CheckBox.h"
#include "ui/kit/CustomTitleBar.h"
#include "ui/kit/Frame.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/HRadioGroupBar.h"
#include "ui/kit/Label.h"
#include "ui/kit/LineEdit.h"
#include "ui/kit/Menu.h"
#include "ui/kit/MessageBox.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/RadioButton.h"
#include "ui/kit/RadioLabel.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/TextEdit.h"
#include "ui/kit/VBoxLayout.h"

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QDir>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

// Makes one dialog button whose colours and border come from the skin. The suffix picks the set of
// keys: with confirm true the background is read from "NorBkcolor_Confirm", otherwise from
// "NorBkcolor_Cancel". The button has no parent until the caller adds it to a layout.
CPushButton* confirmButton(const QString& text, bool confirm)
{
    auto* button = new CPushButton(text);
    button->setFixedSize(100, 40);
    CSkinManager* skins = CSkinManager::instance();
    // Has to come before the lookups below, which name only the key and not the group. The skin
    // manager is shared, and the group is not put back on return.
    skins->setGroup("ButtonCommonAttribute");
    const QString suffix = confirm ? "_Confirm" : "_Cancel";
    CStyleManager look(button);
    look.setFontFamily("Microsoft YaHei");
    look.setFontSize(16);
    look.setRadius(2);
    look.setBackgroundColor(QColor(skins->value("NorBkcolor" + suffix)));
    look.setHoverBackgroundColor(QColor(skins->value("HotBkcolor" + suffix)));
    look.setTextColor(QColor(skins->value("NorTextColor" + suffix)));
    look.setBorderSize(skins->intValue("BorderSize" + suffix));
    look.setBorderColor(QColor(skins->value("BorderColor" + suffix)));
    return button;
}

// A window with every kind of kit control on it.
class CGalleryWindow : public CFrame
{
    Q_OBJECT

public:
    // Builds the window from the outside in: the outer layout holds only the body, and the body
    // stacks the title row, tabs, form and buttons. The window's own colours and shadow come last,
    // once the body is filled.
    CGalleryWindow()
    {
        resize(560, 420);
        setWindowTitle(QStringLiteral("组件一览"));
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        body = new CVBoxLayout(this);
        outer->addWidget(body);

        auto* titleRow = new CHBoxLayout(body);
        auto* title = new CLabel("组件一览 · 设置", titleRow);
        CStyleManager titleLook(title);
        titleLook.setFontFamily("Microsoft YaHei");
        titleLook.setFontSize(14);
        titleLook.setTextColor(QColor("#ff4c4c4c"));
        titleRow->addSpacing(12);
        titleRow->addWidget(title);
        titleRow->addStretch();
        // The cast is unchecked and relies on createTitleBar() making a CCustomTitleBar. The
        // pointer is kept in a member so that a test can grab the bar alone. The bar is both
        // registered with the frame and placed in the title row, where the stretch before it
        // pushes it to the right.
        bar = static_cast<CCustomTitleBar*>(createTitleBar());
        bar->setFixedWidth(120);
        bar->setTopBtnVisible(true);
        setTitleBar(bar);
        titleRow->addWidget(bar);
        body->addWidget(titleRow);

        auto* tabs = new CHBoxLayout(body);
        tabs->setSpacing(24);
        tabs->addSpacing(20);
        // One group for the four tabs, with ids 0 to 3 in the order of the names; the row owns it.
        auto* group = new QButtonGroup(tabs);
        int id = 0;
        for (const char* name : {"消息", "通讯录", "群组", "应用"}) {
            auto* tab = new CRadioLabel(tabs);
            tab->setText(QString::fromUtf8(name));
            tab->setButtonGroup(group, id++);
            tabs->addWidget(tab);
        }
        tabs->addStretch();
        body->addSpacing(8);
        body->addWidget(tabs);
        // Item 0 of the row is the 20 pixel space added first, so the first tab is item 1.
        // Anything else put in front of the tabs would shift this index, and a space has no widget
        // to click.
        static_cast<CRadioLabel*>(tabs->boxLayout()->itemAt(1)->widget())->click();

        auto* form = new CVBoxLayout(body);
        form->setMargin(20);
        form->setSpacing(10);
        auto* name = new CLineEdit(form);
        name->setPlaceholderText("请输入姓名");
        name->setText("张三 Zhang San");
        auto* notes = new CTextEdit;
        notes->setPlainText("这是一段多行文字。\n第二行：链接 www.example.com 会显示为纯文本。");
        notes->setFixedHeight(70);
        auto* link = new CLabel("访问 www.example.com 了解更多", form);
        auto* elided = new CLabel(form);
        // The text is far wider than 260 pixels, so the limit is what forces the label to shorten
        // it on the right.
        elided->setMaximumWidth(260);
        elided->setElideMode(Qt::ElideRight);
        elided->setText("这是一条很长很长很长很长很长很长很长很长的消息，会被省略");
        // The list type is spelled out because the pointers are of different classes, and a bare
        // braced list could not settle on one element type.
        for (QWidget* w : std::initializer_list<QWidget*>{name, notes, link, elided}) {
            CStyleManager look(w);
            look.setFontFamily("Microsoft YaHei");
            look.setFontSize(14);
            form->addWidget(w);
        }
        auto* checks = new CHBoxLayout(form);
        checks->setSpacing(16);
        auto* remember = new CCheckBox;
        remember->setText("记住密码");
        remember->setChecked(true);
        auto* radio = new CRadioButton;
        radio->setText("自动登录");
        radio->setRedDotVisible(true);
        checks->addWidget(remember);
        checks->addWidget(radio);
        checks->addStretch();
        form->addWidget(checks);
        // The form has the only stretch factor among the body's rows, so it takes the height the
        // others leave over.
        body->addWidget(form, 1);

        auto* buttons = new CHBoxLayout(body);
        buttons->setSpacing(15);
        buttons->addStretch();
        buttons->addWidget(confirmButton("确定", true));
        buttons->addWidget(confirmButton("取消", false));
        buttons->addSpacing(20);
        body->addWidget(buttons);
        body->addSpacing(16);

        // The class name in front selects the setters that the window inherits, so these calls
        // style the frame itself and not a child.
        CStyleManager::setBackgroundColor(QColor("#ffffffff"));
        CStyleManager::setBorderSize(1);
        CStyleManager::setBorderColor(QColor("#ffc0c1c2"));
        CStyleManager::setRadius(5);
        // Only has an effect on screens at normal scale; HighDpiTest.cpp checks that a frame gets
        // no shadow above it.
        initShadow(body);
    }

    CVBoxLayout* body = nullptr;
    CCustomTitleBar* bar = nullptr;
};

TEST(Gallery, FrameWithTitleBarAndControls)
{
    CGalleryWindow window;
    window.move(40, 40);
    window.show();
    snapshot(&window, "frame_controls.png");
    // The same window serves both pictures, so the normal one must be taken first. The event turns
    // inside snapshot() give the window time to take its new size before the bar is grabbed.
    window.showMaximized();
    snapshot(window.bar, "titlebar_maximised.png");
}

TEST(Gallery, MessageBoxes)
{
    CMessageBox info;
    info.prepare("提示", "文件已保存到“下载”文件夹。", true, false, true, QString(), QString());
    // show() returns at once, where a modal exec() would block the test until someone answered the
    // box.
    info.show();
    snapshot(&info, "messagebox_info.png");

    CMessageBox question;
    question.prepare("确认另存为", "/home/user/文档/summary.pdf已存在。\n确认替换它吗？", true, true, true, "是", "否");
    question.show();
    snapshot(&question, "messagebox_question.png");
}

TEST(Gallery, Menus)
{
    CMenu menu;
    menu.addAction("查看资料");
    menu.addAction("加为好友");
    menu.addSeparator();
    menu.addAction("发送消息");
    // The menu is shown as a plain widget rather than popped up, so it is fitted to its entries by
    // hand first.
    menu.adjustSize();
    menu.show();
    snapshot(&menu, "menu_user.png");

    CLineEdit edit;
    edit.setText("可编辑的文字");
    CMenu* editMenu = edit.createContextMenu();
    editMenu->adjustSize();
    editMenu->show();
    snapshot(editMenu, "menu_edit.png");
    // The test frees the menu itself, before the edit it came from is destroyed. A failed ASSERT
    // inside snapshot() leaves only that helper, so this line is still reached.
    delete editMenu;
}

TEST(Gallery, NavigationBarAndAvatars)
{
    QWidget panel;
    panel.resize(360, 180);
    // The rule matches every widget inside the panel too, which is why the avatar labels below set
    // a transparent background of their own.
    panel.setStyleSheet("QWidget{background:#ffeaedf1;}");
    auto* column = new QVBoxLayout(&panel);
    auto* nav = new CHRadioGroupBar;
    nav->setSpacing(20);
    for (int id = 0; id < 4; ++id) {
        nav->addButton(id)->setText(QStringList({"会话", "联系人", "群组", "工作台"}).at(id));
    }
    // Ids count from 0, so the second button is checked and the third gets the red dot, which
    // shows the two marks on different buttons.
    nav->setCheckedId(1);
    static_cast<CRadioButton*>(nav->button(2))->setRedDotVisible(true);
    column->addWidget(nav);

    auto* heads = new QHBoxLayout;
    CImageLoader loader;
    // Each picture is loaded twice, in colour and in grey; without the cache each load starts from
    // the file.
    loader.setUseCache(false);
    const QString mask = "://Image/heads/140mask.png";
    CSkinManager* skins = CSkinManager::instance();
    for (const QString& path : {skins->userHeadPath(), skins->groupHeadPath(), skins->systemGroupHeadPath(),
                                skins->appHeadPath()}) {
        // Two labels for each of the four heads, colour first and then grey, make eight in the
        // row.
        for (bool grey : {false, true}) {
            auto* label = new QLabel;
            label->setStyleSheet("background:transparent;");
            label->setPixmap(QPixmap::fromImage(loader.loadMaskedImage(path, mask, QSize(36, 36), grey)));
            heads->addWidget(label);
        }
    }
    column->addLayout(heads);
    panel.show();
    snapshot(&panel, "navigation_avatars.png");
}

} // namespace

#include "GalleryTest.moc"
