#pragma once

#include "network/controller/api/WindowTypes.h"

#include <list>
#include <memory>

// Moves the entities of a store list into an owning list: the entries change
// owner, nothing is copied, and the source ends empty.
template <class T>
void takeEntities(std::list<T*>& from, EntityList<T>& to)
{
    to.reserve(to.size() + from.size());
    for (T* entry : from)
        to.emplace_back(entry);
    from.clear();
}
