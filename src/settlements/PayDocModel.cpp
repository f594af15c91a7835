/*
 * Spreads one payment over open documents by editing SUMMARY_THIS in an in-memory table. LoadSQL
 * supplies the rows and AfterOpen hooks the edits, computes the totals and applies a preset
 * document. An edit by the user goes through summaryThisChanged and then AfterPost, while PayDoc
 * and PayAll set the amount themselves with those rules held off by FBatch. ShowSummary derives
 * Summa and SummaThis from the rows, and Avail and SaveChanges rely on them being current.
 * SaveChanges finds the changed rows by comparing SUMMARY_THIS with SUMMARY_THIS_OLD.
 */
#include "PayDocModel.h"

#include "DM.h"
#include "Exceptions.h"
#include "FbClient.h"
#include "FbOneCall.h"
#include "SummaryJoinUnit.h"
#include "Variant.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

#include <memory>

namespace {

const QString MoneyFormat = QStringLiteral(",0.00##;; ;");

// The part of a document this payment pays: its bindings to the payment, or 0 for a payment
// not yet saved. %1 is the binding column of the document.
QString ThisPart(qint64 ThisID, const QString &column)
{
    // This form has no :this_id in it, which is why LoadSQL binds that parameter only when ThisID
    // is not 0.
    if (ThisID == 0)
        return QStringLiteral("cast(0 as tmoney)");
    // The alias must fit the select it lands in: contracts are read as a, participants as b.
    return QStringLiteral("cast(coalesce((select sum(j.summary) from in_payment_joins j where j.%1 = %2 and j.id_in_payments = :this_id),0)"
                          " as numeric(18,4))")
        .arg(column, column == QLatin1String("id_out_orgs_contracts") ? QStringLiteral("a.id") : QStringLiteral("b.id"));
}

// Every payment's part of a document.
QString AllPart(const QString &column, const QString &doc)
{
    // The sum includes this payment's own bindings, so RowList subtracts summary_this to get the
    // others' part. With a document of 1000, 600 paid in all and 200 of it here, summary_pay_other
    // is 400, summary_balance 400 and the status '+'.
    return QStringLiteral("cast(coalesce((select sum(j.summary) from in_payment_joins j where j.%1 = %2),0) as numeric(18,4))").arg(column, doc);
}

// The common select list over a derived table of open documents.
const QString RowList = QStringLiteral(
    "select id,date_doc,number_doc,id_storage,name_storage,type_doc,type_doc_name,comments,pay_deadline,summary_doc,summary_pay,"
    "summary_this,summary_this as summary_this_old,summary_pay-summary_this as summary_pay_other,"
    "summary_doc-summary_pay as summary_balance,"
    "cast(case when summary_doc=summary_pay then 'V' when summary_this<>0 then '+' else '' end as varchar(1)) as status from (");
// Documents that are open or that this payment touches.
const QString OpenFilter = QStringLiteral(") where summary_this<>0 or summary_doc-summary_pay<>0");

Field *F(DataSet &t, const char *name) { return t.FieldByName(QLatin1String(name)); }
// Null reads as zero, so sums and comparisons need no Null checks of their own.
Currency Money(DataSet &t, const char *name)
{
    Field *f = F(t, name);
    return f->IsNull() ? Currency() : f->AsCurrency();
}

} // namespace

TPayDocModel::TPayDocModel() = default;
TPayDocModel::~TPayDocModel() = default;

bool TPayDocModel::CanOpen() const
{
    if (!IsPayIn) {
        CreateHintW(QStringLiteral("Работа с поставщиками еще в разработке. Обратитесь в техподдержку"));
        return false;
    }
    if (IdOrg == 0) {
        CreateHintW(QStringLiteral("Не указана организация"));
        return false;
    }
    return true;
}

