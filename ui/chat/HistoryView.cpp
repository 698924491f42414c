/*
 * Shows stored messages as a list of row widgets: messages, file rows, picture tiles and date
 * headings. CHistoryView::insertItem ties a widget to a list row, enters it in the maps by row and
 * by id, and hands it the list; from then on the row reports clicks through the list's signals.
 * Resizing the list emits viewResize, message rows lay themselves out at the viewport's width, and
 * syncRowHeight writes their height into the list row. The list also remembers a resting place and
 * returns there after a layout until the user scrolls.
 */
#include "ui/chat/HistoryView.h"

#include "foundation/HtmlUtil.h"
#include "foundation/ImageRead.h"
#include "foundation/gui/WindowHelpers.h"
#include "ui/chat/ChatLook.h"
#include "ui/kit/AutoSizeTextEdit.h"
#include "ui/kit/FileIcons.h"
#include "ui/kit/GifControl.h"
#include "ui/kit/Label.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinImageRoot.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/WidgetRow.h"

#include <QAbstractTextDocumentLayout>
#include <QBoxLayout>
#include <QtMath>

#include <algorithm>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QLabel>
#include <QListWidgetItem>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QTextDocument>

namespace {

const QColor kSenderColor(0x2d, 0xc1, 0xfd);
const QColor kGrey(0x9b, 0x9b, 0x9b);

QLabel* tableLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    ChatLook::setFont(label, 12, QColor(0x67, 0x69, 0x66));
    return label;
}

// The shown texts, in order, as one line; empty ones are left out.
QString joinShown(const QStringList& parts)
{
    QStringList shown;
    for (const QString& part : parts) {
        const QString text = part.simplified();
        if (!text.isEmpty())
            shown << text;
    }
    return shown.join(QLatin1Char(' '));
}

// Null gives an empty string, which joinShown drops, so a row kind may lack some of the labels.
QString labelText(const QLabel* label)
{
    return label ? label->text() : QString();
}

} // namespace

// ---- CListBkImgWg -------------------------------------------------------------

CListBkImgWg::CListBkImgWg(QWidget* parent) : CVBoxLayout(parent) {}

// Scales the picture to the widget's present size, so the size has to be set first. A widget
// without a size takes the picture's own. If loading fails, the earlier picture stays.
void CListBkImgWg::setImage(const QString& path)
{
    QImage loaded;
    if (!loadImageFile(&loaded, path))
        return;
    const QSize target = size().isValid() && !size().isEmpty() ? size() : loaded.size();
    m_image = loaded.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    update();
}

void CListBkImgWg::paintEvent(QPaintEvent* event)
{
    CVBoxLayout::paintEvent(event);
    if (m_image.isNull())
        return;
    QPainter painter(this);
    // Stretches the picture over the widget if its size has changed since setImage.
    painter.drawImage(rect(), m_image);
}

// ---- CHistoryItem -------------------------------------------------------------

CHistoryItem::CHistoryItem(int kind, QWidget* parent) : CVBoxLayout(parent), m_kind(kind) {}

// Stored as a property only. CHistoryView reads it when the row is inserted, so set it before
// that; afterwards renameItem keeps the list's map in step.
void CHistoryItem::setItemId(const QString& id)
{
    setProperty("itemId", id);
}

QString CHistoryItem::itemId() const
{
    return property("itemId").toString();
}

// Connects the row to its list: the clickable parts are watched through eventFilter, and the row
// follows the list's width through viewResize. insertItem calls this once the row has its place.
void CHistoryItem::setList(CHistoryView* list)
{
    m_list = list;
    for (QWidget* part : clickableParts()) {
        // clickableParts may hold null for a part that this kind of row was not built with.
        if (part)
            part->installEventFilter(this);
    }
    if (list)
        connect(list, &CHistoryView::viewResize, this, &CHistoryItem::onViewReize);
}

bool CHistoryItem::eventFilter(QObject* watched, QEvent* event)
{
    if (m_list) {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The release is only observed and goes on to the part, so selecting text and opening
            // links still work.
            emit m_list->itemClicked(itemId());
        } else if (event->type() == QEvent::ContextMenu) {
            reportContextMenu();
            // Consumed here, so the part shows no menu of its own and the request is not reported
            // twice.
            return true;
        }
    }
    return CVBoxLayout::eventFilter(watched, event);
}

// Reached for a right click that no watched part has consumed, such as one on the row's margins.
void CHistoryItem::contextMenuEvent(QContextMenuEvent* event)
{
    CVBoxLayout::contextMenuEvent(event);
    reportContextMenu();
}

void CHistoryItem::reportContextMenu()
{
    if (!m_list)
        return;
    // Set before the signal, which carries no argument: the receiver learns the row from the list.
    m_list->setContextItem(this);
    emit m_list->itemContextMenu();
}

