/*
 * Matches the names in a supplier's invoice table to our own goods, producers, countries and
 * certifying bodies, and stores the found IDs in the table's rows. The interactive commands go
 * through RunCommand, which sets up a Passes object and runs one or more walks over the table; a
 * user's refusal is thrown as PassStopped and ends the remaining walks. NNewCodesClick walks
 * without dialogs and inserts a new record where no match is found. The last commands work the
 * other way as well, changing our glossaries and the barcode register from the table's rows.
 */
#include "ImportRegistration.h"

#include "DM.h"
#include "FbOneCall.h"
#include "ImportInvoice.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "p2RegisterUnit.h"
#include "zvConfirmUnit.h"
#include "zvCursorUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <functional>

namespace {

// Read by setProducer, so that a row's country follows the producer's own record.
const QString kProducerCountry = QStringLiteral("select id_countries from producers where id = :id");
// The four inserts below must keep "returning id", because Passes::insert takes the statement's
// result as the new key.
const QString kNewCountry = QStringLiteral("insert into countries (name) values (:name) returning id");
const QString kNewProducer = QStringLiteral("insert into producers (name, id_countries) values (:name, :id_countries) returning id");
const QString kNewGoods = QStringLiteral("insert into goods (name, nds) values (:name, :nds) returning id");
const QString kNewCertifier = QStringLiteral("insert into certifiers (name) values (:name) returning id");
// ActionRegArticlesExecute reads the result by index: 0 is the goods ID, 1 the producer ID.
const QString kGoodsByArticle = QStringLiteral("select id, id_producers from goods where article = :article");
// "is distinct from" compares NULL as a value, so a record without a name gets one, while a record
// that already has this name is not updated.
const QString kRenameGoods = QStringLiteral("update goods set name = :name where id = :id and name is distinct from :name");
const QString kRenameProducer = QStringLiteral("update producers set name = :name where id = :id and name is distinct from :name");
// NAddBarcodeClick relies on this column order: row[0] is the key to delete, row[1] the goods and
// row[2] the producer.
const QString kBarcodeRow = QStringLiteral("select first 1 id, id_goods, id_producers from producers_barcodes where barcode = :barcode");
const QString kBarcodeDeleteRow = QStringLiteral("delete from producers_barcodes where id = :id");
const QString kBarcodeDeleteAll = QStringLiteral("delete from producers_barcodes where barcode = :barcode");
const QString kBarcodeInsert =
    QStringLiteral("insert into producers_barcodes(barcode,id_goods,id_producers) values (:barcode,:id_goods,:id_producers)");
const QString kHeader = QStringLiteral("Регистрация");

QString Skipped(int count)
{
    // With nothing skipped the text is empty, so the completion message reads without a gap; the
    // spaces at both ends belong to the inserted phrase.
    return count >= 1 ? QStringLiteral(" (пропущено %1 позиций) ").arg(count) : QString();
}

// A pass ended by the user's answer in the dialog.
struct PassStopped
{
};

// A body pass: the outside name, our code and name, the book and the skip counter.
struct BodyPass
{
    const char *name, *code, *thisName;
    TGlossaryTypes type;
    // A pointer to member lets one pass routine count into a different field of TImportInvoice for
    // each kind of body.
    int TImportInvoice::*counter;
    const char *label; // nullptr: the producers' own completion text
};
const BodyPass kProducers{"NAME_PRODUCER", "ID_PRODUCERS", "NAME_PRODUCER_THIS", gtProducer, &TImportInvoice::PassProducerC, nullptr};
const BodyPass kCertifiers{"NAME_CERTIFICATE", "ID_CERTIFIERS", "NAME_CERTIFICATE_THIS", gtCertif, &TImportInvoice::PassSertifC,
                           "сертиф.органов"};
const BodyPass kAnalizers{"NAME_ANALIZE", "ID_CERTIFIERS_ANALIZE", "NAME_ANALIZE_THIS", gtCertifAnalize, &TImportInvoice::PassAnalizeC,
                          "анализ.органов"};

// One command: its registration object, its wait window and the row helpers.
class Passes
{
public:
    Passes(TImportInvoice &imp, const QString &waitText)
        : imp(imp), t(imp.Table), db(imp.DM()->GetDB()), reg(nullptr, imp.DM()), wait(waitText)
    {
        wait.ShowProgress();
    }

