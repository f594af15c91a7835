/*
 * Fills the import dataset and the header list from a register record or a packet file, and keeps
 * looked-up names and register rows in step with later edits. The constructor defines the fields
 * and then binds handlers to them: posting a row refreshes our names from its codes, and changing
 * the refused quantity or the barcode writes to the register. Both loads disable the dataset's
 * controls, which also switches those writes off, and enable them again on success and on failure.
 * DataChanged is emitted only after a load has gone through.
 */
#include "ImportInvoice.h"

#include "DM.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "ImportDataset.h"
#include "InInvoiceDocument.h"
#include "MyDBIniFile.h"
#include "PeloriaPackage.h"
#include "PreparedSQL.h"
#include "SupplierFileImport.h"
#include "UibHelpers.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

namespace {

const QString kSettings = QStringLiteral("TImportNakladForm");

// The statements below are read by column position as well as by name, so a change in a select
// list must be followed in the code that uses its row.
const QString kSelectInvoice = QStringLiteral("select * from import_invoices where id = :id");
const QString kSelectRows = QStringLiteral("select a.* from import_invoices_rows a where id_import_invoices = :id order by id");
// Refused marks are filtered out here, so they appear neither in MARKS_BARCODES nor in
// marks_count.
const QString kSelectMarks = QStringLiteral(
    "select barcode, sgtin, boxnumber from import_invoices_marks where id_import_invoices_rows = :id and isrefused = 0 order by id");
// The storage condition stands in the join and not in the where clause, so goods without such a
// price row still return their name, with a null price.
const QString kSelectGoods = QStringLiteral(
    "select a.name, a.maxpercent, a.mnn, b.price_current from goods a left join goods_registries b on a.id = b.id_goods "
    "and b.id_storage is null where a.id = :id");
const QString kSelectProducer = QStringLiteral(
    "select a.name, a.id_countries, b.name as name_country, b.code as code_country, a.id_countries from producers a "
    "left join countries b on a.id_countries = b.id where a.id = :id");
const QString kSelectCertifier = QStringLiteral("select a.id, a.name from certifiers a where a.id = :id");
const QString kSelectRegisterRow = QStringLiteral("select id, quantity_refused from import_invoices_rows where id = :id");
const QString kUpdateRefused = QStringLiteral("update import_invoices_rows set quantity_refused = :qnt where id = :id");
const QString kUpdateBarcode = QStringLiteral("update import_invoices_rows set barcode = :barcode where id = :id");

// Header keys set from the register's columns, in order; an empty column removes the key.
struct HeaderColumn
{
    const char *key;
    const char *column; // nullptr: the key is removed
};
const HeaderColumn kHeaderColumns[] = {
    {"Поставщик №", "ID_ORGS"},
    {"Поставщик АЛЬТ.КОД", "ID_ORG_EXTERN"},
    {"Поставщик наименование", "NAME_ORG"},
    {"Поставщик ДОП", "ORG_ADV"},
    {"Склад №", "ID_CONSIGNOR"},
    {"Склад АЛЬТ.КОД", "ID_CONSIGNOR_EXTERN"},
    {"Склад наименование", "NAME_CONSIGNOR"},
    {"ГРУЗОПОЛУЧАТЕЛЬ №", "ID_CONSIGNEE"},
    {"ГРУЗОПОЛУЧАТЕЛЬ АЛЬТ.КОД", "ID_CONSIGNEE_EXTERN"},
    {"ГРУЗОПОЛУЧАТЕЛЬ НАИМЕНОВАНИЕ", "NAME_CONSIGNEE"},
    {"КОНТРАГЕНТ ДОП", "STORAGE_ADV"},
    {"№", "NUMBER_DOC"},
    {"СРОК ОПЛАТЫ", nullptr},
    {"ДАТА", "DATE_DOC"},
    {"Осн.", nullptr},
    {"Основание ДОП", "DOC_REASON_ADV"},
    {"СЧЕТ-ФАКТУРА", nullptr},
    {"Заявка", "INFO_PREQ"},
};

// Turns a register value into header text. Null and empty values give an empty string, which
// removes the key; dates are taken as day numbers and integers are printed in plain digits.
QString HeaderText(const Variant &v, bool isDate)
{
    if (v.isNull() || v.isEmpty())
        return QString();
    if (isDate)
        return DateToStr(v.toDouble());
    if (v.type() == Variant::Int32 || v.type() == Variant::Int64)
        return QString::number(v.toInt64());
    return v.toString();
}

// The first row of a prepared statement run with one ID, or an empty row.
fb::VarArr RowOf(fb::Statement *q, const Variant &id)
{
    q->SetParam(0, id);
    q->Execute();
    fb::VarArr row;
    if (q->HasRow())
        row = q->Row();
    // The prepared statement is kept and run again for the next code, so its cursor is closed
    // here, after the row has been copied out.
    q->closeCursor();
    return row;
}

} // namespace

