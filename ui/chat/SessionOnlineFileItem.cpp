/*
 * Keeps what a file message is told (name, status, path, direction, state, progress) and shows it
 * on a card that is built late. The setters store their value first and touch widgets only if
 * these exist; fillParts builds the card and then replays the stored values through the same
 * setters. updateButtons picks the links from the state, the direction and, for a failed file that
 * was sent, whether the file is on disk. A click on a link ends in emitIf, which raises the
 * matching signal of the view with the row's id.
 */
#include "ui/chat/SessionOnlineFileItem.h"

#include "ui/chat/Bubble.h"
#include "ui/chat/ChatLook.h"
#include "ui/chat/ChatPanel.h"
#include "ui/chat/SessionView.h"
#include "ui/kit/FileIcons.h"
#include "ui/kit/LabelButton.h"
#include "ui/kit/ProgressBar.h"

#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

CSessionOnlineFileItem::CSessionOnlineFileItem(int direction, QWidget* parent)
    : CSessionRichItem(direction, PartsWhenShown, parent)
{
    m_type = ItemOnlineFile;
    setMinimumHeight(80);
    // The direction flag and the file path are kept as dynamic properties of the widget, not as
    // members; setReceive and setFilePath write them.
    setProperty("isReceive", false);
}

QSize CSessionOnlineFileItem::sizeHint() const
{
    // A row with its card made, or one without a view, measures itself. The cast is needed because
    // making the parts changes the object inside a const method.
    if (partsMade() || !view()) {
        const_cast<CSessionOnlineFileItem*>(this)->makeParts();
        return CSessionRichItem::sizeHint();
    }
    // The card has one size whatever it shows: a row is as big as another
    // of the same direction, sender name and strip.
    const int direction = this->direction();
    const QString name = CSessionRichItem::text();
    const QString strip = stripText();
    CSessionView* view = this->view();
    // The key names the same three things the sample below is given. Anything new that can change
    // the size of a row must go into both, or rows of different sizes would share one key.
    return view->rowSizeOfKind(QStringLiteral("file/%1/%2/%3").arg(direction).arg(name, strip), [=] {
        CSessionOnlineFileItem sample(direction, view->viewport());
        sample.hide();
        sample.setSenderName(name);
        sample.setStripText(strip);
        // With its parts made the sample takes the measuring branch of sizeHint, so it does not
        // come back here for another sample. It lives on the stack and leaves the viewport when
        // the lambda returns.
        sample.makeParts();
        sample.ensurePolished();
        return sample.sizeHint();
    });
}

void CSessionOnlineFileItem::fillParts()
{
    auto* card = new QWidget;
    // The top row, line, gap and links take 50 + 1 + 3 + 15 = 69 of the 80 pixels, which leaves 11
    // for the progress bar and the stretch.
    card->setFixedSize(250, 80);
    auto* column = new QVBoxLayout(card);
    // No margins: the bubble's border pieces frame the card, and the name
    // line has the 210 pixels beside the icon box.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* topRow = new QWidget(card);
    topRow->setFixedHeight(50);
    auto* top = new QHBoxLayout(topRow);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    auto* text = new QVBoxLayout;
    text->setSpacing(0);
    m_nameLabel = new QLabel(card);
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_nameLabel->setMaximumWidth(210);
    m_nameLabel->setContextMenuPolicy(Qt::NoContextMenu);
    ChatLook::setFont(m_nameLabel, 15, QColor(0x28, 0x28, 0x28));
    m_statusLabel = new QLabel(card);
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setMaximumWidth(210);
    m_statusLabel->setContextMenuPolicy(Qt::NoContextMenu);
    ChatLook::setFont(m_statusLabel, 12, QColor(0x88, 0x88, 0x88));
    text->addWidget(m_nameLabel);
    text->addWidget(m_statusLabel);
    top->addLayout(text, 1);
    top->addStretch();
    auto* iconBox = new CChatPanel(card);
    iconBox->setFixedSize(40, 40);
    iconBox->setFill(QColor(0x87, 0x87, 0x87), 3);
    m_iconLabel = new QLabel(iconBox);
    m_iconLabel->setContextMenuPolicy(Qt::NoContextMenu);
    iconBox->addWidget(m_iconLabel, 0, Qt::AlignCenter);
    top->addWidget(iconBox);
    column->addWidget(topRow);

    m_progress = new CProgressBar(card);
    // The percentage reads as the status above it does, a little apart
    // from the bar on both sides.
    m_progress->setTextPixelSize(12);
    m_progress->boxLayout()->setSpacing(3);
    m_progress->hide();
    column->addWidget(m_progress);
    column->addStretch();
    auto* line = new CChatPanel(card);
    line->setFixedHeight(1);
    line->setFill(QColor(0xcf, 0xdb, 0xe2), 0);
    column->addWidget(line);
    column->addSpacing(3);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->addStretch();
    auto make = [&](CLabelButton*& button, const QString& label, int width,
                    void (CSessionOnlineFileItem::*slot)()) {
        button = new CLabelButton(card);
        // Font and colour set on the label itself: a style sheet on each of
        // the seven links of every file card costs a full polish each.
        button->label()->setTextFormat(Qt::PlainText);
        ChatLook::setFont(button->label(), 12, QColor());
        button->setHoverTextColor(QColor(0x26, 0x85, 0xe3));
        button->setHoverUnderline(true);
        button->setText(label);
        button->setFixedSize(width, 15);
        connect(button, &CLabelButton::clicked, this, slot);
        buttons->addWidget(button);
    };
    // The seven widths add up to 260, more than the card's 250, so the links cannot all be shown
    // at once; updateButtons chooses among them.
    make(m_open, tr("打开"), 30, &CSessionOnlineFileItem::onOpenFileBtnClicked);
    make(m_openFolder, tr("打开文件夹"), 70, &CSessionOnlineFileItem::onOpenFolderBtnClicked);
    make(m_receive, tr("接收"), 30, &CSessionOnlineFileItem::onReceiveBtnClicked);
    // Differs from the link before it in its label only: both lead to onReceiveBtnClicked and so
    // to the same signal.
    make(m_download, tr("下载"), 30, &CSessionOnlineFileItem::onReceiveBtnClicked);
    make(m_saveAs, tr("另存为"), 40, &CSessionOnlineFileItem::onSaveBtnClicked);
    make(m_cancel, tr("取消"), 30, &CSessionOnlineFileItem::onCancelBtnClicked);
    make(m_resend, tr("重发"), 30, &CSessionOnlineFileItem::onResendBtnClicked);
    // This link is in none of the lists that updateButtons passes to its helper; it starts hidden
    // and changes only through the direct setVisible calls there.
    m_resend->hide();
    column->addLayout(buttons);

    if (m_bubble && m_bubble->contentLayout()) {
        m_bubble->setColor(QColor(0xff, 0xff, 0xff));
        m_bubble->setContentWidget(card);
    }
    // What the card was told before it was made.
    if (!m_iconFor.isNull())
        setFileIcon(m_iconFor);
    if (!m_fileText.isNull())
        setFileText(m_fileText);
    if (!m_statusText.isNull())
        setStatusText(m_statusText);
    // Comes before applyProgress because a failed state resets the progress; the bar then gets the
    // values that are left.
    updateButtons();
    applyProgress();
}

