/*
 * Serves skin values from one ini file and tells the registered loaders when another file is
 * opened. A reader first selects a section with setGroup() and then asks for keys; that section is
 * shared by all readers, so another setGroup() in between changes what the next read sees. One
 * mutex guards the settings, the section, the image root and the registry. It is not recursive, so
 * no method may call another locking method while it holds the lock.
 */
#include "ui/kit/SkinManager.h"

#include "ui/kit/BubbleImages.h"
#include "ui/kit/IniFile.h"
#include "ui/kit/Skin.h"
#include "ui/kit/UserUIConfig.h"

#include <QFile>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QVariant>

namespace {

CSkinManager* g_skinManager = nullptr;

const char* const kProjectName = "projectName";
const char* const kCompanyName = "companyName";
const char* const kCopyRight = "copyRight";

} // namespace

CSkinManager::CSkinManager(const QString& skinFilePath, QObject* parent) : QObject(parent)
{
    // The first manager made becomes the process-wide one; a later one takes over only through
    // setInstance().
    if (!g_skinManager) {
        g_skinManager = this;
    }
    openSkinFile(skinFilePath);
    m_userUIConfig = std::make_unique<CUserUIConfig>();
}

CSkinManager::~CSkinManager()
{
    if (m_userUIConfig) {
        m_userUIConfig->save();
    }
    {
        QMutexLocker lock(&m_mutex);
        m_skins.clear();
        m_settings.reset();
    }
    // Loaders that are destroyed after this find no instance and skip their unregistering. A
    // manager that is not the current one leaves the pointer alone.
    if (g_skinManager == this) {
        g_skinManager = nullptr;
    }
}

CSkinManager* CSkinManager::instance()
{
    return g_skinManager;
}

void CSkinManager::setInstance(CSkinManager* manager)
{
    g_skinManager = manager;
}

// On an empty or missing path it returns false and keeps the skin that was open. On success the
// section is cleared, so each loader has to call setGroup() before it reads.
bool CSkinManager::openSkinFile(const QString& path)
{
    QList<CSkin*> skins;
    {
        QMutexLocker lock(&m_mutex);
        if (path.isEmpty() || !QFile::exists(path)) {
            return false;
        }
        auto file = std::make_unique<CIniFile>();
        file->load(path);
        m_settings = std::move(file);
        m_group.clear();
        // The pictures lie beside the ini file: "skins/blue/skin.ini" gives "skins/blue", and a
        // bare "skin.ini" gives ".".
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        m_imageRoot = slash > 0 ? path.left(slash) : QStringLiteral(".");
        // The loop works on a copy, so a loader that registers another skin does not disturb the
        // iteration.
        skins = m_skins;
    }
    // Loaders read through this manager, so the lock is released first.
    for (CSkin* skin : skins) {
        skin->loadSkin();
    }
    m_bubbleDir = imageDir() + QStringLiteral("/SessionView/bubble/");
    // Dropping the pieces makes the next request read them from the new folder. It also ends the
    // life of pointers handed out before, so callers must ask again after a skin change.
    m_leftBubble.reset();
    m_rightBubble.reset();
    return true;
}

// Fills the given slot on the first request and returns the same object afterwards. The slots are
// mutable, which lets the const getters load late.
const CBubbleImages* CSkinManager::bubble(std::unique_ptr<CBubbleImages>& images, const QString& side) const
{
    if (!images && !m_bubbleDir.isEmpty()) {
        images = std::make_unique<CBubbleImages>();
        images->load(m_bubbleDir + side);
    }
    return images.get();
}

void CSkinManager::setGroup(const QString& section)
{
    // Without an open file the section is not stored.
    QMutexLocker lock(&m_mutex);
    if (m_settings) {
        m_group = section;
    }
}

QString CSkinManager::value(const QString& key, const QString& defaultValue)
{
    QMutexLocker lock(&m_mutex);
    if (!m_settings || !m_settings->contains(m_group, key)) {
        // The default is trimmed as well, so both ways out give text without outer spaces.
        return defaultValue.trimmed();
    }
    return m_settings->value(m_group, key).toString().trimmed();
}

