/*
 * Builds the full-text search window and switches its content area between the hit list and a
 * status text with a loading animation. Buttons, the search bar and the list's signals all lead to
 * virtual slots; the versions here do nothing or only log, apart from the back button's, which
 * moves the search location up one folder. setCurrentLocation is the one place here that writes
 * m_searchPath, and it refreshes the location label in the same call, so the two stay in step.
 * showSearchState drives the content area and drops the old hits at every change of state.
 */
#include "files/windows/BaseFullTextSearchWin.h"
#include "ui/kit/KitFonts.h"

#include "files/CloudPaths.h"
#include "files/windows/FilesUi.h"
#include "files/windows/FullTextSearchList.h"
#include "ui/kit/CustomTitleBar.h"
#include "ui/kit/GifControl.h"
#include "ui/kit/Label.h"
#include "ui/kit/SearchBar.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Qt reads eight digits as alpha, red, green, blue, so the leading ff makes this an opaque grey.
const QString kGrey = QStringLiteral("#ff4e4e4e");

// The label is created without a parent. The layout it is added to gives it one, so a caller has
// to add each label to a layout or delete it.
QLabel* greyLabel(const QString& text)
{
    auto* label = new QLabel(text);
    CStyleManager look(label);
    look.setFontFamily(kitFontFamily());
    look.setFontSize(12);
    look.setTextColor(QColor(kGrey));
    return label;
}

// Without a skin manager the result is empty, and the icon or animation is then set up with no
// file name.
QString imagePath(const QString& relative)
{
    CSkinManager* skins = CSkinManager::instance();
    return skins ? skins->imageDir() + relative : QString();
}

} // namespace

CBaseFullTextSearchWin::CBaseFullTextSearchWin(QWidget* parent)
    : CFrame(parent, Qt::WindowFlags(kFrameFlags))
{
    setWindowTitle(tr("全文检索"));
    CStyleManager::setBackgroundColor(QColor(QStringLiteral("#ffffffff")));
    QWidget* body = addContentWidget(this);
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(1, 0, 0, 1);
    outer->setSpacing(0);

    // Title row.
    auto* titleBar = new CCustomTitleBar(this);
    titleBar->setFixedHeight(36);
    auto* titleLine = new QHBoxLayout(titleBar);
    titleLine->setContentsMargins(0, 0, 0, 0);
    auto* title = greyLabel(tr("全文检索"));
    // Replaces the size 12 that greyLabel has just set.
    CStyleManager(title).setFontSize(14);
    titleLine->addSpacing(10);
    titleLine->addWidget(title);
    titleLine->addStretch();
    titleLine->addWidget(titleBar->createCloseBtn(titleBar));
    titleLine->addSpacing(10);
    setTitleBar(titleBar);
    outer->addWidget(titleBar);

    // Search row.
    auto* searchLine = new QHBoxLayout;
    searchLine->setContentsMargins(0, 0, 0, 0);
    m_searchBar = new CSearchBar(this);
    m_searchBar->setFixedHeight(32);
    m_searchBar->setPlaceholderText(tr("请输入您要检索的关键字"));
    m_searchButton = new QPushButton(tr("搜索"), this);
    m_searchButton->setFixedSize(70, 28);
    m_searchButton->setToolTip(tr("执行搜索"));
    // The family name stands in quotes inside the style sheet because it may contain spaces.
    m_searchButton->setStyleSheet(QStringLiteral("QPushButton{font-family:\"%1\";color:#4e4e4e;background:#ffffff;"
                                                 "border:1px solid #f5f5f5;border-radius:5px;}"
                                                 "QPushButton:hover{background:#f5f5f5;}")
                                      .arg(kitFontFamily()));
    searchLine->addSpacing(10);
    searchLine->addWidget(m_searchBar, 1);
    searchLine->addSpacing(10);
    searchLine->addWidget(m_searchButton);
    searchLine->addSpacing(10);
    outer->addLayout(searchLine);
    outer->addSpacing(5);

    // Location row.
    auto* locationBox = new QWidget(this);
    locationBox->setFixedHeight(20);
    auto* locationLine = new QHBoxLayout(locationBox);
    locationLine->setContentsMargins(0, 0, 0, 0);
    locationLine->setSpacing(0);
    m_backButton = new QToolButton(locationBox);
    m_backButton->setToolTip(tr("返回上一层搜索位置"));
    m_backButton->setIcon(QIcon(imagePath(QStringLiteral("/public/back.png"))));
    m_backButton->setIconSize(QSize(16, 16));
    m_backButton->setAutoRaise(true);
    m_backButton->setCursor(Qt::PointingHandCursor);
    // Stands for the root until setCurrentLocation is called; m_searchPath is still empty at this
    // point.
    m_locationLabel = greyLabel(QStringLiteral("/"));
    // A folder name that looks like markup has to show as typed. The default format would let Qt
    // guess and render it as rich text.
    m_locationLabel->setTextFormat(Qt::PlainText);
    locationLine->addSpacing(10);
    locationLine->addWidget(m_backButton);
    locationLine->addSpacing(5);
    locationLine->addWidget(greyLabel(tr("当前搜索位置：")));
    locationLine->addWidget(m_locationLabel);
    locationLine->addStretch();
    outer->addWidget(locationBox);
    outer->addSpacing(5);

    auto* line = new QWidget(this);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:#ebebeb;"));
    outer->addWidget(line);

    // Content.
    m_list = new CFullTextSearchList(this);
    outer->addWidget(m_list, 1);
    m_statusArea = new QWidget(this);
    auto* statusColumn = new QVBoxLayout(m_statusArea);
    m_statusLoading = new CGifControl(m_statusArea);
    m_statusLoading->setFileName(imagePath(QStringLiteral("/public/gif/loading.gif")));
    m_statusLoading->hide();
    m_statusLabel = new QLabel(m_statusArea);
    // It may show the server's message.
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setWordWrap(true);
    {
        CStyleManager look(m_statusLabel);
        look.setFontFamily(kitFontFamily());
        look.setFontSize(14);
        look.setTextColor(QColor(kGrey));
    }
    statusColumn->addStretch();
    statusColumn->addWidget(m_statusLoading, 0, Qt::AlignHCenter);
    statusColumn->addWidget(m_statusLabel, 0, Qt::AlignHCenter);
    statusColumn->addStretch();
    // Together with the visible, still empty list this is the same picture as the Results state.
    m_statusArea->hide();
    outer->addWidget(m_statusArea, 1);

    // The lambdas call virtual slots when the signal arrives, so a derived window's override runs
    // although the connection is made in this constructor.
    connect(m_searchBar, &CEditBox::returnPressed, this, [this] { onSearch(); });
    connect(m_searchButton, &QPushButton::clicked, this, [this] { onSearch(); });
    connect(m_backButton, &QToolButton::clicked, this, [this] { onBtnBackClicked(); });
    connect(m_list, &CFullTextSearchList::seeMore, this, [this] { onSeeMore(); });
    connect(m_list, &CFullTextSearchList::openFolder, this, [this](const QString& path) { onOpenFolder(path); });
    connect(m_list, &CFullTextSearchList::openFile, this, [this](const QString& path) { onOpenFile(path); });

    setMinimumSize(800, 600);
    resize(800, 600);
    CSkinManager* windowSkin = CSkinManager::instance();
    CStyleManager::setRadius(windowSkin ? windowSkin->winBorderRound() : 4);
    CStyleManager::setBorderSize(1);
    CStyleManager::setBorderColor(QColor(QStringLiteral("#ffd6d6d6")));
    setRoundMask(true);
    initShadow(body);
}

