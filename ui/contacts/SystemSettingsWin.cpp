/*
 * Builds the settings window and ties its controls to the stored settings. CBaseSystemSettingsWin
 * lays out the controls, colours them from the skin and runs the folder and key dialogs; its own
 * handlers change only what is shown. CSystemSettingsWin fills the controls once, in its
 * constructor, and then writes each change at once, as there is no OK button. Changes to the
 * account's settings go through saveSettings(), and a check box, the send key or the folder shows
 * the old value after a failed write. A hot key must first be accepted by the main window before
 * it is shown and stored.
 */
#include "ui/contacts/SystemSettingsWin.h"
#include "foundation/gui/FileDialogs.h"
#include "ui/kit/KitFonts.h"

#include "foundation/DeviceIdentity.h"
#include "foundation/LocalEnvironment.h"
#include "foundation/gui/ImageHelpers.h"
#include "model/Entrance.h"
#include "model/Photo.h"
#include "model/Position.h"
#include "model/User.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/contacts/ClearCacheWin.h"
#include "ui/contacts/ContactsSkin.h"
#include "ui/contacts/ContactsUi.h"
#include "ui/contacts/HotKeys.h"
#include "ui/kit/BaseComboBox.h"
#include "ui/kit/CheckBox.h"
#include "ui/kit/CustomTitleBar.h"
#include "ui/kit/FrameHelpers.h"
#include "ui/kit/GroupSetItem.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/MessageBox.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/RedDot.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/WidgetHelpers.h"
#include "ui/shell/panes/MainWinControl.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// The skin section for the colours in loadSkin(), apart from the window border, which comes from
// the public section. Each lookup brings its own default colour.
const QString kSystemSettingsWinSection = QStringLiteral("CBaseSystemSettingsWin");

// One picker shared by all settings windows, made on first use and empty until setFolderPicker()
// is called. It is returned by reference so that the setter can replace it.
CBaseSystemSettingsWin::FolderPicker& folderPicker()
{
    static CBaseSystemSettingsWin::FolderPicker picker;
    return picker;
}

// The width of 90 is also the mark by which loadSkin() finds the captions, as they are kept in no
// member. Change it in both places or the captions lose their font and colour.
QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFixedWidth(90);
    return label;
}

// Only the letters A to Z are passed on as they are; Qt's codes for them equal the ASCII letters,
// so Qt::Key_A (65) becomes 'A'. Every other key, also the 0 of a key that was not set, goes to
// hotKeyText() as '?'.
QString keyText(int key, int modifiers)
{
    const char letter = key >= Qt::Key_A && key <= Qt::Key_Z ? static_cast<char>(key) : '?';
    return hotKeyText(letter, modifiers);
}

// The result can be null, so callers test it before they reach for a configuration.
CLocalEnvironment* environment()
{
    return windowControls().account().localEnvironment();
}

} // namespace

