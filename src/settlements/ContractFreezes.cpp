#include "ContractFreezes.h"

#include "DMQueries.h"
#include "FbOneCall.h"
#include "JournalRows.h"
#include "MyDBIniFile.h"
#include "WorkScope.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kFreezesSQL = QStringLiteral(
    "select a.*,(select name from db_users where id = a.id_db_users) as name_db_user,dateadd(a.days day to a.date_start) as date_end "
    "from out_orgs_contracts_sleep a where id_out_orgs_contracts = :id");
const QString kFreezeSaveSQL = QStringLiteral(
    "update or insert into out_orgs_contracts_sleep (id,id_out_orgs_contracts,date_start,days) values "
    "(:id,:id_out_orgs_contracts,:date_start,:days) matching(id) returning (ID)");

int MaxSleep(const Variant &MaxSleepDays) { return MaxSleepDays.isNullOrEmpty() ? -1 : int(MaxSleepDays.toInt64()); }

} // namespace

void TContractFreezes::ReadSettings()
{
    TMyDBIniFile *ini = DMIni();
    MaxCountSleep = ini->OutOrgsContractsMaxCountSleep();
    MaxDaysSleep = ini->OutOrgsContractsMaxDaysSleep();
    DefaultDaysSleep = ini->OutOrgsContractsDefaultDaysSleep();
}

void TContractFreezes::Show(qint64 Contract, const Variant &MaxSleepDays, bool Load)
{
    ContractID = Contract;
    DaysFrozen = 0;
    Maximum = MaxSleepDays.isNullOrEmpty() ? MaxDaysSleep : MaxSleep(MaxSleepDays);
    List.Close();
    if (!Load || Contract == 0)
        return;
    fb::WorkScope scope(DMDB(), false);
    ReloadJournal(List, scope.transaction(), kFreezesSQL, {Variant(Contract)}, [&] {
        for (List.First(); !List.Eof(); List.Next())
            DaysFrozen += List.FieldByName(QStringLiteral("DAYS"))->AsInteger();
        List.First();
    });
}

qint64 TContractFreezes::CurrentID() const { return CanDelete() ? List.FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0; }

bool TContractFreezes::CheckAdd(bool JournalOpen, qint64 Contract, int DaysSleep, const Variant &MaxSleepDays) const
{
    if (!JournalOpen) {
        CreateHintW(QStringLiteral("Необходимо открыть отчет и выбрать договор."));
        return false;
    }
    if (Contract == 0) {
        CreateHintW(QStringLiteral("Не выбрано ни одного договора."));
        return false;
    }
    if (MaxCountSleep >= 0 && List.Active() && List.RecordCount() >= MaxCountSleep) {
        CreateHintW(QStringLiteral("Достигнуто максимальное количество заморозок для данного контракта (согласно общим настройкам)"));
        return false;
    }
    if (MaxDaysSleep >= 0 && DaysSleep >= MaxDaysSleep) {
        CreateHintW(QStringLiteral("Достигнуто максимальное количество дней заморозки для данного контракта (согласно общим настройкам)"));
        return false;
    }
    if (!MaxSleepDays.isNullOrEmpty() && DaysSleep >= MaxSleep(MaxSleepDays)) {
        CreateHintW(
            QStringLiteral("Достигнуто максимальное количество дней заморозки для данного контракта (согласно настройкам типового договора)"));
        return false;
    }
    return true;
}

int TContractFreezes::DaysLimit(int DaysSleep, const Variant &MaxSleepDays) const
{
    const bool typed = !MaxSleepDays.isNullOrEmpty();
    int limit = -1;
    if (!typed && MaxDaysSleep < 0)
        return -1;
    if (MaxDaysSleep < 0)
        limit = MaxSleep(MaxSleepDays);
    else if (!typed)
        limit = MaxDaysSleep;
    else
        limit = std::min(MaxSleep(MaxSleepDays), MaxDaysSleep);
    return limit - DaysSleep;
}

bool TContractFreezes::CheckInput(DateTime Date, int Days, int DaysSleep) const
{
    if (Date == 0) {
        CreateHintW(QStringLiteral("Необходимо указать дату"));
        return false;
    }
    if (Days <= 0) {
        CreateHintW(QStringLiteral("Необходимо указать срок заморозки"));
        return false;
    }
    if (MaxDaysSleep <= 0 || DaysSleep + Days <= MaxDaysSleep)
        return true;
    CreateHintW(QStringLiteral("Превышено максимально количество дней заморозки для данIni.ного контракта. Допустимо не более ")
                + QString::number(MaxDaysSleep - DaysSleep));
    return false;
}

int TContractFreezes::DaysOf(DateTime Date, DateTime End)
{
    const double from = std::floor(Date), to = std::floor(End);
    return from > to ? 0 : int(to - from) + 1;
}

qint64 TContractFreezes::Insert(qint64 Contract, DateTime Date, int Days)
{
    fb::WorkScope scope(DMDB(), true);
    const Variant id = fb::QueryValue(scope.transaction(), kFreezeSaveSQL,
                                      {Variant::null(), Variant(Contract), Variant::fromDateTime(std::floor(Date)), Variant(qint32(Days))});
    scope.Commit();
    return id.toInt64();
}

bool TContractFreezes::Delete(qint64 ID)
{
    if (ID == 0 || GetConfirm(QStringLiteral("Удалить данную запись о заморозке?")) != 1)
        return false;
    fb::WorkScope scope(DMDB(), true);
    fb::QueryValue(scope.transaction(), QStringLiteral("delete from out_orgs_contracts_sleep where id = :id"), {Variant(ID)});
    scope.Commit();
    return true;
}
