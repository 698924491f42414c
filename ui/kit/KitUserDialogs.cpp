/*
 * Passes each dialog request on to the skinned message box or the save dialog, adding only the
 * file filter for the latter.
 */
#include "ui/kit/KitUserDialogs.h"

#include "foundation/gui/FileDialogs.h"
#include "ui/kit/MessageBox.h"


bool CKitUserDialogs::showMessage(const QString& title, const QString& text, QWidget* parent, bool normalWindow,
                                  bool showCancel, bool showOk, const QString& okText, const QString& cancelText)
{
    return CMessageBox::showMessage(title, text, parent, normalWindow, showCancel, showOk, okText, cancelText);
}

void CKitUserDialogs::showNotice(const QString& title, const QString& text, QWidget* parent)
{
    CMessageBox::showNotice(title, text, parent);
}

QString CKitUserDialogs::getSaveFileName(QWidget* parent, const QString& title, const QString& proposedPath,
                                         const QString& suffix)
{
    // A suffix "png" becomes "png (*.png)". It is given without a dot, and an empty one gives an
    // empty filter.
    const QString filter = suffix.isEmpty() ? QString() : suffix + QStringLiteral(" (*.") + suffix + ')';
    return askFileToSave(parent, title, proposedPath, filter);
}
