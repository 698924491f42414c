/*
 * Builds the page on which the signed-in user reads and edits a profile. The base class makes one
 * row per entry of a field table and keeps the rows in a hash by lower-case key, which the skin
 * and the derived class use. The derived class first applies the field configuration, then copies
 * the user record into the rows; the pen unlocks some of them, and saving checks their rules,
 * copies the texts back into the same record and sends it. While editing is on, incoming changes
 * refresh the record and the avatar but not the typed text.
 */
#include "ui/contacts/PersonalSettingsWin.h"
#include "ui/kit/KitFonts.h"
#include "foundation/StringUtil.h"

#include "foundation/LocalEnvironment.h"
#include "foundation/Log.h"
#include "foundation/ModuleConfig.h"
#include "foundation/gui/ImageHelpers.h"
#include "foundation/gui/WindowHelpers.h"
#include "model/Entrance.h"
#include "model/Photo.h"
#include "model/Position.h"
#include "model/User.h"
#include "network/UiNotify.h"
#include "network/UiNotifyTable.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/contacts/CardParts.h"
#include "ui/contacts/ContactsSkin.h"
#include "ui/contacts/ContactsUi.h"
#include "ui/contacts/pictures/SetAvatar.h"
#include "ui/kit/CustomTitleBar.h"
#include "ui/kit/FrameHelpers.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/LineEditEx.h"
#include "ui/kit/MessageBox.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/TabItem.h"
#include "ui/kit/TabWidget.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

const QString kPersonalSettingsWinSection = QStringLiteral("CBasePersonalSettingsWin");

// A field row: the caption column, the gap after it, then the field, whose
// text starts inside its 1-pixel border and the line edit's own 2 pixels.
constexpr int kCaptionWidth = 57;
constexpr int kCaptionGap = 17;
constexpr int kFieldTextInset = 1 + 2;

// One entry of the field table. The rule and the tip are both set or both null: the rule becomes
// the validator of the line edit, the tip its tooltip and later the message when saving finds the
// value incomplete. A null caption marks a row that the constructor builds by its key, not as a
// caption with a line edit.
struct FieldSpec
{
    const char* key;
    const char* caption;
    bool separator;
    bool editable;
    // The validator matches the pattern against the entire text, so a pattern without ^ or $ is
    // bound as well: "[0-9]{0,10}" turns down an eleventh digit.
    const char* rule;
    const char* tip;
};

// The field rows in page order. The sex and unit rows are made apart.
const FieldSpec kFields[] = {
    {"Id", "姓名", true, false, nullptr, nullptr},
    {"Signature", "签名", true, true, "^.{0,140}$", "字数不能超过140"},
    {"Sex", nullptr, true, false, nullptr, nullptr},
    {"Company", "所属企业", false, false, nullptr, nullptr},
    {"Entrances", nullptr, false, false, nullptr, nullptr},
    {"DepartmentName", "部门", false, false, nullptr, nullptr},
    {"Position", "职位", false, false, nullptr, nullptr},
    {"Telephone", "固定电话", true, true, "^[0-9-]{0,18}$", "只能输入数字或者减号，字数不超过18"},
    {"Mobile", "手机号码", true, true, "^1[356789]\\d{9}$",
     "只能输入数字，并且以1开头，第二位数为3|5|6|7|8|9，字数不超过11"},
    {"Email", "电子邮箱", true, true, "^.{0,40}$", "字数不能超过40"},
    {"qq", "QQ", true, true, "[0-9]{0,10}", "只能输入数字，字数不超过10"},
    {"weiXin", "微信", true, true, "^[a-zA-Z][a-zA-Z0-9_-]{0,19}",
     "必须以字母开头,可以使用20个字母、数字、下划线和减号"},
    {"idNumber", "身份证", true, false, "[a-zA-Z0-9]{0,18}", "只能输入数字或者字母，字数不超过18"},
    {"room", "房间号", true, false, nullptr, nullptr},
};