CBaseSystemSettingsWin::CBaseSystemSettingsWin(QWidget* parent)
    : CFrame(parent)
{
    setClosesOnEscape(true);
    initContactsResources();
    setFixedSize(486, 672);
    setResizeDisabled(true);
    setRoundMask(true);
    if (CSkinManager* skins = CSkinManager::instance())
        setWindowIcon(readIconFile(skins->logoIconPath()));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(0);
    auto* inner = new QWidget(this);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    outer->addWidget(inner);

    QWidget* bar = createTitleBar();
    // A title bar of another type is used as it is, with its buttons untouched.
    if (auto* buttons = qobject_cast<CCustomTitleBar*>(bar)) {
        buttons->setMinBtnVisible(false);
        buttons->setMaxBtnVisible(false);
    }
    setTitleBar(bar);
    auto* barRow = new QHBoxLayout;
    barRow->setContentsMargins(0, 0, 10, 0);
    barRow->addStretch();
    barRow->addWidget(bar);
    auto* barBox = new QWidget(inner);
    barBox->setFixedHeight(37);
    barBox->setLayout(barRow);
    column->addWidget(barBox);
    m_title = new QLabel(QStringLiteral("设置"), inner);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    // The two helpers in this constructor capture by reference, so they may be called only while
    // it runs. They add to the end of the column, which makes the order of the calls the order on
    // the screen.
    const auto section = [&](const QString& text) {
        auto* item = new CGroupSetItem(5, inner);
        item->setText(text);
        column->addWidget(item);
    };

    column->addSpacing(20);
    section(QStringLiteral("账号设置"));
    column->addSpacing(15);
    auto* account = new QHBoxLayout;
    account->setSpacing(0);
    account->addSpacing(88);
    m_avatar = new CWidget(inner);
    m_avatar->setFixedSize(56, 56);
    account->addWidget(m_avatar);
    account->addSpacing(15);
    auto* names = new QVBoxLayout;
    names->setSpacing(5);
    m_name = new QLabel(inner);
    m_name->setMinimumWidth(200);
    m_department = new QLabel(inner);
    m_department->setMinimumWidth(200);
    names->addStretch();
    names->addWidget(m_name);
    names->addWidget(m_department);
    account->addLayout(names);
    account->addStretch();
    m_quitBtn = new CPushButton(QStringLiteral("退出登录"), inner);
    m_quitBtn->setFixedSize(63, 31);
    account->addWidget(m_quitBtn, 0, Qt::AlignVCenter);
    account->addSpacing(15);
    column->addLayout(account);
    column->addSpacing(25);

    section(QStringLiteral("消息通知"));
    auto* checks = new QHBoxLayout;
    checks->addSpacing(88);
    auto* checkColumn = new QVBoxLayout;
    checkColumn->setContentsMargins(0, 10, 0, 10);
    checkColumn->setSpacing(5);
    // The loop runs over the addresses of the members, so each new box lands in its own member.
    // The order in the braces is the order from top to bottom.
    for (CCheckBox** box : {&m_soundBox, &m_autoStartBox, &m_splitBox}) {
        *box = new CCheckBox(inner);
        (*box)->setFocusPolicy(Qt::NoFocus);
        checkColumn->addWidget(*box);
    }
    m_soundBox->setText(QStringLiteral("  开启新消息声音提醒"));
    m_autoStartBox->setText(QStringLiteral("  开机时自动启动"));
    m_splitBox->setText(QStringLiteral("  开启分屏聊天"));
    checks->addLayout(checkColumn);
    checks->addStretch();
    column->addLayout(checks);

    section(QStringLiteral("文件管理"));
    column->addSpacing(10);
    auto* pathRow = new QHBoxLayout;
    pathRow->setSpacing(0);
    pathRow->addSpacing(88);
    pathRow->addWidget(caption(QStringLiteral("保存路径:"), inner));
    // The path is shown but cannot be typed: it changes only through the button beside it, and so
    // always comes from the folder dialog or the picker set in its place.
    m_savePath = new QLineEdit(inner);
    m_savePath->setObjectName(QStringLiteral("m_labSavePaths"));
    m_savePath->setReadOnly(true);
    m_savePath->setFixedSize(200, 30);
    m_savePath->setFocusPolicy(Qt::NoFocus);
    pathRow->addWidget(m_savePath);
    pathRow->addSpacing(5);
    m_changePathBtn = new CPushButton(QStringLiteral("更改"), inner);
    m_changePathBtn->setFixedSize(50, 30);
    pathRow->addWidget(m_changePathBtn);
    pathRow->addSpacing(15);
    pathRow->addStretch();
    column->addLayout(pathRow);
    column->addSpacing(15);

    section(QStringLiteral("快捷键"));
    auto* keys = new QHBoxLayout;
    keys->setSpacing(0);
    keys->addSpacing(88);
    auto* keyColumn = new QVBoxLayout;
    keyColumn->setSpacing(0);
    const auto keyRow = [&](const QString& text, QWidget* control) {
        keyColumn->addSpacing(15);
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        QLabel* label = caption(text, inner);
        // The key's button shows the key, or nothing: it is called its caption.
        if (qobject_cast<QAbstractButton*>(control))
            control->setAccessibleName(label->text());
        row->addWidget(label);
        row->addWidget(control);
        row->addStretch();
        keyColumn->addLayout(row);
    };
    m_sendKey = new CBaseComboBox(inner);
    m_sendKey->setFixedSize(255, 30);
    // The position of an entry carries its meaning: fill() and onbtnSendMsg() take index 0 as
    // Enter, stored as true, and index 1 as Ctrl + Enter, stored as false. Another order or a
    // third entry needs changes in both.
    m_sendKey->addItem(QStringLiteral("Enter"));
    m_sendKey->addItem(QStringLiteral("Ctrl + Enter"));
    m_sendKey->setLeftSpace(60);
    m_sendKey->setItemIndent(25);
    keyRow(QStringLiteral("聊天发送消息:"), m_sendKey);
    m_screensKeyBtn = new CPushButton(inner);
    m_screensKeyBtn->setFixedSize(255, 30);
    keyRow(QStringLiteral("截取屏幕:"), m_screensKeyBtn);
    m_mainPanelKeyBtn = new CPushButton(inner);
    m_mainPanelKeyBtn->setFixedSize(255, 30);
    keyRow(QStringLiteral("打开主界面:"), m_mainPanelKeyBtn);
    keys->addLayout(keyColumn);
    keys->addStretch();
    column->addLayout(keys);
    column->addSpacing(15);

    section(QStringLiteral("当前版本"));
    column->addSpacing(5);
    auto* versionRow = new QHBoxLayout;
    versionRow->setSpacing(0);
    versionRow->addSpacing(88);
    m_version = new QLabel(inner);
    m_version->setFixedWidth(120);
    versionRow->addWidget(m_version);
    versionRow->addSpacing(15);
    m_versionBtn = new CPushButton(QStringLiteral("升级最新版"), inner);
    m_versionBtn->setFixedWidth(75);
    versionRow->addWidget(m_versionBtn);
    m_redDot = new CRedDot(inner);
    // Hidden until fill() has asked whether there is a newer version.
    m_redDot->hide();
    versionRow->addWidget(m_redDot, 0, Qt::AlignTop);
    versionRow->addSpacing(15);
    m_clearBtn = new CPushButton(QStringLiteral("清除缓存"), inner);
    m_clearBtn->hide();
    versionRow->addWidget(m_clearBtn);
    versionRow->addStretch();
    column->addLayout(versionRow);
    column->addStretch();

    connect(m_changePathBtn, &QPushButton::clicked, this, [this] { onSavePath(); });
    connect(m_quitBtn, &QPushButton::clicked, this, [this] { onbtnQuit(); });
    connect(m_versionBtn, &QPushButton::clicked, this, [this] { onbtnVersion(); });
    connect(m_clearBtn, &QPushButton::clicked, this, [this] { onbtnClear(); });
    connect(m_screensKeyBtn, &QPushButton::clicked, this, [this] { onbtnScreenShot(); });
    connect(m_mainPanelKeyBtn, &QPushButton::clicked, this, [this] { onbtnHome(); });
    // The boxes use clicked, not toggled. clicked comes from the person's click and not from
    // setChecked(), so filling the page or putting a box back after a failed write does not start
    // another save. The send key's signal has no such difference, which is why its index is set
    // under a QSignalBlocker.
    connect(m_soundBox, &QCheckBox::clicked, this, [this](bool on) { onckNewMsg(on); });
    connect(m_autoStartBox, &QCheckBox::clicked, this, [this](bool on) { onckAutoStart(on); });
    connect(m_splitBox, &QCheckBox::clicked, this, [this](bool on) { onckSplitScreen(on); });
    connect(m_sendKey, qOverload<int>(&CBaseComboBox::sigcurrenIndex), this, [this](int index) { onbtnSendMsg(index); });
    initShadow(inner);
}

