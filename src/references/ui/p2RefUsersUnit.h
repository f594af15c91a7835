#pragma once
// The list "Список пользователей" and the users picker of report and journal filters. The
// filter panel's group (EditGroup) narrows the list; "Редактировать правила доступа для
// группы" (BtnEditProperties) opens the access rules of the chosen group and is enabled only
// for a chosen group that is not an administrators' group.
#include "p2RefElementusersUnit.h"
#include "p2RefUnit.h"

class QToolButton;
class TzvComboEdit;

class Tp2RefUsersForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit Tp2RefUsersForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementusers>(); }
    void TableBeforeOpen() override;
    void TableAfterOpen() override;
    void BtnEditPropertiesClick();

    TzvComboEdit *EditGroup = nullptr;
    QToolButton *BtnEditProperties = nullptr;

private:
    void groupChosen();
};