// Without a skin manager the path is empty and a pixmap loaded from it is null, a case the pen
// button covers with a fallback size.
QString imagePath(const QString& relative)
{
    CSkinManager* skins = CSkinManager::instance();
    return skins ? skins->imageDir() + relative : QString();
}

} // namespace

// ---- rows ---------------------------------------------------------------------------------

PersonalSetItem::PersonalSetItem(int kind, QWidget* parent)
    : CHBoxLayout(parent)
    , m_kind(kind)
{
    // Only the members of the row's own kind are set: kind 1 has a caption and an edit but a null
    // line, a separator the reverse. Callers know which to use by where the item came from,
    // Field::row or Field::separator.
    setMargin(0);
    setSpacing(0);
    if (kind == 1) {
        setFixedHeight(26);
        m_caption = new QLabel(this);
        m_caption->setMinimumWidth(kCaptionWidth);
        m_caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        addWidget(m_caption);
        addSpacing(kCaptionGap);
        m_edit = new CLineEditEx;
        // The row needs at least 57 + 17 + 215 + 15 = 304 pixels, which fits the 336 inside the
        // page's margins.
        m_edit->setMinimumWidth(215);
        m_edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_edit->setReadOnly(true);
        // A field that cannot be changed is no stop for Tab; a click still
        // selects its text for copying.
        m_edit->setFocusPolicy(Qt::ClickFocus);
        // The field is called what its caption says.
        m_caption->setBuddy(m_edit);
        addWidget(m_edit, 1);
        addSpacing(15);
    } else {
        // The separator takes up its one pixel whether or not its line is shown, so switching to
        // edit mode moves no row.
        setFixedHeight(1);
        // The underline starts where the text above it starts.
        addSpacing(kCaptionWidth + kCaptionGap + kFieldTextInset);
        m_line = new QWidget(this);
        m_line->setFixedSize(220, 1);
        m_line->hide();
        addWidget(m_line);
        addStretch();
    }
}

// ---- head ---------------------------------------------------------------------------------

CMyHeadWidge::CMyHeadWidge(QWidget* parent)
    : CFrame(parent, Qt::Widget)
{
    // The head is embedded in the page, so it has to stay a plain child widget although it derives
    // from the frame class.
    setWindowFlags(Qt::Widget);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->addStretch();
    QWidget* bar = createTitleBar();
    // The bar comes back as a plain QWidget, so these settings apply only if it is a
    // CCustomTitleBar; it is used as the title bar either way.
    if (auto* buttons = qobject_cast<CCustomTitleBar*>(bar)) {
        buttons->setMinBtnVisible(false);
        buttons->setMaxBtnVisible(false);
        // It sits on the avatar picture.
        buttons->setLightGlyphs(true);
    }
    setTitleBar(bar);
    top->addWidget(bar);
    column->addLayout(top);
    column->addStretch();
    auto* band = new CHBoxLayout(this);
    band->setFixedHeight(50);
    CStyleManager(band).setBackgroundImage(imagePath(QStringLiteral("/public/user_sign_bg.png")));
    band->addSpacing(20);
    m_name = new QLabel(QStringLiteral("username"), band);
    QFont nameFont(kitFontFamily());
    nameFont.setPixelSize(20);
    nameFont.setBold(true);
    m_name->setFont(nameFont);
    m_name->setStyleSheet(QStringLiteral("color:#ffffffff;background:transparent;"));
    band->addWidget(m_name, 0, Qt::AlignVCenter);
    band->addSpacing(5);
    m_pen = new CPushButton(band);
    const QPixmap pen(imagePath(QStringLiteral("/PersonalSettingsWin/DataeditBtn.png")));
    m_pen->setIcon(QIcon(pen));
    // A null pixmap has no size, so 16 x 16 keeps the button large enough to click when the
    // picture cannot be loaded.
    m_pen->setIconSize(pen.isNull() ? QSize(16, 16) : pen.size());
    m_pen->setFixedSize(pen.isNull() ? QSize(16, 16) : pen.size());
    m_pen->setFlat(true);
    m_pen->setCursor(Qt::PointingHandCursor);
    // Starts editing the fields below.
    m_pen->setAccessibleName(QStringLiteral("编辑"));
    band->addWidget(m_pen, 0, Qt::AlignVCenter);
    band->addStretch();
    m_avatarBtn = new CPushButton(QStringLiteral("编辑头像"), band);
    m_avatarBtn->setFixedSize(70, 20);
    m_avatarBtn->setCursor(Qt::PointingHandCursor);
    band->addWidget(m_avatarBtn, 0, Qt::AlignVCenter);
    band->addSpacing(20);
    column->addWidget(band);
}

