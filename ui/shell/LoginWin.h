#pragma once

#include "network/UIObserverManager.h"
#include "network/controller/api/IAccountControl.h"
#include "ui/shell/BaseLoginWnd.h"
#include "ui/shell/StartParam.h"

#include <QString>

#include <functional>
#include <list>
#include <vector>

class CSimpleHeadItem;
class QTimer;
struct CRememberedUser;

// The password login window: puts behaviour on the login window's widgets.
// A login starts from the typed or remembered account, automatically from
// the newest remembered account, from a "singleAuth" start, from a login
// token (one project) or from a USB-key identity (another project). The
// outcome arrives as the Login UI notification; success closes the window,
// failure shows the server's reason and returns to the idle look.
class CLoginWin : public CBaseLoginWnd, public CUIObservable
{
    Q_OBJECT

public:
    static constexpr int kPickerDelayMs = 200;
    static constexpr int kDropDownMaxHeight = 158;
    // The height of one row of the account and identity pickers.
    static constexpr int kPickerRowHeight = 36;

    CLoginWin(bool logoutMode, const QString& startText, QWidget* parent = nullptr,
        Qt::WindowFlags flags = Qt::WindowFlags());
    ~CLoginWin() override;

    // Keeps a copy (null empties it); "singleAuth" fills the boxes and logs in
    // when both the name and the password are there.
    void setStartParam(const StartParam* param);
    StartParam takeStartParam() const { return m_startParam; }
    bool isLogoutMode() const { return m_logoutMode; }
    // The key identities' picker opens a moment after the first show.
    bool isPickerPending() const;

    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
        CDataBase* payload) override;

public slots:
    void setLoginState(bool loggingIn) override;
    void onReturnLogin(bool checked = false) override;
    bool onLoginBtnCliced(bool checked = false) override;
    void onForgetBtnClicked(bool checked = false) override;
    void onRegisteBtnClicked(bool checked = false) override;
    void onAutoLoginStateChanged(int state) override;
    void onUserNamEdited(const QString& text) override;
    void onUserNameIconClicked() override;
    virtual void autoLoginOnFirstShow();

protected:
    void showEvent(QShowEvent* event) override;
    // The account's avatar (the grey head without an id).
    void showAvatar(const std::wstring& userId);
    // One row of a picker: its place in the list as id, the name, and the
    // avatar of the account or identity; deletable rows show a delete button.
    static CSimpleHeadItem* makePickerRow(const QString& rowId, const QString& text, const QString& headId,
        bool deletable);

private:
    void tokenLogin(const QString& text);
    void openIdentityPicker();
    // The picker's answer: the row's place in the list, or empty.
    void loginAsIdentity(const QString& chosen, const std::vector<TokenIdentity>& identities);
    void fillFromAccount(const CRememberedUser& account);
    // Stores the server of the server face when its port is valid; otherwise
    // says why (in a box of the given mode) and keeps what is stored.
    bool storeServer(BoxMode mode);
    void hideLinksForUrls(bool loggingIn);

    StartParam m_startParam;
    std::list<TokenIdentity> m_keyIdentities;
    bool m_logoutMode = false;
    QString m_startText;
    bool m_firstShowDone = false;
    QTimer* m_pickerTimer = nullptr;
    QString m_forgetUrl;
    QString m_registerUrl;
    QString m_project;
};

// The login window of this build: the password login window, or for the
// project that signs in through OpenID Connect the window the program put in
// place with setOpenIdLoginWindowFactory (that window needs the web engine,
// which the rest of the shell does not link).
CLoginWin* createLoginWindow(bool logoutMode, const QString& startText, QWidget* parent = nullptr,
    Qt::WindowFlags flags = Qt::WindowFlags());

using LoginWindowFactory = std::function<CLoginWin*(bool logoutMode, const QString& startText, QWidget* parent,
    Qt::WindowFlags flags)>;
// An empty factory takes it away again. Without one, createLoginWindow loads
// the plug-in kOpenIdPluginFile from beside the program, which puts it in
// place; when that is missing the password login window says so.
void setOpenIdLoginWindowFactory(LoginWindowFactory factory);
extern const char kOpenIdPluginFile[];