// Copies the widget's height into the size hint of its list row, found by walking the list. Before
// the widget is set on a row nothing matches, and the call does nothing.
void CHistoryItem::syncRowHeight()
{
    if (!m_list)
        return;
    const int h = std::max(sizeHint().height(), minimumHeight());
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* row = m_list->item(i);
        if (m_list->itemWidget(row) == this) {
            // An equal height is not written again, which spares the list a needless new layout.
            if (row->sizeHint().height() != h)
                row->setSizeHint(QSize(std::max(row->sizeHint().width(), 0), h));
            return;
        }
    }
}

// ---- CHistoryMsgItem ----------------------------------------------------------

CHistoryMsgItem::CHistoryMsgItem(int kind, QWidget* parent) : CHistoryItem(kind, parent)
{
    boxLayout()->setContentsMargins(15, 5, 5, 5);
    setMinimumHeight(10);

    auto* header = new CHBoxLayout(this);
    m_header = header;
    m_sender = new CLabel(header);
    ChatLook::setFont(m_sender, 12, kSenderColor);
    header->addWidget(m_sender);
    header->addSpacing(5);
    m_time = new CLabel(header);
    ChatLook::setFont(m_time, 12, kGrey);
    header->addWidget(m_time);
    header->addStretch(1);
    addWidget(header);

    // The body holds one of three contents depending on kind. Members of the other kinds are not
    // built, which is why the setters below test their pointers first.
    m_body = new CHBoxLayout(this);
    addWidget(m_body);

    if (kind == HistoryText) {
        m_text = new CAutoSizeTextEdit(m_body);
        // No scroll bars: updateItemHeight makes the edit as high as its text.
        m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_text->setOpenExternalLinks(true);
        m_text->setFrameShape(QFrame::NoFrame);
        m_text->document()->setDocumentMargin(0);
        ChatLook::setFont(m_text, 12, QColor(0x28, 0x28, 0x28));
        m_text->setStyleSheet(m_text->styleSheet()
            + QStringLiteral("QTextBrowser { background: transparent; padding: 0px; border: 0px; }"));
        // A change in the edit's size can change the wrapping, so the height is worked out again.
        connect(m_text, &CAutoSizeTextEdit::sigResize, this, &CHistoryMsgItem::updateItemHeight);
        m_body->addWidget(m_text, 1);
    } else if (kind == HistoryFile) {
        m_body->boxLayout()->setContentsMargins(0, 5, 0, 5);
        m_card = new CHBoxLayout(m_body);
        m_card->setObjectName(QStringLiteral("fileCard"));
        m_card->setFixedSize(225, 80);
        m_card->boxLayout()->setContentsMargins(10, 5, 10, 5);
        m_card->setCursor(Qt::PointingHandCursor);
        m_card->setStyleSheet(
            QStringLiteral("#fileCard { border: 1px solid #2dc1fd; border-radius: 10px; background: #ffffff; }"));
        auto* column = new CVBoxLayout(m_card);
        column->setSpacing(10);
        m_fileName = new CLabel(column);
        m_fileName->setFixedWidth(140); // what the card leaves beside its icon
        m_fileName->setContextMenuPolicy(Qt::NoContextMenu);
        ChatLook::setFont(m_fileName, 12);
        column->addWidget(m_fileName);
        m_size = new CLabel(column);
        ChatLook::setFont(m_size, 12, kGrey);
        column->addWidget(m_size);
        column->addStretch(1);
        m_card->addWidget(column, 1);
        auto* iconBox = new CHBoxLayout(m_card);
        iconBox->setObjectName(QStringLiteral("iconBox"));
        iconBox->setFixedSize(60, 60);
        iconBox->setStyleSheet(QStringLiteral("#iconBox { background: #878787; border-radius: 3px; }"));
        m_icon = new QLabel(iconBox);
        m_icon->setAlignment(Qt::AlignCenter);
        m_icon->setContextMenuPolicy(Qt::NoContextMenu);
        iconBox->addWidget(m_icon, 1, Qt::AlignCenter);
        m_card->addWidget(iconBox);
        m_body->addWidget(m_card);
        m_body->addStretch(1);
    } else if (kind == HistoryPicture) {
        auto* frame = new CHBoxLayout(m_body);
        frame->setObjectName(QStringLiteral("pictureFrame"));
        frame->boxLayout()->setContentsMargins(10, 10, 10, 10);
        m_card = frame;
        m_picture = new CListBkImgWg(frame);
        m_picture->setMouseTracking(true);
        m_picture->setCursor(Qt::PointingHandCursor);
        // The stretch pushes the caption strip down to the picture's lower edge.
        m_picture->addStretch(1);
        m_captionStrip = new CHBoxLayout(m_picture);
        m_captionStrip->setObjectName(QStringLiteral("captionStrip"));
        m_captionStrip->boxLayout()->setContentsMargins(5, 0, 0, 0);
        m_captionStrip->setFixedHeight(22);
        m_captionStrip->setStyleSheet(QStringLiteral("#captionStrip { background: rgba(0, 0, 0, 128); }"));
        m_caption = new CLabel(m_captionStrip);
        m_caption->setElideMode(Qt::ElideRight);
        ChatLook::setFont(m_caption, 12, QColor(Qt::white));
        m_captionStrip->addWidget(m_caption, 1);
        // Stays hidden until setCaption gets a text that is not empty.
        m_captionStrip->hide();
        m_picture->addWidget(m_captionStrip);
        frame->addWidget(m_picture);
        m_gif = new CGifControl(frame);
        m_gif->setCursor(Qt::PointingHandCursor);
        // The still picture and the animation share the frame; setImage shows the animation only
        // for a GIF.
        m_gif->hide();
        frame->addWidget(m_gif);
        m_body->addWidget(frame);
        m_body->addStretch(1);
    }
    // Spare height goes below the body instead of pulling header and body apart.
    addStretch(1);
}

