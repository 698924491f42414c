/*
 * Provides two centred pages for the browser host: one for an application opened in the system
 * browser, the other for when none is shown. The first opens its address while it is being
 * constructed. Its button does not open anything itself but emits a signal with the widget's "id"
 * property, so the creator must set that property and connect the signal. Both pages register the
 * picture resources before looking for a picture, and fall back to a second picture if the first
 * does not load.
 */
#include "extras/windows/DefaultBrowserWin.h"

#include "extras/windows/AppUrlPolicy.h"
#include "ui/kit/SkinManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

// Outside any namespace, as Q_INIT_RESOURCE requires.
void initAppsResources()
{
    // The initialiser of a local static runs once, so each constructor can call this function
    // freely and the registration is not repeated.
    static const bool done = [] {
        Q_INIT_RESOURCE(apps);
        return true;
    }();
    (void)done;
}

namespace {

// The name must begin with a slash, because it is appended directly to the folder: "://Image" and
// "/public/StartLogo.png" make one path.
QString imagePath(const QString& name)
{
    CSkinManager* skins = CSkinManager::instance();
    return (skins ? skins->imageDir() : QStringLiteral("://Image")) + name;
}

// Leaves the shared manager in the ButtonCommonAttribute group, so later lookups elsewhere must
// choose their group again.
QString confirmColour(const char* key, const char* fallback)
{
    CSkinManager* skins = CSkinManager::instance();
    if (!skins)
        return QString::fromLatin1(fallback);
    skins->setGroup(QStringLiteral("ButtonCommonAttribute"));
    return skins->value(QString::fromLatin1(key), QString::fromLatin1(fallback));
}

QLabel* pictureLabel(const QString& path, QWidget* parent)
{
    auto* picture = new QLabel(parent);
    const QPixmap pixmap(path);
    picture->setPixmap(pixmap);
    // An image that failed to load has no usable size, so the label is then left to size itself.
    if (!pixmap.isNull())
        picture->setFixedSize(pixmap.size());
    return picture;
}

} // namespace

CDefaultBrowserWin::CDefaultBrowserWin(const QString& url, QWidget* parent)
    : CFrame(parent)
    , m_url(url)
{
    initAppsResources();
    setObjectName(QStringLiteral("CDefaultBrowserWin"));
    // Inside another window it is a pane, not a window of its own.
    if (parent)
        setWindowFlags(Qt::WindowFlags());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* column = new QVBoxLayout;
    column->addStretch(1);
    QString picture = imagePath(QStringLiteral("/public/StartLogo.png"));
    // The picture is loaded once just to test it, since the skin's folder may not have this one.
    // If the second is unreadable too, the label stays empty.
    if (QPixmap(picture).isNull())
        picture = imagePath(QStringLiteral("/ApplicationWin/start.png"));
    column->addWidget(pictureLabel(picture, this), 0, Qt::AlignHCenter);
    m_label = new QLabel(QStringLiteral("当前应用已在默认浏览器中打开"), this);
    // Keeps markup in a text given to setText() from being interpreted: it appears as typed.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setStyleSheet(QStringLiteral("font:14px \"Microsoft YaHei\";"));
    column->addWidget(m_label, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    m_button = new QPushButton(QStringLiteral("重新打开"), this);
    m_button->setFixedSize(150, 30);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setStyleSheet(QStringLiteral("QPushButton{font:14px \"Microsoft YaHei\";color:#ffffff;border:none;"
                                           "border-radius:5px;background:%1;}QPushButton:hover{background:%2;}"
                                           "QPushButton:pressed{background:%3;}")
                                .arg(confirmColour("NorBkcolor_Confirm", "#ff3a8ee6"),
                                    confirmColour("HotBkcolor_Confirm", "#ff5ca3ee"),
                                    confirmColour("PressDownbkcolor_Confirm", "#ff2a79c9")));
    connect(m_button, &QPushButton::clicked, this, [this](bool) { onBtnClicked(); });
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    row->addStretch(1);
    row->addLayout(column);
    row->addStretch(1);

    // With an empty address nothing is opened, opened() stays false and the default text remains.
    if (!url.isEmpty()) {
        // No one can be connected to a signal during construction, so the result is stored for
        // opened() instead. The label changes only when the address is not a web address.
        m_opened = openInSystemBrowser(url);
        if (!isWebAppUrl(url))
            m_label->setText(QStringLiteral("该应用的地址不是网页地址，无法打开"));
    }
}

void CDefaultBrowserWin::setText(const QString& text)
{
    m_label->setText(text);
}

QString CDefaultBrowserWin::text() const
{
    return m_label->text();
}

void CDefaultBrowserWin::onBtnClicked()
{
    // Without an "id" property the signal carries an empty string. The stored address is not sent,
    // so the receiver has to find the application by its id.
    emit openAppByDefalutBrowser(property("id").toString());
}

CBrowserStartPage::CBrowserStartPage(QWidget* parent)
    : QWidget(parent)
{
    initAppsResources();
    setObjectName(QStringLiteral("startPage"));
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    QString picture = imagePath(QStringLiteral("/public/StartLogo.png"));
    if (QPixmap(picture).isNull())
        picture = imagePath(QStringLiteral("/ApplicationWin/start.png"));
    column->addWidget(pictureLabel(picture, this), 0, Qt::AlignHCenter);
    m_message = new QLabel(this);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setStyleSheet(QStringLiteral("font:14px \"Microsoft YaHei\";color:#888888;"));
    // Starts hidden so that the picture alone is centred until setMessage() supplies a text.
    m_message->hide();
    column->addWidget(m_message, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void CBrowserStartPage::setMessage(const QString& text)
{
    m_message->setText(text);
    // An empty text hides the label instead of leaving a blank line, which would push the picture
    // off centre.
    m_message->setVisible(!text.isEmpty());
}

QString CBrowserStartPage::message() const
{
    return m_message->text();
}
