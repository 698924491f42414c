/*
 * Builds a user card from a fixed set of rows and makes them reachable by key. The constructor
 * lays out a top block and a body block and stores each row, with its caption and value label, in
 * one hash; clearing, hiding, retitling, reading and skinning all go through that hash. Clicks on
 * the button and the tabs end in virtual methods, so a subclass decides what they do. The base
 * class holds no user data of its own beyond what the labels show.
 */
#include "ui/contacts/UserPreViewWin.h"
#include "ui/kit/KitFonts.h"

#include "ui/contacts/CardParts.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/HeadWidget.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/TabWidget.h"
#include "ui/kit/VBoxLayout.h"

#include <QVBoxLayout>

namespace {

// The department and the position are elided at this width. A label lets
// go of its maximum once it has elided a text, so the width is set again
// before each text: otherwise the next person's department would be cut
// at the width the previous one's happened to take.
constexpr int kElidedFieldWidth = 150;

void showFieldText(CLabelEx* value, const QString& text)
{
    // A label whose mode is ElideNone keeps the width limit it has, so the reset to 150 touches
    // just the eliding fields.
    if (value->elideMode() != Qt::ElideNone)
        value->setMaximumWidth(kElidedFieldWidth);
    value->setText(text);
}

} // namespace

CUserPreViewWin::CUserPreViewWin(QWidget* parent)
    : CFrame(parent)
{
    setClosesOnEscape(true);
    // A card with no title bar: it is called what it shows.
    setAccessibleName(QStringLiteral("个人资料"));
    QVBoxLayout* layout = CardParts::startColumn(this);

    auto* top = new CVBoxLayout(this);
    top->setFixedHeight(190);
    top->setMargin(1);
    m_top = top;
    auto* inner = new CVBoxLayout(top);
    inner->addStretch();
    m_avatar = CardParts::makeAvatar(inner, 105);
    inner->addWidget(m_avatar, 0, Qt::AlignHCenter);
    inner->addSpacing(20);
    m_nameLabel = new CLabelEx(1);
    m_nameLabel->setFixedHeight(30);
    m_nameLabel->setAlignment(Qt::AlignCenter);
    m_nameLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    inner->addWidget(m_nameLabel, 0, Qt::AlignHCenter);
    inner->addStretch();
    top->addWidget(inner, 1);
    layout->addWidget(top);
    // The name has neither row nor caption, so hiding or retitling "Name" has no effect, while
    // clearFields, setValue and loadSkin still reach its label.
    m_fields.insert(QStringLiteral("Name"), Field{nullptr, nullptr, m_nameLabel});

    auto* body = new CVBoxLayout(this);
    body->setMargin(1);
    m_body = body;
    body->addSpacing(20);
    auto* column = new CVBoxLayout(body);
    column->setSpacing(5);
    column->addStretch(1);
    // The column is passed twice because it is both the parent of the row and the layout that
    // receives it. The minimum width goes to the value label that addField returns, not to the
    // row.
    addField(column, column, QStringLiteral("Mobile"), QStringLiteral("手机号码"))->setMinimumWidth(100);
    addField(column, column, QStringLiteral("Email"), QStringLiteral("电子邮件"));
    addField(column, column, QStringLiteral("qq"), QStringLiteral("QQ"));
    addField(column, column, QStringLiteral("weiXin"), QStringLiteral("微信"));
    addField(column, column, QStringLiteral("idNumber"), QStringLiteral("身份证"));
    addField(column, column, QStringLiteral("room"), QStringLiteral("房间号"));
    // A company row is part of the card's build but never filled.
    CLabelEx* company = addField(column, column, QStringLiteral("__company"), QStringLiteral("公司"));
    // The row has to be hidden before its key is removed, since the key is the way to it. Once
    // removed, it is out of reach of a field configuration, clearFields and loadSkin.
    m_fields.value(QStringLiteral("__company")).row->hide();
    Q_UNUSED(company)
    m_fields.remove(QStringLiteral("__company"));

    auto* tabRow = new CHBoxLayout(column);
    tabRow->addStretch(4);
    m_tabs = new CTabWidget(tabRow);
    m_tabs->setFixedHeight(30);
    tabRow->addWidget(m_tabs, 6);
    column->addWidget(tabRow);
    // The tab strip is registered with a row alone, so setFieldHidden can hide it like any other
    // field, while text and caption lookups for it give "".
    m_fields.insert(QStringLiteral("Entrances"), Field{tabRow, nullptr, nullptr});

    CLabelEx* department = addField(column, column, QStringLiteral("DepartmentName"), QStringLiteral("部门"));
    department->setMaximumWidth(kElidedFieldWidth);
    department->setElideMode(Qt::ElideRight);
    department->setProperty("isdpt", true);
    CStyleManager(m_fields.value(QStringLiteral("DepartmentName")).row)
        .setBackgroundColor(QColor(QStringLiteral("#ffffffff")));
    CLabelEx* position = addField(column, column, QStringLiteral("Position"), QStringLiteral("职位"));
    position->setMaximumWidth(kElidedFieldWidth);
    position->setElideMode(Qt::ElideRight);
    addField(column, column, QStringLiteral("Telephone"), QStringLiteral("固定电话"));
    column->addStretch(1);
    body->addWidget(column);
    body->addSpacing(20);
    m_sendBtn = CardParts::makeSendButton(body);
    body->addWidget(m_sendBtn, 0, Qt::AlignHCenter);
    body->addStretch();
    layout->addWidget(body, 1);

    // Calling through a lambda keeps the dispatch virtual: the override of the object's final
    // class runs at click time, although the connection is made in this constructor.
    connect(m_sendBtn, &QPushButton::clicked, this, [this] { Clicked(); });
    connect(m_tabs, qOverload<const QString&>(&CTabWidget::buttonClicked), this,
            [this](const QString& id) { onCorpTabClicked(id); });
}

