#pragma once

// The one way windows reach the core: five area interfaces, and the
// notifications of the UI bus (network/UiNotifyTable.h). Windows include
// these headers and the model's entities, never the facade, the data centre,
// the send queue or the store.

#include "network/controller/api/IAccountControl.h"
#include "network/controller/api/IChatControl.h"
#include "network/controller/api/IContactsControl.h"
#include "network/controller/api/IExtrasControl.h"
#include "network/controller/api/IFilesControl.h"

class IWindowControls
{
public:
    virtual ~IWindowControls() = default;

    virtual IAccountControl& account() = 0;
    virtual IContactsControl& contacts() = 0;
    virtual IChatControl& chat() = 0;
    virtual IFilesControl& files() = 0;
    virtual IExtrasControl& extras() = 0;
};

// The controls every window uses: the process-wide controller unless a test
// has put others in place. GUI thread only.
IWindowControls& windowControls();
// Puts other controls in place (a test's fake); null puts the process-wide
// controller back. The caller keeps ownership.
void setWindowControls(IWindowControls* controls);
