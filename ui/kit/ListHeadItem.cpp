#include "ui/kit/ListHeadItem.h"

#include "model/Photo.h"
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
    stateChanged();
    if (auto* label = qobject_cast<CLabel*>(m_nameLabel)) {
        label->setText(text);
    } else if (m_nameLabel) {
        m_nameLabel->setText(text);
    }
}

QString CListHeadItem::text()
{
    // An eliding label shows a shortened name; the row's text is the whole one.
    if (auto* label = qobject_cast<CLabel*>(m_nameLabel); label && label->elideMode() != Qt::ElideNone) {
        return label->fullText();
    }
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

// The name's colour and size and the avatar's size are kept for the content
// while the row is not built, as the gap is: a department or a group of
// hundreds dressed row by row would otherwise build every row and read every
// avatar file at once, in view or not. A row drawn from its state builds
// now, as before: its stamp knows nothing of them.
bool CListHeadItem::keepsLookForContent() const
{
    return !isContentBuilt() && !drawsFromState();
}

void CListHeadItem::setTextColor(const QColor& color)
{
    if (keepsLookForContent()) {
        m_keptTextColor = color;
        m_hasKeptLook = true;
        stateChanged();
        return;
    }
    ensureContent();
    if (m_nameLabel) {
        CStyleManager(m_nameLabel).setTextColor(color);
    }
}

void CListHeadItem::setTextFontSize(int px)
{
    if (keepsLookForContent()) {
        m_keptFontPx = px;
        m_hasKeptLook = true;
        stateChanged();
        return;
    }
    ensureContent();
    if (m_nameLabel) {
        CStyleManager(m_nameLabel).setFontSize(px);
    }
}

void CListHeadItem::setHeadSize(int width, int height)
{
    if (keepsLookForContent()) {
        m_keptHeadSize = QSize(width, height);
        m_hasKeptLook = true;
        stateChanged();
        return;
    }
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
        stateChanged();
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
    if (m_avatarId != id || m_avatarKind != kind) {
        m_hasKeptAvatar = false;
        m_keptAvatar = QImage();
    }
    m_avatarId = id;
    m_avatarKind = kind;
    stateChanged();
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
    if (m_gapWidget && m_spaceWidth >= 0) {
        m_gapWidget->setFixedWidth(m_spaceWidth);
    }
    if (m_headWidget && m_keptHeadSize.isValid()) {
        m_headWidget->setHeadSize(m_keptHeadSize.width(), m_keptHeadSize.height());
    }
    if (m_nameLabel && (m_keptTextColor.isValid() || m_keptFontPx > 0)) {
        CStyleManager look(m_nameLabel);
        if (m_keptTextColor.isValid()) {
            look.setTextColor(m_keptTextColor);
        }
        if (m_keptFontPx > 0) {
            look.setFontSize(m_keptFontPx);
        }
    }
    // The picture set by path first: a row with an avatar id shows the
    // registry's picture of that id (its own, or the default), as a row
    // built at once does, never the path's picture over it.
    if (m_hasPendingHead && m_headWidget) {
        m_hasPendingHead = false;
        if (m_pendingHeadMasked) {
            m_headWidget->setHead(m_pendingHeadPath, QString::fromLatin1(kMaskPath), m_headWidget->size());
        } else {
            m_headWidget->setImagePath(m_pendingHeadPath);
        }
    }
    if (m_avatarKind >= 0) {
        setAvatar(m_avatarId, m_avatarKind);
    }
}

quint64 CListHeadItem::lookNumber() const
{
    // Both only grow, but the picture number is the current id's: another
    // id can have a smaller one, so a sum could come back to an old value.
    // Each keeps its own half.
    return (CCommonListItem::lookNumber() << 32) ^ CHeadWidgetManager::pictureNumber(m_avatarId);
}

void CListHeadItem::showKeptAvatar(CHeadButton* head)
{
    if (!head) {
        return;
    }
    const quint64 number = CHeadWidgetManager::pictureNumber(m_avatarId);
    const bool gray = head->isGray();
    if (!m_hasKeptAvatar || m_keptAvatarNumber != number || m_keptAvatarGray != gray) {
        // As the registry gives a button its picture.
        // A picture not decoded yet comes later, as avatarDelivered.
        CPhoto photo;
        if (CHeadWidgetManagerEx* heads = CHeadWidgetManagerEx::instanceEx()) {
            heads->loadHeadPhoto(m_avatarId, m_avatarKind, &photo, true);
        }
        m_keptAvatar = qvariant_cast<QImage>(photo.image);
        if (!m_keptAvatar.isNull()) {
            CHeadWidgetManagerEx::maskImage(m_keptAvatar, gray);
        }
        m_keptAvatarPath = QString::fromStdWString(photo.path);
        m_keptAvatarGray = gray;
        m_keptAvatarNumber = number;
        m_hasKeptAvatar = true;
    }
    head->setImage(m_keptAvatar, m_keptAvatarPath);
}

void CListHeadItem::avatarDelivered(const QString& id, const QImage& picture)
{
    // Kept as the picture of the id's present number, as a button of the
    // registry gets it: asking the core again would have it fetch or compose
    // the picture again, and deliver it again, for as long as the row shows.
    if (id != m_avatarId || !m_hasKeptAvatar) {
        return;
    }
    m_keptAvatar = picture;
    if (!m_keptAvatar.isNull()) {
        CHeadWidgetManagerEx::maskImage(m_keptAvatar, m_keptAvatarGray);
    }
    m_keptAvatarPath.clear();
    m_keptAvatarNumber = CHeadWidgetManager::pictureNumber(id);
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
    // Kept for the content: building it here would build (and ask for the
    // avatar of) every row styled, in view or not.
    m_spaceWidth = px;
    stateChanged();
    if (m_gapWidget) {
        m_gapWidget->setFixedWidth(px);
    }
}

void CListHeadItem::copyShownStateTo(CListHeadItem* fresh) const
{
    fresh->setId(id());
    fresh->setItemType(itemType());
    fresh->setItemFlags(itemFlags());
    if (itemHeight() > 0) {
        fresh->setItemHeight(itemHeight());
    }
    const QVariant indent = property("spaceBoxWidth");
    if (indent.isValid()) {
        fresh->setSpaceBoxWidth(indent.toInt());
    }
    fresh->setToolTip(toolTip());
    fresh->setText(storedText());
    if (m_spaceWidth >= 0) {
        fresh->setSpaceWidth(m_spaceWidth);
    }
    if (m_avatarKind >= 0) {
        fresh->setAvatar(m_avatarId, m_avatarKind);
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