QCheckBox* CBaseSystemSettingsWin::soundBox() const { return m_soundBox; }
QCheckBox* CBaseSystemSettingsWin::autoStartBox() const { return m_autoStartBox; }
QCheckBox* CBaseSystemSettingsWin::splitScreenBox() const { return m_splitBox; }

// Takes effect at the next pickFolder() of any settings window. An empty function brings the
// normal dialog back.
void CBaseSystemSettingsWin::setFolderPicker(FolderPicker picker)
{
    folderPicker() = std::move(picker);
}

// A picker that has been set takes the dialog's place and gets the same title and start folder,
// but not the dialog options. Callers take an empty result as no choice and leave the path alone.
QString CBaseSystemSettingsWin::pickFolder()
{
    const QString title = QStringLiteral("选择要保存的文件夹");
    // The dialog starts in the person's home folder.
    if (folderPicker())
        return folderPicker()(this, title, QDir::homePath());
    return askFolder(this, title, QDir::homePath(), QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

void CBaseSystemSettingsWin::setSavePathText(const QString& path)
{
    m_savePath->setText(path);
    // setText() leaves the cursor at the end, which would scroll a long path to its last part.
    m_savePath->setCursorPosition(0);
    // The field shows a long path's start; the whole path is in its tip.
    m_savePath->setToolTip(path);
}

// Changes only the text in the field. CSystemSettingsWin::onSavePath() is the one that also stores
// the folder.
void CBaseSystemSettingsWin::onSavePath()
{
    const QString folder = pickFolder();
    if (!folder.isEmpty())
        setSavePathText(folder + QLatin1Char('/'));
}

// Waits in a modal dialog until the person has pressed a combination or given up. key and
// modifiers are written only when the dialog is confirmed; on false they keep the caller's values,
// and the callers return without a change.
bool CBaseSystemSettingsWin::captureHotKey(const QString& current, int& key, int& modifiers)
{
    CBaseHotKeys dialog(this);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setShortcutText(current);
    dialog.showCenter();
    // While the dialog listens, the program's own system-wide keys let go:
    // a combination one of them holds would reach it, not the dialog.
    if (IMainWinControl* mainWin = mainWinControl())
        mainWin->suspendGlobalHotKeys(true);
    dialog.exec();
    // The keys come back before the result is looked at, so that a cancelled dialog restores them
    // as well. The main window is asked for anew, because exec() runs an event loop in which it
    // may have gone away.
    if (IMainWinControl* mainWin = mainWinControl())
        mainWin->suspendGlobalHotKeys(false);
    if (!dialog.isConfirmed())
        return false;
    key = dialog.capturedKey();
    modifiers = dialog.capturedModifiers();
    return true;
}

// Remembers and shows the new key without registering or storing it; CSystemSettingsWin does both
// in its own handler.
void CBaseSystemSettingsWin::onbtnScreenShot()
{
    int key = 0;
    int modifiers = 0;
    if (!captureHotKey(m_screensKeyBtn->text(), key, modifiers))
        return;
    m_screensKey = key;
    m_screensModifiers = modifiers;
    m_screensKeyBtn->setText(keyText(key, modifiers));
}

// Like onbtnScreenShot(), for the key that opens the main window: shown and remembered, but not
// registered.
void CBaseSystemSettingsWin::onbtnHome()
{
    int key = 0;
    int modifiers = 0;
    if (!captureHotKey(m_mainPanelKeyBtn->text(), key, modifiers))
        return;
    m_mainPanelKey = key;
    m_mainPanelModifiers = modifiers;
    m_mainPanelKeyBtn->setText(keyText(key, modifiers));
}

// Dragging in the field can scroll a long path. A left press on the window brings its start back
// into view, and the frame still gets the event afterwards.
void CBaseSystemSettingsWin::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_savePath->setCursorPosition(0);
    CFrame::mousePressEvent(event);
}

// Sets every font, colour and border again from the current skin. It reaches for the controls
// directly, so it can run only after the constructor has made them.
void CBaseSystemSettingsWin::loadSkin()
{
    const QColor background = ContactsSkin::colour(kSystemSettingsWinSection, QStringLiteral("NorBkcolor"), QStringLiteral("#ffffffff"));
    const QColor font = ContactsSkin::colour(kSystemSettingsWinSection, QStringLiteral("FontColor"), QStringLiteral("#ff000000"));
    const QColor second =
        ContactsSkin::colour(kSystemSettingsWinSection, QStringLiteral("GroupNameFontColor"), QStringLiteral("#ff7c7c7c"));
    const QColor line = ContactsSkin::colour(kSystemSettingsWinSection, QStringLiteral("SplitLineColor"), QStringLiteral("#ffe0e0e0"));
    const QColor update =
        ContactsSkin::colour(kSystemSettingsWinSection, QStringLiteral("UpdataBtnFontColor"), QStringLiteral("#ff2ba9f7"));
    CStyleManager frame(this);
    frame.setBorderColor(ContactsSkin::colour(QStringLiteral("public"), QStringLiteral("SubWindowBorderColor"),
                                              QStringLiteral("#ffc0c1c2")));
    frame.setBorderSize(1);
    if (CSkinManager* skins = CSkinManager::instance())
        frame.setRadius(skins->winBorderRound());
    frame.setBackgroundColor(background);
    // A label draws its text with WindowText, an entry field with Text. Both roles are set, so the
    // helper fits either kind of widget.
    const auto text = [&](QWidget* widget, int px, const QColor& colour) {
        QFont f(kitFontFamily());
        f.setPixelSize(px);
        widget->setFont(f);
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, colour);
        palette.setColor(QPalette::Text, colour);
        widget->setPalette(palette);
    };
    text(m_title, 18, font);
    text(m_name, 18, font);
    text(m_department, 12, second);
    text(m_version, 12, font);
    // The captions are told apart by the fixed width that caption() gives them. Any other label
    // that is exactly 90 wide would get this look too, so a new one needs a different width.
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->width() == 90)
            text(label, 12, font);
    }
    // The hover background equals the normal one, so a button does not change under the mouse.
    // Every button has a border one pixel wide; the version and cache buttons pass the background
    // colour for it, which makes the border invisible and leaves them looking like links without
    // shifting their text.
    const auto button = [&](CPushButton* b, int px, const QColor& colour, const QColor& border) {
        CStyleManager look(b);
        look.setFontFamily(kitFontFamily());
        look.setFontSize(px);
        look.setTextColor(colour);
        look.setBackgroundColor(background);
        look.setHoverBackgroundColor(background);
        look.setBorderSize(1);
        look.setBorderColor(border);
        look.setRadius(2);
    };
    button(m_quitBtn, 13, font, line);
    button(m_changePathBtn, 13, font, line);
    button(m_screensKeyBtn, 12, font, line);
    button(m_mainPanelKeyBtn, 12, font, line);
    button(m_versionBtn, 12, update, background);
    button(m_clearBtn, 12, update, background);
    // HexArgb writes the colour as #AARRGGBB, the form a Qt style sheet reads with its alpha part.
    // The default line colour comes out as #ffe0e0e0.
    m_savePath->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid %1;border-radius:2px;padding-left:4px;"
                                             "font-family:\"Microsoft YaHei\";font-size:12px;color:%2;}")
                                  .arg(line.name(QColor::HexArgb), font.name(QColor::HexArgb)));
    const QString dir = CSkinManager::instance() ? CSkinManager::instance()->imageDir() : QString();
    for (CCheckBox* box : {m_soundBox, m_autoStartBox, m_splitBox})
        box->setStyleSheet(QStringLiteral("QCheckBox{font-family:\"Microsoft YaHei\";font-size:12px;color:%1;}"
                                          "QCheckBox::indicator:checked{image:url(%2/public/checkbox_ticked.png);}"
                                          "QCheckBox::indicator:unchecked{image:url(%2/public/checkbox_normal.png);}")
                               .arg(font.name(QColor::HexArgb), dir));
}

