/*
 * Keeps the shortage list in a memory table that Open loads from PREQ/PREQ.CDS and Close writes
 * back. Open brings older files up to the present fields, then SetupList sets captions, formats,
 * filter and the BeforePost handler, and CalcSums totals the lines. BeforePost completes each
 * posted line with normalised names, IDs and the no-auto-order flag, steered by flags an importer
 * sets on the list. LoadShortageFile runs the same rules on a separate table and swaps the result
 * in at the end. Goods excluded from automatic orders live in a second file, NOAUTOPREQ.CDS.
 */
#include "ShortageList.h"

#include "AppDataFolderUnit.h"
#include "FibHelpers.h"
#include "FbClient.h"
#include "FbStatement.h"
#include "UibHelpers.h"
#include "p2RegisterUnit.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"
#include "zvZIPUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <map>

namespace {

// One row describes a field for two uses: ShortageFieldDefs builds an empty table from name, type
// and size, and SetupList takes the caption. The size is given for strings and is 0 for the other
// types.
struct ShortageField
{
    const char *name;
    DataType type;
    int size;
    const char *caption; // the grid column's caption; empty when the list shows no column
};

// The order here is the field order of a new list. A field added here needs a step in
// kUpgradeSteps as well, or lists loaded from existing files will lack it.
const ShortageField kShortageFields[] = {
    {"ID", ftAutoInc, 0, ""},
    {"CODE", ftString, 30, "Код собств. справочника"},
    {"ID_GOODS", ftLargeint, 0, ""},
    {"ID_GOODS_QT", ftLargeint, 0, "Код Quelt"},
    {"NAME", ftString, 250, "Наименование"},
    {"NAME_NORM", ftString, 250, ""},
    {"CODE_PRODUCER", ftString, 30, ""},
    {"ID_PRODUCERS", ftLargeint, 0, ""},
    {"ID_PRODUCERS_QT", ftLargeint, 0, ""},
    {"NAME_PRODUCER", ftString, 250, "Производитель"},
    {"NAME_NORM_PRODUCER", ftString, 250, ""},
    {"NAME_COUNTRY", ftString, 250, "Страна-производитель"},
    {"NAME_NORM_COUNTRY", ftString, 250, ""},
    {"ABC", ftString, 5, "ABC-группа"},
    {"BARCODE", ftString, 50, "Штрихкод"},
    {"BALANCE", ftFloat, 0, "Остаток"},
    {"DEMAND", ftFloat, 0, "Требуется"},
    {"SALES_RATE", ftFloat, 0, "Ск.продаж"},
    {"PRICE", ftCurrency, 0, "Цена"},
    {"MIN_BALANCE", ftFloat, 0, "Мин.кол-во"},
    {"ID_PRICES", ftLargeint, 0, "ID прайса"},
    {"PREQ", ftInteger, 0, "Заказано"},
    {"NDS", ftSmallint, 0, ""},
    {"TRADE_DAYS", ftInteger, 0, "Торг. дней"},
    {"TRADE_COUNT", ftInteger, 0, "Будет продано"},
    {"TRADE_NEED", ftInteger, 0, "Дефектура расчет."},
    {"TRADE_MIN_BALANCE_NEED", ftInteger, 0, "Дефектура по мин. кол-ву"},
    {"CHECKED_DT", ftDateTime, 0, "Обработано"},
    {"DIALOG_TAG", ftSmallint, 0, ""},
    {"REGDT", ftDateTime, 0, ""},
    {"NEED_PRODUCER", ftSmallint, 0, ""},
    {"NO_AUTO_PREQ", ftSmallint, 0, "Исключен из автозаявки"},
    {"NOT_REG_COUNT", ftInteger, 0, "Незарег-х похожих товаров"},
    {"NOT_REG_PROD_COUNT", ftInteger, 0, "Незарег-х похожих произв-лей"},
    {"FILTER_GROUP", ftSmallint, 0, ""},
};

// Files of earlier versions lack these fields: one upgrade step each, in this order (the
// outside codes of goods and producers came together).
const char *const kUpgradeSteps[][2] = {
    {"ID_GOODS_QT", "ID_PRODUCERS_QT"},
    {"DIALOG_TAG", nullptr},
    {"NO_AUTO_PREQ", nullptr},
    {"NEED_PRODUCER", nullptr},
    {"NOT_REG_COUNT", nullptr},
    {"NOT_REG_PROD_COUNT", nullptr},
    {"FILTER_GROUP", nullptr},
};

// The parts between semicolons serve positive, negative and zero values, so "V;V; " shows a V for
// a set flag and a blank for 0.
const struct
{
    const char *field;
    const char *format;
} kDisplayFormats[] = {
    {"DEMAND", "#;; "},         {"PREQ", "#;; "},        {"BALANCE", "#.#;; "},
    {"SALES_RATE", "#.###"},    {"PRICE", ",0.00"},      {"MIN_BALANCE", "#.;; "},
    {"TRADE_NEED", "#.;; "},    {"TRADE_MIN_BALANCE_NEED", "#.;; "},
    {"TRADE_DAYS", "#."},       {"TRADE_COUNT", "#.#"},  {"NO_AUTO_PREQ", "V;V; "},
};

// The sibling program's fields and ours: (source, target).
const char *const kSiblingFields[][2] = {
    {"nn", "CODE"},          {"name", "NAME"},           {"ostat", "BALANCE"},
    {"kol", "DEMAND"},       {"speed", "SALES_RATE"},    {"cena", "PRICE"},
    {"minkol", "MIN_BALANCE"}, {"NDS", "NDS"},           {"ostatdays", "TRADE_DAYS"},
    {"prodkol", "TRADE_COUNT"}, {"potrebdays", "TRADE_NEED"},
};

const QString kNormGoods = QStringLiteral("select result from  get_normalize_name_goods(:p_name)");
const QString kNormProducer = QStringLiteral("select result from  get_normalize_name_producer(:p_name)");
const QString kNormCountry = QStringLiteral("select result from  get_normalize_name_country(:p_name)");
// "first 1" keeps a code shared by several goods from giving more than one row.
const QString kGoodsByCode = QStringLiteral("select first 1 id from goods where code = :code");
const QString kNeedProducer = QStringLiteral("select NEED_PRODUCER_IN_PREQ from goods where id = :id");
// The three columns are read by position in BeforePost. The left join keeps a producer without a
// country, whose country name is then null.
const QString kProducerByCode = QStringLiteral("select first 1 a.id,a.name,b.name  from producers a "
                                               "left join countries b on a.id_countries = b.id where a.code = :code");
const QString kGoodsProducer = QStringLiteral("select id_producers from goods where id = :id");
const QString kGoodsQt = QStringLiteral("select first 1 id_goods_qt from goods_qt_join where id_goods = :id");
const QString kProducersQt =
    QStringLiteral("select first 1 id_producers_qt from producers_qt_join where id_producers = :id");

// Unpacked shortage files larger than this are refused.
constexpr qint64 kMaxUnpackedBytes = 512LL * 1024 * 1024;

bool isSet(const Field *f) { return f && !f->IsNull(); }
// An ID of 0 counts as missing, the same as null; the look-ups and the registrar rely on this test
// to decide whether there is something to fill.
bool isSetId(const Field *f) { return isSet(f) && f->AsLargeInt() != 0; }
Variant nullIfZero(qint64 v) { return v == 0 ? Variant::null() : Variant(v); }

} // namespace

