#pragma once

#include <QString>

class QWidget;

// What the file helpers need to ask the user: the message box and the
// platform's save-file dialog. The widget kit installs its skinned message
// box at start-up; tests install a scripted stand-in.
class IUserDialogs
{
public:
    virtual ~IUserDialogs() = default;

    // True only when the user pressed OK.
    virtual bool showMessage(const QString& title, const QString& text, QWidget* parent, bool normalWindow,
                             bool showCancel, bool showOk, const QString& okText, const QString& cancelText) = 0;
    // Tells the user in an OK-only box and returns at once, without a modal
    // loop: for what is told from a notification, a timer or a reply, whose
    // handler must not wait for the user. The box goes when closed, or with
    // its parent. The plain form is a Qt message box that is not modal.
    virtual void showNotice(const QString& title, const QString& text, QWidget* parent);
    // The chosen path, or the empty text when the user cancelled. `suffix`
    // is the file type the dialog offers ("pdf"), without dot.
    virtual QString getSaveFileName(QWidget* parent, const QString& title, const QString& proposedPath,
                                    const QString& suffix) = 0;
};

// The dialogs the helpers use: the installed ones, or plain Qt dialogs.
IUserDialogs& userDialogs();
// Installs dialogs; nullptr restores the plain ones. The caller keeps them alive.
void setUserDialogs(IUserDialogs* dialogs);
