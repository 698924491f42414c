/*
 * Decides, from plain values and without touching a widget, what the login window accepts, what a
 * key does and how the first show begins. The functions keep no state; loginInputProblem relies on
 * parsePort, so typed and stored ports follow one rule.
 */
#include "ui/shell/LoginRules.h"

#include <Qt>

const char* const kBadPortText = "端口无效，请输入1-65535之间的数字";

QString loginInputProblem(const QString& userName, const QString& password, const QString& address,
    const QString& port)
{
    QString message;
    if (userName.isEmpty() || password.isEmpty())
        message = QStringLiteral("用户名、密码不能为空......");
    // Checked second and without an else, so that it overwrites the message about name and
    // password.
    if (address.isEmpty() || port.isEmpty())
        message = QStringLiteral("服务器、端口不能为空......");
    int value = 0;
    if (message.isEmpty() && !parsePort(port, value))
        message = QString::fromUtf8(kBadPortText);
    return message;
}

bool parsePort(const QString& text, int& port)
{
    const QString trimmed = text.trimmed();
    // Five characters hold 65535 and keep toInt far from overflow; "00080" passes as 80, "000080"
    // is refused.
    if (trimmed.isEmpty() || trimmed.size() > 5)
        return false;
    // Signs, inner blanks and digits of other scripts are refused, so "+80" fails. The caller's
    // port stays untouched on each refusal.
    for (const QChar c : trimmed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    const int value = trimmed.toInt();
    if (value < 1 || value > 65535)
        return false;
    port = value;
    return true;
}

LoginKeyAction loginKeyAction(int key, bool configFaceShown, bool focusInServerBox)
{
    switch (key) {
    case Qt::Key_Escape:
        return configFaceShown ? LoginKeyAction::ReturnLogin : LoginKeyAction::Close;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Here the focus decides, not the face shown as with Escape.
        return focusInServerBox ? LoginKeyAction::ReturnLogin : LoginKeyAction::ClickLogin;
    default:
        return LoginKeyAction::Ignore;
    }
}

QString unwrapToken(const QString& text)
{
    // "${abc}" has six characters, so mid(2, 3) gives "abc"; "${}" gives an empty text.
    if (text.size() >= 3 && text.startsWith(QLatin1String("${")) && text.endsWith(QLatin1Char('}')))
        return text.mid(2, text.size() - 3);
    return text;
}

AutoLoginChoice chooseAutoLogin(const AutoLoginFacts& facts)
{
    AutoLoginChoice choice;
    // Key login returns even when the count is not one, so neither the token nor a remembered
    // account is tried in its place.
    if (facts.keyLogin && !facts.logoutMode) {
        if (facts.identities == 1)
            choice.road = AutoLoginRoad::IdentityLogin;
        return choice;
    }
    if (facts.project == QLatin1String("QV") && !facts.logoutMode) {
        choice.road = AutoLoginRoad::TokenLogin;
        return choice;
    }
    if (facts.hasRemembered) {
        choice.road = AutoLoginRoad::RememberedAccount;
        choice.clickLogin = facts.newestAuto && !facts.newestName.isEmpty() && !facts.newestPassword.isEmpty()
            && !facts.logoutMode;
    }
    return choice;
}
