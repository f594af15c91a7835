// The outgoing invoice's life and header: the document and its seams, the properties, opening
// (header, additional fields, rows, marks), new, cancel, find and close, the caption state, and
// the header rules the window calls when a reference field changes.
#include "OutInvoiceDocument.h"
#include "DocDates.h"
#include "InvoiceRowCommands.h"

#include "AppIniFile.h"
#include "DM.h"
#include "StockService.h"
#include "RefLookups.h"
#include "MarkService.h"
#include "DocModelTools.h"
#include "DocNumbering.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "KeptReads.h"
#include "Formatting.h"
#include "PreparedSQL.h"
#include "UibHelpers.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

#include <cmath>
#include "OutInvoiceDocumentPrivate.h"

using namespace outinvoice;

namespace {

const QString kOpenErrorHeader = QStringLiteral("Возникла ошибка при открытии накладной!");
const QString kCloseQuestion = QStringLiteral("Сохранить изменения в накладной?");
const QString kNoStorage = QStringLiteral("Перед созданием накладной необходимо указать склад");
const QString kNoOrg = QStringLiteral("Не указан контрагент");
const QString kShippingBlocked =
    QStringLiteral("Запрещена отгрузка данному контрагенту, накладная не может быть сохранена с данным контрагентом");

const char *const kRightHeader = "OPER:OUT_INVOICES:EDIT:HEADER";
const char *const kRightEdit = "OPER:OUT_INVOICES:EDIT";

// An empty value becomes 0, which stands for "no date" throughout the document.
DateTime asDate(const Variant &v) { return v.isNullOrEmpty() ? 0 : v.toDateTime(); }
// An ID kept in the window's local settings (section TOutInvoiceForm), 0 when absent.
qint64 localId(const QString &key)
{
    // Text that is not a number also gives 0, so a damaged setting counts as absent.
    return GetAppIniFile()->ReadString(QStringLiteral("TOutInvoiceForm"), key, QString()).trimmed().toLongLong();
}

} // namespace

OutInvoiceDocument::OutInvoiceDocument(TDM *dm, QObject *parent)
    : QObject(parent), NewNumber(dm, dtOutInvoice), ThSummary(nullptr, QStringLiteral("Расходная накладная")), FDM(dm)
{
    // These three are replaceable functions. They and FPrepared have to be set before the lines
    // below, since policy calls CheckPolicy and cached uses FPrepared.
    CheckPolicy = [](const QString &key) { return UserProgram()->CheckPolicy(key); };
    IsAdmin = [] { return UserProgram()->IsAdmin(); };
    // Cuts off the time of day: 45000.75 becomes 45000, so dates can be compared and added in
    // whole days.
    Today = [] { return std::floor(dt::Now()); };
    FPrepared = std::make_unique<uib::TUIBPreparedQ>(nullptr, DB());
    TaThis.Name = QStringLiteral("TaThis");
    for (const auto &c : cached(QStringLiteral("select id from goods_groups_cat order by id"), {}))
        FGoodsGroupCategories << c[0].toInt64();
    CanEditInvoiceBody = policy(QLatin1String(kRightBody));
    TaThisDEL.GetFieldDefs().Add(QStringLiteral("ID"), ftLargeint);
    TaThisDEL.GetFieldDefs().Add(QStringLiteral("ID_CARDS"), ftLargeint);
    // Change logging is switched off here and for CDSMarks below. Deletions are tracked
    // separately, in TaThisDEL and CDSMarksDel.
    TaThisDEL.SetLogChanges(false);
    auto &m = CDSMarks.GetFieldDefs();
    // IDPRIMARY links a mark to its row within the open document, while ID_INVOICES_ROWS is the
    // row's database ID. ReloadMarks translates from the second to the first.
    m.Add(QStringLiteral("IDPRIMARY"), ftInteger);
    m.Add(QStringLiteral("ID"), ftLargeint);
    m.Add(QStringLiteral("ID_INVOICES_ROWS"), ftLargeint);
    m.Add(QStringLiteral("BARCODE"), ftString, 200);
    m.Add(QStringLiteral("BOXNUMBER"), ftString, 100);
    m.Add(QStringLiteral("SGTIN"), ftString, 50);
    m.Add(QStringLiteral("SENT_TYPE"), ftSmallint);
    CDSMarks.SetLogChanges(false);
    doctools::DefineDeletedMarks(CDSMarks, CDSMarksDel);
}

OutInvoiceDocument::~OutInvoiceDocument() = default;

fb::Database *OutInvoiceDocument::DB() const { return FDM->GetDB(); }

Field *OutInvoiceDocument::fld(const QString &name) const
{
    // Fields are looked up by name very often, so they come through the cache and not from a
    // search in the dataset.
    return FFieldCache.Get(TaThis, name);
}

std::vector<std::vector<Variant>> OutInvoiceDocument::cached(const QString &sql, const fb::VarArr &params)
{
    return doctools::PreparedRows(*FPrepared, sql, params);
}

Variant OutInvoiceDocument::cachedValue(const QString &sql, const fb::VarArr &params)
{
    return doctools::PreparedValue(*FPrepared, sql, params);
}

// Without a policy function everything is allowed.
bool OutInvoiceDocument::policy(const QString &key) const { return !CheckPolicy || CheckPolicy(key); }

