// The test-only driver of the running program (see the header). It is linked
// only into the end-to-end tests' copy of the program, made only when
// VELTA_TEST_SCRIPT is set, and works through the same windows and buttons a
// person uses.

#include "tests/driver/TestScriptDriver.h"
#include "ui/kit/FrameHelpers.h"

#include "files/windows/FileShareList.h"
#include "files/windows/GroupShareWin.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonListItem.h"
#include "ui/kit/ComplexHeadItem.h"
#include "ui/kit/SimpleHeadItem.h"
#include "ui/contacts/NewFriendList.h"
#include "ui/contacts/NewFriendShowBox.h"
#include "ui/kit/CommonTree.h"
#include "ui/kit/FileShareItemEx.h"
#include "ui/kit/HeadButton.h"
#include "ui/kit/Label.h"
#include "ui/kit/MessageBox.h"
#include "ui/kit/NewMsgTipBox.h"
#include "ui/shell/panes/BaseAddressBox.h"

#include "network/controller/api/IWindowControls.h"
#include "tests/support/WaitLimit.h"
#include "ui/chat/ChatHooks.h"
#include "ui/chat/FaceManager.h"
#include "ui/chat/HistoryView.h"
#include "ui/chat/MsgHistoryShowBox.h"
#include "ui/chat/MsgHistoryWin.h"
#include "ui/chat/MsgShowWinManager.h"
#include "ui/chat/MsgTextEdit.h"
#include "ui/chat/SessionImageItem.h"
#include "ui/chat/SessionOnlineFileErr.h"
#include "ui/chat/SessionOnlineFileItem.h"
#include "ui/chat/SessionOperTip.h"
#include "ui/chat/SessionRichItem.h"
#include "ui/chat/SessionTextItem.h"
#include "ui/chat/SessionTipBoxItem.h"
#include "ui/chat/SessionView.h"
#include "ui/chat/SessionWin.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SearchBar.h"
#include "ui/kit/TabItem.h"
#include "ui/kit/TabWidget.h"
#include "ui/shell/ConversationBox.h"
#include "ui/shell/ZUMainWin.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QMap>
#include <QMenu>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <QWindow>
#include <QLabel>
#include <QPixmap>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool grabTo(QWidget* widget, const QString& path)
{
    return widget && widget->grab().save(path);
}

// A document's text, pictures as "[img:<src>]".
QString documentText(const QTextDocument* document)
{
    QString text;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat())
                text += QStringLiteral("[img:%1]").arg(fragment.charFormat().toImageFormat().name());
            else
                text += fragment.text();
        }
        text += QLatin1Char('\n');
    }
    return text.trimmed();
}

// What a conversation window shows: each message text (emoticons as
// "[img:<src>]"), each picture message's file, and one line per message row:
// "row: <kind> <sending|failed|done> <shown|hidden> <id>".
QString shownContent(CSessionWin* win)
{
    QStringList lines;
    CSessionView* view = win->messageView();
    for (int row = 1; view && row < view->count(); ++row) {
        CSessionItem* item = view->itemAtRow(row);
        if (!item || item->type() == ItemTime)
            continue;
        auto* rich = qobject_cast<CSessionRichItem*>(item);
        const int state = rich ? rich->sendState() : SendStateNone;
        const QString stateText = state == SendStateSending ? QStringLiteral("sending")
            : state == SendStateFailed                      ? QStringLiteral("failed")
                                                            : QStringLiteral("done");
        lines << QStringLiteral("row: %1 %2 %3 %4")
                     .arg(item->type())
                     .arg(stateText, item->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"), item->id());
    }
    // Text rows are read from the document they show: a row scrolled out of
    // sight may never have been shown, and has no text view yet.
    QList<const QTextDocument*> documents;
    for (int row = 1; view && row < view->count(); ++row) {
        if (auto* item = qobject_cast<CSessionTextItem*>(view->itemAtRow(row)))
            if (const QTextDocument* document = item->shownDocument())
                documents << document;
    }
    for (QTextBrowser* browser : win->findChildren<QTextBrowser*>())
        if (!documents.contains(browser->document()))
            documents << browser->document();
    for (const QTextDocument* document : qAsConst(documents))
        lines << QStringLiteral("text: ") + documentText(document);
    for (CSessionImageItem* item : win->findChildren<CSessionImageItem*>())
        lines << QStringLiteral("image: ") + item->imagePath();
    // File rows: "file: <id> | <name> | <status> | <local path>".
    for (CSessionOnlineFileItem* item : win->findChildren<CSessionOnlineFileItem*>())
        lines << QStringLiteral("file: %1 | %2 | %3 | %4")
                     .arg(item->id(), item->fileText(), item->statusText(), item->filePath());
    // Tip rows (recalls, nudges): "tipbox: <id> | <text>", and " | 重新编辑"
    // while the row offers it.
    for (int row = 1; view && row < view->count(); ++row) {
        if (auto* item = qobject_cast<CSessionTipBoxItem*>(view->itemAtRow(row)))
            lines << QStringLiteral("tipbox: %1 | %2").arg(item->id(), item->text())
                    + (item->isReeditVisible() ? QStringLiteral(" | 重新编辑") : QString());
    }
    // Prompt lines, the tip along the bottom while it shows, and what the editor holds.
    for (CSessionOnlineFileErr* item : win->findChildren<CSessionOnlineFileErr*>())
        lines << QStringLiteral("line: ") + item->text();
    if (view && view->bottomTip() && view->bottomTip()->isVisible())
        lines << QStringLiteral("tip: ") + view->bottomTip()->text();
    if (QLabel* count = win->memberCountLabel(); count && count->isVisibleTo(win))
        lines << QStringLiteral("members: ") + count->text();
    lines << QStringLiteral("editor: ") + win->msgEdit()->toPlainText();
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The shared-files window of the group opened from its chat window, else
// the one on the chat window's file page.
CGroupShareWin* shareWindow(const QString& groupId, CSessionWin* chat = nullptr)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (windowKey(top) == QStringLiteral("CGroupShareWin") + groupId)
            return qobject_cast<CGroupShareWin*>(top);
    }
    return chat ? qobject_cast<CGroupShareWin*>(chat->filePageWidget()) : nullptr;
}