// The look-ups of the posting rules: statements prepared once on one read-committed read
// transaction, kept for a whole import.
struct TShortageList::Lookups
{
    explicit Lookups(fb::Database *db) : Tr(nullptr, db)
    {
        Tr.Params = fib::TransactionParamLines(false, false, false);
    }
    ~Lookups()
    {
        // The statements go before the commit because they were made on this transaction and must
        // not outlive it.
        St.clear();
        if (Tr.Active())
            Tr.Commit();
    }
    // The first row's values (empty when there is none).
    std::vector<Variant> Row(const QString &sql, const Variant &param)
    {
        // The SQL text is the key: the first call with a text prepares the statement, and later
        // calls just bind a new value and run it. An import of 1000 lines thus prepares each
        // look-up once.
        auto &s = St[sql];
        if (!s) {
            s = std::make_unique<fb::Statement>(nullptr, &Tr);
            s->SetSQL(sql);
            s->Prepare();
        }
        // Every statement used here has exactly one parameter, at position 0.
        s->SetParam(0, param);
        s->Execute();
        std::vector<Variant> out;
        if (!s->Eof())
            out = s->Row();
        // At most one row is read, so the cursor is closed by hand to leave the statement ready
        // for its next run.
        s->closeCursor();
        return out;
    }
    Variant Value(const QString &sql, const Variant &param)
    {
        // Null stands both for "no row" and for a row whose first column is null; callers can't
        // tell them apart.
        const std::vector<Variant> r = Row(sql, param);
        return r.empty() ? Variant::null() : r.front();
    }
    fb::Transaction Tr;
    std::map<QString, std::unique_ptr<fb::Statement>> St;
};

TShortageList::TShortageList(fb::Database *db) : DataFolder(GetAppLocalDataFolder()), FDB(db) {}

TShortageList::~TShortageList()
{
    // Closing writes a file and may throw; an exception leaving a destructor would end the
    // program, so it is swallowed here.
    try {
        Close();
    } catch (...) {
    }
}

