/*
 * Turns the quantities chosen in the stock-card list into outgoing invoices, walking the list once
 * per storage. Each pass of Run opens a document with newOut, keeps it quiet between hold and
 * release, and copies the chosen lots through addRow, which hands marked goods to addMarks. In the
 * first variant closeOff then shows the document. In the second, gather saves each transfer,
 * generates its incoming invoice and copies that invoice's rows into the main sale, which is
 * closed off last. The passes share FReads for lot lookups, and Run drops it on every exit. The
 * free functions load, save and check the parameters.
 */
#include "NakladFromKartGeneration.h"

#include "AppDataFolderUnit.h"
#include "DM.h"
#include "RefLookups.h"
#include "MarkService.h"
#include "DocSaveTools.h"
#include "Field.h"
#include "InInvoiceDocument.h"
#include "InInvoiceSaver.h"
#include "MarkStatus.h"
#include "MemDataSet.h"
#include "NakladFromKart.h"
#include "OutInvoiceDocument.h"
#include "OutInvoiceSaver.h"
#include "Rounding.h"
#include "TransferGeneration.h"
#include "UibHelpers.h"
#include "AppIniFile.h"
#include "zvIniUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QDir>

namespace {

const char kSection[] = "TGetNakladFromKartForm";
const char kFile[] = "nakladfromcards.ini";
const char kSaving[] = "Идет сохранение данных";
const char kGathering[] = "Генерация прихода на аккумулирующий склад";
const char kIntoMain[] = "Генерация расхода из полученной приходной накладной";
const char kCreated[] = "Накладная создана";
const char kNotOpened[] = "Не удалось открыть новую накладную";
const char kNoPrimary[] = "Необходимо указать основной склад (\"Сбор на складе\")";
const char kNoReasonOut[] = "Необходимо указать основание для расхода";

QString S(const char *s) { return QString::fromUtf8(s); }
Field *rf(const DataSet &ds, const char *n) { return ds.FieldByName(QLatin1String(n)); }

// The lot row's columns the rows take.
struct LotRow
{
    // Stays false when the lot has no row, so addRow can tell a missing lot from one whose price
    // or capacities are merely null.
    bool found = false;
    Variant priceOut, placeCap, placeCap1, ndsOut;
};
LotRow readLot(docsave::CheckReads &reads, qint64 id)
{
    LotRow r;
    const fb::VarArr v = reads.Row(
        QStringLiteral("select price_out, place_cap, place_cap1, nds_out, id from in_invoices_rows where id = :id"), {Variant(id)});
    // id is selected last as proof that a row came back: the other four columns may be null in an
    // existing lot, its key may not.
    if (v.size() < 5 || v[4].isNull())
        return r;
    r.found = true;
    r.priceOut = v[0];
    r.placeCap = v[1];
    r.placeCap1 = v[2];
    r.ndsOut = v[3];
    return r;
}

// The workstation's choices of the incoming-invoice generation, put back after a run that
// answered them itself.
struct KeepTransferChoices
{
    TAppIniFile *app = GetAppIniFile();
    QStringList keys = {QStringLiteral("GenerateInInvoiceSave"), QStringLiteral("GenerateInInvoiceClose"),
                        QStringLiteral("GenerateInInvoiceSave:Transfer"), QStringLiteral("GenerateInInvoiceClose:Transfer")};
    QList<std::pair<bool, QString>> was;
    KeepTransferChoices()
    {
        for (const QString &k : keys) {
            const QString v = app ? app->ReadString(QStringLiteral("TOutInvoiceForm"), k, QString()) : QString();
            // An absent key and an empty one are both noted as not set, so the destructor deletes
            // such a key instead of leaving an empty value behind.
            was.append({!v.isNull() && !v.isEmpty(), v});
        }
    }
    // Restoring in the destructor covers every way out of gather's inner block, the early return
    // and exceptions included.
    ~KeepTransferChoices()
    {
        if (!app)
            return;
        for (int i = 0; i < keys.size(); ++i) {
            if (was[i].first)
                app->WriteString(QStringLiteral("TOutInvoiceForm"), keys[i], was[i].second);
            else
                app->DeleteKey(QStringLiteral("TOutInvoiceForm"), keys[i]);
        }
    }
};

} // namespace

