#include "ui/contacts/CardParts.h"

#include "foundation/LocalEnvironment.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/kit/Frame.h"
#include "ui/kit/HeadWidget.h"
#include "ui/kit/KitFonts.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/StyleManager.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace CardParts {

QVBoxLayout* startColumn(CFrame* card)
{
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QWidget* bar = card->createTitleBar();
    card->setTitleBar(bar);
    bar->hide();
    layout->addWidget(bar);
    return layout;
}

void labelLook(QWidget* label, int pixels, bool bold, const QColor& colour)
{
    CStyleManager look(label);
    look.setFontFamily(kitFontFamily());
    look.setFontSize(pixels);
    if (bold)
        look.setFontWeight(75);
    if (colour.isValid())
        look.setTextColor(colour);
}

CHeadWidget* makeAvatar(QWidget* parent, int size)
{
    auto* avatar = new CHeadWidget(parent);
    avatar->setIconSize(QSize(size, size));
    avatar->setStyleSheet(QStringLiteral("QPushButton:focus{padding: -3;}"));
    avatar->setCursor(Qt::ArrowCursor);
    return avatar;
}

CPushButton* makeSendButton(QWidget* parent)
{
    auto* button = new CPushButton(QStringLiteral("发消息"), parent);
    button->setFixedSize(220, 35);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

ModuleConfigInfo personalCardTable()
{
    CLocalEnvironment* env = windowControls().account().localEnvironment();
    return env ? env->moduleConfig().get() : ModuleConfigInfo();
}

QHBoxLayout* makeButtonPair(QWidget* parent, CPushButton*& first, const QString& firstText, CPushButton*& second,
                            const QString& secondText, QSize size, int gap)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    first = new CPushButton(firstText, parent);
    first->setFixedSize(size);
    row->addWidget(first);
    row->addSpacing(gap);
    second = new CPushButton(secondText, parent);
    second->setFixedSize(size);
    row->addWidget(second);
    row->addStretch();
    return row;
}

} // namespace CardParts
