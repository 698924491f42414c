#include "foundation/gui/UserDialogs.h"

#include "foundation/gui/FileDialogs.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

// Plain Qt dialogs for a process that has not installed the skinned ones.
class CPlainUserDialogs : public IUserDialogs
{
public:
    bool showMessage(const QString& title, const QString& text, QWidget* parent, bool, bool showCancel, bool showOk,
                     const QString& okText, const QString& cancelText) override
    {
        QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, parent);
        // Texts carry file names, which are never read as markup.
        box.setTextFormat(Qt::PlainText);
        QPushButton* ok = nullptr;
        if (showOk) {
            ok = box.addButton(okText.isEmpty() ? QStringLiteral("确定") : okText, QMessageBox::AcceptRole);
        }
        if (showCancel) {
            box.addButton(cancelText.isEmpty() ? QStringLiteral("取消") : cancelText, QMessageBox::RejectRole);
        }
        box.exec();
        return ok && box.clickedButton() == ok;
    }

    QString getSaveFileName(QWidget* parent, const QString& title, const QString& proposedPath,
                            const QString& suffix) override
    {
        const QString filter = suffix.isEmpty() ? QString() : suffix + QStringLiteral(" (*.") + suffix + ')';
        // The dialog confirms a typed name that exists; the caller confirms a
        // name it completes with the suffix.
        return askFileToSave(parent, title, proposedPath, filter);
    }
};

CPlainUserDialogs g_plainDialogs;
IUserDialogs* g_dialogs = nullptr;

} // namespace

void IUserDialogs::showNotice(const QString& title, const QString& text, QWidget* parent)
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    box->addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}


IUserDialogs& userDialogs()
{
    return g_dialogs ? *g_dialogs : g_plainDialogs;
}

void setUserDialogs(IUserDialogs* dialogs)
{
    g_dialogs = dialogs;
}