QString NakladGenParamsFile() { return QDir(GetAppLocalDataFolder()).filePath(S(kFile)); }

// The defaults passed to the reads repeat those of TNakladGenParams (invoices closed, no marks,
// first variant), so a missing file gives the same result as a fresh struct. Change both together.
TNakladGenParams LoadNakladGenParams()
{
    TzvIniFile ini(NakladGenParamsFile());
    const QString s = S(kSection);
    TNakladGenParams p;
    p.Reason = ini.ReadInt64(s, QStringLiteral("reason_0"), 0);
    p.PrimaryStorage = ini.ReadInt64(s, QStringLiteral("primarystorage"), 0);
    p.ReasonOut = ini.ReadInt64(s, QStringLiteral("reasonout"), 0);
    p.ReasonIn = ini.ReadInt64(s, QStringLiteral("reasonin"), 0);
    p.Supplier = ini.ReadInt64(s, QStringLiteral("supplier"), 0);
    p.Percent = ini.ReadFloat(s, QStringLiteral("percent"), 0);
    p.CloseInvoices = ini.ReadBool(s, QStringLiteral("closeinvoices"), true);
    p.IncludeMarks = ini.ReadBool(s, QStringLiteral("includemarks"), false);
    p.Variant1 = ini.ReadBool(s, QStringLiteral("rbvar"), true);
    return p;
}

// The keys must match those in LoadNakladGenParams. The customer, consignee and their names are
// not written, so the caller has to fill them for each run.
void SaveNakladGenParams(const TNakladGenParams &p)
{
    TzvIniFile ini(NakladGenParamsFile());
    const QString s = S(kSection);
    ini.WriteInt64(s, QStringLiteral("reason_0"), p.Reason);
    ini.WriteInt64(s, QStringLiteral("primarystorage"), p.PrimaryStorage);
    ini.WriteInt64(s, QStringLiteral("reasonout"), p.ReasonOut);
    ini.WriteInt64(s, QStringLiteral("reasonin"), p.ReasonIn);
    ini.WriteInt64(s, QStringLiteral("supplier"), p.Supplier);
    ini.WriteFloat(s, QStringLiteral("percent"), p.Percent);
    ini.WriteBool(s, QStringLiteral("closeinvoices"), p.CloseInvoices);
    ini.WriteBool(s, QStringLiteral("includemarks"), p.IncludeMarks);
    ini.WriteBool(s, QStringLiteral("rbvar"), p.Variant1);
    ini.UpdateFile();
}

QString CheckNakladGenParams(const TNakladGenParams &P)
{
    // The first variant uses neither the gathering storage nor the outgoing reason, so it passes
    // with both empty.
    if (P.Variant1)
        return QString();
    if (P.PrimaryStorage == 0)
        return S(kNoPrimary);
    if (P.ReasonOut == 0)
        return S(kNoReasonOut);
    return QString();
}

// With PrimaryStorage 5 and Checked {3, 5, 7} the second variant gives {5, 3, 7}, the first {3, 5,
// 7}. Run relies on this order: in the second variant it treats position 0 as the main sale and
// every later one as a transfer.
QList<qint64> NakladGenStorageOrder(const TNakladGenParams &P, const QList<qint64> &Checked)
{
    QList<qint64> r;
    if (!P.Variant1)
        r << P.PrimaryStorage;
    for (qint64 id : Checked)
        if (P.Variant1 || id != P.PrimaryStorage)
            r << id;
    return r;
}

TNakladFromKartGeneration::TNakladFromKartGeneration(TDM *dm, MemDataSet &Table, const TNakladGenParams &Params)
    : FDM(dm), FTable(Table), P(Params)
{
    // The default seams keep the documents in FOwnOut and FOwnIn through unique_ptr, so growth of
    // the vectors does not move them and the raw pointers in Sales, Transfers and Incomings stay
    // valid until this object is destroyed. NoDialog is set before the document is handed out.
    CreateOut = [this] {
        FOwnOut.push_back(std::make_unique<OutInvoiceDocument>(FDM));
        FOwnOut.back()->NoDialog = true;
        return FOwnOut.back().get();
    };
    CreateIn = [this] {
        FOwnIn.push_back(std::make_unique<InInvoiceDocument>(FDM));
        FOwnIn.back()->NoDialog = true;
        return FOwnIn.back().get();
    };
    SaveOut = [](OutInvoiceDocument &d) { return OutInvoiceSaver(d).SaveInvoice(); };
    SaveIn = [](InInvoiceDocument &d) { return InInvoiceSaver(d).Save(); };
}

