#pragma once

#include <QList>
#include <QString>

class CUser;

// One letter section of a friend list: the upper-case initial and its
// friends, sorted by name.
struct FriendLetterSection
{
    QString letter;
    QList<const CUser*> friends;
};

// Groups friends under the upper-cased pinyin initial of their names. Names
// within a section are ordered by their UTF-16 code units (a prefix first).
// Sections run A to Z; friends whose initial is no letter A-Z (a digit, a
// symbol or an empty name) are gathered in a last "#" section. The same
// record is listed once. The users stay owned by the caller.
QList<FriendLetterSection> groupFriendsByLetter(const QList<const CUser*>& friends);

// The section a name falls into: "A".."Z" or "#".
QString friendLetterOf(const QString& name);