QString TShortageList::FileName() const { return QDir(DataFolder).filePath(QStringLiteral("PREQ/PREQ.CDS")); }
QString TShortageList::NoAutoPreqFileName() const
{
    return QDir(DataFolder).filePath(QStringLiteral("PREQ/NOAUTOPREQ.CDS"));
}

FieldDefs TShortageList::ShortageFieldDefs()
{
    FieldDefs defs;
    for (const ShortageField &f : kShortageFields)
        defs.Add(QLatin1String(f.name), f.type, f.size);
    return defs;
}

void TShortageList::Close()
{
    // Makes Close harmless on a list that isn't open, which Open and the destructor rely on.
    if (!CDSExtDefect.Active())
        return;
    // Settles an edit still in progress, so that the table is in browse state when it is saved.
    CDSExtDefect.CheckBrowseMode();
    QDir().mkpath(QFileInfo(FileName()).absolutePath());
    // Switched off so that the filter has no say in what is saved. The filter flags stay set, and
    // SetupList applies them again at the next Open.
    CDSExtDefect.SetFiltered(false);
    CDSExtDefect.SaveToFile(FileName(), PacketFormat::Binary);
    CDSExtDefect.Close();
}

void TShortageList::SetupList()
{
    // Looked up with FindField because a loaded file need not have every field; missing ones are
    // passed over.
    for (const ShortageField &sf : kShortageFields)
        if (Field *f = CDSExtDefect.FindField(QLatin1String(sf.name))) {
            if (*sf.caption)
                f->SetDisplayLabel(QString::fromUtf8(sf.caption));
            else
                f->Visible = false;
        }
    for (const auto &d : kDisplayFormats)
        if (Field *f = CDSExtDefect.FindField(QLatin1String(d.field)))
            f->DisplayFormat = QString::fromUtf8(d.format);
    // Without a change log, edits go straight into the data and the saved file doesn't grow with
    // their history.
    CDSExtDefect.SetLogChanges(false);
    // Installed after loading and upgrading, so the posting rules apply to later edits and not to
    // the data as it comes from the file.
    CDSExtDefect.BeforePost = [this](DataSet &ds) { BeforePost(ds); };
    CDSExtDefect.SetIndexFieldNames(QStringLiteral("NAME"));
    // No hints here, or each reopening would announce the active filters again.
    ApplyFilter(false);
}

void TShortageList::Upgrade()
{
    // Each missing step rewrites the file and loads it again before the next is looked at. Steps
    // already saved are skipped by the field test, so an interrupted upgrade resumes at the next
    // Open.
    for (const auto &step : kUpgradeSteps) {
        const QString first = QLatin1String(step[0]);
        if (CDSExtDefect.FindField(first))
            continue;
        TMyWait wait(QStringLiteral("Идет добавление поля ") + first.toLower());
        // Starts from the fields the file has, in their order, so fields unknown to
        // kShortageFields survive the upgrade.
        FieldDefs defs = CDSExtDefect.GetFieldDefs();
        const FieldDefs all = ShortageFieldDefs();
        // The second name is null for single-field steps, and a name already present isn't added
        // twice.
        for (const char *name : step)
            if (name && defs.IndexOf(QLatin1String(name)) < 0)
                defs.Add(*all.Find(QLatin1String(name)));
        std::vector<std::vector<Variant>> rows;
        const int oldCount = CDSExtDefect.FieldCount();
        for (CDSExtDefect.First(); !CDSExtDefect.Eof(); CDSExtDefect.Next()) {
            std::vector<Variant> row;
            for (int i = 0; i < oldCount; ++i)
                row.push_back(CDSExtDefect.Fields(i)->Value());
            // New fields stand at the end of defs, so old values keep their positions and the row
            // is padded with nulls. In the oldest layout the first step takes a row from 27 values
            // to 29.
            row.resize(defs.Count(), Variant::null());
            rows.push_back(std::move(row));
        }
        MemDataSet upgraded;
        upgraded.AssignData(defs, std::move(rows));
        upgraded.SaveToFile(FileName(), PacketFormat::Binary);
        CDSExtDefect.Close();
        CDSExtDefect.LoadFromFile(FileName());
    }
}

