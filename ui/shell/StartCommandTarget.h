#pragma once

class StartParam;

// A main-stage window that acts on a start command ("auth",
// "CloudDiskSearch", "singleAuth") handed over by the start-up loop or by a
// later start of the program.
class IStartCommandTarget
{
public:
    virtual ~IStartCommandTarget() = default;
    virtual void dealStartCommand(const StartParam& param) = 0;
};