    TImportInvoice &imp;
    MemDataSet &t;
    fb::Database *db;
    TxpRegister reg;
    TMyWait wait;
    // The bar shows progressBase plus the walk's percentage divided by progressDiv. With base 25
    // and divisor 4, row 50 of 200 gives 50 * 100 / 200 = 25, then 25 / 4 = 6, so 31.
    int progressBase = 0, progressDiv = 1;

    QString text(const char *field) { return t.FieldByName(QLatin1String(field))->AsString().trimmed(); }
    // A field holding nothing but spaces counts as empty, since text() trims it.
    bool empty(const char *field) { return t.FieldByName(QLatin1String(field))->IsNull() || text(field).isEmpty(); }
    // A row is done when both the code and our name are present; a code without a name is looked
    // up again.
    bool matched(const char *code, const char *name) { return !empty(code) && !empty(name); }
    qint64 code(const char *field)
    {
        const Field *f = t.FieldByName(QLatin1String(field));
        return f->IsNull() ? 0 : f->AsLargeInt();
    }

    REGresult ask(TGlossaryTypes type, const QString &name, bool noDialog, const QString &country = QString())
    {
        // One registration object serves all lookups of a command, so every search value is set or
        // cleared here; otherwise the price or barcode of an earlier goods lookup would leak into
        // this one.
        reg.RegisterType = type;
        reg.NameValue = name;
        reg.NameProducerValue.clear();
        reg.NameCountryVAlue = country;
        reg.NDSValue = reg.PlaceCapValue = reg.PriceValue = reg.BarcodeValue = reg.GTINValue = QString();
        reg.NoDialog = noDialog;
        return reg.Registration();
    }
    // The goods key of the row: full (with producer, country, barcode and GTIN) or the name alone.
    REGresult askGoods(bool full, bool noDialog)
    {
        reg.RegisterType = gtGoods;
        // The trim removes the joining space when the name or the form is empty.
        reg.NameValue = (text("NAME") + QLatin1Char(' ') + text("Form")).trimmed();
        reg.NDSValue = t.FieldByName("NDS_OUT")->AsString();
        reg.PlaceCapValue = t.FieldByName("PLACE_CAP")->AsString();
        reg.PriceValue = t.FieldByName("PRICE")->AsString();
        // The flag switches the producer and the country; VAT, place cap, price, barcode and GTIN
        // are handed over in both modes.
        reg.NameProducerValue = full ? text("NAME_PRODUCER") : QString();
        reg.NameCountryVAlue = full ? text("NAME_COUNTRY") : QString();
        reg.BarcodeValue = t.FieldByName("BARCODE")->AsString();
        reg.GTINValue = t.FieldByName("GTIN")->AsString();
        reg.NoDialog = noDialog;
        return reg.Registration();
    }
    // Meaningful right after a lookup that returned rgOk, because the next lookup reuses the same
    // object.
    qint64 found() const { return reg.ResultCode.toLongLong(); }
    qint64 find(TGlossaryTypes type, const QString &name, const QString &country = QString())
    {
        // Silent lookup: any result other than rgOk becomes 0, which callers take as "no match".
        return ask(type, name, true, country) == rgOk ? found() : 0;
    }
    qint64 insert(const QString &sql, const fb::VarArr &values) { return uib::UIBExecSQL(sql, values, db).toInt64(); }
    // ID 0 is written as NULL, so the field then counts as empty for matched(). The row must
    // already be in edit state, which post() provides.
    void set(const char *field, qint64 id) { t.FieldByName(QLatin1String(field))->SetValue(id ? Variant(id) : Variant::null()); }
    void setProducer(qint64 id)
    {
        set("ID_PRODUCERS", id);
        // The country is overwritten from the producer's record, and cleared when the producer is
        // 0 or has no country, so the row does not keep a country of another producer.
        const Variant c = id ? uib::UIBQueryValueDB(kProducerCountry, {Variant(id)}, db) : Variant::null();
        set("ID_COUNTRIES", c.isNullOrEmpty() ? 0 : c.toInt64());
    }