bool TShortageList::Open()
{
    try {
        // A list that is already open is saved first, so calling Open again stores the present
        // lines and reads them back.
        Close();
        QDir().mkpath(QFileInfo(FileName()).absolutePath());
        // Drops the handler of an earlier Open while the data is being replaced; SetupList puts it
        // back.
        CDSExtDefect.BeforePost = nullptr;
        if (QFile::exists(FileName())) {
            CDSExtDefect.LoadFromFile(FileName());
            Upgrade();
        } else {
            // Without a file the list starts empty; the file itself appears at the first Close.
            CDSExtDefect.AssignData(ShortageFieldDefs(), {});
        }
        SetupList();
        // Comes after SetupList, because the filter set there decides which lines the totals
        // cover.
        CalcSums();
        CDSExtDefect.First();
        return true;
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии дефектуры"));
        return false;
    }
}

bool TShortageList::ClearDefect()
{
    if (GetConfirm(QStringLiteral("Очистить файл дефектуры?")) != 1)
        return false;
    // Must come before the removal: the Close inside Open would otherwise write the old lines back
    // to the file just deleted.
    Close();
    QFile::remove(FileName());
    return Open();
}

bool TShortageList::ClearPreqField()
{
    if (!CDSExtDefect.Active()) {
        CreateHintW(QStringLiteral("Дефектура не открыта"));
        return false;
    }
    if (CDSExtDefect.IsEmpty()) {
        CreateHintW(QStringLiteral("Дефектура пуста"));
        return false;
    }
    if (GetConfirm(QStringLiteral("Очистить колонку \"заказано\"?")) != 1)
        return false;
    {
        TMyWait wait(QStringLiteral("Идет очистка поля \"заказано\""));
        CDSExtDefect.DisableControls();
        // The handler is lifted while the columns are emptied, so the loop doesn't run the posting
        // rules for lines whose goods don't change.
        const auto bp = std::move(CDSExtDefect.BeforePost);
        // A moved-from function object has no defined content, so it is emptied explicitly.
        CDSExtDefect.BeforePost = nullptr;
        for (CDSExtDefect.First(); !CDSExtDefect.Eof(); CDSExtDefect.Next()) {
            CDSExtDefect.Edit();
            for (const char *n : {"PREQ", "CHECKED_DT", "DIALOG_TAG"})
                CDSExtDefect.FieldByName(QLatin1String(n))->Clear();
            CDSExtDefect.Post();
        }
        CDSExtDefect.BeforePost = bp;
        CDSExtDefect.EnableControls();
    }
    // Saves the emptied columns and recomputes the totals.
    return Open();
}

void TShortageList::CalcSums()
{
    // Reset ahead of the test, so a closed list shows zeros and not the totals of the last one.
    Sums = TShortageSums();
    if (!CDSExtDefect.Active())
        return;
    const bool filtered = CDSExtDefect.Filtered();
    const Bookmark bm = CDSExtDefect.GetBookmark();
    Field *fPrice = CDSExtDefect.FieldByName(QStringLiteral("PRICE"));
    Field *fDemand = CDSExtDefect.FieldByName(QStringLiteral("DEMAND"));
    Field *fPreq = CDSExtDefect.FieldByName(QStringLiteral("PREQ"));
    for (CDSExtDefect.First(); !CDSExtDefect.Eof(); CDSExtDefect.Next()) {
        const Currency price = fPrice->AsCurrency();
        const double demand = fDemand->AsFloat();
        const qint64 preq = fPreq->AsInteger();
        // With price 12.50, demand 4 and 3 ordered, the need grows by 50.00, the part not ordered
        // by 12.50 and 1 piece, and the ordered part by 37.50 and 3 pieces.
        Sums.SummaNeed += Currency::fromDouble(price.toDouble() * demand);
        const double without = demand - double(preq);
        // More ordered than needed gives a negative difference: demand 2 with 5 ordered lowers the
        // open quantity by 3 and the open sum with it.
        if (without != 0) {
            Sums.SummaWithoutPreq += Currency::fromDouble(without * price.toDouble());
            Sums.CNTWithoutPreq += without;
        }
        Sums.SummaPreq += price * preq;
        Sums.CNT += preq;
    }
    // The position is restored for an unfiltered list, and then only while the bookmark is still
    // valid.
    if (!filtered && CDSExtDefect.BookmarkValid(bm))
        CDSExtDefect.GotoBookmark(bm);
}

QString TShortageList::FilterText() const
{
    // ApplyFilter uses this text just to learn whether a filter is on; the test itself is written
    // out in OnFilterRecord. A new condition has to go into both.
    QStringList parts;
    if (FilterNoAutoPreq)
        parts << QStringLiteral("(preq <> demand or preq<>null and demand = null or preq=null and demand<>null)");
    if (FilterGroups)
        parts << QStringLiteral("(filter_group<>0)");
    return parts.join(QStringLiteral(" and "));
}