// ---- filled from the settings --------------------------------------------------------------

CSystemSettingsWin::CSystemSettingsWin(QWidget* parent)
    : CBaseSystemSettingsWin(parent)
{
    setWindowTitle(QStringLiteral("设置"));
    fill();
}

// Keeps to one settings window by looking it up under its key. An open window is only brought to
// the front and keeps the values it has. A closed one was deleted by WA_DeleteOnClose, so the next
// call makes a new one, whose constructor reads the settings again. For the same reason the
// returned pointer must not be kept beyond the window's closing.
CSystemSettingsWin* CSystemSettingsWin::showSingle()
{
    auto* page = qobject_cast<CSystemSettingsWin*>(findChildWindow(QStringLiteral("SystemSettingsWin")));
    if (!page) {
        page = new CSystemSettingsWin;
        setWindowKey(page, QStringLiteral("SystemSettingsWin"));
        page->setAttribute(Qt::WA_DeleteOnClose);
    }
    page->showAndActive();
    return page;
}

void CSystemSettingsWin::fill()
{
    CUser self;
    windowControls().account().getCurrentUser(self);
    m_name->setText(QString::fromStdWString(self.name));
    // The department is shown only when the first position belongs to the first entrance. With
    // corpId 12 in the position and id 15 in the entrance the label stays empty. The two empty()
    // tests come first because front() may not be called on an empty list.
    if (!self.positions.empty() && !self.entrances.empty()
        && self.positions.front()->corpId == self.entrances.front()->id)
        m_department->setText(QString::fromStdWString(self.positions.front()->departmentName));
    CPhoto photo;
    loadHeadPhoto(QString::fromStdWString(self.id), 0, &photo);
    QImage image = qvariant_cast<QImage>(photo.image);
    // A photo without an image gives a null QImage, and the skin's standard head takes its place.
    // If that cannot be read either, the avatar stays blank.
    if (image.isNull() && CSkinManager::instance())
        image = QImage(CSkinManager::instance()->userHeadPath());
    if (!image.isNull()) {
        // Each run of fill() adds a label to the avatar, which is fine as long as only the
        // constructor calls it. The window is not visible at that point, so the label appears
        // together with it and needs no show().
        auto* picture = new QLabel(m_avatar);
        picture->setGeometry(0, 0, 56, 56);
        // The picture is forced into the square: one of 200 by 100 is squeezed to 56 by 56, not
        // cropped.
        picture->setPixmap(QPixmap::fromImage(image.scaled(56, 56, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    }

    CLocalEnvironment* env = environment();
    // Without a local environment the page still opens and shows the defaults of CUserSettings.
    const CUserSettings settings = env ? env->userConfig().settings() : CUserSettings();
    m_soundBox->setChecked(settings.soundReminder);
    // This value comes from the global configuration and not from the account's settings, so
    // onckAutoStart() writes it without saveSettings().
    m_autoStartBox->setChecked(env && env->globalConfig().isAutoStart());
    m_splitBox->setChecked(settings.splitScreen);
    setSavePathText(QString::fromStdWString(settings.fileSavePath));
    {
        // Selecting the send key here needs no write.
        const QSignalBlocker quiet(m_sendKey);
        m_sendKey->setCurrentIndex(settings.sendMsgHotKey ? 0 : 1);
    }
    // The members and the button texts are set from the same values. captureHotKey() later gets
    // the button's text as the current key, so the two have to change together.
    m_screensKey = settings.screensHotKey.key;
    m_screensModifiers = settings.screensHotKey.modifierKey;
    m_mainPanelKey = settings.openMainPanelHotKey.key;
    m_mainPanelModifiers = settings.openMainPanelHotKey.modifierKey;
    m_screensKeyBtn->setText(keyText(m_screensKey, m_screensModifiers));
    m_mainPanelKeyBtn->setText(keyText(m_mainPanelKey, m_mainPanelModifiers));

    const QString project = CSkinManager::instance() ? CSkinManager::instance()->projectName() : QString();
    m_version->setText(project + QString::fromStdWString(clientVersion()));
    std::wstring version;
    std::wstring notes;
    std::wstring installer;
    // Only the returned yes or no is used here. The three strings are there because the call wants
    // somewhere to put its details.
    m_redDot->setVisible(windowControls().extras().newestVersion(version, notes, installer));
}

void CSystemSettingsWin::showFailure(const QString& text)
{
    CMessageBox::showMessage(QStringLiteral("提示"), text, this);
}

// Applies change to the account's settings and writes them; true means the write succeeded.
// Otherwise undo, if given, puts the old value back in memory, the person is told, and the caller
// has to set its control back. A caller that leaves undo out keeps the new value in memory. A
// lacking environment counts as a failed write.
bool CSystemSettingsWin::saveSettings(const std::function<void(CUserSettings&)>& change,
                                      const std::function<void(CUserSettings&)>& undo)
{
    CLocalEnvironment* env = environment();
    if (env && env->userConfig().update(change))
        return true;
    // The record keeps a change it could not write; the file still has the
    // old value (this write of it fails too, which is known already).
    if (env && undo)
        env->userConfig().update(undo);
    showFailure(QStringLiteral("设置保存失败，请检查账号目录是否可写!"));
    return false;
}

void CSystemSettingsWin::onckNewMsg(bool checked)
{
    // The box has already changed when the click arrives, so !checked is the value from before. If
    // ticking it cannot be written, change sets true, undo sets false and the box is unticked
    // again.
    if (!saveSettings([checked](CUserSettings& s) { s.soundReminder = checked; },
                      [checked](CUserSettings& s) { s.soundReminder = !checked; }))
        m_soundBox->setChecked(!checked);
}

void CSystemSettingsWin::onckSplitScreen(bool checked)
{
    // Works like the sound box: undo and the box both go back to !checked.
    if (!saveSettings([checked](CUserSettings& s) { s.splitScreen = checked; },
                      [checked](CUserSettings& s) { s.splitScreen = !checked; }))
        m_splitBox->setChecked(!checked);
}

void CSystemSettingsWin::onckAutoStart(bool checked)
{
    CLocalEnvironment* env = environment();
    // On failure the real state is read back instead of assuming !checked, because a failed call
    // alone does not tell what is in place. Without an environment the box ends up unticked.
    if (env && env->globalConfig().setAutoStart(checked))
        return;
    // The entry is as it was: the box shows that, and the person is told.
    m_autoStartBox->setChecked(env && env->globalConfig().isAutoStart());
    showFailure(checked ? QStringLiteral("设置开机自动启动失败!") : QStringLiteral("取消开机自动启动失败!"));
}

void CSystemSettingsWin::onbtnSendMsg(int index)
{
    // With only two entries the old value is the opposite of the new one. Choosing index 1 stores
    // false; if the write fails, undo stores true and the list goes back to index 0.
    if (saveSettings([index](CUserSettings& s) { s.sendMsgHotKey = index == 0; },
                     [index](CUserSettings& s) { s.sendMsgHotKey = index != 0; }))
        return;
    // Without the blocker, setting the index back would report a change and start another save.
    const QSignalBlocker quiet(m_sendKey);
    m_sendKey->setCurrentIndex(index == 0 ? 1 : 0);
}

void CSystemSettingsWin::onSavePath()
{
    const QString folder = pickFolder();
    if (folder.isEmpty())
        return;
    // The stored path ends in a slash: /data/files becomes /data/files/, while D:/ stays as it is.
    const QString path = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    CLocalEnvironment* env = environment();
    // The old path is read before the write, as undo needs it and it cannot be worked out from the
    // new one the way a yes or no can. The field changes only after the write has succeeded, so it
    // needs no step back.
    const std::wstring old = env ? env->userConfig().settings().fileSavePath : std::wstring();
    if (saveSettings([path](CUserSettings& s) { s.fileSavePath = path.toStdWString(); },
                     [old](CUserSettings& s) { s.fileSavePath = old; }))
        setSavePathText(path);
}

// The order matters: capture the key, have the main window register it, then show it, and store it
// last. A key that was refused is therefore neither displayed nor written.
void CSystemSettingsWin::onbtnScreenShot()
{
    int key = 0;
    int modifiers = 0;
    if (!captureHotKey(m_screensKeyBtn->text(), key, modifiers))
        return;
    IMainWinControl* mainWin = mainWinControl();
    // An empty text means success. Without a main window nobody can register the key, and the
    // failure text is asked for directly.
    const QString failure = mainWin ? mainWin->setScreensHotKey(key, modifiers) : hotKeyFailureText(key, modifiers);
    // Nothing has been changed up to here, so the button and the members still hold the previous
    // key.
    if (!failure.isEmpty()) {
        showFailure(failure);
        return;
    }
    m_screensKey = key;
    m_screensModifiers = modifiers;
    m_screensKeyBtn->setText(keyText(key, modifiers));
    // The key is registered already: it stays in memory even when the file
    // cannot take it (the person is told), as the key works until restart.
    saveSettings([key, modifiers](CUserSettings& s) { s.screensHotKey = CHotKey{key, modifiers}; });
}

// Goes through the same steps as onbtnScreenShot(), with the main window's other setter and the
// other pair of members.
void CSystemSettingsWin::onbtnHome()
{
    int key = 0;
    int modifiers = 0;
    if (!captureHotKey(m_mainPanelKeyBtn->text(), key, modifiers))
        return;
    IMainWinControl* mainWin = mainWinControl();
    const QString failure =
        mainWin ? mainWin->setOpenMainPanelHotKey(key, modifiers) : hotKeyFailureText(key, modifiers);
    // Leaving here keeps the previous key on the button, in the members and in the settings.
    if (!failure.isEmpty()) {
        showFailure(failure);
        return;
    }
    m_mainPanelKey = key;
    m_mainPanelModifiers = modifiers;
    m_mainPanelKeyBtn->setText(keyText(key, modifiers));
    // Registered already, so kept in memory like the screenshot key.
    saveSettings([key, modifiers](CUserSettings& s) { s.openMainPanelHotKey = CHotKey{key, modifiers}; });
}

void CSystemSettingsWin::onbtnQuit()
{
    // The page closes only when logout() reports success. If it returns false, or there is no main
    // window, the page stays open.
    IMainWinControl* mainWin = mainWinControl();
    if (mainWin && mainWin->logout())
        close();
}

void CSystemSettingsWin::onbtnVersion()
{
    // Without a main window the click has no effect.
    if (IMainWinControl* mainWin = mainWinControl())
        mainWin->showNewVersionWin(0);
}

void CSystemSettingsWin::onbtnClear()
{
    CClearCacheWin::showSingle(this);
}