    // Walks every row, controls off for larger tables, the progress following the row.
    void walk(const std::function<void()> &work)
    {
        // Up to 10 rows the bound controls stay live and show the cursor moving; above that they
        // are detached for the length of the walk.
        const bool disable = t.RecordCount() > 10;
        const int count = std::max(1, t.RecordCount());
        if (disable)
            t.DisableControls();
        try {
            for (t.First(); !t.Eof(); t.Next()) {
                wait.SetProgressBarPos(progressBase + t.RecNo() * 100 / count / progressDiv);
                work();
            }
        } catch (...) {
            // An error between Edit and Post leaves the row in edit state; the change is dropped
            // before the error goes on. PassStopped takes this path too, so the controls come back
            // after a user's stop as well.
            if (t.State() != dsBrowse)
                t.Cancel();
            if (disable)
                t.EnableControls();
            throw;
        }
        if (disable)
            t.EnableControls();
    }
    void post(const std::function<void()> &edit)
    {
        // There is no cleanup here: if the edit throws, walk() cancels the open row. Called
        // outside a walk, that cancel would be missing.
        t.Edit();
        edit();
        t.Post();
    }
    void stop()
    {
        // The flag outlives the exception and tells the caller of the command that it was cut
        // short; RunCommand resets it at the next start.
        imp.FStopped = true;
        throw PassStopped{};
    }
};

// The position the command found, kept when the walk is over.
struct KeepRow
{
    MemDataSet &t;
    int recNo;
    // The row is remembered by number, not by key, so it is right as long as the walk neither
    // reorders nor removes rows.
    explicit KeepRow(MemDataSet &t) : t(t), recNo(t.RecNo()) {}
    ~KeepRow()
    {
        // The destructor also runs after errors, when the table may be closed or shorter; a number
        // outside 1 to RecordCount is then ignored.
        if (t.Active() && recNo >= 1 && recNo <= t.RecordCount())
            t.SetRecNo(recNo);
    }
};

void BodyPassRun(Passes &p, const BodyPass &b)
{
    // A reference to the counter chosen by the pass, reset so that the final message counts this
    // run alone.
    int &skipped = p.imp.*b.counter;
    skipped = 0;
    p.walk([&] {
        if (p.empty(b.name) || p.matched(b.code, b.thisName))
            return;
        // The country narrows the search for producers; for certifying and analysing bodies it
        // stays empty.
        const REGresult r = p.ask(b.type, p.text(b.name), p.imp.FNoDialog, b.type == gtProducer ? p.text("NAME_COUNTRY") : QString());
        if (r == rgOk) {
            const qint64 id = p.found();
            // A producer also brings its country, hence the separate setter; the other bodies
            // store just their code.
            p.post([&] { b.type == gtProducer ? p.setProducer(id) : p.set(b.code, id); });
        } else if (r == rgPass) {
            // rgPass leaves the row unmatched and the walk goes on, whereas any other answer but
            // rgOk ends the whole command.
            ++skipped;
        } else {
            p.stop();
        }
    });
    const QString done = b.label ? QStringLiteral("Регистрация ") + QString::fromUtf8(b.label) + Skipped(skipped) + QStringLiteral(" завершена.")
                                 : QStringLiteral("Регистрация производителей завершена") + Skipped(skipped);
    CreateHint(done, kHeader, 3, mtCustom);
}

void GoodsPassRun(Passes &p)
{
    TImportInvoice &imp = p.imp;
    imp.PassNNC = 0;
    p.walk([&] {
        if (p.matched("ID_GOODS", "NAME_THIS"))
            return;
        // Two attempts: first silently with producer and country, then, after rgPass, without them
        // and with a dialog if FNoDialog allows it. So the user is asked only about goods the
        // exact key did not settle.
        REGresult r = p.askGoods(true, true);
        if (r == rgPass) {
            // A row that names no producer gets no second attempt; it is counted as skipped at
            // once.
            if (p.empty("NAME_PRODUCER")) {
                ++imp.PassNNC;
                return;
            }
            r = p.askGoods(false, imp.FNoDialog);
        }
        if (r == rgOk) {
            const qint64 id = p.found();
            p.post([&] { p.set("ID_GOODS", id); });
        } else if (r == rgPass) {
            ++imp.PassNNC;
        } else {
            p.stop();
        }
    });
    CreateHint(QStringLiteral("Регистрация товаров завершена") + Skipped(imp.PassNNC), kHeader, 3, mtCustom);
}

// Runs a command's passes; a stop ends them all.
void RunCommand(TImportInvoice &imp, const QString &waitText, const std::function<void(Passes &)> &passes)
{
    if (!imp.Table.Active())
        return;
    // Reset before the walk, so a stop from an earlier command is not taken for this one.
    imp.FStopped = false;
    // Declared before Passes and so destroyed after it: the wait window is gone by the time the
    // cursor returns to its row.
    KeepRow keep(imp.Table);
    Passes p(imp, waitText);
    // PassStopped ends quietly, as the user asked for it; other exceptions pass through to the
    // caller.
    try {
        passes(p);
    } catch (const PassStopped &) {
    }
}

void CertifiersPasses(Passes &p)
{
    BodyPassRun(p, kCertifiers);
    BodyPassRun(p, kAnalizers);
}

} // namespace

