#include "ui/shell/panes/LogoWin.h"

#include "ui/kit/SkinImageRoot.h"
#include "ui/kit/SkinManager.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

CLogoWin::CLogoWin(QWidget* parent, bool withTitleBar) : CFrame(parent)
{
    // An embedded placeholder, not a window of its own.
    setWindowFlags(Qt::WindowFlags());
    setRoundMask(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (withTitleBar) {
        QWidget* bar = createTitleBar();
        bar->hide();
        setTitleBar(bar);
        column->addWidget(bar);
    }
    column->addStretch();
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* logo = new QPushButton(this);
    logo->setObjectName(QStringLiteral("logoWidget"));
    logo->setFixedSize(100, 100);
    logo->setFocusPolicy(Qt::NoFocus);
    logo->setFlat(true);
    // The product's picture: it is called the product's name.
    if (CSkinManager* skins = CSkinManager::instance())
        logo->setAccessibleName(skins->projectName());
    row->addWidget(logo);
    row->addStretch();
    column->addLayout(row);
    column->addSpacing(47);
    column->addStretch();
    loadSkin();
}

void CLogoWin::loadSkin()
{
    auto* logo = findChild<QPushButton*>(QStringLiteral("logoWidget"));
    if (!logo)
        return;
    // Skinned when made and again at the first show: a sheet set again
    // would polish the button once more for nothing.
    const QString sheet = QStringLiteral("QPushButton#logoWidget { border: none; border-image: url(%1); }")
                              .arg(skinImageRoot() + QStringLiteral("/public/StartLogo.png"));
    if (logo->styleSheet() != sheet)
        logo->setStyleSheet(sheet);
}
