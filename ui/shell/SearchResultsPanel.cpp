#include "ui/shell/SearchResultsPanel.h"
#include "ui/shell/panes/BaseContentBox.h"

#include "foundation/Log.h"
#include "model/Position.h"
#include "model/User.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonListItem.h"
#include "ui/kit/GifControl.h"
#include "ui/kit/HeadButton.h"
#include "ui/kit/HeadWidgetManager.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/Label.h"
#include "ui/kit/LabelItem.h"
#include "ui/kit/ListWidget.h"
#include "ui/kit/SearchLimitNote.h"
#include "ui/kit/SimpleHeadItem.h"
#include "ui/kit/SkinImageRoot.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QListWidgetItem>
#include <QPainter>
#include <QPointer>

#include <exception>

namespace
{
// The column lies over the pane's left column, as wide: a wider one hid the
// start of the chat beside it (its title) while results were shown.
constexpr int kColumnWidth = CBaseContentBox::LeftColumnWidth;
// The column's shadow: blur radius, colour and the room it takes around the
// column (the blur reaches one radius out; the rest stays clear).
constexpr int kShadowBlur = 8;
const QColor kShadowColour(0, 0, 0, 160);
constexpr int kShadowRoom = 2 * kShadowBlur;
constexpr int kPanelWidth = kColumnWidth + kShadowRoom;
} // namespace

CSearchResultsPanel::CSearchResultsPanel(QWidget* parent) : CVBoxLayout(parent)
{
    setObjectName(QStringLiteral("searchResultsPanel"));
    setAttribute(Qt::WA_TranslucentBackground);

    m_column = new CVBoxLayout;
    m_column->setObjectName(QStringLiteral("searchResultsColumn"));
    m_column->setFixedWidth(kColumnWidth);
    {
        CStyleManager style(m_column);
        style.setBackgroundColor(QColor(0xea, 0xed, 0xf1));
    }
    // The column's shadow is drawn by the panel under it (paintEvent), once
    // per column size: a graphics effect on the column would draw the whole
    // column through an offscreen picture on every paint of any row.
    addWidget(m_column, 0, Qt::AlignLeft);

    m_list = new CCommonList;
    m_list->setObjectName(QStringLiteral("searchResultList"));
    m_list->hide();
    m_list->setCheckDoubleClick(true);

    m_stateBox = new CVBoxLayout;
    m_stateBox->hide();
    m_loading = new CGifControl(m_stateBox);
    m_loading->setFileName(skinImageRoot() + QStringLiteral("/public/gif/loading.gif"));
    m_loading->hide();
    m_label = new QLabel(m_stateBox);
    m_label->setTextFormat(Qt::PlainText);
    // A failure's reason wraps within the column, clear of its edges. The
    // label keeps that width for every text: left to its own size hint, a
    // wrapped label takes a quarter of its room, and "无搜索结果" showed as
    // "无搜索" with the rest below its one line.
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignHCenter);
    m_label->setFixedWidth(kColumnWidth - 20);
    QFont font = m_label->font();
    font.setFamily(QStringLiteral("Microsoft YaHei"));
    m_label->setFont(font);
    m_stateBox->addSpacing(50);
    m_stateBox->addWidget(m_loading, 0, Qt::AlignHCenter);
    m_stateBox->addSpacing(5);
    m_stateBox->addWidget(m_label, 0, Qt::AlignHCenter);
    m_stateBox->addStretch();

    m_column->addWidget(m_list, 1);
    m_column->addWidget(m_stateBox, 1);

    connect(m_list, qOverload<const QString&, const QVariant&>(&CCommonList::itemClicked), this,
            &CSearchResultsPanel::itemClicked);
    connect(m_list, qOverload<const QString&, const QVariant&>(&CCommonList::itemDoubleClicked), this,
            &CSearchResultsPanel::itemDoubleClicked);
    connect(m_list, &CCommonList::itemContextMenu, this, &CSearchResultsPanel::itemContextMenu);
}

QWidget* CSearchResultsPanel::stateBox() const
{
    return m_stateBox;
}