void TShortageList::ApplyFilter(bool alerts)
{
    if (alerts && FilterNoAutoPreq)
        CreateHintC(QStringLiteral("Отфильтровано по заказам <> требуемому"));
    if (alerts && FilterGroups)
        CreateHintC(QStringLiteral("Отфильтровано по выбранным группам"));
    if (!CDSExtDefect.Active())
        return;
    // The flags are copied into the handler, so changing FilterNoAutoPreq or FilterGroups has no
    // effect until ApplyFilter runs again.
    const bool noAuto = FilterNoAutoPreq, groups = FilterGroups;
    CDSExtDefect.OnFilterRecord = [noAuto, groups](const DataSet &ds, const DataRow &row) {
        if (noAuto) {
            const Variant p = ds.RowValue(row, QStringLiteral("PREQ"));
            const Variant d = ds.RowValue(row, QStringLiteral("DEMAND"));
            // Kept when exactly one of the two is filled, or both are and differ. Ordered null
            // with demand 5 stays; 5 with 5 goes, and so does a line with both empty.
            const bool keep = p.isNullOrEmpty() != d.isNullOrEmpty()
                              || (!p.isNullOrEmpty() && p.toDouble() != d.toDouble());
            if (!keep)
                return false;
        }
        if (groups) {
            const Variant g = ds.RowValue(row, QStringLiteral("FILTER_GROUP"));
            // A line not yet marked counts as outside the chosen groups.
            if (g.isNullOrEmpty() || g.toInt64() == 0)
                return false;
        }
        return true;
    };
    CDSExtDefect.SetFiltered(!FilterText().isEmpty());
    CDSExtDefect.RefreshFilter();
}

void TShortageList::CheckActiveNoAutoPreq()
{
    // Loaded at the first need and kept open, so BeforePost can call this for each line at little
    // cost.
    if (CdsNoAutoPreq.Active())
        return;
    FieldDefs defs;
    defs.Add(QStringLiteral("ID_GOODS"), ftLargeint);
    if (QFile::exists(NoAutoPreqFileName()))
        CdsNoAutoPreq.LoadFromFile(NoAutoPreqFileName());
    else
        CdsNoAutoPreq.AssignData(defs, {});
    CdsNoAutoPreq.SetLogChanges(false);
    // Sorted by the field that BeforePost and ToggleNoAutoPreq search.
    CdsNoAutoPreq.SetIndexFieldNames(QStringLiteral("ID_GOODS"));
}

void TShortageList::SaveNoAutoPreq()
{
    QDir().mkpath(QFileInfo(NoAutoPreqFileName()).absolutePath());
    CdsNoAutoPreq.SaveToFile(NoAutoPreqFileName(), PacketFormat::Binary);
}

// Flips the exclusion in the list of goods, not in the line: the flag of the line is derived from
// that list when the line is posted.
bool TShortageList::ToggleNoAutoPreq()
{
    if (!CDSExtDefect.Active() || CDSExtDefect.IsEmpty())
        return false;
    Field *fGoods = CDSExtDefect.FieldByName(QStringLiteral("ID_GOODS"));
    if (!isSetId(fGoods)) {
        CreateHintW(QStringLiteral("Не могу сменить статус строки, код товара не указан"));
        return false;
    }
    CheckActiveNoAutoPreq();
    const qint64 id = fGoods->AsLargeInt();
    const bool on = CDSExtDefect.FieldByName(QStringLiteral("NO_AUTO_PREQ"))->AsInteger() == 1;
    const bool listed = CdsNoAutoPreq.Locate(QStringLiteral("ID_GOODS"), Variant(id));
    // Flag and list may disagree. If the line says on but the goods aren't listed, nothing is
    // changed here and the post below turns the flag off; the opposite case turns it on.
    if (on && listed)
        CdsNoAutoPreq.Delete();
    else if (!on && !listed) {
        CdsNoAutoPreq.Append();
        CdsNoAutoPreq.FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(id);
        CdsNoAutoPreq.Post();
    }
    // Written at once, while the main list waits for Close.
    SaveNoAutoPreq();
    // An edit without a change: the post makes BeforePost set NO_AUTO_PREQ from the list.
    CDSExtDefect.Edit();
    CDSExtDefect.Post();
    return true;
}