// The backdrop colour is worked out once per picture here, so painting does not have to examine
// the image again. A null image is stored too and makes paintEvent draw neither backdrop nor
// picture.
void CMyHeadWidge::setPicture(const QImage& image)
{
    m_picture = image;
    // The picture's main colour fills what it leaves open, so a round
    // avatar reads as one block under the light title glyphs instead of a
    // disc on the page's white.
    m_backdrop = CardParts::openPartsColour(image);
    update();
}

// Paints from back to front: the backdrop, the picture stretched to the whole head whatever its
// proportions, then the base class. Filling after the picture would cover it.
void CMyHeadWidge::paintEvent(QPaintEvent* event)
{
    if (!m_picture.isNull()) {
        QPainter painter(this);
        if (m_backdrop.isValid())
            painter.fillRect(rect(), m_backdrop);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), m_picture);
    }
    CFrame::paintEvent(event);
}

// ---- page ---------------------------------------------------------------------------------

CBasePersonalSettingsWin::CBasePersonalSettingsWin(QWidget* parent)
    : CFrame(parent)
{
    initContactsResources();
    // A fixed size also makes maximumHeight() equal to the current height, which applyFieldConfig
    // depends on when it shortens the page.
    setFixedSize(338, 746);
    setResizeDisabled(true);
    setCursor(Qt::ArrowCursor);
    setRoundMask(true);
    if (CSkinManager* skins = CSkinManager::instance())
        setWindowIcon(readIconFile(skins->logoIconPath()));
    // Everything sits on one body, which carries the page's look and the
    // shadow; the frame around it is transparent.
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("PersonalSettingsBody"));
    frame->addWidget(m_body);
    auto* column = new QVBoxLayout(m_body);
    // One pixel on each side leaves 338 - 2 = 336 for the width of the square head.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    m_head = new CMyHeadWidge(m_body);
    m_head->setFixedSize(336, 336);
    // The bar was made inside the head, so the head has to exist before the page can take the bar
    // as its own.
    setTitleBar(m_head->titleBar());
    setScrollsUnderTitleBar(true); // the head picture passes under it
    column->addWidget(m_head);
    column->addSpacing(10);

    // Makes each row, its optional separator and its hash entry together, in page order. With
    // Company hidden, ten rows with a separator, two without and the tab strip take 10 * 27 + 2 *
    // 26 + 30 = 352 pixels.
    for (const FieldSpec& spec : kFields) {
        const QString key = QString::fromLatin1(spec.key);
        QWidget* rowWidget = nullptr;
        if (key == QLatin1String("Sex")) {
            auto* sex = new CHBoxLayout(m_body);
            sex->setFixedHeight(26);
            sex->addSpacing(30);
            auto* caption = new QLabel(QStringLiteral("性别"), sex);
            sex->addWidget(caption);
            sex->addSpacing(17);
            // Both buttons have the same parent, so Qt makes them exclusive and checking one
            // unchecks the other. They stay disabled until onBtnPen.
            m_male = new QRadioButton(QStringLiteral(" 男"), sex);
            m_female = new QRadioButton(QStringLiteral(" 女"), sex);
            for (QRadioButton* button : {m_male, m_female}) {
                button->setEnabled(false);
                button->setFocusPolicy(Qt::NoFocus);
                button->setCursor(Qt::PointingHandCursor);
            }
            sex->addWidget(m_male);
            sex->addSpacing(15);
            sex->addWidget(m_female);
            sex->addStretch();
            m_sexRow = sex;
            rowWidget = sex;
        } else if (key == QLatin1String("Entrances")) {
            m_tabs = new CTabWidget(m_body);
            m_tabs->setFixedHeight(30);
            rowWidget = m_tabs;
        } else {
            auto* row = new PersonalSetItem(1, m_body);
            row->caption()->setText(QString::fromUtf8(spec.caption));
            // A screen reader names the field by its caption.
            row->edit()->setAccessibleName(row->caption()->text());
            // The edit is the validator's parent and deletes it. A row without a rule has no
            // validator, which onBtnSve takes as no restriction.
            if (spec.rule) {
                row->edit()->setValidator(
                    new QRegularExpressionValidator(QRegularExpression(QString::fromUtf8(spec.rule)), row->edit()));
                row->edit()->setToolTip(QString::fromUtf8(spec.tip));
            }
            rowWidget = row;
        }
        column->addWidget(rowWidget);
        Field field;
        field.row = rowWidget;
        if (spec.separator) {
            field.separator = new PersonalSetItem(2, m_body);
            column->addWidget(field.separator);
        }
        // "weiXin" is stored as "weixin". The lookups lower their argument in the same way, so a
        // key inserted with capitals would not be found.
        m_fields.insert(key.toLower(), field);
        if (key == QLatin1String("Company"))
            rowWidget->hide();
    }
    column->addSpacing(5);
    // The call sets m_saveBtn and m_closeBtn, so hiding and connecting them has to come after it.
    column->addLayout(CardParts::makeButtonPair(m_body, m_saveBtn, QStringLiteral("保存"), m_closeBtn,
                                                QStringLiteral("关闭"), QSize(70, 25), 15));
    column->addStretch();
    m_saveBtn->hide();
    m_closeBtn->hide();

    // The lambdas call virtual slots at click time, so the derived class's overrides run although
    // the connections are made in the base constructor.
    connect(m_head->penButton(), &QPushButton::clicked, this, [this] { onBtnPen(); });
    connect(m_head->avatarButton(), &QPushButton::clicked, this, [this] { onBtnSetHead(); });
    connect(m_saveBtn, &QPushButton::clicked, this, [this] { onBtnSve(); });
    connect(m_closeBtn, &QPushButton::clicked, this, [this] { onBtnclose(); });
    connect(m_tabs, qOverload<const QString&>(&CTabWidget::buttonClicked), this,
            [this](const QString& id) { onCorpTabClicked(id); });
    initShadow(m_body);
}

