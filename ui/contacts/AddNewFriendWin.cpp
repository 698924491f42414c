/*
 * Builds a small fixed-size dialog for a friend request and sends the request as the dialog
 * closes. The base class makes the widgets and records the confirmation; the derived class fills
 * in the user and does the sending. setUser() has to find a user before the send button works. The
 * button then sets m_confirmed and closes the window, and closeEvent() reads m_confirmed, m_sent
 * and m_userId to decide whether anything goes out.
 */
#include "ui/contacts/AddNewFriendWin.h"
#include "ui/contacts/CardParts.h"
#include "ui/kit/KitFonts.h"

#include "foundation/Log.h"
#include "model/Photo.h"
#include "model/User.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/contacts/ContactsSkin.h"
#include "ui/contacts/ContactsUi.h"
#include "ui/kit/CustomTitleBar.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/Label.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/VBoxLayout.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPixmap>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {


// Sets both palette roles because the helper serves two kinds of widget: a QLabel draws its text
// with WindowText, a QTextEdit with Text. The colours are written as alpha, red, green, blue, so
// the leading ff means opaque.
void textStyle(QWidget* widget)
{
    QFont font(kitFontFamily());
    font.setPixelSize(12);
    widget->setFont(font);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, QColor(QStringLiteral("#ff747474")));
    palette.setColor(QPalette::Text, QColor(QStringLiteral("#ff747474")));
    widget->setPalette(palette);
}

} // namespace

