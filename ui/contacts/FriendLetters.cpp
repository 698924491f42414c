/*
 * Sorts friends into letter sections for a contact list. friendLetterOf() picks the section from a
 * name, and groupFriendsByLetter() collects users by that letter, sorts each section and puts "#"
 * last. The results hold borrowed user pointers.
 */
#include "ui/contacts/FriendLetters.h"

#include "foundation/Pinyin.h"
#include "model/User.h"

#include <QMap>

#include <algorithm>

namespace {

const QString kOtherSection = QStringLiteral("#");

bool nameLess(const CUser* a, const CUser* b)
{
    const QString left = QString::fromStdWString(a->name);
    const QString right = QString::fromStdWString(b->name);
    // QString::operator< compares UTF-16 code units; a prefix sorts first.
    if (left != right)
        return left < right;
    // Friends with the same name are ordered by id, so their order does not depend on the input.
    return QString::fromStdWString(a->id) < QString::fromStdWString(b->id);
}

} // namespace

QString friendLetterOf(const QString& name)
{
    // A Latin name stands under its own first letter; others under the
    // pinyin initial of their first character.
    const QChar first = name.isEmpty() ? QChar() : name.at(0);
    const QString letter = first.unicode() < 0x80 && first.isLetter() ? QString(first).toUpper()
                                                                       : firstPinyinLetter(name).toUpper();
    // The pinyin lookup's result is checked as well, so anything but a single A to Z letter ends
    // up under "#".
    if (letter.size() == 1 && letter.at(0) >= QLatin1Char('A') && letter.at(0) <= QLatin1Char('Z'))
        return letter;
    return kOtherSection;
}

QList<FriendLetterSection> groupFriendsByLetter(const QList<const CUser*>& friends)
{
    // QMap iterates in key order, which yields A to Z without a sort. "#" precedes "A" in that
    // order, so it is skipped in the loop and appended afterwards.
    QMap<QString, QList<const CUser*>> byLetter;
    for (const CUser* user : friends) {
        if (!user)
            continue;
        QList<const CUser*>& list = byLetter[friendLetterOf(QString::fromStdWString(user->name))];
        // Compares pointers, not ids: two separate records with one id are both listed.
        if (!list.contains(user))
            list.append(user);
    }
    QList<FriendLetterSection> out;
    for (auto it = byLetter.begin(); it != byLetter.end(); ++it) {
        if (it.key() == kOtherSection)
            continue;
        std::stable_sort(it.value().begin(), it.value().end(), nameLess);
        out.append({it.key(), it.value()});
    }
    if (byLetter.contains(kOtherSection)) {
        QList<const CUser*> rest = byLetter.value(kOtherSection);
        std::stable_sort(rest.begin(), rest.end(), nameLess);
        out.append({kOtherSection, rest});
    }
    return out;
}
