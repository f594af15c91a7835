#include "p2RefCountriesUnit.h"

#include "RefListColumns.h"

#include <QAction>

tp2RefCountriesForm::tp2RefCountriesForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Справочник стран"));
    SetRefListColumns(Grid, {
                                {"name", "Наименование"},
                                {"Name_english", "Наименование Англ."},
                                {"ID", "Код"},
                                {"CODE", "Код страны"},
                            });
}
