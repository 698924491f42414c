/*
 * Builds a small fixed-width card about one person and fills it from the contacts store. The base
 * class lays out the widgets, records the configurable fields in m_fields under lower-case keys
 * and applies the colours; the derived class loads the person, decides which buttons show and
 * answers the clicks. showFor creates the card, fills it, shows it and starts a timer that closes
 * it once the cursor is outside. While it is open, notify refreshes the texts, the picture or the
 * add button, and choosing a unit tab reads the person again to list the departments and positions
 * there.
 */
#include "ui/contacts/PersonalDataWin.h"
#include "ui/kit/KitFonts.h"
#include "foundation/StringUtil.h"

#include "foundation/LocalEnvironment.h"
#include "foundation/ModuleConfig.h"
#include "model/Entrance.h"
#include "model/Photo.h"
#include "model/Position.h"
#include "model/Session.h"
#include "model/User.h"
#include "network/UiNotify.h"
#include "network/UiNotifyTable.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/contacts/CardParts.h"
#include "ui/contacts/ContactsSkin.h"
#include "ui/contacts/ContactsUi.h"
#include "ui/contacts/MainWinCalls.h"
#include "ui/kit/FrameHelpers.h"
#include "ui/kit/Label.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/TabItem.h"
#include "ui/kit/TabWidget.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace {

const QString kPersonalDataWinSection = QStringLiteral("CPersonalDataWin");

void smallButton(CPushButton* button, const QColor& background)
{
    button->setFixedSize(55, 20);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    CStyleManager look(button);
    look.setFontFamily(kitFontFamily());
    look.setFontSize(12);
    look.setTextColor(Qt::white);
    look.setBackgroundColor(background);
    look.setBorderSize(0);
    look.setRadius(2);
}

} // namespace

