/*
 * Translates numeric state, border and weight codes into style-sheet words. The three index
 * lookups share one bounds-checked helper, so the order of each list has to follow the matching
 * enum in the header. The weight lookup matches exact numbers instead.
 */
#include "ui/kit/StyleNames.h"

#include <QStringList>

namespace {

QString nameAt(const QStringList& table, int index)
{
    return index >= 0 && index < table.size() ? table.at(index) : QString();
}

} // namespace

QString styleStateName(int index)
{
    // Position is the contract with StyleState: 3 gives "selected", while 7 or -1 falls outside
    // the list and gives the empty word.
    static const QStringList names{QStringLiteral("normal"), QStringLiteral("hover"), QStringLiteral("pressed"),
                                   QStringLiteral("selected"), QStringLiteral("checked"), QStringLiteral("unchecked"),
                                   QStringLiteral("disabled")};
    return nameAt(names, index);
}

QString indicatorStateName(int index)
{
    // The enabled words come first and the disabled ones follow in the same order, so adding 3 to
    // an enabled index gives its disabled twin: 1 is "enabled:unchecked", 4 is
    // "disabled:unchecked".
    static const QStringList names{QStringLiteral("enabled:checked"), QStringLiteral("enabled:unchecked"),
                                   QStringLiteral("enabled:indeterminate"), QStringLiteral("disabled:checked"),
                                   QStringLiteral("disabled:unchecked"), QStringLiteral("disabled:indeterminate")};
    return nameAt(names, index);
}

QString borderStyleName(int index)
{
    // Index 10 repeats "outset": stored skins may carry it.
    static const QStringList names{QStringLiteral("none"),   QStringLiteral("hidden"), QStringLiteral("dotted"),
                                   QStringLiteral("dashed"), QStringLiteral("solid"),  QStringLiteral("double"),
                                   QStringLiteral("groove"), QStringLiteral("ridge"),  QStringLiteral("inset"),
                                   QStringLiteral("outset"), QStringLiteral("outset")};
    return nameAt(names, index);
}

QString fontWeightName(int weight)
{
    // Weights are not rounded to a neighbour: 60 lies between 57 and 63 and gives the empty word.
    switch (weight) {
    case 0: return QStringLiteral("thin");
    case 12: return QStringLiteral("extralight");
    case 25: return QStringLiteral("light");
    case 50: return QStringLiteral("normal");
    case 57: return QStringLiteral("medium");
    case 63: return QStringLiteral("demiBold");
    case 75: return QStringLiteral("bold");
    case 81: return QStringLiteral("extrabold");
    case 87: return QStringLiteral("black");
    default: return QString();
    }
}
