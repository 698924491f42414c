/*
 * Shows full-text search hits as widgets placed on list rows, with a "查看更多" row kept last. A hit
 * turns the server's marked-up text into limited rich text, reports clicks with its path and
 * measures its own text to set the height of its row. The list maps each row to its hit, relays
 * the hits' signals and asks for the next page through seeMore, from a click or from the wheel at
 * the bottom. It fetches nothing itself: the owner adds hits and switches the see-more state and
 * the loading flag around each request.
 */
#include "files/windows/FullTextSearchList.h"
#include "ui/kit/KitFonts.h"

#include "ui/kit/AutoSizeTextEdit.h"
#include "ui/kit/FileIcons.h"
#include "ui/kit/GifControl.h"
#include "ui/kit/Label.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/WidgetRow.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The margins (10 + 10) and the two fixed lines (30 + 30) take 80 of this, which leaves 53 px for
// the hint; a longer one is cut off.
constexpr int kMaxHitHeight = 133;

QLabel* textLabel(const QString& text, int size, const QString& color)
{
    auto* label = new QLabel(text);
    CStyleManager look(label);
    look.setFontFamily(kitFontFamily());
    look.setFontSize(size);
    look.setTextColor(QColor(color));
    return label;
}

// The hover colour is given in a style sheet. name() drops the alpha part, so "#ff333333" is
// written as "#333333".
QLabel* linkLabel(const QString& text, int size, const QString& color)
{
    auto* label = new QLabel(text);
    label->setCursor(Qt::PointingHandCursor);
    label->setStyleSheet(QStringLiteral("QLabel{font-family:\"%1\";font-size:%2px;color:%3;}"
                                        "QLabel:hover{color:#4245ce;}")
                             .arg(kitFontFamily())
                             .arg(size)
                             .arg(QColor(color).name()));
    return label;
}

} // namespace

CFullTextSearchListItem::CFullTextSearchListItem(QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    m_icon = new QToolButton(this);
    m_icon->setFixedSize(30, 30);
    m_icon->setIconSize(QSize(30, 30));
    m_icon->setAutoRaise(true);
    m_icon->setStyleSheet(QStringLiteral("QToolButton{background:transparent;border:none;}"));
    m_title = linkLabel(QString(), 14, QStringLiteral("#ff333333"));
    // QLabel has no clicked signal, so eventFilter() watches the label for mouse releases.
    m_title->installEventFilter(this);
    top->addSpacing(10);
    top->addWidget(m_icon);
    top->addSpacing(5);
    top->addWidget(m_title, 1);
    top->addSpacing(10);
    auto* topBox = new QWidget(this);
    topBox->setFixedHeight(30);
    topBox->setLayout(top);
    top->setContentsMargins(0, 0, 0, 0);

    m_hintRow = new QWidget(this);
    auto* hintLine = new QHBoxLayout(m_hintRow);
    hintLine->setContentsMargins(0, 0, 0, 0);
    m_hint = new CAutoSizeTextEdit(m_hintRow);
    m_hint->setMinimumHeight(30);
    // With no scroll bars and no document margin, the box is as tall as its text, which
    // updateItemHeight() relies on when it measures.
    m_hint->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_hint->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_hint->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_hint->setFrameShape(QFrame::NoFrame);
    m_hint->document()->setDocumentMargin(0);
    m_hint->setStyleSheet(QStringLiteral("QTextBrowser{font-family:\"%1\";font-size:12px;color:#333333;"
                                         "background:transparent;border:none;padding:0px;}")
                              .arg(kitFontFamily()));
    hintLine->addWidget(m_hint);
    connect(m_hint, &CAutoSizeTextEdit::sigResize, this, &CFullTextSearchListItem::updateItemHeight);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    const QString grey = QStringLiteral("#ff4e4e4e");
    m_time = textLabel(QString(), 12, grey);
    m_creator = textLabel(QString(), 12, grey);
    // QLabel otherwise guesses the format, and a creator called "<b>x</b>" would be drawn as bold
    // text.
    m_creator->setTextFormat(Qt::PlainText);
    m_folderLink = linkLabel(tr("打开位置"), 12, grey);
    m_folderLink->installEventFilter(this);
    bottom->addWidget(textLabel(tr("创建时间："), 12, grey));
    bottom->addWidget(m_time);
    bottom->addSpacing(20);
    bottom->addWidget(textLabel(tr("创建人："), 12, grey));
    bottom->addWidget(m_creator);
    bottom->addSpacing(20);
    bottom->addWidget(m_folderLink);
    bottom->addStretch();
    auto* bottomBox = new QWidget(this);
    bottomBox->setFixedHeight(30);
    bottomBox->setLayout(bottom);

    column->addWidget(topBox);
    column->addWidget(m_hintRow);
    column->addWidget(bottomBox);
    setMaximumHeight(kMaxHitHeight);
}