// Only a bare Escape closes the page; with a modifier the key goes on to the base class. Nothing
// is sent on this path, so edits in progress are dropped.
void CBasePersonalSettingsWin::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    CFrame::keyPressEvent(event);
}

// An unknown key gives a default Field with null pointers, and the cast turns the sex row and the
// unit tabs into null. The result needs a test unless the key is known to name a text row.
PersonalSetItem* CBasePersonalSettingsWin::row(const QString& key) const
{
    return qobject_cast<PersonalSetItem*>(m_fields.value(key.toLower()).row);
}

// Null for an unknown key and also for a row made without a separator, such as "Position".
PersonalSetItem* CBasePersonalSettingsWin::separator(const QString& key) const
{
    return m_fields.value(key.toLower()).separator;
}

void CBasePersonalSettingsWin::applyFieldConfig()
{
    const ModuleConfigInfo config =
        CardParts::applyPersonalCardTable(m_fields, [this](const Field& field, const CModuleItem& item) {
            if (!item.visible) {
                field.row->hide();
                if (field.separator)
                    field.separator->hide();
                // Each hidden row lowers the current height: two of them take 746 to 720 and then
                // to 694. Because the step starts from the current height, another run would
                // subtract again; the derived constructor runs this once.
                setFixedHeight(maximumHeight() - 26);
            } else if (!item.text.empty()) {
                // The sex row and the tabs are other widget types, so a configured text leaves
                // them as they are. The accessible name changes with the caption to keep the two
                // equal.
                if (auto* setItem = qobject_cast<PersonalSetItem*>(field.row)) {
                    setItem->caption()->setText(q(item.text));
                    setItem->edit()->setAccessibleName(q(item.text));
                }
            }
        });
    // With an empty table both buttons stay as they were. Otherwise they appear or vanish
    // together, and without the pen there is no click that starts editing.
    if (!config.personalCard.isEmpty()) {
        m_head->penButton()->setVisible(config.allowEditData);
        m_head->avatarButton()->setVisible(config.allowEditData);
    }
}

