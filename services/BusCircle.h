#pragma once

#include "services/ServiceBase.h"

// The work circle's counters of new content, news and messages.
class CBusCircle : public CServiceBase
{
public:
    CBusCircle() = default;
    explicit CBusCircle(CBusinessObserverManager* bus);
    ~CBusCircle() override;

    // Sends "circle" without data.
    void requestCircle();
};
