#include "ContractsOutJournal.h"

#include "DM.h"
#include "Exceptions.h"
#include "FbOneCall.h"
#include "JournalRows.h"
#include "OrgsSpecUnit.h"
#include "Rational.h"
#include "WorkScope.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

#include <cmath>
#include <memory>

namespace {

const QString kMoneyFormat = QStringLiteral(",0.00##;; ;");
const QString kErrorHeader = QStringLiteral("Ошибка");

// The display formats of a freshly loaded contracts list.
void ContractListFormats(MemDataSet &List)
{
    for (const char *name : {"SUMMARY", "SUMMARY_PAY", "SUMMARY_BALANCE"})
        if (Field *f = List.FindField(QString::fromLatin1(name)))
            f->DisplayFormat = kMoneyFormat;
    for (const char *name : {"TIME_START", "TIME_END"})
        if (Field *f = List.FindField(QString::fromLatin1(name)))
            f->DisplayFormat = QStringLiteral("hh:nn");
    if (Field *f = List.FindField(QStringLiteral("ISCOMMON")))
        f->DisplayFormat = QStringLiteral("V;; ;");
}

// Runs a contracts thread to its end; the list is left closed when it failed or was stopped.
template <class Thread>
void RunContractsThread(Thread *t, const std::function<void(Thread *)> &atEnd)
{
    bool ended = false;
    t->OnTerminate = [&ended, atEnd](TDBThread *th) {
        atEnd(static_cast<Thread *>(th));
        ended = true;
    };
    t->start();
    WaitProcessingEvents([&ended] { return !ended; });
}

TContractsOutDBThread *MakeContractsThread(MemDataSet &List, const TContractsOutStatement &St, const QString &SQL, DateTime Today)
{
    auto *t = new TContractsOutDBThread(true);
    t->Today = Today;
    t->DisconnectAfterExecute = true;
    t->SetReturnData(&List);
    t->SQLText = SQL;
    for (int i = 0; i < St.Names.size() && size_t(i) < St.Params.size(); ++i)
        t->SetParam(St.Names[i], St.Params[size_t(i)]);
    t->IDArr().Add(&St.IDs);
    return t;
}

bool IsForeignKeyOn(const QString &Text, const QString &Table)
{
    return Text.contains(QStringLiteral("Foreign key references"), Qt::CaseInsensitive)
           && Text.contains(QLatin1Char('"') + Table + QLatin1Char('"'), Qt::CaseInsensitive);
}

// A delete in a committed transaction of its own.
void DeleteRow(const QString &SQL, qint64 ID)
{
    fb::WorkScope scope(DM()->GetDB(), true);
    fb::QueryValue(scope.transaction(), SQL, {Variant(ID)});
    scope.Commit();
}

} // namespace

// ---------------------------------------------------------------- the journal

TContractsOutJournal::TContractsOutJournal() : Today([] { return dt::Date(); }) { SpecSJ.WithBalance = true; }

TContractsOutDBThread *TContractsOutJournal::MakeThread() const
{
    const TContractsOutStatement st = Statement();
    return MakeContractsThread(const_cast<MemDataSet &>(List), st, TContractsOutQuery::WithID(st.SQL, 0), Today());
}

void TContractsOutJournal::AfterLoad(const TContractsOutTotals &Sums, qint64 KeepID)
{
    if (!List.Active())
        return;
    Totals = Sums;
    ContractListFormats(List);
    List.First();
    if (KeepID != 0 && !List.Locate(QStringLiteral("ID"), Variant(KeepID)))
        List.First();
}

void TContractsOutJournal::Load(qint64 KeepID)
{
    CloseSpecs();
    List.Close();
    List.ClearFields();
    RunContractsThread<TContractsOutDBThread>(MakeThread(), [this, KeepID](TContractsOutDBThread *t) {
        if (t->ExceptionMessage().isEmpty() && !t->Terminated())
            AfterLoad(t->Totals, KeepID);
        else
            List.Close();
    });
}

void TContractsOutJournal::RefreshOne(qint64 ID)
{
    if (!List.Active()) {
        Load(ID);
        return;
    }
    const TContractsOutStatement st = Statement();
    const QString sql = TContractsOutQuery::WithID(st.SQL, ID);
    const TIDArray ids = st.IDs;
    RefreshJournalRow(
        List,
        [&ids] {
            fb::Transaction *tr = DM()->CreateFibTransaction(false, false);
            ids.Save(tr);
            return tr;
        },
        sql, st.Params, ID);
    ContractListFormats(List);
}

