/*
 * Searches a cloud disk folder by keyword and opens the hits the user clicks. onSearch asks for
 * page 0 and onSeeMore for the pages after it; the answers arrive in notify, which passes them to
 * onResults or onFailure. An answer is not matched to a page number: the list's see-more state
 * decides, and Loading means that a next page was asked for. A clicked path goes through
 * openResult, which looks it up in m_folderHits, strips its markup and checks it before the disk's
 * network location opens it.
 */
#include "files/windows/FullTextSearchWin.h"
#include "ui/kit/FrameHelpers.h"

#include "files/windows/FullTextSearchList.h"
#include "foundation/TimeUtil.h"
#include "foundation/gui/UserDialogs.h"
#include "model/CloudData.h"
#include "model/DataList.h"
#include "network/UiNotify.h"
#include "network/controller/api/IWindowControls.h"
#include "platform/NetworkLocation.h"
#include "ui/kit/SearchBar.h"

CFullTextSearchWin::CFullTextSearchWin(QWidget* parent)
    : CBaseFullTextSearchWin(parent)
{
    setWindowKey(this, QStringLiteral("FullTextSearchWin"));
}

void CFullTextSearchWin::setSearchPath(const QString& diskPath)
{
    setCurrentLocation(diskPath);
}

QString CFullTextSearchWin::stripTags(const QString& text)
{
    QString out = text;
    for (;;) {
        const int open = out.indexOf(QLatin1Char('<'));
        if (open < 0)
            break;
        const int close = out.indexOf(QLatin1Char('>'), open);
        // An unclosed "<" ends the loop and stays with all that follows it: "a<b" comes back as
        // "a<b".
        if (close < 0)
            break;
        // For "x<em>y" open is 1 and close is 4, so four characters go and "xy" is left for the
        // next round.
        out.remove(open, close - open + 1);
    }
    return out;
}

void CFullTextSearchWin::onSearch()
{
    m_page = 0;
    // The old hits go before the keyword is checked, so a blank keyword just empties the list.
    resultList()->clearResults();
    m_keyword = searchBar()->text().trimmed();
    if (m_keyword.isEmpty())
        return;
    // Anything but Loading makes onResults and onFailure treat the answer as that of a first page.
    resultList()->setSeeMoreState(CFullTextSearchList::Hidden);
    showSearchState(Searching);
    windowControls().files().searchCloudDisk(m_searchPath.toStdWString(), m_keyword.toStdWString(), 0);
}

void CFullTextSearchWin::onSeeMore()
{
    // The Loading test keeps a further click or wheel turn from asking again while a page is still
    // on its way.
    if (m_noMore || m_keyword.isEmpty() || resultList()->seeMoreState() == CFullTextSearchList::Loading)
        return;
    resultList()->setLoadingMore(true);
    ++m_page;
    resultList()->setSeeMoreState(CFullTextSearchList::Loading);
    windowControls().files().searchCloudDisk(m_searchPath.toStdWString(), m_keyword.toStdWString(), m_page);
}

void CFullTextSearchWin::notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
    CDataBase* payload)
{
    if (module != UiNotifyModule::CloudSearch)
        return;
    if (subCode == UiNotifyResult::Succeeded) {
        if (payload)
            onResults(*static_cast<const CDataList*>(payload));
        return;
    }
    onFailure(text, text2);
}

void CFullTextSearchWin::onResults(const CDataList& hits)
{
    CFullTextSearchList* list = resultList();
    // Must be read before setSeeMoreState below overwrites the Loading state.
    const bool nextPage = list->seeMoreState() == CFullTextSearchList::Loading;
    const int count = static_cast<int>(hits.size());
    if (!nextPage) {
        if (count == 0) {
            list->setSeeMoreState(CFullTextSearchList::Hidden);
            showSearchState(NoResults);
            return;
        }
        showSearchState(Results);
        // Cleared for a new search only, because the rows of earlier pages still need their
        // entries when they are opened.
        m_folderHits.clear();
    }
    // A full page of 20 leaves "查看更多" in place, 19 hits end the paging. An empty next page also
    // ends here, as 0 is below 20, and adds no rows.
    m_noMore = count < kPageSize;
    list->setSeeMoreState(m_noMore ? CFullTextSearchList::Hidden : CFullTextSearchList::Ready);
    std::lock_guard<std::mutex> lock(hits.mutex);
    for (const CDataBase* item : hits.items) {
        const auto* hit = static_cast<const CCloudData*>(item);
        const QString path = QString::fromStdWString(hit->path);
        auto* row = new CFullTextSearchListItem;
        row->setIcon(stripTags(path), hit->type == 1);
        row->setTitle(path);
        row->setHint(QString::fromStdWString(hit->extra));
        row->setCreator(QString::fromStdWString(hit->creator));
        row->setTime(formatMsecs(hit->createTime, QStringLiteral("yyyy-MM-dd hh:mm")));
        // Keyed by the path with its markup, as the row emits that same text and openResult looks
        // it up unstripped.
        m_folderHits.insert(path, hit->type == 1);
        list->addResult(row);
    }
    list->update();
    list->setLoadingMore(false);
}

void CFullTextSearchWin::onFailure(const std::wstring& title, const std::wstring& error)
{
    const QString message = tr("服务器错误通知：") + QString::fromStdWString(error);
    CFullTextSearchList* list = resultList();
    // When a next page fails, the hits already listed stay; a failed first page shows the message
    // in place of results.
    if (list->seeMoreState() == CFullTextSearchList::Loading) {
        list->setLoadingMore(false);
        list->setSeeMoreState(CFullTextSearchList::Hidden);
        // Further pages only after a new search.
        m_noMore = true;
        // Told from the window's notification handler: a box without a
        // modal loop, so later notifications are not held until it closes.
        if (!error.empty())
            (m_dialogs ? *m_dialogs : userDialogs()).showNotice(QString::fromStdWString(title), message, this);
        return;
    }
    showSearchState(Message, message);
}

void CFullTextSearchWin::onOpenFolder(const QString& path)
{
    openResult(path, true);
}

void CFullTextSearchWin::onOpenFile(const QString& path)
{
    openResult(path, false);
}

void CFullTextSearchWin::showMessage(const QString& text)
{
    (m_dialogs ? *m_dialogs : userDialogs()).showMessage(tr("提示"), text, this, false, false, true, QString(), QString());
}

void CFullTextSearchWin::openResult(const QString& path, bool folder)
{
    const QString stripped = stripTags(path);
    if (stripped.isEmpty())
        return;
    // The hit must stay inside the disk: a ".." step is refused, not followed.
    const QString inside = pathInsideShare(stripped);
    // Only a null result counts as outside the disk; an empty one that is not null goes on.
    if (inside.isNull()) {
        showMessage(tr("该位置不在企业微盘内，无法打开"));
        return;
    }
    // "打开位置" of a folder opens the folder itself; of a file, the folder
    // holding it.
    const bool isFolder = m_folderHits.value(path, false);
    const QString name = QString::fromStdWString(windowControls().files().cloudDiskName());
    if (!networkLocation().openInside(name, inside, folder && !isFolder))
        showMessage(tr("无法打开，企业微盘尚未连接"));
}