QList<QWidget*> CHistoryMsgItem::clickableParts() const
{
    switch (kind()) {
    case HistoryText:
        // Mouse events over the text arrive at the edit's viewport, so watching the edit alone
        // would miss them.
        return {m_text, m_text ? m_text->viewport() : nullptr};
    case HistoryFile:
        return {m_card};
    case HistoryPicture:
        return {m_picture, m_gif};
    default:
        return {};
    }
}

void CHistoryMsgItem::setSenderName(const QString& name)
{
    if (m_sender)
        m_sender->setText(name);
}

void CHistoryMsgItem::setTimeText(const QString& text)
{
    if (m_time)
        m_time->setText(text);
}

// Shows the HTML with web links added if linkifyText returns true, otherwise as given. The row's
// height is then fitted to the new text.
void CHistoryMsgItem::setContent(const QString& html)
{
    if (!m_text)
        return;
    QString shown = html;
    if (m_text->openExternalLinks()) {
        QString linked;
        if (linkifyText(html, linked))
            shown = linked;
    }
    m_text->setHtml(shown);
    updateItemHeight();
}

void CHistoryMsgItem::setFileName(const QString& name)
{
    if (!m_fileName)
        return;
    // Elided here, at the label's fixed width, with the label's own font.
    m_fileName->setText(
        QFontMetrics(m_fileName->font()).elidedText(ChatLook::oneLine(name), Qt::ElideRight, m_fileName->width()));
    // Holds the uncut name, which rowText reads back because the label may show only its start.
    m_fileName->setToolTip(name);
    if (m_icon) {
        QImage icon;
        loadFileIcon(name, &icon);
        // Without an icon for the name, the label keeps its present picture and size.
        if (!icon.isNull()) {
            m_icon->setPixmap(QPixmap::fromImage(icon));
            m_icon->setFixedSize(icon.size());
        }
    }
    setToolTip(name);
}

void CHistoryMsgItem::setFileSize(const QString& size)
{
    if (m_size)
        m_size->setText(size);
}

void CHistoryMsgItem::setImage(const QString& path)
{
    if (!m_picture || !m_gif || !m_card)
        return;
    // Only the size is needed here: the header tells it without decoding.
    QSize picture = QImageReader(path).size();
    if (!picture.isValid())
        picture = QSize(0, 0);
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QSize fitted = fitSize(picture.width(), picture.height(), 256, 128);
    // Chosen by the file name's ending, in any case, and not by the content.
    if (suffix != QLatin1String("gif")) {
        m_card->setStyleSheet(QStringLiteral("#pictureFrame { background: #bcc0bf; }"));
        // The size comes first, as the next call scales the picture to it.
        m_picture->setFixedSize(fitted);
        m_picture->setImage(path);
    } else {
        m_picture->hide();
        m_gif->show();
        m_gif->setFileName(path);
        m_gif->setFixedSize(fitted);
        m_gif->start();
    }
    updateItemHeight();
}

void CHistoryMsgItem::setCaption(const QString& text)
{
    if (!m_captionStrip || !m_caption)
        return;
    m_captionStrip->setVisible(!text.isEmpty());
    m_caption->setText(text);
    setToolTip(text);
}

