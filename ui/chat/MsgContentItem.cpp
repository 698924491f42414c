/*
 * Builds, queries and frees the ordered list of typed elements that makes up a message's content.
 * The append functions share one helper that allocates an item, sets its kind and puts it at the
 * end; the caller then fills the fields that kind uses. The items are raw owning pointers, so a
 * list has to go through freeContentList before it is dropped.
 */
#include "ui/chat/MsgContentItem.h"

CFace MsgContentItem::face() const
{
    CFace f;
    f.id = faceId;
    f.key = key;
    f.file = file;
    f.noChoice = noChoice;
    return f;
}

static MsgContentItem* append(MsgContentList& list, int kind)
{
    auto* item = new MsgContentItem;
    item->kind = kind;
    list.append(item);
    return item;
}

void appendFaceItem(MsgContentList& list, const CFace& face)
{
    MsgContentItem* item = append(list, ContentFace);
    item->faceId = face.id;
    item->key = face.key;
    item->file = face.file;
    item->noChoice = face.noChoice;
}

void appendImageItem(MsgContentList& list, const QString& path)
{
    append(list, ContentImage)->path = path;
}

void appendTextItem(MsgContentList& list, const QString& text)
{
    append(list, ContentText)->text = text;
}

void appendNewlineItem(MsgContentList& list)
{
    append(list, ContentNewline)->text = QStringLiteral("\r");
}

void appendSpaceItem(MsgContentList& list)
{
    append(list, ContentSpace);
}

bool hasFaceItem(const MsgContentList& list)
{
    for (const MsgContentItem* item : list)
        if (item->isFace())
            return true;
    return false;
}

bool hasImageItem(const MsgContentList& list)
{
    for (const MsgContentItem* item : list)
        if (item->isImage())
            return true;
    return false;
}

void trimLeadingNewlines(MsgContentList& list)
{
    // Takes the item out before deleting it, so the list holds no dangling pointer. An empty list
    // is left as it is.
    while (!list.isEmpty() && list.first()->isNewline())
        delete list.takeFirst();
}

void freeContentList(MsgContentList& list)
{
    qDeleteAll(list);
    list.clear();
}