void CSessionOnlineFileItem::setFileIcon(const QString& fileName)
{
    // Stored before the check, so a call made before the card exists is not lost: fillParts calls
    // again with the stored name. setFileText and setStatusText work the same way.
    m_iconFor = fileName;
    if (!m_iconLabel)
        return;
    const QPixmap icon(fileIconPath(fileName));
    m_iconLabel->setPixmap(icon);
    m_iconLabel->setFixedSize(icon.size());
}

void CSessionOnlineFileItem::setFileText(const QString& text)
{
    m_fileText = text;
    if (!m_nameLabel)
        return;
    m_nameLabel->setToolTip(QFileInfo(text).fileName());
    const QString shown = ChatLook::oneLine(text);
    const QFontMetrics metrics(m_nameLabel->font());
    // The maximum width is a fixed limit set in fillParts; the label's current width may not have
    // been laid out yet.
    const int width = m_nameLabel->maximumWidth();
    // The text is the name followed by "(size)": only the name is cut, in
    // its middle, so the size always stays readable.
    const int open = shown.lastIndexOf(QLatin1Char('('));
    // The last bracket is taken so that brackets in the name do no harm: "a (1).txt (20 KB)"
    // splits before "(20 KB)". A text that fits, or has nothing before the bracket, skips this
    // step.
    if (open > 0 && shown.endsWith(QLatin1Char(')')) && metrics.horizontalAdvance(shown) > width) {
        const QString size = shown.mid(open);
        const int room = width - metrics.horizontalAdvance(size);
        // With 210 pixels and a size part 60 wide, the name gets 150. If no more than three
        // ellipses' width were left, the name would be unreadable, so the whole text is cut
        // instead.
        if (room > metrics.horizontalAdvance(QStringLiteral("…")) * 3) {
            m_nameLabel->setText(metrics.elidedText(shown.left(open), Qt::ElideMiddle, room) + size);
            return;
        }
    }
    m_nameLabel->setText(metrics.elidedText(shown, Qt::ElideMiddle, width));
}

QString CSessionOnlineFileItem::shownFileText() const
{
    // The shortened text exists only in the label, so asking for it makes the card.
    const_cast<CSessionOnlineFileItem*>(this)->makeParts();
    return m_nameLabel->text();
}

void CSessionOnlineFileItem::setStatusText(const QString& text)
{
    m_statusText = text;
    if (!m_statusLabel)
        return;
    const QFontMetrics metrics(m_statusLabel->font());
    m_statusLabel->setText(metrics.elidedText(ChatLook::oneLine(text), Qt::ElideRight, m_statusLabel->maximumWidth()));
    // The label may hold a shortened line; the full text stays in the tooltip and in statusText().
    m_statusLabel->setToolTip(text);
}

QString CSessionOnlineFileItem::statusText() const
{
    return m_statusText.isNull() ? QString() : m_statusText;
}

