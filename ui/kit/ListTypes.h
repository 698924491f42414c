#pragma once

// Which kind of list a CListWidget is; rows read it to know how to talk to
// their owner.
enum ListType : int
{
    ListTypeCommonList = 0,
    ListTypeCommonTree = 1,
    ListTypeOther = 2,
};

// The kind of a list row, set by each row class.
enum ListItemType : int
{
    ItemTypePlain = 0,
    ItemTypeLabel = 1,
    ItemTypeListHead = 2,
    ItemTypeSimpleHead = 3,
    ItemTypeFileTransfer = 4,
    ItemTypeFileShare = 5,
    ItemTypeComplexHead = 6,
    ItemTypeMsgPreView = 7,
    ItemTypeComboBox = 8,
};