CPersonalDataWin::CPersonalDataWin(QWidget* parent)
    : CFrame(parent)
{
    setClosesOnEscape(true);
    initContactsResources();
    setWindowTitle(QStringLiteral("个人资料"));
    // The parts below are measured against this size: margins of 1 px leave 228 px across and 498
    // px down, of which the top area takes 210 and the body the other 288. applyFieldConfig may
    // lower the height later.
    setFixedSize(230, 500);
    setResizeDisabled(true);
    setRoundMask(true);
    setDragRect(QRect(0, 0, 230, 210));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);

    m_topArea = new QWidget(this);
    m_topArea->setFixedSize(228, 210);
    m_picture = new QLabel(m_topArea);
    m_picture->setGeometry(0, 0, 228, 210);
    // Created after m_picture so that it stacks above it. Starting at 140 with a height of 70, it
    // ends at the area's lower edge, 210.
    auto* strip = new QWidget(m_topArea);
    strip->setGeometry(0, 140, 228, 70);
    // The name keeps the style sheet to this widget; a bare border-image rule would also reach the
    // labels and buttons inside it.
    strip->setObjectName(QStringLiteral("signStrip"));
    if (CSkinManager* skins = CSkinManager::instance())
        strip->setStyleSheet(QStringLiteral("#signStrip{border-image:url(%1/public/user_sign_bg.png);}")
                                 .arg(skins->imageDir()));
    auto* lines = new QVBoxLayout(strip);
    lines->setContentsMargins(18, 0, 0, 3);
    lines->setSpacing(0);
    // The looks go through the style manager, which the labels also read to
    // measure where a long text is cut.
    const auto stripText = [](CLabelEx* label, int pixels, const QColor& colour) {
        CardParts::labelLook(label, pixels, false, colour);
        CStyleManager(label).setBackgroundColor(Qt::transparent);
    };
    m_name = new CLabelEx(1);
    stripText(m_name, 25, Qt::white);
    // A long name ends in "…" at the card's edge; the tip holds all of it.
    m_name->setElideMode(Qt::ElideRight);
    m_name->setElideToWidth(true);
    lines->addWidget(m_name);
    auto* second = new QHBoxLayout;
    second->setSpacing(0);
    m_signature = new CLabelEx(1);
    // An explicit minimum replaces the one the label would ask for, so a long signature gives way
    // to the buttons. The strip has 228 - 18 = 210 px for this line; both buttons and the gaps
    // take 55 + 2 + 55 + 5 = 117, which leaves the signature 93.
    m_signature->setMinimumWidth(10);
    m_signature->setElideMode(Qt::ElideRight);
    // Cut where the buttons beside it begin, not under them.
    m_signature->setElideToWidth(true);
    stripText(m_signature, 14, QColor(QStringLiteral("#ffd0d0d0")));
    second->addWidget(m_signature, 1);
    m_addBtn = new CPushButton(QStringLiteral("加为好友"), strip);
    smallButton(m_addBtn, QColor(91, 198, 101));
    second->addWidget(m_addBtn);
    second->addSpacing(2);
    m_topBtn = new CPushButton(QStringLiteral("聊天置顶"), strip);
    smallButton(m_topBtn, QColor(204, 50, 50));
    second->addWidget(m_topBtn);
    second->addSpacing(5);
    lines->addLayout(second);
    outer->addWidget(m_topArea);

    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    const auto spacer = [&] {
        auto* gap = new QWidget(m_body);
        // loadSkin finds the gaps by this name to colour them.
        gap->setObjectName(QStringLiteral("splitColumn"));
        gap->setFixedHeight(10);
        body->addWidget(gap);
    };
    // A width of 0 means no limit, and then no eliding is set either. The 160 px used for the
    // e-mail address fit beside the caption and the gap: 55 + 6 + 160 = 221 of 228.
    const auto newValue = [](int maxWidth) {
        auto* label = new CLabelEx(1);
        label->setAlignment(Qt::AlignJustify);
        if (maxWidth > 0) {
            label->setMaximumWidth(maxWidth);
            label->setElideMode(Qt::ElideRight);
        }
        return label;
    };
    const auto newCaption = [this](const QString& text) {
        auto* label = new QLabel(text, m_body);
        label->setAlignment(Qt::AlignRight | Qt::AlignJustify);
        return label;
    };
    spacer();
    const QList<QPair<QString, QString>> rows = {{"Mobile", "手机"},   {"Email", "邮箱"},
                                                 {"qq", "QQ"},         {"weiXin", "微信"},
                                                 {"idNumber", "身份证"}, {"room", "房间号"}};
    for (const auto& entry : rows) {
        auto* row = new QWidget(m_body);
        row->setFixedHeight(19);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        QLabel* caption = newCaption(entry.second);
        caption->setFixedWidth(55);
        line->addWidget(caption);
        CLabelEx* value = newValue(entry.first == QLatin1String("Email") ? 160 : 0);
        line->addWidget(value);
        line->addStretch();
        body->addWidget(row);
        // The lookups lower their key as well, so "weiXin" and "weixin" find the same field.
        m_fields.insert(entry.first.toLower(), Field{row, caption, value});
    }
    spacer();
    m_tabs = new CTabWidget(m_body);
    m_tabs->setFixedHeight(30);
    body->addWidget(m_tabs);
    // Entered with a row only, so that applyFieldConfig can hide the tabs. Code that goes through
    // m_fields therefore has to test caption and value for null.
    m_fields.insert(QStringLiteral("entrances"), Field{m_tabs, nullptr, nullptr});

    auto* detail = new QHBoxLayout;
    detail->setSpacing(5);
    // Captions and values stand in two separate columns. They line up because both get the same
    // entries in the same order, with equal minimum heights and no spacing.
    auto* captions = new QVBoxLayout;
    auto* values = new QVBoxLayout;
    const QList<QPair<QString, QString>> details = {
        {"Company", "公司"}, {"DepartmentName", "部门"}, {"Position", "职位"}, {"Telephone", "座机"}};
    auto* captionBox = new QWidget(m_body);
    captionBox->setFixedWidth(55);
    captionBox->setLayout(captions);
    auto* valueBox = new QWidget(m_body);
    valueBox->setLayout(values);
    for (const auto& entry : details) {
        QLabel* caption = newCaption(entry.second);
        caption->setMinimumHeight(20);
        captions->addWidget(caption);
        CLabelEx* value = newValue(entry.first == QLatin1String("Telephone") ? 0 : 160);
        value->setMinimumHeight(20);
        values->addWidget(value);
        // Hidden on both sides to keep the two columns level, and left out of m_fields, so
        // value("Company") returns null.
        if (entry.first == QLatin1String("Company")) {
            caption->hide();
            value->hide();
            continue;
        }
        QWidget* row = nullptr;
        if (entry.first == QLatin1String("DepartmentName"))
            row = captionBox;
        else if (entry.first == QLatin1String("Position"))
            row = valueBox;
        m_fields.insert(entry.first.toLower(), Field{row, caption, value});
    }
    for (QVBoxLayout* box : {captions, values}) {
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
    }
    detail->addWidget(captionBox);
    detail->addWidget(valueBox, 1);
    body->addLayout(detail);
    body->addSpacing(20);
    m_sendBtn = new CPushButton(QStringLiteral("发消息"), m_body);
    m_sendBtn->setFixedSize(150, 35);
    m_sendBtn->setCursor(Qt::PointingHandCursor);
    m_sendBtn->setFocusPolicy(Qt::NoFocus);
    body->addWidget(m_sendBtn, 0, Qt::AlignHCenter);
    body->addSpacing(10);
    body->addStretch();
    outer->addWidget(m_body, 1);

    connect(m_addBtn, &QPushButton::clicked, this, [this] { aClicked(); });
    connect(m_topBtn, &QPushButton::clicked, this, [this] { tClicked(); });
    connect(m_sendBtn, &QPushButton::clicked, this, [this] { sClicked(); });
    connect(m_tabs, qOverload<const QString&>(&CTabWidget::buttonClicked), this,
            [this](const QString& id) { onCorpTabClicked(id); });
    initShadow(m_body);
}

