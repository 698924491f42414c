#pragma once

#include "network/UIObserverManager.h"
#include "ui/kit/Frame.h"

#include <QHash>

class CLabelEx;
class CPushButton;
class CTabWidget;
class CUser;
class QLabel;

// The profile card: a user's picture, name and signature, contact fields,
// one tab per organisation, and the actions add friend, pin and send. It
// closes once the cursor has left it.
class CPersonalDataWin : public CFrame
{
    Q_OBJECT

public:
    explicit CPersonalDataWin(QWidget* parent = nullptr);

    QString userId() const { return m_userId; }
    void startHideTimer(int ms);
    int hideTimerId() const { return m_hideTimer; }

    // The value label of a field key ("Mobile", "DepartmentName"...; letter
    // case ignored), its caption and its row.
    CLabelEx* value(const QString& key) const;
    QLabel* caption(const QString& key) const;
    QWidget* fieldRow(const QString& key) const;
    CLabelEx* nameLabel() const { return m_name; }
    CLabelEx* signatureLabel() const { return m_signature; }
    CPushButton* addButton() const { return m_addBtn; }
    CPushButton* topButton() const { return m_topBtn; }
    CPushButton* sendButton() const { return m_sendBtn; }
    CTabWidget* unitTabs() const { return m_tabs; }
    QWidget* topArea() const { return m_topArea; }

    void applyFieldConfig();
    void loadSkin() override;

signals:
    void SendClicked();
    void TopClicked();
    void AddClicked();

public slots:
    virtual void sClicked() { emit SendClicked(); }
    virtual void tClicked() { emit TopClicked(); }
    virtual void aClicked() { emit AddClicked(); }
    virtual void onCorpTabClicked(const QString&) {}

protected:
    void timerEvent(QTimerEvent* event) override;
    void setTopPicture(const QImage& image);

    struct Field
    {
        QWidget* row = nullptr;
        QLabel* caption = nullptr;
        CLabelEx* value = nullptr;
    };
    QHash<QString, Field> m_fields; // lower-case key
    QString m_userId;
    int m_hideTimer = 0;
    QWidget* m_topArea = nullptr;
    QLabel* m_picture = nullptr;
    CLabelEx* m_name = nullptr;
    CLabelEx* m_signature = nullptr;
    CPushButton* m_addBtn = nullptr;
    CPushButton* m_topBtn = nullptr;
    CPushButton* m_sendBtn = nullptr;
    CTabWidget* m_tabs = nullptr;
    QWidget* m_body = nullptr;
};

class CPersonalDataWinEx : public CPersonalDataWin, public CUIObservable
{
    Q_OBJECT

public:
    explicit CPersonalDataWinEx(QWidget* parent = nullptr);

    // Either an id (the user is read from the store and asked of the
    // server) or a record.
    void setUser(const QString& userId, const CUser* user);

    // Opens the card of a user at the cursor, unless it is open already.
    static CPersonalDataWinEx* showFor(const QString& userId, QWidget* parent);

    void show() override;
    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                CDataBase* payload) override;

public slots:
    void onCorpTabClicked(const QString& id) override;
    void onSendClicked();
    void onTopClicked();
    void onAddClicked();

private:
    // "加为好友" for someone who may be added and is not a friend yet.
    void updateAddButton();
    bool m_mayAdd = false;
};
