/*
 * Turns a message into HTML with faces as pictures and keyword matches coloured. historyTextHtml
 * searches the raw text, converts each match and the stretches between them on their own, and
 * joins the results. Since a piece cannot know the rest, two facts about the whole text are found
 * first: whether it holds special characters, and where its face keys lie.
 */
#include "ui/chat/HistoryHighlight.h"

#include "foundation/HtmlUtil.h"
#include "foundation/StringUtil.h"
#include "ui/chat/FaceManager.h"

#include <QRegularExpression>
#include <QVector>

#include <utility>

namespace {

constexpr quint32 kHighlight = 0xffff00;

// A piece of the text as faceTextToHtml writes the whole text: when the
// whole text holds a character that needs escaping, every piece is escaped
// the same way (blanks included), so the pieces join to the text's HTML.
QString plainHtml(QString segment, int faceSize, bool special)
{
    CFaceManager* faces = CFaceManager::instance();
    if (!faces) {
        CFaceManager::escapeHtml(segment);
        return segment;
    }
    if (!special || hasSpecialChars(segment)) {
        faces->faceTextToHtml(segment, faceSize, faceSize, true);
        return segment;
    }
    static const QString amp = QStringLiteral("&amp;");
    // The added "&" makes the piece count as special; its five characters "&amp;" are cut off the
    // end again.
    segment += QLatin1Char('&');
    faces->faceTextToHtml(segment, faceSize, faceSize, true);
    segment.chop(amp.size());
    return segment;
}

// Spans [start, end) of the bracketed keys the face table knows.
QVector<std::pair<int, int>> faceSpans(const QString& text)
{
    QVector<std::pair<int, int>> spans;
    CFaceManager* faces = CFaceManager::instance();
    if (!faces)
        return spans;
    static const QRegularExpression key(QStringLiteral("\\[[^\\[\\]]{1,16}\\]"));
    auto it = key.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        CFace face;
        if (faces->findFaceByKey(m.captured(0), face))
            spans.append({m.capturedStart(0), m.capturedEnd(0)});
    }
    return spans;
}

// For a face at [2, 6), a match at [3, 5) cuts it, [0, 8) covers it and [6, 8) does not touch it.
bool cutsFace(const QVector<std::pair<int, int>>& spans, int start, int end)
{
    for (const auto& span : spans) {
        const bool overlaps = start < span.second && end > span.first;
        const bool covers = start <= span.first && end >= span.second;
        if (overlaps && !covers)
            return true;
    }
    return false;
}

} // namespace

QString historyTextHtml(const QString& text, const QString& keyword, int faceSize)
{
    const bool special = hasSpecialChars(text);
    // Must leave here: an empty keyword would match at the same place forever.
    if (keyword.isEmpty())
        return plainHtml(text, faceSize, special);
    const QVector<std::pair<int, int>> spans = faceSpans(text);
    QString html;
    int done = 0;
    int from = 0;
    while (true) {
        const int at = text.indexOf(keyword, from, Qt::CaseSensitive);
        if (at < 0)
            break;
        const int end = at + keyword.size();
        if (cutsFace(spans, at, end)) {
            // Moves on by one character only, so an overlapping later occurrence is still found.
            from = at + 1;
            continue;
        }
        html += plainHtml(text.mid(done, at - done), faceSize, special);
        QString marked = plainHtml(text.mid(at, keyword.size()), faceSize, special);
        colorSpanHtml(marked, kHighlight);
        html += marked;
        // Matches do not overlap: "aa" in "aaa" is marked once.
        done = end;
        from = end;
    }
    html += plainHtml(text.mid(done), faceSize, special);
    return html;
}