// Builds the mark at the first failure and from then on only shows or hides it. A row that never
// failed gets no mark.
void CHistoryMsgItem::setSendFailed(bool failed)
{
    if (!failed && !m_failedMark)
        return;
    if (!m_failedMark) {
        m_failedMark = new QLabel(m_header);
        const QPixmap picture(ChatLook::sendFailedImage());
        m_failedMark->setPixmap(picture);
        // A missing picture still leaves a square of 16 pixels, so the tooltip can be reached.
        m_failedMark->setFixedSize(picture.isNull() ? QSize(16, 16) : picture.size());
        m_failedMark->setToolTip(tr("发送失败"));
        m_failedMark->setAccessibleName(tr("发送失败"));
        // After the sender and the time (and the space between them).
        m_header->boxLayout()->insertSpacing(3, 5);
        // The header holds sender 0, space 1, time 2 and stretch 3. The new space takes 3 and the
        // mark 4, which moves the stretch to 5.
        m_header->boxLayout()->insertWidget(4, m_failedMark, 0, Qt::AlignVCenter);
    }
    m_failedMark->setVisible(failed);
}

bool CHistoryMsgItem::isSendFailed() const
{
    // Asks for the mark's own hidden state: isVisible would also be false while the window is not
    // shown.
    return m_failedMark && !m_failedMark->isHidden();
}

// The row as one line of text: sender, time, failure mark, body and file size, without the parts
// that are empty or not built.
QString CHistoryMsgItem::rowText() const
{
    QString body;
    if (m_text) {
        // Emoticons are pictures in the text: they have no letters.
        body = m_text->toPlainText().remove(QChar::ObjectReplacementCharacter);
    } else if (m_fileName) {
        // The tooltip has the full file name, while the label may end in an ellipsis.
        body = m_fileName->toolTip().isEmpty() ? m_fileName->text() : m_fileName->toolTip();
    } else if (m_caption) {
        body = m_caption->text().isEmpty() ? tr("[图片]") : m_caption->text();
    }
    return joinShown(
        {labelText(m_sender), labelText(m_time), isSendFailed() ? tr("发送失败") : QString(), body, labelText(m_size)});
}

QString CHistoryMsgItem::selectedText() const
{
    return m_text ? m_text->textCursor().selectedText() : QString();
}

void CHistoryMsgItem::selectAll()
{
    if (m_text)
        m_text->selectAll();
}

void CHistoryMsgItem::copy()
{
    if (m_text)
        m_text->copy();
}

// Returns false only while the row has no list. Other kinds than text have nothing to measure here
// and return true.
bool CHistoryMsgItem::updateItemHeight()
{
    if (!ownerList())
        return false;
    if (kind() != HistoryText || !m_text)
        return true;
    // The text is laid out at the width the row gets in the list, and the
    // row is exactly as high as header, text and margins.
    const QMargins margins = boxLayout()->contentsMargins();
    // The lower bounds keep the width usable in a very narrow list. With margins of 15 and 5, a
    // viewport of 400 gives a text width of 380, and one of 30 counts as 60 and gives 40.
    const int rowWidth = std::max(ownerList()->viewport()->width(), 60);
    const int textWidth = std::max(rowWidth - margins.left() - margins.right(), 40);
    QTextDocument* doc = m_text->document();
    doc->setTextWidth(textWidth);
    // Rounded up, so a fraction of a pixel does not cut the last line.
    const int h = qCeil(doc->documentLayout()->documentSize().height());
    // Setting the height can bring sigResize and with it this method again; leaving an equal
    // height alone ends that circle.
    if (m_text->minimumHeight() != h || m_text->maximumHeight() != h)
        m_text->setFixedHeight(h);
    updateGeometry();
    // Comes after the edit has its new height, because the row's size hint is built from it.
    syncRowHeight();
    return true;
}

// Pins the row to the viewport's width, lets it settle its size and height there, and then lifts
// the limits so that the list can lay it out freely again.
void CHistoryMsgItem::onViewReize()
{
    if (!ownerList())
        return;
    const int maxWidth = maximumWidth();
    const int w = ownerList()->viewport()->width();
    setMinimumWidth(w);
    setMaximumWidth(w);
    updateGeometry();
    adjustSize();
    updateItemHeight();
    // The earlier maximum goes back and the minimum drops to 0; a minimum left at w would keep the
    // row from shrinking with the list.
    setMaximumWidth(maxWidth);
    setMinimumWidth(0);
}

// Notices a row that is higher than its text needs. With a bottom margin of 5, up to 7 pixels
// below the text are accepted; 10 lead to a new measurement.
void CHistoryMsgItem::paintEvent(QPaintEvent* event)
{
    CHistoryItem::paintEvent(event);
    if (m_text && m_text->parentWidget()) {
        const int textBottom = m_text->mapTo(this, QPoint(0, m_text->height())).y();
        if (height() - textBottom > boxLayout()->contentsMargins().bottom() + 2)
            QMetaObject::invokeMethod(this, [this] { updateItemHeight(); }, Qt::QueuedConnection);
    }
}