// The shared-files window: "window: <shown|hidden> <count text>", then one
// line per row: "share: <id> | <name> | <state>".
QString shareContent(CGroupShareWin* win)
{
    QStringList lines;
    lines << QStringLiteral("window: %1 %2")
                 .arg(win->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"), win->countLabel()->text());
    for (int i = 0; i < win->fileList()->count(); ++i) {
        auto* row = qobject_cast<CFileShareItemEx*>(win->fileList()->item(i));
        if (row)
            lines << QStringLiteral("share: %1 | %2 | %3")
                         .arg(row->id(), row->fileNameLabel()->text())
                         .arg(row->workState());
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// How long a command waits for what it needs (a window, a row, a server's
// answer) before it says what is missing; a bound, not a pause: the command
// goes on as soon as it is there. A loaded machine takes its time, and the
// sanitizer build's program three times as long (tests/support/WaitLimit.h).
const int kWaitMs = velta_test::waitLimitMs(60000);

// The shown message boxes, by their "box: <title> | <text>" line (in the
// order of those lines).
QMultiMap<QString, CMessageBox*> shownMessageBoxes()
{
    QMultiMap<QString, CMessageBox*> boxes;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<CMessageBox*>(top); box && box->isVisible())
            boxes.insert(QStringLiteral("box: %1 | %2").arg(box->titleLabel()->text(), box->textLabel()->text()), box);
    }
    return boxes;
}

// The shown message boxes whose line holds the words (every shown box when
// the words are empty); unless exactly one does, error says what is shown.
QList<CMessageBox*> messageBoxesHolding(const QString& words, QString& error)
{
    const QMultiMap<QString, CMessageBox*> shown = shownMessageBoxes();
    QList<CMessageBox*> matching;
    for (auto it = shown.begin(); it != shown.end(); ++it) {
        if (it.key().contains(words))
            matching << it.value();
    }
    if (shown.isEmpty())
        error = QStringLiteral("no message box is shown");
    else if (matching.isEmpty())
        error = QStringLiteral("no shown message box holds \"%1\": %2").arg(words, shown.keys().join(QStringLiteral("; ")));
    else if (matching.size() > 1)
        error = QStringLiteral("%1 message boxes are shown, name one: %2")
                    .arg(matching.size())
                    .arg(shown.keys().join(QStringLiteral("; ")));
    return matching;
}

// The one shown message box whose line holds the words (any words when
// empty); else null and why.
CMessageBox* shownMessageBox(const QString& words, QString& error)
{
    const QList<CMessageBox*> matching = messageBoxesHolding(words, error);
    return matching.size() == 1 ? matching.front() : nullptr;
}

// "<picture path> [words]": the path ends at its ".png" and may hold spaces
// (a build folder's name); the words follow it.
void splitPicturePath(const QString& rest, QString& path, QString& words)
{
    const int wordsAt = rest.indexOf(QLatin1String(".png ")) + 5;
    path = wordsAt > 4 ? rest.left(wordsAt - 1) : rest;
    words = wordsAt > 4 ? rest.mid(wordsAt) : QString();
}

// The shown message manager, if any.
CMsgHistoryWin* openHistoryWin()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* win = qobject_cast<CMsgHistoryWin*>(top); win && win->isVisible())
            return win;
    }
    return nullptr;
}

// The shown rows of a shown list, "row: <id> | <text>" each, followed by
// " | 删除" where the row offers its delete button.
void appendShownRows(CCommonList* list, QStringList& lines)
{
    for (int i = 0; list && list->isVisible() && i < list->count(); ++i) {
        CCommonListItem* row = list->QListWidget::item(i)->isHidden() ? nullptr : list->item(i);
        if (!row)
            continue;
        auto* head = qobject_cast<CSimpleHeadItem*>(row);
        const bool deletable = head && head->isDelButtonShown();
        lines << QStringLiteral("row: %1 | %2%3").arg(row->id(), row->text(), deletable ? QStringLiteral(" | 删除") : QString());
    }
}

// A window's shown labels, "label: <text>", and the shown rows of its
// lists, "row: <id> | <text>".
QString shownRowsAndLabels(QWidget* window)
{
    QStringList lines;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty())
            lines << QStringLiteral("label: ") + label->text();
    }
    for (CCommonList* list : window->findChildren<CCommonList*>())
        appendShownRows(list, lines);
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->isVisible() && !button->text().isEmpty())
            lines << QStringLiteral("button: ") + button->text() + (button->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
    }
    for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
        if (edit->isVisible() && !edit->isEnabled())
            lines << QStringLiteral("readonly: ") + edit->text();
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The shown avatars of an id in every window: "head: <window> <colour>",
// the colour of the picture's middle.
QString shownHeads(const QString& id)
{
    QStringList lines;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (CHeadButton* head : top->findChildren<CHeadButton*>()) {
            if (!head->isVisible() || head->userId() != id)
                continue;
            const QImage picture = head->icon().pixmap(QSize(40, 40)).toImage();
            const QColor middle = picture.isNull() ? QColor() : picture.pixelColor(picture.width() / 2, picture.height() / 2);
            lines << QStringLiteral("head: %1 %2").arg(QString::fromLatin1(top->metaObject()->className()), middle.name());
        }
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool writeText(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

// Whether the line acts on a window that comes before the main window (the
// login window), so that it runs while there is no main window yet.
bool beforeMainWindow(const QString& command, const QString& rest)
{
    static const QStringList commands = {
        QStringLiteral("waitwin"), QStringLiteral("click"), QStringLiteral("settext"), QStringLiteral("fieldstext")};
    const QString window = rest.section(QLatin1Char(' '), 0, 0);
    return commands.contains(command) && window != QLatin1String("main") && window != QLatin1String("chat");
}

} // namespace

CTestScriptDriver::CTestScriptDriver(const QString& scriptPath, QObject* parent)
    : QObject(parent), m_path(scriptPath), m_out(scriptPath + QStringLiteral(".out"))
{
    m_out.open(QIODevice::WriteOnly | QIODevice::Append);
    connect(&m_timer, &QTimer::timeout, this, &CTestScriptDriver::poll);
    m_timer.start(100);
}

QString CTestScriptDriver::scriptFromEnvironment()
{
    return qEnvironmentVariable("VELTA_TEST_SCRIPT");
}

void CTestScriptDriver::answer(const QString& text)
{
    m_out.write(text.toUtf8() + '\n');
    m_out.flush();
}

void CTestScriptDriver::poll()
{
    QFile script(m_path);
    if (script.open(QIODevice::ReadOnly) && script.size() > m_offset && script.seek(m_offset)) {
        const QByteArray more = script.readAll();
        m_offset += more.size();
        m_partial += more;
        int end;
        while ((end = m_partial.indexOf('\n')) >= 0) {
            m_lines << QString::fromUtf8(m_partial.left(end)).trimmed();
            m_partial.remove(0, end + 1);
        }
    }
    // One line at a time; a line that waits holds the ones after it.
    while (!m_lines.isEmpty()) {
        QString error;
        if (!m_lineClock.isValid())
            m_lineClock.start();
        if (!runLine(m_lines.front(), error))
            return;
        m_lineClock.invalidate();
        m_lines.pop_front();
        ++m_lineNo;
        answer(error.isEmpty() ? QStringLiteral("ok %1").arg(m_lineNo)
                               : QStringLiteral("error %1 %2").arg(m_lineNo).arg(error));
    }
}

CZUMainWin* CTestScriptDriver::mainWin() const
{
    // Shown once (its pages exist), though it may be hidden since: a start
    // command or the banMainWin switch hides it.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<CZUMainWin*>(widget); main && main->isFirstShown())
            return main;
    }
    return nullptr;
}

