#pragma once

#include <QString>

#include <vector>

class CCommonList;
class CLabelItem;
class CSession;

// A search on the server gives at most kUserSearchLimit people and does not
// say whether it found more. Every list that shows such an answer (the main
// window's results, the panes' search lists, the pickers) says the same
// when the answer is that long: its header counts the people as the first
// so many ("联系人(前20位)"), and a grey note under them asks for the whole
// name ("仅显示前20位，请输入全名").
namespace SearchLimitNote {

// The people in a search answer, each id once (groups and reminders left out).
int peopleIn(const std::vector<CSession*>& answer);
// Whether an answer with that many people may be the first of many.
bool isCut(int people);
// A group's header: "联系人(前20位)" when cut, "联系人(3)" when not.
QString countedTitle(const QString& title, int shown, bool cut);
// The note under the rows of an answer that may have more.
QString noteText(int shown);
// Dresses a label row as the grey note, or back as a section's head (blue
// grey band, black text). A row reused for the same part is left as it is.
void styleRow(CLabelItem* row, bool note);
// Adds the note to a list at the row (its end when -1): it has no id,
// cannot be selected and answers no click.
CLabelItem* addNote(CCommonList* list, int shown, int row = -1);

} // namespace SearchLimitNote
