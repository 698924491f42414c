/*
 * Builds the shared-files view of a group, either as a fixed-size window with a title bar or as a
 * widget embedded in another one. The list, the loading animation and the error text share one
 * slot, and setLoadState decides which of them is seen. List, button and drop events end in
 * virtual slots that are mostly empty here, while filtering by search text, the file count, the
 * context menu and the double click are handled in this class. The constructor leaves the view
 * looking like the Loading state, so the list stays hidden until setLoadState(Loaded) is called,
 * by the owner or by a drop.
 */
#include "files/windows/BaseGroupShareWin.h"
#include "ui/kit/KitFonts.h"

#include "files/windows/FileShareList.h"
#include "foundation/Log.h"
#include "ui/kit/CustomTitleBar.h"
#include "ui/kit/FileShareItemEx.h"
#include "ui/kit/GifControl.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/ListWidget.h"
#include "ui/kit/Menu.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SearchBar.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/VBoxLayout.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int kOwnWindowWidth = 640;
// Used both for the border itself and for the extra space to the right of the close button, so the
// two change together.
constexpr int kOwnWindowBorder = 1;
// Serves as the label's maximum width and as the width the title is shortened to. If the two
// differed, a title could be cut off without its "…".
constexpr int kTitleMaxWidth = 240;

// Selects the section right before each read, because this code reads from more than one section
// of the same shared skin manager. Without a skin manager the value is empty, and a QColor made
// from it is invalid.
QString skinValue(const char* key, const char* section = "CBaseGroupShareWin")
{
    CSkinManager* skins = CSkinManager::instance();
    if (!skins)
        return QString();
    skins->setGroup(QLatin1String(section));
    return skins->value(QLatin1String(key));
}

// A width of 0 leaves the label at its natural size; the file name column uses that.
QLabel* shareHeaderLabel(const QString& text, int width)
{
    auto* label = new QLabel(text);
    if (width > 0)
        label->setFixedWidth(width);
    CStyleManager look(label);
    look.setFontFamily(kitFontFamily());
    look.setFontSize(12);
    look.setTextColor(QColor(QStringLiteral("#ff797979")));
    return label;
}

} // namespace

