#pragma once
// Curators: the organisations with IS_CURATOR = 1, edited by name, active flag and date only.
// A curator saved through this book always keeps IS_CURATOR = 1; its other columns stay as
// they are (a new one takes the table's defaults).
#include "RefCardValues.h"

class tp2RefElementCurators : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementCurators(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("ORGS"); }
    QString SQLText() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditCuratorsForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tp2RefCuratorsForm"); }
    const TCardFields &CardFields() const override;
    void OnSetValues(QObject *Form) override;
};
