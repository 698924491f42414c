#pragma once

#include "ui/kit/CommonList.h"

// The list of a group's shared files. Every shared-file row inserted is
// connected once to the list's four signals, so a window needs one
// connection per signal, not per row.
class CFileShareList : public CCommonList
{
    Q_OBJECT
public:
    explicit CFileShareList(QWidget* parent = nullptr);

    void itemInserted(CCommonListItem* item) override;

signals:
    void sigBtnFileDown(const QString& id);
    void sigBtnFileLook(const QString& id);
    void sigBtnFilePause(const QString& id);
    void sigBtnFileContinue(const QString& id);

};