void CFullTextSearchListItem::setIcon(const QString& path, bool folder)
{
    QIcon icon = folder ? QFileIconProvider().icon(QFileIconProvider::Folder) : fileTypeIcon(path);
    // When no type icon is found, the picture from fileIconPath() is used instead.
    if (icon.isNull())
        icon = QIcon(fileIconPath(path));
    m_icon->setIcon(icon);
}

void CFullTextSearchListItem::setTitle(const QString& title)
{
    // Kept as given, since openFile and openFolder send this string on.
    m_path = title;
    // The server's path may carry its highlight marks: shown as marks, never
    // as any other markup.
    m_title->setTextFormat(Qt::RichText);
    m_title->setText(safeHintHtml(title));
    m_title->setToolTip(plainToolTip(title));
    // The icon opens the file: it is called the file's name.
    const QString plain = QTextDocumentFragment::fromHtml(safeHintHtml(title)).toPlainText();
    // The last non-empty part of the plain path: "/docs/<em>a</em>.txt" gives "a.txt", and
    // "/docs/sub/" gives "sub".
    m_icon->setAccessibleName(plain.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty));
}

namespace {

// Text between tags as rich text: markup characters escaped, while the
// server's own character references ("&amp;", "&#26412;") keep their meaning.
QString escapeKeepingReferences(const QString& text)
{
    // Matches decimal, hexadecimal and named references that end in a semicolon; an ampersand with
    // anything else after it is plain text.
    static const QRegularExpression reference(
        QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});"));
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('&')) {
            // Anchored at i, so that a reference further on is not taken for this ampersand: "&
            // &amp;" becomes "&amp; &amp;".
            const QRegularExpressionMatch match =
                reference.match(text, i, QRegularExpression::NormalMatch, QRegularExpression::AnchoredMatchOption);
            if (match.hasMatch()) {
                out += match.captured(0);
                // The loop's own ++i takes the last step: for "&amp;" at 0, i becomes 4 here and 5
                // at the next turn.
                i += match.capturedLength(0) - 1;
            } else {
                out += QLatin1String("&amp;");
            }
        } else if (c == QLatin1Char('<')) {
            out += QLatin1String("&lt;");
        } else if (c == QLatin1Char('>')) {
            out += QLatin1String("&gt;");
        } else if (c == QLatin1Char('"')) {
            out += QLatin1String("&quot;");
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// Rebuilds the text instead of editing it: what lies between tags is escaped, the five mark names
// become a red span without their attributes, and other tags are dropped while their inner text
// stays. So "a<em class=x>b</em><u>c</u>" gives a, a red b, and c.
QString CFullTextSearchListItem::safeHintHtml(const QString& html)
{
    // A letter must follow "<" or "</", so "1 < 2" is no tag and its sign is escaped. The whole
    // name is captured, so "<bold>" is not mistaken for "<b>".
    static const QRegularExpression tag(QStringLiteral("<(/?)([A-Za-z][A-Za-z0-9]*)[^<>]*>"));
    static const QStringList marks{QStringLiteral("em"), QStringLiteral("b"), QStringLiteral("strong"),
        QStringLiteral("i"), QStringLiteral("mark")};
    QString out;
    // The number of spans now open, so that the output stays balanced however the input is nested.
    int depth = 0;
    int at = 0;
    QRegularExpressionMatchIterator it = tag.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += escapeKeepingReferences(html.mid(at, match.capturedStart() - at));
        at = match.capturedEnd();
        // A mark that closes itself ("<b/>") marks nothing.
        if (!marks.contains(match.captured(2).toLower()) || match.captured(0).endsWith(QLatin1String("/>")))
            continue;
        // An end mark closes the latest span whatever its name, and one without an open span is
        // dropped.
        if (match.captured(1).isEmpty()) {
            out += QStringLiteral("<span style=\"color:#e4393c;\">");
            ++depth;
        } else if (depth > 0) {
            out += QStringLiteral("</span>");
            --depth;
        }
    }
    out += escapeKeepingReferences(html.mid(at));
    // Closes what the input left open: "<em>x" gets its missing end here.
    while (depth-- > 0)
        out += QStringLiteral("</span>");
    return out;
}