void CSearchResultsPanel::setState(int state)
{
    // The rows stay (hidden) for the next results to fill again; only the
    // results state shows them.
    m_state = state;
    auto parts = [this](bool list, bool box, bool loading, bool panel) {
        m_list->setVisible(list);
        m_stateBox->setVisible(box);
        if (loading)
            m_loading->start();
        else
            m_loading->stop(true);
        setVisible(panel);
    };
    switch (state) {
    case Results:
        parts(true, false, false, true);
        break;
    case NoResult:
        setLabelText(QStringLiteral("无搜索结果"));
        parts(false, true, false, true);
        break;
    case Searching:
        setLabelText(QStringLiteral("正在搜索..."));
        parts(false, true, true, true);
        break;
    case Failed:
        parts(false, true, false, true);
        break;
    case Closed:
        parts(false, false, false, false);
        break;
    default:
        break;
    }
    if (isVisibleTo(parentWidget()) || isVisible())
        place();
}

void CSearchResultsPanel::showFailure(const QString& reason)
{
    setState(Failed);
    setLabelText(failureText(reason));
}

void CSearchResultsPanel::setLabelText(const QString& text)
{
    // As tall as its lines at its one width: a reason that wraps shows its
    // second line too (the layout alone left the label one line high in
    // the running program, and "搜索失败：服务器返回数据为空！！" read
    // "搜索失败：服务器返回数据为").
    m_label->setText(text);
    m_label->setFixedHeight(m_label->heightForWidth(m_label->width()));
}

QString CSearchResultsPanel::failureText(const QString& reason)
{
    // The reason is the server's: a long one is cut to fit the column.
    constexpr int kMostReasonChars = 40;
    if (reason.isEmpty())
        return QStringLiteral("搜索失败");
    const QString shown = reason.size() > kMostReasonChars ? reason.left(kMostReasonChars) + QChar(0x2026) : reason;
    return QStringLiteral("搜索失败：") + shown;
}

int CSearchResultsPanel::shownCount() const
{
    return m_state == Results ? m_list->count() : 0;
}

CCommonListItem* CSearchResultsPanel::currentResult() const
{
    return m_state == Results ? m_list->currentItem() : nullptr;
}

void CSearchResultsPanel::place()
{
    raise();
    const int height = parentWidget() ? parentWidget()->height() - 1 : this->height();
    setGeometry(1, 0, kPanelWidth, height);
}

QImage CSearchResultsPanel::shadowFor(const QSize& size, qreal ratio)
{
    // The drop shadow of an opaque column of that size, drawn by the same
    // effect a widget would carry, with the column itself left out.
    const QRectF column(kShadowRoom, kShadowRoom, size.width(), size.height());
    const QSize whole(size.width() + 2 * kShadowRoom, size.height() + 2 * kShadowRoom);
    QGraphicsScene scene(QRectF(QPointF(0, 0), whole));
    auto* rect = new QGraphicsRectItem(column);
    rect->setPen(Qt::NoPen);
    rect->setBrush(Qt::black);
    auto* shadow = new QGraphicsDropShadowEffect;
    shadow->setBlurRadius(kShadowBlur);
    shadow->setColor(kShadowColour);
    shadow->setOffset(0, 0);
    rect->setGraphicsEffect(shadow);
    scene.addItem(rect);
    QImage image(whole * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        scene.render(&painter, QRectF(QPointF(0, 0), whole), scene.sceneRect());
        // Under the column only the column shows.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(column, Qt::transparent);
    }
    return image;
}

