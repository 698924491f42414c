/*
 * Stores the clicked button's id and signals when it differs from the previous one.
 */
#include "ui/kit/ButtonGroup.h"

#include <QVariant>

CButtonGroup::CButtonGroup(QObject* parent) : QButtonGroup(parent)
{
    setProperty("selId", kNoSelection);
    connect(this, &QButtonGroup::idClicked, this, &CButtonGroup::onButtonClicked);
}

int CButtonGroup::selectedId() const
{
    return property("selId").toInt();
}

void CButtonGroup::onButtonClicked(int id)
{
    const int old = selectedId();
    if (id == old) {
        return;
    }
    setProperty("selId", id);
    // The first click replaces kNoSelection without a signal, as there is no old id.
    if (old != kNoSelection) {
        emit selectChanged(old, id);
    }
}