// Only an own window gets the frame flags. Embedded, the frame is an ordinary child widget, and
// its title bar is built all the same but stays hidden.
CBaseGroupShareWin::CBaseGroupShareWin(QWidget* parent, bool ownWindow)
    : CFrame(parent, ownWindow ? Qt::WindowFlags(kFrameFlags) : Qt::WindowFlags())
    , m_ownWindow(ownWindow)
{
    // Without this Qt would not deliver the drag and drop events handled at the end of the class.
    setAcceptDrops(true);
    CStyleManager::setBackgroundColor(QColor(QStringLiteral("#ffffffff")));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // CVBoxLayout and CHBoxLayout are widgets that arrange their children, not QLayout objects.
    // That is why they are added with addWidget and can have a fixed height, a background or be
    // hidden.
    auto* body = new CVBoxLayout(this);
    if (ownWindow)
        body->setContentsMargins(2, 2, 2, 2);
    outer->addWidget(body);

    // Title bar (own window only).
    m_titleBar = new CCustomTitleBar(body);
    m_titleBar->setFixedHeight(40);
    CStyleManager(m_titleBar).setBackgroundColor(QColor(skinValue("TitleBkColor")));
    auto* titleLine = new CHBoxLayout(m_titleBar);
    titleLine->setFixedHeight(37);
    m_titleLabel = new CLabelEx(0);
    m_titleLabel->setMaximumWidth(kTitleMaxWidth);
    titleLine->addSpacing(35);
    titleLine->addStretch();
    titleLine->addWidget(m_titleLabel);
    titleLine->addStretch();
    titleLine->addWidget(m_titleBar->createCloseBtn(titleLine));
    titleLine->addSpacing(10);
    // As wide as the window border's right side.
    titleLine->addSpacing(ownWindow ? kOwnWindowBorder : 0);
    auto* titleBox = new QVBoxLayout(m_titleBar);
    titleBox->setContentsMargins(0, 0, 0, 0);
    titleBox->addWidget(titleLine);
    m_titleBar->setVisible(ownWindow);
    if (ownWindow)
        setTitleBar(m_titleBar);

    // Tool bar.
    m_toolBar = new CHBoxLayout(body);
    m_toolBar->setFixedHeight(40);
    CStyleManager(m_toolBar).setBackgroundColor(QColor(skinValue("TitleBkColor")));
    m_countLabel = new CLabelEx(0);
    m_searchBar = new CSearchBar(m_toolBar);
    m_searchBar->setFixedHeight(24);
    m_searchBar->setMaximumWidth(200);
    m_searchBar->setBackgroundColor(QColor(QStringLiteral("#fff5f5f5")));
    CStyleManager(m_searchBar).setRadius(5);
    m_uploadButton = new CPushButton(tr("上传"), m_toolBar);
    m_uploadButton->setFixedSize(70, 24);
    {
        CStyleManager look(m_uploadButton);
        look.setFontFamily(kitFontFamily());
        look.setFontSize(12);
        look.setTextColor(QColor(skinValue("NorBkcolor")));
        look.setBackgroundColor(QColor(skinValue("UpBtnBkColor")));
        look.setHoverBackgroundColor(QColor(skinValue("UpBtnBkHotColor")));
        look.setRadius(3);
    }
    m_toolBar->addSpacing(10);
    m_toolBar->addWidget(m_countLabel);
    m_toolBar->addStretch();
    m_toolBar->addWidget(m_searchBar);
    m_toolBar->addSpacing(5);
    m_toolBar->addWidget(m_uploadButton);
    m_toolBar->addSpacing(12);

    // Column header.
    auto* header = new CHBoxLayout(body);
    header->setFixedHeight(30);
    auto* headerBox = new CHBoxLayout(header);
    CStyleManager(headerBox).setBackgroundColor(QColor(QStringLiteral("#fff5f5f5")));
    headerBox->addSpacing(4);
    headerBox->addWidget(shareHeaderLabel(tr("文件名"), 0));
    headerBox->addStretch();
    auto* columns = new CHBoxLayout(headerBox);
    // The three columns take 130 + 60 + 60 and two gaps of 30, which makes 310 of the 400; the
    // stretch at the end takes up the rest.
    columns->setFixedWidth(400);
    columns->setSpacing(30);
    columns->addWidget(shareHeaderLabel(tr("更新时间"), 130));
    columns->addWidget(shareHeaderLabel(tr("大小"), 60));
    columns->addWidget(shareHeaderLabel(tr("上传者"), 60));
    columns->addStretch();
    headerBox->addWidget(columns);
    header->addSpacing(7);
    header->addWidget(headerBox, 1);
    header->addSpacing(12);

    // Search result line.
    auto* resultLine = new CHBoxLayout(body);
    m_searchResultLine = resultLine;
    resultLine->setFixedHeight(20);
    m_searchResultLabel = new QLabel(tr("搜索结果0个"), resultLine);
    resultLine->addStretch();
    resultLine->addWidget(m_searchResultLabel);
    resultLine->addStretch();
    // Stays hidden until the search text is not empty, see onSearInputChanged.
    resultLine->hide();

    // List area.
    m_list = new CFileShareList(body);
    if (ownWindow)
        m_list->setFixedHeight(376);
    {
        CStyleManager look(m_list);
        look.setBackgroundColor(QColor(skinValue("NorBkcolor")));
    }
    CListWidget::setItemBkColor(m_list, QColor(skinValue("NorBkcolor")));
    CListWidget::setItemHotBkColor(m_list, QColor(skinValue("ItemHotBkColor")));
    CListWidget::setItemSelectBkColor(m_list, QColor(skinValue("ItemSelectBkColor")));
    // The context menu is opened from eventFilter, which sees the list's events before the list
    // does.
    m_list->installEventFilter(this);
    // The list starts hidden and the loading box visible, which matches the Loading state.
    m_list->hide();
    auto* loadingBox = new CHBoxLayout(body);
    m_loadingBox = loadingBox;
    auto* loadingColumn = new CVBoxLayout(loadingBox);
    m_loading = new CGifControl(loadingColumn);
    if (CSkinManager* skins = CSkinManager::instance())
        m_loading->setFileName(skins->imageDir() + QStringLiteral("/public/gif/twoBubble.gif"));
    loadingColumn->addStretch();
    loadingColumn->addWidget(m_loading);
    loadingColumn->addStretch();
    loadingBox->addStretch();
    loadingBox->addWidget(loadingColumn);
    loadingBox->addStretch();
    m_errorLabel = new CLabelEx(0);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    // Hidden explicitly before it joins the body, so that it does not appear along with the body's
    // other children.
    m_errorLabel->hide();

    // The casts give the braced list a single element type; with a mix of CLabelEx and QLabel
    // pointers it could not be deduced.
    for (QLabel* label : {static_cast<QLabel*>(m_titleLabel), static_cast<QLabel*>(m_countLabel),
             m_searchResultLabel}) {
        CStyleManager look(label);
        look.setFontFamily(kitFontFamily());
        look.setFontSize(12);
        look.setTextColor(QColor(skinValue("FileNameFontColor")));
    }
    // Has to follow the loop above: the title is shortened with the label's font metrics, which
    // depend on the font set there.
    setBarText(tr("群组共享"));

    body->addWidget(m_titleBar);
    body->addWidget(m_toolBar);
    body->addWidget(header);
    body->addWidget(resultLine);
    // The list, the loading box and the error label have the same stretch, and setLoadState shows
    // one of them at a time in this place.
    body->addWidget(m_list, 1);
    body->addWidget(loadingBox, 1);
    body->addWidget(m_errorLabel, 1);

    connect(m_searchBar, &CEditBox::textChanged, this, &CBaseGroupShareWin::onSearInputChanged);
    connect(m_uploadButton, &QPushButton::clicked, this, [this] { onbtnUpload(); });
    // The slot has one form taking an id and one taking a row, so qOverload must name the one that
    // is meant. onbtnContinue has a single form and needs no such help.
    connect(m_list, &CFileShareList::sigBtnFileDown, this,
        qOverload<const QString&>(&CBaseGroupShareWin::onbtnDownload));
    connect(m_list, &CFileShareList::sigBtnFileLook, this,
        qOverload<const QString&>(&CBaseGroupShareWin::onbtnLook));
    connect(m_list, &CFileShareList::sigBtnFilePause, this,
        qOverload<const QString&>(&CBaseGroupShareWin::onbtnPause));
    connect(m_list, &CFileShareList::sigBtnFileContinue, this, &CBaseGroupShareWin::onbtnContinue);
    connect(m_list, &CCommonList::sigItemCountChanged, this, &CBaseGroupShareWin::onItemCount);
    connect(m_list, qOverload<const QString&>(&CCommonList::itemDoubleClicked), this,
        &CBaseGroupShareWin::onItemDoubleClicked);

    m_loading->start();
    m_countLabel->hide();
    // Fills in the text for an empty list, although the label is hidden until the files are
    // loaded.
    onItemCount(0);

    if (ownWindow) {
        setResizeDisabled(true);
        // Wide enough for the shared-file row's columns and its button.
        setFixedSize(kOwnWindowWidth, 486);
        CStyleManager::setRadius(4);
        CStyleManager::setBorderSize(kOwnWindowBorder);
        CStyleManager::setBorderColor(QColor(skinValue("SubWindowBorderColor", "public")));
        setRoundMask(true);
        initShadow(body);
    }
}

