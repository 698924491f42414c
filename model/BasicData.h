#pragma once

#include <cstdint>
#include <string>

// Root of every record that crosses threads or subsystems: entities, bus
// records and task records. Records are value-like: copied field by field and
// handed to other threads as copies.
class CBasicData {
public:
    CBasicData() = default;
    CBasicData(const CBasicData& other);
    CBasicData& operator=(const CBasicData& other);
    // Virtual so that a record freed through a base pointer runs its own
    // destructor; entities are still freed by kind through deleteData.
    virtual ~CBasicData();

    // Assigns id, name, extra and taken from the other record.
    virtual void copy(const CBasicData& other);
    // Second slot: nothing here; entities use it for reset.
    virtual void reset();

    std::wstring id;
    std::wstring name;
    // A third text whose meaning depends on the record (the shared-folder
    // record keeps its hint here); entities only carry it.
    std::wstring extra;
    // Set by the queues' take operation; entities only copy it.
    std::uint8_t taken = 0;
};
