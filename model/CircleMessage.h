/*
 * Holds three integers that start at zero and are copied as plain numbers, so the record owns
 * nothing that needs freeing by hand.
 */
#pragma once

#include "model/DataBase.h"

#include <cstdint>

// The work-circle counters.
class CCircleMessage : public CDataBase {
public:
    CCircleMessage();
    CCircleMessage(const CCircleMessage& other);
    CCircleMessage& operator=(const CCircleMessage& other);
    ~CCircleMessage() override;

    void copy(const CBasicData& other) override;

    std::int32_t update = 0;  // 1: the circle has new content
    std::int32_t news = 0;
    std::int32_t message = 0;
};