// Without a settings file the defaults from the class declaration stand. The fields must be
// defined before bindTable, which looks them up by name.
TImportInvoice::TImportInvoice(TDM *dm, QObject *parent) : QObject(parent), FDM(dm)
{
    FPreparedDS = std::make_unique<uib::TUIBPreparedQ>(this, dm->GetDB());
    if (TMyDBIniFile *ini = dm->Ini()) {
        CheckDublicateStr = ini->ReadBool(kSettings, QStringLiteral("DUBLICATESTR"), true);
        CheckFirstCena = ini->ReadBool(kSettings, QStringLiteral("FirstCena"), true);
        CheckEqualNDS = ini->EqualNDS();
        CheckAddNamesAuto = ini->ReadBool(kSettings, QStringLiteral("ADDNAMESAUTO"), false);
    }
    DefineImportDataset(Table);
    bindTable();
}

TImportInvoice::~TImportInvoice()
{
    Table.Close();
}

void TImportInvoice::bindTable()
{
    auto F = [this](const char *name) { return Table.FieldByName(QLatin1String(name)); };
    // The order must match the members of TThisFields exactly. They are all Field pointers, so a
    // swapped pair would compile and fill the wrong columns.
    FThis = {F("ID_GOODS"), F("ID_PRODUCERS"), F("ID_CERTIFIERS"), F("ID_CERTIFIERS_ANALIZE"),
             F("NAME_THIS"), F("MaxPERCENT"), F("MNN_THIS"), F("PRICE_GOODS"),
             F("NAME_PRODUCER_THIS"), F("ID_COUNTRIES"), F("NAME_COUNTRY_THIS"), F("code_country"),
             F("NAME_CERTIFICATE_THIS"), F("NAME_ANALIZE_THIS")};
    // Runs for every post, whichever method makes it, so callers set just the codes and leave the
    // names to this handler.
    Table.BeforePost = [this](DataSet &) { RefreshThisFields(); };
    Table.FieldByName(QStringLiteral("QUANTITY_REFUSED"))->OnChange = [this](Field &f) { writeBackQuantityRefused(f); };
    Table.FieldByName(QStringLiteral("BARCODE"))->OnChange = [this](Field &f) { writeBackBarcode(f); };
    // Lives on the heap because the handler and the clean-up share it. QObject emits destroyed
    // from its own destructor, after Table is gone, so the handler cannot outlast the counter. It
    // is not reset by a load: after three rows the next load begins at 4.
    qint64 *counter = new qint64(0);
    Table.OnNewRecord = [this, counter](DataSet &) {
        Table.FieldByName(QStringLiteral("ID"))->SetAsLargeInt(++*counter);
    };
    connect(this, &QObject::destroyed, [counter] { delete counter; });
}

// Set the document before loading: AdjustFieldSizes has an effect only while Table is closed. The
// document is not owned, and its destroyed signal clears the pointer.
void TImportInvoice::SetInInvoiceForm(InInvoiceDocument *doc)
{
    FInInvoiceForm = doc;
    if (doc) {
        connect(doc, &QObject::destroyed, this, [this] { FInInvoiceForm = nullptr; });
        AdjustFieldSizes(Table, doc->TaThis);
    }
}

