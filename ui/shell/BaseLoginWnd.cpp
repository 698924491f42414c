/*
 * Builds and runs a login window with two faces in one inner widget: the login form, made in the
 * constructor, and a server page, made when first needed and slid in from the right. A press of
 * the login button checks the input and then toggles setLoginState(), which switches the form
 * between its idle and its logging-in look. The login itself is not carried out here; its outcome
 * comes in through finishLogin(). The window icon is put off until after the first paint and waits
 * while a login runs.
 */
#include "ui/shell/BaseLoginWnd.h"

#include "foundation/gui/ImageHelpers.h"
#include "foundation/gui/WebEnginePlugin.h"
#include "ui/kit/CheckBox.h"
#include "ui/kit/ControlNames.h"
#include "ui/kit/GifControl.h"
#include "ui/kit/HeadWidget.h"
#include "ui/kit/HeadWidgetManager.h"
#include "ui/kit/KitFonts.h"
#include "ui/kit/MessageBox.h"
#include "ui/kit/PictureButton.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/shell/LoginEditBox.h"
#include "ui/shell/LoginRules.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QRect kShownFace(0, 0, CBaseLoginWnd::kWidth, CBaseLoginWnd::kHeight);
// Two widths to the right, so the face lies wholly outside the window and is clipped. Were kWidth
// 300, it would span 600 to 900 while the window ends at 300.
const QRect kHiddenFace(2 * CBaseLoginWnd::kWidth, 0, CBaseLoginWnd::kWidth, CBaseLoginWnd::kHeight);
const char kConfigState[] = "IsConfigState";
// After the first frame the window's icon waits this long, so that the
// turns that finish drawing that frame do not read it too.
constexpr int kIconAfterFrameMs = 100;

// The default behind g_presenter. Answer, which answerUser() sends, opens showMessage(); the
// Notice that CBaseLoginWnd::showMessage() sends opens showNotice() instead, so the two similar
// names do not match up.
void presentWithMessageBox(const QString& title, const QString& text, QWidget* parent,
    CBaseLoginWnd::BoxMode mode)
{
    if (mode == CBaseLoginWnd::BoxMode::Answer)
        CMessageBox::showMessage(title, text, parent);
    else
        CMessageBox::showNotice(title, text, parent);
}

// One pointer serves all login windows of the process. It is never null, because
// setMessagePresenter() turns null back into this default, so callers use it without a test.
CBaseLoginWnd::MessagePresenter g_presenter = &presentWithMessageBox;

// The skin manager is shared and remembers its current group, and buildConfigFace() moves it to
// another one, so the group is chosen again before each read. The fallback is used both when there
// is no skin manager and when the value does not parse as a colour.
QColor skinColor(const QString& key, const QString& fallback)
{
    CSkinManager* skins = CSkinManager::instance();
    if (!skins)
        return QColor(fallback);
    skins->setGroup(QStringLiteral("CBaseLoginWnd"));
    const QColor color(skins->value(key, fallback));
    return color.isValid() ? color : QColor(fallback);
}

CPushButton* linkButton(const QString& text, int width, QWidget* parent)
{
    auto* button = new CPushButton(text, parent);
    button->setFixedWidth(width);
    button->setFlat(true);
    // The font declaration is followed directly by "font-size", so it has to bring its own closing
    // semicolon, here and in the other sheets built this way.
    button->setStyleSheet(QStringLiteral("QPushButton{color:#ffffff;background:transparent;border:none;")
        + kitFontFamilyDeclaration()
        + QStringLiteral("font-size:12px;}QPushButton:hover{text-decoration:underline;}"));
    return button;
}

} // namespace

