/*
 * Keeps the face tables and converts both ways between message content and HTML. Lookups go
 * through sets(), which reads a pending table on first use, and then through find(), which copies
 * the match out. messageHtmlToContent walks parsed HTML and appends text, face, picture, space and
 * newline items; faceTextToHtml replaces bracketed keys with img tags. The first manager
 * constructed registers itself as the shared instance until it is destroyed.
 */
#include "ui/chat/FaceManager.h"

#include "foundation/HtmlUtil.h"
#include "foundation/StringUtil.h"
#include "ui/chat/FaceSet.h"

#include <QSet>
#include <QUrl>

#include <htmlcxx/html/ParserDom.h>

#include <functional>
#include <vector>

namespace {
// Not owned: it points at the registered manager, whose destructor resets it.
CFaceManager* g_instance = nullptr;
}

CFaceManager::CFaceManager()
{
    if (!g_instance) {
        g_instance = this;
        m_registered = true;
        m_tableToRead = builtInTablePath();
        m_tablePending = true;
    }
}

CFaceManager::CFaceManager(const QString& tablePath)
{
    if (!g_instance) {
        g_instance = this;
        m_registered = true;
    }
    // Set even when another manager is already the instance, so this one can still be used
    // directly with its own table.
    m_tableToRead = tablePath;
    m_tablePending = true;
}

CFaceManager::~CFaceManager()
{
    qDeleteAll(m_sets);
    m_sets.clear();
    // Only the registered manager may clear the pointer; destroying a later one leaves the
    // instance in place.
    if (m_registered)
        g_instance = nullptr;
}

CFaceManager* CFaceManager::instance()
{
    return g_instance;
}

QString CFaceManager::builtInTablePath()
{
    return QStringLiteral("://face/default/faces.xml");
}

void CFaceManager::loadFaces(const QString& path)
{
    // Cancels the postponed read, which would otherwise replace this table at the next lookup.
    m_tablePending = false;
    auto* set = new CFaceSet;
    set->load(path);
    // Deletes the old set with its faces, so lists and face pointers taken from faceList() earlier
    // must not be used after a reload.
    delete m_sets.value(0, nullptr);
    m_sets.insert(0, set);
}

const QHash<int, CFaceSet*>& CFaceManager::sets() const
{
    // Runs at most once per pending table. The flag is cleared even if the file can't be read; the
    // set is then empty and is not tried again.
    if (m_tablePending) {
        m_tablePending = false;
        auto* loaded = new CFaceSet;
        loaded->load(m_tableToRead);
        delete m_sets.value(0, nullptr);
        m_sets.insert(0, loaded);
    }
    return m_sets;
}

// Returns the first match in table order and leaves out untouched when there is none. AllSets is
// itself the number 2, so a set stored under 2 could not be searched alone; tables are stored
// under 0.
bool CFaceManager::find(int set, const std::function<bool(const CFace&)>& match, CFace& out) const
{
    auto searchSet = [&](const CFaceSet* s) {
        for (const CFace* face : s->faces()) {
            if (match(*face)) {
                out = *face;
                return true;
            }
        }
        return false;
    };
    if (set != AllSets) {
        const CFaceSet* s = sets().value(set, nullptr);
        return s && searchSet(s);
    }
    for (const CFaceSet* s : sets())
        if (searchSet(s))
            return true;
    return false;
}

bool CFaceManager::findFaceById(int id, CFace& out, int set) const
{
    return find(set, [id](const CFace& f) { return f.id == id; }, out);
}

bool CFaceManager::findFaceByKey(const QString& key, CFace& out, int set) const
{
    return find(set, [&key](const CFace& f) { return f.key == key; }, out);
}

bool CFaceManager::findFaceByFile(const QString& path, CFace& out, int set) const
{
    // Paths are compared without regard to case, but otherwise must be spelled the same as in the
    // table.
    return find(set, [&path](const CFace& f) { return f.file.compare(path, Qt::CaseInsensitive) == 0; }, out);
}

const QList<CFace*>* CFaceManager::faceList(int set) const
{
    const CFaceSet* s = sets().value(set, nullptr);
    return s ? &s->faces() : nullptr;
}

void CFaceManager::setPickerOwner(QObject* chatWindow)
{
    m_pickerOwner = chatWindow;
}

bool CFaceManager::isPickerOwner(const QObject* chatWindow) const
{
    // The QPointer becomes null when the window is destroyed, so a later window at the same
    // address is not taken for the owner. A null argument never matches.
    return m_pickerOwner && m_pickerOwner == chatWindow;
}