// Switches the page to edit mode. Nothing switches it back, so the mode lasts until the page is
// closed.
void CBasePersonalSettingsWin::onBtnPen()
{
    // These keys must name text rows of kFields, since the result of row() is used without a test.
    // A field added here also needs its place in the saving code, or its new text is not sent.
    static const char* const editable[] = {"Signature", "Telephone", "Mobile", "Email", "qq", "weiXin"};
    // "Sex" is only in this list because it has a separator but no line edit. The name, id number
    // and room rows are in neither list: they stay read-only and their lines stay hidden.
    for (const char* key : {"Signature", "Sex", "Telephone", "Mobile", "Email", "qq", "weiXin"}) {
        if (PersonalSetItem* line = separator(QString::fromLatin1(key)))
            line->line()->show();
    }
    for (const char* key : editable) {
        QLineEdit* field = row(QString::fromLatin1(key))->edit();
        field->setReadOnly(false);
        // The row was made with click focus only; now that the field takes input, Tab has to reach
        // it as well.
        field->setFocusPolicy(Qt::StrongFocus);
    }
    m_male->setEnabled(true);
    m_female->setEnabled(true);
    m_saveBtn->show();
    m_closeBtn->show();
    row(QStringLiteral("Id"))->edit()->setFocus();
    m_head->penButton()->hide();
    // From here on fill() leaves the rows alone, so an incoming change cannot overwrite what is
    // being typed.
    m_editing = true;
}

void CBasePersonalSettingsWin::onBtnclose()
{
    close();
}

// The base version just closes the page; checking the rules and sending the profile are left to
// the override.
void CBasePersonalSettingsWin::onBtnSve()
{
    close();
}

void CBasePersonalSettingsWin::onBtnSetHead()
{
    writeLogQ(QStringLiteral("personal settings"), QStringLiteral("onBtnSetHead()"));
}

void CBasePersonalSettingsWin::onCorpTabClicked(const QString&) {}