TRational OutInvoiceDocument::fieldRational(const QString &num, const QString &dnmr) const
{
    const int d = fld(dnmr)->AsInteger();
    // A missing or non-positive denominator counts as 1, so 5 with an empty denominator is read as
    // 5 whole units and not as a division by zero.
    return MakeRational(fld(num)->AsLargeInt(), d <= 0 ? 1 : d);
}

// ---------------------------------------------------------------------------------------------
// Properties

void OutInvoiceDocument::SetActiveID(qint64 value)
{
    // If the user keeps the current document, nothing else happens and the old ID stays. A value
    // of 0 just closes.
    if (!CloseInvoice(false))
        return;
    if (value != 0)
        OpenInvoice(value, 0);
}

void OutInvoiceDocument::SetDocIsChanged(bool value)
{
    // The listener is called on each assignment, even when the value is the same, so OpenInvoice
    // can use it to refresh the window.
    FDocIsChanged = value;
    if (OnChanged)
        OnChanged();
}

void OutInvoiceDocument::SetInvoiceChanged()
{
    // The filtered way to mark a change: handlers that run while a document is being opened do not
    // make it look edited. SetDocIsChanged has no such filter.
    if (TaThis.Active() && !FIsOpening)
        SetDocIsChanged(true);
}

void OutInvoiceDocument::SetAutoShowSumma(bool value)
{
    // Switching it on shows the totals at once, as changes made while it was off have not been
    // shown.
    FAutoShowSumma = value;
    if (value && TaThis.Active())
        ShowSummary();
}