// Defined here and not in the header, because the unique_ptr members need the complete document
// and CheckReads types to delete them.
TNakladFromKartGeneration::~TNakladFromKartGeneration() = default;

void TNakladFromKartGeneration::hold(OutInvoiceDocument &d)
{
    // The rows' calculated columns (their balances) are worked out once the rows are in, when
    // the totals are shown, not on every append and post.
    d.DisableCalcFields();
    d.TaThis.DisableControls();
    ++d.FDisableID_GoodsOnChange;
    d.SetAutoShowSumma(false);
}

// Totals are switched on last, when calculated columns and controls work again.
void TNakladFromKartGeneration::release(OutInvoiceDocument &d)
{
    --d.FDisableID_GoodsOnChange;
    d.EnableCalcFields();
    d.TaThis.EnableControls();
    d.SetAutoShowSumma(true);
}

// Returns an opened document that is not yet held. The storage, partner and reason are set before
// NewOpen, so it can use them, and again after it, so they hold whatever NewOpen put there.
OutInvoiceDocument *TNakladFromKartGeneration::newOut(qint64 storage, bool transfer)
{
    OutInvoiceDocument *d = CreateOut();
    d->IDStorage = storage;
    if (!transfer) {
        d->IDOrg = P.Org;
        d->IDConsignee = P.Consignee;
        d->IDDocReason = P.Reason;
    } else {
        d->IDOrg = P.PrimaryStorage;
        d->IDDocReason = P.ReasonOut;
        // The markup applies only when the outgoing reason is neither a return nor a transfer; Run
        // uses the same condition for the percent it gives addRow.
        if (!FDM->RefLookups().Reasons.IsReturnOrTransfer(P.ReasonOut))
            d->ActiveInvoicePercent = P.Percent;
    }
    d->DateDoc = d->Today ? d->Today() : DateTime(0);
    // The exception is caught in Run. Its current pointer is null at this moment, so the handler
    // does not release a document that was never held.
    if (!d->NewOpen() || !d->TaThis.Active())
        throw Exception(S(kNotOpened));
    d->IDStorage = storage;
    if (!transfer) {
        d->IDOrg = P.Org;
        d->IDConsignee = P.Consignee;
        d->IDDocReason = P.Reason;
        auto addName = [d](qint64 id, const QString &name) {
            // Only a partner without an id adds its name. With both ids 0, an empty NameOrg and
            // names "A" and "B", the result is "A / B".
            if (id == 0 && !name.isEmpty())
                d->NameOrg = d->NameOrg.isEmpty() ? name : d->NameOrg + QStringLiteral(" / ") + name;
        };
        addName(P.Org, P.OrgName);
        addName(P.Consignee, P.ConsigneeName);
    } else {
        d->IDOrg = P.PrimaryStorage;
        d->IDDocReason = P.ReasonOut;
        d->DisableP2p = FDM->RefLookups().Reasons.IsReturnOrTransfer(P.ReasonOut);
    }
    return d;
}

// Takes a held document. Handlers and controls are back before the reason change is processed, and
// the document is marked changed and listed in Sales before ShowOut gets it.
void TNakladFromKartGeneration::closeOff(OutInvoiceDocument &d)
{
    release(d);
    if (ShowSumma)
        ShowSumma();
    d.OnDocReasonChanged();
    d.SetDocIsChanged(true);
    Sales << &d;
    if (ShowOut)
        ShowOut(d);
}