void NRegProducerClick(TImportInvoice &imp)
{
    RunCommand(imp, QStringLiteral("Регистрация производителей"), [](Passes &p) { BodyPassRun(p, kProducers); });
}

void NRegTovarClick(TImportInvoice &imp)
{
    RunCommand(imp, QStringLiteral("Регистрация товаров"), [](Passes &p) { GoodsPassRun(p); });
}

void NRegSertifClick(TImportInvoice &imp)
{
    RunCommand(imp, QStringLiteral("Анализ данных"), CertifiersPasses);
}

void NRegAllClick(TImportInvoice &imp)
{
    // All passes run inside one RunCommand, so a stop in the first also prevents the others. They
    // share one wait window, whose text changes between them, and the bar starts again from the
    // beginning for each pass.
    RunCommand(imp, QStringLiteral("Регистрация производителей"), [](Passes &p) {
        BodyPassRun(p, kProducers);
        p.wait.SetText(QStringLiteral("Регистрация товаров"));
        GoodsPassRun(p);
        p.wait.SetText(QStringLiteral("Анализ данных"));
        CertifiersPasses(p);
    });
}

void NRegAllWithoutDialogClick(TImportInvoice &imp)
{
    // The former setting is restored on both the normal and the error path, or later commands
    // would stay silent.
    const bool saved = imp.FNoDialog;
    imp.FNoDialog = true;
    try {
        NRegAllClick(imp);
    } catch (...) {
        imp.FNoDialog = saved;
        throw;
    }
    imp.FNoDialog = saved;
}

void NNewCodesClick(TImportInvoice &imp)
{
    if (!imp.Table.Active())
        return;
    imp.PassNNC = imp.PassProducerC = imp.PassSertifC = imp.PassAnalizeC = 0;
    // RunCommand is not needed here: the lookups below are all silent and nothing calls stop().
    Passes p(imp, QStringLiteral("Авторегистрация всех данных в автосозданием кодов"));
    // Four walks share one bar, a quarter each, starting at 0, 25, 50 and 75.
    p.progressDiv = 4;
    // 1. Producers, with their countries.
    p.walk([&] {
        if (p.empty("NAME_PRODUCER") || p.matched("ID_PRODUCERS", "NAME_PRODUCER_THIS"))
            return;
        const qint64 id = p.find(gtProducer, p.text("NAME_PRODUCER"), p.text("NAME_COUNTRY"));
        if (id != 0) {
            p.post([&] { p.setProducer(id); });
            return;
        }
        // A country code already in the row is used for the new producer; a new country is
        // inserted only when the row has a country name but no code.
        qint64 country = p.code("ID_COUNTRIES");
        if (!p.empty("NAME_COUNTRY") && country == 0) {
            country = p.insert(kNewCountry, {Variant(p.text("NAME_COUNTRY"))});
            p.post([&] { p.set("ID_COUNTRIES", country); });
        }
        const qint64 producer =
            p.insert(kNewProducer, {Variant(p.text("NAME_PRODUCER")), country ? Variant(country) : Variant::null()});
        // setProducer reads the country back from the producer just inserted, so the row and the
        // glossary agree.
        p.post([&] { p.setProducer(producer); });
    });
    // 2. Goods.
    p.progressBase = 25;
    p.walk([&] {
        if (p.empty("NAME") || p.matched("ID_GOODS", "NAME_THIS"))
            return;
        // Up to three silent lookups before an insert: the full key, then the key without producer
        // and country, then the bare name. The second is left out when the row names no producer,
        // and the first match wins.
        qint64 id = p.askGoods(true, true) == rgOk ? p.found() : 0;
        if (id == 0 && !p.empty("NAME_PRODUCER"))
            id = p.askGoods(false, true) == rgOk ? p.found() : 0;
        // The name a created record would carry (without the form): a record made by an
        // earlier run is found again instead of being made twice.
        if (id == 0)
            id = p.find(gtGoods, p.text("NAME"));
        if (id == 0) {
            const Field *nds = p.t.FieldByName("NDS");
            // A row without a VAT value creates the goods with 0, not NULL.
            id = p.insert(kNewGoods, {Variant(p.text("NAME")), Variant(nds->IsNull() ? 0 : nds->AsInteger())});
        }
        p.post([&] { p.set("ID_GOODS", id); });
    });
    // 3, 4. Certifying and analysing bodies.
    for (const BodyPass *b : {&kCertifiers, &kAnalizers}) {
        // Moves the bar's start to 50 for the certifying bodies and to 75 for the analysing ones.
        p.progressBase += 25;
        p.walk([&] {
            if (p.empty(b->name) || p.matched(b->code, b->thisName))
                return;
            qint64 id = p.find(b->type, p.text(b->name));
            // Both kinds of body are inserted into the same certifiers table; they differ in the
            // lookup type and in the row's code field.
            if (id == 0)
                id = p.insert(kNewCertifier, {Variant(p.text(b->name))});
            p.post([&] { p.set(b->code, id); });
        });
    }
    CreateHint(QStringLiteral("Регистрация с автоматическтими добавлениями кодов завершена."), kHeader, 3, mtCustom);
    imp.Table.First();
}

