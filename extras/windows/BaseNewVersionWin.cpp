/*
 * Lays out a fixed-size window with a version line, release notes and three buttons, and colours
 * it from the skin. A shared header object supplies the inner widget, the column and the title,
 * logo and name labels, and the constructor adds the rest to that column. Setters fill in the
 * texts, with the notes passing through escaping and notesHtml() on the way to the editor.
 * loadSkin() works on the finished widgets, so it can only run after construction. The button
 * slots are virtual and here only write to the debug log.
 */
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


// The header can take this window as its host because the CFrame base is complete before the
// members are initialised.
CBaseNewVersionWin::CBaseNewVersionWin(QWidget* parent)
    : CFrame(parent)
    , m_header(this, extras_windows::HeaderLook{37, 17, 18, 13, "FontColor", 0}, QStringLiteral("新版本"))
{
    setFixedSize(486, 476);
    setWindowIcon(QIcon(QStringLiteral("://Image/public/logo_desk.ico")));
    setResizeDisabled(true);

    QWidget* inner = m_header.inner();
    QVBoxLayout* column = m_header.column();
    m_titleLabel = m_header.titleLabel();
    m_logo = m_header.logo();
    m_nameLabel = m_header.nameLabel();
    column->addSpacing(22);

    m_splitLine = new CWidget(inner);
    m_splitLine->setFixedSize(430, 1);
    column->addWidget(m_splitLine, 0, Qt::AlignHCenter);
    column->addSpacing(13);

    m_notesBox = new QWidget(inner);
    // The fixed rows inside add up to 15 + 5 + 145 + 5 = 170, and the trailing stretch takes the
    // remaining 10 pixels. Making the editor or the label taller needs a taller box.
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
    // The row needs 18 + 3 * 138 + 2 * 8 = 448 pixels, which has to stay within the window's fixed
    // 486. The stretch at the end keeps the buttons to the left.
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

// The button getters are defined here because turning a CPushButton pointer into a QPushButton
// pointer needs the full class, which the header only forward-declares.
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
    m_header.setLogo(imagePath);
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

// The pair CR LF must be replaced first: otherwise its two characters would each become a break
// and one line end would show as two. The text goes in as it is, so the caller has to escape it
// beforehand.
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
    // Escaping comes before notesHtml(), since the other way round would escape the paragraph and
    // break tags as well. Escaping leaves line ends alone, so they are still there to be
    // converted. This call replaces the plain text set above.
    m_notesEditor->setHtml(notesHtml(notes.toHtmlEscaped()));
}

void CBaseNewVersionWin::loadSkin()
{
    // The header returns the background it used, and the notes editor gets the same colour below
    // so that it blends in.
    const QColor background = m_header.loadSkin(QStringLiteral("CBaseNewVersionWin"));
    CSkinManager* skins = CSkinManager::instance();
    if (!skins)
        return;
    const QString family = QString::fromLatin1(extras_windows::kFontFamily);
    // This lookup and those for the split line and the version label set no group of their own:
    // they read from the group current after the header's loadSkin(), so they must stay ahead of
    // the setGroup() call further down.
    const QColor fontColor(skins->value(QStringLiteral("FontColor")));

    // One style object serves all the widgets in turn. The setters concern the widget attached
    // last, so each block must follow its own attach().
    CStyleManager look(m_splitLine);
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
    // The suffix completes the skin key: the install button reads NorBkcolor_Confirm, the other
    // two NorBkcolor_Cancel.
    const std::pair<QPushButton*, QString> buttons[] = {{m_installBtn, QStringLiteral("_Confirm")},
        {m_ignoreBtn, QStringLiteral("_Cancel")}, {m_nextBtn, QStringLiteral("_Cancel")}};
    for (const auto& entry : buttons) {
        QPushButton* button = entry.first;
        const QString& suffix = entry.second;
        const auto color = [&](const QString& key) { return QColor(skins->value(key + suffix)); };
        look.attach(button);
        look.setFontFamily(family);
        look.setFontSize(16);
        look.setRadius(2);
        look.setBackgroundColor(color(QStringLiteral("NorBkcolor")));
        look.setHoverBackgroundColor(color(QStringLiteral("HotBkcolor")));
        look.setPressedBackgroundColor(color(QStringLiteral("PressDownbkcolor")));
        // The confirm button gets its own text colour and no border. The cancel buttons get a
        // one-pixel border, and their text colour is not set here.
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