void CBasePersonalSettingsWin::loadSkin()
{
    const QColor background = ContactsSkin::colour(kPersonalSettingsWinSection, QStringLiteral("NorBkcolor"), QStringLiteral("#ffffffff"));
    const QColor edit = ContactsSkin::colour(kPersonalSettingsWinSection, QStringLiteral("EditFontColor"), QStringLiteral("#ff000000"));
    const QColor line = ContactsSkin::colour(kPersonalSettingsWinSection, QStringLiteral("SplitLineColor"), QStringLiteral("#ffe0e0e0"));
    ContactsSkin::styleSubWindowFrame(this, background);
    // The border has the background's colour: it is not seen but still takes its pixel, which
    // kFieldTextInset counts. HexArgb keeps the alpha part, which name() drops by default.
    const QString editSheet = QStringLiteral("QLineEdit{font-family:\"Microsoft YaHei\";font-size:12px;color:%1;"
                                             "background:%2;border:1px solid %2;}")
                                  .arg(edit.name(QColor::HexArgb), background.name(QColor::HexArgb));
    // Captions take the page's text colour in the edits' size, so the longest
    // ("固定电话") fits the caption column.
    QFont captionFont(kitFontFamily());
    captionFont.setPixelSize(12);
    const QColor captionColour =
        ContactsSkin::colour(kPersonalSettingsWinSection, QStringLiteral("FontColor"), QStringLiteral("#ff000000"));
    // The search goes through the whole widget tree, so it reaches the head too. The name label is
    // left out to keep its large white font.
    for (QLabel* caption : findChildren<QLabel*>()) {
        if (caption == m_head->nameLabel())
            continue;
        caption->setFont(captionFont);
        QPalette palette = caption->palette();
        palette.setColor(QPalette::WindowText, captionColour);
        caption->setPalette(palette);
    }
    // The sex row and the tabs have no line edit here and are passed over. Separators get their
    // colour even while hidden, so they look right once onBtnPen shows them.
    for (const Field& field : m_fields) {
        if (auto* item = qobject_cast<PersonalSetItem*>(field.row))
            item->edit()->setStyleSheet(editSheet);
        if (field.separator)
            CStyleManager(field.separator->line()).setBackgroundColor(line);
    }
    const QString dir = CSkinManager::instance() ? CSkinManager::instance()->imageDir() : QString();
    // The disabled picture matters because both buttons are disabled until editing starts, and the
    // checked one must still be recognisable then.
    for (QRadioButton* button : {m_male, m_female})
        button->setStyleSheet(QStringLiteral("QRadioButton{font-family:\"Microsoft YaHei\";font-size:12px;color:%1;}"
                                             "QRadioButton::indicator:checked{image:url(%2/public/itemSelBtn_p.png);}"
                                             "QRadioButton::indicator:unchecked{image:url(%2/public/itemSelBtn_n.png);}"
                                             "QRadioButton::indicator:checked:disabled{image:url(%2/public/"
                                             "itemSelBtn_c_d.png);}")
                                  .arg(edit.name(QColor::HexArgb), dir));
    {
        CStyleManager save(m_saveBtn);
        save.setFontFamily(kitFontFamily());
        save.setFontSize(12);
        // The text takes the page's background colour, to stand out from the button's own fill.
        save.setTextColor(background);
        const QColor saveBk =
            ContactsSkin::colour(kPersonalSettingsWinSection, QStringLiteral("BtnSveBkColor"), QStringLiteral("#ff2ba9f7"));
        save.setBackgroundColor(saveBk);
        save.setBorderSize(1);
        save.setBorderColor(saveBk);
        save.setRadius(2);
    }
    {
        CStyleManager close(m_closeBtn);
        close.setFontFamily(kitFontFamily());
        close.setFontSize(12);
        close.setBackgroundColor(
            ContactsSkin::colour(kPersonalSettingsWinSection, QStringLiteral("BtnCloseBkColor"), QStringLiteral("#ffffffff")));
        close.setBorderSize(1);
        close.setBorderColor(line);
        close.setRadius(2);
    }
    {
        CStyleManager avatar(m_head->avatarButton());
        avatar.setFontFamily(kitFontFamily());
        avatar.setFontSize(12);
        avatar.setTextColor(background);
        avatar.setBackgroundColor(
            ContactsSkin::colour(kPersonalSettingsWinSection, QStringLiteral("EditHeadBtnBkColor"), QStringLiteral("#ff2ba9f7")));
        avatar.setBorderSize(1);
        avatar.setBorderColor(
            ContactsSkin::colour(kPersonalSettingsWinSection, QStringLiteral("BorderColor_Cancel"), QStringLiteral("#ffe1e1e1")));
        avatar.setRadius(10);
    }
}

// ---- behaviour ------------------------------------------------------------------------------

CPersonalSettingsWin::CPersonalSettingsWin(QWidget* parent)
    : CBasePersonalSettingsWin(parent)
    , m_user(std::make_unique<CUser>())
{
    setWindowTitle(QStringLiteral("个人设置"));
    // Closing destroys the page, so the next one opened starts outside edit mode. m_user already
    // exists at this point, as fill() writes into it.
    setAttribute(Qt::WA_DeleteOnClose);
    applyFieldConfig();
    fill(nullptr);
}

// Defined here because the header only declares CUser, and unique_ptr needs the complete type to
// delete it.
CPersonalSettingsWin::~CPersonalSettingsWin() = default;