// Caption and value share the row's width 4 to 6, with a gap of 5 between them. Keys must be
// unique: inserting one a second time replaces the hash entry, and the earlier row would stay on
// the card with no key leading to it. The value label is returned so the constructor can adjust it
// further.
CLabelEx* CUserPreViewWin::addField(QWidget* parent, CVBoxLayout* column, const QString& key, const QString& caption)
{
    auto* row = new CHBoxLayout(parent);
    auto* captionLabel = new CLabelEx(0);
    captionLabel->setText(caption);
    captionLabel->setAlignment(Qt::AlignRight | Qt::AlignJustify);
    auto* value = new CLabelEx(1);
    value->setAlignment(Qt::AlignJustify);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    row->addWidget(captionLabel, 4);
    row->addSpacing(5);
    row->addWidget(value, 6);
    column->addWidget(row);
    m_fields.insert(key, Field{row, captionLabel, value});
    return value;
}

// A hash lookup is case-sensitive, so every entry is compared instead: "QQ" finds the field stored
// as "qq". Keys differing only in case would all be returned, in no defined order. An unknown key
// gives an empty list, which makes the callers' loops do nothing.
QList<CUserPreViewWin::Field> CUserPreViewWin::fieldsByKey(const QString& key) const
{
    QList<Field> out;
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it) {
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            out.append(it.value());
    }
    return out;
}

// Empties values and tool tips but leaves captions and hidden rows alone, so a configuration
// applied earlier outlives a change of user. Fields without a value label, such as the tab strip,
// are skipped; the tabs are cleared separately.
void CUserPreViewWin::clearFields()
{
    for (const Field& field : m_fields) {
        if (field.value) {
            field.value->setText(QString());
            field.value->setToolTip(QString());
        }
    }
    m_tabs->clear();
}

void CUserPreViewWin::setFieldHidden(const QString& key, bool hidden)
{
    for (const Field& field : fieldsByKey(key)) {
        if (field.row)
            field.row->setHidden(hidden);
    }
}

void CUserPreViewWin::setFieldCaption(const QString& key, const QString& text)
{
    for (const Field& field : fieldsByKey(key)) {
        if (field.caption)
            field.caption->setText(text);
    }
}