void CSearchResultsPanel::paintEvent(QPaintEvent* event)
{
    CVBoxLayout::paintEvent(event);
    if (!m_column || !m_column->isVisibleTo(this))
        return;
    const QRect column = m_column->geometry();
    if (column.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    if (m_shadow.isNull() || m_shadowSize != column.size() || m_shadow.devicePixelRatio() != ratio) {
        m_shadow = QPixmap::fromImage(shadowFor(column.size(), ratio));
        m_shadowSize = column.size();
    }
    QPainter painter(this);
    painter.drawPixmap(column.topLeft() - QPoint(kShadowRoom, kShadowRoom), m_shadow);
}

void CSearchResultsPanel::applySkin()
{
    CSkinManager* skins = CSkinManager::instance();
    if (!skins)
        return;
    skins->setGroup(QStringLiteral("CBaseVZUMainWin"));
    const QColor normal = skins->colourValue(QStringLiteral("ChatListItemNorBkColor"));
    const QColor hot = skins->colourValue(QStringLiteral("ChatListItemHotBkColor"));
    const QColor selected = skins->colourValue(QStringLiteral("ChatListItemSelectBkColor"));
    const QColor background = skins->colourValue(QStringLiteral("ChatListBkColor"));
    if (normal.isValid())
        CListWidget::setItemBkColor(m_list, normal);
    if (hot.isValid())
        CListWidget::setItemHotBkColor(m_list, hot);
    if (selected.isValid())
        CListWidget::setItemSelectBkColor(m_list, selected);
    if (background.isValid())
        CListWidget::setWidgetBkColor(m_list, background);
    if (m_list->parentWidget() && normal.isValid()) {
        CStyleManager style(m_list->parentWidget());
        style.setBackgroundColor(normal);
    }
}

SearchResultEntry CSearchResultsPanel::makeEntry(const QString& id, const QString& name, bool user)
{
    SearchResultEntry entry;
    entry.id = id;
    entry.name = name;
    entry.params = user ? QStringLiteral("user") : QStringLiteral("group");
    return entry;
}

namespace
{
void dropSearchRowsFrom(CCommonList* list, int at)
{
    while (list->count() > at)
        list->removeItem(list->item(list->count() - 1));
}

// The list's row at that index when it is of the kind, else a new one at
// the end after the rows from that index on are dropped.
template <typename Row>
Row* searchRowOfKind(CCommonList* list, int at, bool& made)
{
    made = false;
    if (auto* row = qobject_cast<Row*>(list->item(at)))
        return row;
    dropSearchRowsFrom(list, at);
    auto* row = new Row;
    list->addItem(row);
    made = true;
    return row;
}
} // namespace

CLabelItem* CSearchResultsPanel::headerRowAt(int at)
{
    bool made = false;
    auto* header = searchRowOfKind<CLabelItem>(m_list, at, made);
    if (!made)
        return header;
    header->setFontSize(12);
    header->setFixedHeight(25);
    header->setItemHeight(25);
    SearchLimitNote::styleRow(header, false);
    header->setItemFlags(0);
    if (QListWidgetItem* item = m_list->findListItem(header))
        item->setFlags(Qt::NoItemFlags);
    return header;
}

CSimpleHeadItem* CSearchResultsPanel::resultRowAt(int at)
{
    bool made = false;
    return searchRowOfKind<CSimpleHeadItem>(m_list, at, made);
}

namespace {
bool isPersonRow(const QObject* row)
{
    return row->property("params").toString() == QStringLiteral("user");
}

// A found person's row about to show its tooltip takes what the local store
// knows of the person by then: the search's people are stored just after
// the results show, with their positions.
class PersonTipWatch : public QObject
{
public:
    using QObject::QObject;

    static PersonTipWatch* instance()
    {
        // Lives with the application, as the rows it watches do.
        static QPointer<PersonTipWatch> watch;
        if (!watch)
            watch = new PersonTipWatch(qApp);
        return watch;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* row = qobject_cast<CCommonListItem*>(watched);
        if (event->type() == QEvent::ToolTip && row && isPersonRow(row) && !row->id().isEmpty()) {
            CUser user;
            if (windowControls().contacts().getUser(user, row->id().toStdWString(), false)) {
                row->setToolTip(CSearchResultsPanel::personToolTip(
                    row->text(), row->property("searchDepartments").toString(), &user));
            }
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

QString CSearchResultsPanel::personToolTip(const QString& name, const QString& departments, const CUser* stored)
{
    // A tooltip stays a few lines high, whatever a record holds.
    constexpr int kMostPosts = 6;
    constexpr int kMostChars = 300;
    const auto cut = [](const QString& text) {
        return text.size() > kMostChars ? text.left(kMostChars) + QChar(0x2026) : text;
    };
    QStringList lines{cut(name)};
    bool fromStore = false;
    int posts = 0;
    if (stored) {
        for (const CPosition* post : stored->positions) {
            if (!post)
                continue;
            if (posts++ == kMostPosts)
                break;
            QString path = QString::fromStdWString(post->departmentName);
            if (!post->pathName.empty())
                path.prepend(QString::fromStdWString(post->pathName) + QLatin1Char('\\'));
            if (!path.isEmpty())
                lines << QStringLiteral("部门：") + cut(path);
            if (!post->name.empty())
                lines << QStringLiteral("职位：") + cut(QString::fromStdWString(post->name));
            fromStore = fromStore || !path.isEmpty() || !post->name.empty();
        }
    }
    if (!fromStore && !departments.isEmpty())
        lines << QStringLiteral("部门：") + cut(departments);
    // Names and departments come from the server: shown as they are, never
    // read as markup.
    return plainToolTip(lines.join(QLatin1Char('\n')));
}

void CSearchResultsPanel::describeResult(CCommonListItem* row, const QString& departments)
{
    // A reused row drops what it said of the result it showed before.
    const bool person = isPersonRow(row);
    row->setProperty("searchDepartments", person ? departments : QString());
    row->setToolTip(person ? personToolTip(row->text(), departments, nullptr) : QString());
    if (person && qApp)
        row->installEventFilter(PersonTipWatch::instance());
}

void CSearchResultsPanel::fillResultRow(CSimpleHeadItem* row, const SearchResultEntry& entry)
{
    row->setId(entry.id);
    row->setText(entry.name);
    row->setProperty("params", entry.params);
    describeResult(row, entry.departments);
    if (CHeadWidgetManagerEx::instanceEx()) {
        // The picture is asked for when the row is built (in view), and a
        // built row asks now; the registry keeps it current for this id only.
        const bool group = entry.params.toString() == QStringLiteral("group");
        row->setAvatar(entry.id, static_cast<int>(group ? AvatarKind::Group : AvatarKind::User));
    } else if (CHeadWidgetManager* heads = CHeadWidgetManager::instance()) {
        // Only pictures sent to the id later: a reused row drops the one it showed.
        if (auto* head = qobject_cast<CHeadButton*>(row->headWidget())) {
            head->setImage(QImage(), QString());
            heads->removeWidget(head);
            heads->addWidget(head, entry.id, entry.id);
        }
    }
}

void CSearchResultsPanel::showResults(const QMap<QString, QList<SearchResultEntry>>& groups, const QStringList& order,
                                      const QStringList& cut)
{
    // The rows of the previous results are filled again in place (a header
    // where a header was, a result where a result was) and only the rest
    // is made or dropped: typing changes what rows show, seldom how many.
    const QStringList titles = order.isEmpty() ? QStringList(groups.keys()) : order;
    int at = 0;
    try {
        for (const QString& title : titles) {
            const QList<SearchResultEntry> entries = groups.value(title);
            if (entries.isEmpty())
                continue;
            // A group cut at the search's most counts only what it shows.
            const bool more = cut.contains(title);
            CLabelItem* header = headerRowAt(at++);
            SearchLimitNote::styleRow(header, false);
            header->setText(SearchLimitNote::countedTitle(title, entries.size(), more));
            for (const SearchResultEntry& entry : entries)
                fillResultRow(resultRowAt(at++), entry);
            if (more) {
                CLabelItem* note = headerRowAt(at++);
                SearchLimitNote::styleRow(note, true);
                note->setText(SearchLimitNote::noteText(entries.size()));
            }
        }
    } catch (const std::exception& error) {
        writeLogQ(QStringLiteral("mainwin"), QStringLiteral("Exception (std::exception)") + QString::fromUtf8(error.what()));
    }
    dropSearchRowsFrom(m_list, at);
    if (m_list->count() == 0) {
        setState(CSearchResultsPanel::NoResult);
        return;
    }
    setState(CSearchResultsPanel::Results);
    m_list->scrollToBegin();
    m_list->setCurrentItem(m_list->item(1));
}