// Returns true only when a row was added, which is what Run counts against RowLimit. Records with
// no positive quantity, without a lot, of another storage or with a vanished lot are passed over
// silently.
bool TNakladFromKartGeneration::addRow(OutInvoiceDocument &d, DataSet &rec, double percent)
{
    const TRational q = NakladChosen(rec);
    if (!(q > MakeRational(0, 1)))
        return false;
    const qint64 lot = rf(rec, "ID_IN_INVOICES_ROWS")->AsLargeInt();
    // The list may hold lots of several storages; each pass picks out those of its own document's
    // storage.
    if (lot == 0 || rf(rec, "ID_STORAGE")->AsLargeInt() != d.IDStorage)
        return false;
    // Created at the first chosen lot and reused by later rows and passes, so a run with nothing
    // chosen opens no reads.
    if (!FReads)
        FReads = std::make_unique<docsave::CheckReads>(d.DB());
    const LotRow l = readLot(*FReads, lot);
    if (!l.found)
        return false;
    MemDataSet &t = d.TaThis;
    t.Append();
    rf(t, "ID_GOODS")->SetValue(rf(rec, "ID_GOODS")->Value());
    Currency price = l.priceOut.isNull() ? Currency() : l.priceOut.toCurrency();
    // The marked-up price is rounded to two decimals: 33.33 with 5 percent is 34.9965 and becomes
    // 35.00. Without a percent the lot's price is taken unrounded, and a null price counts as
    // zero.
    if (percent != 0)
        price = zvRoundToCurrency(Currency::fromDouble(price.toDouble() * (1 + percent / 100)), -2);
    rf(t, "PRICE")->SetAsCurrency(price);
    rf(t, "ID_CARDS")->SetValue(rf(rec, "ID_CARDS")->Value());
    // The quantity is a fraction kept in two columns, so a part of a package such as 5/2 is stored
    // without rounding.
    rf(t, "QUANTITY")->SetAsLargeInt(q.Numerator);
    rf(t, "QUANTITY_DNMR")->SetValue(RationalDenominatorToVar(q));
    rf(t, "PLACE_CAP")->SetValue(l.placeCap);
    rf(t, "PLACE_CAP1")->SetValue(l.placeCap1);
    rf(t, "NDS")->SetValue(l.ndsOut);
    rf(t, "ID_IN_INVOICES_ROWS")->SetAsLargeInt(lot);
    rf(t, "NAME")->SetValue(rf(rec, "NAME")->Value());
    // The row has to be posted before addMarks, which edits it as the current row and reads its
    // IDPRIMARY.
    t.Post();
    if (P.IncludeMarks && rf(rec, "MARKS_COUNT")->AsInteger() > 0)
        addMarks(d, rec);
    return true;
}

// Works on the current row of TaThis, the one addRow has just posted. Marks are taken in id order,
// so the earliest free ones go first.
void TNakladFromKartGeneration::addMarks(OutInvoiceDocument &d, DataSet &rec)
{
    const qint64 lot = rf(rec, "ID_IN_INVOICES_ROWS")->AsLargeInt();
    MemDataSet marks;
    uib::UIBReadQueryDB(&marks,
                        QStringLiteral("select barcode, boxnumber, sgtin from in_invoices_marks "
                                       "where id_in_invoices_rows = :id_in_invoices_rows order by id"),
                        {Variant(lot)}, d.DB());
    QList<fb::VarArr> free;
    for (marks.First(); !marks.Eof(); marks.Next()) {
        const fb::VarArr m = {rf(marks, "BARCODE")->Value(), rf(marks, "BOXNUMBER")->Value(), rf(marks, "SGTIN")->Value()};
        if (FDM->Marks().MarkStatus(lot, m[0].toString(), mtMark, false).Status == mrsReady)
            free << m;
    }
    MemDataSet &t = d.TaThis;
    const TRational q = NakladChosen(rec);
    if (q > RationalInit(free.size())) {
        CreateHintW(QStringLiteral("Товар %1 отгружен не в полном объеме, так как некоторые марки уже в расходе")
                        .arg(rf(rec, "NAME")->AsString()));
        t.Edit();
        rf(t, "QUANTITY")->SetAsLargeInt(free.size());
        // The lowered quantity is a whole number of marks, so the old denominator must go: 5/2
        // chosen with 2 free marks becomes 2, and a denominator left in place would make it 2/2.
        rf(t, "QUANTITY_DNMR")->Clear();
        t.Post();
    }
    // A mark stands for a whole package: a row never carries more marks than the packages it
    // takes (the row's own scan refuses that too), so a part of a package takes one mark.
    const qint64 den = q.Denominator > 0 ? q.Denominator : 1;
    // Rounds the fraction up: 5/2 gives 2 + 1 = 3 marks, 4/2 gives 2. After a shortage this still
    // uses the chosen quantity, which is above the number of free marks, so nothing is cut off.
    const qsizetype wanted = q.Numerator / den + (q.Numerator % den ? 1 : 0);
    if (free.size() > wanted)
        free.resize(wanted);
    // IDPRIMARY ties the entries in CDSMarks to their invoice row.
    const qint64 primary = rf(t, "IDPRIMARY")->AsLargeInt();
    MemDataSet &cm = d.CDSMarks;
    for (const fb::VarArr &m : free) {
        cm.Append();
        rf(cm, "IDPRIMARY")->SetAsLargeInt(primary);
        rf(cm, "BARCODE")->SetValue(m[0]);
        rf(cm, "BOXNUMBER")->SetValue(m[1]);
        rf(cm, "SGTIN")->SetValue(m[2]);
        cm.Post();
    }
    t.Edit();
    rf(t, "MARKS_COUNT")->SetAsInteger(free.size());
    t.Post();
}

