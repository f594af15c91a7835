// The incoming invoice's life: creation, the header and its handlers, opening, new, closing,
// the caption and the header commands. The rest of the class: the rows (InInvoiceRows.cpp), their
// sums and totals (InInvoiceSums.cpp), prices (InInvoicePricing.cpp), where rows come from
// (InInvoiceRowSources.cpp), barcodes and marks (InInvoiceBarcodes.cpp) and the save
// (InInvoiceSaveHandOff.cpp).
#include "InInvoiceDocument.h"
#include "DocDates.h"
#include "InvoiceRowCommands.h"

#include "AppIniFile.h"
#include "DM.h"
#include "StockService.h"
#include "RefLookups.h"
#include "NamedLocks.h"
#include "DocModelTools.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "Formatting.h"
#include "InInvoiceDocumentPrivate.h"
#include "PreparedSQL.h"
#include "TaxSummaryUnit.h"
#include "UibHelpers.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

#include <QRegularExpression>
#include <cmath>

using namespace ininvoice;

namespace {

// Title of the hint OpenInvoice shows when an opening throws.
const QString kOpenErrorHeader = QStringLiteral("Возникла ошибка при открытии накладной!");
const QString kCloseQuestion = QStringLiteral("Сохранить изменения в накладной?");
// New without a storage: the warning names both places where the storage is set.
const QString kNoStorageForNew = QStringLiteral("Перед созданием накладной необходимо указать склад: укажите склад в поле "
                                                "«Кому» или в Установках (Администратор → Установки → Общие)");
// Policy keys handed to policy(). In SetCaption the first decides whether the header can be edited
// and the second whether the invoice can be saved.
const char *const kRightHeader = "OPER:IN_INVOICES:EDIT:HEADER";
const char *const kRightEdit = "OPER:IN_INVOICES:EDIT";
// A null or empty column becomes 0, the value the whole document uses for "no date".
DateTime asDate(const Variant &v) { return v.isNullOrEmpty() ? 0 : v.toDateTime(); }

// Every row of a select on db, each as its column values.
std::vector<std::vector<Variant>> rowsOf(fb::Database *db, const QString &sql, const fb::VarArr &params)
{
    std::unique_ptr<fb::Statement> q(uib::NewUIBQueryDB(nullptr, db));
    q->SetSQL(sql);
    uib::SetUIBParamValues(*q, params);
    q->Execute();
    std::vector<std::vector<Variant>> rows;
    while (!q->Eof()) {
        rows.push_back(q->Row());
        q->Next();
    }
    // The statement only reads, so its transaction is ended by a rollback; the rows have already
    // been copied out.
    q->Close(fb::EndAction::Rollback);
    return rows;
}

} // namespace

// Sets up what outlives a single invoice: the callables, the prepared statements, the goods
// categories and the columns of the deleted-row and mark sets. The row set TaThis gets only its
// name here, because loadRows calls createRowsDataSet at each opening.
InInvoiceDocument::InInvoiceDocument(TDM *dm, QObject *parent)
    : QObject(parent), NewNumber(dm, dtInInvoice), ThSummary(nullptr, QStringLiteral("Приходная накладная")), FDM(dm)
{
    CheckPolicy = [](const QString &key) { return UserProgram()->CheckPolicy(key); };
    // The floor drops the time of day: 45000.75 becomes 45000. Today() can therefore be stored
    // directly as a document date and subtracted from other dates in whole days.
    Today = [] { return std::floor(dt::Now()); };
    IsAdmin = [] { return UserProgram()->IsAdmin(); };
    FPrepared = std::make_unique<uib::TUIBPreparedQ>(nullptr, DB());
    TaThis.Name = QStringLiteral("TaThis");
    // Read once, in ascending id order, and kept for the life of the object.
    for (const auto &c : rowsOf(DB(), QStringLiteral("select id from goods_groups_cat order by id"), {}))
        GoodsGroupCategories << c[0].toInt64();
    TaThisDEL.GetFieldDefs().Add(QStringLiteral("ID"), ftLargeint);
    TaThisDEL.GetFieldDefs().Add(QStringLiteral("ID_CARDS"), ftLargeint);
    TaThisDEL.SetLogChanges(false);
    auto &m = CDSMarks.GetFieldDefs();
    // IDPRIMARY ties a mark to its row inside the document; loadMarks finds it through the row's
    // database ID.
    m.Add(QStringLiteral("IDPRIMARY"), ftLargeint);
    m.Add(QStringLiteral("ID"), ftLargeint);
    m.Add(QStringLiteral("ID_INVOICES_ROWS"), ftLargeint);
    m.Add(QStringLiteral("BARCODE"), ftString, 200);
    m.Add(QStringLiteral("BOXNUMBER"), ftString, 100);
    m.Add(QStringLiteral("SGTIN"), ftString, 50);
    m.Add(QStringLiteral("SENT_TYPE"), ftSmallint);
    m.Add(QStringLiteral("ID_MARKS_BUFFER"), ftLargeint);
    CDSMarks.SetLogChanges(false);
    doctools::DefineDeletedMarks(CDSMarks, CDSMarksDel);
}

InInvoiceDocument::~InInvoiceDocument()
{
    // A destructor must not let an exception out, so a failure to release the import lock is
    // swallowed here.
    try {
        UnlockImportInvoice();
    } catch (...) {
    }
}

fb::Database *InInvoiceDocument::DB() const { return FDM->GetDB(); }

Field *InInvoiceDocument::fld(const QString &name) const
{
    return FFieldCache.Get(TaThis, name);
}

