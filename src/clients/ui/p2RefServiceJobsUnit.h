#pragma once
// The services list "Услуги" with the weekly templates of the current service below it.
//
// Filters: the type (chosen, or a typed part of its name) and the personal radio buttons put
// their macros into the list select (ClubBooksFilters.h); a change restarts the search timer.
// With the template grid focused, and from its pop-up, "Добавить", "Изменить" and "Удалить"
// work on templates ("Изменить" on an empty template grid adds one); "Выбрать" returns the
// service and the template when the list is a picker. "Обновить" needs "REF:SERVICEJOBS".
#include "ContractPickers.h"
#include "RefDetailRows.h"
#include "p2RefUnit.h"

class QRadioButton;
class QSplitter;
class TzvComboEdit;

class tP2RefServiceJobsForm : public Tp2RefForm, public TRefDetailRowsControl
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tP2RefServiceJobsForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementServiceJobs>(); }
    void ApplyFilters() override;
    void TableAfterOpen() override;
    QString GetFilterString() override;
    void SetFilterString(const QString &Value) override;

    QString GetElementClassName() override { return Tp2RefForm::GetElementClassName(); }

    // The template actions.
    void AddDetailClick();
    void UpdateDetailClick();
    void DeleteDetailClick();
    void ActionSelectDetailExecute();

    TzvComboEdit *EditServiceJobTypes = nullptr;
    QRadioButton *RBAll = nullptr, *RBIsPersonalNot = nullptr, *RBIsPersonal = nullptr;
    QSplitter *splitter1 = nullptr;
    TzvDBGrid *GridDetail = nullptr;
    QMenu *PopupDetail = nullptr;
    QAction *ActionAddDetail = nullptr, *ActionUpdateDetail = nullptr, *ActionDeleteDetail = nullptr, *ActionSelectDetail = nullptr;

private:
    int personal() const;
};

void RegisterServiceJobsBook();
