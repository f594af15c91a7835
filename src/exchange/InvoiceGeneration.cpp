#include "InvoiceGeneration.h"

#include "AppIniFile.h"
#include "DM.h"
#include "StockService.h"
#include "RefLookups.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "ImportDataset.h"
#include "ImportInvoice.h"
#include "ImportRegistration.h"
#include "InInvoiceDocument.h"
#include "MDLPMarkCodes.h"
#include "MyDBIniFile.h"
#include "PreparedSQL.h"
#include "Rational.h"
#include "Rounding.h"
#include "UibHelpers.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

const QString kGenerationSettings = QStringLiteral("TImportNakladForm");
const QString kAlreadyGenerated = QStringLiteral("Документ от этого поставщика с данными номером и датой уже генерировался.");
const QString kGenerated = QStringLiteral(
    "select count(*) from import_invoices a join in_invoices b on a.id = b.id_import_invoices "
    "where a.id_orgs = :id_org and a.date_doc = :date_doc and a.number_doc = :number_doc");
const QString kOrgById = QStringLiteral("select id from orgs where id = :id");
const QString kReceived = QStringLiteral(
    "select count(*) from in_invoices where id_orgs = :id_org and number_doc_orgs = :number and date_doc_orgs = :date_doc");
const QString kOrgByCode = QStringLiteral("select id from orgs where code = :code or code1 = :code1");
const QString kOrgByName = QStringLiteral(
    "select id from orgs where upper(name) = upper(:name) or name_norm = (select result from get_normalize_name_org(:name))");
const QString kConsignorByCode = QStringLiteral(
    "select id from orgs where (code = :code or code1 = :code1) and id_parent_org = :id");
// The goods of a row: whether it exists, its VAT rate and its producer, read once per row.
const QString kGoods = QStringLiteral("select id, nds, id_producers from goods where id = :id");
const QString kUpdateMnn = QStringLiteral("update goods set mnn = :mnn where id = :id and mnn is distinct from :mnn");
const QString kBadSeries = QStringLiteral("select * from find_in_bad_series(:id_goods,:id_producer,:seria,:name,:barcode,:gtin)");
const QString kPriceByAltGroups = QStringLiteral("Расценить товар в накладной по альт.группам (вариант 1)?");

Variant IdOrNull(const Field *f) { return f->IsNull() || f->AsLargeInt() == 0 ? Variant::null() : Variant(f->AsLargeInt()); }

// Import fields the generic copy leaves to the rules of their own.
const char *const kNotCopied[] = {"ID_GOODS", "PRICE", "PRICE_OUT", "PRICE_WO_NDS", "PRICE_W_NDS", "NAME", "PRICE_FIRST",
                                  "BARCODE", "ID", "NDS_OUT", "NDS", "PERCENT_FIRST", "PRICE_REGISTRY", "QUANTITY",
                                  "marks_count", "QUANTITY_REFUSED"};
// Document row fields a duplicated row does not take over.
const char *const kNotDuplicated[] = {"ID", "IDPRIMARY", "BarCode", "GTIN", "ID_CARDS"};

