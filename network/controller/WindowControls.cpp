// The controls every window uses.
#include "network/controller/Sower.h"
#include "network/controller/api/IWindowControls.h"

namespace {
IWindowControls* g_controls = nullptr; // GUI thread only
}

IWindowControls& windowControls()
{
    return g_controls ? *g_controls : *sower();
}

void setWindowControls(IWindowControls* controls)
{
    g_controls = controls;
}