CSessionWin* CTestScriptDriver::currentChat() const
{
    CMsgShowWinManager* manager = CMsgShowWinManager::instance();
    return manager && !m_current.isEmpty() ? qobject_cast<CSessionWin*>(manager->findWin(m_current)) : nullptr;
}

bool CTestScriptDriver::runLine(const QString& line, QString& error)
{
    const int space = line.indexOf(QLatin1Char(' '));
    const QString command = space < 0 ? line : line.left(space);
    const QString rest = space < 0 ? QString() : line.mid(space + 1);
    CZUMainWin* main = mainWin();
    if (command.isEmpty())
        return true;
    // The message boxes come before the main window too (a notice at login).
    if (command == QLatin1String("boxtext")) {
        QString lines;
        for (const QString& line : shownMessageBoxes().keys())
            lines += line + QLatin1Char('\n');
        if (!writeText(rest, lines))
            error = QStringLiteral("cannot write ") + rest;
        return true;
    }
    if (command == QLatin1String("boxshot") || command == QLatin1String("boxok")) {
        const bool shot = command == QLatin1String("boxshot");
        QString path;
        QString words = rest;
        if (shot)
            splitPicturePath(rest, path, words);
        if (CMessageBox* box = shownMessageBox(words, error)) {
            if (!shot)
                box->okButton()->click();
            else if (!grabTo(box, path))
                error = QStringLiteral("cannot write ") + path;
        }
        return true;
    }
    if (command == QLatin1String("waitwin") && rest.startsWith(QLatin1String("CMessageBox "))) {
        // Several boxes may be up at once (a notice and an answer): the one
        // pictured is the one whose title or text holds the words.
        QString path;
        QString words;
        splitPicturePath(rest.mid(rest.indexOf(QLatin1Char(' ')) + 1), path, words);
        QString why;
        const QList<CMessageBox*> boxes = messageBoxesHolding(words, why);
        if (boxes.size() > 1) {
            watchWindow(nullptr);
            error = why;
            return true;
        }
        if (boxes.isEmpty()) {
            watchWindow(nullptr);
            if (!waited(kWaitMs))
                return false;
            error = why;
            return true;
        }
        return pictureWindow(boxes.front(), path, error);
    }
    if (command == QLatin1String("menu") || command == QLatin1String("menutext")) {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            if (!waited(kWaitMs))
                return false;
            error = QStringLiteral("no menu is open");
            return true;
        }
        QStringList entries;
        if (command == QLatin1String("menutext")) {
            // menutext <file>: the open menu's entries, one a line; the menu closes.
            for (QAction* action : menu->actions()) {
                if (!action->isSeparator())
                    entries << action->text();
            }
            menu->close();
            if (!writeText(rest, entries.join(QLatin1Char('\n')) + QLatin1Char('\n')))
                error = QStringLiteral("cannot write ") + rest;
            return true;
        }
        for (QAction* action : menu->actions()) {
            if (action->text() == rest) {
                // As the keyboard picks it: the menu triggers it and closes,
                // after the line is answered (what it opens may be modal).
                // Made current and entered in one go: the news of a pointer
                // moved before (to right-click a row) may reach the menu
                // late, and a menu told of a pointer outside its entries has
                // none current.
                QPointer<QMenu> target(menu);
                QPointer<QAction> entry(action);
                QTimer::singleShot(0, menu, [target, entry] {
                    if (!target || !entry || !target->isVisible())
                        return;
                    target->setActiveAction(entry);
                    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                    QApplication::sendEvent(target, &enter);
                });
                return true;
            }
            entries << action->text();
        }
        menu->close();
        error = QStringLiteral("no menu entry %1 in [%2]").arg(rest, entries.join(QLatin1Char(',')));
        return true;
    }
    if (!main && !beforeMainWindow(command, rest))
        return false;
    if (command == QLatin1String("waitmain"))
        return true;
    bool known = false;
    const bool done = runTourLine(command, rest, error, known);
    if (known)
        return done;
    if (command == QLatin1String("open")) {
        const QStringList words = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const bool split = words.size() == 3 && words[2] == QLatin1String("split");
        if (words.size() != 2 && !split) {
            error = QStringLiteral("open needs an id, a kind and maybe \"split\"");
            return true;
        }
        m_current = words[0];
        main->openSession(m_current, words[1].toInt(), split);
        CSessionWin* chat = currentChat();
        if (!chat)
            error = QStringLiteral("no conversation window for ") + m_current;
        else if (chat->isSplit() != split)
            error = split ? QStringLiteral("the window is not split") : QStringLiteral("the window is still split");
        return true;
    }
    if (command == QLatin1String("shot")) {
        if (!grabTo(main, rest))
            error = QStringLiteral("cannot write ") + rest;
        return true;
    }
    if (command == QLatin1String("screenpage")) {
        QWidget* page = main->currentPageWidget();
        QScreen* screen = main->screen();
        const QRect area = page ? QRect(page->mapToGlobal(QPoint()), page->size()) : QRect();
        if (!page || !screen
            || !screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(rest))
            error = QStringLiteral("cannot write ") + rest;
        return true;
    }
    if (command == QLatin1String("page")) {
        main->setCurrentPage(rest.toInt());
        if (main->currentPage() != rest.toInt())
            error = QStringLiteral("no page ") + rest;
        return true;
    }
    if (command == QLatin1String("entry")) {
        auto* book = qobject_cast<CBaseAddressBox*>(main->currentPageWidget());
        CCommonListItem* row = book ? book->entryItem(rest) : nullptr;
        if (row) {
            // Picked as a click picks it: the entry shows as the current one.
            book->getMainList()->setCurrentItem(row);
            book->onItemClicked(row);
        } else
            error = QStringLiteral("no address-book entry ") + rest;
        return true;
    }
    if (command == QLatin1String("booktext")) {
        // The rows the shown tree of the current page lists, "tree: <text>" each.
        QStringList lines;
        if (QWidget* page = main->currentPageWidget()) {
            for (CCommonTree* tree : page->findChildren<CCommonTree*>()) {
                for (int i = 0; tree->isVisible() && i < tree->count(); ++i) {
                    CCommonListItem* row = tree->item(i)->isHidden() ? nullptr : tree->itemOf(tree->item(i));
                    if (row)
                        lines << QStringLiteral("tree: ") + row->text();
                }
            }
            // The flat lists (the groups), "list: <text>" each.
            for (CCommonList* list : page->findChildren<CCommonList*>()) {
                for (int i = 0; list->isVisible() && i < list->count(); ++i) {
                    CCommonListItem* row = list->QListWidget::item(i)->isHidden() ? nullptr : list->item(i);
                    if (row)
                        lines << QStringLiteral("list: ") + row->text();
                }
            }
        }
        QFile file(rest);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            error = QStringLiteral("cannot write ") + rest;
        else
            file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        return true;
    }
    if (command == QLatin1String("history") || command == QLatin1String("historytext")
        || command == QLatin1String("historyshot")) {
        CMsgHistoryWin* history = command == QLatin1String("history") ? showMsgHistoryWin(main) : openHistoryWin();
        if (!history) {
            error = QStringLiteral("no message manager is open");
        } else if (command == QLatin1String("history")) {
            // Opens the tree's row as a click on it does (its rows are read then).
            CCommonTree* tree = history->conversationTree();
            if (CCommonListItem* row = tree->itemById(rest)) {
                tree->setGroupOpen(row, true);
                history->onItemClicked(row);
            } else {
                error = QStringLiteral("no row ") + rest;
            }
        } else if (command == QLatin1String("historyshot")) {
            if (!grabTo(history, rest))
                error = QStringLiteral("cannot write ") + rest;
        } else {
            QStringList lines;
            CCommonTree* tree = history->conversationTree();
            for (int i = 0; i < tree->count(); ++i) {
                CCommonListItem* row = tree->item(i)->isHidden() ? nullptr : tree->itemOf(tree->item(i));
                if (row)
                    lines << QStringLiteral("tree: ") + row->text();
            }
            // The shown list's message rows: "message: <id> | <what it reads>".
            CHistoryView* shown = history->historyBox() ? history->historyBox()->currentView() : nullptr;
            for (CHistoryItem* item : shown ? shown->rowItems() : QList<CHistoryItem*>()) {
                if (item->kind() != HistoryNone)
                    lines << QStringLiteral("message: %1 | %2").arg(item->itemId(), item->rowText());
            }
            if (!writeText(rest, lines.join(QLatin1Char('\n')) + QLatin1Char('\n')))
                error = QStringLiteral("cannot write ") + rest;
        }
        return true;
    }
    if (command == QLatin1String("quit")) {
        QMetaObject::invokeMethod(main, "onQuitTrayMenuClicked", Qt::QueuedConnection);
        return true;
    }
    CSessionWin* chat = currentChat();
    if (!chat) {
        error = QStringLiteral("no conversation is open");
        return true;
    }
    if (command == QLatin1String("text")) {
        chat->msgEdit()->insertPlainText(rest);
    } else if (command == QLatin1String("face")) {
        QString html = rest;
        if (CFaceManager* faces = CFaceManager::instance())
            faces->faceTextToHtml(html, 24, 24, false);
        chat->msgEdit()->insertHtml(html);
    } else if (command == QLatin1String("send")) {
        chat->sendButton()->click();
    } else if (command == QLatin1String("insertimage")) {
        // A picture put into the editor where the cursor is, as a pasted or
        // dropped one is: it goes with the rest of the editor's content.
        chat->msgEdit()->insertImage(rest);
    } else if (command == QLatin1String("image")) {
        // The picture button, with the file dialog answered by this file.
        ChatHooks& hooks = chatHooks();
        const auto picker = hooks.pickFiles;
        hooks.pickFiles = [rest](QWidget*, const QString&, const QString&) { return QStringList{rest}; };
        chat->onBtnSendImageClicked(false);
        hooks.pickFiles = picker;
    } else if (command == QLatin1String("file")) {
        // The file button, with the file dialog answered by this file.
        ChatHooks& hooks = chatHooks();
        const auto picker = hooks.pickFiles;
        hooks.pickFiles = [rest](QWidget*, const QString&, const QString&) { return QStringList{rest}; };
        chat->onBtnSendFileClicked(false);
        hooks.pickFiles = picker;
    } else if (command == QLatin1String("groupshare")) {
        // The group chat window's share button.
        chat->groupShareButton()->click();
        if (!shareWindow(m_current) || !shareWindow(m_current)->isVisible())
            error = QStringLiteral("no shared-files window for ") + m_current;
    } else if (command == QLatin1String("tab")) {
        // A tab of the chat window's top bar (0 the chat, 1 the group's files).
        const QList<CTabItem*> tabs = chat->tabWidget()->items();
        const int index = rest.toInt();
        if (index >= 0 && index < tabs.size() && chat->tabWidget()->isVisible())
            chat->tabWidget()->setCurrentItem(tabs[index]);
        else
            error = QStringLiteral("no tab ") + rest;
    } else if (command == QLatin1String("shareupload") || command == QLatin1String("shareshot")
               || command == QLatin1String("sharetext") || command == QLatin1String("sharedownload")) {
        CGroupShareWin* share = shareWindow(m_current, chat);
        if (!share) {
            error = QStringLiteral("no shared-files window for ") + m_current;
        } else if (command == QLatin1String("shareupload")) {
            // As a file dropped on the window.
            share->uploadFile(rest);
        } else if (command == QLatin1String("sharedownload")) {
            // The download button of the row with that file name.
            CFileShareItemEx* found = nullptr;
            for (int i = 0; i < share->fileList()->count() && !found; ++i) {
                auto* row = qobject_cast<CFileShareItemEx*>(share->fileList()->item(i));
                if (row && row->fileNameLabel()->text() == rest)
                    found = row;
            }
            if (found)
                found->onBtnFileDown();
            else
                error = QStringLiteral("no shared file ") + rest;
        } else if (command == QLatin1String("shareshot")) {
            if (!grabTo(share, rest))
                error = QStringLiteral("cannot write ") + rest;
        } else {
            QFile file(rest);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                error = QStringLiteral("cannot write ") + rest;
            else
                file.write(shareContent(share).toUtf8());
        }
    } else if (command == QLatin1String("sendagain")) {
        // The send-again mark of a failed message's row, as a click on it.
        auto* row = qobject_cast<CSessionRichItem*>(chat->messageView()->itemById(rest));
        if (row && row->sendState() == SendStateFailed)
            emit chat->messageView()->itemReset(rest);
        else
            error = QStringLiteral("no failed row ") + rest;
    } else if (command == QLatin1String("receive")) {
        // The receive button of the file row with that message id.
        if (qobject_cast<CSessionOnlineFileItem*>(chat->messageView()->itemById(rest)))
            emit chat->messageView()->receiveFile(rest);
        else
            error = QStringLiteral("no file row ") + rest;
    } else if (command == QLatin1String("shotchat")) {
        if (!grabTo(chat, rest))
            error = QStringLiteral("cannot write ") + rest;
    } else if (command == QLatin1String("chattext")) {
        QFile file(rest);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            error = QStringLiteral("cannot write ") + rest;
        else
            file.write(shownContent(chat).toUtf8());
    } else {
        error = QStringLiteral("unknown command ") + command;
    }
    return true;
}