CBaseAddNewFriendWin::CBaseAddNewFriendWin(QWidget* parent, Qt::WindowFlags flags)
    : CFrame(parent, flags)
{
    setClosesOnEscape(true);
    initContactsResources();
    setResizeDisabled(true);
    setFixedSize(395, 205);
    setBorderWidth(1);
    setWindowTitle(QStringLiteral("添加好友"));
    setRoundMask(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* column = new CVBoxLayout(this);
    column->boxLayout()->setContentsMargins(10, 0, 0, 0);
    CStyleManager(column).setBackgroundColor(QColor(QStringLiteral("#ffffffff")));
    outer->addWidget(column);

    auto* titleRow = new CHBoxLayout(column);
    titleRow->setFixedHeight(37);
    titleRow->addSpacing(5);
    auto* title = new QLabel(QStringLiteral("添加好友"), titleRow);
    textStyle(title);
    titleRow->addWidget(title, 0, Qt::AlignVCenter);
    titleRow->addStretch();
    QWidget* bar = createTitleBar();
    // The buttons can be hidden only if the bar is the kit's own kind; any other bar is used as it
    // comes.
    if (auto* buttons = qobject_cast<CCustomTitleBar*>(bar)) {
        buttons->setMinBtnVisible(false);
        buttons->setMaxBtnVisible(false);
    }
    setTitleBar(bar);
    titleRow->addWidget(bar, 0, Qt::AlignTop);
    column->addWidget(titleRow);

    auto* hint = new QLabel(QStringLiteral("请输入验证信息:"), column);
    hint->setContentsMargins(90, 0, 0, 0);
    textStyle(hint);
    column->addWidget(hint);
    column->addSpacing(5);

    auto* middle = new CHBoxLayout(column);
    middle->addSpacing(5);
    m_avatar = new CWidget(middle);
    m_avatar->setFixedSize(80, 80);
    middle->addWidget(m_avatar);
    middle->addSpacing(10);
    m_text = new QTextEdit(middle);
    m_text->setFixedHeight(80);
    // Pasted text loses its formatting, which fits the request: it carries toPlainText() only.
    m_text->setAcceptRichText(false);
    m_text->setStyleSheet(QStringLiteral("QTextEdit{border:1px solid #ffdbdbdb;}"));
    textStyle(m_text);
    middle->addWidget(m_text, 1);
    middle->addSpacing(15);
    column->addWidget(middle);
    column->addSpacing(5);

    auto* nameRow = new CHBoxLayout(column);
    m_nameLabel = new CLabel(nameRow);
    m_nameLabel->setAutoFitWidth(false);
    // The width matches the avatar above, and a longer name is cut at the right with an ellipsis.
    // The tooltip set in setUser() carries the name too.
    m_nameLabel->setFixedWidth(80);
    m_nameLabel->setAlignment(Qt::AlignCenter);
    m_nameLabel->setElideMode(Qt::ElideRight);
    // The kit's label takes its looks from the style manager (a palette set
    // on it is lost); it also measures its cut with them.
    CardParts::labelLook(m_nameLabel, 12, false, QColor(QStringLiteral("#ff747474")));
    nameRow->addWidget(m_nameLabel);
    nameRow->addStretch();
    column->addWidget(nameRow);

    auto* buttonRow = new CHBoxLayout(column);
    buttonRow->addStretch();
    m_sendBtn = new CPushButton(QStringLiteral("发送验证"), buttonRow);
    m_sendBtn->setFixedSize(100, 37);
    buttonRow->addWidget(m_sendBtn);
    buttonRow->addSpacing(10);
    column->addWidget(buttonRow);
    column->addStretch();

    connect(m_sendBtn, &QPushButton::clicked, this, &CBaseAddNewFriendWin::onOkBtnClicked);
    initShadow(column);
}

QString CBaseAddNewFriendWin::userName() const
{
    // The full text, not the cut one on screen, because closeEvent() sends this name with the
    // request.
    return m_nameLabel ? m_nameLabel->fullText() : QString();
}

void CBaseAddNewFriendWin::setAvatarImage(const QImage& image)
{
    m_avatar->setFixedSize(80, 80);
    // A null image leaves the earlier picture in place.
    if (image.isNull())
        return;
    // The picture is stretched to fill the square: an image of 200 by 100 becomes 80 by 80,
    // without bars or cropping.
    const QImage scaled = image.scaled(m_avatar->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPalette palette = m_avatar->palette();
    palette.setBrush(QPalette::Window, QBrush(scaled));
    m_avatar->setPalette(palette);
    m_avatar->setAutoFillBackground(true);
    // The kit's widgets paint their style sheet over the palette, so the
    // picture is also shown by a label that covers the avatar.
    auto* picture = m_avatar->findChild<QLabel*>(QStringLiteral("avatarPicture"));
    // The label is found again by its object name, so a second image replaces the pixmap instead
    // of stacking another label on the first.
    if (!picture) {
        picture = new QLabel(m_avatar);
        picture->setObjectName(QStringLiteral("avatarPicture"));
        picture->setGeometry(0, 0, 80, 80);
    }
    picture->setPixmap(QPixmap::fromImage(scaled));
}

void CBaseAddNewFriendWin::onOkBtnClicked()
{
    // Must be set before close(), which runs closeEvent() before it returns; set afterwards, the
    // flag would come too late and no request would go out.
    m_confirmed = true;
    close();
}

void CBaseAddNewFriendWin::loadSkin()
{
    CStyleManager frame(this);
    frame.setBorderColor(ContactsSkin::colour(QStringLiteral("public"), QStringLiteral("SubWindowBorderColor"),
                                              QStringLiteral("#ffc0c1c2")));
    frame.setBorderSize(1);
    frame.setRadius(2);
    frame.setBackgroundColor(QColor(QStringLiteral("#ffffffff")));
    ContactsSkin::styleConfirmButton(m_sendBtn, 14, 3);
}

// ---- behaviour ----------------------------------------------------------------------------

CAddNewFriendWin::CAddNewFriendWin(QWidget* parent, Qt::WindowFlags flags)
    : CBaseAddNewFriendWin(parent, flags)
{
    writeLogQ(QStringLiteral("add friend"), QStringLiteral("window flags 0x%1").arg(int(windowFlags()), 0, 16));
    // Stays disabled until setUser() has found a user. The button is styled again after each
    // change of its enabled state, here and there.
    m_sendBtn->setEnabled(false);
    ContactsSkin::styleConfirmButton(m_sendBtn, 14, 3);
}

void CAddNewFriendWin::setUser(const QString& id)
{
    CUser user;
    // An empty or unknown id leaves everything as the constructor made it: no name, no m_userId
    // and a disabled button.
    if (id.isEmpty() || !windowControls().contacts().getUser(user, id.toStdWString(), false))
        return;
    CUser self;
    windowControls().account().getCurrentUser(self);
    CPhoto photo;
    loadHeadPhoto(id, 0, &photo);
    // If the variant holds nothing that converts to a picture, the cast gives a null QImage, which
    // setAvatarImage() ignores.
    setAvatarImage(qvariant_cast<QImage>(photo.image));
    m_nameLabel->setText(QString::fromStdWString(user.name));
    m_nameLabel->setToolTip(plainToolTip(QString::fromStdWString(user.name)));
    m_userId = QString::fromStdWString(user.id);
    m_text->setPlainText(QStringLiteral("我是%1").arg(QString::fromStdWString(self.name)));
    QTextCursor cursor = m_text->textCursor();
    // Selects the name after the two characters "我是", so typing replaces just the name. For a user
    // called "Anna" the text has six characters and the selection runs from 2 to 6. A new greeting
    // with a prefix of another length needs another start position here.
    cursor.setPosition(2);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    m_text->setTextCursor(cursor);
    m_text->setFocus();
    m_sendBtn->setEnabled(!m_userId.isEmpty());
    ContactsSkin::styleConfirmButton(m_sendBtn, 14, 3);
}

void CAddNewFriendWin::closeEvent(QCloseEvent* event)
{
    CBaseAddNewFriendWin::closeEvent(event);
    // Closing by Escape or the title bar leaves m_confirmed false, so nothing is sent. m_sent
    // keeps a further close event from sending the same request twice.
    if (!m_confirmed || m_sent || m_userId.isEmpty())
        return;
    // Set before the call, so a close event that arrived during it would already find the request
    // marked as sent.
    m_sent = true;
    windowControls().contacts().addFriend(m_userId.toStdWString(), userName().toStdWString(),
                                          m_text->toPlainText().toStdWString());
}

bool CAddNewFriendWin::run(const QString& userId, QWidget* parent)
{
    CAddNewFriendWin dialog(parent);
    dialog.setUser(userId);
    dialog.showCenter();
    dialog.exec();
    // exec() has returned after the close, so closeEvent() has already decided. True means that
    // addFriend() was called, not that the other person accepted.
    return dialog.m_sent;
}