// Defined here and not in the header, where CLabelEx is only declared: turning it into a QLabel
// pointer needs the full class. The two getters below follow the same rule.
QLabel* CBaseGroupShareWin::titleLabel() const
{
    return m_titleLabel;
}

QLabel* CBaseGroupShareWin::countLabel() const
{
    return m_countLabel;
}

QLabel* CBaseGroupShareWin::errorLabel() const
{
    return m_errorLabel;
}

// Shows one of the three widgets that share the list's place and hides the other two. The file
// count goes with the list, so it is hidden while loading and after a failure. The rows themselves
// are not touched, and an unknown state changes nothing.
void CBaseGroupShareWin::setLoadState(int state, const QString& text)
{
    switch (state) {
    case Loaded:
        m_loading->stop(false);
        m_loadingBox->hide();
        m_list->show();
        m_countLabel->show();
        m_errorLabel->hide();
        break;
    case LoadFailed:
        m_loading->stop(false);
        m_loadingBox->hide();
        m_list->hide();
        m_countLabel->hide();
        // The text matters for this state alone; an empty one is replaced by a general message.
        m_errorLabel->setText(text.isEmpty() ? tr("加载错误!") : text);
        m_errorLabel->show();
        break;
    case Loading:
        m_loading->start();
        m_loadingBox->show();
        m_list->hide();
        m_countLabel->hide();
        m_errorLabel->hide();
        break;
    default:
        break;
    }
}

// The label may hold a shortened title afterwards, so its text is not a reliable source for the
// full group name.
void CBaseGroupShareWin::setBarText(const QString& text)
{
    if (!m_titleLabel)
        return;
    // The label fits its width to each text up to the cap; a longer title
    // (a long group name) ends in "…" and shows whole in the tip.
    m_titleLabel->setMaximumWidth(kTitleMaxWidth);
    m_titleLabel->setText(m_titleLabel->labelFontMetrics().elidedText(text, Qt::ElideRight, kTitleMaxWidth));
    m_titleLabel->setToolTip(plainToolTip(text));
}