// Names and values are filled in the order the placeholders stand in the text: in each half of the
// union ThisPart's :this_id precedes :id_org. Moving a column or condition that holds a parameter
// means changing the loop below as well.
QString TPayDocModel::LoadSQL(std::vector<Variant> &params, QStringList &names) const
{
    params.clear();
    names.clear();
    auto param = [&](const QString &name, const Variant &v) {
        names << name;
        params.push_back(v);
    };
    const QString contracts =
        QStringLiteral("select a.id,a.date_doc,cast(a.number_doc as varchar(50)) as number_doc,a.id_storage,"
                       "(select name from orgs where id = a.id_storage) as name_storage,"
                       "cast(2 as smallint) as type_doc,cast('Договор' as varchar(300)) as type_doc_name,a.comments,a.pay_deadline,"
                       "cast(a.summary as numeric(18,4)) as summary_doc,")
        + AllPart(QStringLiteral("id_out_orgs_contracts"), QStringLiteral("a.id")) + QStringLiteral(" as summary_pay,")
        + ThisPart(ThisID, QStringLiteral("id_out_orgs_contracts"))
        + QStringLiteral(" as summary_this from out_orgs_contracts  a where id_orgs = :id_org and summary>0");
    // Participants tied to a contract are left out here because their contract is listed in the
    // first half; listing both would show the same debt twice. IDs of the two halves may coincide,
    // so a document is identified by ID together with TYPE_DOC.
    const QString participants =
        QStringLiteral("select b.id,a.date_doc,cast(null as varchar(50)) as number_doc,a.id_storage,"
                       "(select name from orgs where id = a.id_storage) as name_storage,cast(3 as smallint) as type_doc,"
                       "cast('Услуга: ' || coalesce((select name from service_jobs where id = a.id_service_jobs),'') as varchar(300))"
                       " as type_doc_name,cast(null as varchar(1000)) as comments,b.pay_deadline,"
                       "cast(b.summary as numeric(18,4)) as summary_doc,")
        + AllPart(QStringLiteral("id_service_job_journal_cl"), QStringLiteral("b.id")) + QStringLiteral(" as summary_pay,")
        + ThisPart(ThisID, QStringLiteral("id_service_job_journal_cl"))
        + QStringLiteral(" as summary_this from service_job_journal a join service_job_journal_cl b on a.id = b.id_service_job_journal"
                         " where b.id_out_orgs_contracts is null and b.id_orgs=:id_org and a.cancelled_dt is null  and b.summary>0");
    for (int part = 0; part < 2; ++part) {
        if (ThisID != 0)
            param(QStringLiteral("this_id"), Variant(ThisID));
        param(QStringLiteral("id_org"), Variant(IdOrg));
    }
    // A union is sorted by column position: date_doc, number_doc, id. Reordering the columns of
    // RowList changes the sort.
    return RowList + contracts + OpenFilter + QStringLiteral(" union ") + RowList + participants + OpenFilter
           + QStringLiteral(" order by 2,3,1");
}

void TPayDocModel::Open()
{
    // Closing first means that a refused load leaves no rows of an earlier counterparty behind.
    Table.Close();
    if (!CanOpen())
        return;
    std::vector<Variant> params;
    QStringList names;
    const QString sql = LoadSQL(params, names);
    DM()->ReadQuery(&Table, sql, params);
    AfterOpen();
}

void TPayDocModel::AfterOpen()
{
    if (!Table.Active())
        return;
    for (int i = 0; i < Table.FieldCount(); ++i) {
        Field *f = Table.Fields(i);
        if (f->FieldName().toUpper().contains(QLatin1String("SUMMARY")))
            f->DisplayFormat = MoneyFormat;
    }
    // Both hooks must be in place before the preset below, which counts on them to cap the amount,
    // update the row and refresh the totals.
    F(Table, "SUMMARY_THIS")->OnChange = [this](Field &f) { summaryThisChanged(f); };
    // Totals are recomputed only after a post that follows a manual edit. The flag is cleared
    // before ShowSummary, and posts made by PayDoc do not set it.
    Table.AfterPost = [this](DataSet &) {
        if (FManualEdit) {
            FManualEdit = false;
            ShowSummary();
        }
    };
    ShowSummary();
    if (ThisDOC == 0 || ThisTypedoc == 0)
        return;
    for (Table.First(); !Table.Eof(); Table.Next())
        if (F(Table, "ID")->AsLargeInt() == ThisDOC && F(Table, "TYPE_DOC")->AsInteger() == ThisTypedoc) {
            // Without a preset amount the whole balance is used: a document of 1000 with 300 paid
            // by others gets 700, leaving balance 0 and status V. The early return keeps this row
            // current.
            SetSummaryThis(ThisSummary.isZero() ? Money(Table, "SUMMARY_BALANCE") : ThisSummary);
            return;
        }
    Table.First();
}