int CSkinManager::intValue(const QString& key, int defaultValue)
{
    QMutexLocker lock(&m_mutex);
    if (!m_settings || !m_settings->contains(m_group, key)) {
        return defaultValue;
    }
    return m_settings->value(m_group, key).toInt();
}

QColor CSkinManager::colourValue(const QString& key)
{
    // Takes no lock here, because value() takes it. A key that is present but empty counts as
    // absent.
    const QString text = value(key);
    return text.isEmpty() ? QColor() : QColor(text);
}

// Leaves "public" as the current section, so a caller reading its own section must select it
// again. On a scaled screen a radius above 3 becomes 5: 8 gives 5, while 3 stays 3.
int CSkinManager::winBorderRound()
{
    setGroup(QStringLiteral("public"));
    const int round = intValue(QStringLiteral("WinBorderRound"), 0);
    if (qApp && qApp->devicePixelRatio() > 1.0 && round > 3) {
        return 5;
    }
    return round;
}

QString CSkinManager::imageDir()
{
    QMutexLocker lock(&m_mutex);
    return m_imageRoot.isEmpty() ? QStringLiteral("://Image") : m_imageRoot;
}

QString CSkinManager::verticalScrollBarStyle()
{
    return QStringLiteral(
        "QScrollBar:vertical{width:7px;background:QColor(234,237,241,0);margin:0px,0px,0px,0px;}"
        "QScrollBar::add-line:vertical {height: 0px;subcontrol-position: bottom;subcontrol-origin: margin;}"
        "QScrollBar::handle:vertical {background: rgba(195, 195, 195, 100);min-height: 20px;border-radius: 3px;}"
        "QScrollBar::sub-line:vertical {height: 0px;subcontrol-position: top;subcontrol-origin: margin;}"
        "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:rgba(0,0,0,0%);border-radius:4px;}");
}

QString CSkinManager::horizontalScrollBarStyle()
{
    return QStringLiteral(
        "QScrollBar:horizontal{height:7px;background:QColor(234,237,241,0);margin:0px,0px,0px,0px;}"
        "QScrollBar::add-line:horizontal {height: 0px;subcontrol-position: right;subcontrol-origin: margin;}"
        "QScrollBar::handle:horizontal {background: rgba(195, 195, 195, 100);min-width: 20px;border-radius: 3px;}"
        "QScrollBar::sub-line:horizontal {width: 0px;subcontrol-position: left;subcontrol-origin: margin;}"
        "QScrollBar::add-page:horizontal,QScrollBar::sub-page:horizontal{background:rgba(0,0,0,0%);"
        "border-radius:4px;}");
}

QString CSkinManager::projectName() const
{
    // The names live as dynamic properties on the object; an unset one reads as empty text and
    // falls back to the default.
    const QString name = property(kProjectName).toString();
    return name.isEmpty() ? tr("Velta") : name;
}

QString CSkinManager::companyName() const
{
    return property(kCompanyName).toString();
}

QString CSkinManager::copyRight() const
{
    const QString text = property(kCopyRight).toString();
    return text.isEmpty() ? tr("Copyright © Velta。保留所有权利。") : text;
}

void CSkinManager::setProjectName(const QString& name) { setProperty(kProjectName, name); }
void CSkinManager::setCompanyName(const QString& name) { setProperty(kCompanyName, name); }
void CSkinManager::setCopyRight(const QString& text) { setProperty(kCopyRight, text); }

void CSkinManager::registerSkin(CSkin* skin)
{
    QMutexLocker lock(&m_mutex);
    m_skins.append(skin);
}

void CSkinManager::unregisterSkin(CSkin* skin)
{
    QMutexLocker lock(&m_mutex);
    // Does nothing for a loader that is not in the list, for example one registered with an
    // earlier manager.
    m_skins.removeAll(skin);
}

int CSkinManager::registeredSkinCount()
{
    QMutexLocker lock(&m_mutex);
    return m_skins.size();
}
