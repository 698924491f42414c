#include "extras/windows/BaseAboutWin.h"

#include "extras/windows/WindowParts.h"
#include "foundation/gui/WindowHelpers.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/Widget.h"

#include <QIcon>
#include <QVBoxLayout>

CBaseAboutWin::CBaseAboutWin(QWidget* parent)
    : CFrame(parent)
{
    setAccessibleName(QString::fromLatin1(kWindowName));
    setFixedSize(330, 443);
    setWindowIcon(QIcon(QStringLiteral("://Image/public/logo_desk.ico")));
    setResizeDisabled(true);
    setDragRect(QRect(0, 0, 330, 330));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* inner = new CWidget(this);
    outer->addWidget(inner);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(extras_windows::makeTitleRow(this, inner, 40, m_titleLabel));
    m_titleLabel->setText(QStringLiteral("关于"));
    column->addSpacing(60);
    m_logo = new CWidget(inner);
    m_logo->setFixedSize(90, 90);
    column->addWidget(m_logo, 0, Qt::AlignHCenter);
    column->addSpacing(67);
    m_nameLabel = new CLabelEx(1);
    m_nameLabel->setParent(inner);
    m_nameLabel->setFixedHeight(20);
    column->addWidget(m_nameLabel, 0, Qt::AlignHCenter);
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

void CBaseAboutWin::fillFromSkin(const QString& runningVersion, QWidget* anchor)
{
    CSkinManager* skins = CSkinManager::instance();
    const QString project = skins ? skins->projectName() : QString();
    setTitle(QStringLiteral("关于") + project);
    if (skins) {
        setLogo(skins->logoIconPath());
        setOrganisationText(skins->companyName());
        setCopyright(skins->copyRight());
    }
    setNameText(project + runningVersion);
    if (anchor)
        centerWindow(this, anchor);
}

void CBaseAboutWin::setTitle(const QString& text)
{
    if (!m_titleLabel)
        return;
    m_titleLabel->setText(text);
    setWindowTitle(text);
}

void CBaseAboutWin::setLogo(const QString& imagePath)
{
    if (!m_logo)
        return;
    CStyleManager look(m_logo);
    look.setBackgroundImage(imagePath);
}

void CBaseAboutWin::setNameText(const QString& text)
{
    if (m_nameLabel)
        m_nameLabel->setText(text);
}

void CBaseAboutWin::setOrganisationText(const QString& text)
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
    CStyleManager::setBorderSize(1);
    CStyleManager::setRadius(2);
    CSkinManager* skins = CSkinManager::instance();
    if (!skins)
        return;
    const QString family = QString::fromLatin1(extras_windows::kFontFamily);
    skins->setGroup(QStringLiteral("public"));
    CStyleManager::setBorderColor(QColor(skins->value(QStringLiteral("SubWindowBorderColor"))));
    skins->setGroup(QStringLiteral("CBaseAboutWin"));
    CStyleManager::setBackgroundColor(QColor(skins->value(QStringLiteral("NorBkcolor"), QStringLiteral("#ffffffff"))));

    CStyleManager look(m_titleLabel);
    look.setFontFamily(family);
    look.setFontSize(12);
    look.setTextColor(QColor(skins->value(QStringLiteral("FontColor"))));
    look.attach(m_nameLabel);
    look.setFontFamily(family);
    look.setFontSize(18);
    look.setTextColor(QColor(skins->value(QStringLiteral("NameFontColor"))));
    for (QLabel* label : {m_organisationLabel, m_copyrightLabel}) {
        look.attach(label);
        look.setFontFamily(family);
        look.setFontSize(12);
        look.setTextColor(QColor(skins->value(QStringLiteral("TitleFontColor"))));
    }
}
