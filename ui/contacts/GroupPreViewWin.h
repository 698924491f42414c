/*
 * Declares a card that holds only display text and pictures: its owner supplies them through the
 * setters and reacts to SendClicked().
 */
#pragma once

#include "ui/kit/Frame.h"

class CHeadWidget;
class CLabel;
class QPushButton;

// The group card's widgets: avatar, name, administrators, members and
// "发消息".
class CGroupPreViewWin : public CFrame
{
    Q_OBJECT

public:
    explicit CGroupPreViewWin(QWidget* parent = nullptr);

    void setName(const QString& text);
    void setAdmins(const QString& text);
    void setMembers(const QString& text);
    QString nameText() const;
    QString adminsText() const;
    QString membersText() const;
    void setAvatarImage(const QString& path, bool masked);
    CHeadWidget* avatar() const { return m_avatar; }
    QPushButton* sendButton() const { return m_sendBtn; }
    void loadSkin() override;

signals:
    void SendClicked();

public slots:
    // Logs the click and emits SendClicked(); an override that does not call this version has to
    // emit the signal itself.
    virtual void Clicked();

private:
    CHeadWidget* m_avatar = nullptr;
    CLabel* m_name = nullptr;
    CLabel* m_admins = nullptr;
    CLabel* m_members = nullptr;
    // Kept so that loadSkin() can set the captions' font.
    QList<CLabel*> m_captions;
    QPushButton* m_sendBtn = nullptr;
    QWidget* m_top = nullptr;
    QWidget* m_body = nullptr;
};