// Works on the data set passed in, because it serves the list itself and the separate table of
// LoadShortageFile. The order of the steps counts: IDs found by code in step 2 spare the registrar
// in step 3, and step 4 needs the final goods ID.
void TShortageList::BeforePost(DataSet &ds)
{
    std::unique_ptr<Lookups> own;
    Lookups *lk = FLookups.get();
    // Uses the shared look-ups of a running import if there are some; otherwise it makes its own
    // at the first use and drops them when the post ends. A post that needs no look-up opens no
    // transaction.
    auto lookups = [&]() -> Lookups & {
        if (!lk) {
            own = std::make_unique<Lookups>(FDB);
            lk = own.get();
        }
        return *lk;
    };
    auto text = [&](const char *n) { return ds.FieldByName(QLatin1String(n))->AsString(); };
    auto field = [&](const char *n) { return ds.FieldByName(QLatin1String(n)); };
    // 1. Normalised names while an import copies lines.
    if (FCheckNormFieldsExtDefect) {
        const std::pair<const char *, const char *> norms[] = {
            {"NAME", "NAME_NORM"}, {"NAME_PRODUCER", "NAME_NORM_PRODUCER"}, {"NAME_COUNTRY", "NAME_NORM_COUNTRY"}};
        // Runs parallel to norms: entry i here normalises pair i, so keep both in the same order.
        const QString *sql[] = {&kNormGoods, &kNormProducer, &kNormCountry};
        for (int i = 0; i < 3; ++i) {
            const QString src = text(norms[i].first);
            if (!src.isEmpty())
                field(norms[i].second)->SetValue(lookups().Value(*sql[i], Variant(src)));
        }
    }
    // 2. Our codes by the codes the source gives.
    if (FUseExternalCodes) {
        // A goods ID already present is left alone; the code is a way to fill a gap, not to
        // override.
        if (!isSetId(field("ID_GOODS")) && !text("CODE").isEmpty()) {
            const Variant id = lookups().Value(kGoodsByCode, Variant(text("CODE")));
            if (!id.isNullOrEmpty()) {
                field("ID_GOODS")->SetValue(id);
                field("NEED_PRODUCER")->SetValue(lookups().Value(kNeedProducer, id));
            }
        }
        // Tried only when the source gives no producer name, because the look-up also writes the
        // names of producer and country.
        if (!isSetId(field("ID_PRODUCERS")) && !text("CODE_PRODUCER").isEmpty() && text("NAME_PRODUCER").isEmpty()) {
            const std::vector<Variant> r = lookups().Row(kProducerByCode, Variant(text("CODE_PRODUCER")));
            // An unknown code gives an empty row, and the line then keeps its fields as they are.
            if (r.size() == 3) {
                field("ID_PRODUCERS")->SetValue(r[0]);
                field("NAME_PRODUCER")->SetValue(r[1]);
                field("NAME_COUNTRY")->SetValue(r[2]);
            }
        }
    }
    // 3. The import registrar, without a dialog.
    if (FAutoRegExtDefect && (!isSetId(field("ID_GOODS")) || !isSetId(field("ID_PRODUCERS")))) {
        TxpRegister &reg = *FAutoRegExtDefect;
        const bool noGoods = !isSetId(field("ID_GOODS"));
        // The registrar is reused from line to line, so every input is set anew; without a
        // producer both names are emptied, so that none remains from the call before.
        auto goodsValues = [&](bool withProducer) {
            reg.RegisterType = gtGoods;
            reg.NameValue = text("NAME");
            reg.NDSValue = text("NDS");
            reg.PriceValue = text("PRICE");
            reg.BarcodeValue = text("BARCODE");
            reg.NameProducerValue = withProducer ? text("NAME_PRODUCER") : QString();
            reg.NameCountryVAlue = withProducer ? text("NAME_COUNTRY") : QString();
        };
        reg.NoDialog = true;
        goodsValues(true);
        // With a goods ID present the code stays empty, which leads to the branch that deals with
        // the producer.
        QString code = noGoods ? reg.GetCode() : QString();
        if (noGoods && !code.isEmpty()) {
            field("ID_GOODS")->SetAsLargeInt(code.toLongLong());
            // The producer recorded for the goods replaces whatever producer ID the line had.
            field("ID_PRODUCERS")->SetValue(lookups().Value(kGoodsProducer, Variant(code.toLongLong())));
        } else {
            if (!isSetId(field("ID_GOODS"))) {
                // Second attempt, by the goods alone, after the one with producer and country
                // found nothing.
                goodsValues(false);
                code = reg.GetCode();
                if (!code.isEmpty())
                    field("ID_GOODS")->SetAsLargeInt(code.toLongLong());
            }
            reg.RegisterType = gtProducer;
            reg.NameValue = text("NAME_PRODUCER");
            reg.NameProducerValue = text("NAME_PRODUCER");
            reg.NameCountryVAlue = text("NAME_COUNTRY");
            code = reg.GetCode();
            // The answer is used for a missing producer only; an ID the line already has wins.
            if (!code.isEmpty() && !isSetId(field("ID_PRODUCERS")))
                field("ID_PRODUCERS")->SetAsLargeInt(code.toLongLong());
        }
        // Looked up after both IDs are settled, so the outside codes match the final ones.
        if (isSetId(field("ID_GOODS")))
            field("ID_GOODS_QT")->SetValue(lookups().Value(kGoodsQt, field("ID_GOODS")->Value()));
        if (isSetId(field("ID_PRODUCERS")))
            field("ID_PRODUCERS_QT")->SetValue(lookups().Value(kProducersQt, field("ID_PRODUCERS")->Value()));
    }
    // 4. The no-auto-order flag agrees with the list.
    CheckActiveNoAutoPreq();
    // A line without goods can't be listed, so its flag stays as it was.
    if (isSetId(field("ID_GOODS"))) {
        const bool listed = CdsNoAutoPreq.Locate(QStringLiteral("ID_GOODS"), field("ID_GOODS")->Value());
        field("NO_AUTO_PREQ")->SetAsInteger(listed ? 1 : 0);
    }
}