void ActionRegArticlesExecute(TImportInvoice &imp)
{
    if (!imp.Table.Active())
        return;
    KeepRow keep(imp.Table);
    Passes p(imp, QStringLiteral("Анализ данных"));
    p.walk([&] {
        // Skips rows that already have goods and a name, and rows with no article to search by.
        if ((!p.empty("ID_GOODS") && !p.empty("NAME")) || p.empty("Article"))
            return;
        fb::VarArr goods;
        fb::RunOnDatabase(p.db, false,
                          [&](fb::Transaction *tr) { goods = fb::QueryValues(tr, kGoodsByArticle, {Variant(p.text("Article"))}); });
        // An unknown article leaves the row as it was, including any codes it already had.
        if (goods.empty())
            return;
        auto id = [](const Variant &v) { return v.isNullOrEmpty() ? qint64(0) : v.toInt64(); };
        // Both codes come from the goods record, and a goods record without a producer clears the
        // row's producer. This step does not write the country, unlike setProducer.
        p.post([&] {
            p.set("ID_GOODS", id(goods[0]));
            p.set("ID_PRODUCERS", id(goods[1]));
        });
    });
    CreateHint(QStringLiteral("Регистрация по товарным артикулам") + QStringLiteral(" завершена."));
}

bool BtnChangeNamesClick(TImportInvoice &imp)
{
    if (!imp.Table.Active())
        return false;
    // Asked before the transaction opens, so nothing is held while the dialog waits. False tells
    // the caller that no rename was attempted.
    if (GetConfirm(QStringLiteral("Внести изменения в наименования товаров и производителей в наших справочниках?")) != 1)
        return false;
    KeepRow keep(imp.Table);
    MemDataSet &t = imp.Table;
    fb::WorkScope scope(imp.DM()->GetDB(), true);
    fb::StatementSet statements;
    {
        // The inner block closes the wait window before the final commit and the completion hint.
        TMyWait wait(QStringLiteral("Идет проверка наименований в наших справочниках товаров и производителей по зарегистрированным позициям"));
        wait.SetProgressBounds(0, t.RecordCount());
        wait.ShowProgress();
        try {
            for (t.First(); !t.Eof(); t.Next()) {
                wait.SetProgressBarPos(t.RecNo());
                // Each row can rename two records, its goods and its producer, with the names from
                // the table. If two rows carry the same goods ID, both updates run in row order
                // and the later name remains.
                for (const auto &[code, name, sql] : {std::tuple{"ID_GOODS", "NAME", &kRenameGoods},
                                                      std::tuple{"ID_PRODUCERS", "NAME_PRODUCER", &kRenameProducer}}) {
                    const Field *id = t.FieldByName(QLatin1String(code));
                    if (!id->IsNull() && id->AsLargeInt() != 0)
                        statements.Value(scope.transaction(), *sql,
                                         {Variant(t.FieldByName(QLatin1String(name))->AsString()), Variant(id->AsLargeInt())});
                }
            }
        } catch (...) {
            // Each rename done so far is complete: it stays.
            statements.clear();
            scope.Commit();
            // The caller still gets the error, although the renames before it have been committed.
            throw;
        }
    }
    statements.clear();
    scope.Commit();
    CreateHintI(QStringLiteral("Операция переноса наименований завершена."));
    return true;
}