Field *InInvoiceDocument::fld(const char *name) const { return FFieldCache.Get(TaThis, name); }

// Runs the select through FPrepared, which keeps the statement for the next call with the same
// text; the rows themselves are read again each time, unlike in lookup().
std::vector<std::vector<Variant>> InInvoiceDocument::cached(const QString &sql, const fb::VarArr &params)
{
    return doctools::PreparedRows(*FPrepared, sql, params);
}

Variant InInvoiceDocument::cachedValue(const QString &sql, const fb::VarArr &params)
{
    return doctools::PreparedValue(*FPrepared, sql, params);
}

// Answers a repeated select from memory while FLookups is set, as it is meant to be during the
// loading of rows. The key is made of the SQL and its parameters; with no lookup store, or with an
// empty key, the call goes straight to cached(). A remembered answer is not read again, so a
// change made in the database meanwhile is not seen.
std::vector<std::vector<Variant>> InInvoiceDocument::lookup(const QString &sql, const fb::VarArr &params)
{
    const QString key = FLookups ? LookupKey(sql, params) : QString();
    if (key.isEmpty())
        return cached(sql, params);
    auto it = FLookups->Rows.find(key);
    // An empty result is remembered as well, so a reference that has no row is also asked for only
    // once.
    if (it == FLookups->Rows.end())
        it = FLookups->Rows.emplace(key, cached(sql, params)).first;
    return it->second;
}

// First column of the first row, or null when the select finds nothing.
Variant InInvoiceDocument::lookupValue(const QString &sql, const fb::VarArr &params)
{
    const auto rows = lookup(sql, params);
    return rows.empty() || rows[0].empty() ? Variant::null() : rows[0][0];
}

// With no CheckPolicy set, every right is granted.
bool InInvoiceDocument::policy(const QString &key) const { return !CheckPolicy || CheckPolicy(key); }

// Switches to another invoice, or with 0 just closes the current one. CloseInvoice(false) may ask
// about unsaved changes, and if the user cancels or the save fails the present document stays open
// and nothing else happens.
void InInvoiceDocument::SetActiveID(qint64 value)
{
    if (!CloseInvoice(false))
        return;
    if (value != 0 && !TaThis.Active())
        OpenInvoice(value, 0);
}

// Calls OnChanged on every assignment, even when the value stays the same, so listeners can also
// use it as a signal to refresh.
void InInvoiceDocument::SetDocIsChanged(bool value)
{
    FDocIsChanged = value;
    if (OnChanged)
        OnChanged();
}

// Switching the totals back on shows them at once, since they may have gone stale while they were
// off.
void InInvoiceDocument::SetAutoShowSumma(bool value)
{
    FAutoShowSumma = value;
    if (value && TaThis.Active())
        ShowSummary();
}

