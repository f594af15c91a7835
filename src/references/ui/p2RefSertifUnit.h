#pragma once
// The list "Справочник органов сертификации" of the certifying bodies and its picker, with the
// glossary of their outside names.
#include "p2RefElementSertifUnit.h"
#include "p2RefUnit.h"

class tP2RefSertifForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tP2RefSertifForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<Tp2RefElementSertif>(); }
};
