/*
 * Builds and drives one row of a shared-files list: icon, name, time, size, owner, one action
 * button and a progress bar. The constructor has the content built at once, which the setters rely
 * on, since they use the widgets without checking them. setWorkState chooses the button and
 * whether the progress bar shows. A click only emits a signal with the row's id; the row keeps its
 * state until someone calls setWorkState again.
 */
#include "ui/kit/FileShareItemEx.h"

#include "ui/kit/HBoxLayout.h"
#include "ui/kit/Label.h"
#include "ui/kit/ProgressBar.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/VBoxLayout.h"
#include "ui/kit/Widget.h"

#include <QLabel>

// A shared-files window holds tens of rows, not thousands, and sets every
// row's texts and state at once; this row builds its widgets right away.
CFileShareItemEx::CFileShareItemEx(QWidget* parent) : CCommonListItem(parent)
{
    setItemType(ItemTypeFileShare);
    // Named with its class because a subclass does not exist yet while this constructor runs; this
    // class's init is the one that runs.
    CFileShareItemEx::init();
}

void CFileShareItemEx::init()
{
    ensureContent();
}

void CFileShareItemEx::buildContent()
{
    CSkinManager* skins = CSkinManager::instance();
    if (skins) {
        // The group is state of the shared skin manager and decides where value() looks, so it is
        // set before any key is read.
        skins->setGroup(QStringLiteral("CBaseGroupShareWin"));
    }
    {
        CStyleManager own(this);
        own.setBorderSizes(CBorderSize(0, 0, 0, 1));
        // Without a skin manager the empty string gives an invalid colour.
        own.setBorderColor(QColor(skins ? skins->value(QStringLiteral("ItemHotBkColor")) : QString()));
    }
    setItemHeight(55);
    m_icon = new CWidget;
    m_icon->setFixedSize(32, 32);
    m_nameLabel = new QLabel;
    m_nameLabel->setMinimumWidth(100);
    m_sizeLabel = new QLabel;
    m_sizeLabel->setFixedWidth(60);
    m_timeLabel = new QLabel;
    m_timeLabel->setFixedWidth(130);
    m_ownerLabel = new QLabel;
    m_ownerLabel->setFixedWidth(60);
    // File and owner names come from other members: never read them as markup.
    for (QLabel* label : {m_nameLabel, m_sizeLabel, m_timeLabel, m_ownerLabel}) {
        label->setTextFormat(Qt::PlainText);
    }
    const auto makeButton = [this](const QString& text, bool shown) {
        // The parent is given before setVisible: a widget without one would open as a window of
        // its own when shown.
        auto* button = new CPushButton(text, this);
        button->setFixedSize(60, 22);
        CStyleManager(button).setRadius(2);
        button->setVisible(shown);
        return button;
    };
    // Download alone is shown and the progress bar is hidden, the same picture setWorkState(Down)
    // gives.
    m_downButton = makeButton(tr("下载"), true);
    m_lookButton = makeButton(tr("查看文件"), false);
    m_pauseButton = makeButton(tr("暂停"), false);
    m_continueButton = makeButton(tr("上传"), false);
    m_progress = new CProgressBar(this);
    m_progress->hide();
    m_progress->setBarHeight(4);
    m_progress->setFixedHeight(8);

    auto* outer = new CVBoxLayout;
    outer->setSpacing(8);
    auto* mainRow = new CHBoxLayout;
    mainRow->setSpacing(10);
    auto* textLine = new CHBoxLayout;
    textLine->setFixedHeight(30);
    auto* detail = new CHBoxLayout;
    // The columns take 130 + 60 + 60, the one visible button 60 and the three gaps between them 30
    // each, 400 in all. A wider column or button needs a wider line.
    detail->setFixedWidth(400);
    detail->setSpacing(30);
    detail->addWidget(m_timeLabel);
    detail->addWidget(m_sizeLabel);
    detail->addWidget(m_ownerLabel);
    detail->addStretch();
    detail->addWidget(m_downButton);
    detail->addWidget(m_lookButton);
    detail->addWidget(m_pauseButton);
    detail->addWidget(m_continueButton);
    textLine->addWidget(m_nameLabel, 0, Qt::AlignLeft);
    textLine->addSpacing(15);
    textLine->addWidget(detail, 1);
    mainRow->addSpacing(10);
    mainRow->addWidget(m_icon);
    mainRow->addSpacing(10);
    mainRow->addWidget(textLine);
    mainRow->addSpacing(10);
    auto* progressLine = new CHBoxLayout;
    progressLine->setFixedHeight(8);
    progressLine->addSpacing(12);
    progressLine->addWidget(m_progress);
    progressLine->addSpacing(70);
    // The stretches on both sides centre the main row in what the progress line leaves free; that
    // line stays at the bottom.
    outer->addStretch();
    outer->addWidget(mainRow);
    outer->addStretch();
    outer->addWidget(progressLine);
    addWidget(outer);

    connect(m_downButton, &QPushButton::clicked, this, &CFileShareItemEx::onBtnFileDown);
    connect(m_lookButton, &QPushButton::clicked, this, &CFileShareItemEx::onBtnFileLook);
    connect(m_pauseButton, &QPushButton::clicked, this, &CFileShareItemEx::onBtnFilePause);
    connect(m_continueButton, &QPushButton::clicked, this, &CFileShareItemEx::onBtnFileContinue);
    // Comes last because it styles the labels and buttons made above.
    loadSkin();
}

