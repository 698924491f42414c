#pragma once

#include "foundation/gui/UserDialogs.h"

// The file helpers' dialogs in the kit's look: the skinned message box and
// the platform's save dialog.
class CKitUserDialogs : public IUserDialogs
{
public:
    bool showMessage(const QString& title, const QString& text, QWidget* parent, bool normalWindow, bool showCancel,
                     bool showOk, const QString& okText, const QString& cancelText) override;
    void showNotice(const QString& title, const QString& text, QWidget* parent) override;
    QString getSaveFileName(QWidget* parent, const QString& title, const QString& proposedPath,
                            const QString& suffix) override;
};
