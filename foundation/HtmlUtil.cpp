/*
 * Turns web addresses in chat HTML into anchors and wraps text or a picture source in small tags.
 * linkifyText collects the addresses through urlRegExp, keyed by position, then swaps each for
 * what makeAnchor builds. Only the picture source is fully escaped here, so other text must arrive
 * escaped.
 */
#include "foundation/HtmlUtil.h"

#include <QRegularExpression>

namespace {

const QRegularExpression& urlPattern()
{
    // \w in Unicode mode, so addresses with CJK host labels match as well.
    static const QRegularExpression re(
        QStringLiteral("((http|https|ftp)://|(www)\\.)(\\w+)(\\.?[\\.a-z0-9/:?%&=\\-_+#;]*)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// Only the schemes the chat view links keep their own; anything else
// ("javascript://…", "file://…") is read as a host name behind "http://".
bool hasLinkScheme(const QString& url)
{
    static const QRegularExpression re(QStringLiteral("^(https?|ftp)://"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(url).hasMatch();
}

} // namespace

bool urlRegExp(const QString& text, QMap<int, QString>& urls)
{
    bool found = false;
    QRegularExpressionMatchIterator it = urlPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        urls.insert(match.capturedStart(0), match.captured(0));
        found = true;
    }
    return found;
}

bool linkifyText(const QString& text, QString& out)
{
    out = text;
    // Done before matching, because the address pattern accepts "&", letters and ";" and would
    // take a following "&nbsp;" into the link.
    out.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    QMap<int, QString> urls;
    if (!urlRegExp(out, urls))
        return false;
    int shift = 0;
    for (auto it = urls.constBegin(); it != urls.constEnd(); ++it) {
        const QString anchor = makeAnchor(it.value());
        out.replace(it.key() + shift, it.value().size(), anchor);
        shift += anchor.size() - it.value().size();
    }
    return true;
}

QString makeAnchor(const QString& url)
{
    // ftp://… and https://… keep their own scheme; "ftp://h" must not
    // become "http://ftp://h".
    QString link = hasLinkScheme(url) ? url : QStringLiteral("http://") + url;
    // These characters would end the attribute or open a tag. "&" stays as it is, since the text
    // is HTML already and "&amp;" would be escaped twice.
    link.replace(QLatin1Char('"'), QLatin1String("%22"))
        .replace(QLatin1Char('<'), QLatin1String("%3C"))
        .replace(QLatin1Char('>'), QLatin1String("%3E"));
    QString label = url;
    label.replace(QLatin1Char('"'), QLatin1String("&quot;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return QStringLiteral("<a href=\"") + link + QStringLiteral("\">") + label + QStringLiteral("</a>");
}

void colorSpanHtml(QString& text, quint32 rgb)
{
    const QString colour = QStringLiteral("%1").arg(rgb & 0x00ffffffu, 6, 16, QLatin1Char('0'));
    // Both values go in with one arg call, so a "%1" inside text is not taken for a placeholder.
    text = QStringLiteral("<span  style=\" background:#%1;\">%2</span>").arg(colour, text);
}

void makeImgTag(QString& source, int width, int height)
{
    const QString w = width >= 1 ? QStringLiteral("width=\"%1\"").arg(width) : QString();
    const QString h = height >= 1 ? QStringLiteral("height=\"%1\"").arg(height) : QString();
    source = QStringLiteral("<img src=\"%1\" %2 %3/>").arg(source.toHtmlEscaped(), w, h);
}