// Takes the characters after "sysface=" up to a space, ">" or the end and needs all of them to be
// a number: "sysface=12 src=..." gives 12, while a quoted "12" gives -1.
int CFaceManager::sysFaceId(const QString& tag)
{
    const QString lower = tag.toLower();
    const QLatin1String marker("sysface=");
    const int at = lower.indexOf(marker);
    if (at < 0)
        return -1;
    int end = at + marker.size();
    const int start = end;
    while (end < lower.size() && lower.at(end) != QLatin1Char(' ') && lower.at(end) != QLatin1Char('>'))
        ++end;
    bool ok = false;
    const int id = lower.mid(start, end - start).toInt(&ok, 10);
    return ok ? id : -1;
}

void CFaceManager::escapeHtml(QString& text)
{
    // The ampersand must go first, or it would escape the entities made by the later steps: "<"
    // would end as "&amp;lt;" instead of "&lt;".
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('"'), QLatin1String("&quot;"))
        .replace(QLatin1Char('\''), QLatin1String("&#39;"))
        .replace(QLatin1Char(' '), QLatin1String("&nbsp;"))
        .replace(QLatin1Char('\n'), QLatin1String("<br>"))
        .replace(QLatin1Char('\r'), QLatin1String("<br>"));
}

void unescapeHtml(QString& text)
{
    text.replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&#39;"), QLatin1String("'"))
        .replace(QLatin1String("&nbsp;"), QLatin1String(" "))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

QString imgSrcPath(const QString& tag)
{
    const QLatin1String marker("src=\"");
    const int at = tag.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    const int start = at + marker.size();
    int end = tag.indexOf(QLatin1Char('"'), start);
    // With no closing quote the rest of the tag is taken as the path.
    if (end < 0)
        end = tag.size();
    QString path = tag.mid(start, end - start);
    unescapeHtml(path);
    // Done before the file: test, so a URL written with backslashes is also parsed as one.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        // "file:///C:/a.png" (a Windows clipboard) and "file:///home/u/a.png"
        // both name a local file; the URL knows which part is the path.
        QString local = QUrl(path).toLocalFile();
        // A Windows drive comes back as "/C:/…"; keep it as the drive path.
        if (local.size() > 2 && local.at(0) == QLatin1Char('/') && local.at(2) == QLatin1Char(':'))
            local.remove(0, 1);
        if (!local.isEmpty())
            return local;
        // Reached when the URL yields no local path; the prefix is then cut off as plain text.
        path.remove(QLatin1String("file:///"), Qt::CaseInsensitive);
    }
    return path;
}

namespace {

// Elements that stand on lines of their own: the text after one starts a
// new line, as the pasted page showed it.
bool isBlockElement(const QString& name)
{
    static const QSet<QString> blocks{QStringLiteral("address"), QStringLiteral("article"),
        QStringLiteral("aside"), QStringLiteral("blockquote"), QStringLiteral("caption"), QStringLiteral("dd"),
        QStringLiteral("div"), QStringLiteral("dl"), QStringLiteral("dt"), QStringLiteral("fieldset"),
        QStringLiteral("figcaption"), QStringLiteral("figure"), QStringLiteral("footer"), QStringLiteral("form"),
        QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"), QStringLiteral("h4"), QStringLiteral("h5"),
        QStringLiteral("h6"), QStringLiteral("header"), QStringLiteral("hr"), QStringLiteral("li"),
        QStringLiteral("main"), QStringLiteral("nav"), QStringLiteral("ol"), QStringLiteral("p"),
        QStringLiteral("pre"), QStringLiteral("section"), QStringLiteral("table"), QStringLiteral("tbody"),
        QStringLiteral("td"), QStringLiteral("tfoot"), QStringLiteral("th"), QStringLiteral("thead"),
        QStringLiteral("tr"), QStringLiteral("ul")};
    return blocks.contains(name.toLower());
}

} // namespace

