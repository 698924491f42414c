// The main window's system-wide keys and the screenshot it takes for itself
// and for the chat windows.

#include "ui/shell/ZUMainWin.h"

#include "foundation/FileUtil.h"
#include "foundation/LocalEnvironment.h"
#include "foundation/Log.h"
#include "foundation/gui/WindowHelpers.h"
#include "network/controller/api/IWindowControls.h"
#include "platform/GlobalShortcut.h"
#include "ui/chat/BaseSessionWin.h"
#include "ui/chat/MsgShowWin.h"
#include "ui/chat/MsgShowWinManager.h"
#include "ui/chat/MsgTextEdit.h"
#include "ui/contacts/pictures/GrabForm.h"

#include <QFileInfo>
#include <QImage>
#include <QPointer>

#include <functional>

namespace {

const char* const kZUMainWinChildWinsTag = "mainwin";
const char* const kCatchingProperty = "catchingWin";
const char* const kPictureName = "ZU_CatchTempPic.jpg";

CZUMainWin::ScreenCapture& screenCapture()
{
    static CZUMainWin::ScreenCapture capture;
    return capture;
}

// Grabs the key in a new shortcut and keeps it in place of the old one only
// when the grab worked; a failure keeps the old key.
QString takeHotKey(std::unique_ptr<CGlobalShortcut>& held, int key, int modifiers,
                   const std::function<void()>& onActivated, QObject* context)
{
    if (held && held->key() == key && held->modifiers() == modifiers)
        return QString();
    auto shortcut = std::make_unique<CGlobalShortcut>();
    // The old grab is released first, so choosing the same key again works.
    const int oldKey = held ? held->key() : 0;
    const int oldModifiers = held ? held->modifiers() : 0;
    held.reset();
    const QString failure = CZUMainWin::registerHotKey(key, modifiers, shortcut.get());
    if (!failure.isEmpty()) {
        if (oldKey != 0) {
            held = std::make_unique<CGlobalShortcut>();
            if (held->setShortcut(oldKey, oldModifiers))
                QObject::connect(held.get(), &CGlobalShortcut::activated, context, onActivated);
            else
                held.reset();
        }
        return failure;
    }
    QObject::connect(shortcut.get(), &CGlobalShortcut::activated, context, onActivated);
    held = std::move(shortcut);
    return QString();
}

} // namespace

// ---- system-wide keys --------------------------------------------------------------

QString CZUMainWin::registerHotKey(int key, int modifiers, CGlobalShortcut* shortcut)
{
    const QString failure = hotKeyFailureText(key, modifiers);
    if (modifiers == 0 || !shortcut)
        return failure;
    return shortcut->setShortcut(key, modifiers) ? QString() : failure;
}

QString CZUMainWin::setScreensHotKey(int key, int modifiers)
{
    return takeHotKey(m_screensHotKey, key, modifiers, [this] { onCatchScreen(); }, this);
}

QString CZUMainWin::setOpenMainPanelHotKey(int key, int modifiers)
{
    return takeHotKey(m_mainPanelHotKey, key, modifiers, [this] { showAndActive(); }, this);
}

void CZUMainWin::suspendGlobalHotKeys(bool suspended)
{
    const std::pair<std::unique_ptr<CGlobalShortcut>*, std::pair<int, int>*> held[] = {
        {&m_screensHotKey, &m_suspendedScreensKey}, {&m_mainPanelHotKey, &m_suspendedMainPanelKey}};
    if (suspended) {
        if (m_hotKeysSuspended++ > 0)
            return;
        for (const auto& [shortcut, kept] : held) {
            *kept = {0, 0};
            if (*shortcut && (*shortcut)->isRegistered()) {
                *kept = {(*shortcut)->key(), (*shortcut)->modifiers()};
                (*shortcut)->unsetShortcut();
            }
        }
        return;
    }
    if (m_hotKeysSuspended == 0 || --m_hotKeysSuspended > 0)
        return;
    for (const auto& [shortcut, kept] : held) {
        // The shortcut keeps its connection; only the grab comes back.
        if (*shortcut && kept->first != 0 && !(*shortcut)->setShortcut(kept->first, kept->second))
            writeLogQ(QString::fromLatin1(kZUMainWinChildWinsTag), hotKeyFailureText(kept->first, kept->second));
        *kept = {0, 0};
    }
}

// ---- screenshot --------------------------------------------------------------------

void CZUMainWin::setScreenCapture(ScreenCapture capture)
{
    screenCapture() = std::move(capture);
}

void CZUMainWin::onCatchScreen()
{
    CMsgShowWinManager* manager = CMsgShowWinManager::instance();
    catchScreen(manager ? manager->focusedSessionWin() : nullptr, nullptr);
}

QString CZUMainWin::catchScreen(QWidget* chatWin, QWidget* hideWin)
{
    if (property(kCatchingProperty).toBool())
        return QString();
    setProperty(kCatchingProperty, true);
    // The chat window may close while the person marks the picture.
    QPointer<QWidget> chat(chatWin);
    QPointer<QWidget> hidden;
    QWidget* toHide = hideWin ? hideWin : (chatWin ? chatWin->window() : this);
    CLocalEnvironment* env = windowControls().account().localEnvironment();
    const bool hideSetting = env && env->userConfig().settings().ScreensHideWindows;
    if (hideSetting && toHide && toHide->isActiveWindow()) {
        toHide->hide();
        hidden = toHide;
    }

    const QImage picture = screenCapture() ? screenCapture()(this) : CGrabForm::takeScreenshot();

    QString saved;
    if (!picture.isNull()) {
        // A new private folder of the user's own temporary folder, which the
        // next start clears; never a shared name under /tmp.
        const QString folder = createTempDir();
        const QString path = folder.isEmpty() ? QString() : folder + QLatin1String(kPictureName);
        if (!path.isEmpty() && picture.save(path, nullptr, 100)) {
            saved = path;
            // The person asked for this picture: it goes on the clipboard.
            copyImageToClipboard(path);
        } else {
            writeLogQ(QString::fromLatin1(kZUMainWinChildWinsTag), QStringLiteral("the screenshot could not be saved"));
        }
    }
    if (!saved.isEmpty() && chat && QFileInfo::exists(saved)) {
        if (auto* session = qobject_cast<CBaseSessionWin*>(chat.data())) {
            if (session->msgEdit())
                session->msgEdit()->insertImage(saved);
        }
    }
    if (hidden)
        showAndActivate(hidden);
    setProperty(kCatchingProperty, false);
    return saved;
}
