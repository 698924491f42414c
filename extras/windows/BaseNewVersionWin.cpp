#include "extras/windows/BaseNewVersionWin.h"

#include "extras/windows/WindowParts.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/TextEdit.h"
#include "ui/kit/Widget.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QIcon>
#include <QScrollBar>
#include <QVBoxLayout>

using extras_windows::kFontFamily;

CBaseNewVersionWin::CBaseNewVersionWin(QWidget* parent)
    : CFrame(parent)
{
    setFixedSize(486, 476);
    setWindowIcon(QIcon(QStringLiteral("://Image/public/logo_desk.ico")));
    setResizeDisabled(true);
    setWindowTitle(QStringLiteral("新版本"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* inner = new CWidget(this);
    outer->addWidget(inner);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(extras_windows::makeTitleRow(this, inner, 37, m_titleLabel));
    m_titleLabel->setText(QStringLiteral("新版本"));
    column->addSpacing(17);

    m_logo = new CWidget(inner);
    m_logo->setFixedSize(90, 90);
    column->addWidget(m_logo, 0, Qt::AlignHCenter);
    column->addSpacing(18);

    m_nameLabel = new CLabelEx(0);
    m_nameLabel->setParent(inner);
    m_nameLabel->setFixedHeight(20);
    column->addWidget(m_nameLabel, 0, Qt::AlignHCenter);
    column->addSpacing(22);

    m_splitLine = new CWidget(inner);
    m_splitLine->setFixedSize(430, 1);
    column->addWidget(m_splitLine, 0, Qt::AlignHCenter);
    column->addSpacing(13);

    m_notesBox = new QWidget(inner);
    m_notesBox->setFixedSize(390, 180);
    auto* notes = new QVBoxLayout(m_notesBox);
    notes->setContentsMargins(0, 0, 0, 0);
    notes->setSpacing(0);
    m_versionLabel = new CLabelEx(0);
    m_versionLabel->setParent(m_notesBox);
    m_versionLabel->setFixedHeight(15);
    notes->addWidget(m_versionLabel);
    notes->addSpacing(5);
    m_notesEditor = new CTextEdit;
    m_notesEditor->setParent(m_notesBox);
    m_notesEditor->setFixedSize(390, 145);
    m_notesEditor->setReadOnly(true);
    notes->addWidget(m_notesEditor);
    notes->addSpacing(5);
    notes->addStretch();
    column->addWidget(m_notesBox, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    buttons->addSpacing(18);
    m_ignoreBtn = new CPushButton(QStringLiteral("忽略该版本"), inner);
    m_nextBtn = new CPushButton(QStringLiteral("下次更新"), inner);
    m_installBtn = new CPushButton(QStringLiteral("立即安装"), inner);
    for (CPushButton* button : {m_ignoreBtn, m_nextBtn, m_installBtn})
        button->setFixedSize(138, 35);
    buttons->addWidget(m_ignoreBtn);
    buttons->addSpacing(8);
    buttons->addWidget(m_nextBtn);
    buttons->addSpacing(8);
    buttons->addWidget(m_installBtn);
    buttons->addStretch();
    column->addLayout(buttons);
    column->addStretch();

    connect(m_ignoreBtn, &QPushButton::clicked, this, &CBaseNewVersionWin::onbtnIgnore);
    connect(m_nextBtn, &QPushButton::clicked, this, &CBaseNewVersionWin::onbtnNext);
    connect(m_installBtn, &QPushButton::clicked, this, &CBaseNewVersionWin::onbtnUpdata);

    setRoundMask(true);
    initShadow(inner);
}

QPushButton* CBaseNewVersionWin::ignoreButton() const
{
    return m_ignoreBtn;
}

QPushButton* CBaseNewVersionWin::nextButton() const
{
    return m_nextBtn;
}

QPushButton* CBaseNewVersionWin::installButton() const
{
    return m_installBtn;
}

QTextEdit* CBaseNewVersionWin::notesEditor() const
{
    return m_notesEditor;
}

void CBaseNewVersionWin::setLogo(const QString& imagePath)
{
    if (!m_logo)
        return;
    CStyleManager look(m_logo);
    look.setBackgroundImage(imagePath);
}

void CBaseNewVersionWin::setNameText(const QString& text)
{
    if (m_nameLabel)
        m_nameLabel->setText(text);
}

void CBaseNewVersionWin::setVersionText(const QString& text)
{
    if (m_versionLabel)
        m_versionLabel->setText(text);
}

QString CBaseNewVersionWin::notesHtml(const QString& notes)
{
    QString body = notes;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    body.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    body.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<p style='line-height:24px;'>") + body + QStringLiteral("</p>");
}

void CBaseNewVersionWin::setNotes(const QString& notes)
{
    if (!m_notesEditor)
        return;
    // The server's text is shown as text: it is escaped before it becomes
    // the lines of the HTML.
    m_notesEditor->setPlainText(notes);
    m_notesEditor->setHtml(notesHtml(notes.toHtmlEscaped()));
}

void CBaseNewVersionWin::loadSkin()
{
    CStyleManager::setBorderSize(1);
    CStyleManager::setRadius(2);
    CSkinManager* skins = CSkinManager::instance();
    if (!skins)
        return;
    const QString family = QString::fromLatin1(kFontFamily);
    skins->setGroup(QStringLiteral("public"));
    CStyleManager::setBorderColor(QColor(skins->value(QStringLiteral("SubWindowBorderColor"))));
    skins->setGroup(QStringLiteral("CBaseNewVersionWin"));
    const QColor background(skins->value(QStringLiteral("NorBkcolor"), QStringLiteral("#ffffffff")));
    const QColor fontColor(skins->value(QStringLiteral("FontColor")));
    CStyleManager::setBackgroundColor(background);

    CStyleManager look(m_nameLabel);
    look.setFontFamily(family);
    look.setFontSize(18);
    look.setTextColor(fontColor);
    look.attach(m_titleLabel);
    look.setFontFamily(family);
    look.setFontSize(13);
    look.setTextColor(fontColor);
    look.attach(m_splitLine);
    look.setBackgroundColor(QColor(skins->value(QStringLiteral("SplitLineColor"))));
    look.attach(m_versionLabel);
    look.setFontFamily(family);
    look.setFontSize(14);
    look.setTextColor(QColor(skins->value(QStringLiteral("VersionFontColor"))));
    look.attach(m_notesEditor);
    look.setBackgroundColor(background);
    look.setBorderSize(0);
    look.setFontFamily(family);
    look.setFontSize(12);
    look.setTextColor(fontColor);
    m_notesEditor->verticalScrollBar()->setStyleSheet(CSkinManager::verticalScrollBarStyle());

    skins->setGroup(QStringLiteral("ButtonCommonAttribute"));
    const std::pair<QPushButton*, QString> buttons[] = {{m_installBtn, QStringLiteral("_Confirm")},
        {m_ignoreBtn, QStringLiteral("_Cancel")}, {m_nextBtn, QStringLiteral("_Cancel")}};
    for (const auto& [button, suffix] : buttons) {
        const auto color = [&](const QString& key) { return QColor(skins->value(key + suffix)); };
        look.attach(button);
        look.setFontFamily(family);
        look.setFontSize(16);
        look.setRadius(2);
        look.setBackgroundColor(color(QStringLiteral("NorBkcolor")));
        look.setHoverBackgroundColor(color(QStringLiteral("HotBkcolor")));
        look.setPressedBackgroundColor(color(QStringLiteral("PressDownbkcolor")));
        if (suffix == QStringLiteral("_Confirm")) {
            look.setTextColor(color(QStringLiteral("NorTextColor")));
            look.setBorderSize(0);
        } else {
            look.setBorderSize(1);
            look.setBorderColor(color(QStringLiteral("BorderColor")));
        }
    }
}

void CBaseNewVersionWin::onbtnIgnore()
{
    qDebug() << "忽略";
}

void CBaseNewVersionWin::onbtnNext()
{
    qDebug() << "下次更新";
}

void CBaseNewVersionWin::onbtnUpdata()
{
    qDebug() << "立刻升级";
}