bool InList(const QString &name, const char *const *list, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (name.compare(QLatin1String(list[i]), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

DateTime HeaderDate(const StringList &h, const char *key)
{
    DateTime d = 0;
    if (!TryStrToDate(h.Values(QString::fromUtf8(key)).trimmed(), d))
        return 0;
    return d;
}

bool Empty(const Field *f) { return f->IsNull() || (f->IsStringField() && f->AsString().isEmpty()); }
double Num(const Field *f) { return f->IsNull() ? 0.0 : f->AsFloat(); }
double Round4(double v) { return zvRoundTo(v, -4); }

// A dataset's fields by name, each name looked up once (by the address of its literal) and
// kept for the run: the rows touch some forty fields each.
class FieldCache
{
public:
    explicit FieldCache(const DataSet &ds) : FDataSet(ds) {}
    Field *operator()(const char *name)
    {
        if (auto it = FFields.find(name); it != FFields.end())
            return it->second;
        Field *f = FDataSet.FieldByName(QLatin1String(name));
        FFields.emplace(name, f);
        return f;
    }

private:
    const DataSet &FDataSet;
    std::unordered_map<const char *, Field *> FFields;
};


// Appends the marks of the generated rows. While the marks dataset logs no changes and has no
// insert, post or calculation handlers and no required field, a mark goes straight into its
// store as a packed row: what Append and Post would store, each value converted (and a too long
// one refused) as its field converts it, without an edit buffer per mark — an import brings
// tens of thousands. The view is rebuilt when the caller sets the index again.
class MarkAppender
{
public:
    explicit MarkAppender(MemDataSet &marks) : FMarks(marks)
    {
        static const char *const names[] = {"IDPRIMARY", "BARCODE", "SGTIN", "BOXNUMBER"};
        FPacked = !marks.LogChanges() && !marks.BeforeInsert && !marks.AfterInsert && !marks.OnNewRecord
                  && !marks.BeforePost && !marks.AfterPost && !marks.OnCalcFields;
        for (const Field *f : marks.FieldList())
            FPacked = FPacked && !f->Required;
        FCount = marks.GetFieldDefs().Count();
        for (size_t i = 0; i < std::size(names); ++i) {
            FFields[i] = marks.FieldByName(QLatin1String(names[i]));
            FSlots[i] = marks.GetFieldDefs().IndexOf(QLatin1String(names[i]));
            FPacked = FPacked && FSlots[i] >= 0;
        }
        FRow.begin(FCount);
    }
    void Add(qint64 primary, const QString &barcode, const QString &sgtin, const QString &box)
    {
        auto text = [](const QString &v) { return v.isEmpty() ? Variant::null() : Variant(v); };
        const Variant values[] = {Variant(primary), text(barcode), text(sgtin), text(box)};
        if (!FPacked) {
            FMarks.Append();
            for (size_t i = 0; i < std::size(values); ++i)
                FFields[i]->SetValue(values[i]);
            FMarks.Post();
            return;
        }
        for (size_t i = 0; i < std::size(values); ++i)
            FRow.setVariant(FSlots[i], FFields[i]->Coerce(values[i]));
        FMarks.AppendPackedRow(FRow.finish()); // finish starts the next row empty
    }

private:
    MemDataSet &FMarks;
    std::array<Field *, 4> FFields{};
    std::array<int, 4> FSlots{};
    int FCount = 0;
    bool FPacked = false;
    PackedRowBuilder FRow;
};
} // namespace

std::function<void(const QString &, qint64, qint64)> TInvoiceGeneration::CheckDuplicateNumberDoc;

int NDSRateFromValue(double Value)
{
    if (Value > 0 && Value < 1)
        Value *= 100;
    // Half to even, as the program's banker's rounding.
    const double r = std::nearbyint(Value);
    if (std::fabs(r) > 2147483647.0)
        throw ERangeError(QStringLiteral("Ставка НДС вне допустимого диапазона"));
    return std::abs(int(r));
}

bool CheckGeneratedDocsFromJournal(TDM *dm, const StringList &Header)
{
    QString org = Header.Values(QStringLiteral("Склад №")).trimmed();
    if (org.isEmpty())
        org = Header.Values(QStringLiteral("Поставщик №")).trimmed();
    const qint64 idOrg = StrToInt64Def(org, 0);
    QString number = Header.Values(QStringLiteral("№")).trimmed();
    if (number.isEmpty())
        number = Header.Values(QStringLiteral("КОД ДОКУМ.")).trimmed();
    const DateTime date = HeaderDate(Header, "ДАТА");
    if (idOrg == 0 || number.isEmpty() || date == 0)
        return true;
    return uib::UIBQueryValueDB(kGenerated, {Variant(idOrg), Variant::fromDateTime(date), Variant(number)}, dm->GetDB())
               .toInt64() == 0;
}

namespace {

// The supplier the header names (the generation's step for the supplier): the number in
// "Склад №" or "Поставщик №" when it is one of ours, else the code of "Поставщик АЛЬТ.КОД" or
// "Склад АЛЬТ.КОД", else the name of "Поставщик наименование" or "Склад наименование"; 0 when
// none is found.
qint64 HeaderSupplier(const StringList &h, const std::function<qint64(const QString &, const fb::VarArr &)> &idOf)
{
    auto either = [&](const char *first, const char *second) {
        const QString v = h.Values(QString::fromUtf8(first)).trimmed();
        return v.isEmpty() ? h.Values(QString::fromUtf8(second)).trimmed() : v;
    };
    if (const QString number = either("Склад №", "Поставщик №"); !number.isEmpty())
        if (const qint64 id = StrToInt64Def(number, 0); id != 0) // IDs are 64-bit
            if (const qint64 found = idOf(kOrgById, {Variant(id)}); found != 0)
                return found;
    if (const QString code = either("Поставщик АЛЬТ.КОД", "Склад АЛЬТ.КОД"); !code.isEmpty())
        if (const qint64 found = idOf(kOrgByCode, {Variant(code), Variant(code)}); found != 0)
            return found;
    if (const QString name = either("Поставщик наименование", "Склад наименование"); !name.isEmpty())
        return idOf(kOrgByName, {Variant(name)});
    return 0;
}

// The supplier's invoice number as the generation puts it into the document.
QString HeaderNumber(const StringList &h)
{
    QString docNumber = h.Values(QStringLiteral("№"));
    const QString docCode = h.Values(QStringLiteral("КОД ДОКУМ."));
    if (!docCode.isEmpty()) {
        if (docNumber.isEmpty())
            docNumber = docCode;
        else if (docNumber != docCode)
            docNumber += QStringLiteral(" (") + docCode + QLatin1Char(')');
    }
    return docNumber;
}

} // namespace

bool CheckReceivedBefore(TDM *dm, const StringList &Header)
{
    const QString number = HeaderNumber(Header);
    const DateTime date = HeaderDate(Header, "ДАТА");
    if (number.isEmpty() || date == 0)
        return true;
    const qint64 supplier = HeaderSupplier(Header, [dm](const QString &sql, const fb::VarArr &params) {
        const Variant v = uib::UIBQueryValueDB(sql, params, dm->GetDB());
        return v.isNullOrEmpty() ? qint64(0) : v.toInt64();
    });
    if (supplier == 0)
        return true;
    return uib::UIBQueryValueDB(kReceived, {Variant(supplier), Variant(number), Variant::fromDateTime(date)}, dm->GetDB())
               .toInt64() == 0;
}

TInvoiceGeneration::TInvoiceGeneration(TImportInvoice &import) : FImport(import) {}

bool TInvoiceGeneration::SpButtonImportRegisterClick(InInvoiceDocument *doc)
{
    TImportInvoice &imp = FImport;
    TDM *dm = imp.DM();
    fb::Database *db = dm->GetDB();
    const StringList &h = imp.FHeader;
    // Every lookup is prepared once for the whole run, in one read transaction.
    uib::TUIBPreparedQ prepared(nullptr, db);
    auto value = [&](const QString &sql, const fb::VarArr &params) {
        fb::Statement *q = prepared.Get(sql);
        for (size_t i = 0; i < params.size(); ++i)
            q->SetParam(int(i), params[i]);
        q->Execute();
        const Variant v = q->HasRow() ? q->Value(0) : Variant::null();
        q->closeCursor();
        return v;
    };
    // The ID a lookup finds, 0 when it finds none.
    auto idOf = [&](const QString &sql, const fb::VarArr &params) {
        const Variant v = value(sql, params);
        return v.isNull() || v.isEmpty() ? qint64(0) : v.toInt64();
    };
    RowErrors.clear();

    // 1. Already generated from this supplier's number and date? A packet read straight
    // from its file left no register entry: a saved receipt of the same supplier, number and
    // date says it came before.
    if (!CheckGeneratedDocsFromJournal(dm, h) || !CheckReceivedBefore(dm, h)) {
        if (imp.FNoDialog)
            throw Exception(kAlreadyGenerated);
        if (GetConfirm(kAlreadyGenerated + QStringLiteral("\r\nПродолжить?")) != 1)
            return false;
    }
    if (!doc)
        doc = imp.InInvoiceForm();
    if (!doc)
        throw Exception(QStringLiteral("Не указана приходная накладная для импорта"));
    // Whatever became of the document, its window shows it as it is now.
    struct ShowAgain
    {
        InInvoiceDocument *d;
        ~ShowAgain()
        {
            if (!d->OnShowAgain)
                return;
            try {
                d->OnShowAgain();
            } catch (const Exception &) {
            }
        }
    } showAgain{doc};

    // 3. Storage.
    TMyDBIniFile *ini = dm->Ini();
    qint64 storage = imp.IDStorage;
    if (GetAppIniFile()->UseOnlyCurrentStorage()
        || (storage == 0 && ini->ReadBool(kGenerationSettings, QStringLiteral("ImportInvoiceUseDefaultStorage"), false)))
        storage = GetAppIniFile()->CurrentStorage();
    if (storage == 0) {
        if (imp.FNoDialog)
            throw Exception(QStringLiteral("Не указан склад"));
        auto either = [&](const char *first, const char *second) {
            const QString v = h.Values(QString::fromUtf8(first));
            return v.isEmpty() ? h.Values(QString::fromUtf8(second)) : v;
        };
        storage = dm->RefLookups().Orgs.SelectOrg(atStorage, either("ГРУЗОПОЛУЧАТЕЛЬ НАИМЕНОВАНИЕ", "КОНТРАГЕНТ НАИМЕНОВАНИЕ"),
                                StrToInt64Def(either("ГРУЗОПОЛУЧАТЕЛЬ №", "КОНТРАГЕНТ №").trimmed(), 0),
                                either("ГРУЗОПОЛУЧАТЕЛЬ ИНН", "КОНТРАГЕНТ ИНН"), QStringLiteral("Укажите склад для накладной"));
        if (storage == 0)
            return false;
    }
    // 5. The wait window over the import window, up until the end of the rows; its controls
    // are disabled meanwhile.
    auto wait = std::make_unique<TMyWait>(QStringLiteral("Идет импорт накладной"), imp.WaitParent, imp.WaitParent, false, true);
    const bool checkMnn = ini->ReadBool(kGenerationSettings, QStringLiteral("ImportInvoiceCheckMNN"), false);
    const bool autoGoodsDivide = ini->ReadBool(kGenerationSettings, QStringLiteral("ImportInvoiceAutoGoodsDivide"), false);
    const bool isNdsOut = ini->IsNDSOut();
    const bool checkFactura = ini->ImportInvoiceCheckFacturaNumber();
    const double equalCensPercent = ini->EqualCensPercent();
    const bool scanBadSeries = ini->AutoScanBadSeries();

    // 6. Automatic registration of the missing codes first.
    if (imp.CheckAddNamesAuto)
        NNewCodesClick(imp);

    // 7. The document: one of another storage is closed (releasing its import lock) before
    // this entry's lock is taken, and a new one is started only once the lock is held, so a
    // refused lock leaves the document as it was.
    if (doc->IsOpened() && doc->IDStorage != storage)
        if (!doc->CloseInvoice(false))
            return false;

    // 8. The import lock.
    const qint64 previousImport = doc->IDImportInvoice;
    doc->IDImportInvoice = imp.FIDImportInvoice;
    if (doc->IDImportInvoice != 0) {
        try {
            doc->LockImportInvoice();
        } catch (const Exception &e) {
            doc->IDImportInvoice = previousImport;
            if (imp.FNoDialog)
                throw;
            CreateHintE(e.message(), QStringLiteral("Ошибка блокировки накладной для импорта"));
            return false;
        }
    }
    if (!doc->IsOpened()) {
        doc->IDStorage = storage;
        if (!doc->NewInvoice())
            return false;
        doc->IDImportInvoice = imp.FIDImportInvoice;
    }
    if (!doc->TaThis.Active())
        return false;

    MemDataSet &rows = doc->TaThis;
    MemDataSet &t = imp.Table;
    doc->DisableCalcFields();
    rows.DisableControls();
    t.DisableControls();
    const bool autoSumma = doc->AutoShowSumma();
    doc->SetAutoShowSumma(false);
    // The marks are appended in row order; their index is set again once at the end rather
    // than re-sorted on every post.
    const QString marksIndex = doc->CDSMarks.IndexFieldNames();
    doc->CDSMarks.SetIndexFieldNames(QString());
    auto restore = [&] {
        doc->CDSMarks.SetIndexFieldNames(marksIndex);
        t.EnableControls();
        rows.EnableControls();
        doc->EnableCalcFields();
        // The totals are worked out once: switching automatic totals back on shows them.
        doc->SetAutoShowSumma(autoSumma);
        if (!autoSumma)
            doc->ShowSummary();
    };
    try {
        if (rows.State() != dsBrowse)
            rows.Cancel();
        while (!rows.IsEmpty()) {
            rows.First();
            rows.Delete();
        }
        bool supplierWithoutNds = false;
        // 11. Header.
        if (h.Count() > 0) {
            qint64 supplier = HeaderSupplier(h, idOf);
            // A supplier we do not know by the packet is asked, searched by its name; none
            // chosen leaves the supplier field empty for the user.
            if (supplier == 0 && !imp.FNoDialog) {
                QString name = h.Values(QStringLiteral("Поставщик наименование")).trimmed();
                if (name.isEmpty())
                    name = h.Values(QStringLiteral("Склад наименование")).trimmed();
                supplier = dm->RefLookups().Orgs.SelectOrg(atInOrg, name, 0, QString(), QStringLiteral("Укажите поставщика накладной"));
            }
            if (supplier != 0) {
                doc->SupplierChosen(supplier);
                doc->IDOrg = supplier;
                supplierWithoutNds = dm->Stock().IsWithoutNDS(supplier, false);
                qint64 consignor = 0;
                const qint64 storeId = StrToInt64Def(h.Values(QStringLiteral("Склад №")).trimmed(), 0);
                if (storeId != 0)
                    consignor = idOf(kOrgById, {Variant(storeId)});
                const QString storeCode = h.Values(QStringLiteral("Склад АЛЬТ.КОД")).trimmed();
                if (consignor == 0 && !storeCode.isEmpty())
                    consignor = idOf(kConsignorByCode, {Variant(storeCode), Variant(storeCode), Variant(supplier)});
                const QString storeName = h.Values(QStringLiteral("Склад наименование")).trimmed();
                if (consignor == 0 && !storeName.isEmpty())
                    consignor = idOf(kOrgByName, {Variant(storeName)});
                if (consignor != 0 && consignor != supplier) {
                    doc->ConsignorChosen(consignor);
                    doc->IDConsignor = consignor;
                }
            }
            const QString docNumber = HeaderNumber(h);
            if (!docNumber.isEmpty())
                doc->NumberDocOrgs = docNumber;
            if (const DateTime d = HeaderDate(h, "ДАТА"); d != 0) {
                doc->DateDocOrgs = d;
                if (checkFactura)
                    doc->DateFactOrgs = d;
            }
            if (const DateTime d = HeaderDate(h, "СРОК ОПЛАТЫ"); d != 0)
                doc->PayDeadline = d;
            const QString factura = h.Values(QStringLiteral("СЧЕТ-ФАКТУРА"));
            if (!factura.isEmpty())
                doc->NumberFactOrgs = factura;
            else if (checkFactura)
                doc->NumberFactOrgs = doc->NumberDocOrgs;
            for (const auto &[key, target] : {std::pair{"Поставщик ДОП", &doc->InfoOrg}, std::pair{"КОНТРАГЕНТ ДОП", &doc->InfoStorage},
                                              std::pair{"Основание ДОП", &doc->InfoReason}, std::pair{"Заявка", &doc->InfoPreq}}) {
                const QString v = h.Values(QString::fromUtf8(key));
                if (!v.isEmpty())
                    *target = v;
            }
        }

        // 12. Rows.
        const bool storageWithoutNds = dm->Stock().IsWithoutNDS(storage, true);
        Field *fGoods = t.FieldByName(QStringLiteral("ID_GOODS"));
        Field *fName = t.FieldByName(QStringLiteral("NAME"));
        Field *fForm = t.FieldByName(QStringLiteral("Form"));
        FieldCache rf(rows), tf(t);
        MarkAppender markAppender(doc->CDSMarks);
        // The fields a duplicated row takes over, and the pairs of the generic copy by name
        // (import field, document field), in the import dataset's order.
        std::vector<Field *> duplicated;
        for (Field *f : rows.FieldList())
            if (f->Kind() == fkData && !InList(f->FieldName(), kNotDuplicated, std::size(kNotDuplicated)))
                duplicated.push_back(f);
        std::vector<std::pair<Field *, Field *>> copied;
        for (Field *src : t.FieldList()) {
            if (src->Kind() != fkData || InList(src->FieldName(), kNotCopied, std::size(kNotCopied)))
                continue;
            Field *dst = rows.FindField(src->FieldName());
            if (dst && dst->Kind() == fkData)
                copied.emplace_back(src, dst);
        }
        std::array<Field *, 10> advPrices{};
        struct GoodsRow
        {
            bool Found = false;
            Variant Nds, Producer;
        };
        // Each goods is read once per run (an invoice names the same goods on many rows).
        std::unordered_map<qint64, GoodsRow> goodsRead;
        auto goodsRow = [&](qint64 id) {
            if (auto it = goodsRead.find(id); it != goodsRead.end())
                return it->second;
            fb::Statement *q = prepared.Get(kGoods);
            q->SetParam(0, Variant(id));
            q->Execute();
            GoodsRow g;
            if (q->HasRow()) {
                g.Found = true;
                g.Nds = q->Value(1);
                g.Producer = q->Value(2);
            }
            q->closeCursor();
            goodsRead.emplace(id, g);
            return g;
        };
        // The sale rate from the producers' barcodes, asked once per barcode and default in a run
        // (the register's look-up is a statement of its own).
        std::map<std::pair<QString, int>, int> barcodeRates;
        auto barcodeNds = [&](const QString &barcode, int byDefault) {
            auto [it, added] = barcodeRates.try_emplace({barcode, byDefault}, 0);
            if (added)
                it->second = dm->Stock().GetNDSFromProducerBarcodes(barcode, byDefault);
            return it->second;
        };
        // The window completes each row from the goods, producers, certifiers and prices it
        // reads; while the rows are generated each of those is read once.
        InInvoiceDocument::TLookupScope lookups(*doc);
        qint64 previous = 0;
        int index = 0;
        const int rowCount = t.RecordCount();
        wait->ShowProgress();
        for (t.First(); !t.Eof(); t.Next(), ++index) {
            wait->SetProgressBarPos(int(qint64(index + 1) * 100 / rowCount));
            const qint64 goods = fGoods->IsNull() ? 0 : fGoods->AsLargeInt();
            const bool continuation = goods == 0 && Empty(fName) && Empty(fForm);
            GoodsRow goodsData;
            if (goods != 0)
                goodsData = goodsRow(goods);
            bool use = goodsData.Found;
            if (!use && imp.CheckDublicateStr && continuation && previous != 0)
                use = true;
            const qint64 rowGoods = goods != 0 ? goods : previous;
            const qint64 before = previous;
            previous = goods;
            if (!use)
                continue;
            // A continuation row takes the previous row's goods (found or not).
            if (goods == 0)
                goodsData = goodsRow(rowGoods);
            if (imp.CheckDublicateStr && !rows.IsEmpty() && (goods == before || continuation)) {
                std::vector<std::pair<Field *, Variant>> copy;
                copy.reserve(duplicated.size());
                for (Field *f : duplicated)
                    copy.push_back({f, f->AsVariant()});
                rows.Append();
                for (auto &[f, v] : copy)
                    f->SetValue(v);
            } else {
                rows.Append();
            }
            int nds = 0;
            try {
                if (OnFillRow)
                    OnFillRow(index);
                rf("ID_GOODS")->SetAsLargeInt(rowGoods);
                // Purchase VAT rate.
                const Variant &goodsNds = goodsData.Nds;
                nds = goodsNds.isNull() ? 0 : goodsNds.toInt();
                const double quantity = Num(tf("QUANTITY"));
                const double price = Num(tf("PRICE")), priceWo = Num(tf("PRICE_WO_NDS")), priceW = Num(tf("PRICE_W_NDS"));
                if (!Empty(tf("NDS"))) {
                    nds = NDSRateFromValue(tf("NDS")->AsFloat());
                } else if (!Empty(tf("SUMMARY_NDS")) && quantity != 0 && (price != 0 || priceWo != 0 || priceW != 0)) {
                    const double perUnit = tf("SUMMARY_NDS")->AsFloat() / quantity;
                    const double p = price != 0 && isNdsOut ? price : priceWo;
                    if (p != 0) {
                        nds = NDSRateFromValue(100 * perUnit / Round4(p));
                    } else {
                        const double pw = Round4(price != 0 && !isNdsOut ? price : priceW);
                        nds = pw != 0 && pw != perUnit ? NDSRateFromValue(100 * perUnit / (pw - perUnit)) : 0;
                    }
                }
                rf("NDS")->SetAsInteger(nds);
                // Sale VAT rate.
                int ndsOut;
                if (storageWithoutNds)
                    ndsOut = 0;
                else if (imp.CheckEqualNDS && !(supplierWithoutNds && nds == 0))
                    ndsOut = nds;
                else if (!Empty(tf("NDS_OUT")))
                    ndsOut = NDSRateFromValue(tf("NDS_OUT")->AsFloat());
                else
                    ndsOut = barcodeNds(tf("BARCODE")->AsString(), goodsNds.isNull() ? 0 : goodsNds.toInt());
                rf("NDS_OUT")->SetAsInteger(ndsOut);
                if (!Empty(tf("BARCODE")))
                    rf("BarCode")->SetAsString(tf("BARCODE")->AsString());
                // Purchase price.
                const double r = nds;
                double newPrice = 0;
                if (price != 0)
                    newPrice = price;
                else if (priceWo != 0)
                    newPrice = isNdsOut ? priceWo : priceWo * (1 + r / 100);
                else if (priceW != 0)
                    newPrice = isNdsOut ? priceW / (1 + r / 100) : priceW;
                else if (Num(tf("SUMMARY_WO_NDS")) != 0 && quantity != 0)
                    newPrice = isNdsOut ? Num(tf("SUMMARY_WO_NDS")) / quantity
                                        : Num(tf("SUMMARY_WO_NDS")) / quantity * (1 + r / 100);
                else if (Num(tf("SUMMARY")) != 0 && quantity != 0)
                    newPrice = Num(tf("SUMMARY")) / quantity;
                if (newPrice != 0)
                    rf("PRICE")->SetAsCurrency(Currency::fromDouble(Round4(newPrice)));
                if (!Empty(tf("PRICE_OUT")))
                    rf("PRICE_OUT")->SetAsCurrency(tf("PRICE_OUT")->AsCurrency());
                if (Num(tf("PRICE_REGISTRY")) != 0)
                    rf("PRICE_REGISTRY")->SetAsCurrency(tf("PRICE_REGISTRY")->AsCurrency());
                // Generic copy by name.
                for (const auto &[src, dst] : copied) {
                    if (Empty(src))
                        continue;
                    if (dst->IsDateTimeField() && src->AsFloat() == 0)
                        continue;
                    dst->SetValue(src->AsVariant());
                }
                if (!tf("marks_count")->IsNull())
                    rf("MARKS_COUNT")->SetAsInteger(tf("marks_count")->AsInteger());
                // Quantity: every quantity as a fraction, the refused part taken off.
                const TRational q = RationalFromFloat(quantity - Num(tf("QUANTITY_REFUSED")));
                if (q.Denominator > 1)
                    rf("QUANTITY_DNMR")->SetAsInteger(q.Denominator);
                else
                    rf("QUANTITY_DNMR")->SetValue(Variant::null());
                rf("QUANTITY")->SetAsLargeInt(q.Numerator);
                // Producer price.
                const double rowPrice = rf("PRICE")->IsNull() ? 0.0 : rf("PRICE")->AsFloat();
                const double percentFirst = Num(tf("PERCENT_FIRST"));
                double first = -1;
                if (Num(tf("PRICE_FIRST")) != 0)
                    first = Num(tf("PRICE_FIRST"));
                else if (!Empty(tf("PRICE_FIRST_W_NDS")))
                    first = Num(tf("PRICE_FIRST_W_NDS")) / (1 + r / 100);
                else if (!Empty(tf("PERCENT_FIRST")) && percentFirst != -100 && rowPrice != 0)
                    first = rowPrice / (1 + r / 100) / (1 + percentFirst / 100);
                else if (imp.CheckFirstCena) {
                    first = rowPrice / (1 + r / 100) * (1 + equalCensPercent / 100);
                    first = dm->Stock().GetEqualPricesFromScript(rowGoods, Currency::fromDouble(zvRoundTo(first, -2)),
                                                         Currency::fromDouble(rowPrice), nds)
                                .toDouble();
                }
                if (first >= 0)
                    rf("PRICE_FIRST")->SetAsCurrency(Currency::fromDouble(zvRoundTo(first, -2)));
            } catch (const Exception &e) {
                RowErrors << fName->AsString() + QStringLiteral(": ") + e.message();
            }
            if (Empty(tf("PRICE_OUT"))) {
                try {
                    doc->CheckCenaInPrihod(true);
                } catch (const Exception &e) {
                    RowErrors << fName->AsString() + QStringLiteral(": ") + e.message();
                }
            }
            if (rf("ID_PRODUCERS")->IsNull()) {
                if (!goodsData.Producer.isNull())
                    rf("ID_PRODUCERS")->SetValue(goodsData.Producer);
            }
            if (!Empty(tf("ADV_PRICES_IN"))) {
                rf("AdvPricesIn")->SetAsString(tf("ADV_PRICES_IN")->AsString());
            } else {
                QStringList prices;
                for (int i = 1; i <= 10; ++i) {
                    Field *&p = advPrices[size_t(i - 1)];
                    if (!p)
                        p = t.FieldByName(QStringLiteral("Adv_Price_In%1").arg(i));
                    if (Num(p) != 0)
                        prices << FormatFloat(QStringLiteral("#.00##"), p->AsFloat());
                }
                if (!prices.isEmpty())
                    rf("AdvPricesIn")->SetAsString(prices.join(QLatin1Char(';')).trimmed());
            }
            // Rejected series of the row as filled so far.
            if (scanBadSeries) {
                fb::Statement *q = prepared.Get(kBadSeries);
                q->SetParam(QStringLiteral("id_goods"), IdOrNull(rf("ID_GOODS")));
                q->SetParam(QStringLiteral("id_producer"), IdOrNull(rf("ID_PRODUCERS")));
                q->SetParam(QStringLiteral("seria"), rf("SERIA")->AsString());
                q->SetParam(QStringLiteral("name"), rf("NAME")->AsString());
                q->SetParam(QStringLiteral("barcode"), rf("BarCode")->AsString());
                q->SetParam(QStringLiteral("gtin"), rf("GTIN")->AsString());
                q->Execute();
                const int type = q->HasRow() ? q->Value(QStringLiteral("RESULT_ISBADSERIA")).toInt() : 0;
                if (type != 0) {
                    rf("type_bs")->SetAsInteger(type);
                    rf("ID_BS")->SetValue(q->Value(QStringLiteral("RESULT_ID_BAD_SERIES")));
                    rf("SERIA_BS")->SetValue(q->Value(QStringLiteral("RESULT_SERIA")));
                    rf("PARAM_BS")->SetValue(q->Value(QStringLiteral("RESULT_PARAM")));
                    rf("NAME_BSL")->SetValue(q->Value(QStringLiteral("RESULT_NAME_LETTER")));
                    rf("TYPENAME_BS")->SetValue(q->Value(QStringLiteral("RESULT_TYPENAME")));
                    rf("DATE_DOC_BSL")->SetValue(q->Value(QStringLiteral("RESULT_DATE_DOC_LETTER")));
                }
                q->closeCursor();
                if (type != 0)
                    CreateHintW(QString::number(type), QStringLiteral("Забракованные серии"), 10);
            }
            // The window completes the row from our goods (code, name, units, flags) and sums it.
            doc->SetRecord();
            doc->SetRecordSummary();
            rows.Post();
            // Marks.
            const QString marksText = tf("MARKS_BARCODES")->AsString();
            if (!marksText.trimmed().isEmpty()) {
                const qint64 primary = rf("IDPRIMARY")->AsLargeInt();
                // The lines and their parts are read as views of the text: only the values kept
                // are copied.
                const QList<QStringView> lines = QStringView(marksText).split(u"\r\n");
                for (QStringView line : lines) {
                    QString barcode, sgtin, box;
                    const QList<QStringView> parts = line.contains(importds::Delim) ? line.split(importds::Delim) : QList<QStringView>{line};
                    for (QStringView part : parts) {
                        // Only the beginning is compared with the tags: the upper case of a
                        // text begins with the upper case of its first characters.
                        const QStringView trimmed = part.trimmed();
                        const QString upper = trimmed.left(importds::SgtinTag.size()).toString().toUpper();
                        if (upper.startsWith(importds::SgtinTag))
                            sgtin = trimmed.mid(importds::SgtinTag.size()).trimmed().toString();
                        else if (upper.startsWith(importds::SsccTag))
                            box = trimmed.mid(importds::SsccTag.size()).trimmed().toString();
                        else
                            barcode = part.toString();
                    }
                    if (!barcode.isEmpty() && sgtin.isEmpty() && box.isEmpty()) {
                        box = MDLPExtractSSCC(barcode);
                        if (box.isEmpty()) {
                            QString gtin, serial, batch, expiry;
                            if (MDLPDecodeMarkMed(barcode, gtin, serial, batch, expiry) && !gtin.isEmpty()
                                && !serial.isEmpty())
                                sgtin = gtin + serial;
                        }
                    }
                    markAppender.Add(primary, barcode, sgtin, box);
                }
                // The copy above has usually set the count already; the row is edited only when
                // it differs.
                Field *count = rf("MARKS_COUNT");
                if (count->IsNull() || count->AsInteger() != int(lines.size())) {
                    rows.Edit();
                    count->SetAsInteger(int(lines.size()));
                    rows.Post();
                }
            }
            if (checkMnn && !tf("MNN")->AsString().trimmed().isEmpty()) {
                uib::UIBExecSQL(kUpdateMnn, {Variant(tf("MNN")->AsString().trimmed()), Variant(rowGoods)}, db);
                // The goods' next row takes the substance name as it is stored now.
                lookups.ForgetGoods(rowGoods);
            }
        }
        // 17. The goods division of the document, as its button runs it (with its own alert).
        if (autoGoodsDivide && doc->CanEditInvoiceBody)
            doc->GoodsDivide();
        doc->SetDocIsChanged(true);
        QString text = QStringLiteral("Процедура формирования накладной завершена");
        if (!RowErrors.isEmpty()) {
            text += QStringLiteral("\r\nОшибки при заполнении строк: ") + QString::number(RowErrors.size());
            for (int i = 0; i < RowErrors.size() && i < 10; ++i)
                text += QStringLiteral("\r\n") + RowErrors[i];
        }
        CreateHint(text, QStringLiteral("Генерация накладной"), 3, mtCustom);
    } catch (...) {
        // A row or a mark left half-filled is dropped (setting the marks' index back would
        // otherwise post a mark without its codes).
        if (rows.State() != dsBrowse)
            rows.Cancel();
        if (doc->CDSMarks.State() != dsBrowse)
            doc->CDSMarks.Cancel();
        restore();
        throw;
    }
    restore();
    wait.reset();
    rows.First();
    t.First();

    // 18. The document reason by the purchase request.
    if (!doc->InfoPreq.isEmpty()) {
        if (const QString reason = ini->InfoPreqInDocReason(); !reason.isEmpty())
            doc->SetIDDocReason(StrToInt64Def(reason.trimmed(), 0));
    } else if (const QString reason = ini->AutoGenInDocReason(); !reason.isEmpty()) {
        doc->SetIDDocReason(StrToInt64Def(reason.trimmed(), 0));
    }
    // 19. The supplier's number among last year's receipts.
    if (!doc->NoDialog && ini->ReadBool(kGenerationSettings, QStringLiteral("autochecknumdocafterimport"), false)
        && !doc->NumberDocOrgs.isEmpty() && CheckDuplicateNumberDoc)
        CheckDuplicateNumberDoc(doc->NumberDocOrgs, doc->ActiveID(), doc->IDOrg);
    // 20. Pricing by the alternative groups (variant 1), asked unless the document runs
    // without dialogs.
    if (ini->AutoPricesAfterImportInvoice() == 1 && doc->InfoPreq.isEmpty()
        && (doc->NoDialog || GetConfirm(kPriceByAltGroups) == 1)) {
        {
            TMyWait pricing(QStringLiteral("Расценка накладной"));
            doc->Pricing().NacAltGr(0, &pricing);
        }
        if (!doc->NoDialog)
            CreateHint(QStringLiteral("Расценка по альт.группам (вариант 1) произведена"), QStringLiteral("Импорт накладной"), 3,
                       mtCustom);
    }
    return true;
}
