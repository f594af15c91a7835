#pragma once
// Divisions: halls and departments of an own storage, kept as organisations with
// IS_DIVISION = 1 (the list shows only those). The card edits the name, the own storage the
// division belongs to (ID_PARENT_ORG, Null when none), "Активен" and the date of
// (de)activation (Null when empty); a division saved here always keeps IS_DIVISION = 1.
// Rights "REF:DIVISIONS" and ":EDIT".
#include "RefCardValues.h"

class tp2RefElementDivisions : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementDivisions(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("ORGS"); }
    QString SQLText() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditDivisionsForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tp2RefDivisionsForm"); }
    const TCardFields &CardFields() const override;
    void OnSetValues(QObject *Form) override;
};

// The caption of the storage label of the division card: the database variable
// ORGS_IS_STORAGE_NAME when it holds text, else "склад".
QString DivisionsStorageCaption();
