// The main window's side of the cloud disk's network location: opening it
// in the file manager once the cloud disk has made it, and removing it.

#include "ui/shell/ZUMainWin.h"

#include "foundation/LocalEnvironment.h"
#include "foundation/Log.h"
#include "network/controller/api/IWindowControls.h"
#include "platform/NetworkLocation.h"

#include <QFileInfo>
#include <QTimer>

namespace {

const char* const kZUMainWinShareDiskTag = "mainwin";
const char* const kCountProperty = "checkSharePahtCount";
// Set while a request the user made (the tray menu's entry) is under way:
// it ends opened, or with the user told why not.
const char* const kAskedProperty = "shareDiskAsked";
// The tries after the first one while the folder does not exist yet.
constexpr int kMostRetries = 100;

int& retryInterval()
{
    static int ms = 100;
    return ms;
}

QString cloudDiskName()
{
    return QString::fromStdWString(windowControls().files().cloudDiskName());
}

} // namespace

void CZUMainWin::setShareDiskRetryInterval(int ms)
{
    retryInterval() = ms;
}

QString CZUMainWin::networkShortcutPath() const
{
    const QString name = cloudDiskName();
    // The name comes from the server: it only ever names a folder of the
    // locations' own, never a path.
    if (!isValidLocationName(name))
        return QString();
    return networkLocation().shortcutPath(name);
}

namespace {

// The try that waits for the location; at most one at a time.
QTimer* pendingRetry(const QObject* window)
{
    for (QTimer* timer : window->findChildren<QTimer*>(QStringLiteral("shareDiskRetry"), Qt::FindDirectChildrenOnly)) {
        if (timer->isActive())
            return timer;
    }
    return nullptr;
}

} // namespace

void CZUMainWin::openShareDisk(bool force)
{
    if (!force && !m_startParam.hasCommand())
        return;
    const QString path = networkShortcutPath();
    if (path.isEmpty()) {
        writeLogQ(QString::fromLatin1(kZUMainWinShareDiskTag), QStringLiteral("cloud-disk location: the disk's name cannot be a location"));
        tellShareDiskFailure(QStringLiteral("无法打开企业微盘：企业微盘的名称不能用作位置"));
        return;
    }
    if (QFileInfo(path).isDir()) {
        // Opened now: a try still waiting would open it a second time.
        if (QTimer* pending = pendingRetry(this)) {
            pending->stop();
            pending->deleteLater();
        }
        setProperty(kCountProperty, 0);
        if (!networkLocation().open(cloudDiskName())) {
            writeLogQ(QString::fromLatin1(kZUMainWinShareDiskTag), QStringLiteral("cloud-disk location: the file manager did not start"));
            tellShareDiskFailure(QStringLiteral("无法打开企业微盘：系统中没有可以打开它的程序"));
        }
        setProperty(kAskedProperty, false);
        if (m_startParam.hasCommand())
            m_startParam.clear();
        return;
    }
    // A try already waits: it answers this request as well.
    if (pendingRetry(this))
        return;
    const int count = property(kCountProperty).toInt();
    if (count > kMostRetries) {
        tellShareDiskFailure(QStringLiteral("无法打开企业微盘：企业微盘尚未连接，请稍后再试"));
        return;
    }
    setProperty(kCountProperty, count + 1);
    auto* timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("shareDiskRetry"));
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        timer->deleteLater();
        openShareDisk(true);
    });
    timer->start(retryInterval());
}

void CZUMainWin::openShareDiskAsked()
{
    setProperty(kAskedProperty, true);
    // A new request waits its full time again.
    if (!pendingRetry(this))
        setProperty(kCountProperty, 0);
    openShareDisk(true);
}

void CZUMainWin::tellShareDiskFailure(const QString& text)
{
    if (!property(kAskedProperty).toBool())
        return;
    setProperty(kAskedProperty, false);
    // Told without a modal loop: this runs inside the main window's handler
    // of the mount notification too, and a loop there would hold back the
    // window's later notifications (badge, sound) until the box closed.
    if (messagePresenter())
        messagePresenter()(QStringLiteral("提示："), text, false);
    else
        showNoticeBox(QStringLiteral("提示："), text);
}

void CZUMainWin::deleteNetworkLocation()
{
    const QString name = cloudDiskName();
    if (!isValidLocationName(name)) {
        writeLogQ(QString::fromLatin1(kZUMainWinShareDiskTag), QStringLiteral("cloud-disk location: no valid name, nothing removed"));
        return;
    }
    if (!networkLocation().remove(name))
        writeLogQ(QString::fromLatin1(kZUMainWinShareDiskTag), QStringLiteral("cloud-disk location: it could not be removed"));
}
