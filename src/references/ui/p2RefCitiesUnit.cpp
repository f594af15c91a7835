/*
 * Builds a window with four columns over Tp2RefForm and keeps its record actions on.
 * setRecordActions runs once in the constructor and again after every tableOpened.
 */
#include "p2RefCitiesUnit.h"

#include "RefListColumns.h"

#include <QAction>

tp2RefCitiesForm::tp2RefCitiesForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Справочник городов"));
    SetRefListColumns(Grid, {
                                {"name", "Наименование"},
                                {"name_country", "Страна"},
                                {"nameeng_country", "Наименование англ."},
                                {"ID", "Код"},
                            });
    setRecordActions();
    // The repeat is needed because opening the list can set these actions anew.
    connect(this, &Tp2RefForm::tableOpened, this, &tp2RefCitiesForm::setRecordActions);
}

void tp2RefCitiesForm::setRecordActions()
{
    for (QAction *a : {ActionAdd, ActionUpdate, ActionDelete, ActionJoin}) {
        a->setVisible(true);
        a->setEnabled(true);
    }
}
