#pragma once

#include "ui/kit/WndBaseZu.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QString>

class CCheckBox;
class CGifControl;
class CLoginEditBox;
class CPushButton;
class QLabel;
class CHeadWidget;
class CPictureButton;
class QToolButton;

// The widget half of every login window: 290 x 420, frameless, with a login
// face (logo, avatar, name and password, login button, automatic login and
// two links) and a server face (address and port) that slides in over it.
// It validates the inputs when the login button is pressed, switches between
// the idle and the logging-in look, and records whether the window was
// closed and whether the login succeeded, which the start-up loop reads.
class CBaseLoginWnd : public CWndBaseZu
{
    Q_OBJECT

public:
    static constexpr int kWidth = 290;
    static constexpr int kHeight = 420;
    static constexpr int kSlideMs = 300;

    explicit CBaseLoginWnd(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    QString userName() const;
    QString password() const;
    QString address() const;
    QString port() const;
    void setUserName(const QString& text);
    void setPassword(const QString& text);
    void setAddress(const QString& text);
    void setPort(const QString& text);
    bool isAutoLogin() const;
    void setAutoLogin(bool on);

    void setForgetHidden(bool hidden);
    void setRegisterHidden(bool hidden);
    void setLoginButtonHidden(bool hidden);
    void setAutoLoginHidden(bool hidden);
    void setUserNameHidden(bool hidden);
    void setPasswordHidden(bool hidden);

    // Clicks the login button as the user would.
    void clickLogin();
    CPushButton* loginButton() const { return m_loginButton; }
    CHeadWidget* getHeadButton() const { return m_headButton; }
    // Shows a picture in the avatar button, cut to a circle.
    void setHeadImage(const QString& path);

    // Records the outcome; a success closes the window.
    void finishLogin(bool ok);
    bool isClosed() const { return m_closed; }
    bool isSucceeded() const { return m_succeeded; }
    bool isLoggingIn() const { return m_loggingIn; }
    bool isConfigState() const;

    CLoginEditBox* userNameBox() const { return m_userNameBox; }
    CLoginEditBox* passwordBox() const { return m_passwordBox; }
    // The server face's boxes (the face is made by the first call).
    CLoginEditBox* addressBox() const;
    CLoginEditBox* portBox() const;
    QToolButton* configButton() const { return m_configButton; }
    CCheckBox* autoLoginBox() const { return m_autoLoginBox; }
    CPushButton* forgetButton() const { return m_forgetButton; }
    CPushButton* registerButton() const { return m_registerButton; }
    QLabel* separatorLabel() const { return m_separatorLabel; }
    QLabel* loggingLabel() const { return m_loggingLabel; }
    CGifControl* loadingGif() const { return m_loadingGif; }
    // The server face, slid in by the settings button; made when first
    // needed (that button, or this call), not for the window's first frame.
    QWidget* configFace() const;
    QPropertyAnimation* slideAnimation() const { return m_slideAnimation; }

    // How a message box ("登录失败" and the like) is shown. One that answers
    // the user's own click or key is modal to the login window and runs its
    // own loop, so that pressing again cannot stack boxes; one told from a
    // notification, a timer or a reply returns at once without a loop, so
    // that the window's later notifications (the login that succeeds) are
    // not held until it closes. Tests replace the presenter to record the
    // boxes instead of showing them.
    enum class BoxMode
    {
        Answer,
        Notice,
    };
    using MessagePresenter = void (*)(const QString& title, const QString& text, QWidget* parent, BoxMode mode);
    static void setMessagePresenter(MessagePresenter presenter);
    // Tells without a modal loop.
    static void showMessage(const QString& title, const QString& text, QWidget* parent);
    // Answers the user's own click or key: modal to this window.
    void answerUser(const QString& title, const QString& text);

    // The look of the login windows' wide buttons from the skin: the login
    // colours, or the cancel colours (the logging-in look, the picker's
    // cancel button).
    static void applyWideButtonLook(CPushButton* button, bool cancel);

public slots:
    virtual void setLoginState(bool loggingIn);
    virtual void onReturnLogin(bool checked = false);
    virtual bool onLoginBtnCliced(bool checked = false);
    virtual void onConfigBtnClicked(bool checked = false);
    virtual void onForgetBtnClicked(bool checked = false);
    virtual void onRegisteBtnClicked(bool checked = false);
    virtual void onAutoLoginStateChanged(int state);
    virtual void onUserNamEdited(const QString& text);
    virtual void onUserNameIconClicked();

    // Made as a window the raster engine alone draws (createWindowWithoutGl):
    // nothing in a login window draws with GL (the single-sign-on page is a
    // window of its own), so its first frame never waits for the GL stack.
    void setVisible(bool visible) override;

protected:
    // Whether the button may act: while a login runs it cancels; otherwise
    // what is typed must do for a login, and the user is told why not.
    bool acceptsLoginInput();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Reads the window's icon once it is due and no login runs.
    void readIconWhenIdle();
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    static QString imagePath(const QString& relative);

private:
    QWidget* buildLoginFace(QWidget* inner);
    QWidget* buildConfigFace(QWidget* inner);
    QWidget* buildLoginTitleBar(QWidget* parent);
    QWidget* buildConfigTitleBar(QWidget* parent);
    CPictureButton* makeCloseButton(QWidget* parent);
    void updateSeparator();
    void ensureConfigFace() const;

    bool m_loggingIn = false;
    bool m_succeeded = false;
    bool m_closed = false;
    // The login button is being pressed by the program, not by the user.
    bool m_pressedByProgram = false;
    bool m_forgetHidden = false;
    bool m_registerHidden = false;
    // The window's icon is read once its first frame is painted, when no
    // login runs (readIconWhenIdle); due: its time has come.
    bool m_iconAsked = false;
    bool m_iconDue = false;

    QWidget* m_innerWidget = nullptr;
    QWidget* m_loginFace = nullptr;
    QWidget* m_configFace = nullptr;
    QWidget* m_loginTitleBar = nullptr;
    QWidget* m_configTitleBar = nullptr;
    QToolButton* m_configButton = nullptr;
    CLoginEditBox* m_userNameBox = nullptr;
    CLoginEditBox* m_passwordBox = nullptr;
    CLoginEditBox* m_addressBox = nullptr;
    CLoginEditBox* m_portBox = nullptr;
    CPushButton* m_loginButton = nullptr;
    CCheckBox* m_autoLoginBox = nullptr;
    CPushButton* m_forgetButton = nullptr;
    CPushButton* m_registerButton = nullptr;
    QLabel* m_separatorLabel = nullptr;
    QLabel* m_loggingLabel = nullptr;
    CHeadWidget* m_headButton = nullptr;
    CGifControl* m_loadingGif = nullptr;
    QPointer<QPropertyAnimation> m_slideAnimation;
    // The server's address and port until the server face is made.
    QString m_address = QStringLiteral("127.0.0.1");
    QString m_port = QStringLiteral("8080");
};
