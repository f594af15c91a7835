#include "MDLPBindingUnit.h"

#include "DM.h"
#include "RefLookups.h"
#include "MarksListForm.h"
#include "MdlpPartners.h"
#include "p2RefElementOrgsUnit.h"
#include "zvConfirmUnit.h"
#include "zvCursorUnit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QMenu>

namespace {
qint64 boundID(MemDataSet &list, bool Places)
{
    Field *x = list.FieldByName(QLatin1String(Places ? "id_orgs" : "ID_ORGS"));
    return x->IsNull() ? 0 : x->AsLargeInt();
}

void setBound(MemDataSet &list, bool Places, const Variant &ID, const Variant &Name)
{
    list.Edit();
    list.FieldByName(QLatin1String(Places ? "id_orgs" : "ID_ORGS"))->SetValue(ID);
    list.FieldByName(QLatin1String(Places ? "name_orgs" : "NAME_ORGS"))->SetValue(Name);
    list.Post();
}
} // namespace

MemDataSet *MDLPBindingList(const TMDLPBindingLists &L, bool Places)
{
    MemDataSet *list = Places ? L.Places : L.Orgs;
    if (list && list->Active() && !list->IsEmpty())
        return list;
    CreateHintW(Places ? QStringLiteral("Таблица адресов в МДЛП не открыта или пуста!")
                       : QStringLiteral("Таблица организаций в МДЛП не открыта или пуста!"));
    return nullptr;
}

void MDLPJoin(const TMDLPBindingLists &L, bool Places)
{
    MemDataSet *rows = MDLPBindingList(L, Places);
    if (!rows)
        return;
    MemDataSet &list = *rows;
    const qint64 bound = boundID(list, Places);
    if (bound != 0 && GetConfirm(MdlpAlreadyBoundQuestion(MarksCell(list, QLatin1String(Places ? "name_orgs" : "NAME_ORGS")))) != mrOk)
        return;
    const QString inn = L.Orgs && L.Orgs->Active() && !L.Orgs->IsEmpty() ? MarksCell(*L.Orgs, QStringLiteral("INN")) : QString();
    for (;;) {
        const qint64 picked = DM()->RefLookups().Orgs.SelectOrg(atAllAgents, inn, bound, inn, QString());
        if (picked == 0)
            return;
        const QStringList questions = Places ? MdlpPlaceJoinQuestions(picked, MarksCell(list, QStringLiteral("system_subj_id")))
                                             : MdlpOrgJoinQuestions(picked, MarksCell(list, L.OrgSysField), inn);
        bool agreed = true;
        for (const QString &q : questions)
            if (agreed && GetConfirm(q) != mrOk)
                agreed = false;
        if (!agreed)
            continue;
        const QString name = Places ? MdlpJoinPlace(picked, MarksCell(list, QStringLiteral("ID"))) : MdlpJoinOrg(picked, MarksCell(list, L.OrgSysField));
        setBound(list, Places, Variant(picked), Variant(name));
        CreateHint(Places ? QStringLiteral("Адрес: ") + MarksCell(list, QStringLiteral("address")) + QStringLiteral(" связан c ") + name
                          : QStringLiteral("Контрагенты: ") + MarksCell(list, QStringLiteral("ORG_NAME")) + QStringLiteral(" связан c ") + name);
        return;
    }
}

void MDLPCancelJoin(const TMDLPBindingLists &L, bool Places)
{
    MemDataSet *rows = MDLPBindingList(L, Places);
    if (!rows)
        return;
    MemDataSet &list = *rows;
    const qint64 bound = boundID(list, Places);
    const QString former = MarksCell(list, QLatin1String(Places ? "name_orgs" : "NAME_ORGS"));
    const QString what = MarksCell(list, QLatin1String(Places ? "address" : "ORG_NAME"));
    if (bound == 0) {
        CreateHintW(QStringLiteral("Данная организация не связана с нашим справочником, разрывать нечего"));
        return;
    }
    if (GetConfirm(QStringLiteral("Развязать ") + what + QStringLiteral(" и ") + former + QStringLiteral(" ?")) != mrOk)
        return;
    {
        TWaitCursor wc;
        if (Places)
            MdlpCancelJoinPlace(bound);
        else
            MdlpCancelJoinOrg(bound);
    }
    setBound(list, Places, Variant::null(), Variant::null());
    CreateHint(Places ? QStringLiteral("Адрес: ") + what + L.PlaceUnbound + former
                      : QStringLiteral("Контрагенты развязаны: ") + what + QStringLiteral(" и ") + former);
}

void MDLPAttachBindingCommands(QWidget *Owner, TzvDBGrid *Grid, TzvDBGrid *GridStorages, QAction *ActionJoin,
                               QAction *ActionCancelJoin, const TMDLPBindingLists &L)
{
    for (bool places : {false, true}) {
        auto *menu = new QMenu(Owner);
        QAction *join = menu->addAction(QStringLiteral("Связать"));
        join->setObjectName(places ? QStringLiteral("NJoinStorages") : QStringLiteral("NJoin"));
        QAction *cancel = menu->addAction(QStringLiteral("Развязать"));
        cancel->setObjectName(places ? QStringLiteral("NCancelJoinStorages") : QStringLiteral("NCancelJoin"));
        QObject::connect(join, &QAction::triggered, Owner, [L, places] { MDLPJoin(L, places); });
        QObject::connect(cancel, &QAction::triggered, Owner, [L, places] { MDLPCancelJoin(L, places); });
        join->setEnabled(ActionJoin->isEnabled());
        QObject::connect(ActionJoin, &QAction::changed, join, [join, ActionJoin] { join->setEnabled(ActionJoin->isEnabled()); });
        (places ? GridStorages : Grid)->SetPopupMenu(menu);
    }
    QObject::connect(ActionJoin, &QAction::triggered, Owner, [L, Grid, GridStorages] {
        if (Grid->hasFocus() || GridStorages->hasFocus())
            MDLPJoin(L, GridStorages->hasFocus());
    });
    QObject::connect(ActionCancelJoin, &QAction::triggered, Owner, [L, Grid, GridStorages] {
        if (Grid->hasFocus() || GridStorages->hasFocus())
            MDLPCancelJoin(L, GridStorages->hasFocus());
    });
}
