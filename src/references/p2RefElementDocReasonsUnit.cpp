#include "p2RefElementDocReasonsUnit.h"

tp2RefElementDocReasons::tp2RefElementDocReasons(QObject *AOwner) : TzvRefElement(AOwner) {}
