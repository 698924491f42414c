/*
 * Builds a fixed-size about window and fills it from the skin. The header part creates the title,
 * logo and name widgets along with the column; the constructor keeps pointers to them and adds the
 * two text lines below. fillFromSkin() sends its texts through the public setters, while
 * loadSkin() applies only fonts and colours.
 */
#include "extras/windows/BaseAboutWin.h"
#include "ui/kit/FrameHelpers.h"

#include "extras/windows/WindowParts.h"
#include "foundation/gui/WindowHelpers.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/Widget.h"

#include <QIcon>
#include <QVBoxLayout>

CBaseAboutWin::CBaseAboutWin(QWidget* parent)
    : CFrame(parent)
    , m_header(this, extras_windows::HeaderLook{40, 60, 67, 12, "NameFontColor", 1}, QStringLiteral("关于"))
{
    setWindowKey(this, QString::fromLatin1(kWindowName));
    setFixedSize(330, 443);
    setWindowIcon(QIcon(QStringLiteral("://Image/public/logo_desk.ico")));
    setResizeDisabled(true);
    // Covers the full width but only the upper 330 of the window's 443 pixels.
    setDragRect(QRect(0, 0, 330, 330));

    // These widgets already exist, because m_header was built in the initialiser list.
    QWidget* inner = m_header.inner();
    QVBoxLayout* column = m_header.column();
    m_titleLabel = m_header.titleLabel();
    m_logo = m_header.logo();
    m_nameLabel = m_header.nameLabel();
    column->addSpacing(91);
    m_copyrightLabel = new CLabelEx(1);
    m_copyrightLabel->setParent(inner);
    column->addWidget(m_copyrightLabel, 0, Qt::AlignHCenter);
    m_organisationLabel = new CLabelEx(1);
    m_organisationLabel->setParent(inner);
    column->addWidget(m_organisationLabel, 0, Qt::AlignHCenter);
    column->addStretch();

    setRoundMask(true);
    initShadow(inner);
}

// Without a skin manager the product name is empty: the title is the bare prefix, the version line
// is the version alone, and the logo and both lower lines stay unchanged. Without an anchor the
// window is not moved.
void CBaseAboutWin::fillFromSkin(const QString& runningVersion, QWidget* anchor)
{
    CSkinManager* skins = CSkinManager::instance();
    const QString project = skins ? skins->projectName() : QString();
    setTitle(QStringLiteral("关于") + project);
    if (skins) {
        setLogo(skins->logoIconPath());
        setCompanyText(skins->companyName() + QStringLiteral(" 版权所有"));
        setCopyright(skins->copyRight());
    }
    // Joined without a separator: product "Demo" and version "2.1" give "Demo2.1".
    setVersionText(project + runningVersion);
    if (anchor)
        centerWindow(this, anchor);
}

// Keeps the label and the window title the same; without a label neither changes.
void CBaseAboutWin::setTitle(const QString& text)
{
    if (!m_titleLabel)
        return;
    m_titleLabel->setText(text);
    setWindowTitle(text);
}

void CBaseAboutWin::setLogo(const QString& imagePath)
{
    m_header.setLogo(imagePath);
}

void CBaseAboutWin::setNameText(const QString& text)
{
    if (m_nameLabel)
        m_nameLabel->setText(text);
}

void CBaseAboutWin::setCompanyText(const QString& text)
{
    if (m_organisationLabel)
        m_organisationLabel->setText(text);
}

void CBaseAboutWin::setCopyright(const QString& text)
{
    if (m_copyrightLabel)
        m_copyrightLabel->setText(text);
}

void CBaseAboutWin::loadSkin()
{
    // Comes first: the colour lookup below sets no skin group of its own and so depends on the one
    // in force after this call.
    m_header.loadSkin(QStringLiteral("CBaseAboutWin"));
    CSkinManager* skins = CSkinManager::instance();
    if (!skins)
        return;
    // One style object serves both labels; each attach() moves it to the next label before the
    // settings are made.
    CStyleManager look;
    for (QLabel* label : {m_organisationLabel, m_copyrightLabel}) {
        look.attach(label);
        look.setFontFamily(QString::fromLatin1(extras_windows::kFontFamily));
        look.setFontSize(12);
        look.setTextColor(QColor(skins->value(QStringLiteral("TitleFontColor"))));
    }
}