QString TShortageList::FirstWord(const QString &name)
{
    // " Abc tab" gives i = 1 and j = 4, hence "Abc". A blank name runs both indexes to the end and
    // gives an empty word.
    int i = 0;
    auto sep = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (i < name.size() && sep(name[i]))
        ++i;
    int j = i;
    while (j < name.size() && !sep(name[j]))
        ++j;
    return name.mid(i, j - i);
}

bool TShortageList::LocateOffer(DataSet &mainDS) const
{
    if (!CDSExtDefect.Active() || CDSExtDefect.IsEmpty() || !mainDS.Active())
        return false;
    const Field *fPrices = CDSExtDefect.FieldByName(QStringLiteral("ID_PRICES"));
    const Field *fGoods = CDSExtDefect.FieldByName(QStringLiteral("ID_GOODS"));
    const Field *fGoodsQt = CDSExtDefect.FieldByName(QStringLiteral("ID_GOODS_QT"));
    // The strongest key the line has decides alone: price row, goods, outside goods code, then
    // name. If the search by that key fails the result is false, and weaker keys aren't tried.
    if (isSetId(fPrices))
        return mainDS.Locate(QStringLiteral("ID"), fPrices->Value());
    if (isSetId(fGoods))
        return mainDS.Locate(QStringLiteral("ID_GOODS"), fGoods->Value());
    if (isSetId(fGoodsQt))
        return mainDS.Locate(QStringLiteral("ID_GOODS_QT"), fGoodsQt->Value());
    const QString word = FirstWord(CDSExtDefect.FieldByName(QStringLiteral("NAME"))->AsString());
    if (word.isEmpty())
        return false;
    // A partial key without regard to case: the line "Abc tab" stops at the first offer whose name
    // begins with "ABC".
    return mainDS.Locate(QStringLiteral("NAME"), Variant(word), loCaseInsensitive | loPartialKey);
}

bool TShortageList::SendToDefect(DateTime today)
{
    if (!CDSExtDefect.Active()) {
        CreateHintW(QStringLiteral("Дефектура не открыта"));
        return false;
    }
    if (CDSExtDefect.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица с дефектурой пуста"));
        return false;
    }
    // Lists brought by an import may carry an average price; ours send the line's price.
    const Field *fPrice = CDSExtDefect.FindField(QStringLiteral("AVG_PRICE"));
    if (!fPrice)
        fPrice = CDSExtDefect.FieldByName(QStringLiteral("PRICE"));
    const double demand = CDSExtDefect.FieldByName(QStringLiteral("DEMAND"))->AsFloat();
    const QString name = CDSExtDefect.FieldByName(QStringLiteral("NAME"))->AsString();
    // Goods ID 0, an empty name, an empty price and a demand of 0 are stored as null, and the
    // document date loses its time of day.
    uib::UIBExecSQL(QStringLiteral("insert into defect (id_goods, name, date_doc, price, quantity) "
                                   "values (:id_goods, :name, :date_doc, :price, :quantity)"),
                    {nullIfZero(CDSExtDefect.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt()),
                     name.isEmpty() ? Variant::null() : Variant(name), Variant::fromDateTime(dt::DateOf(today)),
                     fPrice->IsNull() ? Variant::null() : Variant(fPrice->AsCurrency()),
                     demand != 0 ? Variant(demand) : Variant::null()},
                    FDB);
    CreateHintC(name + QStringLiteral(" - добавлен в дефектуру для поставщиков"));
    return true;
}