// With a payment of 1000 and 400 bound, 600 is left. The figure comes from the stored totals, so
// it is as fresh as the last ShowSummary.
Currency TPayDocModel::Avail() const { return (SummaFull.isZero() ? Summa : SummaFull) - SummaThis; }

// Expects the table to be in an edit state and leaves posting to the caller. SUMMARY_PAY_OTHER is
// the fixed part: with a document of 1000, 300 by others and 200 here, the balance becomes 500 and
// the paid sum 500.
void TPayDocModel::recomputeRow()
{
    const Currency doc = Money(Table, "SUMMARY_DOC"), other = Money(Table, "SUMMARY_PAY_OTHER"), cur = Money(Table, "SUMMARY_THIS");
    const Currency pay = cur + other;
    F(Table, "SUMMARY_BALANCE")->SetAsCurrency(doc - other - cur);
    F(Table, "SUMMARY_PAY")->SetAsCurrency(pay);
    F(Table, "STATUS")->SetValue(Variant(pay == doc ? QStringLiteral("V") : !cur.isZero() ? QStringLiteral("+") : QString()));
}

void TPayDocModel::PayDoc(int PayType)
{
    if (!Table.Active() || Table.IsEmpty())
        return;
    const Currency doc = Money(Table, "SUMMARY_DOC"), other = Money(Table, "SUMMARY_PAY_OTHER"), cur = Money(Table, "SUMMARY_THIS"),
                   bal = Money(Table, "SUMMARY_BALANCE");
    const Currency zero;
    // Rows where the action would have nothing to do are left unposted: paying needs an open
    // balance, unpaying needs an amount bound here.
    const bool acts = (PayType == 1 && bal > zero) || (PayType == -1 && cur > zero) || (PayType == 0 && (bal > zero || cur > zero))
                      || PayType == 2;
    if (!acts)
        return;
    const Currency avail = Avail();
    // The toggle pays while money is left and the row is unpaid or still open; otherwise it
    // unpays.
    if (PayType == 0)
        PayType = avail > zero && (cur.isZero() || bal > zero) ? 1 : -1;
    Currency next = cur;
    if (PayType == 1) {
        // The target is the full share open to this payment, reduced to a smaller positive avail.
        // With a document of 900, 100 paid by others, nothing bound here and 600 available, 600 is
        // set rather than 800.
        next = doc - other;
        if (avail > zero && avail < doc - other)
            next = avail;
    } else if (PayType == -1) {
        next = Currency();
    }
    // If the row is already being edited, the edit stays open and the caller decides whether to
    // post it.
    const bool editing = Table.State() == dsEdit || Table.State() == dsInsert;
    // FBatch stops the OnChange handler from reacting to this assignment, so recomputeRow has to
    // be called explicitly. It is a counter because PayAll already holds it when it calls here.
    ++FBatch;
    try {
        if (!editing)
            Table.Edit();
        F(Table, "SUMMARY_THIS")->SetAsCurrency(next);
        recomputeRow();
        if (!editing)
            Table.Post();
    } catch (...) {
        --FBatch;
        throw;
    }
    --FBatch;
}

void TPayDocModel::PayAll(int PayType)
{
    if (!Table.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return;
    }
    if (Table.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return;
    }
    const int recNo = Table.RecNo();
    {
        ControlsDisabler off(&Table);
        ++FBatch;
        // The totals are not refreshed inside the loop, so each row is measured against the same
        // Avail. With 500 available, open rows of 400 and 300 get 400 and 300.
        for (Table.First(); !Table.Eof(); Table.Next())
            PayDoc(PayType);
        Table.SetRecNo(recNo);
        --FBatch;
    }
    ShowSummary();
}

void TPayDocModel::ShowSummary()
{
    Summa = Currency();
    SummaThis = Currency();
    if (!Table.Active())
        return;
    ControlsDisabler off(&Table);
    ++FBatch;
    // The scan moves the cursor, and this also runs from AfterPost while the user stands on a row,
    // so the position is restored afterwards.
    const Bookmark b = Table.GetBookmark();
    for (Table.First(); !Table.Eof(); Table.Next()) {
        Summa += Money(Table, "SUMMARY_BALANCE");
        SummaThis += Money(Table, "SUMMARY_THIS");
    }
    if (Table.BookmarkValid(b))
        Table.GotoBookmark(b);
    else
        Table.First();
    --FBatch;
}