// Old hits are dropped whatever the new state is, so a caller switches to Results first and fills
// the list afterwards. The text is used for Message alone.
void CBaseFullTextSearchWin::showSearchState(int state, const QString& text)
{
    m_list->clearResults();
    const bool results = state == Results;
    m_list->setVisible(results);
    m_statusArea->setVisible(!results);
    if (state == Searching) {
        m_statusLabel->setText(tr("正在搜索..."));
        m_statusLoading->show();
        m_statusLoading->start();
        // Leaves before the stop call below, which would end the animation that was just started.
        return;
    }
    m_statusLoading->stop(true);
    if (state == NoResults)
        m_statusLabel->setText(tr("无搜索结果"));
    else if (state == Message)
        m_statusLabel->setText(text);
}

// Static, so a disk path can be converted without a window. An empty result is treated as the root
// by the callers here.
QString CBaseFullTextSearchWin::toSharePath(const QString& diskPath)
{
    return QString::fromStdWString(cloudSharePath(diskPath.toStdWString()));
}

// Starts no search. The disk path is kept exactly as given, and just the label and its tip use the
// share form.
void CBaseFullTextSearchWin::setCurrentLocation(const QString& diskPath)
{
    m_searchPath = diskPath;
    QString shown = toSharePath(diskPath);
    if (shown.isEmpty())
        shown = QStringLiteral("/");
    m_locationLabel->setText(shown);
    m_locationLabel->setToolTip(plainToolTip(shown));
}

void CBaseFullTextSearchWin::onSeeMore() {}

void CBaseFullTextSearchWin::onSearch()
{
    qDebug() << "onSearch::" << m_searchBar->text();
}

void CBaseFullTextSearchWin::onOpenFolder(const QString&) {}

void CBaseFullTextSearchWin::onOpenFile(const QString&) {}

// Works on the disk path and uses the share path only to recognise the root. For example
// "\\server\$TOKEN1\docs\a\" loses its closing backslash, is cut at the last one left and becomes
// "\\server\$TOKEN1\docs".
void CBaseFullTextSearchWin::onBtnBackClicked()
{
    const QString shared = toSharePath(m_searchPath);
    if (shared.isEmpty() || shared == QLatin1String("/"))
        return;
    QString path = m_searchPath;
    // With one kind of separator the trimming and the cut below need to look for backslashes only.
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // A closing backslash would be the last one found, and the cut would then remove nothing but
    // that backslash instead of a folder.
    while (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    path = path.left(path.lastIndexOf(QLatin1Char('\\')));
    // One step up from a top folder is the disk's root, which keeps its
    // closing backslash.
    if (toSharePath(path).isEmpty())
        path += QLatin1Char('\\');
    setCurrentLocation(path);
}
