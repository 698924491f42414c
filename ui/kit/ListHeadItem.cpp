#include "ui/kit/ListHeadItem.h"

#include "ui/kit/HeadWidget.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/Label.h"
#include "ui/kit/StyleManager.h"

CListHeadItem::CListHeadItem(QWidget* parent) : CCommonListItem(parent)
{
    setItemType(ItemTypeListHead);
}

void CListHeadItem::setText(const QString& text)
{
    CCommonListItem::setText(text);
    if (auto* label = qobject_cast<CLabel*>(m_nameLabel)) {
        label->setText(text);
    } else if (m_nameLabel) {
        m_nameLabel->setText(text);
    }
}

QString CListHeadItem::text()
{
    if (m_nameLabel) {
        return m_nameLabel->text();
    }
    return !isContentBuilt() && hasNameLabel() ? storedText() : QString();
}

QWidget* CListHeadItem::headWidget()
{
    ensureContent();
    return m_headWidget;
}

QLabel* CListHeadItem::nameLabel()
{
    ensureContent();
    return m_nameLabel;
}

void CListHeadItem::setTextColor(const QColor& color)
{
    ensureContent();
    if (m_nameLabel) {
        CStyleManager(m_nameLabel).setTextColor(color);
    }
}

void CListHeadItem::setTextFontSize(int px)
{
    ensureContent();
    if (m_nameLabel) {
        CStyleManager(m_nameLabel).setFontSize(px);
    }
}

void CListHeadItem::setHeadSize(int width, int height)
{
    ensureContent();
    if (m_headWidget) {
        m_headWidget->setHeadSize(width, height);
    }
}

void CListHeadItem::setHeadImage(const QString& path, bool masked)
{
    if (!isContentBuilt() && hasNameLabel()) {
        m_pendingHeadPath = path;
        m_pendingHeadMasked = masked;
        m_hasPendingHead = true;
        return;
    }
    if (!m_headWidget) {
        return;
    }
    if (masked) {
        m_headWidget->setHead(path, QString::fromLatin1(kMaskPath), m_headWidget->size());
    } else {
        m_headWidget->setImagePath(path);
    }
}

void CListHeadItem::setAvatar(const QString& id, int kind)
{
    m_avatarId = id;
    m_avatarKind = kind;
    if (m_headWidget) {
        if (CHeadWidgetManagerEx* registry = CHeadWidgetManagerEx::instanceEx()) {
            registry->setHead(m_headWidget, id, kind);
        }
    }
}

void CListHeadItem::applyHeadState()
{
    if (m_nameLabel && !storedText().isEmpty()) {
        setText(storedText());
    }
    if (m_avatarKind >= 0) {
        setAvatar(m_avatarId, m_avatarKind);
    }
    if (m_hasPendingHead && m_headWidget) {
        m_hasPendingHead = false;
        if (m_pendingHeadMasked) {
            m_headWidget->setHead(m_pendingHeadPath, QString::fromLatin1(kMaskPath), m_headWidget->size());
        } else {
            m_headWidget->setImagePath(m_pendingHeadPath);
        }
    }
}

QString CListHeadItem::headImagePath()
{
    if (m_hasPendingHead) {
        return m_pendingHeadPath;
    }
    return m_headWidget ? m_headWidget->imagePath() : QString();
}

void CListHeadItem::setSpaceWidth(int px)
{
    ensureContent();
    if (m_gapWidget) {
        m_gapWidget->setFixedWidth(px);
    }
}

void CListHeadItem::copyFrom(CCommonListItem* other)
{
    CCommonListItem::copyFrom(other);
    if (!other || !other->inherits(metaObject()->className())) {
        return;
    }
    auto* source = static_cast<CListHeadItem*>(other);
    setText(source->text());
    setHeadImage(source->headImagePath(), true);
}
