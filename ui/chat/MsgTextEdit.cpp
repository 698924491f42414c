#include "ui/chat/MsgTextEdit.h"

#include "foundation/FileUtil.h"
#include "foundation/IdUtil.h"
#include "foundation/ImageRead.h"
#include "ui/chat/FaceManager.h"

#include <QAbstractTextDocumentLayout>
#include <QCursor>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <cmath>

QString pictureTooLargeText()
{
    return QStringLiteral("图片过大，无法发送");
}

QString textCutText()
{
    return QStringLiteral("消息最多%1字，超出的部分未放入").arg(CMsgTextEdit::MaxLength);
}

QString pastedPictureLeftOutText()
{
    return QStringLiteral("粘贴的内容中有图片无法放入，已略去");
}

QSize fitImageSize(int iw, int ih, int w, int h)
{
    if (iw <= w && ih <= h)
        return QSize(iw, ih);
    int tw = 0;
    int th = 0;
    if (iw > w && ih <= h) {
        tw = w;
        th = w * ih / iw;
    } else if (iw <= w && ih > h) {
        tw = iw * h / ih;
        th = h;
    } else if (iw > ih) {
        tw = w;
        th = w * ih / iw;
    } else {
        tw = iw * h / ih;
        th = h;
    }
    const qint64 m = qMin(w, h);
    const qint64 area = static_cast<qint64>(tw) * th;
    if (m * m < area) {
        const float factor = std::sqrt(static_cast<float>(m * m) / static_cast<float>(area));
        tw = static_cast<int>(tw * factor);
        th = static_cast<int>(th * factor);
    }
    return QSize(tw, th);
}

CMsgTextEdit::CMsgTextEdit(QWidget* parent)
    : QTextEdit(parent)
{
    setWidget(this);
    setReadOnly(false);
    setAtStatus(false);
    installEventFilter(this);
    setAcceptRichText(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QTextEdit::textChanged, this, &CMsgTextEdit::onTextChanged);
}

void CMsgTextEdit::initUi()
{
    createContextMenu();
}

void CMsgTextEdit::createContextMenu()
{
    m_contextMenu = new QMenu(this);
    m_copyAction = m_contextMenu->addAction(tr("复制"), this, &QTextEdit::copy);
    m_cutAction = m_contextMenu->addAction(tr("剪切"), this, &QTextEdit::cut);
    m_pasteAction = m_contextMenu->addAction(tr("粘贴"), this, &QTextEdit::paste);
    for (QAction* action : {m_copyAction, m_cutAction, m_pasteAction})
        action->setIconVisibleInMenu(false);
    m_contextMenu->setStyleSheet(QStringLiteral(
        "QMenu{background-color:#ffffff;border:1px solid #f2f2f2;font-family:\"Microsoft YaHei\";font-size:14px;}"
        "QMenu::item{background-color:transparent;padding:8px 32px 8px 32px;margin:0px 8px 0px 8px;}"
        "QMenu::item:selected{background-color:#f2f2f2;}"));
}

QString CMsgTextEdit::atKey() const
{
    return property("atKey").toString();
}

int CMsgTextEdit::atKeyPos() const
{
    return property("atKeyPos").toInt();
}

bool CMsgTextEdit::isAtActive() const
{
    return atKeyPos() >= 0;
}

void CMsgTextEdit::setAtStatus(bool on)
{
    const QVariant pos = property("atKeyPos");
    const bool was = pos.isValid() && pos.toInt() >= 0;
    if (on != was)
        emit atKeyStatusChanged(on);
    setProperty("atKeyPos", on ? textCursor().position() : -1);
}

void CMsgTextEdit::setAtKey(const QString& key)
{
    if (key == atKey())
        return;
    if (!isAtActive())
        return;
    setProperty("atKey", key);
    emit atKeyChanged(key);
}

bool CMsgTextEdit::checkLength()
{
    const int count = toPlainText().size();
    if (count <= MaxLength)
        return true;
    // Remove the excess just before the cursor through the document, so
    // inline pictures and faces elsewhere stay and nothing is re-parsed.
    const int p = textCursor().position();
    const int excess = count - MaxLength;
    int start = p >= excess ? p - excess : p;
    int end = p >= excess ? p : qMin(count, p + excess);
    // Whole characters only: a cut between the two halves of a surrogate
    // pair (an emoji) would leave half of it, sent as a replacement mark.
    QTextDocument* doc = document();
    if (start > 0 && doc->characterAt(start).isLowSurrogate() && doc->characterAt(start - 1).isHighSurrogate())
        --start;
    if (end < count && doc->characterAt(end).isLowSurrogate() && doc->characterAt(end - 1).isHighSurrogate())
        ++end;
    {
        const QSignalBlocker blocker(this);
        QTextCursor cursor(document());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        QTextCursor place = textCursor();
        place.setPosition(qMin(start, document()->characterCount() - 1));
        setTextCursor(place);
    }
    emit textCut();
    return false;
}

