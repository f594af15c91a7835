/*
 * Builds the shared export window in its 1C form, over a model it owns or one it borrows.
 */
#include "ExportNaklTo1CUnit.h"

#include "ExportNaklTo1C.h"

TExportNaklTo1CForm::TExportNaklTo1CForm(TDM *DM, QWidget *parent)
    : TExportNaklToPelForm(std::make_unique<TExportNaklTo1C>(DM), nullptr, true, parent)
{
    // The base constructor names the window through metaObject(), which at that stage still
    // reports the base class, so the name is set again here.
    setObjectName(QStringLiteral("TExportNaklTo1CForm"));
}

TExportNaklTo1CForm::TExportNaklTo1CForm(TExportNaklTo1C &Model, QWidget *parent)
    : TExportNaklToPelForm(nullptr, &Model, true, parent)
{
    setObjectName(QStringLiteral("TExportNaklTo1CForm"));
}