void TContractsOutJournal::Open(bool RefreshFull, qint64 ID)
{
    if (RefreshFull || ID == 0 || !List.Active())
        Load(ID);
    else
        RefreshOne(ID);
}

qint64 TContractsOutJournal::CurrentID() const { return HasRow() ? List.FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0; }

qint64 TContractsOutJournal::CurrentOrgID() const
{
    return HasRow() ? List.FieldByName(QStringLiteral("ID_ORGS"))->AsLargeInt() : 0;
}

Variant TContractsOutJournal::Current(const char *FieldName) const
{
    if (!HasRow())
        return Variant::null();
    const Field *f = List.FindField(QString::fromLatin1(FieldName));
    return f ? f->Value() : Variant::null();
}

QString TContractsOutJournal::RowRule(const Variant &LastDt, DateTime Today)
{
    if (!LastDt.isNullOrEmpty() && std::floor(LastDt.toDateTime()) < std::floor(Today))
        return QStringLiteral("NotActive");
    return QStringLiteral("Active");
}

bool TContractsOutJournal::VisitsRule(const Variant &VisitorsBalance)
{
    return !VisitorsBalance.isNullOrEmpty() && VisitorsBalance.toInt64() <= 0;
}

QString TContractsOutJournal::DeleteErrorText(const QString &DatabaseText)
{
    if (IsForeignKeyOn(DatabaseText, QStringLiteral("OUT_ORGS_SPEC_SJ")))
        return QStringLiteral("Необходимо удалить сначала все спецификации по услугам на данных договор");
    if (IsForeignKeyOn(DatabaseText, QStringLiteral("OUT_ORGS_SPEC")))
        return QStringLiteral("Необходимо удалить сначала все спецификации по товарам на данных договор");
    return DatabaseText;
}

bool TContractsOutJournal::Delete(qint64 ID)
{
    if (GetConfirm(QStringLiteral("Удалить договор?")) != 1)
        return false;
    try {
        DeleteRow(QStringLiteral("delete from out_orgs_contracts where id = :ID"), ID);
    } catch (const Exception &e) {
        const QString text = DeleteErrorText(e.message());
        CreateHintE(text, text == e.message() ? QString() : kErrorHeader);
        return false;
    }
    RefreshOne(ID);
    return true;
}

// ---------------------------------------------------------------- goods and service lists

QStringList TContractsOutJournal::OrderSpecGoodsNames()
{
    return {QStringLiteral("Порядок ввода"), QStringLiteral("Код товара, код производителя"),
            QStringLiteral("Наименование товара, наименование производителя"), QStringLiteral("Штрихкод")};
}

void TContractsOutJournal::CloseSpecs()
{
    SpecSJ.List.Close();
    SpecGoods.Close();
}

void TContractsOutJournal::LoadSpecs(qint64 ID, int Page, qint64 KeepRow)
{
    CloseSpecs();
    SpecSJ.ID = ID;
    if (ID == 0)
        return;
    if (Page == 0) {
        SpecSJ.Load(ID, KeepRow);
        return;
    }
    fb::WorkScope scope(DM()->GetDB(), false);
    ReloadJournal(SpecGoods, scope.transaction(), OrgsSpecListSQL(false, OrderSpecGoods), {Variant(ID)}, [&] {
        if (Field *f = SpecGoods.FindField(QStringLiteral("PRICE")))
            f->DisplayFormat = kMoneyFormat;
        SpecGoods.First();
        if (KeepRow != 0)
            SpecGoods.Locate(QStringLiteral("ID"), Variant(KeepRow));
    });
}

QString TContractsOutJournal::GoodsQuantityText(const Variant &Numerator, const Variant &Denominator)
{
    if (Numerator.isNullOrEmpty())
        return QString();
    TRational q = MakeRational(Numerator.toInt64(), Denominator.isNullOrEmpty() ? 1 : int32_t(Denominator.toInt64()));
    return RationalToString(q, true);
}

bool TContractsOutJournal::DeleteServiceRow(qint64 RowID)
{
    if (GetConfirm(QStringLiteral("Удалить данную запись в спецификации по услугам?")) != 1)
        return false;
    try {
        SpecSJ.Delete(RowID);
    } catch (const Exception &e) {
        if (IsForeignKeyOn(e.message(), QStringLiteral("SERVICE_JOB_JOURNAL_CL")))
            CreateHintE(QStringLiteral("На данную спецификацию имеются ссылки в журнале услуг. Удаление невозможно, пока не устранены эти связи."),
                        kErrorHeader);
        else
            CreateHintE(e.message());
        return false;
    }
    return true;
}

