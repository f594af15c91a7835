#pragma once
// The organisations of one role (a flag column of ORGS set to 1), edited by name, active flag
// and date only. One saved through such a book always keeps its flag at 1; its other columns
// stay as they are (a new one takes the table's defaults).
#include "RefCardValues.h"

class TRefElementOrgsOfRole : public TRefCardElement
{
    Q_OBJECT
public:
    QString TableName() const override { return QStringLiteral("ORGS"); }
    QString SQLText() const override;
    const TCardFields &CardFields() const override;
    void OnSetValues(QObject *Form) override;

protected:
    // FlagColumn: a column name written by the program itself, never from outside.
    TRefElementOrgsOfRole(QObject *AOwner, const char *FlagColumn) : TRefCardElement(AOwner), FFlag(QLatin1String(FlagColumn)) {}

private:
    QString FFlag;
};

// Curators: the organisations with IS_CURATOR = 1.
class tp2RefElementCurators : public TRefElementOrgsOfRole
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementCurators(QObject *AOwner = nullptr) : TRefElementOrgsOfRole(AOwner, "IS_CURATOR") {}
    QString GetEditFormClass() const override { return QStringLiteral("TEditCuratorsForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tp2RefCuratorsForm"); }
};
