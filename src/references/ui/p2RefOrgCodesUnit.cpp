/*
 * Shows a reference list narrowed by two organisation pickers. The constructor puts the pickers in
 * a bar inside the inherited layout and binds both to one handler, which refreshes the list when
 * it is already open. Each open reads the picked IDs again and turns them into two conditions of
 * the list's select, so the pickers themselves hold the filter state. The counterparty picker also
 * prefills a new record before its dialog.
 */
#include "p2RefOrgCodesUnit.h"

#include "ComboeditClassHelper.h"
#include "RefListColumns.h"
#include "RefListRights.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

Tp2RefOrgCodesForm::Tp2RefOrgCodesForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Внешние коды справочников контрагентов"));
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("PanelFilters"));
    auto *bl = new QHBoxLayout(bar);
    bl->setContentsMargins(2, 0, 2, 0);
    bl->addWidget(new QLabel(QStringLiteral("наша организация"), bar));
    EditOrgInt = new TzvComboEdit(bar);
    EditOrgInt->setObjectName(QStringLiteral("EditOrgInt"));
    bl->addWidget(EditOrgInt, 1);
    bl->addWidget(new QLabel(QStringLiteral("контрагент"), bar));
    EditOrgExt = new TzvComboEdit(bar);
    EditOrgExt->setObjectName(QStringLiteral("EditOrgExt"));
    bl->addWidget(EditOrgExt, 1);
    // Index 1 puts the bar right after the first item of the layout the base form has built.
    if (auto *root = qobject_cast<QVBoxLayout *>(layout()))
        root->insertWidget(1, bar);
    SetRefListColumns(Grid, {
                                {"NAME_ORGS_INTERNAL", "Организация в нашем справочнике"},
                                {"address_orgs_internal", "Адрес нашей организации"},
                                {"name_orgs_external", "Контрагент"},
                                {"code", "Внешний код"},
                                {"ID", "ID"},
                                {"Is_Default", "По-умолчанию"},
                            },
                      {QStringLiteral("IS_DEFAULT")});
    BindComboEditToElement(EditOrgInt, RefElementClass<tp2RefElementOrgs>(), QString(), [this](QObject *) { filterChanged(); });
    BindComboEditToElement(EditOrgExt, RefElementClass<tp2RefElementOrgs>(), QString(), [this](QObject *) { filterChanged(); });
    KeepRecordActionsByPolicy(this, {ActionAdd, ActionUpdate, ActionDelete, ActionJoin}, "REF:ORGCODES:EDIT", false);
}

void Tp2RefOrgCodesForm::TableBeforeOpen()
{
    Tp2RefForm::TableBeforeOpen();
    TRefListQuery &q = Table->ListQuery();
    // The macros are filled from the pickers at each open, which is why a new choice needs no more
    // than a refresh.
    q.SetWhereMacro(QStringLiteral("par_org_int"), OrgCodesInternalCondition(GetElement(EditOrgInt, true)->IDInt()));
    q.SetWhereMacro(QStringLiteral("par_org_ext"), OrgCodesExternalCondition(GetElement(EditOrgExt, true)->IDInt()));
}

void Tp2RefOrgCodesForm::TableAfterOpen()
{
    Tp2RefForm::TableAfterOpen();
    ShowFlagsAsV(Table, {QStringLiteral("IS_DEFAULT")});
}

void Tp2RefOrgCodesForm::BeforeInsertDialog()
{
    // With no counterparty picked the ID is 0, and the field gets null instead of pointing at
    // organisation 0; a picked 25 is stored as 25.
    const qint64 external = GetElement(EditOrgExt, true)->IDInt();
    Element()->SetValue(QStringLiteral("ID_ORGS_EXTERNAL"), external ? Variant(external) : Variant::null());
}

void Tp2RefOrgCodesForm::filterChanged()
{
    // A picker can change before the list is open. Nothing is refreshed then, because
    // TableBeforeOpen will read the pickers anyway.
    if (Table && Table->Active())
        ActionRefreshExecute();
}
