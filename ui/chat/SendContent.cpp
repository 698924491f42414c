#include "ui/chat/SendContent.h"

#include "foundation/StringUtil.h"
#include "model/MsgAttach.h"

namespace {

QString wireText(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return text;
}

void flushText(QList<OutgoingPart>& parts, QString& pending)
{
    if (!removeWhitespace(pending).isEmpty())
        parts.append(OutgoingPart{MsgText, wireText(pending)});
    pending.clear();
}

} // namespace

QList<OutgoingPart> splitEditorContent(MsgContentList& list, bool* something)
{
    QList<OutgoingPart> parts;
    bool any = false;
    trimLeadingNewlines(list);
    QString pending;
    // The editor sets a picture off with one blank on each side; those
    // blanks are not part of the neighbouring texts.
    bool afterImage = false;
    for (const MsgContentItem* item : list) {
        QString piece;
        if (item->isImage()) {
            if (pending.endsWith(QLatin1Char(' ')))
                pending.chop(1);
            flushText(parts, pending);
            parts.append(OutgoingPart{MsgImage, item->path});
        } else if (item->isFace()) {
            piece = item->key;
        } else if (item->isNewline()) {
            piece = QStringLiteral("\n");
        } else if (item->kind == ContentSpace && item->text.isEmpty()) {
            piece = QStringLiteral(" ");
        } else {
            piece = item->text;
        }
        if (afterImage && piece.startsWith(QLatin1Char(' ')))
            piece.remove(0, 1);
        afterImage = item->isImage();
        pending += piece;
        if (!item->isNewline())
            any = true;
    }
    flushText(parts, pending);
    if (something)
        *something = any;
    return parts;
}

QString draftPlainText(MsgContentList& list)
{
    trimLeadingNewlines(list);
    QString text;
    for (const MsgContentItem* item : list) {
        if (item->isImage())
            text += QStringLiteral("[图片]");
        else if (item->isFace())
            text += item->key;
        else if (item->isNewline())
            text += QLatin1Char(' ');
        else
            text += item->text;
    }
    // One line for the conversation row: runs of spaces and line breaks
    // read as one space, the words keep theirs.
    return text.simplified();
}

QString draftLabelHtml()
{
    return QStringLiteral("<span style=\"color:#ffdd2b2b\">[草稿]</span>");
}