namespace {

// The texts a window shows for a feature it cannot offer.
bool saysUnavailable(const QString& text)
{
    return text.contains(QStringLiteral("该功能暂不可用")) || text.contains(QStringLiteral("尚不可用"));
}

// Where a shown window, menu or tip says a feature is not available.
QStringList unavailableTexts()
{
    QStringList found;
    auto check = [&found](QWidget* widget, const QString& text) {
        if (saysUnavailable(text))
            found << QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()), text);
    };
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        QList<QWidget*> widgets = top->findChildren<QWidget*>();
        widgets.prepend(top);
        for (QWidget* widget : qAsConst(widgets)) {
            if (!widget->isVisible())
                continue;
            check(widget, widget->windowTitle());
            check(widget, widget->toolTip());
            if (auto* label = qobject_cast<QLabel*>(widget))
                check(widget, label->text());
            else if (auto* button = qobject_cast<QAbstractButton*>(widget))
                check(widget, button->text());
            else if (auto* line = qobject_cast<QLineEdit*>(widget))
                check(widget, line->text() + QLatin1Char(' ') + line->placeholderText());
            else if (auto* edit = qobject_cast<QTextEdit*>(widget))
                check(widget, edit->toPlainText());
            for (QAction* action : widget->actions())
                check(widget, action->text());
        }
    }
    return found;
}

