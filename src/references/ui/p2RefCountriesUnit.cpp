/*
 * Sets up a reference list in its constructor alone: a button for the gtCountry glossary, the
 * title and four grid columns, with the rest left to Tp2RefForm.
 */
#include "p2RefCountriesUnit.h"
#include "p2GlossaryUtils.h"

#include "RefListColumns.h"

#include <QAction>

tp2RefCountriesForm::tp2RefCountriesForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    SetGlossaryButton(gtCountry);
    setWindowTitle(QStringLiteral("Справочник стран"));
    SetRefListColumns(Grid, {
                                {"name", "Наименование"},
                                {"Name_english", "Наименование Англ."},
                                {"ID", "Код"},
                                {"CODE", "Код страны"},
                            });
}
