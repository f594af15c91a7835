#pragma once
// Certifying bodies (CERTIFIERS): the lots of incoming invoices name the body that certified
// and the one that analysed them. The masks of CERTIFICATE_TEMPLATES and ANALIZE_TEMPLATES
// recognise a body in certificate texts. Outside names of bodies are kept in the certifiers'
// glossary.
#include "RefCardValues.h"

class Tp2RefElementSertif : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit Tp2RefElementSertif(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("CERTIFIERS"); }
    QString GetEditFormClass() const override { return QStringLiteral("TEditSertifForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tP2RefSertifForm"); }
    const TCardFields &CardFields() const override;
};
