// A service source that reaches around the data centre into the store in
// the spellings the check must refuse; the data centre itself is allowed.
#include "model/store/DataCenter.h"
#include "model/store/LocalDatabase.h"
#include "../model/store/SqlStatement.h"
#include <model//store/MessageTables.h>