// ---- CHistoryFileItem ---------------------------------------------------------

CHistoryFileItem::CHistoryFileItem(QWidget* parent) : CHistoryItem(HistoryFile, parent)
{
    // The style sheet at the end selects the row by this name.
    setObjectName(QStringLiteral("CHistoryFileItem"));
    setProperty("ListItemMode", true);
    setFixedHeight(40);
    auto* row = new CHBoxLayout(this);
    row->boxLayout()->setContentsMargins(13, 0, 10, 0);
    m_icon = tableLabel(row);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addSpacing(22);
    // A long name ends in "…" within its column; the tooltip holds it whole.
    auto* title = new CLabel(row);
    ChatLook::setFont(title, 12, QColor(0x67, 0x69, 0x66));
    title->setElideMode(Qt::ElideRight);
    title->setElideToWidth(true);
    m_title = title;
    // A right click on the name opens the row's menu, as anywhere in the row.
    m_title->setContextMenuPolicy(Qt::NoContextMenu);
    m_title->setMinimumWidth(270);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(m_title, 1);
    auto* block = new CHBoxLayout(row);
    // Fixed widths line the columns up from row to row: 20 + 3 + 65 + 15 + 65 + 25 + 60 makes 253
    // of the 280 pixels between the margins.
    block->setFixedWidth(320);
    block->boxLayout()->setContentsMargins(25, 0, 15, 0);
    auto* markBox = new CHBoxLayout(block);
    // The box keeps its width while the mark is hidden, so the columns do not shift when it
    // appears.
    markBox->setFixedWidth(20);
    auto* mark = new QLabel(markBox);
    const QPixmap markImage(skinImageRoot() + QStringLiteral("/MsgHistoryWin/error.png"));
    mark->setPixmap(markImage);
    mark->setFixedSize(markImage.isNull() ? QSize(14, 14) : markImage.size());
    m_missing = mark;
    m_missing->setToolTip(QStringLiteral("文件不存在"));
    m_missing->hide();
    markBox->addWidget(m_missing, 0, Qt::AlignCenter);
    block->addWidget(markBox);
    block->addSpacing(3);
    m_publisher = tableLabel(block);
    m_publisher->setFixedWidth(65);
    block->addWidget(m_publisher);
    block->addSpacing(15);
    m_timeLabel = tableLabel(block);
    m_timeLabel->setFixedWidth(65);
    block->addWidget(m_timeLabel);
    block->addSpacing(25);
    m_size = tableLabel(block);
    m_size->setFixedWidth(60);
    m_size->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    block->addWidget(m_size);
    row->addWidget(block);
    addWidget(row, 1);
    setStyleSheet(QStringLiteral("#CHistoryFileItem { border-bottom: 1px solid #eaeaea; }"));
}

// The whole row is clickable, so it acts as its own event filter. The cast is needed because the
// method is const and the list holds plain pointers.
QList<QWidget*> CHistoryFileItem::clickableParts() const
{
    return {const_cast<CHistoryFileItem*>(this)};
}

// False turns the row into the table's heading, with a larger font, no line below and other
// margins. Call it before setTitle, which picks tooltip and icon by this mode.
void CHistoryFileItem::setListItemMode(bool fileRow)
{
    setProperty("ListItemMode", fileRow);
    if (fileRow)
        return;
    // The cast gives the list one element type, as the title has a class of its own.
    for (QLabel* label : {m_icon, static_cast<QLabel*>(m_title), m_publisher, m_timeLabel, m_size})
        ChatLook::setFont(label, 14, QColor(0x67, 0x69, 0x66));
    setStyleSheet(QString());
    // Looks at direct children only and so finds the constructor's outer row, not the boxes nested
    // in it.
    if (auto* row = findChild<CHBoxLayout*>(QString(), Qt::FindDirectChildrenOnly))
        row->boxLayout()->setContentsMargins(15, 0, 6, 0);
}

bool CHistoryFileItem::isListItemMode() const
{
    return property("ListItemMode").toBool();
}

