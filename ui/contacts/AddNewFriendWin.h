#pragma once

#include "ui/kit/Frame.h"

class CLabel;
class CPushButton;
class CWidget;
class QTextEdit;

// The add-friend dialog: the person's picture and name, and the
// verification text that goes with the request.
class CBaseAddNewFriendWin : public CFrame
{
    Q_OBJECT

public:
    explicit CBaseAddNewFriendWin(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    bool isConfirmed() const { return m_confirmed; }
    QString userId() const { return m_userId; }
    QString userName() const;
    void setAvatarImage(const QImage& image);

    QTextEdit* verificationEdit() const { return m_text; }
    CPushButton* sendButton() const { return m_sendBtn; }
    CWidget* avatar() const { return m_avatar; }

    void loadSkin() override;

public slots:
    void onOkBtnClicked();

protected:
    bool m_confirmed = false;
    QString m_userId;
    CWidget* m_avatar = nullptr;
    QTextEdit* m_text = nullptr;
    CPushButton* m_sendBtn = nullptr;
    CLabel* m_nameLabel = nullptr;
};

// Sends the friend request when the dialog closes after "发送验证". A user
// the store does not know leaves the dialog empty and "发送验证" disabled,
// so no request without a user goes out.
class CAddNewFriendWin : public CBaseAddNewFriendWin
{
    Q_OBJECT

public:
    explicit CAddNewFriendWin(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setUser(const QString& id);

    // Runs the dialog for a user modally; true when a request was sent.
    static bool run(const QString& userId, QWidget* parent);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_sent = false;
};
