#include "model/store/LocalDatabase.h"