// Comes back after showing the alert when dialogs are allowed, so a caller must still return by
// itself.
void TImportInvoice::fail(const QString &header, const QString &text)
{
    if (FNoDialog)
        throw Exception(text);
    CreateHintE(text, header);
}

// Reads the header record first, in its own read transaction, and gives up before touching Table
// if there is none. The rows follow in a second transaction, each posted with its marks and names.
// An ID of 0 does nothing.
void TImportInvoice::ImportInvoiceFromJournal(qint64 ID)
{
    if (ID == 0)
        return;
    FIDImportInvoice = ID;
    TMyWait wait(QStringLiteral("Открытие накладной"), WaitParent, WaitParent);
    fb::Database *db = FDM->GetDB();
    // Either empty or exactly two entries: the column names, then the values at the same
    // positions. This lets the header be filled after the transaction has ended.
    const std::vector<fb::VarArr> head = [&] {
        std::vector<fb::VarArr> rows;
        fb::RunOnDatabase(db, false, [&](fb::Transaction *tr) {
            fb::Statement q(nullptr, tr);
            q.SetSQL(kSelectInvoice);
            q.SetParam(QStringLiteral("id"), Variant(ID));
            q.Execute();
            if (q.HasRow()) {
                fb::VarArr names;
                for (int i = 0; i < q.FieldCount(); ++i)
                    names.push_back(Variant(q.Field(i).Name));
                rows.push_back(names);
                rows.push_back(q.Row());
            }
        });
        return rows;
    }();
    if (head.empty()) {
        fail(QString(), QStringLiteral("Не найдено накладной с указанным ID = %1 в реестре импортированных накладных").arg(ID));
        return;
    }
    // Names are compared without regard to case, and a column the register does not have reads as
    // Null, which leaves its header key removed.
    auto column = [&](const char *name) {
        for (size_t i = 0; i < head[0].size(); ++i)
            if (head[0][i].toString().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return head[1][i];
        return Variant::null();
    };
    for (const HeaderColumn &h : kHeaderColumns) {
        const QString key = QString::fromUtf8(h.key);
        if (!h.column) {
            FHeader.SetValue(key, QString());
            continue;
        }
        FHeader.SetValue(key, HeaderText(column(h.column), qstrcmp(h.column, "DATE_DOC") == 0));
        // The storage is picked up when the loop reaches STORAGE_ADV, so dropping that line from
        // kHeaderColumns would also stop IDStorage being set. A null consignee gives 0.
        if (qstrcmp(h.column, "STORAGE_ADV") == 0)
            IDStorage = column("ID_CONSIGNEE").isNull() ? 0 : column("ID_CONSIGNEE").toInt64();
    }

    // Must come before the first value is set: with controls enabled, filling BARCODE or
    // QUANTITY_REFUSED could write the loaded values back to the register.
    Table.DisableControls();
    try {
        CreateImportDataset(Table);
        fb::RunOnDatabase(db, false, [&](fb::Transaction *tr) {
            fb::Statement q(nullptr, tr);
            q.SetSQL(kSelectRows);
            q.SetParam(QStringLiteral("id"), Variant(ID));
            q.Execute();
            std::vector<std::pair<int, Field *>> moves;
            int idColumn = -1;
            for (int i = 0; i < q.FieldCount(); ++i) {
                const QString name = q.Field(i).Name;
                // The register's ID is kept apart because Table's own ID is a running row number;
                // it goes to ID_IMPORT_INVOICES_ROWS instead.
                if (name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0) {
                    idColumn = i;
                    continue;
                }
                // Columns are matched to fields once for all rows. A column without a field of
                // that name is ignored, and so is one that meets a calculated field.
                if (Field *f = Table.FindField(name); f && f->Kind() == fkData)
                    moves.push_back({i, f});
            }
            Field *rowId = Table.FieldByName(QStringLiteral("ID_IMPORT_INVOICES_ROWS"));
            for (bool more = q.HasRow(); more; more = q.Next()) {
                Table.Append();
                for (const auto &[i, f] : moves) {
                    // A value that the field refuses costs just that value; the rest of the row is
                    // still loaded.
                    try {
                        f->SetValue(q.Value(i));
                    } catch (const Exception &) {
                    }
                }
                // The order matters: GetMarks looks the marks up by this field, and Post then
                // fills our names through the BeforePost handler.
                rowId->SetValue(q.Value(idColumn));
                GetMarks();
                Table.Post();
            }
        });
    } catch (...) {
        // Left disabled, the controls would also keep later edits from being written back.
        Table.EnableControls();
        throw;
    }
    Table.First();
    Table.EnableControls();
    emit DataChanged();
}

// Sets the field but does not post, so the caller has the row in edit and posts it. A row that did
// not come from the register gets Null.
void TImportInvoice::GetMarks()
{
    Field *marks = Table.FieldByName(QStringLiteral("MARKS_BARCODES"));
    const Variant rowId = Table.FieldByName(QStringLiteral("ID_IMPORT_INVOICES_ROWS"))->AsVariant();
    if (rowId.isNull()) {
        marks->SetValue(Variant::null());
        return;
    }
    fb::Statement *q = FPreparedDS->Get(kSelectMarks);
    q->SetParam(0, rowId);
    q->Execute();
    QStringList lines;
    for (bool more = q->HasRow(); more; more = q->Next()) {
        QString line = q->Value(0).isNull() ? QString() : q->Value(0).toString();
        const QString sgtin = q->Value(1).isNull() ? QString() : q->Value(1).toString();
        const QString box = q->Value(2).isNull() ? QString() : q->Value(2).toString();
        // The delimiter goes in only when something precedes the tag. Code A with SGTIN B gives A,
        // the delimiter, then SGTIN:B; without a code the line starts with SGTIN:B.
        if (!sgtin.isEmpty())
            line += (line.isEmpty() ? QString() : importds::Delim) + importds::SgtinTag + sgtin;
        if (!box.isEmpty())
            line += (line.isEmpty() ? QString() : importds::Delim) + importds::SsccTag + box;
        lines << line;
    }
    q->closeCursor();
    // Null instead of an empty text; marks_count then comes out Null too.
    if (lines.isEmpty())
        marks->SetValue(Variant::null());
    else
        marks->SetAsString(lines.join(QStringLiteral("\r\n")));
}

// Overwrites the name fields and also ID_COUNTRIES and code_country, which follow the producer, so
// a value put there by hand does not survive the post. A null code and a code that is not found
// both give an empty row, which sets the dependent fields to Null.
void TImportInvoice::RefreshThisFields()
{
    auto set = [](Field *f, const Variant &v) { f->SetValue(v); };
    auto rowOf = [this](Field *code, const QString &sql) {
        const Variant id = code->AsVariant();
        if (id.isNull())
            return fb::VarArr{};
        if (!FReadRows)
            return RowOf(FPreparedDS->Get(sql), id);
        // The address of the statement constant is the key, which is cheaper than comparing texts,
        // so callers must pass the constants themselves and not a temporary string. An unknown
        // code is stored as an empty row and is not asked for again either.
        const std::pair<const QString *, qint64> key(&sql, id.toInt64());
        auto it = FReadRows->find(key);
        if (it == FReadRows->end())
            it = FReadRows->emplace(key, RowOf(FPreparedDS->Get(sql), id)).first;
        return it->second;
    };
    const fb::VarArr g = rowOf(FThis.Goods, kSelectGoods);
    set(FThis.Name, g.empty() ? Variant::null() : g[0]);
    set(FThis.MaxPercent, g.empty() ? Variant::null() : g[1]);
    set(FThis.Mnn, g.empty() ? Variant::null() : g[2]);
    set(FThis.PriceGoods, g.empty() ? Variant::null() : g[3]);
    const fb::VarArr p = rowOf(FThis.Producer, kSelectProducer);
    set(FThis.ProducerName, p.empty() ? Variant::null() : p[0]);
    set(FThis.Country, p.empty() ? Variant::null() : p[1]);
    set(FThis.CountryName, p.empty() ? Variant::null() : p[2]);
    set(FThis.CountryCode, p.empty() ? Variant::null() : p[3]);
    // Both codes point into the same reference list, so they share the statement and, during a
    // packet, the rows already read. The name is column 1, after the id.
    for (const auto &[codeField, nameField] : {std::pair{FThis.Certifier, FThis.CertifierName},
                                               std::pair{FThis.Analizer, FThis.AnalizerName}}) {
        const fb::VarArr c = rowOf(codeField, kSelectCertifier);
        set(nameField, c.empty() ? Variant::null() : c[1]);
    }
}

// Runs when the field changes and in its own transaction, so the register is updated without
// waiting for the row to be posted.
void TImportInvoice::writeBackQuantityRefused(Field &f)
{
    if (Table.ControlsDisabled())
        return;
    // Rows from a packet have no register row behind them, and stop here.
    const Variant rowId = Table.FieldByName(QStringLiteral("ID_IMPORT_INVOICES_ROWS"))->AsVariant();
    if (rowId.isNull() || rowId.toInt64() == 0)
        return;
    const Variant quantity = f.AsVariant();
    fb::RunOnDatabase(FDM->GetDB(), true, [&](fb::Transaction *tr) {
        const fb::VarArr row = fb::QueryValues(tr, kSelectRegisterRow, {rowId});
        if (row.empty())
            return;
        // Null equals only Null: a stored Null against a new 0 counts as a change and is written,
        // while 2 against 2 runs no update.
        const bool same = (row[1].isNull() && quantity.isNull())
                          || (!row[1].isNull() && !quantity.isNull() && row[1].toDouble() == quantity.toDouble());
        if (!same)
            fb::QueryValue(tr, kUpdateRefused, {quantity, rowId});
    });
}

void TImportInvoice::writeBackBarcode(Field &f)
{
    if (Table.ControlsDisabled())
        return;
    const Variant rowId = Table.FieldByName(QStringLiteral("ID_IMPORT_INVOICES_ROWS"))->AsVariant();
    if (rowId.isNull() || rowId.toInt64() == 0)
        return;
    const Variant barcode = f.AsVariant();
    // The values go in the order of the parameters in the statement, barcode first and then id.
    fb::RunOnDatabase(FDM->GetDB(), true, [&](fb::Transaction *tr) { fb::QueryValue(tr, kUpdateBarcode, {barcode, rowId}); });
}

void TImportInvoice::ImportInvoiceFromPeloriaPackage(const QString &FileName)
{
    if (FileName.isEmpty())
        return;
    try {
        // A Table that is already open is handed to the reader as it is, not emptied here.
        if (!Table.Active())
            CreateImportDataset(Table);
        TMyWait wait(QStringLiteral("Идет просмотр пакета"));
        Table.DisableControls();
        // Our names of each code are read once for the packet.
        std::map<std::pair<const QString *, qint64>, fb::VarArr> read;
        // Points to a local map, so it has to be reset on every way out of this block; a later
        // post would otherwise look into a map that no longer exists.
        FReadRows = &read;
        try {
            ReadPacketIntoImportDataset(Table, FHeader, FileName);
        } catch (...) {
            FReadRows = nullptr;
            Table.EnableControls();
            throw;
        }
        FReadRows = nullptr;
        Table.EnableControls();
    } catch (const Exception &e) {
        // The inner block has already restored the controls and the cache pointer, so an alert or
        // a rethrow leaves the model usable.
        if (FNoDialog)
            throw;
        CreateHintE(e.message(), QStringLiteral("Ошибка при приеме:"));
        return;
    }
    emit DataChanged();
}
