#pragma once
// Revenue plans (CASH_PLAN): the sum a storage is planned to take from a date on.
//
// - The list reads every plan with its storage's name (NAME_STORAGE), ordered "Дата, склад"
//   (order 0: a plan without a date first, then by date and storage name) or "Склад, дата"
//   (order 1), and goes to the row asked for (see ReadBookList).
// - CheckCashPlan answers the dialog's refusal: a sum of 0 "Укажите сумму", then no storage
//   "Укажите склад"; empty when the plan may be saved.
// - SaveCashPlan writes the plan by "update or insert … matching(id) returning(id)" (ID 0 and a
//   date of 0 go as Null) in a unit of work and returns its ID; the database keeps REGDT, SID,
//   STID and the user, and logs the old values of an update or delete in CASH_PLAN_LOGS.
// - DeleteCashPlan deletes by ID (a bound parameter).
// Database errors propagate; nothing is committed on an error.
#include "Currency.h"
#include "DateTime.h"

#include <QString>

class MemDataSet;
namespace fb {
class Database;
}

QString CashPlanListSQL(int Order);
void OpenCashPlans(fb::Database *db, MemDataSet &List, int Order, qint64 ShowID);
QString CheckCashPlan(Currency Summary, qint64 IDStorage);
qint64 SaveCashPlan(fb::Database *db, qint64 ID, DateTime DateStart, qint64 IDStorage, Currency Summary);
void DeleteCashPlan(fb::Database *db, qint64 ID);