void CMsgTextEdit::onTextChanged()
{
    if (!checkLength())
        return;
    const QTextCursor cursor = textCursor();
    const int p = cursor.position();
    const QTextBlock block = cursor.block();
    const QString text = block.text();
    // Positions inside the block, so a mention works on every line.
    const int inBlock = cursor.positionInBlock();
    const QChar c = inBlock - 1 >= 0 && inBlock - 1 < text.size() ? text.at(inBlock - 1) : QChar();
    if (c == QLatin1Char('@')) {
        setAtStatus(true);
        setAtKey(QString());
        return;
    }
    if (!isAtActive())
        return;
    const int at = atKeyPos();
    if (at < p && at >= block.position()) {
        setAtKey(text.mid(at - block.position(), p - at));
    } else {
        setAtStatus(false);
    }
}

void CMsgTextEdit::insertAtName(const QString& name)
{
    const int pos = atKeyPos();
    const QString key = atKey();
    setAtStatus(false);
    if (pos < 0)
        return;
    QTextCursor cursor = textCursor();
    cursor.setPosition(pos);
    cursor.setPosition(qMin(pos + key.size(), document()->characterCount() - 1), QTextCursor::KeepAnchor);
    cursor.insertText(name + QLatin1Char(' '));
    setTextCursor(cursor);
}

bool CMsgTextEdit::fitImage(QImage& image) const
{
    if (image.isNull())
        return false;
    const QSize target = fitImageSize(image.width(), image.height(), viewport()->width(), viewport()->height());
    if (target == image.size())
        return true;
    image = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return true;
}

bool CMsgTextEdit::insertImage(const QString& path)
{
    if (path.isEmpty())
        return false;
    QImage image;
    if (!loadImageFile(&image, path)) {
        if (pictureFileFit(path) == PictureFit::TooLarge)
            emit pictureTooLarge();
        return false;
    }
    fitImage(image);
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    if (cursor.position() > 0 && block.isValid() && block.begin() != block.end() && !block.text().isEmpty())
        cursor.insertText(QStringLiteral(" "));
    const QUrl url = QUrl::fromLocalFile(path);
    document()->addResource(QTextDocument::ImageResource, url, image);
    QTextImageFormat format;
    format.setName(url.toString());
    format.setWidth(image.width());
    format.setHeight(image.height());
    cursor.insertImage(format);
    cursor.insertText(QStringLiteral(" "));
    setTextCursor(cursor);
    return true;
}

void CMsgTextEdit::insertPastedImage(const QString& path, bool* leftOut)
{
    // A picture too large has been told of on its own.
    if (!insertImage(path) && pictureFileFit(path) != PictureFit::TooLarge)
        *leftOut = true;
}

QString CMsgTextEdit::savePastedImage(const QImage& image) const
{
    // The per-user temporary folder (private to the user), never a shared one.
    const QString path = tempDirPath() + newUuidString() + QStringLiteral(".png");
    if (image.save(path, "PNG", 100))
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

bool CMsgTextEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasImage() || source->hasUrls() || QTextEdit::canInsertFromMimeData(source);
}

void CMsgTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (!checkLength())
        return;
    bool leftOut = false;
    const auto tellLeftOut = [this, &leftOut] {
        if (leftOut)
            emit pastedPictureLeftOut();
    };
    if (source->hasImage() && !source->hasUrls()) {
        insertPastedImage(savePastedImage(qvariant_cast<QImage>(source->imageData())), &leftOut);
        tellLeftOut();
        return;
    }
    if (source->hasUrls()) {
        bool handled = false;
        for (const QUrl& url : source->urls()) {
            if (source->hasImage()) {
                QString path = url.url();
                if (!fileExists(path))
                    path = url.toLocalFile();
                insertPastedImage(path, &leftOut);
                handled = true;
            } else if (!url.toLocalFile().isEmpty() && QFileInfo(url.toLocalFile()).isFile()) {
                emit insertFile(url.toLocalFile());
                handled = true;
            } else if (url.url().toLower().contains(QLatin1String("http"))) {
                const QString text = url.url();
                QStringList parts;
                if (text.contains(QLatin1String("/%0A")))
                    parts = text.split(QStringLiteral("/%0A"));
                else if (text.contains(QLatin1String("%0A")))
                    parts = text.split(QStringLiteral("%0A"));
                if (!parts.isEmpty())
                    insertPlainText(parts.first());
                handled = true;
            }
        }
        if (handled) {
            tellLeftOut();
            return;
        }
    }
    if (!source->hasHtml()) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    CFaceManager* faces = CFaceManager::instance();
    MsgContentList list;
    if (faces)
        faces->messageHtmlToContent(source->html(), list);
    if (!hasFaceItem(list) && !hasImageItem(list)) {
        freeContentList(list);
        QTextEdit::insertFromMimeData(source);
        return;
    }
    for (const MsgContentItem* item : qAsConst(list)) {
        switch (item->kind) {
        case ContentFace: {
            QString html = item->key;
            faces->faceTextToHtml(html, 24, 24, false);
            insertHtml(html);
            break;
        }
        case ContentImage:
            insertPastedImage(item->path, &leftOut);
            break;
        case ContentText:
            // The text is plain (already unescaped): it must not turn into
            // markup, and its blanks stay ordinary blanks.
            insertPlainText(item->text);
            break;
        case ContentNewline:
            insertHtml(QStringLiteral("<br>"));
            break;
        case ContentSpace:
            insertHtml(QStringLiteral("&nbsp;"));
            break;
        default:
            break;
        }
    }
    freeContentList(list);
    tellLeftOut();
}

void CMsgTextEdit::keyPressEvent(QKeyEvent* event)
{
    QTextEdit::keyPressEvent(event);
    // Tab is typed into the text; Shift+Tab, which the text does not take,
    // would hand the keyboard to the window's previous control (the title's
    // small arrow, the send button), where what is typed next shows nowhere.
    // It stays here.
    if (!event->isAccepted()
        && (event->key() == Qt::Key_Backtab
            || (event->key() == Qt::Key_Tab && event->modifiers().testFlag(Qt::ShiftModifier))))
        event->accept();
}

bool CMsgTextEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::InputMethod && !hasFocus()) {
        static_cast<QInputMethodEvent*>(event)->setCommitString(QString());
    }
    return QTextEdit::eventFilter(watched, event);
}

void CMsgTextEdit::mousePressEvent(QMouseEvent* event)
{
    QTextEdit::mousePressEvent(event);
    setAtStatus(false);
}

void CMsgTextEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTextEdit::mouseDoubleClickEvent(event);
    const QTextCharFormat format = textCursor().charFormat();
    if (format.isImageFormat()) {
        const QString name = format.toImageFormat().name();
        if (!name.isEmpty()) {
            const QUrl url(name);
            QDesktopServices::openUrl(url.isLocalFile() ? url : QUrl::fromLocalFile(name));
        }
    }
}

void CMsgTextEdit::resizeEvent(QResizeEvent* event)
{
    if (maximumWidth() != QWIDGETSIZE_MAX) {
        if (document()->size().width() >= maximumWidth()) {
            setWordWrapMode(QTextOption::WrapAnywhere);
            setMinimumWidth(maximumWidth());
        }
        setMaximumHeight(static_cast<int>(document()->size().height()));
    }
    QTextEdit::resizeEvent(event);
}

void CMsgTextEdit::prepareMenu()
{
    if (!m_contextMenu)
        return;
    for (QAction* action : {m_copyAction, m_cutAction, m_pasteAction})
        action->setVisible(true);
    if (!textCursor().hasSelection()) {
        m_copyAction->setVisible(false);
        m_cutAction->setVisible(false);
    }
    if (!hasFocus()) {
        m_cutAction->setVisible(false);
        m_pasteAction->setVisible(false);
    }
    if (isReadOnly()) {
        m_cutAction->setVisible(false);
        m_pasteAction->setVisible(false);
    }
}

QStringList CMsgTextEdit::visibleMenuActions()
{
    if (!m_contextMenu)
        createContextMenu();
    prepareMenu();
    QStringList names;
    for (QAction* action : {m_copyAction, m_cutAction, m_pasteAction})
        if (action->isVisible())
            names << action->text();
    return names;
}

void CMsgTextEdit::contextMenuEvent(QContextMenuEvent*)
{
    if (!m_contextMenu)
        return;
    prepareMenu();
    m_contextMenu->exec(QCursor::pos());
}

void CMsgTextEdit::showEvent(QShowEvent* event)
{
    if (!m_menuReady) {
        initUi();
        m_menuReady = true;
    }
    QTextEdit::showEvent(event);
}
