#pragma once

#include "network/UIObserverManager.h"
#include "ui/chat/BaseSearchGroupMemberWin.h"

#include <QPointer>

class CGroupMember;
class CMsgTextEdit;

// The mention picker of a group chat: follows the editor's "@" mode, asks
// the controller for matching members at every key and lists them right
// above the text cursor; arrows move, Return or a click inserts the name.
class CSearchGroupMemberWin : public CBaseSearchGroupMemberWin, public CUIObservable
{
    Q_OBJECT

public:
    CSearchGroupMemberWin(const QString& sessionId, QWidget* parent);
    ~CSearchGroupMemberWin() override;

    void setTextEdit(CMsgTextEdit* edit);
    void setFocusAnchor(QWidget* anchor) { m_focusAnchor = anchor; }
    void showMembers(const std::vector<CGroupMember*>* members);
    void showPopup(bool show);

    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                CDataBase* payload) override;

public slots:
    void onAtKeyChanged(const QString& key);
    void onAtKeyStatusChanged(bool on);
    void onClickItem(CCommonListItem* item) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QObject* object);
    QString sessionId() const;
    // The editor while it is one: null once it is gone or its destruction
    // has passed its own destructor.
    CMsgTextEdit* textEdit() const;

    // Held as a QObject: the editor is still watched while QWidget's
    // destructor runs, when it is no longer a CMsgTextEdit to cast to.
    QPointer<QObject> m_textEdit;
    QPointer<QWidget> m_focusAnchor;
    QPointer<QWidget> m_mainWindow;
};