// Takes a released transfer. False means that nothing from this storage reached the main sale,
// since rows are copied only after both saves succeeded.
bool TNakladFromKartGeneration::gather(OutInvoiceDocument &transfer, OutInvoiceDocument &main)
{
    TMyWait wait(S(kGathering));
    Transfers << &transfer;
    transfer.SetDocIsChanged(true);
    if (!SaveOut(transfer) || transfer.ActiveID() == 0)
        return false;   // the transfer's own refusal was shown; nothing more from this storage
    InInvoiceDocument *in = nullptr;
    bool inSaved = false;
    {
        KeepTransferChoices keep;
        const bool wasDisabled = transfer.DisableP2p;
        // newOut may have set this flag for a return or transfer reason; it is cleared for the
        // generation and put back after it.
        transfer.DisableP2p = false;
        TTransferGeneration g(transfer);
        // Answers the generation's question in place of the user: save the incoming invoice, but
        // do not close it. Closing waits until its rows have been copied below.
        g.Confirm = [](bool, bool &save, bool &close) {
            save = true;
            close = false;
            return true;
        };
        const qint64 source = transfer.IDStorage;
        g.PostAgent = [this, source](qint64 &kto, qint64 &komu, qint64 &osn) {
            // An empty supplier falls back to the storage the goods leave, and an empty incoming
            // reason to the outgoing one.
            kto = P.Supplier != 0 ? P.Supplier : source;
            komu = P.PrimaryStorage;
            osn = P.ReasonIn != 0 ? P.ReasonIn : P.ReasonOut;
            return true;
        };
        g.CreateTarget = [this] { return CreateIn(); };
        g.SaveTarget = [&inSaved, this](InInvoiceDocument &d) {
            inSaved = SaveIn(d) && d.ActiveID() != 0;
            return inSaved;
        };
        const bool ran = g.Run(true);
        transfer.DisableP2p = wasDisabled;
        in = g.Target();
        // Listed even when its save was refused, so Incomings can hold a document that contributed
        // nothing to the sale.
        if (in)
            Incomings << in;
        if (!ran || !in || !inSaved)
            return false;
    }
    wait.SetText(S(kIntoMain));
    MemDataSet &r = in->TaThis;
    MemDataSet &t = main.TaThis;
    for (r.First(); !r.Eof(); r.Next()) {
        t.Append();
        rf(t, "ID_GOODS")->SetValue(rf(r, "ID_GOODS")->Value());
        // The sale takes the outgoing price and VAT of the new incoming rows, and the ID of such a
        // row becomes the sale's lot. The main sale thus draws on stock at the gathering storage,
        // not on the original lots.
        rf(t, "PRICE")->SetValue(rf(r, "PRICE_OUT")->Value());
        for (const char *n : {"ID_CARDS", "QUANTITY", "QUANTITY_DNMR", "PLACE_CAP", "PLACE_CAP1", "NAME"})
            rf(t, n)->SetValue(rf(r, n)->Value());
        rf(t, "ID_IN_INVOICES_ROWS")->SetValue(rf(r, "ID")->Value());
        rf(t, "NDS")->SetValue(rf(r, "NDS_OUT")->Value());
        t.Post();
    }
    if (P.CloseInvoices) {
        if (CloseIn)
            CloseIn(*in);
        if (CloseOut)
            CloseOut(transfer);
    }
    return true;
}