// Asks for the row's own hidden state rather than its visibility, so a row can count as not hidden
// while the card itself is off screen. An unknown key, or one without a row, gives false.
bool CUserPreViewWin::isFieldHidden(const QString& key) const
{
    for (const Field& field : fieldsByKey(key)) {
        if (field.row && field.row->isHidden())
            return true;
    }
    return false;
}

QString CUserPreViewWin::fieldCaption(const QString& key) const
{
    for (const Field& field : fieldsByKey(key)) {
        if (field.caption)
            return field.caption->fullText();
    }
    return QString();
}

// Reads fullText() so that an elided department is not returned in its shortened form. The first
// match with a value label wins.
QString CUserPreViewWin::fieldText(const QString& key) const
{
    for (const Field& field : fieldsByKey(key)) {
        if (field.value)
            return field.value->fullText();
    }
    return QString();
}

QString CUserPreViewWin::fieldToolTip(const QString& key) const
{
    for (const Field& field : fieldsByKey(key)) {
        if (field.value)
            return field.value->toolTip();
    }
    return QString();
}

// Unlike the lookups through fieldsByKey, this one needs the exact key: "Mobile" is found,
// "mobile" yields a default Field with null pointers and the call does nothing.
void CUserPreViewWin::setValue(const QString& key, const QString& text)
{
    const Field field = m_fields.value(key);
    if (!field.value)
        return;
    showFieldText(field.value, text);
    field.value->setToolTip(plainToolTip(text));
}

void CUserPreViewWin::setName(const QString& text)
{
    setValue(QStringLiteral("Name"), text);
}

// The label is used without a null check. That holds because the constructor adds "DepartmentName"
// and the one key it removes is "__company"; keep the key if the rows are rearranged.
void CUserPreViewWin::setDepartment(const QString& text, const QString& toolTip)
{
    const Field field = m_fields.value(QStringLiteral("DepartmentName"));
    showFieldText(field.value, text);
    field.value->setToolTip(plainToolTip(toolTip.isEmpty() ? text : toolTip));
}

void CUserPreViewWin::Clicked()
{
    emit SendClicked();
}

void CUserPreViewWin::onCorpTabClicked(const QString& /*id*/) {}

void CUserPreViewWin::loadSkin()
{
    CSkinManager* skins = CSkinManager::instance();
    if (!skins)
        return;
    CStyleManager(this).setBackgroundColor(QColor(QStringLiteral("#fff5f5f5")));
    CStyleManager(m_top).setBackgroundColor(QColor(QStringLiteral("#fff5f5f5")));
    CStyleManager(m_body).setBackgroundColor(QColor(QStringLiteral("#ffffffff")));
    for (const Field& field : m_fields) {
        if (field.caption)
            CardParts::labelLook(field.caption, 12, true, QColor());
        // The name label sits in the same hash as the other values, so it is told apart by pointer
        // to get its larger size.
        if (field.value == m_nameLabel)
            CardParts::labelLook(field.value, 20, false, QColor());
        else if (field.value)
            CardParts::labelLook(field.value, 12, false, Qt::gray);
    }
    // The group is chosen before the lookups below, which read their keys from it; the second
    // argument of each is the fallback.
    skins->setGroup(QStringLiteral("ButtonCommonAttribute"));
    CStyleManager button(m_sendBtn);
    button.setFontFamily(kitFontFamily());
    button.setFontSize(14);
    button.setTextColor(QColor(skins->value(QStringLiteral("NorTextColor_Confirm"), QStringLiteral("#ffffffff"))));
    button.setBackgroundColor(QColor(skins->value(QStringLiteral("NorBkcolor_Confirm"), QStringLiteral("#ff1eb1e9"))));
    button.setHoverBackgroundColor(
        QColor(skins->value(QStringLiteral("HotBkcolor_Confirm"), QStringLiteral("#ff1aa3d7"))));
    button.setRadius(skins->intValue(QStringLiteral("BorderRound"), 3));
    button.setBorderSize(0);
}