// Can run again to take over changed skin colours. A null name label stands for content that is
// not built yet, and the call then does nothing.
void CFileShareItemEx::loadSkin()
{
    CSkinManager* skins = CSkinManager::instance();
    if (!skins || !m_nameLabel) {
        return;
    }
    // Set again on each call, since other users of the shared manager may have chosen another
    // group in between.
    skins->setGroup(QStringLiteral("CBaseGroupShareWin"));
    const auto value = [skins](const char* key) { return skins->value(QLatin1String(key)); };
    {
        CStyleManager look(m_nameLabel);
        look.setFontFamily(QStringLiteral("Microsoft YaHei"));
        look.setFontSize(12);
        look.setTextColor(QColor(value("FileNameFontColor")));
    }
    for (QLabel* label : {m_sizeLabel, m_ownerLabel, m_timeLabel}) {
        CStyleManager look(label);
        look.setFontFamily(QStringLiteral("Microsoft YaHei"));
        look.setFontSize(12);
        look.setTextColor(QColor(value("FileTimeFontColor")));
    }
    for (CPushButton* button : {m_downButton, m_lookButton, m_pauseButton, m_continueButton}) {
        CStyleManager look(button);
        look.setFontFamily(QStringLiteral("Microsoft YaHei"));
        look.setFontSize(12);
        look.setTextColor(QColor(value("DownBtnFontColor")));
        look.setBackgroundColor(QColor(value("ItemBtnBkColor")));
        look.setBorderSize(1);
        look.setBorderColor(QColor(value("DownBtnFontColor")));
    }
}

// The picture is drawn as the background of a plain 32 by 32 widget, so that widget must be built
// first.
void CFileShareItemEx::setFileIcon(const QString& path)
{
    CStyleManager(m_icon).setBackgroundImage(path, false, false, QSize(0, 0));
}

void CFileShareItemEx::setFileName(const QString& name)
{
    m_nameLabel->setText(name);
    // The label's plain text format does not cover its tool tip, where Qt would guess markup from
    // the text, so the name goes through plainToolTip.
    setToolTip(plainToolTip(name));
}

void CFileShareItemEx::setFileSize(const QString& text)
{
    m_sizeLabel->setText(text);
}

void CFileShareItemEx::setFileTime(const QString& text)
{
    m_timeLabel->setText(text);
}

void CFileShareItemEx::setOwnerName(const QString& name)
{
    m_ownerLabel->setText(name);
}

// Shows at most one button: Pause, for example, shows the pause button and the progress bar and
// hides the other three. A value matching none of the four states hides all buttons and the bar.
void CFileShareItemEx::setWorkState(int state)
{
    m_workState = state;
    m_downButton->setVisible(state == Down);
    m_lookButton->setVisible(state == Look);
    m_pauseButton->setVisible(state == Pause);
    m_continueButton->setVisible(state == Continue);
    m_progress->setVisible(state == Pause || state == Continue);
}

void CFileShareItemEx::setProgress(int percent)
{
    m_progress->setValue(percent);
}

// Overrides what setWorkState chose for the bar, and the next setWorkState overrides this in turn,
// so call it afterwards.
void CFileShareItemEx::setProgressVisible(bool visible)
{
    m_progress->setVisible(visible);
}

// Kept as a dynamic property; a row where it was never set reads as false.
void CFileShareItemEx::setUpLoadItem(bool upload)
{
    setProperty("isUpLoadItem", upload);
}

bool CFileShareItemEx::isUpLoadItem() const
{
    return property("isUpLoadItem").toBool();
}

// Also switches the progress bar, whatever the work state says; of this, setWorkState and
// setProgressVisible, the last call wins.
void CFileShareItemEx::setWorking(bool working)
{
    setProperty("isWorking", working);
    m_progress->setVisible(working);
}

bool CFileShareItemEx::isWorking() const
{
    return property("isWorking").toBool();
}

// Gives the button of the current state, or null when all are hidden. Visibility is asked relative
// to the row, so the answer also holds for a row that is scrolled away or not shown yet.
CPushButton* CFileShareItemEx::visibleButton()
{
    for (CPushButton* button : {m_continueButton, m_downButton, m_lookButton, m_pauseButton}) {
        if (button->isVisibleTo(this)) {
            return button;
        }
    }
    return nullptr;
}

// This and the next three handlers add the row's id, so one receiver can serve many rows. None of
// them changes the button or the progress.
void CFileShareItemEx::onBtnFileDown()
{
    emit sigBtnFileDown(id());
}

void CFileShareItemEx::onBtnFileLook()
{
    emit sigBtnFileLook(id());
}

void CFileShareItemEx::onBtnFilePause()
{
    emit sigBtnFilePause(id());
}

void CFileShareItemEx::onBtnFileContinue()
{
    emit sigBtnFileContinue(id());
}