bool TNakladFromKartGeneration::Run(const QList<qint64> &Storages)
{
    // With no storages the run counts as successful, but shows no message and leaves the chosen
    // quantities alone.
    if (Storages.isEmpty())
        return true;
    std::unique_ptr<TMyWait> wait = std::make_unique<TMyWait>(S(kSaving));
    // FReads is a member and would outlive the run; this guard ends it on normal return and on
    // error alike.
    struct EndReads
    {
        std::unique_ptr<docsave::CheckReads> &reads;
        ~EndReads() { reads.reset(); }
    } endReads{FReads};
    OutInvoiceDocument *main = nullptr, *current = nullptr;
    try {
        for (int pass = 0; pass < Storages.size(); ++pass) {
            const qint64 storage = Storages[pass];
            const bool transfer = !P.Variant1 && pass > 0;
            const double percent = transfer && !FDM->RefLookups().Reasons.IsReturnOrTransfer(P.ReasonOut) ? P.Percent : 0;
            MemDataSet c;
            // The walk uses its own cursor, so the position in the user's list stays put; the
            // index is copied to keep the same row order.
            c.CloneCursor(FTable);
            c.Open();
            c.SetIndexFieldNames(FTable.IndexFieldNames());
            c.First();
            const int count = c.RecordCount();
            wait->SetProgressBounds(0, 100);
            wait->ShowProgress();
            int rows = 0;
            current = newOut(storage, transfer);
            if (!P.Variant1 && pass == 0)
                main = current;
            hold(*current);
            while (!c.Eof()) {
                if (addRow(*current, c, percent))
                    ++rows;
                wait->SetProgressBarPos(count ? c.RecNo() * 100 / count : 0);
                c.Next();
                // With a limit of 2 and five chosen records in a row the invoices get 2, 2 and 1
                // rows. If the limit is reached on the last record, no further invoice is opened.
                if (P.Variant1 && RowLimit > 0 && rows >= RowLimit) {
                    rows = 0;
                    if (!c.Eof()) {
                        OutInvoiceDocument *done = current;
                        // Cleared before closeOff, which releases the document itself; otherwise
                        // an exception there or in newOut would make the handler release it again.
                        current = nullptr;
                        closeOff(*done);
                        current = newOut(storage, false);
                        hold(*current);
                    }
                }
            }
            OutInvoiceDocument *done = current;
            current = nullptr;
            // main is null in the first variant, so this branch is taken only for the gathering
            // storage's own pass. That document is kept back because later passes still add rows
            // to it.
            if (done == main) {
                release(*done);
            } else if (transfer) {
                release(*done);
                // The result is not needed: a refused storage adds nothing, and the run goes on
                // with the next one.
                gather(*done, *main);
            } else {
                closeOff(*done);
            }
        }
        if (main) {
            // closeOff releases the document once more: hold what it lets go.
            main->DisableCalcFields();
            main->TaThis.DisableControls();
            closeOff(*main);
        }
    } catch (const Exception &e) {
        // current is non-null only while its document is held and not yet passed on, so a document
        // already released is left alone.
        if (current)
            release(*current);
        wait.reset();
        CreateHintE(e.message());
        return false;
    }
    wait.reset();
    CreateHintI(S(kCreated));
    // Reached only after a run without errors; after a failure the chosen quantities stay, so the
    // user can try again.
    for (FTable.First(); !FTable.Eof(); FTable.Next())
        if (!rf(FTable, "TH_QUANTITY")->IsNull() && rf(FTable, "TH_QUANTITY")->AsLargeInt() != 0) {
            FTable.Edit();
            rf(FTable, "TH_QUANTITY")->SetAsLargeInt(0);
            FTable.Post();
        }
    FTable.First();
    if (ShowSumma)
        ShowSumma();
    return true;
}