// The number as an integer, or 0 when the text is empty or not purely numeric: " 15 " gives 15,
// "15a" gives 0.
int InInvoiceDocument::GetNumberDoc() const
{
    bool ok = false;
    const int n = NumberDoc.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Changes the reason of the document. For an unsaved document the number follows the new reason,
// as numbering can run separately per reason; a saved one keeps its number. FIsOpening holds this
// back while OpenInvoice is still filling the header.
void InInvoiceDocument::SetIDDocReason(qint64 value)
{
    IDDocReason = value;
    if (TaThis.Active() && FActiveID == 0 && !FIsOpening) {
        try {
            // NumberDoc goes in as the current number and is also the last argument, where the new
            // one is received. If this throws, the user gets a hint and the new reason stays in
            // force.
            NewNumber.Follow(NumberDoc, IDStorage, DateDoc, IDDocReason, NumberDoc);
        } catch (const Exception &e) {
            CreateHintE(e.message());
        }
    }
    // Has to run after IDDocReason is assigned, because the rule compares that reason with the
    // configured list.
    ApplyNotShippedRule();
    SetRecordF(true);
}

// Moves the dates that hang on the document date. The payment deadline keeps its distance in days:
// with the date going from the 10th to the 15th, a deadline on the 24th moves to the 29th.
void InInvoiceDocument::DateDocChanged(DateTime value)
{
    // A missing date counts as today on both sides, so the distance can be worked out even when
    // the date was empty or is being cleared. Both bases must be taken before and apart from the
    // assignment to DateDoc.
    const DateTime oldBase = DateDoc != 0 ? DateDoc : Today();
    const DateTime newBase = value != 0 ? value : Today();
    DateDoc = value;
    if (PayDeadline != 0)
        PayDeadline = newBase + std::round(PayDeadline - oldBase);
    // A shipping date follows only if one was set, so a document marked as not shipped stays that
    // way; clearing the document date leaves the shipping date alone.
    if (DateShipping != 0 && value != 0)
        DateShipping = value;
    SetRecordF(true);
    if (IsOpened())
        SetDocIsChanged(true);
}

void InInvoiceDocument::NumberDocChanged(const QString &value)
{
    NumberDoc = value;
    SetRecordF(true);
    if (IsOpened())
        SetDocIsChanged(true);
}

// Gives the document and row ids stored in the current row's FSID_DOC and FSID_DOC_DETAIL, for the
// caller to go to. On false a hint has been shown and ID is left untouched, while IDRow may have
// been set to 0.
bool InInvoiceDocument::FoundSeria(qint64 &ID, qint64 &IDRow) const
{
    if (!TaThis.Active()) {
        CreateHintE(QStringLiteral("Таблица не открыта"));
        return false;
    }
    // An empty table has no current row to read, so it is treated like a row without a link.
    IDRow = TaThis.RecordCount() ? fld(QStringLiteral("FSID_DOC_DETAIL"))->AsLargeInt() : 0;
    if (!IDRow) {
        CreateHintW(QStringLiteral("Нет серии-клона, куда требовалось бы перейти"));
        return false;
    }
    ID = fld(QStringLiteral("FSID_DOC"))->AsLargeInt();
    return true;
}

// Keeps CheckShipping in step with the date: it is true exactly when DateShipping is not 0.
// OpenInvoice, NewInvoice and ApplyNotShippedRule keep the same pairing, so the two must be
// changed together.
void InInvoiceDocument::SetInvoiceDateShipping(DateTime value)
{
    if (DateShipping != value)
        DateShipping = value;
    CheckShipping = value != 0;
    SetDocIsChanged(true);
}

// Rereads the settings that depend on IDStorage. They are zeroed first, so that with no storage
// nothing of the previous one remains. OpenInvoice calls this before loadRows, so the rows are
// loaded with the values of their own storage.
void InInvoiceDocument::StorageChanged()
{
    FIsWHSStorage = 0;
    fFirstNacenType = 0;
    fFirstPercentFormulaGNVLS = 0;
    if (!IDStorage)
        return;
    FIsWHSStorage = qint16(uib::UIBQueryValueDB(QStringLiteral("select coalesce(is_wholesale, 0) from orgs where id = :id"),
                                                {IDStorage}, DB())
                               .toInt());
    fFirstNacenType = FDM->Stock().GetFirstNacenTypeFromOrg(IDStorage);
    fFirstPercentFormulaGNVLS = FDM->Stock().GetFirstPercentFormulaGNVLSFromOrg(IDStorage);
}

// Puts a question and returns true only for answer 1; the raw answer goes to the caller for
// telling the others apart. Under NoDialog nobody is asked: the text is left in MSGResult, the
// answer is 2 and the result false.
bool InInvoiceDocument::ask(const QString &text, const QString &third, int &answer)
{
    if (NoDialog) {
        MSGResult = text;
        answer = 2;
        return false;
    }
    answer = GetConfirm(text, third);
    return answer == 1;
}

// Chooses the supplier list by the invoice_type of the reason: "1" gives the storages, "2" the
// outgoing organisations. Any other type, and a document with no reason, gives the incoming ones.
QString InInvoiceDocument::SupplierFilterName() const
{
    const QString type = docReasonType().trimmed();
    if (type == QLatin1String("1"))
        return QStringLiteral("FilterIsStorage");
    if (type == QLatin1String("2"))
        return QStringLiteral("FilterIsOutOrgs");
    return QStringLiteral("FilterIsInOrgs");
}

QString InInvoiceDocument::docReasonType() const
{
    if (!IDDocReason)
        return QString();
    return asText(uib::UIBQueryValueDB(QStringLiteral("select invoice_type from doc_reasons where id = :id"), {IDDocReason}, DB()));
}

// Builds the contract text from number, comment and date, for instance "12 (main) от 05.03.2024";
// the brackets are left out when there is no comment. With no contract, or one whose three columns
// are all null or empty, the text stays empty.
void InInvoiceDocument::CheckContracts()
{
    ContractText.clear();
    if (!FID_CONTRACTS)
        return;
    const VarArr r = uib::UIBQueryValuesDB(QStringLiteral("select a.number_doc, a.comments, a.date_doc from in_orgs_contracts a\nwhere id = :id"),
                                          {FID_CONTRACTS}, DB());
    if (r.size() < 3 || (r[0].isNullOrEmpty() && r[2].isNullOrEmpty() && r[1].isNullOrEmpty()))
        return;
    ContractText = asText(r[0]);
    if (!asText(r[1]).isEmpty())
        ContractText += QStringLiteral(" (") + asText(r[1]) + QStringLiteral(")");
    ContractText += QStringLiteral(" от ") + (r[2].isNullOrEmpty() ? QString() : DateToStr(r[2].toDateTime()));
    // This raises the changed flag during an opening too, which is why OpenInvoice lowers it only
    // at its end.
    SetDocIsChanged(true);
}

// Fills in the number and date of the waybill with the lowest id that has a row for this invoice.
// Both stay "-" when no saved document is open or no waybill is found. A database error ends in a
// hint, so the caption can still be built.
void InInvoiceDocument::CheckWaybillInfo(QString &Num, QString &DT)
{
    Num = QStringLiteral("-");
    DT = QStringLiteral("-");
    if (!TaThis.Active() || !FActiveID)
        return;
    try {
        const VarArr r = uib::UIBQueryValuesDB(
            QStringLiteral("select first 1 a.number_doc,a.date_doc from waybills a join waybill_rows b on b.id_waybills = a.id "
                           "where b.id_in_invoices = :ID order by a.id"),
            {FActiveID}, DB());
        if (r.size() >= 2 && !(r[0].isNullOrEmpty() && r[1].isNullOrEmpty())) {
            Num = asText(r[0]);
            DT = r[1].isNullOrEmpty() ? QString() : DateToStr(r[1].toDateTime());
        }
    } catch (const Exception &e) {
        CreateHintE(QStringLiteral("Не могу обновить информацию о путевых листах в шапке накладной:\rОшибка: ") + e.message());
    }
}

// Takes the shipping date off a new document when the settings say such documents start as not
// shipped. A saved invoice is never touched. The conditions are checked in turn: the option
// itself, the storage's own flag if storages are told apart, then the list of reasons.
void InInvoiceDocument::ApplyNotShippedRule()
{
    if (FActiveID != 0 || !TaThis.Active())
        return;
    TMyDBIniFile *ini = FDM->Ini();
    if (!ini->NotShippingInDoc())
        return;
    if (ini->NotShippingInDocStorages()
        && uib::UIBQueryValueDB(QStringLiteral("select Is_NotShipping_In_Docs from orgs where id = :id"), {IDStorage}, DB()).toInt() == 0)
        return;
    const QString list = ini->NotShippingInDocReasons();
    // An empty list means the rule holds for every reason, even for a document without one. With a
    // list, a document without a reason is not matched.
    bool hit = list.trimmed().isEmpty();
    if (!hit && IDDocReason) {
        const QString code = asText(uib::UIBQueryValueDB(QStringLiteral("select code from doc_reasons where id = :id"), {IDDocReason}, DB()));
        for (const QString &item : list.split(QRegularExpression(QStringLiteral("[;,]")))) {
            const QString t = item.trimmed();
            if (t.isEmpty())
                continue;
            // An item may be either the id or the code of a reason. With the list "5; RET", reason
            // 5 matches by id, and a reason whose code is "ret" matches by code, since case is
            // ignored.
            if (t.compare(QString::number(IDDocReason), Qt::CaseInsensitive) == 0 || t.compare(code.trimmed(), Qt::CaseInsensitive) == 0)
                hit = true;
        }
    }
    if (hit) {
        DateShipping = 0;
        CheckShipping = false;
    }
}

// Takes a named lock on the invoice being imported, such as LockImportInvoice_42 for ID 42, so
// that two imports cannot work on it at once. Asking again for the lock already held does nothing.
// It throws when there is no ID or the lock is taken; FImportLock is set only on success.
void InInvoiceDocument::LockImportInvoice()
{
    if (!IDImportInvoice)
        throw Exception(QStringLiteral("Не указан ID импортируемой накладной"));
    const QString name = QStringLiteral("LockImportInvoice_") + QString::number(IDImportInvoice);
    if (FImportLock == name)
        return;
    // Another window on this attachment holds the same lock just as another workstation would.
    if (FDM->Locks().LockHeld(name) || !FDM->Locks().LockParam(name))
        throw Exception(QStringLiteral("Импортируемая накладная с ID :") + QString::number(IDImportInvoice)
                        + QStringLiteral(" уже заблокирована другой процедурой импорта"));
    FImportLock = name;
}

void InInvoiceDocument::UnlockImportInvoice()
{
    // An empty name means no lock is held, so calling this repeatedly, as CloseInvoice and the
    // destructor do, is harmless.
    if (FImportLock.isEmpty())
        return;
    FDM->Locks().UnLockparam(FImportLock, true);
    FImportLock.clear();
}

// Closes the current document and returns false only when it stays open: the user cancelled, or
// the save he asked for failed. With WithoutSave or under NoDialog nothing is asked and unsaved
// changes are dropped. It may be called with no document open, which NewInvoice and OpenInvoice
// rely on.
bool InInvoiceDocument::CloseInvoice(bool WithoutSave)
{
    if (TaThis.Active() && FDocIsChanged && !WithoutSave && !NoDialog) {
        // Answer 1 saves and 5 cancels the closing; any other answer closes without saving.
        const int answer = GetConfirm(kCloseQuestion, QStringLiteral("Отменить"));
        if (answer == 5)
            return false;
        if (answer == 1 && !SaveInvoice())
            return false;
    }
    UnlockImportInvoice();
    // Remembered only when a document was really open, so that a second call in a row does not
    // overwrite it. NewInvoice uses it to recognise a leftover supplier.
    if (TaThis.Active())
        FClosedOrg = IDOrg;
    // A new document given up returns its number.
    if (FActiveID == 0)
        NewNumber.GiveBack();
    // From here on the document is gone: the question, the save and the return of the number all
    // had to come before, as they need the rows or FActiveID.
    TaThis.Close();
    CheckMode = false;
    FActiveID = 0;
    SetDocIsChanged(false);
    ShowSummary();
    return true;
}

// Closes the current document and starts an empty one, with the storage from the header or else
// the current one of the program. It returns false when the closing was cancelled, no storage is
// known or the opening failed.
bool InInvoiceDocument::NewInvoice()
{
    if (!CloseInvoice(false))
        return false;
    if (!IDStorage)
        IDStorage = GetAppIniFile()->CurrentStorage();
    if (!IDStorage) {
        CreateHintW(kNoStorageForNew);
        MSGResult = kNoStorageForNew;
        return false;
    }
    // The supplier of the document before is no supplier for this one.
    if (IDOrg == FClosedOrg)
        IDOrg = 0;
    DateDoc = Today();
    // When numbers run separately per reason, one has to be chosen before OpenInvoice takes the
    // number, so the default reason is filled in and the user is told.
    if (!FDM->Ini()->SkvozNakladNomerOsnov() && !IDDocReason) {
        CreateHintW(QStringLiteral("В программе установлена опция генерации номера накладной раздельно по основаниям\r"
                                   "В данном случае программа сгененировала код по основанию по умолчанию\r"
                                   "Если это основание не выбрано или оно не устраивает, то смените его \r"
                                   "и сгенерируйте номер заново"));
        IDDocReason = FDM->Ini()->DefaultOsnov(QStringLiteral("Default"), QString());
    }
    // OpenInvoice leaves NumberDoc as it is when automatic numbers are disabled; without this the
    // new document would show the number of the previous one.
    NumberDoc.clear();
    OpenInvoice(0, 0);
    // Comes after OpenInvoice, which sets the shipping date to today; the rule also needs an open
    // document with FActiveID 0.
    ApplyNotShippedRule();
    if (NDefaultStopPR && TaThis.Active()) {
        DateShipping = 0;
        CheckShipping = false;
    }
    // OpenInvoice catches its own errors, so success can be told only by the table being open.
    return TaThis.Active();
}

// Starts a new document but keeps the supplier now in the header, where NewInvoice would clear it.
bool InInvoiceDocument::NewOpen()
{
    const qint64 org = IDOrg;
    if (!CloseInvoice(false))
        return false;
    // The closing has just stored the supplier in FClosedOrg. Zeroing it makes the comparison in
    // NewInvoice miss, and since the table is now closed, the second CloseInvoice there does not
    // set it again.
    FClosedOrg = 0;
    IDOrg = org;
    return NewInvoice();
}

// Opens the invoice with the given ID, or a new one for 0, and places the cursor on row IDRow if
// that is given. The order is: close the old document, reset the working state, fill the header,
// load the rows, then show the totals and lower the changed flag. Unsaved changes are dropped
// without a question, so callers close the document themselves first. Errors are not passed on:
// they are shown and left in MSGResult.
void InInvoiceDocument::OpenInvoice(qint64 ID, qint64 IDRow)
{
    FIsOpening = true;
    FAutoShowSumma = false;
    // Restores both flags on every way out, including an exception; otherwise the totals would
    // stay switched off and the number would no longer follow the reason.
    struct Finally
    {
        InInvoiceDocument *d;
        ~Finally()
        {
            d->FAutoShowSumma = true;
            d->FIsOpening = false;
        }
    } fin{this};
    try {
        // This must precede the filling of the header: for an unsaved document it gives the old
        // number back, and it sets FActiveID to 0.
        CloseInvoice(true);
        TMyDBIniFile *ini = FDM->Ini();
        ActiveRounding = ini->DefaultInvoiceRound();
        ActiveRoundingUp = ini->DefaultInvoiceRoundUp();
        ActiveRoundingIsLiveneed = ini->DefaultInvoiceRoundIsLiveneed();
        ActiveRoundingUpIsLiveneed = ini->DefaultInvoiceRoundUpIsLiveneed();
        NacAltGrChecked = false;
        ActiveNacGroup = 0;
        CheckMode = false;
        LastProducer = LastSertif = LastAnalize = 0;
        AdvInfoValues.clear();
        if (ID != 0) {
            fb::Statement *q = FPrepared->Get(QStringLiteral("select * from in_invoices where id = :ID"));
            q->SetParam(QStringLiteral("ID"), ID);
            q->Execute();
            if (q->Eof()) {
                // The statement is kept in FPrepared for later openings, so it is closed before
                // the exception leaves.
                q->Close();
                throw Exception(QStringLiteral("Не найдена накладная с ID=") + QString::number(ID));
            }
            auto V = [&](const char *c) { return q->Value(QLatin1String(c)); };
            // A null or zero number is shown as an empty field, not as "0".
            NumberDoc = V("NUMBER_DOC").isNullOrEmpty() || V("NUMBER_DOC").toInt() == 0 ? QString() : V("NUMBER_DOC").toString();
            DateDoc = asDate(V("DATE_DOC"));
            FActiveTimeDoc = asDate(V("TIME_DOC"));
            IDStorage = asId(V("ID_STORAGE"));
            IDDocReason = asId(V("ID_DOC_REASONS"));
            IDOrg = asId(V("ID_ORGS"));
            IDConsignor = asId(V("ID_ORGS_CONSIGNOR"));
            IDManager = asId(V("ID_ORGS_AGENT"));
            IDFinance = asId(V("ID_ORGS_SOURCE_OF_FINANCE"));
            FID_CONTRACTS = asId(V("ID_IN_ORGS_CONTRACTS"));
            PayDeadline = asDate(V("PAY_DEADLINE"));
            DateShipping = asDate(V("DATE_SHIPPING"));
            NumberDocOrgs = asText(V("NUMBER_DOC_ORGS"));
            DateDocOrgs = asDate(V("DATE_DOC_ORGS"));
            NumberFactOrgs = asText(V("NUMBER_FACT_ORGS"));
            DateFactOrgs = asDate(V("DATE_FACT_ORGS"));
            InfoOrg = asText(V("INFO_ORG"));
            InfoStorage = asText(V("INFO_STORAGE"));
            InfoReason = asText(V("INFO_REASON"));
            InfoPreq = asText(V("INFO_PREQ")).trimmed();
            IDImportInvoice = asId(V("ID_IMPORT_INVOICES"));
            FCashSerialNumber = asText(V("CASH_SERIAL_NUM"));
            FCashSession = asText(V("CASH_SESSION"));
            FCashNumberDoc = V("CASH_NUMBER_DOC").isNullOrEmpty() ? 0 : V("CASH_NUMBER_DOC").toInt();
            FActiveID_User = asId(V("ID_DB_USERS"));
            q->Close();
            const QString user = asText(cachedValue(QStringLiteral("select name from db_users where id = :id"), {FActiveID_User}));
            // A user without a name is shown by number, for example [17].
            LabUserName = user.isEmpty() ? QStringLiteral("[") + QString::number(FActiveID_User) + QStringLiteral("]") : user;
            const auto adv = cached(
                QStringLiteral("select a.id_in_invoices_adv_names,a.fvalue from in_invoices_adv_values a where a.id_in_invoices = :ID"),
                {ID});
            for (const auto &r : adv) {
                const qint64 advId = r[0].toInt64();
                const Variant value = r[1];
                bool put = true;
                try {
                    // PutAdvInfoValue may refuse a value by returning false or by throwing. Either
                    // way only that value is skipped, with a hint, and the opening goes on; with
                    // no handler set, every value is accepted.
                    put = !PutAdvInfoValue || PutAdvInfoValue(advId, value);
                } catch (const Exception &) {
                    put = false;
                }
                if (put)
                    AdvInfoValues[advId] = value;
                else
                    CreateHintE(QStringLiteral("Не могу проинициализировать дополнительную переменную :(") + QString::number(advId)
                                + QStringLiteral(",") + asText(value) + QStringLiteral(")"));
            }
        } else {
            // A new document keeps the storage, reason and supplier already in the header and
            // resets the rest, so nothing of the previous invoice carries over. It starts as
            // shipped today; NewInvoice may take that date off afterwards.
            DateDoc = Today();
            DateShipping = DateDoc;
            if (!IDStorage)
                IDStorage = GetAppIniFile()->CurrentStorage();
            if (!IDStorage)
                throw Exception(QStringLiteral("Нельзя выбрать накладную с неуказанным складом!"));
            FActiveTimeDoc = 0;
            // Storage, date and reason must be settled by now, because the number is taken for
            // that combination. CloseInvoice gives it back if the document is never saved.
            if (!ini->DisableGensInDocs())
                NumberDoc = NewNumber.Take(IDStorage, DateDoc, IDDocReason);
            FActiveID_User = CurrentUserID();
            LabUserName.clear();
            PayDeadline = DateDocOrgs = DateFactOrgs = 0;
            NumberDocOrgs.clear();
            NumberFactOrgs.clear();
            InfoPreq.clear();
            FID_CONTRACTS = 0;
            ContractText.clear();
            // The manager of the chosen supplier is proposed, or none when there is no supplier.
            IDManager = IDOrg ? asId(uib::UIBQueryValueDB(QStringLiteral("select id_manager from orgs where id = :id"), {IDOrg}, DB())) : 0;
            IDConsignor = IDFinance = 0;
            IDImportInvoice = 0;
            InfoOrg.clear();
            InfoStorage.clear();
            InfoReason.clear();
        }
        NameOrg = IDOrg ? asText(uib::UIBQueryValueDB(QStringLiteral("select name from orgs where id = :id"), {IDOrg}, DB())) : QString();
        CheckShipping = DateShipping != 0;
        CheckContracts();
        activepartialdiscount = ini->CheckPartialDiscount();
        // Set before loadRows, since loadMarks reads the marks by FActiveID and does nothing while
        // it is 0.
        FActiveID = ID;
        StorageChanged();
        loadRows(ID);
        FAutoShowSumma = true;
        invoicerows::AfterOpenRows(TaThis, SelectedRows, FSortedIndex);
        ShowSummary();
        // Loading leaves the cursor elsewhere, so it is put back on the first row; the Locate
        // below then moves it if a row was asked for.
        TaThis.First();
        FDocIsChanged = false;
        SetDocIsChanged(false);
        if (ID != 0 && IDRow != 0)
            TaThis.Locate(QStringLiteral("ID"), Variant(IDRow));
    } catch (const Exception &e) {
        // A failed opening leaves no half-loaded document behind: FActiveID is 0, the table is
        // closed and the changed flag is down. Callers find out through TaThis.Active() and
        // MSGResult.
        CreateHintE(e.message(), kOpenErrorHeader);
        MSGResult = e.message();
        FActiveID = 0;
        TaThis.Close();
        SetDocIsChanged(false);
    }
}

// Fills TaThis with the rows of the invoice, then its marks; for ID 0 it only creates the empty
// table. Links, lot prices and lots are read in advance for the whole document, and each row is
// then appended, copied, worked out by SetRecord and SetRecordSummary, and posted.
void InInvoiceDocument::loadRows(qint64 ID)
{
    // Kept as a counter, so that nested blocks do not switch the calculation on too early. Back
    // lowers it again on every exit, the early return for a new document included.
    ++CalcFieldsDisabled;
    struct Back
    {
        InInvoiceDocument *d;
        ~Back()
        {
            --d->CalcFieldsDisabled;
            if (d->TaThis.Active())
                d->TaThis.EnableControls();
        }
    } back{this};
    createRowsDataSet();
    TaThis.DisableControls();
    FQuantities.clear();
    if (ID == 0)
        return;
    // The rows and every read of the opening on the document's kept statements and their
    // read transaction: nothing prepared or started anew for each opening.
    // The rows' links and their lots' prices, read for the whole document rather than row by row.
    std::map<qint64, std::pair<Variant, Variant>> links;
    for (const auto &r : cached(QStringLiteral("select j.id_in_invoices_rows, j.id_out_invoices_rows, j.id_spec_rows from "
                                               "in_invoices_rows_join j join in_invoices_rows r on r.id = j.id_in_invoices_rows "
                                               "where r.id_in_invoices = :id"),
                                {ID}))
        links.emplace(r[0].toInt64(), std::make_pair(r[1], r[2]));
    std::map<qint64, std::vector<Variant>> lotPrices;
    for (const auto &r : cached(QStringLiteral("select p.id_cards, p.price from (select distinct id_cards from in_invoices_rows where "
                                               "id_in_invoices = :id) r join cards_prices_in p on p.id_cards = r.id_cards "
                                               "order by p.id"),
                                {ID}))
        lotPrices[r[0].toInt64()].push_back(r[1]);
    // FOpenLotPrices and FOpenLots point at local variables of this method. Should SetRecord
    // throw, this guard clears them so that no pointer to a destroyed map is left in the document.
    struct Prices
    {
        InInvoiceDocument *d;
        ~Prices()
        {
            d->FOpenLotPrices = nullptr;
            d->FOpenLots = nullptr;
        }
    } prices{this};
    // Rows of one goods share its goods row, producer, certifiers and registered price: each is
    // read once for the document.
    TLookupScope lookups(*this);
    const std::unordered_map<qint64, std::vector<Variant>> lots = readDocumentLots(ID);
    fb::Statement *rows = FPrepared->Get(
        QStringLiteral("select a.* ,(select isenabled from in_invoices_rows_block where id = a.id) as block_isenabled "
                       "from in_invoices_rows a  where a.id_in_invoices = :ID order by a.id"));
    rows->SetParam(QStringLiteral("ID"), ID);
    rows->Execute();
    // Emptied so that a column mapping built for an earlier set of rows is not applied to this
    // one.
    FRowColumns.clear();
    // The columns and fields every row is copied through, found once.
    auto column = [&](const QString &name) {
        const int i = rows->FieldIndex(name);
        // A required column that is absent stops the opening with its name in the message.
        // SUMMARY_PRICE_OUT is looked up directly instead, because it may be absent; its index is
        // then negative and SUMMARY_OUT is not filled.
        if (i < 0)
            throw EDatabaseError(QStringLiteral("Поле %1 не найдено").arg(name));
        return i;
    };
    const int idAt = column(QStringLiteral("ID")), quantityAt = column(QStringLiteral("QUANTITY")),
              dnmrAt = column(QStringLiteral("QUANTITY_DNMR")), blockAt = column(QStringLiteral("BLOCK_ISENABLED")),
              summaryAt = column(QStringLiteral("SUMMARY_PRICE")),
              summaryOutAt = rows->FieldIndex(QStringLiteral("SUMMARY_PRICE_OUT"));
    auto F = [&](const char *n) { return fld(n); };
    Field *const quantityOld = F("QUANTITY_OLD"), *const dnmrOld = F("QUANTITY_OLD_DNMR"), *const block = F("BlockIsEnabled"),
                 *const summary = F("SUMMARY"), *const summaryOut = summaryOutAt >= 0 ? F("SUMMARY_OUT") : nullptr,
                 *const outRow = F("ID_OUT_INVOICES_ROWS"), *const spec = F("ID_SPEC");
    while (!rows->Eof()) {
        TaThis.Append();
        doctools::CopyRowToFields(*rows, TaThis, FRowColumns);
        // The quantity as stored in the database is kept beside the editable one, so a later
        // change can be compared with it.
        quantityOld->SetValue(rows->Value(quantityAt));
        dnmrOld->SetValue(rows->Value(dnmrAt));
        block->SetValue(rows->Value(blockAt));
        summary->SetValue(rows->Value(summaryAt));
        if (summaryOut)
            summaryOut->SetValue(rows->Value(summaryOutAt));
        const qint64 rowId = rows->Value(idAt).toInt64();
        const auto link = links.find(rowId);
        // Must come before SetRecord, so that the row already carries its links when it is worked
        // out.
        if (link != links.end()) {
            outRow->SetValue(link->second.first);
            spec->SetValue(link->second.second);
        }
        // The preloaded data is offered only while SetRecord works on a loaded row; outside this
        // step the pointers stay null.
        FOpenLotPrices = &lotPrices;
        FOpenLots = &lots;
        SetRecord();
        FOpenLotPrices = nullptr;
        FOpenLots = nullptr;
        SetRecordSummary();
        TaThis.Post();
        rows->Next();
    }
    rows->Close(fb::EndAction::StayIn);
    loadMarks();
}

// Loads the marks of a saved invoice and writes their number into each row. Marks are stored in
// the database by row ID but belong to a row by IDPRIMARY here, so a map between the two is built
// first. The method walks through TaThis and leaves the cursor at the end.
void InInvoiceDocument::loadMarks()
{
    if (!FActiveID)
        return;
    std::map<qint64, qint64> primaryOf;
    for (TaThis.First(); !TaThis.Eof(); TaThis.Next())
        primaryOf[fld(QStringLiteral("ID"))->AsLargeInt()] = fld(QStringLiteral("IDPRIMARY"))->AsLargeInt();
    const auto marks = cached(
        QStringLiteral("select m.id, m.id_in_invoices_rows, m.barcode, m.boxnumber, m.sgtin, m.sent_type from in_invoices_marks m "
                       "join in_invoices_rows r on r.id = m.id_in_invoices_rows where r.id_in_invoices = :id order by m.id"),
        {FActiveID});
    std::map<qint64, int> counts;
    for (const auto &m : marks) {
        const qint64 row = m[1].toInt64();
        doctools::AppendMark(CDSMarks, primaryOf[row], m);
        ++counts[row];
    }
    for (TaThis.First(); !TaThis.Eof(); TaThis.Next()) {
        const int c = counts[fld(QStringLiteral("ID"))->AsLargeInt()];
        // Rows without marks are not edited; for a row with three marks MARKS_COUNT becomes 3.
        if (c) {
            TaThis.Edit();
            fld(QStringLiteral("MARKS_COUNT"))->SetAsInteger(c);
            TaThis.Post();
        }
    }
}

// Works out the caption and which parts of the window are enabled, from whether a document is open
// and from the user's rights. It does more than report: with no document open it also empties
// header fields of the object itself.
InInvoiceCaptionState InInvoiceDocument::SetCaption()
{
    InInvoiceCaptionState s;
    s.DocumentOpen = TaThis.Active();
    const QString storageName =
        IDStorage ? asText(uib::UIBQueryValueDB(QStringLiteral("select name from orgs where id = :id"), {IDStorage}, DB())) : QString();
    s.Caption = QStringLiteral("Приходная накладная: ");
    if (s.DocumentOpen) {
        const bool header = policy(QLatin1String(kRightHeader));
        s.HeaderEnabled = header;
        // A new document lets reason and supplier be chosen even without the header right; once
        // saved, that right is needed.
        s.ReasonOrgEnabled = FActiveID == 0 || header;
        // The storage cannot be changed while a document is open, since its number and settings
        // were taken for that storage.
        s.StorageEnabled = false;
        s.BodyEnabled = policy(QLatin1String(kRightBody));
        s.GridReadOnly = !s.BodyEnabled;
        s.SaveEnabled = policy(QLatin1String(kRightEdit));
        // The date in the one form of the program's titles and forms (dd.mm.yyyy).
        s.Caption += QStringLiteral(" от ") + DocDateText(DateDoc) + QStringLiteral(" № ") + NumberDoc.trimmed()
                     + QStringLiteral(" Склад: ") + storageName;
    } else {
        // With no document open the storage may be chosen, unless the program is bound to the
        // current one.
        s.StorageEnabled = !GetAppIniFile()->UseOnlyCurrentStorage();
        // With no document the supplier's fields, the free texts, the contract and the dates
        // of payment and of the supplier's papers are empty.
        NumberDocOrgs.clear();
        NumberFactOrgs.clear();
        InfoPreq.clear();
        InfoOrg.clear();
        InfoStorage.clear();
        InfoReason.clear();
        FID_CONTRACTS = 0;
        ContractText.clear();
        PayDeadline = DateDocOrgs = DateFactOrgs = 0;
    }
    CheckWaybillInfo(s.LabWaybillInfoNum, s.LabWayBillInfoDT);
    return s;
}

bool InInvoiceDocument::IsSummerTerm(DateTime day) const
{
    return doctools::IsSummerTerm(*FDM->Ini(), day);
}

// Fills in what follows from a newly chosen supplier and returns the payment period for the
// present season. The result -1 means there is nothing to apply: the document is already saved, no
// supplier was given, or neither period is set.
int InInvoiceDocument::SupplierChosen(qint64 ID)
{
    if (ActiveID() != 0 || ID == 0)
        return -1;
    // The supplier's contract text goes into the free text of the supplier.
    if (FDM->Ini()->CheckInOrgAdv())
        InfoOrg = FDM->RefLookups().Orgs.GetOrgAdvVal(ID, QStringLiteral("dogovor"), QString());
    auto manager = [this](qint64 org) {
        return org ? asId(uib::UIBQueryValueDB(QStringLiteral("select id_manager from orgs where id = :id"), {org}, DB())) : 0;
    };
    // The consignor's manager takes precedence and the supplier's is the fallback; if neither has
    // one, IDManager keeps its value.
    const qint64 fromConsignor = manager(IDConsignor);
    const qint64 fromSupplier = fromConsignor ? 0 : manager(ID);
    if (fromConsignor || fromSupplier)
        IDManager = fromConsignor ? fromConsignor : fromSupplier;
    const qint64 summer = asId(uib::UIBQueryValueDB(QStringLiteral("select pay_period_s from orgs where id =:id"), {ID}, DB()));
    const qint64 winter = asId(uib::UIBQueryValueDB(QStringLiteral("select pay_period_w from orgs where id =:id"), {ID}, DB()));
    if (summer == 0 && winter == 0)
        return -1;
    // The season is that of today, not of the document date. If only one period is set, the other
    // season gives 0, not -1: with summer 30 and winter 0 a winter day returns 0.
    return int(IsSummerTerm(Today()) ? summer : winter);
}

// The consignor's manager replaces the present one, but a consignor without a manager leaves it
// alone. The document counts as changed in both cases.
void InInvoiceDocument::ConsignorChosen(qint64 ID)
{
    const qint64 manager =
        ID ? asId(uib::UIBQueryValueDB(QStringLiteral("select id_manager from orgs where id = :id"), {ID}, DB())) : 0;
    if (manager)
        IDManager = manager;
    markChanged();
}

// Looks for a saved invoice with the date, number and storage now in the header, and throws if one
// of the three is missing.
qint64 InInvoiceDocument::FindByNumber() const
{
    if (DateDoc == 0 || NumberDoc.trimmed().isEmpty() || IDStorage == 0)
        throw Exception(QStringLiteral("Нельзя найти накладную без указания даты, номера, склада"));
    QString sql = QStringLiteral("select first 1 ID from in_invoices where date_doc = :dt   and number_doc = :num   and "
                                 "id_storage = :id_storage");
    // The number is compared as an integer, through GetNumberDoc, so spaces around it and leading
    // zeros do not matter: "015" finds 15.
    fb::VarArr params = {Variant::fromDateTime(DateDoc), GetNumberDoc(), IDStorage};
    // The reason narrows the search only when one is chosen, since the same number can occur under
    // different reasons.
    if (IDDocReason) {
        sql += QStringLiteral("   and id_doc_reasons = :id_doc_reasons");
        params.push_back(IDDocReason);
    }
    return asId(uib::UIBQueryValueDB(sql, params, DB()));
}