CBaseLoginWnd::CBaseLoginWnd(QWidget* parent, Qt::WindowFlags flags)
    : CWndBaseZu(parent, flags)
{
    CStyleManager::setBackgroundColor(QColor(0xff, 0xff, 0xff));
    setResizeDisabled(true);
    CStyleManager::setRadius(4);
    setFixedSize(kWidth, kHeight);
    setObjectName(QStringLiteral("loginWin"));
    const QString project = CSkinManager::instance() ? CSkinManager::instance()->projectName() : QString();
    setWindowTitle(QStringLiteral("%1-登录").arg(project));
    // The icon is the desktop's, not part of the window's own frame: its
    // pictures (six sizes) are read a moment after that frame is drawn.
    setProperty(kConfigState, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_innerWidget = new QWidget(this);
    m_innerWidget->setObjectName(QStringLiteral("innerWidget"));
    layout->addWidget(m_innerWidget);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The cast drops the fraction: a ratio of 1.5 becomes 1 and leaves no margin, while 2.0 gives
    // a margin of 2 on each side.
    const int ratio = screen ? static_cast<int>(screen->devicePixelRatio()) : 1;
    if (ratio > 1)
        layout->setContentsMargins(ratio, ratio, ratio, ratio);

    m_loginFace = buildLoginFace(m_innerWidget);

    // This must follow buildLoginFace(), since it touches the label, buttons, boxes and animation
    // made there. It also gives the login button its first colours.
    setLoginState(false);
    installEventFilter(this);
}

// The two parts are joined without a separator, so the relative path must start with a slash:
// ":/Image" and "/loginWnd/login.png" give ":/Image/loginWnd/login.png".
QString CBaseLoginWnd::imagePath(const QString& relative)
{
    CSkinManager* skins = CSkinManager::instance();
    return (skins ? skins->imageDir() : QStringLiteral(":/Image")) + relative;
}

// Used by both title bars. The button belongs to the bar passed in but closes this window, and it
// takes no focus, so pressing it does not pull the keyboard out of an input box.
CPictureButton* CBaseLoginWnd::makeCloseButton(QWidget* parent)
{
    auto* button = new CPictureButton(parent);
    button->setObjectName(QStringLiteral("closeButton"));
    button->setFixedSize(22, 26);
    button->setFocusPolicy(Qt::NoFocus);
    ControlNames::setTipAndName(button, ControlNames::close());
    button->setPictures(imagePath(QStringLiteral("/loginWnd/closeNorbtn.png")),
        imagePath(QStringLiteral("/loginWnd/closeHotbtn.png")), imagePath(QStringLiteral("/loginWnd/closePressbtn.png")));
    connect(button, &QToolButton::clicked, this, [this] { close(); });
    return button;
}

QWidget* CBaseLoginWnd::buildLoginTitleBar(QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("loginTitleBar"));
    bar->setFixedHeight(36);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    row->addSpacing(11);
    auto* logo = new QLabel(bar);
    logo->setObjectName(QStringLiteral("loginTopLogo"));
    logo->setPixmap(readPixmapFile(imagePath(QStringLiteral("/loginWnd/login_top_logo.png"))));
    row->addWidget(logo);
    row->addSpacing(6);
    auto* title = new QLabel(bar);
    title->setObjectName(QStringLiteral("loginTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setText(CSkinManager::instance() ? CSkinManager::instance()->projectName() : QString());
    title->setStyleSheet(QStringLiteral("QLabel{color:#ffffff;font-size:18px;font-weight:bold;")
        + kitFontFamilyDeclaration() + QStringLiteral("}"));
    row->addWidget(title);
    row->addStretch(1);
    auto* configButton = new CPictureButton(bar);
    m_configButton = configButton;
    m_configButton->setObjectName(QStringLiteral("configButton"));
    m_configButton->setFixedSize(12, 12);
    m_configButton->setFocusPolicy(Qt::NoFocus);
    ControlNames::setTipAndName(m_configButton, QStringLiteral("设置"));
    configButton->setPictures(imagePath(QStringLiteral("/loginWnd/set_n.png")),
        imagePath(QStringLiteral("/loginWnd/set_h.png")), imagePath(QStringLiteral("/loginWnd/set_p.png")));
    connect(m_configButton, &QToolButton::clicked, this, &CBaseLoginWnd::onConfigBtnClicked);
    row->addWidget(m_configButton);
    row->addSpacing(5);
    row->addWidget(makeCloseButton(bar));
    row->addSpacing(8);
    setTitleBar(bar);
    bar->installEventFilter(this);
    return bar;
}

QWidget* CBaseLoginWnd::buildLoginFace(QWidget* inner)
{
    auto* face = new QWidget(inner);
    face->setObjectName(QStringLiteral("loginFace"));
    face->setGeometry(kShownFace);
    face->setAttribute(Qt::WA_StyledBackground, true);
    // The selector names the face, so the picture and the rounded border stay on it. A bare
    // QWidget rule would reach its child widgets as well and draw the picture again on them.
    face->setStyleSheet(QStringLiteral("QWidget#loginFace{border-image:url(%1);border-radius:4px;}")
                            .arg(imagePath(QStringLiteral("/loginWnd/login.png"))));
    auto* column = new QVBoxLayout(face);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_loginTitleBar = buildLoginTitleBar(face);
    column->addWidget(m_loginTitleBar);

    // The avatar area: the ring, the loading animation around it and the
    // avatar itself, placed by hand.
    auto* headArea = new QWidget(face);
    // The three parts share one centre: the ring at 82 + 117/2 = 140.5, the animation at 65 +
    // 150/2 = 140 and the 105-wide avatar at 88 + 105/2 = 140.5, with about 72 from the top for
    // each. Moving or resizing one means working out the others again. They are created from back
    // to front, so the avatar lies on top.
    headArea->setFixedSize(kWidth, 138);
    auto* ring = new QLabel(headArea);
    ring->setObjectName(QStringLiteral("headMask"));
    ring->setGeometry(82, 14, 117, 117);
    ring->setPixmap(readPixmapFile(imagePath(QStringLiteral("/loginWnd/headMask.png"))));
    ring->setScaledContents(true);
    m_loadingGif = new CGifControl(headArea);
    m_loadingGif->setObjectName(QStringLiteral("loadingGif"));
    m_loadingGif->setGeometry(65, -3, 150, 150);
    m_loadingGif->setFileName(imagePath(QStringLiteral("/loginWnd/loading.gif")));
    m_loadingGif->stop(true);
    m_headButton = new CHeadWidget(headArea);
    m_headButton->setObjectName(QStringLiteral("headButton"));
    m_headButton->setIconSize(QSize(105, 105));
    m_headButton->move(88, 20);
    m_headButton->setCursor(Qt::ArrowCursor);
    m_headButton->button()->setCursor(Qt::ArrowCursor);
    m_headButton->button()->setFocusPolicy(Qt::NoFocus);
    // Grey stands in until a caller sets a real avatar. The call needs m_headButton, so it cannot
    // move above its creation.
    setHeadImage(imagePath(QStringLiteral("/heads/user_gray.png")));
    column->addWidget(headArea);
    column->addSpacing(15);

    auto* statusRow = new QWidget(face);
    // The fixed height keeps this row's room while the label is hidden, so nothing below it jumps
    // when a login starts or ends.
    statusRow->setFixedHeight(35);
    auto* status = new QHBoxLayout(statusRow);
    status->setContentsMargins(0, 0, 0, 0);
    m_loggingLabel = new QLabel(QStringLiteral("正在登录"), statusRow);
    m_loggingLabel->setObjectName(QStringLiteral("loggingLabel"));
    m_loggingLabel->setStyleSheet(
        QStringLiteral("QLabel{color:#ffffff;font-size:14px;") + kitFontFamilyDeclaration() + QStringLiteral("}"));
    status->addStretch(1);
    status->addWidget(m_loggingLabel);
    status->addStretch(1);
    column->addWidget(statusRow);

    auto* form = new QVBoxLayout;
    form->setContentsMargins(30, 0, 30, 0);
    form->setSpacing(0);
    form->addSpacing(8);
    const QColor focusLine = skinColor(QStringLiteral("UnderLine_EeditFocus"), QStringLiteral("#ff1eb1e9"));
    const QColor blurLine = skinColor(QStringLiteral("UnderLine_EeditUnFocus"), QStringLiteral("#ffeaedf1"));
    auto* boxes = new QWidget(face);
    // Fixed for the same reason: setLoginState() hides both boxes during a login, and the button
    // below must stay where it is.
    boxes->setFixedHeight(70);
    auto* boxColumn = new QVBoxLayout(boxes);
    boxColumn->setContentsMargins(0, 0, 0, 0);
    boxColumn->setSpacing(8);
    m_userNameBox = new CLoginEditBox(boxes);
    m_userNameBox->setObjectName(QStringLiteral("userNameBox"));
    m_userNameBox->setPlaceholderText(QStringLiteral("帐户"));
    m_userNameBox->setIcon(imagePath(QStringLiteral("/loginWnd/personimage_n.png")),
        imagePath(QStringLiteral("/loginWnd/personimage_h.png")));
    m_userNameBox->setUnderline(focusLine, blurLine);
    connect(m_userNameBox, &CLoginEditBox::textEdited, this, &CBaseLoginWnd::onUserNamEdited);
    connect(m_userNameBox, &CLoginEditBox::iconClicked, this, &CBaseLoginWnd::onUserNameIconClicked);
    m_passwordBox = new CLoginEditBox(boxes);
    m_passwordBox->setObjectName(QStringLiteral("passwordBox"));
    m_passwordBox->setPlaceholderText(QStringLiteral("密码"));
    m_passwordBox->setIcon(imagePath(QStringLiteral("/loginWnd/password_n.png")),
        imagePath(QStringLiteral("/loginWnd/password_h.png")));
    m_passwordBox->setEchoMode(QLineEdit::Password);
    m_passwordBox->setUnderline(focusLine, blurLine);
    boxColumn->addWidget(m_userNameBox);
    boxColumn->addWidget(m_passwordBox);
    form->addWidget(boxes);
    form->addSpacing(20);

    m_loginButton = new CPushButton(QStringLiteral("登录"), face);
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    m_loginButton->setFixedHeight(40);
    m_loginButton->setCursor(Qt::PointingHandCursor);
    connect(m_loginButton, &CPushButton::clicked, this, &CBaseLoginWnd::onLoginBtnCliced);
    form->addWidget(m_loginButton);
    form->addSpacing(8);

    auto* links = new QHBoxLayout;
    links->setContentsMargins(0, 0, 0, 0);
    links->setSpacing(2);
    m_autoLoginBox = new CCheckBox(face);
    m_autoLoginBox->setObjectName(QStringLiteral("autoLoginBox"));
    m_autoLoginBox->setText(QStringLiteral("自动登录"));
    m_autoLoginBox->setFixedWidth(80);
    m_autoLoginBox->setCursor(Qt::PointingHandCursor);
    m_autoLoginBox->setFocusPolicy(Qt::NoFocus);
    // arg() binds to the last literal only, so a percent sign in the font declaration is never
    // taken for a placeholder. Both paths go in through one call, so a "%2" inside the first path
    // is not replaced by the second.
    m_autoLoginBox->setStyleSheet(
        QStringLiteral("QCheckBox{color:#ffffff;") + kitFontFamilyDeclaration()
        + QStringLiteral("font-size:12px;spacing:4px;}"
                         "QCheckBox::indicator{width:14px;height:14px;}"
                         "QCheckBox::indicator:checked{image:url(%1);}"
                         "QCheckBox::indicator:unchecked{image:url(%2);}")
              .arg(imagePath(QStringLiteral("/loginWnd/remember_pswd_s.png")),
                  imagePath(QStringLiteral("/loginWnd/remember_pswd_n.png"))));
    // The signal also fires when setAutoLogin() changes the box, not just when the user clicks it.
    connect(m_autoLoginBox, &QCheckBox::stateChanged, this, &CBaseLoginWnd::onAutoLoginStateChanged);
    m_forgetButton = linkButton(QStringLiteral("忘记密码?"), 60, face);
    m_forgetButton->setObjectName(QStringLiteral("forgetButton"));
    connect(m_forgetButton, &CPushButton::clicked, this, &CBaseLoginWnd::onForgetBtnClicked);
    m_separatorLabel = new QLabel(QStringLiteral("|"), face);
    m_separatorLabel->setObjectName(QStringLiteral("separatorLabel"));
    m_separatorLabel->setAlignment(Qt::AlignCenter);
    m_separatorLabel->setStyleSheet(QStringLiteral("QLabel{color:#ffffff;}"));
    m_registerButton = linkButton(QStringLiteral("注册"), 30, face);
    m_registerButton->setObjectName(QStringLiteral("registerButton"));
    connect(m_registerButton, &CPushButton::clicked, this, &CBaseLoginWnd::onRegisteBtnClicked);
    links->addWidget(m_autoLoginBox);
    links->addStretch(1);
    links->addWidget(m_forgetButton);
    links->addWidget(m_separatorLabel);
    links->addWidget(m_registerButton);
    form->addLayout(links);
    form->addStretch(1);
    column->addLayout(form, 1);
    return face;
}

QWidget* CBaseLoginWnd::buildConfigTitleBar(QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("configTitleBar"));
    bar->setFixedHeight(36);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addSpacing(11);
    auto* back = new CPictureButton(bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setFixedSize(6, 13);
    back->setFocusPolicy(Qt::NoFocus);
    back->setCursor(Qt::PointingHandCursor);
    back->setAccessibleName(ControlNames::back());
    back->setPictures(imagePath(QStringLiteral("/loginWnd/ReturnBack.png")));
    connect(back, &QToolButton::clicked, this, &CBaseLoginWnd::onReturnLogin);
    auto* backText = new QPushButton(QStringLiteral("登录"), bar);
    backText->setObjectName(QStringLiteral("backTextButton"));
    backText->setFixedWidth(30);
    backText->setFlat(true);
    backText->setFocusPolicy(Qt::NoFocus);
    backText->setCursor(Qt::PointingHandCursor);
    backText->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;color:#FF646464;")
        + kitFontFamilyDeclaration() + QStringLiteral("font-size:13px;}"));
    connect(backText, &QPushButton::clicked, this, &CBaseLoginWnd::onReturnLogin);
    row->addWidget(back);
    row->addWidget(backText);
    row->addStretch(1);
    auto* close = makeCloseButton(bar);
    // The close picture is drawn for the dark login face; on white it needs
    // a darker normal state.
    close->setPictures(imagePath(QStringLiteral("/loginWnd/closeGreybtn.png")),
        imagePath(QStringLiteral("/loginWnd/closeHotbtn.png")), imagePath(QStringLiteral("/loginWnd/closePressbtn.png")));
    row->addWidget(close);
    row->addSpacing(8);
    bar->installEventFilter(this);
    return bar;
}

QWidget* CBaseLoginWnd::buildConfigFace(QWidget* inner)
{
    auto* face = new QWidget(inner);
    face->setObjectName(QStringLiteral("configFace"));
    face->setGeometry(kHiddenFace);
    face->setAttribute(Qt::WA_StyledBackground, true);
    CSkinManager* skins = CSkinManager::instance();
    QString border = QStringLiteral("#ffc0c1c2");
    // The group set here stays in force afterwards; skinColor() sets its own before reading, so it
    // is not affected.
    if (skins) {
        skins->setGroup(QStringLiteral("public"));
        border = skins->value(QStringLiteral("SubWindowBorderColor"), border);
    }
    // QColor reads the eight-digit form as alpha first, and name() gives back the colour without
    // alpha: "#ffc0c1c2" becomes "#c0c1c2". A value that does not parse ends in that same grey.
    const QColor borderColor(border);
    face->setStyleSheet(QStringLiteral("QWidget#configFace{background:#ffffff;border:1px solid %1;"
                                       "border-radius:4px;}")
                            .arg(borderColor.isValid() ? borderColor.name() : QStringLiteral("#c0c1c2")));
    auto* column = new QVBoxLayout(face);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_configTitleBar = buildConfigTitleBar(face);
    column->addWidget(m_configTitleBar);
    column->addSpacing(8);
    auto* fields = new QVBoxLayout;
    fields->setContentsMargins(33, 0, 33, 0);
    fields->setSpacing(10);
    const QColor line(0xd0, 0xd0, 0xd0);
    m_addressBox = new CLoginEditBox(face);
    m_addressBox->setObjectName(QStringLiteral("addressBox"));
    m_portBox = new CLoginEditBox(face);
    m_portBox->setObjectName(QStringLiteral("portBox"));
    for (auto* box : {m_addressBox, m_portBox}) {
        box->setIconVisible(false);
        box->setCaptionVisible(true);
        box->setUnderline(line, line);
        box->setTextColor(QColor(0x33, 0x33, 0x33));
        box->setFixedHeight(40);
    }
    m_addressBox->setCaption(QStringLiteral("地址:"));
    m_portBox->setCaption(QStringLiteral("端口:"));
    // Takes over what setAddress() and setPort() stored before the boxes existed. From here on the
    // boxes hold the values and the two members are no longer read.
    m_addressBox->setText(m_address);
    m_portBox->setText(m_port);
    fields->addWidget(m_addressBox);
    fields->addWidget(m_portBox);
    fields->addStretch(1);
    column->addLayout(fields, 1);
    return face;
}

QString CBaseLoginWnd::userName() const { return m_userNameBox->text(); }
QString CBaseLoginWnd::password() const { return m_passwordBox->text(); }
// Reading does not build the server page: until the page exists the stored text is the answer,
// afterwards the box, including what the user typed there. port() works the same way.
QString CBaseLoginWnd::address() const
{
    return m_addressBox ? m_addressBox->text() : m_address;
}
QString CBaseLoginWnd::port() const
{
    return m_portBox ? m_portBox->text() : m_port;
}
void CBaseLoginWnd::setUserName(const QString& text) { m_userNameBox->setText(text); }
void CBaseLoginWnd::setPassword(const QString& text) { m_passwordBox->setText(text); }

// Before the page exists the text waits in m_address and buildConfigFace() copies it into the box;
// later it goes straight to the box. Either way address() returns it at once.
void CBaseLoginWnd::setAddress(const QString& text)
{
    if (m_addressBox)
        m_addressBox->setText(text);
    else
        m_address = text;
}

void CBaseLoginWnd::setPort(const QString& text)
{
    if (m_portBox)
        m_portBox->setText(text);
    else
        m_port = text;
}

// Unlike address(), this builds the server page if it is still missing, because the caller needs
// the box itself. portBox() and configFace() do the same.
CLoginEditBox* CBaseLoginWnd::addressBox() const
{
    ensureConfigFace();
    return m_addressBox;
}

CLoginEditBox* CBaseLoginWnd::portBox() const
{
    ensureConfigFace();
    return m_portBox;
}

QWidget* CBaseLoginWnd::configFace() const
{
    ensureConfigFace();
    return m_configFace;
}

// Builds the page at most once, and const getters may trigger it, hence the cast. The page is made
// at kHiddenFace, so building it changes nothing the user can see. A child added to a parent
// already on screen stays hidden until shown, which is why show() is called in that case;
// otherwise the page appears together with its parent.
void CBaseLoginWnd::ensureConfigFace() const
{
    if (m_configFace)
        return;
    // Made on demand, the face is the inner widget's last child, above the
    // login face, as it was when both were made together.
    auto* self = const_cast<CBaseLoginWnd*>(this);
    self->m_configFace = self->buildConfigFace(m_innerWidget);
    if (m_innerWidget->isVisible())
        m_configFace->show();
}
bool CBaseLoginWnd::isAutoLogin() const { return m_autoLoginBox->isChecked(); }
void CBaseLoginWnd::setAutoLogin(bool on) { m_autoLoginBox->setChecked(on); }

// The bar stands only between two links, so hiding either one hides it. isHidden() asks for a
// widget's own setting; isVisible() would be false for both links until the window is on screen,
// and the constructor's call would then hide the bar.
void CBaseLoginWnd::updateSeparator()
{
    m_separatorLabel->setVisible(!m_forgetButton->isHidden() && !m_registerButton->isHidden());
}

void CBaseLoginWnd::setForgetHidden(bool hidden)
{
    // The wish is remembered because setLoginState() hides the link during a login and has to know
    // afterwards whether to bring it back.
    m_forgetHidden = hidden;
    m_forgetButton->setHidden(hidden);
    updateSeparator();
}

void CBaseLoginWnd::setRegisterHidden(bool hidden)
{
    m_registerHidden = hidden;
    m_registerButton->setHidden(hidden);
    updateSeparator();
}

void CBaseLoginWnd::setLoginButtonHidden(bool hidden) { m_loginButton->setHidden(hidden); }
void CBaseLoginWnd::setAutoLoginHidden(bool hidden) { m_autoLoginBox->setHidden(hidden); }
void CBaseLoginWnd::setUserNameHidden(bool hidden) { m_userNameBox->setHidden(hidden); }
void CBaseLoginWnd::setPasswordHidden(bool hidden) { m_passwordBox->setHidden(hidden); }

void CBaseLoginWnd::clickLogin()
{
    // A start parameter, the automatic login or a failed login's end: what
    // the press tells is told without a loop.
    QPointer<CBaseLoginWnd> alive(this);
    const bool outer = m_pressedByProgram;
    m_pressedByProgram = true;
    m_loginButton->click();
    if (alive)
        m_pressedByProgram = outer;
}

// If the picture yields no icon, such as for a path that cannot be read, the grey avatar is used,
// so the ring is not left empty because of a bad path.
void CBaseLoginWnd::setHeadImage(const QString& path)
{
    const QString mask = QString::fromLatin1(CHeadWidgetManager::kMaskPath);
    m_headButton->setHead(path, mask, m_headButton->size());
    if (m_headButton->icon().isNull())
        m_headButton->setHead(imagePath(QStringLiteral("/heads/user_gray.png")), mask, m_headButton->size());
}

// The result is recorded before close(), so anything that runs during closing already sees it, and
// readIconWhenIdle() skips the icon after a success. A failure only records the result: the window
// stays open, and setLoginState(false) is still needed to bring the form back.
void CBaseLoginWnd::finishLogin(bool ok)
{
    m_succeeded = ok;
    if (ok)
        close();
}

bool CBaseLoginWnd::isConfigState() const
{
    return property(kConfigState).toBool();
}

// Replaces the way messages are shown for all login windows at once; null brings the message boxes
// back.
void CBaseLoginWnd::setMessagePresenter(MessagePresenter presenter)
{
    g_presenter = presenter ? presenter : &presentWithMessageBox;
}

void CBaseLoginWnd::showMessage(const QString& title, const QString& text, QWidget* parent)
{
    g_presenter(title, text, parent, BoxMode::Notice);
}

void CBaseLoginWnd::answerUser(const QString& title, const QString& text)
{
    g_presenter(title, text, this, BoxMode::Answer);
}

// Paints one button in one of two colour sets, with the skin key made from a stem and a suffix:
// for cancel, "NorBkcolor" becomes "NorBkcolor_Cancel" and falls back to "#fff45e69". The text
// colour uses the confirm key in both cases.
void CBaseLoginWnd::applyWideButtonLook(CPushButton* button, bool cancel)
{
    const QString suffix = cancel ? QStringLiteral("_Cancel") : QStringLiteral("_Confirm");
    const QString normal = cancel ? QStringLiteral("#fff45e69") : QStringLiteral("#ff159deb");
    const QString hover = cancel ? QStringLiteral("#ffef5863") : QStringLiteral("#ff1aabe2");
    const QString pressed = cancel ? QStringLiteral("#ffe74e59") : QStringLiteral("#ff17a6dd");
    CStyleManager look(button);
    look.setRadius(3);
    look.setFontSize(14);
    look.setFontFamily(kitShownFontFamily());
    look.setTextColor(skinColor(QStringLiteral("NorTextColor_Confirm"), QStringLiteral("#ffffffff")));
    look.setBackgroundColor(skinColor(QStringLiteral("NorBkcolor") + suffix, normal));
    look.setHoverBackgroundColor(skinColor(QStringLiteral("HotBkcolor") + suffix, hover));
    look.setPressedBackgroundColor(skinColor(QStringLiteral("PressDownbkcolor") + suffix, pressed));
}

// Switches the form's look and may be called again with the same value. While logging in, the
// login button becomes the cancel button, the inputs and links disappear and the settings button
// is disabled, so the server page cannot be opened from it.
void CBaseLoginWnd::setLoginState(bool loggingIn)
{
    m_loggingLabel->setVisible(loggingIn);
    m_loginButton->setText(loggingIn ? QStringLiteral("取消") : QStringLiteral("登录"));
    applyWideButtonLook(m_loginButton, loggingIn);
    if (loggingIn)
        m_loadingGif->start();
    else
        m_loadingGif->stop(true);
    m_configButton->setEnabled(!loggingIn);
    for (QWidget* widget : {static_cast<QWidget*>(m_userNameBox), static_cast<QWidget*>(m_passwordBox),
             static_cast<QWidget*>(m_autoLoginBox)})
        widget->setVisible(!loggingIn);
    // A link returns only if nobody asked for it to stay hidden, and the separator is worked out
    // after both links are settled.
    m_forgetButton->setVisible(!loggingIn && !m_forgetHidden);
    m_registerButton->setVisible(!loggingIn && !m_registerHidden);
    updateSeparator();
    // Set before the icon is tried, because readIconWhenIdle() returns at once while this flag is
    // true.
    m_loggingIn = loggingIn;
    if (!loggingIn)
        readIconWhenIdle();
}

// Slides the server page in from wherever it stands now, so a press during the way back carries on
// from that point. The state property turns true as the slide starts, not when it ends, so keys
// are handled as on the server page from the first moment.
void CBaseLoginWnd::onConfigBtnClicked(bool)
{
    ensureConfigFace();
    auto* animation = new QPropertyAnimation(m_configFace, "geometry", this);
    animation->setDuration(kSlideMs);
    animation->setStartValue(m_configFace->geometry());
    animation->setEndValue(kShownFace);
    // A finished animation is released before the pointer moves on to the new one; onReturnLogin()
    // reuses whichever animation is stored last.
    if (m_slideAnimation && m_slideAnimation->state() != QAbstractAnimation::Running)
        m_slideAnimation->deleteLater();
    m_slideAnimation = animation;
    animation->start();
    setProperty(kConfigState, true);
}

void CBaseLoginWnd::onReturnLogin(bool)
{
    // No animation means the page has never been slid in, so there is nothing to take back.
    if (!m_slideAnimation)
        return;
    // The same animation is turned round. It is stopped first and then starts from the page's
    // present place, so going back halfway through the slide does not make the page jump.
    m_slideAnimation->stop();
    m_slideAnimation->setDuration(kSlideMs);
    m_slideAnimation->setStartValue(m_configFace->geometry());
    m_slideAnimation->setEndValue(kHiddenFace);
    m_slideAnimation->start();
    setProperty(kConfigState, false);
    // The keyboard comes back with the user: a server box slid out of sight
    // would take the password typed next into the server's address.
    if (m_configFace->isAncestorOf(focusWidget()))
        (userName().isEmpty() ? m_userNameBox : m_passwordBox)->lineEdit()->setFocus();
}

bool CBaseLoginWnd::acceptsLoginInput()
{
    // During a login the button means cancel, which must work whatever the boxes hold, so the
    // input is not checked.
    if (m_loggingIn)
        return true;
    const QString message = loginInputProblem(userName(), password(), address(), port());
    if (message.isEmpty())
        return true;
    // A press made through clickLogin() is reported as a notice with no parent; the user's own
    // press gets an answer box with this window as its parent.
    if (m_pressedByProgram)
        showMessage(QStringLiteral("登录失败"), message, nullptr);
    else
        answerUser(QStringLiteral("登录失败"), message);
    return false;
}

// One handler for both meanings of the button: with m_loggingIn false a press that passes the
// check switches to the logging-in look, and the next press switches back. It returns false only
// when the input was refused, with the form unchanged.
bool CBaseLoginWnd::onLoginBtnCliced(bool)
{
    if (!acceptsLoginInput())
        return false;
    setLoginState(!m_loggingIn);
    return true;
}

void CBaseLoginWnd::onForgetBtnClicked(bool) {}
void CBaseLoginWnd::onRegisteBtnClicked(bool) {}
void CBaseLoginWnd::onAutoLoginStateChanged(int) {}
void CBaseLoginWnd::onUserNamEdited(const QString&) {}
void CBaseLoginWnd::onUserNameIconClicked() {}

// The constructor installs the window as its own filter, so its paint events pass here before they
// are handled. Only the first one starts the timer; m_iconAsked keeps later repaints from starting
// more.
bool CBaseLoginWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::Paint && !m_iconAsked) {
        m_iconAsked = true;
        // With the window as context, the timer is dropped if the window is deleted first. If a
        // login is running when it fires, m_iconDue stays true and the next setLoginState(false)
        // reads the icon.
        QTimer::singleShot(kIconAfterFrameMs, this, [this] {
            m_iconDue = true;
            readIconWhenIdle();
        });
    }
    return CWndBaseZu::eventFilter(watched, event);
}

