/*
 * Lays out a small fixed-size dialog once in the constructor and colours it from the skin in
 * loadSkin. Clicks on the two buttons pass through the virtual slots onOk and onClose, so a
 * subclass can replace either. showSingle keeps one keyed instance at a time, which deletes itself
 * on closing, so a later call builds a fresh dialog.
 */
#include "ui/contacts/ClearCacheWin.h"
#include "ui/kit/KitFonts.h"

#include "foundation/gui/WindowHelpers.h"
#include "ui/contacts/CardParts.h"
#include "ui/contacts/ContactsSkin.h"
#include "ui/kit/CheckBox.h"
#include "ui/kit/CustomTitleBar.h"
#include "ui/kit/FrameHelpers.h"
#include "ui/kit/GifControl.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/VBoxLayout.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
const QString kClearCacheWinSection = QStringLiteral("CBaseClearCacheWin");
} // namespace

CBaseClearCacheWin::CBaseClearCacheWin(QWidget* parent)
    : CFrame(parent)
{
    setClosesOnEscape(true);
    setFixedSize(450, 180);
    setResizeDisabled(true);
    setWindowTitle(QStringLiteral("清除缓存"));
    auto* column = new QVBoxLayout(this);
    // The one pixel left and right keeps the rows off the one-pixel frame border that loadSkin
    // sets.
    column->setContentsMargins(1, 0, 1, 10);
    column->setSpacing(0);

    auto* header = new CHBoxLayout(this);
    header->setFixedHeight(37);
    header->addSpacing(10);
    auto* title = new QLabel(QStringLiteral("清除以下缓存"), header);
    m_title = title;
    QFont titleFont(kitFontFamily());
    titleFont.setPixelSize(14);
    title->setFont(titleFont);
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addStretch();
    QWidget* bar = createTitleBar();
    // Only the kit's own title bar has these buttons to hide; another kind of bar is used as it
    // comes.
    if (auto* buttons = qobject_cast<CCustomTitleBar*>(bar)) {
        buttons->setMinBtnVisible(false);
        buttons->setMaxBtnVisible(false);
    }
    setTitleBar(bar);
    // The bar shares the header row with the heading, and the stretch before it pushes it to the
    // right edge.
    header->addWidget(bar, 0, Qt::AlignTop);
    column->addWidget(header);
    m_line = new QWidget(this);
    m_line->setFixedSize(420, 1);
    // The column is 450 - 2 = 448 wide, so a line of 420 leaves 14 pixels on each side.
    column->addWidget(m_line, 0, Qt::AlignHCenter);
    column->addStretch();

    // The panel is hidden once built, and a layout gives hidden widgets no room, so the boxes and
    // buttons are placed as if it were absent until it is shown.
    m_progress = new CVBoxLayout(this);
    m_loading = new CGifControl(m_progress);
    if (CSkinManager* skins = CSkinManager::instance())
        m_loading->setFileName(skins->imageDir() + QStringLiteral("/public/gif/loading.gif"));
    m_loading->start();
    m_progress->addWidget(m_loading, 0, Qt::AlignHCenter);
    m_progress->addSpacing(10);
    auto* deleting = new QLabel(QStringLiteral("正在删除..."), m_progress);
    deleting->setFont(titleFont);
    m_progress->addWidget(deleting, 0, Qt::AlignHCenter);
    m_progress->hide();
    column->addWidget(m_progress);

    auto* boxes = new QHBoxLayout;
    boxes->addSpacing(40);
    auto* boxColumn = new QVBoxLayout;
    boxColumn->setSpacing(5);
    // Looping over the addresses of the members lets each new box be stored in its own field; the
    // captions can only be set after this.
    for (CCheckBox** box : {&m_pictures, &m_files, &m_history}) {
        *box = new CCheckBox(this);
        (*box)->setFixedHeight(20);
        boxColumn->addWidget(*box);
    }
    m_pictures->setText(QStringLiteral("图片"));
    m_files->setText(QStringLiteral("文件"));
    m_history->setText(QStringLiteral("聊天记录"));
    boxes->addLayout(boxColumn);
    boxes->addStretch();
    column->addLayout(boxes);
    column->addStretch();

    // Fills m_okBtn and m_closeBtn by reference, so it has to come before the connections below.
    column->addLayout(CardParts::makeButtonPair(this, m_okBtn, QStringLiteral("确定"), m_closeBtn,
                                                QStringLiteral("关闭"), QSize(60, 25), 10));

    // The lambdas make ordinary virtual calls at click time, so an override in a subclass is
    // reached although the connection is made in this constructor.
    connect(m_okBtn, &QPushButton::clicked, this, [this] { onOk(); });
    connect(m_closeBtn, &QPushButton::clicked, this, [this] { onClose(); });
}