// Looks the page up by its window key, so a page found this way is brought forward with its edits
// intact. Only a new page is centred, and only if there is a widget to centre it over.
CPersonalSettingsWin* CPersonalSettingsWin::showSingle(QWidget* over)
{
    auto* page = qobject_cast<CPersonalSettingsWin*>(findChildWindow(QStringLiteral("CPersonalSettingsWin")));
    if (!page) {
        page = new CPersonalSettingsWin;
        setWindowKey(page, QStringLiteral("CPersonalSettingsWin"));
        if (over)
            centerWindow(page, over);
    }
    page->showAndActive();
    return page;
}

QString CPersonalSettingsWin::text(const QString& key) const
{
    PersonalSetItem* item = row(key);
    return item ? item->edit()->text() : QString();
}

void CPersonalSettingsWin::setText(const QString& key, const QString& value)
{
    if (PersonalSetItem* item = row(key)) {
        item->edit()->setText(value);
        // setText leaves the cursor at the end, which would scroll a long value to its tail;
        // position 0 shows its beginning.
        item->edit()->setCursorPosition(0);
    }
}

// Reads the photo by m_user->id, so the record must be filled first. A photo without an image
// gives a null QImage, and the head then shows no picture.
void CPersonalSettingsWin::loadAvatar()
{
    CPhoto photo;
    loadHeadPhoto(q(m_user->id), 0, &photo);
    head()->setPicture(qvariant_cast<QImage>(photo.image));
}

// Takes a copy of the given record, or reads the current user when it is null. Both the
// constructor and a user change notice come through here.
void CPersonalSettingsWin::fill(const CUser* user)
{
    if (user)
        *m_user = *user;
    else
        windowControls().account().getCurrentUser(*m_user);
    loadAvatar();
    // The record is already replaced at this point, so a later save puts the typed values into the
    // newest record and keeps its other fields up to date.
    if (m_editing)
        return;
    head()->nameLabel()->setText(q(m_user->name));
    setText(QStringLiteral("Id"), q(m_user->name));
    setText(QStringLiteral("Signature"), q(m_user->signature));
    setText(QStringLiteral("Telephone"), q(m_user->telephone));
    setText(QStringLiteral("Mobile"), q(m_user->mobile));
    setText(QStringLiteral("Email"), q(m_user->email));
    setText(QStringLiteral("qq"), q(m_user->qq));
    setText(QStringLiteral("weiXin"), q(m_user->weiXin));
    setText(QStringLiteral("idNumber"), q(m_user->idNumber));
    setText(QStringLiteral("room"), q(m_user->room));
    // 1 is male and 2 is female; with another value neither button is asked to be checked.
    // onBtnSve writes the same numbers back.
    m_male->setChecked(m_user->sex == 1);
    m_female->setChecked(m_user->sex == 2);
    unitTabs()->clear();
    CTabItem* first = nullptr;
    int index = 0;
    for (const CEntrance* unit : m_user->entrances) {
        CTabItem* tab = unitTabs()->addItem(q(unit->subUnitName), index++);
        tab->setItemId(q(unit->id));
        if (!first)
            first = tab;
    }
    // Department and position are filled only by onCorpTabClicked, so the first unit is selected
    // and then handled as if it had been clicked.
    if (first) {
        unitTabs()->setCurrentItem(first);
        onCorpTabClicked(first->itemId());
    }
}

// Joins the user's posts in the clicked unit. Two posts, Sales/Clerk and Support/Lead, give
// "Sales,Support" and "Clerk,Lead", so the entries of both rows stay in the same order. An id that
// matches no unit empties both rows.
void CPersonalSettingsWin::onCorpTabClicked(const QString& id)
{
    CUser self;
    windowControls().account().getCurrentUser(self);
    QStringList departments;
    QStringList positions;
    for (const CEntrance* unit : self.entrances) {
        if (q(unit->id) != id)
            continue;
        for (const CPosition* position : self.positions) {
            if (position->corpId == unit->id) {
                departments.append(q(position->departmentName));
                positions.append(q(position->name));
            }
        }
    }
    setText(QStringLiteral("DepartmentName"), departments.join(QLatin1Char(',')));
    setText(QStringLiteral("Position"), positions.join(QLatin1Char(',')));
}