void CHistoryFileItem::setTitle(const QString& text)
{
    m_title->setText(ChatLook::oneLine(text));
    // Only a file row needs the whole name in a tooltip; a heading clears it.
    m_title->setToolTip(isListItemMode() ? text : QString());
    if (isListItemMode()) {
        QImage icon;
        loadFileIcon(text, &icon);
        if (!icon.isNull()) {
            m_icon->setPixmap(QPixmap::fromImage(icon).scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            m_icon->setFixedSize(24, 24);
        }
    } else {
        // A heading has the column's title where file rows have their picture.
        m_icon->setText(QStringLiteral("图标"));
    }
}

void CHistoryFileItem::setPublisher(const QString& text)
{
    m_publisher->setText(text);
}

void CHistoryFileItem::setPublishTime(const QString& text)
{
    m_timeLabel->setText(text);
}

void CHistoryFileItem::setFileSize(const QString& text)
{
    m_size->setText(text);
}

void CHistoryFileItem::setMissingMarkVisible(bool visible)
{
    m_missing->setVisible(visible);
}

bool CHistoryFileItem::isMissingMarkVisible() const
{
    // Tells the mark's own state even while the list is not on screen.
    return !m_missing->isHidden();
}

QString CHistoryFileItem::rowText() const
{
    // The full title, not the part the label can show at its width.
    return joinShown({m_title->fullText(), labelText(m_publisher), labelText(m_timeLabel),
        labelText(m_size)});
}

// Adjusts the width only; the height stays fixed. A row wider than the viewport, say 720 against
// 700, is brought down to 700, and a narrower one is left alone.
bool CHistoryFileItem::updateItemHeight()
{
    if (!ownerList() || ownerList()->viewport()->width() >= width())
        return true;
    const int maxWidth = maximumWidth();
    const int w = ownerList()->viewport()->width();
    setMinimumWidth(w);
    setMaximumWidth(w);
    updateGeometry();
    adjustSize();
    setMaximumWidth(maxWidth);
    setMinimumWidth(0);
    return true;
}

void CHistoryFileItem::resizeEvent(QResizeEvent* event)
{
    CHistoryItem::resizeEvent(event);
    // The resize that updateItemHeight causes leads back here, where the row is no longer wider
    // than the viewport, so the second call returns at once.
    updateItemHeight();
}

// ---- CHistoryImageItem --------------------------------------------------------

CHistoryImageItem::CHistoryImageItem(QWidget* parent) : CHistoryItem(HistoryPicture, parent)
{
    setFixedSize(m_side, m_side);
    m_frame = new CPushButton(this);
    m_frame->setObjectName(QStringLiteral("tileFrame"));
    m_frame->setFixedSize(m_side, m_side);
    addWidget(m_frame);
    // Gives the frame its style sheet from the start, with no border showing.
    setFrameBorder(0);

    m_picture = new CListBkImgWg(this);
    m_picture->setFixedSize(100, 100);
    // Placed by hand over the frame, not in the layout. Being created later, the picture lies
    // above the frame.
    m_picture->move(4, 4);
    m_picture->setMouseTracking(true);
    m_picture->setCursor(Qt::PointingHandCursor);
    // Needed for the hover frame even without a list. Qt does not run a filter twice when setList
    // installs the same one again.
    m_picture->installEventFilter(this);

    m_captionStrip = new CHBoxLayout(this);
    m_captionStrip->setObjectName(QStringLiteral("tileCaption"));
    m_captionStrip->setFixedSize(100, 22);
    m_captionStrip->boxLayout()->setContentsMargins(2, 0, 0, 0);
    m_captionStrip->setStyleSheet(QStringLiteral("#tileCaption { background: rgba(0, 0, 0, 110); }"));
    // The strip ends where the picture does: 82 + 22 = 4 + 100.
    m_captionStrip->move(4, 82);
    m_caption = new QLabel(m_captionStrip);
    ChatLook::setFont(m_caption, 10, QColor(0xf7, 0xf2, 0xef));
    m_captionStrip->addWidget(m_caption, 1);
}

// Gives the list row the tile's size. The row is found through its widget, so the widget must
// already be set on it.
void CHistoryImageItem::setList(CHistoryView* list)
{
    CHistoryItem::setList(list);
    if (!list)
        return;
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemWidget(list->item(i)) == this)
            list->item(i)->setSizeHint(QSize(m_side, m_side));
    }
}

QList<QWidget*> CHistoryImageItem::clickableParts() const
{
    return {m_picture};
}

void CHistoryImageItem::setImage(const QString& path)
{
    m_picture->setImage(path);
}

void CHistoryImageItem::setCaption(const QString& text)
{
    m_caption->setText(text);
}

QString CHistoryImageItem::rowText() const
{
    return m_caption->text().isEmpty() ? tr("[图片]") : m_caption->text();
}

void CHistoryImageItem::setFrameBorder(int size)
{
    m_frameBorder = size;
    m_frame->setStyleSheet(QStringLiteral("#tileFrame { border: %1px solid #0dc6ff; border-radius: 5px; "
                                          "background: transparent; }")
                               .arg(size));
}

// Draws the frame while the pointer is over the picture and removes it when the pointer leaves.
// Releases and context menu requests go on to the base class, which reports them.
bool CHistoryImageItem::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_picture) {
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
            setFrameBorder(2);
            if (event->type() == QEvent::MouseMove)
                return true;
        } else if (event->type() == QEvent::Leave) {
            setFrameBorder(0);
            return true;
        }
    }
    return CHistoryItem::eventFilter(watched, event);
}

