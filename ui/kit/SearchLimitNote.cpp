/*
 * Counts the people in a search answer, judges whether the answer reached the limit, and builds
 * the header and note that tell the user so. Nothing is kept between calls except the searchNote
 * property, which styleRow leaves on a row to know how it was last dressed.
 */
#include "ui/kit/SearchLimitNote.h"

#include "model/Session.h"
#include "model/SessionType.h"
#include "model/User.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/LabelItem.h"
#include "ui/kit/StyleManager.h"

#include <QListWidgetItem>
#include <QSet>

namespace SearchLimitNote {

int peopleIn(const std::vector<CSession*>& answer)
{
    QSet<QString> ids;
    for (const CSession* hit : answer) {
        if (hit && hit->belong == SessionUser)
            ids.insert(QString::fromStdWString(hit->id));
    }
    return ids.size();
}

bool isCut(int people)
{
    // A full answer counts as cut even if exactly that many people exist, as the count cannot tell
    // the two cases apart.
    return people >= kUserSearchLimit;
}

QString countedTitle(const QString& title, int shown, bool cut)
{
    return cut ? QStringLiteral("%1(前%2位)").arg(title).arg(shown) : QStringLiteral("%1(%2)").arg(title).arg(shown);
}

QString noteText(int shown)
{
    return QStringLiteral("仅显示前%1位，请输入全名").arg(shown);
}

void styleRow(CLabelItem* row, bool note)
{
    if (!row)
        return;
    // A row never dressed has an invalid property, so it is styled even when note is false.
    const QVariant was = row->property("searchNote");
    if (was.isValid() && was.toBool() == note)
        return;
    row->setProperty("searchNote", note);
    row->setFontColor(note ? QColor(0x99, 0x9a, 0x9e) : QColor(0, 0, 0));
    CStyleManager style(row);
    style.setBackgroundColor(note ? QColor(0, 0, 0, 0) : QColor(0xcf, 0xd7, 0xe2));
}

CLabelItem* addNote(CCommonList* list, int shown, int row)
{
    if (!list)
        return nullptr;
    auto* note = new CLabelItem;
    note->setFontSize(12);
    note->setFixedHeight(25);
    note->setItemHeight(25);
    note->setItemFlags(0);
    // With 5 rows, 6 and -1 both insert at 5.
    list->insertItem(row < 0 || row > list->count() ? list->count() : row, note);
    // After the list's own dressing of a new row.
    styleRow(note, true);
    note->setText(noteText(shown));
    if (QListWidgetItem* cell = list->findListItem(note))
        cell->setFlags(Qt::NoItemFlags);
    return note;
}

} // namespace SearchLimitNote
