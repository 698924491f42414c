#pragma once

#include "model/BasicData.h"
#include "model/DataKind.h"

// Base of every entity of the data model. The kind tells which class the
// object is; cloneData and deleteData switch on it.
class CDataBase : public CBasicData {
public:
    CDataBase() = default;
    CDataBase(const CDataBase& other);
    CDataBase& operator=(const CDataBase& other);
    ~CDataBase() override;

    // Copies the CBasicData fields and, from another entity, its kind.
    // Entity classes override it to copy their own fields; they only copy
    // fully from an object of their own class.
    void copy(const CBasicData& other) override;
    // Sets kind to unset and empties id and name; extra and taken stay.
    void reset() override;

    int kind = KindUnset;

protected:
    // For the copy overrides: the other record as an entity of class T, or
    // null when there is nothing of T's own to copy, because the other
    // record is this one or of another class (then only its CBasicData
    // fields are taken).
    template <class T>
    const T* copySource(const CBasicData& other)
    {
        if (&other == this)
            return nullptr;
        const auto* source = dynamic_cast<const T*>(&other);
        if (!source)
            CBasicData::copy(other);
        return source;
    }
};

// Creates a new entity of the class that source's kind names, filled by that
// class's copy (a data list by copyItems). Null for kinds without a class.
// The caller owns the result and frees it with deleteData.
CDataBase* cloneData(const CDataBase* source);

// Destroys and frees an entity of a known kind. Kinds without a class (17,
// 20, anything else) are left alone; such an object is freed with delete.
void deleteData(CDataBase* data);