void CFullTextSearchListItem::setHint(const QString& html)
{
    m_hint->setHtml(safeHintHtml(html));
    // Visibility is settled before measuring, because updateItemHeight() skips a hidden hint and
    // the row then shrinks to its two fixed lines.
    m_hintRow->setVisible(!html.isEmpty());
    updateItemHeight();
}

QString CFullTextSearchListItem::hintText() const
{
    return m_hint->toPlainText();
}

// Joins path, hint, time and creator with single spaces and skips empty ones: "/a.txt", no hint,
// "09:30" and "Li" give "/a.txt 09:30 Li".
QString CFullTextSearchListItem::rowText() const
{
    QStringList parts;
    for (const QString& part : {m_path, hintText(), m_time->text(), m_creator->text()}) {
        const QString text = part.simplified();
        if (!text.isEmpty())
            parts << text;
    }
    return parts.join(QLatin1Char(' '));
}

void CFullTextSearchListItem::setCreator(const QString& creator)
{
    m_creator->setText(creator);
}

void CFullTextSearchListItem::setTime(const QString& time)
{
    m_time->setText(time);
}

// Both pointers are borrowed. The row's size hint is written at once, so the caller has the row in
// the list by now.
void CFullTextSearchListItem::setList(QListWidget* list, QListWidgetItem* row)
{
    m_list = list;
    m_row = row;
    updateItemHeight();
}

bool CFullTextSearchListItem::updateItemHeight()
{
    // isVisibleTo() asks whether the hint would show along with this widget; isVisible() would be
    // false until the window is open, and nothing would be measured.
    if (m_hintRow->isVisibleTo(this)) {
        // The 20 are the column's left and right margins of 10 each. Before setList() the text
        // box's own width has to do.
        const int width = m_list ? m_list->viewport()->width() - 20 : m_hint->width();
        if (width > 0)
            m_hint->document()->setTextWidth(width);
        // A text 17 px high gives 19 and is raised to 30; one of 40 gives 42, for a row of 122. At
        // 60 the row would need 142 and is held at the 133 limit below.
        const int height = qMax(30, int(m_hint->document()->size().height()) + 2);
        m_hint->setMinimumHeight(height);
        m_hint->setMaximumHeight(height);
    }
    adjustSize();
    if (m_list && m_row) {
        const int height = qMin(kMaxHitHeight, sizeHint().height());
        m_row->setSizeHint(QSize(m_list->viewport()->width(), height));
    }
    return true;
}

void CFullTextSearchListItem::onOpenFolder()
{
    emit openFolder(m_path);
}

void CFullTextSearchListItem::onOpenFile()
{
    emit openFile(m_path);
}

bool CFullTextSearchListItem::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == m_title)
            onOpenFile();
        else if (watched == m_folderLink)
            onOpenFolder();
    }
    // The event goes on to the base class, so the label still gets its own mouse handling.
    return QWidget::eventFilter(watched, event);
}

// ---- the list ---------------------------------------------------------------------------

CFullTextSearchList::CFullTextSearchList(QWidget* parent)
    : QListWidget(parent)
{
    setItemDelegate(new CRowBackgroundDelegate(this));
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Rows differ in height, so the view scrolls by pixels; the single step of 20 below is
    // therefore 20 px.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setStyleSheet(CSkinManager::verticalScrollBarStyle());
    setStyleSheet(QStringLiteral("QListWidget{background:transparent;}"
                                 "QListWidget::item{border:none;}"
                                 "QListWidget::item:hover{background:transparent;}"
                                 "QListWidget::item:selected{background:transparent;}"));

    m_seeMoreWidget = new QWidget;
    auto* line = new QHBoxLayout(m_seeMoreWidget);
    line->setContentsMargins(0, 0, 0, 0);
    m_seeMoreLink = linkLabel(tr("查看更多"), 14, QStringLiteral("#ff0749d1"));
    m_seeMoreLink->installEventFilter(this);
    m_seeMoreLoading = new CGifControl(m_seeMoreWidget);
    if (CSkinManager* skins = CSkinManager::instance())
        m_seeMoreLoading->setFileName(skins->imageDir() + QStringLiteral("/public/gif/loading.gif"));
    m_seeMoreLoading->hide();
    line->addStretch();
    line->addWidget(m_seeMoreLink);
    line->addWidget(m_seeMoreLoading);
    line->addStretch();
    // The text is read from the link when asked for, so it follows a later change of the label.
    m_seeMoreRow = new CWidgetRowItem([link = m_seeMoreLink] { return link->text(); }, this);
    m_seeMoreRow->setSizeHint(QSize(0, 54));
    // Enabled but not selectable, as the hits' rows are too.
    m_seeMoreRow->setFlags(Qt::ItemIsEnabled);
    setItemWidget(m_seeMoreRow, m_seeMoreWidget);
    setSeeMoreState(Hidden);
}

