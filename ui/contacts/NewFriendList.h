#pragma once

#include "ui/kit/CommonList.h"

// The friend-request list: re-emits a row's accept click with its id.
class CNewFriendList : public CCommonList
{
    Q_OBJECT

public:
    explicit CNewFriendList(QWidget* parent = nullptr);

    void itemInserted(CCommonListItem* item) override;

signals:
    void accpetBtnClicked(const QString& id);
};
