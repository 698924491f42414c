#include "extras/windows/NewVersionWin.h"
#include "ui/kit/FrameHelpers.h"

#include <QDir>

#include "foundation/DesktopShell.h"
#include "foundation/LocalEnvironment.h"
#include "foundation/Log.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/kit/MessageBox.h"
#include "ui/kit/SkinManager.h"

CNewVersionWin::CNewVersionWin(QWidget* parent)
    : CBaseNewVersionWin(parent)
{
    setWindowKey(this, QString::fromLatin1(kWindowName));
    // With an owner it is the owner's dialog, which the desktop keeps above
    // it: a plain window is not marked as anyone's on X11, and the owner,
    // raised or clicked, would come over the offer.
    if (parent)
        setWindowFlag(Qt::Dialog);
    // An offer put away until the next start, as 下次更新 does.
    setClosesOnEscape(true);
    std::wstring version;
    std::wstring notes;
    std::wstring installer;
    windowControls().extras().newestVersion(version, notes, installer);
    m_version = QString::fromStdWString(version);
    m_installerPath = QString::fromStdWString(installer);

    CSkinManager* skins = CSkinManager::instance();
    const QString project = skins ? skins->projectName() : QString();
    if (skins)
        setLogo(skins->imageDir() + QStringLiteral("/public/logo_desk.ico"));
    setNameText(project);
    setVersionText(project + m_version);
    setNotes(QString::fromStdWString(notes));
}

bool CNewVersionWin::promptsFor(const QString& version, const QString& ignoredVersion)
{
    return !version.isEmpty() && version != ignoredVersion;
}

void CNewVersionWin::onbtnIgnore()
{
    if (CLocalEnvironment* environment = windowControls().account().localEnvironment()) {
        const std::wstring version = m_version.toStdWString();
        environment->userConfig().update([&version](CUserSettings& settings) { settings.IgnoreVersion = version; });
    }
    close();
}

void CNewVersionWin::onbtnNext()
{
    close();
}

void CNewVersionWin::onbtnUpdata()
{
    const QString error = windowControls().extras().verifyUpdatePackage(m_installerPath);
    if (!error.isEmpty()) {
        CMessageBox::showMessage(QStringLiteral("提示:"), error, this, true, false, true);
        return;
    }
    // The package is for another system: hand the checked file to the
    // user in the file manager rather than run it.
    if (!openFile(m_installerPath, true)) {
        writeErrorLogQ(QStringLiteral("新版本"), QStringLiteral("the file manager did not show the package"));
        // The offer stays: the user is told where the checked package lies.
        CMessageBox::showMessage(QStringLiteral("提示:"),
                                 QStringLiteral("无法在文件管理器中显示安装包：系统中没有可以显示它的程序。安装包已通过校验，位于 %1")
                                     .arg(QDir::toNativeSeparators(m_installerPath)),
                                 this, true, false, true);
        return;
    }
    close();
}
