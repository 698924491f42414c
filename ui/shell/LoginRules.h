#pragma once

#include <QString>

// The decisions of the login windows, kept apart from the widgets so that
// tables can test them.

// The text shown under "登录失败" for the four inputs of the login window, or
// "" when they may be used. Empty name or password, then empty server or
// port (that message wins when both apply), then a port that is no number
// from 1 to 65535.
QString loginInputProblem(const QString& userName, const QString& password, const QString& address,
    const QString& port);

// The port typed in the server face: a decimal number from 1 to 65535
// (surrounding blanks allowed). Anything else is refused and never stored.
bool parsePort(const QString& text, int& port);
extern const char* const kBadPortText;

// What a key does in the login window.
enum class LoginKeyAction
{
    Ignore,
    ReturnLogin, // slide the server face out
    ClickLogin,  // press the login button
    Close,       // close the window
};
LoginKeyAction loginKeyAction(int key, bool configFaceShown, bool focusInServerBox);

// A token given as "${token}" loses the markers; any other text is kept.
QString unwrapToken(const QString& text);

// How the login window starts on its first show.
enum class AutoLoginRoad
{
    None,              // nothing: the user acts (or the identity picker opens)
    IdentityLogin,     // single sign-on with the one identity of the USB key
    TokenLogin,        // the token login with the start text
    RememberedAccount, // fill the boxes from the newest remembered account
};

struct AutoLoginFacts
{
    bool keyLogin = false;   // the deployment logs in with the USB key
    int identities = 0;      // identities read from the key
    bool logoutMode = false; // the window opened after a logout
    QString project;         // the configured customer project
    bool hasRemembered = false;
    bool newestAuto = false; // the newest remembered account logs in automatically
    QString newestName;
    QString newestPassword;
};

struct AutoLoginChoice
{
    AutoLoginRoad road = AutoLoginRoad::None;
    bool clickLogin = false; // with RememberedAccount: press the login button
};

// After a logout the remembered account only fills the boxes: the user has
// just left and is not logged straight back in.
AutoLoginChoice chooseAutoLogin(const AutoLoginFacts& facts);