void TPayDocModel::summaryThisChanged(Field &f)
{
    // A change of the user's: the rules run once, with the row's own fields.
    if (FBatch > 0 || !Table.Active())
        return;
    ++FBatch;
    try {
        // The limit is what other payments leave open: for a document of 1000 with 300 paid
        // elsewhere, an entry of 900 is cut to 700. Setting the field again re-enters this
        // handler, which returns at once because FBatch is raised.
        const Currency most = Money(Table, "SUMMARY_DOC") - Money(Table, "SUMMARY_PAY_OTHER");
        if (!f.IsNull() && f.AsCurrency() > most) {
            f.SetAsCurrency(most);
            CreateHintW(QStringLiteral("Оплачиваемая сумма больше допустимой в данном документе, выставлено в максимум"));
        }
        recomputeRow();
        // The row is not posted yet, so the totals wait for AfterPost.
        FManualEdit = true;
    } catch (...) {
        --FBatch;
        throw;
    }
    --FBatch;
}

void TPayDocModel::SetSummaryThis(Currency value)
{
    Table.Edit();
    F(Table, "SUMMARY_THIS")->SetAsCurrency(value);
    Table.Post();
}

// The clone has a cursor of its own, so counting does not move the row the user is on.
int TPayDocModel::ChangedCNT()
{
    if (!Table.Active() || Table.IsEmpty())
        return 0;
    MemDataSet clone;
    clone.CloneCursor(Table);
    int n = 0;
    for (clone.First(); !clone.Eof(); clone.Next())
        if (Money(clone, "SUMMARY_THIS") != Money(clone, "SUMMARY_THIS_OLD"))
            ++n;
    return n;
}

int TPayDocModel::AskSaveSummary() const
{
    // A payment with no sum preset also counts as not differing, so it takes the bound sum without
    // a question.
    if (!FullDiffers())
        return 1;
    switch (GetConfirm(QStringLiteral("Сумма привязок не равна требуемой.\rИсправить требуемую сумму или игнорировать расхождение?"),
                       QStringLiteral("Принять как есть"), QStringLiteral("Принять сумму привязок как итоговую"), QStringLiteral("Отмена"))) {
    case 1: return 1;
    case 5: return 0;
    default: return -1;
    }
}

// Uses SummaThis as it stands, so the totals must match the rows before the call.
void TPayDocModel::SaveChanges(bool SaveSummary, fb::Transaction *tr)
{
    if (ThisID == 0)
        return;
    std::unique_ptr<fb::Transaction> own;
    if (!tr) {
        own.reset(DM()->CreateFibTransaction(nullptr, true, false));
        tr = own.get();
    }
    // Only a transaction started here is committed or rolled back here. One that the caller passes
    // in already active stays open, and after an exception the caller must end it.
    const bool started = !tr->Active();
    if (started)
        tr->StartTransaction();
    ControlsDisabler off(&Table);
    ++FBatch;
    try {
        if (SaveSummary) {
            const Variant id = fb::QueryValue(tr, QStringLiteral("update in_payments set summary = :summary where id = :id returning (ID)"),
                                              {SummaThis, Variant(ThisID)}, true);
            // An empty result means that no payment has this ID; throwing keeps bindings from
            // being written for it.
            if (id.isNullOrEmpty())
                throw Exception(QStringLiteral("Не найдена запись ") + QString::number(ThisID) + QStringLiteral(" в карточке контрагента"));
        }
        if (Table.Active())
            for (Table.First(); !Table.Eof(); Table.Next()) {
                // The row's whole new amount is passed on, not the difference. A row that was
                // unpaid passes 0.
                const Currency cur = Money(Table, "SUMMARY_THIS");
                if (cur != Money(Table, "SUMMARY_THIS_OLD"))
                    SummaryJoinDoc(IsPayIn, ThisID, F(Table, "TYPE_DOC")->AsInteger(), F(Table, "ID")->AsLargeInt(), cur, tr);
            }
    } catch (...) {
        --FBatch;
        if (started && tr->Active())
            tr->Rollback();
        throw;
    }
    --FBatch;
    if (Table.Active())
        Table.First();
    if (started)
        tr->Commit();
}
