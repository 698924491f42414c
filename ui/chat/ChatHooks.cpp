/*
 * Holds the one set of replaceable functions through which chat windows reach dialogs, menus and
 * other windows. The set is built with its desktop defaults on first use, and chatHooks() hands
 * out a reference, so an entry assigned through it takes effect for every later caller.
 */
#include "ui/chat/ChatHooks.h"

#include "foundation/gui/FileDialogs.h"
#include "ui/kit/Frame.h"
#include "ui/kit/FrameHelpers.h"
#include "ui/kit/LinkOpener.h"
#include "ui/kit/MessageBox.h"

#include <QCursor>
#include <QFileDialog>
#include <QMenu>

namespace {

ChatHooks defaults()
{
    // Entries not assigned below stay empty. Calling an empty std::function throws, so callers
    // test an entry before using it.
    ChatHooks hooks;
    hooks.flashWindow = [](QWidget* window) { ::flashWindow(window); };
    hooks.stopFlashWindow = [](QWidget* window) { ::stopFlashWindow(window); };
    hooks.showMessage = [](QWidget* parent, const QString& title, const QString& text) {
        CMessageBox::showMessage(title, text, parent, true, false, true);
    };
    // exec() returns only once the menu has closed, so the caller may delete the menu afterwards.
    hooks.runMenu = [](QMenu* menu) { menu->exec(QCursor::pos()); };
    hooks.confirm = [](QWidget* parent, const QString& title, const QString& text) {
        return CMessageBox::showMessage(title, text, parent, true, true, true);
    };
    hooks.execWindow = [](CFrame* window) { window->exec(); };
    hooks.pickFiles = [](QWidget* parent, const QString& caption, const QString& filter) {
        QFileDialog dialog(parent, caption, QStringLiteral("."), filter);
        dialog.setWindowTitle(QStringLiteral("打开"));
        // ExistingFiles lets several files be picked at once, which is why the result is a list.
        dialog.setFileMode(QFileDialog::ExistingFiles);
        useProgramDates(dialog);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    };
    hooks.saveFileAs = [](QWidget* parent, const QString& caption, const QString& suggestion) {
        return ::saveFileAs(parent, caption, suggestion);
    };
    hooks.openUrl = [](const QString& url) { return openSafeLink(url); };
    return hooks;
}

ChatHooks& storage()
{
    static ChatHooks hooks = defaults();
    return hooks;
}

} // namespace

ChatHooks& chatHooks()
{
    return storage();
}

void resetChatHooks()
{
    // The whole set is replaced, so window entries filled in by the application become empty again
    // and must be set anew.
    storage() = defaults();
}

QString chatNotAvailableText()
{
    return QStringLiteral("该功能暂不可用");
}