// Walks the tree in document order, parents before children, so nested inline tags need no
// handling of their own: their text nodes come up later in the same loop.
bool CFaceManager::messageHtmlToContent(const QString& html, MsgContentList& list) const
{
    htmlcxx::HTML::ParserDom parser;
    const tree<htmlcxx::HTML::Node> dom = parser.parseTree(html.toStdString());

    // Clipboard HTML marks the copied part with two comments, and only what lies between them is
    // taken. Without them collecting starts after the body tag and runs to the end of the
    // document. HTML with neither start adds nothing.
    const bool fragment = html.contains(QLatin1String("StartFragment"));
    const QString startMarker = fragment ? QStringLiteral("<!--StartFragment-->") : QStringLiteral("body");
    const QString endMarker = fragment ? QStringLiteral("<!--EndFragment-->") : QString();

    bool collecting = false;
    // Headings, paragraphs, list entries and table cells keep their lines:
    // the depths of the open ones, and whether content met now starts a line.
    std::vector<int> openBlocks;
    bool lineBreakDue = false;
    const auto breakLineIfDue = [&list, &lineBreakDue] {
        // No break is added at the start of an empty list or after an existing newline, so several
        // blocks that open or close together give one line break.
        if (lineBreakDue && !list.isEmpty() && list.last()->kind != ContentNewline)
            appendNewlineItem(list);
        lineBreakDue = false;
    };
    for (auto it = dom.begin(); it != dom.end(); ++it) {
        const htmlcxx::HTML::Node& node = *it;
        const int depth = dom.depth(it);
        // A node no deeper than an open block lies outside it, so that block has ended. For a
        // paragraph "a" followed by a bare "b", reaching "b" closes the paragraph and puts a
        // newline between them.
        while (!openBlocks.empty() && openBlocks.back() >= depth) {
            openBlocks.pop_back();
            lineBreakDue = true;
        }
        QString name;
        if (node.isComment())
            name = QString::fromStdString(node.text());
        else if (node.isTag())
            name = QString::fromStdString(node.tagName());
        name = removeWhitespace(name);
        if (!name.isEmpty() && name == startMarker) {
            collecting = true;
            continue;
        }
        if (!endMarker.isEmpty() && name == endMarker) {
            collecting = false;
            continue;
        }
        if (!collecting)
            continue;
        if (node.isTag()) {
            if (name.compare(QLatin1String("img"), Qt::CaseInsensitive) == 0) {
                breakLineIfDue();
                const QString tag = QString::fromStdString(node.text());
                CFace face;
                const int id = sysFaceId(tag);
                // The face id wins over the picture path. An id that is missing or not in the
                // table falls through to the path, and a path that is no face becomes an ordinary
                // image.
                if (id >= 0 && findFaceById(id, face, AllSets)) {
                    appendFaceItem(list, face);
                    continue;
                }
                const QString path = imgSrcPath(tag);
                if (findFaceByFile(path, face, AllSets))
                    appendFaceItem(list, face);
                else
                    appendImageItem(list, path);
            } else if (name.compare(QLatin1String("br"), Qt::CaseInsensitive) == 0) {
                appendNewlineItem(list);
                // This newline already serves as the break that was due, so a second one is not
                // added.
                lineBreakDue = false;
            } else if (isBlockElement(name)) {
                lineBreakDue = true;
                // Depths in the stack rise from bottom to top, because blocks at this depth or
                // deeper were popped above.
                openBlocks.push_back(depth);
            }
            continue;
        }
        if (node.isComment())
            continue;
        // A text node. Its characters stay exactly as typed: no code-page
        // round trip, so emoji and every other character survive.
        QString text = QString::fromStdString(node.text());
        if (text == QLatin1String(" ")) {
            // A blank between two blocks is the page's layout, not content.
            if (!lineBreakDue)
                appendSpaceItem(list);
        } else if (text == QLatin1String("\n")) {
            appendNewlineItem(list);
            lineBreakDue = false;
        } else if (!removeWhitespace(text).isEmpty()) {
            // Other blank runs, such as a newline with indentation, never get here and leave a
            // pending break pending.
            breakLineIfDue();
            // Decoded only after the blank test, so a text of nothing but "&nbsp;" is kept as
            // content.
            unescapeHtml(text);
            appendTextItem(list, text);
        }
    }
    return true;
}

// Copies text outside brackets to out and gathers each bracketed part in group until its "]". A
// known key becomes an img tag; an unknown one, such as "[abc]", stays as text.
void CFaceManager::faceTextToHtml(QString& text, int width, int height, bool escape) const
{
    if (text.isEmpty())
        return;
    const bool special = hasSpecialChars(text);
    QString out;
    out.reserve(text.size() * 2);
    QString group;
    bool inGroup = false;
    for (const QChar c : qAsConst(text)) {
        // A "[" inside an open group joins it, so "[a[b]" is looked up as one key.
        if (c == QLatin1Char('[')) {
            inGroup = true;
            group += c;
            continue;
        }
        if (!inGroup) {
            if (escape && special) {
                QString one(c);
                escapeHtml(one);
                out += one;
            } else {
                out += c;
            }
            continue;
        }
        group += c;
        if (c != QLatin1Char(']'))
            continue;
        CFace face;
        // Looked up before escaping, because the table holds the keys unescaped.
        if (findFaceByKey(group, face, AllSets)) {
            QString tag = face.file;
            makeImgTag(tag, width, height);
            out += tag;
        } else {
            if (escape)
                escapeHtml(group);
            out += group;
        }
        group.clear();
        inGroup = false;
    }
    if (inGroup) {
        // The text so far in out is thrown away, and the original is escaped here even when escape
        // is off.
        escapeHtml(text);
        return;
    }
    text = out;
}