// The shown button of the window named by its object name or its text.
QAbstractButton* buttonOf(QWidget* window, const QString& name)
{
    if (!window)
        return nullptr;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && (button->objectName() == name || button->text() == name))
            return button;
    }
    return nullptr;
}

// Right-clicks the point of the widget, as the mouse would, after the line
// is answered (the menu runs its own loop).
void rightClickLater(QWidget* widget, const QPoint& point)
{
    QPointer<QWidget> target(widget);
    QTimer::singleShot(0, widget, [target, point] {
        if (!target)
            return;
        QCursor::setPos(target->mapToGlobal(point));
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, target->mapToGlobal(point));
        QApplication::sendEvent(target, &event);
    });
}

// Whether the object is the window, its native window or one of its widgets.
bool isPartOf(QObject* object, QWidget* window)
{
    if (object->isWidgetType())
        return static_cast<QWidget*>(object)->window() == window;
    return object->isWindowType() && object == window->windowHandle();
}

} // namespace

void CTestScriptDriver::watchWindow(QWidget* window)
{
    if (window && !m_watching)
        qApp->installEventFilter(this);
    else if (!window && m_watching)
        qApp->removeEventFilter(this);
    m_watching = window != nullptr;
    m_seenWindow = window;
    m_windowChanges = 0;
    m_changesLastLook = -1;
    m_restlessLooks = 0;
}

bool CTestScriptDriver::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::UpdateRequest: // the window draws and hands its frame to the display
    case QEvent::Paint:
    case QEvent::LayoutRequest:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Expose:
        if (m_seenWindow && isPartOf(watched, m_seenWindow))
            ++m_windowChanges;
        break;
    default:
        break;
    }
    return false;
}

QWidget* CTestScriptDriver::windowOf(const QString& name) const
{
    if (name == QLatin1String("main"))
        return mainWin();
    if (name == QLatin1String("chat"))
        return currentChat();
    const QByteArray className = name.toLatin1();
    QWidget* found = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // The newest of several: the one a click has just opened.
        if (top->isVisible() && top->inherits(className.constData()))
            found = top;
    }
    return found;
}

bool CTestScriptDriver::pictureWindow(QWidget* window, const QString& path, QString& error)
{
    // The person looks at it: the mouse rests on it (a card closes once
    // the mouse has left it).
    QCursor::setPos(window->frameGeometry().center());
    if (m_seenWindow != window) {
        watchWindow(window);
        window->raise();
        return false;
    }
    // What is pending for it is done now, as the event loop would do it:
    // its layouts, then its paint, drawn and handed to the display.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
    // Pictured once it is on the screen and has drawn what it shows: the
    // display has it and nothing about it changed since the last look.
    // One that never stops changing (a spinning picture) is pictured as it
    // is after a good many looks.
    const bool exposed = window->windowHandle() && window->windowHandle()->isExposed();
    const bool quiet = m_windowChanges == m_changesLastLook;
    m_changesLastLook = m_windowChanges;
    if (!exposed || (!quiet && ++m_restlessLooks < kRestlessLooks))
        return false;
    watchWindow(nullptr);
    QScreen* screen = window->screen();
    const QRect frame = window->frameGeometry();
    QStringList faults;
    if (!screen || !screen->geometry().contains(frame))
        faults << QStringLiteral("not wholly on the screen: %1,%2 %3x%4")
                      .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
    if (window->windowTitle().trimmed().isEmpty())
        faults << QStringLiteral("no title");
    const QPixmap shot = screen ? screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                                : window->grab();
    if (!shot.save(path))
        faults << QStringLiteral("cannot write ") + path;
    error = faults.join(QStringLiteral("; "));
    return true;
}