// An unknown key yields a default Field and so a null pointer. setUser and onCorpTabClicked use
// the result untested, so the keys they pass must stay among those the constructor inserts.
CLabelEx* CPersonalDataWin::value(const QString& key) const
{
    return m_fields.value(key.toLower()).value;
}

QLabel* CPersonalDataWin::caption(const QString& key) const
{
    return m_fields.value(key.toLower()).caption;
}

QWidget* CPersonalDataWin::fieldRow(const QString& key) const
{
    return m_fields.value(key.toLower()).row;
}

void CPersonalDataWin::applyFieldConfig()
{
    CardParts::applyPersonalCardTable(m_fields, [this](const Field& field, const CModuleItem& item) {
        if (!item.visible) {
            if (field.row)
                field.row->hide();
            // With a fixed size, maximumHeight() is the current height, so each hidden entry takes
            // off another 15 px: two of them turn 500 into 470.
            setFixedHeight(maximumHeight() - 15);
        } else if (!item.text.empty() && field.caption) {
            field.caption->setText(q(item.text));
        }
    });
}

void CPersonalDataWin::startHideTimer(int ms)
{
    if (m_hideTimer)
        killTimer(m_hideTimer);
    m_hideTimer = startTimer(ms, Qt::CoarseTimer);
}

void CPersonalDataWin::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_hideTimer || m_hideTimer == 0)
        return;
    // The timer is left running while the cursor is over the card, so the question is asked again
    // at each tick, and the card closes at the first one that finds the cursor outside.
    if (geometry().contains(QCursor::pos()))
        return;
    killTimer(m_hideTimer);
    m_hideTimer = 0;
    close();
}