bool TContractsOutJournal::DeleteGoodsRow(qint64 RowID)
{
    if (RowID == 0 || GetConfirm(QStringLiteral("Удалить данную запись в спецификации по товарам?")) != 1)
        return false;
    DeleteOrgsSpecRow(DM()->GetDB(), false, RowID);
    return true;
}

bool TContractsOutJournal::NullBalance(const Variant &Balance) { return Balance.isNullOrEmpty() || Balance.toInt64() == 0; }

// ---------------------------------------------------------------- the chooser

TContractChooser::TContractChooser() : Today([] { return dt::Date(); }) { SpecSJ.WithBalance = true; }

TContractsOutStatement TContractChooser::Statement() const
{
    TContractsOutChoiceFilter f = Filter;
    f.ServiceJobID = ID_SERVICE_JOBS;
    return TContractsOutQuery::Chooser(f);
}

void TContractChooser::AfterLoad(qint64 KeepID)
{
    if (!List.Active())
        return;
    ContractListFormats(List);
    List.First();
    if (KeepID != 0 && !List.Locate(QStringLiteral("ID"), Variant(KeepID)))
        List.First();
}

void TContractChooser::Load()
{
    SpecSJ.List.Close();
    const TContractsOutStatement st = Statement();
    const qint64 keep = ID;
    fb::WorkScope scope(DM()->GetDB(), false);
    ReloadJournal(List, scope.transaction(), st.SQL, st.Params, [&] { AfterLoad(keep); });
    AfterScroll();
}

void TContractChooser::AfterScroll(bool SpecVisible)
{
    SpecSJ.List.Close();
    const qint64 contract = List.Active() && !List.IsEmpty() ? List.FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    SpecSJ.ID = contract;
    if (!SpecVisible || contract == 0)
        return;
    SpecSJ.Load(contract, ID_SpecSJ);
}

Currency TContractChooser::Price() const
{
    if (!SpecSJ.List.Active() || SpecSJ.List.IsEmpty())
        return Currency();
    return SpecSJ.List.FieldByName(QStringLiteral("PRICE"))->AsCurrency();
}

bool TContractChooser::SpecRowGrey() const
{
    if (!SpecSJ.List.Active() || SpecSJ.List.IsEmpty())
        return false;
    if (ID_SERVICE_JOBS != 0 && SpecSJ.List.FieldByName(QStringLiteral("ID_SERVICE_JOBS"))->AsLargeInt() != ID_SERVICE_JOBS)
        return true;
    return TContractsOutJournal::NullBalance(SpecSJ.List.FieldByName(QStringLiteral("BALANCE"))->Value());
}

bool TContractChooser::Accept()
{
    if (!List.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return false;
    }
    if (List.IsEmpty()) {
        CreateHint(QStringLiteral("Таблица пуста! Необходимо выбрать договор"));
        return false;
    }
    const bool hasSpec = SpecSJ.List.Active() && !SpecSJ.List.IsEmpty();
    if (hasSpec) {
        const Variant balance = SpecSJ.List.FieldByName(QStringLiteral("BALANCE"))->Value();
        if (balance.isNullOrEmpty() || balance.toInt64() <= 0) {
            CreateHint(QStringLiteral("Остаток единиц по спецификации не позволяет ее выбрать"));
            return false;
        }
        if (ID_SERVICE_JOBS != 0 && SpecSJ.List.FieldByName(QStringLiteral("ID_SERVICE_JOBS"))->AsLargeInt() != ID_SERVICE_JOBS) {
            const Variant name = DM()->QueryValue(QStringLiteral("select name from service_jobs where id = :id"), {Variant(ID_SERVICE_JOBS)});
            CreateHint(QStringLiteral("Необходимо выбирать только данные, связанные с услугой: ")
                       + (name.isNullOrEmpty() ? QString() : name.toString()));
            return false;
        }
    }
    ID = List.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    ID_ORG = List.FieldByName(QStringLiteral("ID_ORGS"))->AsLargeInt();
    ID_SpecSJ = hasSpec ? SpecSJ.List.FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    return true;
}
