#pragma once

#include "ui/kit/CommonListItem.h"

#include <QColor>
#include <QImage>
#include <QSize>

class CHeadButton;
class CHeadWidget;
class QLabel;

// The base of every row that shows an avatar beside a name. Subclasses
// create the avatar, the name label and the gap widget when they build
// their content; until then the name, the picture and the avatar request
// are kept and applied once the widgets exist.
class CListHeadItem : public CCommonListItem
{
    Q_OBJECT

public:
    static constexpr const char* kMaskPath = "://Image/heads/140mask.png";

    explicit CListHeadItem(QWidget* parent = nullptr);

    void setText(const QString& text) override;
    QString text() override;
    QWidget* headWidget() override;
    void copyFrom(CCommonListItem* other) override;

    virtual void setTextColor(const QColor& color);
    virtual void setTextFontSize(int px);
    virtual void setHeadSize(int width, int height);
    virtual void setHeadImage(const QString& path, bool masked);
    // The gap between the avatar and the name; kept until the content
    // exists.
    virtual void setSpaceWidth(int px);
    virtual QLabel* nameLabel();
    QString headImagePath();

    // Asks the avatar registry for the picture of an entity (kind 0 user,
    // 1 group, 3 application) once the avatar exists, and keeps the avatar
    // registered for later pictures of that id.
    void setAvatar(const QString& id, int kind);
    // Also moves on when a newer picture of the avatar's id arrives.
    quint64 lookNumber() const override;
    void avatarDelivered(const QString& id, const QImage& picture) override;

protected:
    // Subclasses fill these in buildContent, then call applyHeadState().
    QLabel* m_nameLabel = nullptr;
    CHeadWidget* m_headWidget = nullptr;
    QWidget* m_gapWidget = nullptr;
    void applyHeadState();
    // Whether this row class builds a name label in its content.
    virtual bool hasNameLabel() const { return false; }
    // What an unbuilt row drawn from its state needs: an avatar asked for
    // by id (no picture path waiting), and that avatar on another row's
    // button, as the registry would give it. The row keeps the picture
    // until the registry has a newer one for the id.
    bool showsAvatarById() const { return m_avatarKind >= 0 && !m_hasPendingHead; }
    // The gap set by setSpaceWidth, or the fallback when none was.
    int spaceWidthOr(int fallback) const { return m_spaceWidth >= 0 ? m_spaceWidth : fallback; }
    void showKeptAvatar(CHeadButton* head);
    // Whether a look set before the content exists (the name's colour or
    // size, the avatar's size) waits to be applied: a stamp would not wear it.
    bool hasKeptLook() const { return m_hasKeptLook; }
    // Gives a fresh unbuilt row what this one shows and what its list and
    // pane set on it: id, kind, flags, height, indent, tool tip, name, gap
    // and the avatar's id (its picture comes from the registry when drawn).
    void copyShownStateTo(CListHeadItem* fresh) const;

private:
    bool keepsLookForContent() const;
    QString m_pendingHeadPath;
    bool m_pendingHeadMasked = false;
    bool m_hasPendingHead = false;
    int m_spaceWidth = -1;
    QSize m_keptHeadSize;
    QColor m_keptTextColor;
    int m_keptFontPx = -1;
    bool m_hasKeptLook = false;
    QString m_avatarId;
    int m_avatarKind = -1;
    QImage m_keptAvatar;
    QString m_keptAvatarPath;
    quint64 m_keptAvatarNumber = 0;
    bool m_keptAvatarGray = false;
    bool m_hasKeptAvatar = false;
};
