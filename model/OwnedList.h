#pragma once

#include <list>

// Lists of owned pointers inside entities and model containers: the owner
// frees every entry, and a copy of the owner holds copies of the entries,
// never the same objects.

// Frees every entry and empties the list.
template <class T>
void freeOwned(std::list<T*>& list)
{
    for (T* entry : list)
        delete entry;
    list.clear();
}

// Appends a new copy of every entry of from, in order.
template <class T>
void appendCopies(std::list<T*>& to, const std::list<T*>& from)
{
    for (const T* entry : from)
        to.push_back(new T(*entry));
}