void CBaseClearCacheWin::onOk() {}

// For a dialog made by showSingle, closing also leads to its deletion, so pointers to it must not
// be kept beyond this.
void CBaseClearCacheWin::onClose()
{
    close();
}

void CBaseClearCacheWin::loadSkin()
{
    // Serves twice: as the window's background and, further down, as the text colour of both
    // buttons.
    const QColor background = ContactsSkin::colour(kClearCacheWinSection, QStringLiteral("NorBkcolor"), QStringLiteral("#ffffffff"));
    ContactsSkin::styleSubWindowFrame(this, background);
    // The heading is in the settings page's text colour.
    CStyleManager(m_title).setTextColor(ContactsSkin::colour(QStringLiteral("CBaseSystemSettingsWin"),
                                                             QStringLiteral("FontColor"), QStringLiteral("#ff000000")));
    CStyleManager(m_line).setBackgroundColor(
        ContactsSkin::colour(kClearCacheWinSection, QStringLiteral("SplitLineColor"), QStringLiteral("#ffe0e0e0")));
    const QString dir = CSkinManager::instance() ? CSkinManager::instance()->imageDir() : QString();
    // HexArgb keeps the alpha digits: opaque black becomes "#ff000000", where the default format
    // would give "#000000" and lose any transparency.
    const QString font =
        ContactsSkin::colour(kClearCacheWinSection, QStringLiteral("FontColor"), QStringLiteral("#ff000000")).name(QColor::HexArgb);
    for (CCheckBox* box : {m_pictures, m_files, m_history})
        box->setStyleSheet(QStringLiteral("QCheckBox{font-family:\"Microsoft YaHei\";font-size:14px;color:%1;}"
                                          "QCheckBox::indicator:checked{image:url(%2/public/checkbox_ticked.png);}"
                                          "QCheckBox::indicator:unchecked{image:url(%2/public/checkbox_normal.png);}")
                               .arg(font, dir));
    // The pressed colour equals the normal one, so only hovering changes a button's background.
    for (CPushButton* button : {m_okBtn, m_closeBtn}) {
        CStyleManager look(button);
        look.setFontFamily(kitFontFamily());
        look.setFontSize(13);
        look.setTextColor(background);
        const QColor buttonBk = ContactsSkin::colour(kClearCacheWinSection, QStringLiteral("BtnBkColor"), QStringLiteral("#ff2ba9f7"));
        look.setBackgroundColor(buttonBk);
        look.setPressedBackgroundColor(buttonBk);
        look.setHoverBackgroundColor(
            ContactsSkin::colour(kClearCacheWinSection, QStringLiteral("BtnHotBkColor"), QStringLiteral("#ff62c0ff")));
        look.setRadius(3);
        look.setBorderSize(0);
    }
}

CClearCacheWin::CClearCacheWin(QWidget* parent) : CBaseClearCacheWin(parent) {}

CClearCacheWin::~CClearCacheWin() = default;

// A new dialog has no parent and relies on WA_DeleteOnClose to be freed. The key set here must
// stay the same text as the one searched for, or a second dialog would open. Centring happens only
// on creation, so a dialog that is already open stays where the user moved it; with a null over it
// is not centred at all.
CClearCacheWin* CClearCacheWin::showSingle(QWidget* over)
{
    auto* win = qobject_cast<CClearCacheWin*>(findChildWindow(QStringLiteral("CClearCacheWin")));
    if (!win) {
        win = new CClearCacheWin;
        setWindowKey(win, QStringLiteral("CClearCacheWin"));
        win->setAttribute(Qt::WA_DeleteOnClose);
        if (over)
            centerWindow(win, over);
    }
    win->showAndActive();
    return win;
}
