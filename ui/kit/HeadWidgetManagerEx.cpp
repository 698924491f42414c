#include "ui/kit/HeadWidgetManagerEx.h"

#include "foundation/gui/ImageHelpers.h"
#include "foundation/gui/MaskedImageCache.h"
#include "model/Group.h"
#include "model/Photo.h"
#include "model/Session.h"
#include "model/User.h"
#include "network/UiNotify.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/kit/HeadButton.h"
#include "ui/kit/SkinImageRoot.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <iterator>

namespace {

CHeadWidgetManagerEx* g_registryEx = nullptr;

QString toQ(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

// The skin's own picture for an avatar kind.
QString defaultHeadPath(int kind)
{
    const QString root = skinImageRoot();
    switch (kind) {
    case static_cast<int>(AvatarKind::Group):
        return root + QStringLiteral("/heads/group_blue.png");
    case static_cast<int>(AvatarKind::App):
        return root + QStringLiteral("/heads/app.png");
    default:
        return root + QStringLiteral("/heads/user_blue.png");
    }
}

// The skin's default pictures, decoded once per path: every row without a
// picture of its own shows one of them.
QImage defaultHeadImage(const QString& path)
{
    static QMutex mutex;
    static QHash<QString, QImage> decoded;
    QMutexLocker lock(&mutex);
    auto it = decoded.find(path);
    if (it == decoded.end()) {
        it = decoded.insert(path, readImageFile(path));
    }
    return it.value();
}

} // namespace

CHeadWidgetManagerEx::CHeadWidgetManagerEx(HeadPhotoRequest request) : m_request(std::move(request))
{
    m_clock.start();
    g_registryEx = this;
}

CHeadWidgetManagerEx::~CHeadWidgetManagerEx()
{
    if (g_registryEx == this) {
        g_registryEx = nullptr;
    }
}

CHeadWidgetManagerEx* CHeadWidgetManagerEx::instanceEx()
{
    return g_registryEx;
}

void CHeadWidgetManagerEx::maskImage(QImage& image, bool gray)
{
    image = CMaskedImageCache::maskedKeepSize(image, QString::fromLatin1(kMaskPath), gray);
}

void CHeadWidgetManagerEx::loadHeadPhoto(const QString& id, int kind, CPhoto* out, bool shown)
{
    if (!out) {
        return;
    }
    if (m_request) {
        m_request(id, kind, *out);
    } else if (shown) {
        windowControls().contacts().requestShownPhoto(id.toStdWString(), static_cast<AvatarKind>(kind), *out);
    } else {
        windowControls().contacts().requestPhoto(id.toStdWString(), static_cast<AvatarKind>(kind), *out);
    }
    // Until the core has a picture (none stored yet, no core, an unreadable
    // file) the kind's default picture shows, never an empty space.
    if (qvariant_cast<QImage>(out->image).isNull()) {
        const QString path = defaultHeadPath(kind);
        const QImage image = defaultHeadImage(path);
        if (!image.isNull()) {
            out->path = path.toStdWString();
            out->image = QVariant::fromValue(image);
        }
    }
}

void CHeadWidgetManagerEx::setHead(CHeadButton* button, const QString& id, int kind)
{
    if (!button) {
        return;
    }
    const bool gray = button->isGray();
    const QString key = QStringLiteral("%1:%2:").arg(kind).arg(gray ? 1 : 0) + id;
    const qint64 now = m_clock.elapsed();
    auto recent = m_recent.find(key);
    if (recent == m_recent.end() || now - recent->at > RecentHeadMs) {
        if (recent != m_recent.end()) {
            m_recent.erase(recent);
        }
        // Bounded, not only by time: a department of thousands scrolled
        // through gives a new id to every row, and each entry holds a whole
        // decoded picture. What is stale goes first, then the oldest.
        if (m_recent.size() >= RecentHeadLimit) {
            for (auto it = m_recent.begin(); it != m_recent.end();)
                it = now - it->at > RecentHeadMs ? m_recent.erase(it) : std::next(it);
        }
        while (m_recent.size() >= RecentHeadLimit) {
            auto oldest = m_recent.begin();
            for (auto it = m_recent.begin(); it != m_recent.end(); ++it) {
                if (it->at < oldest->at)
                    oldest = it;
            }
            m_recent.erase(oldest);
        }
        CPhoto photo;
        loadHeadPhoto(id, kind, &photo, true);
        QImage picture = qvariant_cast<QImage>(photo.image);
        QImage colour;
        if (!picture.isNull()) {
            if (gray) {
                colour = picture;
                maskImage(colour, false);
            }
            maskImage(picture, gray);
        }
        recent = m_recent.insert(key, RecentHead{picture, colour, toQ(photo.path), now});
    }
    if (recent->colour.isNull())
        button->setImage(recent->picture, recent->path);
    else
        button->setImages(recent->colour, recent->picture, recent->path);
    // A button shows one id at a time: when it is given another id (a row
    // reused, the own avatar after a new login), the old id's later pictures
    // must not reach it.
    {
        QMutexLocker lock(&m_mutex);
        keepOnlyKey(button, &id);
    }
    addWidget(button, id, id);
}

void CHeadWidgetManagerEx::setUserHead(CHeadButton* button, const CUser* user)
{
    if (user) {
        setHead(button, toQ(user->id), 0);
    }
}

void CHeadWidgetManagerEx::setGroupHead(CHeadButton* button, const CGroup* group)
{
    if (group) {
        setHead(button, toQ(group->id), 1);
    }
}

void CHeadWidgetManagerEx::setSessionHead(CHeadButton* button, const CSession* session)
{
    if (session) {
        setHead(button, toQ(session->id), session->belong == SessionGroup ? 1 : 0);
    }
}

void CHeadWidgetManagerEx::notify(int module, int subCode, const std::wstring& text, const std::wstring&,
                                  CDataBase* payload)
{
    if (module != UiNotifyModule::HeadImage || subCode != UiNotifyResult::Succeeded || !payload ||
        payload->kind != KindPhoto) {
        return;
    }
    const auto* photo = static_cast<const CPhoto*>(payload);
    // Buttons given the id from now on ask for the new picture.
    const QString id = toQ(text);
    for (auto it = m_recent.begin(); it != m_recent.end();)
        it = it.key().section(QLatin1Char(':'), 2) == id ? m_recent.erase(it) : std::next(it);
    setHeadImage(id, qvariant_cast<QImage>(photo->image));
}

void loadHeadPhoto(const QString& id, int kind, CPhoto* out)
{
    if (CHeadWidgetManagerEx* registry = CHeadWidgetManagerEx::instanceEx()) {
        registry->loadHeadPhoto(id, kind, out);
    }
}
