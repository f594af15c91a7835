/*
 * Builds a two-column list over Tp2RefForm and ties its four record actions to one right, in the
 * constructor and after every opening.
 */
#include "p2RefCuratorsUnit.h"

#include "RefListColumns.h"
#include "p2RefElementOrgsUnit.h"

#include <QAction>

tp2RefCuratorsForm::tp2RefCuratorsForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Кураторы"));
    SetRefListColumns(Grid, {
                                {"name", "Наименование"},
                                {"ID", "ID"},
                            });
    setRecordActions();
    connect(this, &Tp2RefForm::tableOpened, this, &tp2RefCuratorsForm::setRecordActions);
}

void tp2RefCuratorsForm::setRecordActions()
{
    // The right is asked for on each call, so the actions follow its present answer.
    const bool edit = RefCheckPolicy(QStringLiteral("REF:CURATORS:EDIT"));
    for (QAction *a : {ActionAdd, ActionUpdate, ActionDelete, ActionJoin}) {
        a->setVisible(edit);
        a->setEnabled(edit);
    }
}
