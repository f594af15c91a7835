#pragma once
// The rules of the request list apart from its window: the header statement built from the
// element's list query and the named conditions the filter controls switch on, the in-memory
// sorts of headers and lines, the colour of a request in editing, the total under the grids and
// the variables of the list's print form.
//
// Conditions (joined with "and"; values always bound, never spliced):
//   CannotUse "z.can_use <> 1" (readiness 1: a Null CAN_USE is listed by neither readiness
//   filter), CanUse "z.can_use = 1" (readiness 2), NotSent / Sent on z.date_sent (sending 1 / 2),
//   Org "z.id_orgs = :org" (an organisation chosen), DateFrom "z.date_doc >= :p_date_from" and
//   DateTo "z.date_doc <=:p_date_to" (each when its date is set).
#include "DateTime.h"
#include "MemDataSet.h"
#include "StringList.h"
#include "Variant.h"

#include <QStringList>
#include <utility>
#include <vector>

struct TPReqListFilter
{
    int CanUse = 0;   // 0 "Все заявки", 1 "Находящиеся в редактировании", 2 "Готовые заявки"
    int Sent = 0;     // 0 "Все заявки", 1 "Не отправленные", 2 "Отправленные"
    qint64 Org = 0;   // 0 = any organisation
    QString OrgName;  // as the organisation field shows it (print variables only)
    DateTime DateFrom = 0, DateTo = 0; // 0 = no bound
    int SortHeaders = 0; // 0 "Организация", 1 "Даты", 2 "Суммы"
    int Sort = 0;        // 0 "Без сортировки", 1 "Товар,Производитель,Цена"
    int Storno = 0;
};

struct TPReqListQuery
{
    QString SQL;
    // The names of the conditions switched on, in order.
    QStringList Conditions;
    // The bound parameters in the order they occur in SQL.
    std::vector<std::pair<QString, Variant>> Params;
    std::vector<Variant> ParamValues() const;
};

// The header statement for the filter over the element's list query (ends in its joins).
TPReqListQuery PReqListQuery(const QString &SQLText, const TPReqListFilter &Filter);

// Sorts the loaded rows; the current record stays current.
void SortPReqHeaders(MemDataSet &Headers, int SortHeaders);
void SortPReqLines(MemDataSet &Lines, int Sort);

// Σ preq_sum over every row (Null rows add nothing); the cursor is left where it was.
double PReqListTotal(DataSet &Headers);

// The colours of a request whose CAN_USE is not 1: the local settings ColorPreqEdited (font) and
// ColorBKPreqEdited (background), colour values 0x00BBGGRR; a colour is invalid where the
// setting is clNone or 0, and for a ready request.
struct TPReqRowColours
{
    bool HasFont = false, HasBackground = false;
    quint32 Font = 0, Background = 0;
};
TPReqRowColours PReqRowColours(const Variant &CanUse, quint32 FontSetting, quint32 BackgroundSetting);

// The list print form's variables as quoted SQL strings, and its variable descriptions.
std::vector<std::pair<QString, QString>> PReqListPrintVariables(const TPReqListFilter &Filter);
QStringList PReqListVariableDescriptions();

// The headers and lines sort texts as the two boxes show them.
QStringList PReqHeaderSortItems();
QStringList PReqLineSortItems();
