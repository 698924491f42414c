#pragma once

#include "ui/chat/Face.h"
#include "ui/chat/MsgContentItem.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class CFaceSet;
class CFaceWin;
class QObject;

// The process-wide emoticon table and the conversions between message text
// (faces written as their bracketed keys) and the HTML the chat windows show
// and edit.
class CFaceManager
{
public:
    // Set number that searches every loaded set.
    static constexpr int AllSets = 2;

    // The first manager made becomes the instance and has the built-in
    // table; later ones stay empty. A table is read when first looked in
    // (the first chat window or conversation row), not when it is made.
    CFaceManager();
    // This table file instead of the built-in one (tests, other skins).
    explicit CFaceManager(const QString& tablePath);
    ~CFaceManager();
    CFaceManager(const CFaceManager&) = delete;
    CFaceManager& operator=(const CFaceManager&) = delete;

    static CFaceManager* instance();
    static QString builtInTablePath();

    // Reads the table now, in place of the one there was.
    void loadFaces(const QString& path = builtInTablePath());

    bool findFaceById(int id, CFace& out, int set = AllSets) const;
    bool findFaceByKey(const QString& key, CFace& out, int set = AllSets) const;
    bool findFaceByFile(const QString& path, CFace& out, int set = AllSets) const;
    // Null when the set does not exist.
    const QList<CFace*>* faceList(int set) const;

    // The one emoticon picker, made on first use.
    CFaceWin* faceWin();
    void setPickerOwner(QObject* chatWindow);
    bool isPickerOwner(const QObject* chatWindow) const;

    // The id in a "sysface=" attribute of an img tag; -1 when none.
    static int sysFaceId(const QString& tag);
    static void escapeHtml(QString& text);

    // Appends the content of editor or clipboard HTML to the list. Always true.
    bool messageHtmlToContent(const QString& html, MsgContentList& list) const;
    // Rewrites plain text with bracketed keys as HTML with face pictures.
    // With escape on, every character that could change the markup is
    // escaped first; a text that ends inside an open "[" becomes the whole
    // text escaped, with no faces.
    void faceTextToHtml(QString& text, int width, int height, bool escape) const;

private:
    bool find(int set, const std::function<bool(const CFace&)>& match, CFace& out) const;

    // The sets, the table still to read read first.
    const QHash<int, CFaceSet*>& sets() const;

    mutable QHash<int, CFaceSet*> m_sets;
    QString m_tableToRead;
    mutable bool m_tablePending = false;
    CFaceWin* m_picker = nullptr;
    QPointer<QObject> m_pickerOwner;
    bool m_registered = false;
};

// HTML entities back to characters; "&amp;" last, "<br>" left alone.
void unescapeHtml(QString& text);
// The src path of an img tag: backslashes become "/", and a file: URL
// becomes its local file path.
QString imgSrcPath(const QString& tag);
