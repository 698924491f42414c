/*
 * Lays out an avatar, a name and a delete button in one row and turns mouse input into signals
 * carrying the row's id. The id is kept in the dynamic property "id" and read when a signal is
 * sent. Enter and leave events switch the colours by replacing the row's style sheet.
 */
#include "ui/shell/UserNameSelRow.h"

#include "ui/kit/SkinManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

namespace {

QString imagePath(const QString& relative)
{
    // Without a skin manager the pictures come from the built-in resources. The relative path must
    // begin with a slash, as it is appended directly.
    CSkinManager* skins = CSkinManager::instance();
    return (skins ? skins->imageDir() : QStringLiteral(":/Image")) + relative;
}

} // namespace

CUserNameSelRow::CUserNameSelRow(const QString& rowId, const QString& text, QWidget* parent)
    : QWidget(parent)
{
    setProperty("id", rowId);
    setFixedHeight(kHeight);
    // A plain QWidget subclass does not paint a style sheet background without this, and the
    // colours from setHot() would not show.
    setAttribute(Qt::WA_StyledBackground, true);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(8);
    m_head = new QLabel(this);
    m_head->setFixedSize(26, 26);
    m_head->setScaledContents(true);
    m_text = new QLabel(this);
    // Account names and certificate names are shown as they are, never as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setText(text);
    m_delButton = new QToolButton(this);
    m_delButton->setFixedSize(16, 16);
    // A click on the button leaves the keyboard focus where it was.
    m_delButton->setFocusPolicy(Qt::NoFocus);
    m_delButton->setToolTip(QStringLiteral("删除"));
    m_delButton->setStyleSheet(QStringLiteral("QToolButton{border:none;image:url(%1);}"
                                              "QToolButton:hover{image:url(%2);}")
                                   .arg(imagePath(QStringLiteral("/public/itemDelBtn_n.png")),
                                       imagePath(QStringLiteral("/public/itemDelBtn_h.png"))));
    // Hidden until setDelButtonVisible(true), so rows that cannot be deleted need no extra call.
    m_delButton->hide();
    connect(m_delButton, &QToolButton::clicked, this, [this] { emit delBtnClicked(id()); });
    row->addWidget(m_head);
    row->addWidget(m_text, 1);
    row->addWidget(m_delButton);
    // The empty path loads nothing, which puts the default avatar in place.
    setHeadImage(QString());
    setHot(false);
}

QString CUserNameSelRow::id() const
{
    return property("id").toString();
}

QString CUserNameSelRow::text() const
{
    return m_text->text();
}

void CUserNameSelRow::setHeadImage(const QString& path)
{
    QPixmap picture(path);
    if (picture.isNull())
        picture = QPixmap(imagePath(QStringLiteral("/heads/user_blue.png")));
    m_head->setPixmap(picture);
}

void CUserNameSelRow::setDelButtonVisible(bool visible)
{
    m_delButton->setVisible(visible);
}

void CUserNameSelRow::setHot(bool hot)
{
    // The class selector keeps the background to the row itself, while the QLabel rule colours the
    // name inside it.
    setStyleSheet(hot ? QStringLiteral("CUserNameSelRow{background:#ff3c96d6;} QLabel{color:#ffffff;}")
                      : QStringLiteral("CUserNameSelRow{background:#ffffff;} QLabel{color:#333333;}"));
}

void CUserNameSelRow::mouseReleaseEvent(QMouseEvent* event)
{
    // The row still gets the release after the mouse was dragged off it, so the position test lets
    // the user call off a click. Slots must not delete the row directly, because the base handler
    // runs on it afterwards.
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
        emit clicked(id());
    QWidget::mouseReleaseEvent(event);
}

void CUserNameSelRow::enterEvent(QEvent* event)
{
    setHot(true);
    QWidget::enterEvent(event);
}

void CUserNameSelRow::leaveEvent(QEvent* event)
{
    setHot(false);
    QWidget::leaveEvent(event);
}