void CFullTextSearchList::addResult(CFullTextSearchListItem* hit)
{
    // The row may outlive its widget for a moment; the guarded pointer then gives an empty text
    // instead of reading a deleted hit.
    auto* entry = new CWidgetRowItem([hit = QPointer<CFullTextSearchListItem>(hit)] { return hit ? hit->rowText() : QString(); });
    entry->setFlags(Qt::ItemIsEnabled);
    // Inserting at the see-more row's position pushes that row down: with three hits it sits at 3,
    // the new hit takes 3 and it moves to 4. Hits thus keep the order in which they were added.
    insertItem(row(m_seeMoreRow), entry);
    // The list owns the widget from here on, so the caller must not delete it.
    setItemWidget(entry, hit);
    m_hits.insert(entry, hit);
    // Comes after the insertion, because it sets the row's height from the list's width.
    hit->setList(this, entry);
    connect(hit, &CFullTextSearchListItem::openFolder, this, &CFullTextSearchList::openFolder);
    connect(hit, &CFullTextSearchListItem::openFile, this, &CFullTextSearchList::openFile);
}

// Deleting a row item takes it out of the list, and its widget goes with it, so pointers got from
// hit() must not be used afterwards. The map is left alone during the loop and emptied at the end.
// The see-more row is not in the map and stays.
void CFullTextSearchList::clearResults()
{
    for (auto it = m_hits.begin(); it != m_hits.end(); ++it) {
        removeItemWidget(it.key());
        delete it.key();
    }
    m_hits.clear();
}

CFullTextSearchListItem* CFullTextSearchList::hit(int index) const
{
    // An index out of range gives no item, and the see-more row is not in the map; both end as
    // null.
    QListWidgetItem* row = item(index);
    return row ? m_hits.value(row) : nullptr;
}

// The stored state also gates wheelEvent(), which asks for more in Ready alone. Loading swaps the
// link for the animation, so it cannot be clicked again meanwhile.
void CFullTextSearchList::setSeeMoreState(int state)
{
    m_seeMoreState = state;
    switch (state) {
    case Ready:
        m_seeMoreRow->setHidden(false);
        m_seeMoreLink->show();
        m_seeMoreLoading->stop(true);
        break;
    case Loading:
        m_seeMoreRow->setHidden(false);
        m_seeMoreLink->hide();
        m_seeMoreLoading->show();
        m_seeMoreLoading->start();
        break;
    // Hidden and unknown values alike take the row away.
    default:
        m_seeMoreLoading->stop(true);
        m_seeMoreRow->setHidden(true);
        break;
    }
}

void CFullTextSearchList::setLoadingMore(bool loading)
{
    m_loadingMore = loading;
    // Taken before new hits arrive: the old bottom stays in place while rows are added, and the
    // new hits appear below it. So call this with true before the first addResult() of a page.
    m_heldScroll = verticalScrollBar()->maximum();
}

void CFullTextSearchList::wheelEvent(QWheelEvent* event)
{
    QScrollBar* bar = verticalScrollBar();
    // A downward turn at the bottom asks for the next page. A list too short to scroll has value
    // and maximum both 0 and counts as being at the bottom. The state is not changed here, so
    // further turns ask again until the owner sets Loading or the loading flag.
    if (event->angleDelta().y() < 0 && bar->value() >= bar->maximum() && !m_loadingMore
        && m_seeMoreState == Ready) {
        emit seeMore();
        event->accept();
        return;
    }
    QListWidget::wheelEvent(event);
}

void CFullTextSearchList::paintEvent(QPaintEvent* event)
{
    // While a page loads, a scroll position that has moved is put back before painting.
    if (m_loadingMore && verticalScrollBar()->value() != m_heldScroll)
        verticalScrollBar()->setValue(m_heldScroll);
    QListWidget::paintEvent(event);
}

bool CFullTextSearchList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_seeMoreLink && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        emit seeMore();
    return QListWidget::eventFilter(watched, event);
}
