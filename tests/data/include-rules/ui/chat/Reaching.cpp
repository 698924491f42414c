// A window source that reaches around the controller: the include rule
// check must refuse it.
#include "network/controller/api/IWindowControls.h"
#include "model/store/DataCenter.h"
