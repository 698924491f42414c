/*
 * Relays the four button signals of each shared-file row as the list's own, hooking a row up when
 * it is inserted; items of other kinds get no connections.
 */
#include "files/windows/FileShareList.h"

#include "ui/kit/FileShareItemEx.h"

CFileShareList::CFileShareList(QWidget* parent)
    : CCommonList(parent)
{
}

void CFileShareList::itemInserted(CCommonListItem* item)
{
    CCommonList::itemInserted(item);
    auto* row = qobject_cast<CFileShareItemEx*>(item);
    if (!row || row->itemType() != ItemTypeFileShare)
        return;
    // A unique connection makes a second insertion of the same row add nothing, so one click is
    // relayed once.
    connect(row, &CFileShareItemEx::sigBtnFileDown, this, &CFileShareList::sigBtnFileDown, Qt::UniqueConnection);
    connect(row, &CFileShareItemEx::sigBtnFileLook, this, &CFileShareList::sigBtnFileLook, Qt::UniqueConnection);
    connect(row, &CFileShareItemEx::sigBtnFilePause, this, &CFileShareList::sigBtnFilePause, Qt::UniqueConnection);
    connect(row, &CFileShareItemEx::sigBtnFileContinue, this, &CFileShareList::sigBtnFileContinue,
        Qt::UniqueConnection);
}