// Writes the title's shown text and width to the log and uploads nothing; a derived window
// supplies the upload.
void CBaseGroupShareWin::onbtnUpload()
{
    writeLogQ(QStringLiteral("barLabel text::"), m_titleLabel->text());
    writeLogQ(QStringLiteral("barLabel width::"), QString::number(m_titleLabel->width()));
}

// These slots do nothing, so a derived window overrides just those it supports. Overriding one
// form of an overloaded slot hides its other form in the derived class unless that is brought in
// with a using declaration.
void CBaseGroupShareWin::onbtnDownload(const QString&) {}
void CBaseGroupShareWin::onbtnLook(const QString&) {}
void CBaseGroupShareWin::onbtnPause(const QString&) {}
void CBaseGroupShareWin::onbtnContinue(const QString&) {}
void CBaseGroupShareWin::onbtnDownload(CCommonListItem*) {}
void CBaseGroupShareWin::onbtnLook(CCommonListItem*) {}
void CBaseGroupShareWin::onbtnPause(CCommonListItem*) {}
void CBaseGroupShareWin::onRemoveItem(bool) {}
void CBaseGroupShareWin::onOpenFolder(bool) {}
void CBaseGroupShareWin::onSaveTo(bool) {}
void CBaseGroupShareWin::onForward(bool) {}
void CBaseGroupShareWin::uploadFile(const QString&) {}

// Receives the list's own count whenever that changes; 3 gives "共3个文件". It counts the list's
// items, not the hits of a search.
void CBaseGroupShareWin::onItemCount(int count)
{
    m_countLabel->setText(tr("共") + QString::number(count) + tr("个文件"));
}

// Hides the rows that do not match and reports how many do. The search ignores case and covers the
// file name and the owner's name: a row "Plan.docx" of owner "Li" is compared as "plan.docxli", so
// typing "LI" finds it through the owner.
void CBaseGroupShareWin::onSearInputChanged(const QString& text)
{
    const QString wanted = text.toLower();
    int shown = 0;
    for (int i = 0; i < m_list->count(); ++i) {
        // Rows of another type are neither hidden nor counted.
        auto* row = qobject_cast<CFileShareItemEx*>(m_list->item(i));
        if (!row)
            continue;
        const QString match = (row->fileNameLabel()->text() + row->property("ownerName").toString()).toLower();
        // Every text contains the empty string, so clearing the search bar makes all these rows
        // visible again before the result line is hidden below.
        const bool hit = match.contains(wanted);
        m_list->setItemHidden(row, !hit);
        if (hit)
            ++shown;
    }
    if (wanted.isEmpty()) {
        m_searchResultLine->hide();
        return;
    }
    m_searchResultLabel->setText(tr("当前搜索结果%1个").arg(shown));
    m_searchResultLine->show();
}

// A double click does whatever the row's visible button does at that moment, by sending that
// button's clicked signal. A row without a visible button ignores it.
void CBaseGroupShareWin::onItemDoubleClicked(const QString& id)
{
    auto* row = qobject_cast<CFileShareItemEx*>(m_list->itemById(id));
    if (!row)
        return;
    if (CPushButton* button = row->visibleButton())
        emit button->clicked(false);
}

void CBaseGroupShareWin::showContextMenu()
{
    if (!m_list->currentItem())
        return;
    // The menu lives on the stack, which works because exec returns only once the menu is closed.
    CMenu menu(this);
    QAction* remove = menu.addAction(tr("删除"));
    connect(remove, &QAction::triggered, this, &CBaseGroupShareWin::onRemoveItem);
    menu.exec(QCursor::pos());
}

// The context menu event ends here even if no row is current and no menu opens; all other events
// take the base class's way.
bool CBaseGroupShareWin::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::ContextMenu) {
        showContextMenu();
        return true;
    }
    return CFrame::eventFilter(watched, event);
}

// Checks the format only. The list may still hold web links, which dropEvent sorts out.
void CBaseGroupShareWin::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData() && event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Passes each local file to uploadFile, in the order of the drop. A drop of one local file and one
// web link results in a single call.
void CBaseGroupShareWin::dropEvent(QDropEvent* event)
{
    if (!event->mimeData() || !event->mimeData()->hasFormat(QStringLiteral("text/uri-list"))) {
        event->ignore();
        return;
    }
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        // A folder has a local URL too, so an override of uploadFile must be ready for a folder's
        // path.
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    // As with the upload button: the list shows, with its new rows, in
    // place of the loading animation or the error.
    if (!paths.isEmpty())
        setLoadState(Loaded);
    for (const QString& path : paths)
        uploadFile(path);
    event->acceptProposedAction();
}
