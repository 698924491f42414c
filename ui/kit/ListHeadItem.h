#pragma once

#include "ui/kit/CommonListItem.h"

#include <QColor>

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
    virtual void setSpaceWidth(int px);
    virtual QLabel* nameLabel();
    QString headImagePath();

    // Asks the avatar registry for the picture of an entity (kind 0 user,
    // 1 group, 3 application) once the avatar exists, and keeps the avatar
    // registered for later pictures of that id.
    void setAvatar(const QString& id, int kind);

protected:
    // Subclasses fill these in buildContent, then call applyHeadState().
    QLabel* m_nameLabel = nullptr;
    CHeadWidget* m_headWidget = nullptr;
    QWidget* m_gapWidget = nullptr;
    void applyHeadState();
    // Whether this row class builds a name label in its content.
    virtual bool hasNameLabel() const { return false; }

private:
    QString m_pendingHeadPath;
    bool m_pendingHeadMasked = false;
    bool m_hasPendingHead = false;
    QString m_avatarId;
    int m_avatarKind = -1;
};