// ---- CHistoryTimeItem ---------------------------------------------------------

CHistoryTimeItem::CHistoryTimeItem(QWidget* parent) : CHistoryItem(HistoryNone, parent)
{
    setMouseTracking(false);
    setFixedHeight(25);
    auto* row = new CHBoxLayout(this);
    row->addStretch(1);
    m_date = new CLabel(row);
    ChatLook::setFont(m_date, 12, kGrey);
    row->addWidget(m_date);
    row->addStretch(1);
    addWidget(row, 1);
}

void CHistoryTimeItem::setDateText(const QString& text)
{
    m_date->setText(text);
}

QString CHistoryTimeItem::dateText() const
{
    return m_date->text();
}

void CHistoryTimeItem::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepted and dropped: a date has no menu, and the event must not travel on to the list.
    event->accept();
}

// ---- CHistoryView -------------------------------------------------------------

CHistoryView::CHistoryView(QWidget* parent) : CListWidget(parent)
{
    setListType(2);
    setStyleSheet(QStringLiteral("QListWidget { background: #f9f9f9; border: none; }"
                                 "QListWidget::item { border: none; }"
                                 "QListWidget::item:selected { background: #ebf1fd; }")
        + CSkinManager::verticalScrollBarStyle());
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(10);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(this, &QListWidget::itemDoubleClicked, this, &CHistoryView::onItemDoubleClicked);
    // The user's own scrolling (the wheel, the bar) ends the kept place.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] {
        // keepRest moves the bar with setValue, which does not emit actionTriggered, so the list's
        // own scrolling does not end the hold.
        m_rest = Rest::Free;
        m_restRow = QPersistentModelIndex();
    });
}

CHistoryView::~CHistoryView()
{
    // The maps only point at the row widgets, which belong to the list and go with it.
    m_contextItem = nullptr;
    m_byId.clear();
    m_rows.clear();
}

// Puts the widget into the list at the given row without scrolling there. A row without an id is
// shown, but cannot be found by id.
void CHistoryView::insertItem(int row, CHistoryItem* item)
{
    if (!item)
        return;
    // The list row may outlive its widget, so the text callback holds a guarded pointer and gives
    // an empty text once the widget is gone.
    auto* listRow = new CWidgetRowItem([item = QPointer<CHistoryItem>(item)] { return item ? item->rowText() : QString(); });
    QListWidget::insertItem(row, listRow);
    setItemWidget(listRow, item);
    listRow->setSizeHint(QSize(0, std::max(item->sizeHint().height(), item->minimumHeight())));
    listRow->setHidden(false);
    m_rows.insert(listRow, item);
    const QString id = item->itemId();
    if (!id.isEmpty())
        m_byId.insert(id, item);
    // Comes after setItemWidget: measuring needs the owner list, and syncRowHeight finds its list
    // row through the widget.
    item->setList(this);
    item->onViewReize();
    item->updateItemHeight();
}

// Appends the row and moves to the end, dropping any other resting place; insertItem leaves the
// place alone.
void CHistoryView::addItem(CHistoryItem* item)
{
    if (!item)
        return;
    insertItem(count(), item);
    forceToEnd();
}

void CHistoryView::clearItems()
{
    m_contextItem = nullptr;
    // A held row disappears with the others, but a hold on the top or the end stays and applies to
    // the rows that come next.
    if (m_rest == Rest::Row) {
        m_rest = Rest::Free;
        m_restRow = QPersistentModelIndex();
    }
    m_byId.clear();
    m_rows.clear();
    clear();
}

// Returns the index the row had, or -1 for null or a widget that is not in this list. The maps,
// the context row and the resting place let go of it before it is removed.
int CHistoryView::removeItem(CHistoryItem* item)
{
    if (!item)
        return -1;
    QListWidgetItem* listRow = m_rows.key(item, nullptr);
    if (!listRow)
        return -1;
    m_rows.remove(listRow);
    const QString id = item->itemId();
    // Another row may have taken over the same id; its entry must stay.
    if (!id.isEmpty() && m_byId.value(id) == item)
        m_byId.remove(id);
    if (m_contextItem == item)
        m_contextItem = nullptr;
    if (m_restRow.isValid() && m_restRow.row() == row(listRow)) {
        m_rest = Rest::Free;
        m_restRow = QPersistentModelIndex();
    }
    // Read before the row is taken out, as it has no index afterwards.
    const int index = row(listRow);
    removeItemWidget(listRow);
    // takeItem hands the list row over to the caller, who has to delete it.
    delete takeItem(index);
    return index;
}

