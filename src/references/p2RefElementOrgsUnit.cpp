#include "p2RefElementOrgsUnit.h"

tp2RefElementOrgs::tp2RefElementOrgs(QObject *AOwner) : TzvRefElement(AOwner) {}
