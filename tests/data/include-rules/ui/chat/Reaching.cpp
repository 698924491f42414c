// A window source that reaches around the controller in every spelling the
// include rule check must refuse; the two allowed includes must not count.
#include "network/controller/api/IWindowControls.h"
#include "model/Message.h"
#include "model/store/DataCenter.h"
#include "../../model/store/DataCenter.h"
#include <network/MessageQueue.h>
  #  include   "network/controller/BusFacade.h"
#include "./../../network/controller/../controller/BusLogin.h"
#include "model//store/LocalDatabase.h"
#include "services/BusMessage.h"