bool CTestScriptDriver::runTourLine(const QString& command, const QString& rest, QString& error, bool& known)
{
    known = true;
    const int space = rest.indexOf(QLatin1Char(' '));
    const QString first = space < 0 ? rest : rest.left(space);
    const QString second = space < 0 ? QString() : rest.mid(space + 1);
    CZUMainWin* main = mainWin();
    if (command == QLatin1String("waitwin")) {
        QWidget* window = windowOf(first);
        if (window)
            window = window->window();
        if (!window || !window->isVisible()) {
            watchWindow(nullptr);
            if (!waited(kWaitMs))
                return false;
            error = QStringLiteral("no shown window ") + first;
            return true;
        }
        return pictureWindow(window, second, error);
    }
    if (command == QLatin1String("tiptext")) {
        // tiptext <window> <child's object name> <file>: the pointer rests on
        // the child as a person's does; "tip: <text>" once its tip shows.
        const int space2 = second.indexOf(QLatin1Char(' '));
        const QString childName = second.left(space2);
        const QString file = space2 < 0 ? QString() : second.mid(space2 + 1);
        QWidget* window = windowOf(first);
        QWidget* child = window ? window->findChild<QWidget*>(childName) : nullptr;
        if (!child || !child->isVisible() || file.isEmpty()) {
            error = QStringLiteral("no shown %1 in %2").arg(childName, first);
            return true;
        }
        const QPoint middle = child->mapToGlobal(child->rect().center());
        if (m_hovered != child) {
            m_hovered = child;
            QToolTip::hideText();
            QCursor::setPos(middle + QPoint(1, 0));
            return false;
        }
        if (QApplication::widgetAt(QCursor::pos()) == child && QCursor::pos() != middle)
            QCursor::setPos(middle);
        // The child's own tip, not one of the child before that is fading.
        if (!QToolTip::isVisible() || QToolTip::text() != child->toolTip()) {
            if (!waited(kWaitMs))
                return false;
            m_hovered = nullptr;
            error = QStringLiteral("no tip over %1 in %2").arg(childName, first);
            return true;
        }
        m_hovered = nullptr;
        if (!writeText(file, QStringLiteral("tip: %1\n").arg(QToolTip::text())))
            error = QStringLiteral("cannot write ") + file;
        return true;
    }
    if (command == QLatin1String("nobadtext")) {
        error = unavailableTexts().join(QStringLiteral("; "));
        return true;
    }
    if (command == QLatin1String("click") || command == QLatin1String("waitbutton")) {
        QAbstractButton* button = buttonOf(windowOf(first), second);
        if (command == QLatin1String("waitbutton")) {
            if (!button && !waited(kWaitMs))
                return false;
            if (!button)
                error = QStringLiteral("no button %1 in %2").arg(second, first);
            return true;
        }
        if (!button || !button->isEnabled()) {
            error = QStringLiteral("no enabled button %1 in %2").arg(second, first);
            return true;
        }
        QTimer::singleShot(0, button, &QAbstractButton::click);
        return true;
    }
    if (command == QLatin1String("invoke")) {
        // invoke <class> <slot> [one argument: true/false, a number or a word]
        QWidget* window = windowOf(first);
        const QStringList words = second.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QByteArray slot = words.value(0).toLatin1();
        bool called = false;
        if (window && words.size() == 1) {
            called = QMetaObject::invokeMethod(window, slot.constData(), Qt::QueuedConnection);
        } else if (window && words.size() == 2) {
            const QString value = words[1];
            bool isNumber = false;
            const int number = value.toInt(&isNumber);
            if (value == QLatin1String("true") || value == QLatin1String("false"))
                called = QMetaObject::invokeMethod(window, slot.constData(), Qt::QueuedConnection,
                                                  Q_ARG(bool, value == QLatin1String("true")));
            else if (isNumber)
                called = QMetaObject::invokeMethod(window, slot.constData(), Qt::QueuedConnection, Q_ARG(int, number));
            else
                called = QMetaObject::invokeMethod(window, slot.constData(), Qt::QueuedConnection,
                                                  Q_ARG(QString, value));
        }
        if (!called)
            error = QStringLiteral("cannot call %1 of %2").arg(second, first);
        return true;
    }
    if (command == QLatin1String("gonewin")) {
        // gonewin <class>: no shown window of the class is left.
        const QByteArray className = first.toLatin1();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->inherits(className.constData())) {
                if (!waited(kWaitMs))
                    return false;
                error = QStringLiteral("a %1 is still shown").arg(first);
                return true;
            }
        }
        return true;
    }
    if (command == QLatin1String("listtext")) {
        // The conversation list's rows: "row: <id> | <name> | <last text> | <unread>".
        QStringList lines;
        CCommonList* list = main->conversationBox() ? main->conversationBox()->getMainList() : nullptr;
        for (int i = 0; list && i < list->count(); ++i) {
            CCommonListItem* row = list->item(i);
            if (!row)
                continue;
            auto* head = qobject_cast<CComplexHeadItem*>(row);
            lines << QStringLiteral("row: %1 | %2 | %3 | %4")
                         .arg(row->id(), row->text(), row->subText())
                         .arg(head ? head->unreadCount() : 0);
        }
        QFile file(first);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            error = QStringLiteral("cannot write ") + first;
        else
            file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        return true;
    }
    if (command == QLatin1String("badgetext")) {
        // The main window's unread badge on the conversation page: "badge: <count> | <shown|hidden>".
        CNewMsgTipBox* badge = main->conversationBadge();
        if (!writeText(first, QStringLiteral("badge: %1 | %2\n")
                                  .arg(badge->label()->text(),
                                       badge->isVisibleTo(main) ? QStringLiteral("shown") : QStringLiteral("hidden"))))
            error = QStringLiteral("cannot write ") + first;
        return true;
    }
    if (command == QLatin1String("closewin")) {
        const QByteArray className = first.toLatin1();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->inherits(className.constData()))
                top->close();
        }
        return true;
    }
    if (command == QLatin1String("search")) {
        main->searchBar()->setText(rest);
        return true;
    }
    if (command == QLatin1String("contextmenu") && first == QLatin1String("message")) {
        // As the bubble's own right press does, after the line is answered
        // (the menu runs its own loop).
        CSessionView* view = currentChat() ? currentChat()->messageView() : nullptr;
        CSessionItem* row = view ? view->itemById(second) : nullptr;
        if (!row) {
            error = QStringLiteral("no message row ") + second;
            return true;
        }
        view->scrollToItem(view->item(view->rowOfItem(row)));
        QPointer<CSessionView> target(view);
        QPointer<CSessionItem> item(row);
        QTimer::singleShot(0, view, [target, item] {
            if (!target || !item)
                return;
            target->setContextItem(item);
            emit target->itemContextMenu();
        });
        return true;
    }
    if (command == QLatin1String("contextmenu")) {
        CCommonList* list = nullptr;
        CCommonListItem* row = nullptr;
        if (first == QLatin1String("search")) {
            list = main->searchResultsList();
            row = list->count() > second.toInt() ? list->item(second.toInt()) : nullptr;
        } else if (first == QLatin1String("session") && main->conversationBox()) {
            list = main->conversationBox()->getMainList();
            row = list->itemById(second);
        } else if (first == QLatin1String("member") && currentChat()) {
            list = currentChat()->memberList();
            row = list->itemById(second);
        } else if (first == QLatin1String("share") && currentChat()) {
            // The row of the shared file with that name, made current as a
            // right press makes it.
            if (CGroupShareWin* share = shareWindow(m_current, currentChat())) {
                list = share->fileList();
                for (int i = 0; i < list->count() && !row; ++i) {
                    auto* file = qobject_cast<CFileShareItemEx*>(list->item(i));
                    if (file && file->fileNameLabel()->text() == second)
                        row = file;
                }
                if (row)
                    list->setCurrentItem(row);
            }
        }
        if (!row || !list->isVisible()) {
            // Search results arrive from the server.
            if (!waited(kWaitMs))
                return false;
            error = QStringLiteral("no shown row %1 of %2").arg(second, first);
            return true;
        }
        list->scrollToItem(row->listItem());
        rightClickLater(list->viewport(), list->visualItemRect(row->listItem()).center());
        return true;
    }
    if (command == QLatin1String("openpicture")) {
        CSessionWin* chat = currentChat();
        const QList<CSessionImageItem*> pictures = chat ? chat->findChildren<CSessionImageItem*>() : QList<CSessionImageItem*>();
        if (pictures.isEmpty()) {
            error = QStringLiteral("no picture in the open conversation");
            return true;
        }
        const QString id = pictures.last()->id();
        QTimer::singleShot(0, chat, [chat, id] { emit chat->messageView()->itemClicked(id); });
        return true;
    }
    if (command == QLatin1String("rowstext")) {
        // rowstext <class> <file>: what the window shows in its labels and lists.
        QWidget* window = windowOf(first);
        if (!window) {
            error = QStringLiteral("no shown window ") + first;
        } else if (!writeText(second, shownRowsAndLabels(window))) {
            error = QStringLiteral("cannot write ") + second;
        }
        return true;
    }
    if (command == QLatin1String("searchtext")) {
        // searchtext <file>: the shown rows of the main window's search results.
        QStringList lines;
        appendShownRows(main->searchResultsList(), lines);
        if (!writeText(rest, lines.join(QLatin1Char('\n')) + QLatin1Char('\n')))
            error = QStringLiteral("cannot write ") + rest;
        return true;
    }
    if (command == QLatin1String("searchtips")) {
        // searchtips <file>: the tooltip of each shown search result, read
        // as the pointer resting on the row shows it.
        QStringList lines;
        CCommonList* list = main->searchResultsList();
        for (int i = 0; list && list->isVisible() && i < list->count(); ++i) {
            CCommonListItem* row = list->QListWidget::item(i)->isHidden() ? nullptr : list->item(i);
            if (!row || row->id().isEmpty())
                continue;
            QHelpEvent hover(QEvent::ToolTip, QPoint(1, 1), row->mapToGlobal(QPoint(1, 1)));
            QApplication::sendEvent(row, &hover);
            QToolTip::hideText();
            QTextDocument tip;
            if (Qt::mightBeRichText(row->toolTip()))
                tip.setHtml(row->toolTip());
            else
                tip.setPlainText(row->toolTip());
            lines << QStringLiteral("tip: %1 | %2")
                         .arg(row->id(), tip.toPlainText().split(QLatin1Char('\n')).join(QStringLiteral(" / ")));
        }
        if (!writeText(rest, lines.join(QLatin1Char('\n')) + QLatin1Char('\n')))
            error = QStringLiteral("cannot write ") + rest;
        return true;
    }
    if (command == QLatin1String("settext") || command == QLatin1String("fieldstext")) {
        // settext <class> <field> <text>: types the text over what the shown,
        // editable field of that accessible name holds, as a person does
        // (the field's rule refuses what it refuses then).
        // fieldstext <class> <file>: "field: <name> | <text>" for each shown
        // named field of the window.
        QWidget* window = windowOf(first);
        const int space2 = second.indexOf(QLatin1Char(' '));
        const QString name = command == QLatin1String("settext") ? second.left(space2) : QString();
        QStringList lines;
        QLineEdit* target = nullptr;
        for (QLineEdit* edit : window ? window->findChildren<QLineEdit*>() : QList<QLineEdit*>()) {
            if (!edit->isVisible() || edit->accessibleName().isEmpty())
                continue;
            lines << QStringLiteral("field: %1 | %2").arg(edit->accessibleName(), edit->text());
            if (edit->accessibleName() == name && !edit->isReadOnly() && edit->isEnabled())
                target = edit;
        }
        if (!window) {
            error = QStringLiteral("no shown window ") + first;
        } else if (command == QLatin1String("fieldstext")) {
            if (!writeText(second, lines.join(QLatin1Char('\n')) + QLatin1Char('\n')))
                error = QStringLiteral("cannot write ") + second;
        } else if (!target || space2 < 0) {
            error = QStringLiteral("no editable field %1 in %2").arg(name, first);
        } else {
            target->setFocus();
            target->selectAll();
            target->insert(second.mid(space2 + 1));
        }
        return true;
    }
    if (command == QLatin1String("typein")) {
        // typein <class> <text>: types into the window's shown search bar.
        QWidget* window = windowOf(first);
        CSearchBar* bar = nullptr;
        for (CSearchBar* candidate : window ? window->findChildren<CSearchBar*>() : QList<CSearchBar*>()) {
            if (candidate->isVisible()) {
                bar = candidate;
                break;
            }
        }
        if (bar)
            bar->setText(second);
        else
            error = QStringLiteral("no shown search bar in ") + first;
        return true;
    }
    if (command == QLatin1String("clickrow")) {
        // clickrow <class> <row id>: clicks the shown row of a list of the window.
        QWidget* window = windowOf(first);
        for (CCommonList* list : window ? window->findChildren<CCommonList*>() : QList<CCommonList*>()) {
            CCommonListItem* row = list->isVisible() ? list->itemById(second) : nullptr;
            if (row && !row->listItem()->isHidden()) {
                list->setCurrentItem(row);
                list->emitSingleClicked(row);
                return true;
            }
        }
        if (!waited(kWaitMs))
            return false;
        error = QStringLiteral("no shown row %1 in %2").arg(second, first);
        return true;
    }
    if (command == QLatin1String("clicktree")) {
        // clicktree <row id>: clicks the shown row of a tree of the current
        // page where the pointer would (a department opens or closes).
        QWidget* page = main->currentPageWidget();
        for (CCommonTree* tree : page ? page->findChildren<CCommonTree*>() : QList<CCommonTree*>()) {
            CCommonListItem* row = tree->isVisible() ? tree->itemById(rest) : nullptr;
            if (row && !row->listItem()->isHidden()) {
                tree->scrollToItem(row->listItem());
                QCursor::setPos(tree->viewport()->mapToGlobal(tree->visualItemRect(row->listItem()).center()));
                tree->onItemClicked(row);
                return true;
            }
        }
        if (!waited(kWaitMs))
            return false;
        error = QStringLiteral("no shown tree row ") + rest;
        return true;
    }
    if (command == QLatin1String("heads")) {
        // heads <id> <file>: "head: <window> <colour>" for each shown avatar of the id.
        if (!writeText(second, shownHeads(first)))
            error = QStringLiteral("cannot write ") + second;
        return true;
    }
    if (command == QLatin1String("creategroup") || command == QLatin1String("disband")) {
        // creategroup <name> <id,id...>; disband <group id>: what the group
        // dialogs send once the person has confirmed.
        if (command == QLatin1String("disband")) {
            windowControls().contacts().delGroup(rest.toStdWString());
        } else {
            std::list<std::wstring> ids;
            for (const QString& id : second.split(QLatin1Char(','), Qt::SkipEmptyParts))
                ids.push_back(id.toStdWString());
            windowControls().contacts().createGroup(first.toStdWString(), ids);
        }
        return true;
    }
    if (command == QLatin1String("members")) {
        // members <add|remove|admin|unadmin> <group id> <id,id...>: what the
        // group settings send once the person has picked or confirmed.
        const QStringList words = second.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        std::list<std::wstring> ids;
        for (const QString& id : words.value(1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            ids.push_back(id.toStdWString());
        const std::wstring group = words.value(0).toStdWString();
        if (words.size() != 2 || ids.empty())
            error = QStringLiteral("members <add|remove|admin|unadmin> <group id> <ids>");
        else if (first == QLatin1String("add"))
            windowControls().contacts().addGroupMember(group, ids);
        else if (first == QLatin1String("remove"))
            windowControls().contacts().removeGroupMember(group, ids);
        else if (first == QLatin1String("admin"))
            windowControls().contacts().addGroupAdmin(group, ids);
        else if (first == QLatin1String("unadmin"))
            windowControls().contacts().delGroupAdmin(group, ids);
        else
            error = QStringLiteral("members <add|remove|admin|unadmin> <group id> <ids>");
        return true;
    }
    if (command == QLatin1String("waitupdate")) {
        // waitupdate <ready|refused>: the update check's package has come
        // that far (the check and the download may take long on a loaded machine).
        std::wstring refusal;
        const UpdatePackage state = windowControls().extras().updatePackage(refusal);
        const UpdatePackage wanted = rest == QLatin1String("refused") ? UpdatePackage::Refused : UpdatePackage::Ready;
        if (state == wanted)
            return true;
        if (!waited(velta_test::waitLimitMs(180000)))
            return false;
        error = QStringLiteral("the update package is in state %1").arg(static_cast<int>(state));
        return true;
    }
    if (command == QLatin1String("acceptfriend")) {
        for (CNewFriendShowBox* pane : main->findChildren<CNewFriendShowBox*>()) {
            for (int i = 0; pane->isVisible() && i < pane->list()->count(); ++i) {
                auto* row = qobject_cast<CSimpleHeadItem*>(pane->list()->item(i));
                if (row && row->acceptButton()->isVisible() && row->acceptButton()->isEnabled()) {
                    row->acceptButton()->click();
                    return true;
                }
            }
        }
        // The requests arrive from the server after the login.
        if (!waited(kWaitMs))
            return false;
        error = QStringLiteral("no friend request to accept");
        return true;
    }
    known = false;
    return true;
}

namespace {

// Only a script this user owns and nobody else may write drives the program:
// a line can send any file to anyone.
bool trustedScript(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & S_IWOTH) == 0;
}

// Made with the application object, before its start-up runs; it goes with
// the application object.
void startScriptDriver()
{
    const QString script = CTestScriptDriver::scriptFromEnvironment();
    if (script.isEmpty())
        return;
    if (!trustedScript(script)) {
        std::fprintf(stderr, "VELTA_TEST_SCRIPT: %s is not a regular file of this user that only it may write\n",
            QFile::encodeName(script).constData());
        return;
    }
    new CTestScriptDriver(script, QCoreApplication::instance());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startScriptDriver)
