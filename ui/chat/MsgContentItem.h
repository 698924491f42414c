#pragma once

#include "ui/chat/Face.h"

#include <QList>
#include <QString>

// The kinds of one element of a message's content.
enum MsgContentKind : int {
    ContentFace = 0,
    ContentImage = 1,
    ContentText = 2,
    ContentNewline = 3,
    ContentSpace = 4,
};

// One element of the content list built from the editor's HTML.
class MsgContentItem
{
public:
    int kind = ContentText;
    int faceId = -1;
    QString key;
    QString file;
    bool noChoice = false;
    QString path;
    QString text;

    CFace face() const;
    bool isFace() const { return kind == ContentFace; }
    bool isImage() const { return kind == ContentImage; }
    bool isNewline() const { return kind == ContentNewline; }
};

// A content list owns its items; free it with freeContentList.
using MsgContentList = QList<MsgContentItem*>;

void appendFaceItem(MsgContentList& list, const CFace& face);
void appendImageItem(MsgContentList& list, const QString& path);
void appendTextItem(MsgContentList& list, const QString& text);
void appendNewlineItem(MsgContentList& list);
void appendSpaceItem(MsgContentList& list);
bool hasFaceItem(const MsgContentList& list);
bool hasImageItem(const MsgContentList& list);
// Removes and frees newline items from the head of the list.
void trimLeadingNewlines(MsgContentList& list);
void freeContentList(MsgContentList& list);
