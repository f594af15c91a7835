#include "MyWaitOpening.h"