void CPersonalSettingsWin::onBtnPen()
{
    CBasePersonalSettingsWin::onBtnPen();
}

void CPersonalSettingsWin::onBtnSve()
{
    // Only empty fields and complete values go out: a half-typed value
    // (the first digits of a mobile number) keeps the page open with its rule.
    for (const char* key : {"Signature", "Telephone", "Mobile", "Email", "qq", "weiXin"}) {
        PersonalSetItem* item = row(QString::fromLatin1(key));
        QString value = item->edit()->text();
        // validate() takes the text and the position by reference and may change them, so it is
        // given local copies.
        int position = 0;
        const QValidator* rule = item->edit()->validator();
        // An empty text passes before the rule is asked, so a mobile number can be removed
        // although its pattern wants 11 digits. "138" is only Intermediate there and stops the
        // save; "13812345678" is Acceptable.
        if (value.isEmpty() || !rule || rule->validate(value, position) == QValidator::Acceptable)
            continue;
        item->edit()->setFocus();
        CMessageBox::showMessage(QStringLiteral("提示"), item->edit()->toolTip(), this);
        return;
    }
    // With WA_DeleteOnClose, close() only schedules the deletion for the event loop, so the
    // widgets and m_user can still be read below.
    close();
    // The "Id" row shows the user's name, not the id. m_user->id is not touched, so the change is
    // sent for the same user.
    m_user->name = text(QStringLiteral("Id")).toStdWString();
    m_user->signature = text(QStringLiteral("Signature")).toStdWString();
    m_user->sex = m_male->isChecked() ? 1 : m_female->isChecked() ? 2 : 0;
    m_user->telephone = text(QStringLiteral("Telephone")).toStdWString();
    m_user->mobile = text(QStringLiteral("Mobile")).toStdWString();
    m_user->email = text(QStringLiteral("Email")).toStdWString();
    m_user->qq = text(QStringLiteral("qq")).toStdWString();
    m_user->weiXin = text(QStringLiteral("weiXin")).toStdWString();
    windowControls().account().modifyUser(*m_user);
}

// Keeps to one avatar editor: one found by its window key is brought forward. A new one has no
// parent and deletes itself on closing, so it does not depend on this page staying open.
void CPersonalSettingsWin::onBtnSetHead()
{
    const QString name = QStringLiteral("CSetAvatarEx");
    if (QWidget* open = findChildWindow(name)) {
        showAndActivate(open);
        return;
    }
    CPhoto photo;
    loadHeadPhoto(q(m_user->id), 0, &photo);
    auto* editor = new CSetAvatarEx(nullptr);
    setWindowKey(editor, name);
    editor->setDeleteOnClose(true);
    if (!photo.path.empty())
        editor->loadPicture(q(photo.path));
    centerWindow(editor, this);
    editor->showAndActive();
}

void CPersonalSettingsWin::notify(int module, int subCode, const std::wstring& text, const std::wstring&,
                                  CDataBase* payload)
{
    // Here the text is a user id. Failed results and news about other users are dropped, and the
    // test for an empty id keeps two empty ids from counting as a match.
    if (subCode != UiNotifyResult::Succeeded || text != m_user->id || text.empty())
        return;
    if (module == UiNotifyModule::UserChanged) {
        if (auto* user = uiPayload<CUser>(module, subCode, payload))
            fill(user);
    } else if (module == UiNotifyModule::HeadImage) {
        if (auto* photo = uiPayload<CPhoto>(module, subCode, payload)) {
            QImage image = qvariant_cast<QImage>(photo->image);
            // The image in the payload comes first and the file is read only without one. If
            // neither gives a picture, the head keeps its present one.
            if (image.isNull() && !photo->path.empty())
                image = QImage(q(photo->path));
            if (!image.isNull())
                head()->setPicture(image);
        }
    }
}