void NAddBarcodeClick(TImportInvoice &imp, bool Gtin)
{
    MemDataSet &t = imp.Table;
    if (!t.Active()) {
        CreateHintE(QStringLiteral("Таблица не открыта"));
        return;
    }
    // The register holds 13-character codes, so a GTIN loses its first character: 04600000000015
    // becomes 4600000000015. N7Click cuts the same way and must stay in step, or it would not find
    // what is stored here.
    const QString code = Gtin ? t.FieldByName("GTIN")->AsString().mid(1, 13) : t.FieldByName("BARCODE")->AsString();
    const Field *goods = t.FieldByName("ID_GOODS");
    const Field *producer = t.FieldByName("ID_PRODUCERS");
    // Tested after the cut, so a GTIN of a single character is also refused as empty.
    if (code.isEmpty()) {
        CreateHintE(Gtin ? QStringLiteral("GTIN пуст") : QStringLiteral("Штрихкод пуст"));
        return;
    }
    if (goods->IsNull() || goods->AsLargeInt() == 0) {
        CreateHintE(QStringLiteral("Код товара не назначен, сохранение невозможно."));
        return;
    }
    if (producer->IsNull() || producer->AsLargeInt() == 0) {
        CreateHintE(QStringLiteral("Код производителя не назначен, сохранение невозможно."));
        return;
    }
    TWaitCursor cursor;
    const qint64 idGoods = goods->AsLargeInt(), idProducer = producer->AsLargeInt();
    fb::WorkScope scope(imp.DM()->GetDB(), true);
    const fb::VarArr row = fb::QueryValues(scope.transaction(), kBarcodeRow, {Variant(code)});
    if (!row.empty()) {
        auto id = [](const Variant &v) { return v.isNullOrEmpty() ? qint64(0) : v.toInt64(); };
        // The same link already exists: the function leaves without a commit, having only read.
        if (id(row[1]) == idGoods && id(row[2]) == idProducer) {
            CreateHint(QStringLiteral("Изменения по штрихкоду ") + code + QStringLiteral(" не требуются в реестре штрихкодов от производителей"));
            return;
        }
        // The old link is deleted in the same transaction that inserts the new one, so a failed
        // insert does not leave the barcode without its former link.
        fb::QueryValue(scope.transaction(), kBarcodeDeleteRow, {row[0]});
    }
    fb::QueryValue(scope.transaction(), kBarcodeInsert, {Variant(code), Variant(idGoods), Variant(idProducer)});
    scope.Commit();
    CreateHintI((Gtin ? QStringLiteral("GTIN") : QStringLiteral("Штрихкод")) + QLatin1Char(' ') + code
                + QStringLiteral(" закреплен в реестре штрихкодов от производителей"));
}

void N7Click(TImportInvoice &imp)
{
    MemDataSet &t = imp.Table;
    if (!t.Active()) {
        CreateHintE(QStringLiteral("Таблица не открыта"));
        return;
    }
    const QString barcode = t.FieldByName("BARCODE")->AsString();
    const QString gtin = t.FieldByName("GTIN")->AsString();
    if (barcode.isEmpty() && gtin.isEmpty()) {
        CreateHintE(QStringLiteral("Штрихкод и GTIN пусты"));
        return;
    }
    TWaitCursor cursor;
    fb::Database *db = imp.DM()->GetDB();
    // Shared by both codes: the first argument is the key to look for, the other two are the
    // messages for success and for a missing entry.
    auto remove = [&](const QString &code, const QString &removed, const QString &missing) {
        // An unknown code ends with a warning, and the table row keeps its goods and producer.
        if (fb::QueryValueDB(db, kBarcodeRow, {Variant(code)}).isNullOrEmpty()) {
            CreateHintW(missing);
            return;
        }
        // Removes every link of the code, whichever goods or producer it points to, and then
        // clears both codes in the current row.
        uib::UIBExecSQL(kBarcodeDeleteAll, {Variant(code)}, db);
        t.Edit();
        t.FieldByName("ID_GOODS")->Clear();
        t.FieldByName("ID_PRODUCERS")->Clear();
        t.Post();
        CreateHintI(removed);
    };
    // The two codes are handled independently, so one may be removed while the other is reported
    // as missing. The GTIN is searched in its cut form but shown to the user in full.
    if (!barcode.isEmpty())
        remove(barcode, QStringLiteral("Штрихкод ") + barcode + QStringLiteral(" удален из реестра штрихкодов от производителей"),
               QStringLiteral("Данный штрихкод не найден в реестре штрихкодов от производителей"));
    if (!gtin.isEmpty())
        remove(gtin.mid(1, 13), QStringLiteral("GTIN ") + gtin + QStringLiteral(" удален из реестра штрихкодов от производителей"),
               QStringLiteral("Данный GTIN не найден в реестре штрихкодов от производителей"));
}