int CHistoryView::removeItemById(const QString& id)
{
    // An unknown id gives null, which removeItem answers with -1.
    return removeItem(m_byId.value(id));
}

// Moves a row to a new id in both the map and the widget. An unknown id or an empty new one gives
// false; the same id again gives true and changes nothing.
bool CHistoryView::renameItem(const QString& from, const QString& to)
{
    CHistoryItem* item = m_byId.value(from);
    if (!item || to.isEmpty())
        return false;
    if (from != to) {
        m_byId.remove(from);
        m_byId.insert(to, item);
        item->setItemId(to);
    }
    return true;
}

// Removes date headings with no message below them and returns how many. For date A, date B, a
// message and date C, it removes A, because B follows at once, and C, because the list ends.
int CHistoryView::removeEmptyDateRows()
{
    QList<CHistoryItem*> empty;
    CHistoryItem* heading = nullptr;
    for (CHistoryItem* row : rowItems()) {
        if (row->kind() != HistoryNone) {
            heading = nullptr;
            continue;
        }
        if (heading)
            empty << heading;
        heading = row;
    }
    // A heading still waiting at the end of the list has no message either.
    if (heading)
        empty << heading;
    for (CHistoryItem* row : qAsConst(empty))
        removeItem(row);
    return empty.size();
}

// Only rows with an id, and not in the order of the list; rowItems gives the rows from top to
// bottom.
QList<CHistoryItem*> CHistoryView::items() const
{
    return m_byId.values();
}

QList<CHistoryItem*> CHistoryView::rowItems() const
{
    QList<CHistoryItem*> out;
    for (int i = 0; i < count(); ++i) {
        if (CHistoryItem* widget = m_rows.value(item(i)))
            out << widget;
    }
    return out;
}

QList<CHistoryItem*> CHistoryView::selectedItems() const
{
    QList<CHistoryItem*> out;
    for (QListWidgetItem* row : QListWidget::selectedItems()) {
        if (CHistoryItem* widget = m_rows.value(row))
            out << widget;
    }
    return out;
}

// Makes the row current and holds it in the middle of the view. An unknown id leaves no row
// current and the resting place as it was.
void CHistoryView::setCurrentItemById(const QString& id)
{
    CHistoryItem* widget = m_byId.value(id);
    QListWidgetItem* listRow = widget ? m_rows.key(widget, nullptr) : nullptr;
    if (listRow) {
        setCurrentItem(listRow);
        m_rest = Rest::Row;
        // Held by its model index: a row taken away by any road leaves it
        // invalid, never dangling.
        m_restRow = QPersistentModelIndex(indexFromItem(listRow));
        keepRest();
    } else {
        setCurrentRow(-1);
    }
}

void CHistoryView::forceToEnd()
{
    setCurrentRow(count() - 1);
    m_rest = Rest::End;
    m_restRow = QPersistentModelIndex();
    keepRest();
    // The last row was current only for the move; afterwards no row is.
    setCurrentRow(-1);
}

void CHistoryView::forceToTop()
{
    m_rest = Rest::Top;
    m_restRow = QPersistentModelIndex();
    keepRest();
}

// Scrolls to the resting place. It runs when the place is set and again after each layout, because
// the bar's range and the row positions change with the row heights.
void CHistoryView::keepRest()
{
    switch (m_rest) {
    case Rest::Top:
        verticalScrollBar()->setValue(0);
        break;
    case Rest::End:
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        break;
    case Rest::Row:
        // A row that has since been removed leaves an invalid index, and the list stays where it
        // is.
        if (m_restRow.isValid())
            scrollTo(m_restRow, QAbstractItemView::PositionAtCenter);
        break;
    case Rest::Free:
        break;
    }
}

void CHistoryView::updateGeometries()
{
    // The base goes first: it sets the scroll bar's range, which keepRest uses to find the end.
    CListWidget::updateGeometries();
    // The rows' heights are known now: the list goes back where it was put.
    keepRest();
}

void CHistoryView::onItemDoubleClicked(QListWidgetItem* row)
{
    if (CHistoryItem* widget = m_rows.value(row))
        emit itemDoubleClicked(widget->itemId());
}

void CHistoryView::resizeEvent(QResizeEvent* event)
{
    // The base goes first, so that the rows answering the signal read the viewport's new width.
    CListWidget::resizeEvent(event);
    emit viewResize();
}

void CHistoryView::enterEvent(QEvent* event)
{
    CListWidget::enterEvent(event);
    // The bar can show only while the pointer is over the list. Its coming and going may change
    // the viewport's width, and the rows then adapt through resizeEvent.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void CHistoryView::leaveEvent(QEvent* event)
{
    CListWidget::leaveEvent(event);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}
