#pragma once

// Kit labels cut their text ("…") and fit their width by measuring it with
// the font their look names. A label given another font or style sheet by
// hand draws in that one, and then cuts in the wrong place: too early, or
// too late, so the end of the text runs under whatever stands beside it.

#include "ui/kit/Label.h"

#include <QFontMetrics>
#include <QString>
#include <QWidget>

#include <string>

// The labels under `root` (itself included) that measure their text in
// another font than they draw it with, one line each; empty when none do.
inline std::string labelsMeasuredInAnotherFont(QWidget* root)
{
    const QString sample = QStringLiteral("欧阳Wg…");
    QList<CLabel*> labels = root->findChildren<CLabel*>();
    if (auto* self = qobject_cast<CLabel*>(root))
        labels.prepend(self);
    QString found;
    for (CLabel* label : labels) {
        const int measured = label->labelFontMetrics().horizontalAdvance(sample);
        const int drawn = QFontMetrics(label->font()).horizontalAdvance(sample);
        if (measured == drawn)
            continue;
        found += QStringLiteral("%1 \"%2\" (in %3): measured %4 px, drawn %5 px\n")
                     .arg(label->objectName(), label->text().left(20),
                          label->parentWidget() ? QString::fromLatin1(label->parentWidget()->metaObject()->className())
                                                : QString())
                     .arg(measured)
                     .arg(drawn);
    }
    return found.toStdString();
}