bool TShortageList::LoadShortageFile(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    if (!QFile::exists(fileName)) {
        CreateHintE(QStringLiteral("Файл не существует: ") + fileName);
        return false;
    }
    try {
        QString file = fileName;
        std::unique_ptr<QTemporaryDir> unpacked;
        if (file.endsWith(QStringLiteral(".ZIP"), Qt::CaseInsensitive)) {
            // A folder of our own (owner-only), removed with everything in it afterwards.
            QDir().mkpath(QFileInfo(FileName()).absolutePath());
            // The folder lives as long as this pointer, to the end of the try block, so the
            // unpacked file is still there when src loads it.
            unpacked = std::make_unique<QTemporaryDir>(QFileInfo(FileName()).absolutePath() + QStringLiteral("/unzip-XXXXXX"));
            if (!unpacked->isValid())
                throw Exception(QStringLiteral("Не удалось создать папку для распаковки: ") + unpacked->errorString());
            const QStringList items = UnzipFiles(fileName, nullptr, unpacked->path(), QStringLiteral("*.*"), QString(),
                                                 atZip, nullptr, {}, kMaxUnpackedBytes)
                                          .split(QLatin1Char(';'), Qt::SkipEmptyParts);
            // The first item is the fallback when no ".CDS" is found. An archive without items
            // keeps the ".zip" name, which the format test below refuses.
            file = items.isEmpty() ? fileName : QDir(unpacked->path()).filePath(items.front());
            for (const QString &item : items)
                if (item.endsWith(QStringLiteral(".CDS"), Qt::CaseInsensitive)) {
                    file = QDir(unpacked->path()).filePath(item);
                    break;
                }
        }
        if (!file.endsWith(QStringLiteral(".CDS"), Qt::CaseInsensitive)) {
            CreateHintE(QStringLiteral("Заявка имеет неправильный формат: ") + fileName);
            return false;
        }
        TMyWait wait(QStringLiteral("Идет копирование данных"));
        MemDataSet src;
        src.LoadFromFile(file);
        // The list has to be open, because the copy takes its field layout from it.
        if (!CDSExtDefect.Active() && !Open())
            return false;
        wait.ShowProgress();
        wait.SetProgressBounds(0, src.RecordCount());
        // The copy goes into a table of its own; the list is replaced only when it is complete.
        MemDataSet copy;
        copy.AssignData(CDSExtDefect.GetFieldDefs(), {});
        copy.SetLogChanges(false);
        // The posting rules run on the copy, so lines arrive in the list already complete.
        copy.BeforePost = [this](DataSet &ds) { BeforePost(ds); };
        // Shared by all lines of the copy; without it each post would prepare its statements
        // afresh.
        FLookups = std::make_unique<Lookups>(FDB);
        struct Pair { Field *src; Field *dst; };
        std::vector<Pair> pairs;
        // Source fields the file lacks are passed over, and their targets stay empty.
        for (const auto &m : kSiblingFields)
            if (Field *s = src.FindField(QLatin1String(m[0])))
                pairs.push_back({s, copy.FieldByName(QLatin1String(m[1]))});
        if (Field *s = src.FindField(QStringLiteral("abc")))
            pairs.push_back({s, copy.FieldByName(QStringLiteral("ABC"))});
        Field *fKol = src.FindField(QStringLiteral("kol"));
        Field *fProducer = src.FindField(QStringLiteral("producer"));
        Field *fCodeProducer = copy.FieldByName(QStringLiteral("CODE_PRODUCER"));
        int n = 0;
        for (src.First(); !src.Eof(); src.Next()) {
            // The lowest six bits are zero at 64, 128 and so on, so the bar moves once in 64
            // lines.
            if ((++n & 63) == 0)
                wait.SetProgressBarPos(n);
            // Lines that require nothing are left out, so a file without "kol" yields no lines.
            if (!fKol || fKol->IsNull() || fKol->AsFloat() == 0)
                continue;
            copy.Append();
            for (const Pair &p : pairs)
                p.dst->SetValue(p.src->Value());
            if (fProducer && !fProducer->IsNull()) {
                const QString code = fProducer->AsString();
                // A producer code of "0" means none; copied, it would set off a look-up in step 2.
                if (!code.isEmpty() && code != QLatin1String("0"))
                    fCodeProducer->SetAsString(code);
            }
            copy.Post();
        }
        FLookups.reset();
        // Until here the lines of the list are untouched, so an error during the copy leaves them
        // as they were. Close still saves the old lines; the new ones reach the file at the next
        // Close.
        CDSExtDefect.Close();
        CDSExtDefect.BeforePost = nullptr;
        CDSExtDefect.LoadFromBytes(copy.SaveToBytes(PacketFormat::Binary));
        SetupList();
        CalcSums();
        CDSExtDefect.First();
        return true;
    } catch (const EAbort &) {
        // Released on failure too, or later posts would go on using the look-ups of this import.
        // An abort ends without a message.
        FLookups.reset();
        return false;
    } catch (const Exception &e) {
        FLookups.reset();
        CreateHintE(e.message(), QStringLiteral("Ошибка"));
        return false;
    }
}
