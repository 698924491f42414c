#pragma once

#include "ui/chat/MsgContentItem.h"

#include <QList>
#include <QString>

// One message to send, in editor order: a text (MsgText) or a picture
// (MsgImage, content = the picture's path).
struct OutgoingPart
{
    int kind = 0;
    QString content;
};

// Splits the editor's content into one text message per run of text and one
// picture message per picture, in order. Faces travel inside the text as
// their bracketed keys; line feeds leave as carriage returns; runs of only
// whitespace are not sent, nor the blank the editor puts on each side of a
// picture. Leading newline items are dropped from the list.
// `something` (may be null) tells whether the list held anything but
// newlines; when it held nothing the caller offers the quick replies.
QList<OutgoingPart> splitEditorContent(MsgContentList& list, bool* something = nullptr);

// The summary the conversation list shows for unsent input: "[图片]" for a
// picture, a face's key, the text of the rest, all whitespace removed. The
// caller turns the keys into small face pictures.
QString draftPlainText(MsgContentList& list);

// The red mark in front of a draft in the conversation list.
QString draftLabelHtml();