void CBaseLoginWnd::readIconWhenIdle()
{
    // Reading the icon file and handing every size to the display takes
    // the GUI thread some milliseconds: while a login runs (a password
    // typed or filled in at once) they would be on the main window's road.
    // The icon waits for the login to end without success; after a success
    // the window goes without it.
    if (!m_iconDue || m_loggingIn || m_succeeded)
        return;
    // Cleared before reading, so the icon is read once and later calls from setLoginState() return
    // early.
    m_iconDue = false;
    setWindowIcon(readIconFile(imagePath(QStringLiteral("/public/logo_desk.ico"))));
}

void CBaseLoginWnd::keyPressEvent(QKeyEvent* event)
{
    // The two server boxes are made together, so testing the first pointer covers both; before the
    // server page exists the answer is false.
    const bool inServerBox = m_addressBox && (m_addressBox->hasInputFocus() || m_portBox->hasInputFocus());
    switch (loginKeyAction(event->key(), isConfigState(), inServerBox)) {
    case LoginKeyAction::ReturnLogin:
        onReturnLogin(false);
        return;
    case LoginKeyAction::ClickLogin:
        // This goes to the button directly and not through clickLogin(), so m_pressedByProgram is
        // left alone and a refused input is answered as the user's own press.
        m_loginButton->click(); // the user's own key
        return;
    case LoginKeyAction::Close:
        close();
        return;
    case LoginKeyAction::Ignore:
        event->ignore();
        return;
    }
}

void CBaseLoginWnd::setVisible(bool visible)
{
    // This has to come before the base call, because showing a widget creates its native window if
    // there is none yet. Hiding skips it.
    if (visible)
        createWindowWithoutGl(this);
    CWndBaseZu::setVisible(visible);
}

void CBaseLoginWnd::closeEvent(QCloseEvent* event)
{
    // Set before the base handles the event, so code running from there already finds the window
    // marked as closed.
    m_closed = true;
    CWndBaseZu::closeEvent(event);
}