int OutInvoiceDocument::GetNumberDoc() const
{
    // Spaces around the number are allowed, so " 12 " gives 12; an empty or non-numeric text
    // raises EConvertError instead of passing for 0.
    bool ok = false;
    const int n = NumberDoc.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'") + NumberDoc + QStringLiteral("' is not a valid integer value"));
    return n;
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

bool OutInvoiceDocument::CloseInvoice(bool WithoutSave)
{
    // Asked just for an open document with changes, and not when the caller or NoDialog forbids
    // it.
    if (TaThis.Active() && FDocIsChanged && !WithoutSave && !NoDialog) {
        const int answer = GetConfirm(kCloseQuestion, QStringLiteral("Отменить"));
        // Answer 5 is the cancel button and keeps the document open. Answer 1 saves first, and
        // without a SaveInvoice function or with a failed save the document also stays open. Any
        // other answer closes it and drops the changes.
        if (answer == 5)
            return false;
        if (answer == 1 && !(SaveInvoice && SaveInvoice()))
            return false;
    }
    if (TaThis.Active()) {
        // Remembered for NewInvoice, which uses it to tell a recipient left over from this
        // document from one entered since.
        FClosedOrg = IDOrg;
        FClosedNameOrg = NameOrg;
    }
    // A new document given up returns its number.
    if (FActiveID == 0)
        NewNumber.GiveBack();
    // The rows are closed before the listener and ShowSummary run, so both see a document that is
    // no longer open.
    TaThis.Close();
    FActiveID = 0;
    SetDocIsChanged(false);
    ShowSummary();
    return true;
}

bool OutInvoiceDocument::NewInvoice()
{
    if (!CloseInvoice(false))
        return false;
    // The storage already chosen is kept, and the current one of the settings is the fallback.
    // Without either no document is started, and MSGResult holds the reason for the caller.
    if (!IDStorage)
        IDStorage = GetAppIniFile()->CurrentStorage();
    if (!IDStorage) {
        CreateHintW(kNoStorage);
        MSGResult = kNoStorage;
        return false;
    }
    // The recipient of the document before is no recipient for this one.
    if (IDOrg == FClosedOrg && NameOrg == FClosedNameOrg) {
        // Both ID and name must be the same as at closing; a recipient changed after that was
        // entered for the new document and is kept.
        IDOrg = 0;
        NameOrg.clear();
    }
    TMyDBIniFile *ini = FDM->Ini();
    // The last reason used is offered just when none is chosen and the database settings allow a
    // default.
    if (!IDDocReason && !ini->OutInvoicesNoDefaultDocReason())
        IDDocReason = localId(QStringLiteral("LastOsnov"));
    // With numbers counted separately for each reason a reason is needed before OpenInvoice takes
    // the number, so the default one is put in and the user is told how to change it.
    if (!ini->SkvozNakladNomerOsnov() && !IDDocReason) {
        CreateHintW(QStringLiteral("В программе установлена опция генерации номера накладной раздельно по основаниям\r"
                                   "В данном случае программа сгененировала код по основанию по умолчанию\r"
                                   "Если это основание не выбрано или оно не устраивает, то смените его \r"
                                   "и сгенерируйте номер заново"));
        IDDocReason = ini->DefaultOsnov(QStringLiteral("Default"), QString());
    }
    // Cleared here because OpenInvoice fills it just when number generation is enabled; otherwise
    // the old document's number would remain.
    NumberDoc.clear();
    OpenInvoice(0, 0);
    // OpenInvoice reports its own errors and returns nothing, so success is read from the state of
    // the rows.
    return TaThis.Active();
}

bool OutInvoiceDocument::NewOpen()
{
    // Saved before NewInvoice, which clears a recipient equal to that of the document it has just
    // closed.
    const qint64 org = IDOrg;
    const QString name = NameOrg;
    if (!NewInvoice())
        return false;
    FIsOpening = true;
    IDOrg = org;
    NameOrg = name;
    IDConsignee = 0;
    FIsOpening = false;
    if (IDOrg) {
        // Applies the recipient's manager, payment term and filters to the new document. The
        // account is read again below, because OpenInvoice may have run while IDOrg was 0.
        OnOrgChosen();
        FID_ACCOUNTS = asId(cachedValue(QStringLiteral("select id_account_default from orgs where id = :id"), {IDOrg}));
        CheckShetAccounts();
    }
    // OnOrgChosen and CheckShetAccounts have marked the document as changed. Filling in defaults
    // is not the user's edit, so the mark is removed, or closing would ask to save an untouched
    // document.
    FDocIsChanged = false;
    SetDocIsChanged(false);
    return true;
}

void OutInvoiceDocument::CancelInvoice()
{
    if (!TaThis.Active()) {
        CreateHintW(QStringLiteral("Накладная не открыта"));
        return;
    }
    if (FActiveID == 0) {
        // Started again for the same recipient.
        FDocIsChanged = false;
        // With the change mark cleared above, the CloseInvoice inside NewOpen does not offer to
        // save what the user has just cancelled.
        NewOpen();
    } else {
        // A saved document is read again from the database, and OpenInvoice drops the edits
        // without a question.
        OpenInvoice(FActiveID, 0);
    }
}

bool OutInvoiceDocument::FindInvoice(DateTime date, int number, qint64 storage, qint64 reason)
{
    // The reason may be 0 and is then left out of the search; the other three are required.
    if (date == 0 || number == 0 || storage == 0) {
        CreateHintE(QStringLiteral("Нельзя найти накладную без указания даты, номера, склада"));
        return false;
    }
    QString sql = QStringLiteral("select first 1 id from out_invoices where date_doc = :d and number_doc = :n and id_storage = :s");
    fb::VarArr p = {Variant::fromDateTime(date), number, storage};
    if (reason) {
        sql += QStringLiteral(" and id_doc_reasons = :r");
        p.push_back(reason);
    }
    // The search comes before the closing, so a document that is not found leaves the current one
    // open with its changes.
    const qint64 id = asId(uib::UIBQueryValueDB(sql, p, DB()));
    if (!id) {
        CreateHintW(QStringLiteral("Не найден документ с указанными датой,номером, складом")
                    + (reason ? QStringLiteral(", основанием") : QString()));
        return false;
    }
    if (!CloseInvoice(false))
        return false;
    OpenInvoice(id, 0);
    return TaThis.Active();
}

void OutInvoiceDocument::OpenInvoice(qint64 ID, qint64 IDRow)
{
    // While this is set, SetInvoiceChanged and the handlers that test it do not mark the document
    // as changed.
    FIsOpening = true;
    FAutoShowSumma = false;
    // The destructor restores both flags on each way out, including an exception that the catch
    // below does not take.
    struct Finally
    {
        OutInvoiceDocument *d;
        ~Finally()
        {
            d->FAutoShowSumma = true;
            d->FIsOpening = false;
        }
    } fin{this};
    try {
        // Closes without a question. Callers that must not lose changes, such as SetActiveID and
        // FindInvoice, have called CloseInvoice(false) before.
        CloseInvoice(true);
        TMyDBIniFile *ini = FDM->Ini();
        // Rounding, discount, group mark-up and the last chosen producer and papers belong to one
        // document, so they start again from the settings or from 0 and do not pass from the
        // invoice before.
        ActiveRounding = ini->DefaultInvoiceRound();
        ActiveRoundingUp = ini->DefaultInvoiceRoundUp();
        ActiveRoundingIsLiveneed = ini->DefaultInvoiceRoundIsLiveneed();
        ActiveRoundingUpIsLiveneed = ini->DefaultInvoiceRoundUpIsLiveneed();
        activepartialdiscount = ini->CheckPartialDiscount();
        ActiveInvoicePercent = 0;
        ActiveNacGroup = 0;
        NacAltGrChecked = NacFromFDSCChecked = false;
        LastProducer = LastSertif = LastAnalize = 0;
        AdvInfoValues.clear();
        if (ID != 0) {
            const auto head = cached(QStringLiteral("select number_doc, number_doc_ext, date_doc, time_doc, number_fact, "
                                                    "id_storage, id_doc_reasons, pay_deadline, id_orgs, name_org, "
                                                    "id_orgs_consignee, id_orgs_agent, date_shipping, info_org, info_storage, "
                                                    "info_reason, id_out_orgs_contracts, id_orgs_accounts, cash_serial_num, "
                                                    "cash_session, cash_number_doc, info_preq, id_db_users "
                                                    "from out_invoices where id = :ID"),
                                     {ID});
            // Goes to the catch at the end of the method, which shows the text and leaves no
            // document open.
            if (head.empty())
                throw Exception(QStringLiteral("Не найдена накладная с ID=") + QString::number(ID));
            const auto &h = head[0];
            // A number of 0 is shown as an empty field.
            NumberDoc = h[0].isNullOrEmpty() || h[0].toInt() == 0 ? QString() : h[0].toString();
            NumberDocExt = asText(h[1]);
            DateDoc = asDate(h[2]);
            FActiveTimeDoc = asDate(h[3]);
            NumberFact = h[4].isNullOrEmpty() ? QString() : h[4].toString();
            IDStorage = asId(h[5]);
            IDDocReason = asId(h[6]);
            PayDeadline = asDate(h[7]);
            // The handlers of the reference fields run while the document has no ID yet.
            FActiveID = 0;
            IDOrg = asId(h[8]);
            IDConsignee = asId(h[10]);
            IDManager = asId(h[11]);
            // The current name from the reference wins over the one kept in the invoice, which
            // serves when no ID is set.
            NameOrg = IDOrg ? asText(cachedValue(QStringLiteral("select name from orgs where id = :id"), {IDOrg})) : asText(h[9]);
            DateShipping = asDate(h[12]);
            InfoOrg = asText(h[13]);
            InfoStorage = asText(h[14]);
            InfoReason = asText(h[15]);
            FID_CONTRACTS = asId(h[16]);
            FID_ACCOUNTS = asId(h[17]);
            FCashSerialNumber = asText(h[18]);
            FCashSession = asText(h[19]);
            FCashNumberDoc = h[20].isNullOrEmpty() ? 0 : h[20].toInt();
            InfoPreq = asText(h[21]);
            FActiveID_User = asId(h[22]);
            // The term in days is not read but derived: a deadline of 45014 and a date of 45000
            // give 14. Without either date it is 0.
            SrokDays = PayDeadline != 0 && DateDoc != 0 ? int(std::lround(PayDeadline - DateDoc)) : 0;
            const QString user = asText(cachedValue(QStringLiteral("select name from db_users where id = :id"), {FActiveID_User}));
            LabUserName = user.isEmpty() ? QStringLiteral("[") + QString::number(FActiveID_User) + QStringLiteral("]") : user;
            for (const auto &r : cached(QStringLiteral("select a.id_out_invoices_adv_names,a.fvalue from out_invoices_adv_values a "
                                                       "where a.id_out_invoices = :ID"),
                                        {ID})) {
                const qint64 advId = r[0].toInt64();
                // A value that the window refuses or that raises is reported and left out of
                // AdvInfoValues; the opening goes on with the next one.
                bool put = true;
                try {
                    put = !PutAdvInfoValue || PutAdvInfoValue(advId, r[1]);
                } catch (const Exception &) {
                    put = false;
                }
                if (put)
                    AdvInfoValues[advId] = r[1];
                else
                    CreateHintE(QStringLiteral("Не могу проинициализировать дополнительную переменную :(") + QString::number(advId)
                                + QStringLiteral(",") + asText(r[1]) + QStringLiteral(")"));
            }
        } else {
            if (!IDStorage)
                IDStorage = GetAppIniFile()->CurrentStorage();
            if (!IDStorage)
                throw Exception(QStringLiteral("Нельзя выбрать накладную с неуказанным складом!"));
            // The date is set before the number is taken, since Take gets storage, date and
            // reason.
            DateDoc = Today();
            DateShipping = 0;
            FActiveTimeDoc = 0;
            if (!ini->DisableGensInDocs())
                NumberDoc = NewNumber.Take(IDStorage, DateDoc, IDDocReason);
            FActiveID_User = CurrentUserID();
            LabUserName.clear();
            PayDeadline = 0;
            SrokDays = 0;
            NumberDocExt.clear();
            NumberFact.clear();
            InfoPreq.clear();
            InfoOrg.clear();
            InfoStorage.clear();
            InfoReason.clear();
            FID_CONTRACTS = 0;
            IDConsignee = 0;
            // The last manager is remembered for each user separately, through the user's ID in
            // the key.
            IDManager = localId(QStringLiteral("LastManager_") + QString::number(CurrentUserID()));
            FID_ACCOUNTS = IDOrg ? asId(cachedValue(QStringLiteral("select id_account_default from orgs where id = :id"), {IDOrg})) : 0;
            FCashSerialNumber.clear();
            FCashSession.clear();
            FCashNumberDoc = 0;
        }
        CheckShipping = DateShipping != 0;
        // Reads the storage's mark-up type and percent before loadRows goes through SetRecord for
        // the rows.
        OnStorageChosen();
        SetOrgType();
        // Set after the header is complete and before ReloadMarks, which loads marks just for a
        // document with an ID.
        FActiveID = ID;
        CheckContracts();
        CheckShetAccounts();
        loadRows(ID);
        invoicerows::AfterOpenRows(TaThis, SelectedRows, FSortedIndex);
        // Has to follow loadRows: the marks are attached through the keys the rows have in the
        // document.
        ReloadMarks();
        // Switched on before the guard's destructor would do it, so that it is already set when
        // the totals are shown.
        FAutoShowSumma = true;
        ShowSummary();
        TaThis.First();
        if (ID != 0 && IDRow != 0)
            TaThis.Locate(QStringLiteral("ID"), Variant(IDRow));
        // CheckContracts and CheckShetAccounts have set the change mark directly, past the
        // FIsOpening filter, so it is removed at the end.
        FDocIsChanged = false;
        SetDocIsChanged(false);
    } catch (const Exception &e) {
        CreateHintE(e.message(), kOpenErrorHeader);
        MSGResult = e.message();
        // A half-opened document is not kept: the ID is cleared and the rows are closed, which is
        // how callers recognise the failure. The header fields read so far stay.
        FActiveID = 0;
        TaThis.Close();
        SetDocIsChanged(false);
    }
}

void OutInvoiceDocument::loadRows(qint64 ID)
{
    // A counter, so that it can be nested; the destructor below lowers it again and re-enables the
    // controls, on the early return for a new document as well.
    ++CalcFieldsDisabled;
    struct Back
    {
        OutInvoiceDocument *d;
        ~Back()
        {
            --d->CalcFieldsDisabled;
            if (d->TaThis.Active())
                d->TaThis.EnableControls();
        }
    } back{this};
    // Created for a new document too. An open but empty dataset is what makes the rest of the
    // class treat the document as open.
    createRowsDataSet();
    TaThis.DisableControls();
    FQuantities.clear();
    if (ID == 0)
        return;
    auto rows = std::unique_ptr<fb::Statement>(uib::NewUIBQueryDB(nullptr, DB()));
    rows->SetSQL(QStringLiteral("select a.* from out_invoices_rows a where a.id_out_invoices = :ID order by a.id"));
    rows->SetParam(QStringLiteral("ID"), ID);
    rows->Execute();
    while (!rows->Eof()) {
        TaThis.Append();
        // Copies the columns that have fields of the same name; the lines after it fill those
        // whose names differ or that are derived.
        doctools::CopyRowToFields(*rows, TaThis);
        auto F = [&](const char *n) { return fld(QLatin1String(n)); };
        // Keeps the quantity as stored beside the editable one, so the original is still known
        // after the row has been edited.
        F("QUANTITY_OLD")->SetValue(rows->Value(QStringLiteral("QUANTITY")));
        F("QUANTITY_OLD_DNMR")->SetValue(rows->Value(QStringLiteral("QUANTITY_DNMR")));
        F("SUMMARY")->SetValue(rows->Value(QStringLiteral("SUMMARY_PRICE")));
        TRational q = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
        F("QUANTITY_STRING")->SetAsString(RationalToString(q, true));
        // Called with the quantity and the stored sum in place; SetRecordSummary follows it, and
        // the Post comes last so that the row is stored complete.
        SetRecord();
        SetRecordSummary();
        TaThis.Post();
        rows->Next();
    }
    rows->Close();
}

void OutInvoiceDocument::ReloadMarks()
{
    if (!TaThis.Active())
        return;
    CDSMarks.DisableControls();
    // Both sets are emptied, so marks added or deleted since the last save are forgotten; a new
    // document ends up with none.
    CDSMarks.EmptyDataSet();
    CDSMarksDel.EmptyDataSet();
    if (FActiveID) {
        // Maps the row's database ID to its key in the document, so that a mark finds its row
        // without a search for each one.
        std::map<qint64, qint64> primaryOf;
        for (TaThis.First(); !TaThis.Eof(); TaThis.Next())
            primaryOf[fld(QStringLiteral("ID"))->AsLargeInt()] = fld(QStringLiteral("IDPRIMARY"))->AsLargeInt();
        std::map<qint64, int> counts;
        for (const auto &m : cached(QStringLiteral("select m.id, m.id_out_invoices_rows, m.barcode, m.boxnumber, m.sgtin, m.sent_type "
                                                   "from out_invoices_marks m join out_invoices_rows r on r.id = m.id_out_invoices_rows "
                                                   "where r.id_out_invoices = :id order by m.id"),
                                    {FActiveID})) {
            const qint64 row = m[1].toInt64();
            doctools::AppendMark(CDSMarks, primaryOf[row], m);
            ++counts[row];
        }
        // The flag is saved and put back because the method also runs inside OpenInvoice, where it
        // must remain set afterwards.
        const bool opening = FIsOpening;
        FIsOpening = true;
        for (TaThis.First(); !TaThis.Eof(); TaThis.Next()) {
            // A row without marks gives 0, since a missing key of the map is created with 0. A
            // stored counter of 3 with two marks in the table becomes 2, and rows that already
            // agree are not edited.
            const int c = counts[fld(QStringLiteral("ID"))->AsLargeInt()];
            if (c != fld(QStringLiteral("MARKS_COUNT"))->AsInteger()) {
                TaThis.Edit();
                fld(QStringLiteral("MARKS_COUNT"))->SetAsInteger(c);
                TaThis.Post();
            }
        }
        FIsOpening = opening;
    }
    CDSMarks.EnableControls();
}

// Returns what the window should show and enable. It also has side effects: without an open
// document it clears header fields, so it must not be called as a mere query.
OutInvoiceCaptionState OutInvoiceDocument::SetCaption()
{
    OutInvoiceCaptionState s;
    s.DocumentOpen = TaThis.Active();
    s.Caption = QStringLiteral("Расходная накладная: ");
    if (s.DocumentOpen) {
        const bool header = policy(QLatin1String(kRightHeader));
        s.GridEnabled = true;
        s.BodyEnabled = policy(QLatin1String(kRightBody));
        s.GridReadOnly = !s.BodyEnabled;
        // The storage is fixed while a document is open, since number, mark-up values and lots
        // depend on it.
        s.StorageEnabled = false;
        // Someone without the header right may still choose recipient and reason for a new
        // document, but not change them in a saved one.
        s.OrgReasonEnabled = FActiveID == 0 || header;
        s.DateNumberEnabled = header;
        s.HeaderEnabled = header;
        s.AddDayEnabled = s.CheckNumberEnabled = s.PlusFacturaEnabled = header;
        s.CheckShippingEnabled = true;
        s.SaveEnabled = policy(QLatin1String(kRightEdit));
        s.DocButtonsEnabled = true;
        s.KartEnabled = policy(QStringLiteral("OPER:OUT_INVOICES:EDIT:BODY:CARDS"));
        // The date in the one form of the program's titles and forms (dd.mm.yyyy).
        s.Caption += QStringLiteral(" от ") + DocDateText(DateDoc) + QStringLiteral(" № ")
                     + NumberDoc.trimmed() + QStringLiteral(" Склад: ")
                     + (IDStorage ? asText(cachedValue(QStringLiteral("select name from orgs where id = :id"), {IDStorage}))
                                  : QString());
    } else {
        s.StorageEnabled = !GetAppIniFile()->UseOnlyCurrentStorage();
        s.DateNumberEnabled = true;
        // Clears what belonged to the closed document. IDOrg and NameOrg are not touched here;
        // NewInvoice decides about them.
        NumberDocExt.clear();
        NumberFact.clear();
        InfoPreq.clear();
        ContractText.clear();
        AccountText.clear();
        IDManager = IDConsignee = 0;
        PayDeadline = 0;
        InfoReason.clear();
        AdvInfoValues.clear();
        Totals = OutInvoiceTotals();
    }
    CheckWaybillInfo(s.LabWaybillInfoNum, s.LabWayBillInfoDT);
    return s;
}

void OutInvoiceDocument::CheckWaybillInfo(QString &Num, QString &DT)
{
    // A dash stands for no waybill, a new document or a failed read. If several waybills contain
    // the invoice, the first row returned is shown.
    Num = DT = QStringLiteral("-");
    if (!TaThis.Active() || !FActiveID)
        return;
    try {
        const auto r = cached(QStringLiteral("select a.id,a.date_doc,a.number_doc,a.comments from waybills a join waybill_rows b "
                                             "on b.id_waybills = a.id where b.id_out_invoices = :ID"),
                              {FActiveID});
        if (!r.empty()) {
            Num = asText(r[0][2]);
            DT = r[0][1].isNullOrEmpty() ? QString() : DateToStr(r[0][1].toDateTime());
        }
    } catch (const Exception &e) {
        // An error is just reported, so that a failed waybill query does not stop the window from
        // getting its caption and rights.
        CreateHintE(QStringLiteral("Не могу обновить информацию о путевых листах в шапке накладной:\rОшибка: ") + e.message());
    }
}

// ---------------------------------------------------------------------------------------------
// Header rules

int OutInvoiceDocument::DocReasonType() const
{
    if (!IDDocReason)
        return 0;
    // Asked on every open: a statement kept prepared on the database's read-committed reading
    // transaction.
    Variant v = Variant::null();
    // v starts as null, so a reason whose type is not set counts as type 0, like no reason at all.
    fb::ReadKept(DB(), QStringLiteral("select invoice_type from doc_reasons where id = :id"), {IDDocReason},
                 [&](fb::Statement &q) { v = fb::RowValue(q, false); });
    return v.isNullOrEmpty() ? 0 : v.toInt();
}

void OutInvoiceDocument::SetOrgType()
{
    // The reason decides whom the recipient field lists: type 1 storages, type 2 suppliers, and
    // everything else, including 0, buyers and storages.
    switch (DocReasonType()) {
    case 1:
        OrgFilterName = QStringLiteral("FilterIsStorage");
        break;
    case 2:
        // An outgoing return goes back to the supplier the goods came from.
        OrgFilterName = QStringLiteral("FilterIsInOrgs");
        break;
    default:
        // A sale lists buyers and own storages.
        OrgFilterName = QStringLiteral("FilterIsOutOrgsOrStorage");
        break;
    }
}

void OutInvoiceDocument::OnDocReasonChanged()
{
    SetOrgType();
    // The number follows the reason just in a new document; a saved one keeps its number when the
    // reason changes.
    if (TaThis.Active() && FActiveID == 0 && !FIsOpening) {
        try {
            // NumberDoc goes in as the present number and comes back as the new one. An error is
            // shown, and the change of reason itself stays.
            NewNumber.Follow(NumberDoc, IDStorage, DateDoc, IDDocReason, NumberDoc);
        } catch (const Exception &e) {
            CreateHintE(e.message());
        }
    }
    SetInvoiceChanged();
}

void OutInvoiceDocument::OnStorageChosen()
{
    // Reset first, so that without a storage the values of the previous one do not remain in
    // force.
    FIsWHSStorage = 0;
    FFirstNacenType = 0;
    FFirstPercentFormulaGNVLS = 0;
    if (!IDStorage)
        return;
    FIsWHSStorage = qint16(asId(cachedValue(QStringLiteral("select coalesce(is_wholesale, 0) from orgs where id = :id"), {IDStorage})));
    FFirstNacenType = FDM->Stock().GetFirstNacenTypeFromOrg(IDStorage);
    FFirstPercentFormulaGNVLS = FDM->Stock().GetFirstPercentFormulaGNVLSFromOrg(IDStorage);
}

bool OutInvoiceDocument::IsSummer(DateTime today) const
{
    return doctools::IsSummerTerm(*FDM->Ini(), today);
}

void OutInvoiceDocument::OnOrgChosen()
{
    // The recipient's defaults are filled in for new documents; in a saved one they would
    // overwrite what was agreed for it.
    if (FActiveID == 0 && IDOrg) {
        TMyDBIniFile *ini = FDM->Ini();
        if (ini->CheckOutOrgAdv())
            InfoOrg = FDM->RefLookups().Orgs.GetOrgAdvVal(IDOrg, QStringLiteral("dogovor"), QString());
        // The consignee's manager comes before the recipient's, and if neither has one the present
        // manager stays.
        qint64 m = IDConsignee ? asId(cachedValue(QStringLiteral("select id_manager from orgs where id = :id"), {IDConsignee})) : 0;
        if (!m)
            m = asId(cachedValue(QStringLiteral("select id_manager from orgs where id = :id"), {IDOrg}));
        if (m)
            IDManager = m;
        const qint64 s = asId(cachedValue(QStringLiteral("select pay_period_s from orgs where id =:id"), {IDOrg}));
        const qint64 w = asId(cachedValue(QStringLiteral("select pay_period_w from orgs where id =:id"), {IDOrg}));
        // The term is touched when at least one season has one. With 0 for summer and 10 for
        // winter, a summer date calls SetSrokDays(0), which clears the deadline.
        if (s != 0 || w != 0)
            SetSrokDays(int(IsSummer(Today()) ? s : w));
    }
    // Any non-empty value counts as blocked. Here it is just a warning, and the recipient stays
    // chosen.
    if (IDOrg && !FDM->RefLookups().Orgs.GetOrgAdvVal(IDOrg, QStringLiteral("FilterShippingBlocked"), QString()).isEmpty())
        CreateHintW(kShippingBlocked);
    EditOrgChange();
}

void OutInvoiceDocument::EditOrgChange()
{
    // 0 is the direct scheme and also applies without a recipient, 1 is the reverse one, and any
    // other value is shown as a dash.
    const qint64 t = IDOrg ? asId(cachedValue(QStringLiteral("select mdlp_sent_type from orgs where id = :id"), {IDOrg})) : 0;
    LabSentTypeORG = t == 0 ? QStringLiteral("Прямой") : t == 1 ? QStringLiteral("Обратный") : QStringLiteral("-");
    SetInvoiceChanged();
    // An empty line means no restriction; with CheckAutoParent the consignees are limited to those
    // of the recipient.
    ConsigneeFilterLine2 = CheckAutoParent && IDOrg ? QString::number(IDOrg) : QString();
}

void OutInvoiceDocument::OnConsigneeChosen()
{
    const qint64 m = IDConsignee ? asId(cachedValue(QStringLiteral("select id_manager from orgs where id = :id"), {IDConsignee})) : 0;
    // OnManagerChosen marks the change and shows the totals itself, hence the return: the lines
    // below do the same for a consignee without a manager.
    if (m) {
        IDManager = m;
        OnManagerChosen();
        return;
    }
    if (TaThis.Active() && !FIsOpening) {
        SetDocIsChanged(true);
        if (FAutoShowSumma)
            ShowSummary();
    }
}

void OutInvoiceDocument::OnManagerChosen()
{
    if (TaThis.Active() && !FIsOpening) {
        SetDocIsChanged(true);
        if (FAutoShowSumma)
            ShowSummary();
    }
}

void OutInvoiceDocument::SetSrokDays(int days)
{
    SrokDays = days;
    const DateTime base = DateDoc != 0 ? DateDoc : Today();
    // A date of 45000 and 14 days give 45014. A term of 0 means no deadline, not one on the day of
    // the document.
    PayDeadline = days ? base + days : 0;
    SetInvoiceChanged();
}

void OutInvoiceDocument::EditDateDocChange(DateTime value)
{
    DateDoc = value;
    // The term stays and the deadline moves: with 14 days, a date changed from 45000 to 45003
    // moves the deadline from 45014 to 45017.
    if (SrokDays)
        PayDeadline = (DateDoc != 0 ? DateDoc : Today()) + SrokDays;
    // The shipping date follows the document date if one is set. An unshipped document stays
    // unshipped, and clearing the date does not clear the shipping.
    if (DateShipping != 0 && value != 0)
        DateShipping = value;
    SetInvoiceChanged();
}

void OutInvoiceDocument::SetPayDeadline(DateTime d)
{
    PayDeadline = d;
    // The reverse of SetSrokDays: the deadline is given and the days follow, 45010 less 45000
    // being 10. A deadline before the document date gives a negative number of days.
    const DateTime base = DateDoc != 0 ? DateDoc : Today();
    SrokDays = d != 0 ? int(std::lround(d - base)) : 0;
    SetInvoiceChanged();
}

void OutInvoiceDocument::SetInvoiceDateShipping(DateTime value)
{
    DateShipping = value;
    // The check box follows the date, so the two cannot contradict each other.
    CheckShipping = value != 0;
    SetInvoiceChanged();
    if (FAutoShowSumma && TaThis.Active())
        ShowSummary();
}

void OutInvoiceDocument::CheckContracts()
{
    // Cleared first, so a contract that is not set or no longer found leaves no old text behind.
    ContractText.clear();
    if (!FID_CONTRACTS)
        return;
    const auto r = cached(QStringLiteral("select a.number_doc, a.comments, a.date_doc, a.id_orgs_accounts from out_orgs_contracts a\n"
                                         "where id = :id"),
                          {FID_CONTRACTS});
    if (r.empty())
        return;
    ContractText = asText(r[0][0]);
    const QString comments = asText(r[0][1]);
    if (!comments.isEmpty())
        ContractText += QStringLiteral(" (") + comments + QStringLiteral(")");
    ContractText += QStringLiteral(" от ") + (r[0][2].isNullOrEmpty() ? QString() : DateToStr(r[0][2].toDateTime()));
    // Set even while a document is opening; OpenInvoice removes the mark at its end.
    SetDocIsChanged(true);
    const qint64 account = asId(r[0][3]);
    // The contract's account fills an empty field but does not replace an account already chosen.
    if (account && !FID_ACCOUNTS) {
        FID_ACCOUNTS = account;
        CheckShetAccounts();
    }
}

void OutInvoiceDocument::CheckShetAccounts()
{
    const QString comments = FID_ACCOUNTS ? asText(cachedValue(QStringLiteral("select comments from orgs_accounts where id = :id"), {FID_ACCOUNTS})) : QString();
    const QString account = FID_ACCOUNTS ? asText(cachedValue(QStringLiteral("select account from orgs_accounts where id = :id"), {FID_ACCOUNTS})) : QString();
    // The comment comes before the account number with " : " between them, and without a comment
    // the number stands alone.
    AccountText = (comments.isEmpty() ? QString() : comments + QStringLiteral(" : ")) + account;
    SetDocIsChanged(true);
}

bool OutInvoiceDocument::EditContractsButtonClick(const std::function<qint64(qint64, qint64)> &pick)
{
    if (!IDOrg) {
        CreateHintW(kNoOrg);
        return false;
    }
    // pick gets the present contract and the recipient, and its answer is taken over as it is, so
    // 0 removes the contract. True is returned once pick has run, even if the choice is the same.
    FID_CONTRACTS = pick(FID_CONTRACTS, IDOrg);
    CheckContracts();
    return true;
}

bool OutInvoiceDocument::EditOrgsAccountsButtonClick(const std::function<qint64(qint64, qint64)> &pick)
{
    if (!IDOrg) {
        CreateHintW(kNoOrg);
        return false;
    }
    // Works like the choice of the contract: 0 from pick clears the account, and the text is
    // rebuilt at once.
    FID_ACCOUNTS = pick(FID_ACCOUNTS, IDOrg);
    CheckShetAccounts();
    return true;
}

bool OutInvoiceDocument::CheckInfoPreq(const QString &lotInfoPreq, const QString &comment, bool showWarnings)
{
    TMyDBIniFile *ini = FDM->Ini();
    const QString header = InfoPreq.trimmed();
    // Lets each rule refuse in one line. The result is false in any case, and showWarnings decides
    // just whether the user is told why; the comment, such as the goods name, is added to the end
    // of the text.
    auto refuse = [&](const QString &text) {
        if (showWarnings)
            CreateHintW(text + comment);
        return false;
    };
    // Three independent settings cover the three mismatches: label in the invoice but not in the
    // lot, two different labels, and label in the lot but not in the invoice. An invoice "A" with
    // a lot "B" is refused just by the second; equal labels, or none on both sides, pass.
    if (ini->BlockInfoPreqFromNotInfoPreqIn() && !header.isEmpty() && lotInfoPreq.isEmpty())
        return refuse(QStringLiteral("Нельзя выбирать товар без метки \"Заявка\" в накладную с меткой \"Заявка\": "));
    if (ini->BlockDifferentInfoPreq() && !header.isEmpty() && !lotInfoPreq.isEmpty() && header != lotInfoPreq)
        return refuse(QStringLiteral("Нельзя в накладную с меткой \"Заявка\" выбирать товар с отличающейся пометкой \"Заявка\" : "));
    if (ini->BlockNotInfoPreqFromInfoPreqIn() && header.isEmpty() && !lotInfoPreq.isEmpty())
        return refuse(QStringLiteral("Нельзя выбирать товар с меткой \"Заявка\" в обычную накладную: "));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Database helpers

bool OutInvoiceDocument::HasMarks(qint64 rowId) { return FDM->Marks().HasMarks(rowId) != 0; }

bool OutInvoiceDocument::MDLPDocReasonOutIsDisabled(qint64 reasonId) { return FDM->Marks().MDLPDocReasonOutIsDisabled(reasonId); }

bool OutInvoiceDocument::MDLPDocReasonOutIsDisabled(const QString &code) { return FDM->Marks().MDLPDocReasonOutIsDisabled(code); }