void CPersonalDataWin::setTopPicture(const QImage& image)
{
    // A null image leaves the current picture in place.
    if (image.isNull())
        return;
    // Stretched to 228 by 210 whatever its proportions, so a square avatar comes out slightly
    // wider than tall.
    QImage top = image.scaled(m_topArea->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A round avatar's open corners take its main colour, not the card's white.
    const QColor backdrop = CardParts::openPartsColour(image);
    if (backdrop.isValid()) {
        // The colour lies underneath and shows only where the avatar has transparent pixels.
        QImage filled(top.size(), QImage::Format_ARGB32_Premultiplied);
        filled.fill(backdrop);
        QPainter painter(&filled);
        painter.drawImage(0, 0, top);
        painter.end();
        top = filled;
    }
    m_picture->setPixmap(QPixmap::fromImage(top));
}

void CPersonalDataWin::loadSkin()
{
    CStyleManager frame(this);
    frame.setBorderColor(ContactsSkin::colour(QStringLiteral("public"), QStringLiteral("SubWindowBorderColor"),
                                              QStringLiteral("#ffc0c1c2")));
    frame.setBorderSize(1);
    frame.setRadius(ContactsSkin::number(QStringLiteral("public"), QStringLiteral("WinBorderRound"), 3));
    const QColor down = ContactsSkin::colour(kPersonalDataWinSection, QStringLiteral("DownWindowColor"), QStringLiteral("#fffafafa"));
    const QColor split =
        ContactsSkin::colour(kPersonalDataWinSection, QStringLiteral("SplitcolumnColor"), QStringLiteral("#ffe0e0e0"));
    const QColor label = ContactsSkin::colour(kPersonalDataWinSection, QStringLiteral("LabeltextColor"), QStringLiteral("#ff7c7c7c"));
    frame.setBackgroundColor(down);
    for (QWidget* gap : m_body->findChildren<QWidget*>(QStringLiteral("splitColumn")))
        CStyleManager(gap).setBackgroundColor(split);
    for (const Field& field : m_fields) {
        if (field.caption)
            CardParts::labelLook(field.caption, 13, false, label);
        if (field.value)
            CardParts::labelLook(field.value, 13, false, QColor());
    }
    CStyleManager send(m_sendBtn);
    send.setFontFamily(kitFontFamily());
    send.setFontSize(14);
    send.setTextColor(Qt::white);
    send.setBackgroundColor(ContactsSkin::colour(QStringLiteral("ButtonCommonAttribute"),
                                                 QStringLiteral("NorBkcolor_Confirm"), QStringLiteral("#ff2ba9f7")));
    send.setHoverBackgroundColor(ContactsSkin::colour(QStringLiteral("ButtonCommonAttribute"),
                                                      QStringLiteral("HotBkcolor_Confirm"), QStringLiteral("#ff62c0ff")));
    send.setBorderSize(0);
    send.setRadius(ContactsSkin::number(QStringLiteral("ButtonCommonAttribute"), QStringLiteral("BorderRound"), 3));
}

// ---- behaviour ------------------------------------------------------------------------------

CPersonalDataWinEx::CPersonalDataWinEx(QWidget* parent)
    : CPersonalDataWin(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setShowPosition(ShowAtCursor);
    // Needs the fields built by the base constructor, and must run only once per card, since a
    // second run would take the height off again.
    applyFieldConfig();
    connect(this, &CPersonalDataWin::AddClicked, this, &CPersonalDataWinEx::onAddClicked);
    connect(this, &CPersonalDataWin::TopClicked, this, &CPersonalDataWinEx::onTopClicked);
    connect(this, &CPersonalDataWin::SendClicked, this, &CPersonalDataWinEx::onSendClicked);
}

// Returns null for an empty id and also when a card for this person is already open. The card
// deletes itself on closing, so the returned pointer must not be used after that.
CPersonalDataWinEx* CPersonalDataWinEx::showFor(const QString& userId, QWidget* parent)
{
    const QString name = QStringLiteral("CPersonalDataWinEx") + userId;
    if (userId.isEmpty() || findChildWindow(name))
        return nullptr;
    auto* card = new CPersonalDataWinEx(parent);
    // A closed card goes, so the next request for the person opens one again.
    card->setAttribute(Qt::WA_DeleteOnClose);
    // This is the name findChildWindow is asked for above; without it a second card could open for
    // the same person.
    setWindowKey(card, name);
    card->setUser(userId, nullptr);
    card->show();
    card->startHideTimer(300);
    return card;
}

// Takes the person from the record or, without one, from the contacts store. An empty userId keeps
// the current person and skips the picture request, which is how notify refreshes the texts alone.
// With neither an id nor a record, or when the lookup fails, the widgets stay as they are.
void CPersonalDataWinEx::setUser(const QString& userId, const CUser* record)
{
    if (!userId.isEmpty())
        m_userId = userId;
    CUser user;
    if (record) {
        user = *record;
    } else if (userId.isEmpty() || !windowControls().contacts().getUser(user, m_userId.toStdWString(), true)) {
        return;
    }
    CUser self;
    windowControls().account().getCurrentUser(self);
    const bool own = !m_userId.isEmpty() && m_userId == q(self.id);
    IContactsControl& contacts = windowControls().contacts();
    // Kept in a member because updateAddButton runs again from notify, when this record is no
    // longer at hand. It has to be set before the call below.
    m_mayAdd = !own && contacts.userTalkFlag(&user);
    updateAddButton();
    m_sendBtn->setVisible(!own);
    CSession session;
    // The session is read only if one was found; a person without one counts as not pinned.
    const bool pinned = windowControls().chat().getSession(m_userId.toStdWString(), session) && session.top;
    m_topBtn->setText(pinned ? QStringLiteral("取消置顶") : QStringLiteral("聊天置顶"));
    m_topBtn->setVisible(!own);
    if (!userId.isEmpty()) {
        CPhoto photo;
        contacts.requestPhoto(m_userId.toStdWString(), AvatarKind::User, photo);
        QImage image = qvariant_cast<QImage>(photo.image);
        // The default head stands in when no picture is at hand yet; a later HeadImage
        // notification puts the real one in its place.
        if (image.isNull() && CSkinManager::instance())
            image = QImage(CSkinManager::instance()->userHeadPath());
        setTopPicture(image);
    }
    const auto setText = [](CLabel* label, const std::wstring& text) {
        label->setText(q(text));
        label->setToolTip(plainToolTip(q(text)));
    };
    setText(m_name, user.name);
    setText(m_signature, user.signature);
    setText(value("Mobile"), user.mobile);
    setText(value("Email"), user.email);
    setText(value("Telephone"), user.telephone);
    setText(value("qq"), user.qq);
    setText(value("weiXin"), user.weiXin);
    setText(value("idNumber"), user.idNumber);
    setText(value("room"), user.room);
    // A refresh passes here again, and without this the unit tabs would be added a second time.
    m_tabs->clear();
    CTabItem* first = nullptr;
    int index = 0;
    for (const CEntrance* unit : user.entrances) {
        CTabItem* tab = m_tabs->addItem(q(unit->subUnitName), index++);
        tab->setItemId(q(unit->subUnitId));
        if (!first)
            first = tab;
    }
    // The first unit is chosen on a refresh too. The direct call fills department and position
    // without waiting for a click.
    if (first) {
        m_tabs->setCurrentItem(first);
        onCorpTabClicked(first->itemId());
    }
}

void CPersonalDataWinEx::onCorpTabClicked(const QString& id)
{
    CUser user;
    if (!windowControls().contacts().getUser(user, m_userId.toStdWString(), false))
        return;
    QStringList departments;
    QStringList positions;
    QStringList paths;
    // A tab carries the unit's subUnitId, while a position names its unit by corpId, which is
    // compared with the entrance's own id. The entrance is the link between the two.
    for (const CEntrance* unit : user.entrances) {
        if (q(unit->subUnitId) != id)
            continue;
        for (const CPosition* position : user.positions) {
            if (position->corpId != unit->id)
                continue;
            // Both lists grow together, so the second department shown belongs to the second
            // position.
            departments.append(q(position->departmentName));
            positions.append(q(position->name));
            // A path name of "HQ" and a department "Sales" give the tip line "HQ\Sales"; with no
            // path at all, the tip repeats the department text.
            if (!position->pathName.empty())
                paths.append(q(position->pathName) + QLatin1Char('\\') + q(position->departmentName));
        }
    }
    const QString departmentText = departments.join(QLatin1Char(','));
    value("DepartmentName")->setText(departmentText);
    value("DepartmentName")
        ->setToolTip(plainToolTip(paths.isEmpty() ? departmentText : paths.join(QLatin1Char('\n'))));
    value("Position")->setText(positions.join(QLatin1Char(',')));
    value("Position")->setToolTip(plainToolTip(positions.join(QLatin1Char(','))));
}

void CPersonalDataWinEx::show()
{
    CPersonalDataWin::show();
    // Step towards the cursor when it lies outside the card.
    const QPoint cursor = QCursor::pos();
    // The hide timer closes a card the cursor is not over, so one that just misses it is moved 5
    // px. With the top edge at 100 and the cursor at 98, the card moves to 95 and now holds the
    // cursor; one farther off stays outside.
    const QRect frame = geometry();
    QPoint shift;
    if (cursor.y() < frame.top())
        shift.ry() -= 5;
    else if (cursor.y() > frame.bottom())
        shift.ry() += 5;
    if (cursor.x() < frame.left())
        shift.rx() -= 5;
    else if (cursor.x() > frame.right())
        shift.rx() += 5;
    if (!shift.isNull())
        move(pos() + shift);
}

void CPersonalDataWinEx::onAddClicked()
{
    // Copied before close(), because WA_DeleteOnClose gives the card up for deletion there and the
    // member should not be relied on afterwards.
    const QString id = m_userId;
    close();
    MainWinCalls::showAddFriendWin(id);
}

void CPersonalDataWinEx::onSendClicked()
{
    const QString id = m_userId;
    close();
    MainWinCalls::openSession(id, 0);
}

void CPersonalDataWinEx::onTopClicked()
{
    const std::wstring id = m_userId.toStdWString();
    close();
    CSession session;
    // The pinned state is read anew at the click and then inverted, so a change made since the
    // card was filled is taken into account. Without a session nothing is sent.
    if (windowControls().chat().getSession(id, session))
        windowControls().contacts().setUser(id, !session.top);
}

void CPersonalDataWinEx::updateAddButton()
{
    // A fresh account has no friend list stored until something asks for
    // it: asking here fetches it, and the card follows when it arrives, so a
    // friend is never offered "加为好友".
    IContactsControl& contacts = windowControls().contacts();
    EntityList<CUser> stored;
    contacts.getFriends(stored, false);
    // Both parts are needed: m_mayAdd is settled when the person is set, while the friend state
    // can change as lists arrive.
    m_addBtn->setVisible(m_mayAdd && !contacts.isFriend(m_userId.toStdWString()));
}

void CPersonalDataWinEx::notify(int module, int subCode, const std::wstring& text, const std::wstring&,
                                CDataBase* payload)
{
    // Handled before the id test below, because a change to the friend list may concern this
    // person whatever the text holds.
    if (subCode == UiNotifyResult::Succeeded && !m_userId.isEmpty()
        && (module == UiNotifyModule::FriendsLoaded || module == UiNotifyModule::FriendRemoved)) {
        updateAddButton();
        return;
    }
    if (subCode != UiNotifyResult::Succeeded || q(text) != m_userId || m_userId.isEmpty())
        return;
    if (module == UiNotifyModule::UserChanged) {
        // The empty id makes setUser take the payload's record and request no new picture.
        if (auto* user = uiPayload<CUser>(module, subCode, payload))
            setUser(QString(), user);
    } else if (module == UiNotifyModule::HeadImage) {
        if (auto* photo = uiPayload<CPhoto>(module, subCode, payload)) {
            QImage image = qvariant_cast<QImage>(photo->image);
            // Without a decoded picture in the payload the file is tried; if that cannot be loaded
            // either, setTopPicture keeps the old one.
            if (image.isNull() && !photo->path.empty())
                image = QImage(q(photo->path));
            setTopPicture(image);
        }
    }
}