void CSessionOnlineFileItem::setFilePath(const QString& path)
{
    // Does not refresh the links. For a sent file that failed, updateButtons looks at this path,
    // so set it before the state or call updateButtons afterwards.
    setProperty("filePath", path);
}

QString CSessionOnlineFileItem::filePath() const
{
    return property("filePath").toString();
}

void CSessionOnlineFileItem::setReceive(bool receive)
{
    setProperty("isReceive", receive);
    updateButtons();
}

bool CSessionOnlineFileItem::isReceive() const
{
    return property("isReceive").toBool();
}

void CSessionOnlineFileItem::setFileState(int state)
{
    // A value outside the known states is stored too, but updateButtons then leaves the links as
    // they were.
    m_state = state;
    updateButtons();
}

void CSessionOnlineFileItem::updateButtons()
{
    if (!m_open)
        return;
    const bool receiving = isReceive();
    auto show = [](std::initializer_list<CLabelButton*> on, std::initializer_list<CLabelButton*> off) {
        for (CLabelButton* b : off)
            b->setVisible(false);
        // Showing comes after hiding, so the line of links never has to hold the old and the new
        // set together.
        for (CLabelButton* b : on)
            b->setVisible(true);
    };
    switch (m_state) {
    case FileAvailable:
        show({m_open, m_openFolder}, {m_receive, m_download, m_saveAs, m_cancel});
        if (!receiving)
            m_resend->setVisible(false);
        break;
    case FileNotLocal:
        if (receiving)
            show({m_receive, m_saveAs}, {m_open, m_openFolder, m_download, m_cancel});
        else
            show({m_download}, {m_open, m_openFolder, m_receive, m_saveAs, m_cancel});
        break;
    case FileFailed:
        if (receiving) {
            show({m_receive, m_saveAs}, {m_open, m_openFolder, m_download, m_cancel});
        } else {
            // A sent file still on disk can be sent again or opened; one that is gone or has no
            // path offers the download link instead.
            const bool exists = QFileInfo::exists(filePath()) && !filePath().isEmpty();
            show({}, {m_receive, m_saveAs, m_cancel});
            m_resend->setVisible(exists);
            m_open->setVisible(exists);
            m_openFolder->setVisible(exists);
            m_download->setVisible(!exists);
        }
        break;
    case FileTransferring:
        show({m_cancel}, {m_open, m_openFolder, m_receive, m_download, m_saveAs});
        if (!receiving)
            m_resend->setVisible(false);
        break;
    default:
        return;
    }
    // Failure clears the bar and its value. The other states leave the progress alone, and an
    // unknown state has already returned above.
    if (m_state == FileFailed)
        showProgress(false);
}

void CSessionOnlineFileItem::setProgress(int percent)
{
    // 40 shows the bar at 40; 100 then stores 100 and hides it; a second 100 is dropped because
    // the bar is no longer shown. Negative values are ignored.
    if (percent < 0 || (percent >= 100 && !m_progressShown))
        return;
    m_progressValue = percent;
    m_progressShown = percent < 100;
    applyProgress();
}

void CSessionOnlineFileItem::showProgress(bool show)
{
    m_progressShown = show;
    if (!show)
        m_progressValue = 0;
    applyProgress();
}

void CSessionOnlineFileItem::applyProgress()
{
    // No bar before the card is made; fillParts calls this again at its end.
    if (!m_progress)
        return;
    m_progress->setValue(m_progressValue);
    m_progress->setVisible(m_progressShown);
}

CProgressBar* CSessionOnlineFileItem::progressBar() const
{
    const_cast<CSessionOnlineFileItem*>(this)->makeParts();
    return m_progress;
}

QStringList CSessionOnlineFileItem::visibleButtons() const
{
    const_cast<CSessionOnlineFileItem*>(this)->makeParts();
    QStringList names;
    for (CLabelButton* b : {m_open, m_openFolder, m_receive, m_download, m_saveAs, m_cancel, m_resend})
        if (!b->isHidden())
            names << b->text();
    return names;
}

void CSessionOnlineFileItem::emitIf(void (CSessionView::*signal)(const QString&))
{
    // The signal is called through a member pointer on the view, so listeners connect to the view
    // and not to each row. Without a view or an id the click does nothing.
    if (m_view && !m_id.isEmpty())
        emit(m_view->*signal)(m_id);
}

void CSessionOnlineFileItem::onOpenFileBtnClicked()
{
    emitIf(&CSessionView::openFile);
}

void CSessionOnlineFileItem::onOpenFolderBtnClicked()
{
    emitIf(&CSessionView::openFolder);
}

void CSessionOnlineFileItem::onReceiveBtnClicked()
{
    emitIf(&CSessionView::receiveFile);
}

void CSessionOnlineFileItem::onSaveBtnClicked()
{
    emitIf(&CSessionView::saveFile);
}

void CSessionOnlineFileItem::onCancelBtnClicked()
{
    emitIf(&CSessionView::cancelFile);
}

void CSessionOnlineFileItem::onResendBtnClicked()
{
    emitIf(&CSessionView::resendFile);
}

QList<QWidget*> CSessionOnlineFileItem::watchedParts() const
{
    return {m_bubble};
}
