/*
 * Builds the query that lists the stock lots of goods, loads it in a worker thread and decides how
 * the rows are coloured. A request becomes a statement from four pieces: a select part cached per
 * database, the balance and storage filters, one search condition from a table of kinds, and a
 * sort order. The thread takes that statement, runs it, then fills the calculated price columns
 * and totals the balances before it ends. The colour functions work on the columns this select
 * produces, so renaming an alias here breaks them. A last function writes a new barcode to a lot's
 * card after the user confirms.
 */
#include "NNKartQuery.h"

#include "AppIniFile.h"
#include "CardsBrowserQuery.h"
#include "DBCardsThread.h"
#include "Exceptions.h"
#include "Field.h"
#include "GoodsHooks.h"
#include "InterfaceUserProgram.h"
#include "MemDataSet.h"
#include "UibHelpers.h"
#include "WinColors.h"
#include "WorkScope.h"
#include "zvConfirmUnit.h"

#include <QHash>
#include <cmath>
#include <mutex>

namespace {

const QString nnCrLf = QStringLiteral("\r\n");
const QString NNKartBarcodeRight = QStringLiteral("OPER:IN_INVOICES:EDIT:BODY:BARCODES");

QString nnFields(fb::Database *db, const char *source, const char *alias, const QStringList &exclude = {})
{
    const QString a = QString::fromLatin1(alias);
    // The leading comma lets the result be appended straight after an earlier select item, so at
    // least one item must come before it.
    return QLatin1Char(',') + uib::GetFieldsSQL(db, QString::fromLatin1(source), {}, exclude, a, a, true);
}

// The select list and joins, from the metadata (cached per database by the caller).
QString nnSelectPart(fb::Database *db)
{
    // The ID of cards and goods is left out because iir.* already carries both as ID_CARDS and
    // ID_GOODS.
    const QStringList noID{QStringLiteral("ID")};
    QStringList s;
    // The aliases form the contract with the code that reads the rows. II is the lot's own
    // receipt, and II_F is the receipt its card points to through cards.id_in_invoices_rows. The
    // mark-up type and formula come from the storage, or from its parent organisation where the
    // storage has null. The columns cast from null only reserve typed empty places in the result.
    s << QStringLiteral("select iir.*") << QStringLiteral(",get_rational_norm_string(iir.quantity,iir.quantity_dnmr) as QUANTITY_STRING")
      << nnFields(db, "in_invoices", "II") << QStringLiteral(",cards.BARCODE,cards.GTIN")
      // cards.ID is iir.ID_CARDS already, goods.ID iir.ID_GOODS.
      << nnFields(db, "cards", "CARDS", noID) << nnFields(db, "get_registry_price", "RP")
      << QStringLiteral(",bal.BALANCE,bal.BALANCE_DNMR")
      << QStringLiteral(",get_rational_norm_string(bal.balance,bal.balance_dnmr) as BALANCE_STRING")
      << nnFields(db, "in_invoices_rows", "IIR_F") << nnFields(db, "in_invoices", "II_F") << nnFields(db, "goods", "GOODS", noID)
      << nnFields(db, "goods_attributes", "GA") << nnFields(db, "goods_attributes", "GA_ALL") << nnFields(db, "producers", "PRODUCERS")
      << nnFields(db, "countries", "COUNTRIES")
      << QStringLiteral(",(select name from orgs where id = ii.id_orgs) as NAME_ORGS")
      << QStringLiteral(",(select name from orgs where id = ii_f.id_orgs) as NAME_ORGS_FIRST")
      << QStringLiteral(",(select name from orgs where id = ii_f.id_storage) as NAME_STORAGE_FIRST")
      << QStringLiteral(",coalesce(st.first_nacen_type,(select first_nacen_type from orgs where id = st.id_parent_org)) as FIRST_NACEN_TYPE")
      << QStringLiteral(",coalesce(st.first_perc_formula_gnvls,(select first_perc_formula_gnvls from orgs where id = "
                        "st.id_parent_org)) as FIRST_PERC_FORMULA_GNVLS")
      << QStringLiteral(",st.name as NAME_STORAGE,st.code as CODE_STORAGE,st.code1 as CODE1_STORAGE,st.is_wholesale as IS_WHOLESALE_STORAGE")
      << QStringLiteral(",(select name from doc_reasons where id = ii.id_doc_reasons) as NAME_DOC_REASONS")
      << QStringLiteral(",(select code from doc_reasons where id = ii.id_doc_reasons) as CODE_DOC_REASONS")
      << QStringLiteral(",(select name from doc_reasons where id = ii_f.id_doc_reasons) as NAME_DOC_REASONS_FIRST")
      << QStringLiteral(",(select code from doc_reasons where id = ii_f.id_doc_reasons) as CODE_DOC_REASONS_FIRST")
      << QStringLiteral(",(select in_invoices_color from doc_reasons where id = ii_f.id_doc_reasons) as IN_INVOICES_COLOR")
      << QStringLiteral(",(select in_invoices_color_font from doc_reasons where id = ii_f.id_doc_reasons) as IN_INVOICES_COLOR_FONT")
      << QStringLiteral(",cast(null as smallint) as BADTYPE,cast(null as smallint) as BADCENS,cast(null as smallint) as THISNAKL")
      << QStringLiteral(",cast(null as TQUANTITY) as QUANTITY_PREQ,cast(null as TDNMR) as QUANTITY_PREQ_DNMR")
      << QStringLiteral(",cast(null as varchar(100)) as QUANTITY_PREQ_STRING")
      << QStringLiteral(",bs.id as ID_BS,cbs.id as ID_CBS,cbs.bs_type as TYPE_BS,cbs.bs_typename as TYPENAME_BS")
      << QStringLiteral(",bs.seria as SERIA_BS,bs.name as NAME_BS,bs.name_producers as NAME_PRODUCERS_BS,bsl.name as NAME_BSL")
      << QStringLiteral(",bs.param as PARAM_BS,bsl.date_doc as DATE_DOC_BSL,bsl.date_reg as DATE_REG_BSL,bsl.descr as DESCR_BSL")
      << QStringLiteral(",cast(null as varchar(100)) as THQUANTITY_STRING,cast(null as TQUANTITY) as THQUANTITY")
      << QStringLiteral(",cast(null as TDNMR) as THQUANTITY_DNMR")
      << QStringLiteral("from in_invoices_rows iir") << QStringLiteral("join in_invoices ii on iir.id_in_invoices = ii.id")
      << QStringLiteral("join goods on iir.id_goods = goods.id")
      << QStringLiteral("join in_invoices_rows_reg bal on iir.id=bal.id_in_invoices_rows")
      << QStringLiteral("join orgs st on ii.id_storage = st.id") << QStringLiteral("left join cards on iir.id_cards = cards.id")
      << QStringLiteral("left join in_invoices_rows iir_f on cards.id_in_invoices_rows = iir_f.id")
      << QStringLiteral("left join in_invoices ii_f on iir_f.id_in_invoices = ii_f.id")
      << QStringLiteral("left join producers on cards.id_producers = producers.id")
      << QStringLiteral("left join countries on producers.id_countries = countries.id")
      << QStringLiteral("left join Get_Registry_price(iir.id_goods,cards.id_producers,cards.barcode,cards.gtin,"
                        "coalesce(cards.date_producer_out,ii_f.date_doc,ii.date_doc),goods.isliveneed) rp on 1=1")
      << QStringLiteral("left join goods_attributes ga_all on iir.id_goods = ga_all.id_goods and ga_all.id_storage is null")
      << QStringLiteral("left join goods_attributes ga on iir.id_goods = ga.id_goods and ii.id_storage = ga.id_storage")
      << QStringLiteral("left join cards_bs cbs on cards.id = cbs.id_cards")
      << QStringLiteral("left join bad_series bs on bs.id = cbs.id_bad_series")
      << QStringLiteral("left join bad_s_letters bsl on bsl.id = bs.id_bad_s_letters") << QStringLiteral("where 1=1");
    // The text ends in "where 1=1" so that each filter added later can begin with "and". Goods,
    // balance and storage are inner joins, while card data is left-joined, so a lot without a card
    // still appears. Get_Registry_price takes values from cards and ii_f and must follow their
    // joins; its "on 1=1" keeps the lot when it returns no row.
    return s.join(nnCrLf);
}

// One way of searching: the condition added to the select, the parameter it names and the caption
// shown for it.
struct TNNKartKind
{
    int Kind;
    const char *Condition;
    // Must equal the name after the colon in Condition, since the value is bound by this name.
    const char *Param;
    const char *Caption;
    // True sends the code as a 64-bit number through nnIdOf; false sends the text as it was given.
    bool Integer;
};

// A condition may use its parameter several times, as the barcode search does over three columns,
// and the value is still set once by name. The partial price covers one whole unit: 12.50 has the
// floor 12, so prices from 12 up to but not including 13 match. The casts there give the parameter
// a type inside floor.
const TNNKartKind NNKartKinds[] = {
    {ctID_GOODS, "and iir.id_goods = :ID_GOODS", "ID_GOODS", "Карточки товаров с ID товара: ", true},
    {ctCodeGoods, "and goods.code = :CODE_GOODS", "CODE_GOODS", "Карточки товаров с симв.кодом: ", false},
    {ctBarcode,
     " and (cards.barcode containing :BARCODE or goods.barcode containing :BARCODE or  cards.GTIN containing :BARCODE)",
     "BARCODE", "Карточки товаров со штрихкодом: ", false},
    {ctPrice, "and iir.price_out = :PRICE", "PRICE", "Карточки товаров с ценой: ", false},
    {ctPricePartial,
     "and iir.price_out >= floor(cast(:PRICE_PARTIAL as double precision)) and iir.price_out < "
     "floor(cast(:PRICE_PARTIAL as double precision)) + 1",
     "PRICE_PARTIAL", "Карточки товаров с ценой от: ", false},
    {ctSeria, "and cards.seria = :SERIA", "SERIA", "Карточки товаров с серией: ", false},
    {ctNameLike, "and goods.name containing :NAME_LIKE", "NAME_LIKE", "Карточки товаров с частью наименования: ", false},
    {ctGoodsJoinCash, "and goods.id in (select id_goods_join from goods_join_cash where id_goods = :GOODS_JOIN_CASH)",
     "GOODS_JOIN_CASH", "Карточки товаров с сопутствующими: ", false},
    {ctMNN, "and goods.mnn = :MNN", "MNN", "Карточки товаров с МНН: ", false},
    {ctMNNLike, "and goods.mnn containing :MNN_LIKE", "MNN_LIKE", "Карточки товаров с похожими МНН: ", false},
    {ctID_CARDS, "and iir.id_cards = :ID_CARDS", "ID_CARDS", "Карточки товаров с номером партии: ", true},
};

// Returns a reference into the static table, so callers may keep it. A kind without an entry
// raises instead of running a query with no search condition.
const TNNKartKind &nnKindOf(int kind)
{
    for (const TNNKartKind &k : NNKartKinds)
        if (k.Kind == kind)
            return k;
    throw Exception(QStringLiteral("Данный функционал пока в реализации, обратитесь в техподдержку, если увидели это сообщение"));
}

// The positions match NNKartOrderItems, so both lists change together. The row id closes each
// order, which keeps lots with equal dates, makers or series in a fixed sequence.
const char *const NNKartOrders[] = {
    "order by ii.date_doc,ii.number_doc,iir.id",
    "order by ii.date_doc desc,ii.number_doc desc,iir.id desc",
    "order by producers.name,cards.seria,iir.id",
    "order by cards.seria,producers.name,iir.id",
    "order by st.name,iir.id",
};

// Text that is no whole number, or one too large for 64 bits, gives 0: " 12 " becomes 12, "12a"
// becomes 0.
qint64 nnIdOf(const QString &code)
{
    bool ok = false;
    const qint64 v = code.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

// A text of blanks alone counts as empty too.
bool nnEmptyText(const DataSet &d, const char *f) { return d.FieldByName(QString::fromLatin1(f))->AsString().trimmed().isEmpty(); }

} // namespace

// The position is the request's FilterIndex: 0 and 2 hide zero balances, 0 and 1 stay within one
// storage.
const QStringList &NNKartFilterItems()
{
    static const QStringList items{QStringLiteral("Ненулевые остатки"), QStringLiteral("Все остатки"),
                                   QStringLiteral("Ненулевые остатки по всем складам"), QStringLiteral("Все остатки по всем складам")};
    return items;
}

const QStringList &NNKartOrderItems()
{
    static const QStringList items{QStringLiteral("Даты по возрастанию"), QStringLiteral("Даты по убыванию"),
                                   QStringLiteral("Производитель, Серия"), QStringLiteral("Серия, Производитель"),
                                   QStringLiteral("Склад")};
    return items;
}

// The kind is looked up first, so an unsupported one raises before the metadata is read. The
// result has a single named parameter, whose value travels beside the SQL text.
TNNKartStatement BuildNNKartStatement(fb::Database *db, const TNNKartRequest &Request)
{
    const TNNKartKind &kind = nnKindOf(Request.CodeType);
    TNNKartStatement st;
    QString select;
    {
        // The column lists come from the metadata: read once per database.
        static std::mutex mutex;
        // Keyed by the address of the database object and kept for the life of the process, so a
        // column added to a table later does not show in an entry already made.
        static QHash<quintptr, QString> cache;
        // The hash is shared by all callers and the lock also covers the metadata read, so a
        // second caller waits for the text instead of building it again. If that read raises,
        // nothing is inserted and the next call tries afresh.
        std::lock_guard<std::mutex> lock(mutex);
        auto it = cache.find(quintptr(db));
        if (it == cache.end())
            it = cache.insert(quintptr(db), nnSelectPart(db));
        select = it.value();
    }
    QStringList s{select};
    if (Request.FilterIndex == 0 || Request.FilterIndex == 2)
        s << QStringLiteral(" and bal.balance_isnot0=1");
    // Storage 0 means no storage was chosen and drops the restriction even for filters 0 and 1.
    // The number goes into the text directly, as digits made from an integer.
    if (Request.Storage != 0 && (Request.FilterIndex == 0 || Request.FilterIndex == 1))
        s << QStringLiteral(" and ii.id_storage = ") + QString::number(Request.Storage);
    s << QString::fromUtf8(kind.Condition);
    st.ParamName = QString::fromLatin1(kind.Param);
    st.ParamValue = kind.Integer ? Variant(nnIdOf(Request.Code)) : Variant(Request.Code);
    // An order outside the list falls back to the first one: with five orders, -1 and 5 both sort
    // by ascending date.
    const int order = Request.Order >= 0 && Request.Order < int(std::size(NNKartOrders)) ? Request.Order : 0;
    s << QString::fromLatin1(NNKartOrders[order]);
    st.SQL = s.join(nnCrLf);
    return st;
}

// For a goods id this runs a query for the name on the calling thread; the other kinds need no
// database. An unknown kind raises as in BuildNNKartStatement.
QString NNKartCaption(fb::Database *db, int CodeType, const QString &Code)
{
    const TNNKartKind &kind = nnKindOf(CodeType);
    QString caption = QString::fromUtf8(kind.Caption) + Code;
    if (CodeType == ctID_GOODS)
        caption += QStringLiteral(" : ")
                   + uib::UIBQueryValueDB(QStringLiteral("select name from goods where id = :ID"), {Variant(nnIdOf(Code))}, db).toString();
    return caption;
}

QString NNKartTotalText(TRational Total) { return RationalToString(Total, true); }

// ---- the thread -------------------------------------------------------------------------------

TGetNNKartFormThread::TGetNNKartFormThread(bool CreateSuspended) : TDBThread(CreateSuspended, enUIB)
{
    DirectRows = true;
    DisconnectAfterExecute = true;
}

void TGetNNKartFormThread::SetStatement(const TNNKartStatement &Statement)
{
    // The calculated columns are not in the SQL, so they are added as data fields that Execute can
    // fill after the load. The box type is text of up to 50 characters and the others are
    // floating-point numbers.
    for (const QString &name : CardsCalcFieldNames())
        AddField(name, name == QLatin1String("BOX_TYPE_NAME") ? ftString : ftFloat,
                 name == QLatin1String("BOX_TYPE_NAME") ? 50 : 0, fkData);
    SQLText = Statement.SQL;
    SetParam(Statement.ParamName, Statement.ParamValue);
}

// PriceDefaults is read here in the worker, so it has to be set before the thread starts, as does
// the statement.
void TGetNNKartFormThread::Execute()
{
    TDBThread::Execute();
    // After a stop or a failed load there may be no complete result, so neither the columns nor
    // TotalBalance are touched.
    if (Terminated() || !ExceptionMessage().isEmpty())
        return;
    // The cast also covers a missing result: it gives null and the step is skipped.
    if (auto *mem = dynamic_cast<MemDataSet *>(ReturnData()); mem && mem->Active()) {
        CalcCardsFields(*mem, PriceDefaults);
        TotalBalance = SumNNKartBalances(*mem);
    }
}

// Adds the balances as fractions, so no rounding creeps in: 1/2 and 1/3 give 5/6. The scan moves
// the cursor and leaves it on the first row, not where it was.
TRational SumNNKartBalances(DataSet &Rows)
{
    TRational total = RationalInit(0);
    Field *num = Rows.FieldByName(QStringLiteral("BALANCE"));
    Field *dnmr = Rows.FieldByName(QStringLiteral("BALANCE_DNMR"));
    Rows.DisableControls();
    for (Rows.First(); !Rows.Eof(); Rows.Next()) {
        // A denominator that is null, 0 or negative counts as 1, so a balance of 3 without one
        // adds 3 whole units.
        const int d = dnmr->IsNull() || dnmr->AsInteger() <= 0 ? 1 : dnmr->AsInteger();
        total = total + MakeRational(num->AsLargeInt(), d);
    }
    Rows.First();
    Rows.EnableControls();
    return total;
}

// ---- colours ----------------------------------------------------------------------------------

std::vector<TNNKartColourRule> NNKartColourRules()
{
    // The settings are read once, while the list is built, and the rules hold copies of the day
    // limits; a changed setting shows only after the rules are built again.
    std::vector<TNNKartColourRule> r;
    TAppIniFile *a = GetAppIniFile();
    // Takes a getter of the settings by member pointer and answers the given default when there
    // are no settings.
    auto clr = [a](quint32 (TAppIniFile::*get)() const, quint32 def) { return a ? (a->*get)() : def; };
    const int shelfDays = a ? a->ColorShelfLifeDaysC() : 30;
    const int nelikvidDays = a ? a->ColorNelikvidDaysC() : 0;
    const QString prices = QStringLiteral("PRICE;PRICE_OUT;PRICE_FIRST;PRICE_REGISTRY;PRICE_RP;PERCENT;PERCENT_FIRST");
    auto shelf = [](const DataSet &d) { return d.FieldByName(QStringLiteral("SHELF_LIFE_CARDS")); };
    // True for vital goods whose card has a registry price of 0; the two price rules below share
    // it.
    auto vital = [](const DataSet &d) {
        return d.FieldByName(QStringLiteral("ISLIVENEED_GOODS"))->AsInteger() != 0
               && d.FieldByName(QStringLiteral("PRICE_REGISTRY_CARDS"))->AsFloat() == 0;
    };
    r.push_back({QStringLiteral("ACTION_LAB"), clr(&TAppIniFile::ColorAction_Lab, 0x00FF0000u), clr(&TAppIniFile::ColorAction_LabBg, clNone),
                 false, QString(), [](const DataSet &d, double) { return !nnEmptyText(d, "ACTION_LAB_CARDS"); }});
    // The numerator alone decides, which is enough while denominators are positive.
    r.push_back({QStringLiteral("NEGATIVE_BALANCE"), clr(&TAppIniFile::ColorMinusOstat, 0x000000FFu),
                 clr(&TAppIniFile::ColorMinusOstatBG, clNone), true, QString(),
                 [](const DataSet &d, double) { return d.FieldByName(QStringLiteral("BALANCE"))->AsLargeInt() < 0; }});
    r.push_back({QStringLiteral("NOTREGN"), clr(&TAppIniFile::ColorNotrEgN, 0), clr(&TAppIniFile::ColorNotrEgNBG, 0), false, QString(),
                 [](const DataSet &d, double) { return nnEmptyText(d, "REG_NUMBER_CARDS"); }});
    // Separates the three document rules: a lot lacking both papers matches only the combined
    // rule, and a lot lacking one matches only the rule for that paper.
    auto neither = [](const DataSet &d) { return nnEmptyText(d, "ANALIZE_CARDS") && nnEmptyText(d, "CERTIFICATE_CARDS"); };
    r.push_back({QStringLiteral("NOTCERTIFICATEORANALIZE"), clr(&TAppIniFile::ColorNotSertifOrAnalize, 0),
                 clr(&TAppIniFile::ColorNotSertifOrAnalizeBG, 0), false, QString(), [neither](const DataSet &d, double) { return neither(d); }});
    r.push_back({QStringLiteral("NOTANALIZE"), clr(&TAppIniFile::ColorNotAnalize, 0), clr(&TAppIniFile::ColorNotAnalizeBG, 0), false,
                 QString(), [neither](const DataSet &d, double) { return !neither(d) && nnEmptyText(d, "ANALIZE_CARDS"); }});
    r.push_back({QStringLiteral("NOTCERTIFICATE"), clr(&TAppIniFile::ColorNotSertif, 0), clr(&TAppIniFile::ColorNotSertifBG, 0), false,
                 QString(), [neither](const DataSet &d, double) { return !neither(d) && nnEmptyText(d, "CERTIFICATE_CARDS"); }});
    r.push_back({QStringLiteral("NULLPRICE_REGISTRY"), clr(&TAppIniFile::ColorNullPriceReg, clNone),
                 clr(&TAppIniFile::ColorNullPriceRegBg, clNone), false, prices, [vital](const DataSet &d, double) { return vital(d); }});
    // Each row matched here also matches NULLPRICE_REGISTRY, since this adds one more condition,
    // so the order of these two rules matters to whoever applies them.
    r.push_back({QStringLiteral("NULLPRICE_RP"), clr(&TAppIniFile::ColorNullPriceRegAll, clNone),
                 clr(&TAppIniFile::ColorNullPriceRegAllBg, clNone), false, prices, [vital](const DataSet &d, double) {
                     return vital(d) && d.FieldByName(QStringLiteral("PRICE_RP"))->AsFloat() == 0;
                 }});
    // The colour is fixed, not a setting: in 0x00BBGGRR order the value is yellow.
    r.push_back({QStringLiteral("ISMARKING_CARDS"), clNone, 0x0000FFFFu, true, QStringLiteral("ISMARKING_CARDS"),
                 [](const DataSet &d, double) { return d.FieldByName(QStringLiteral("ISMARKING_CARDS"))->AsInteger() != 0; }});
    // The last day of shelf life is not yet expired; that day falls under the rule below.
    r.push_back({QStringLiteral("SHELF_LIFE"), clr(&TAppIniFile::ColorShelfLife, 0x00000080u), clr(&TAppIniFile::ColorShelfLifeBG, clNone),
                 true, QStringLiteral("SHELF_LIFE_CARDS"),
                 [shelf](const DataSet &d, double today) { return !shelf(d)->IsNull() && today > shelf(d)->AsDateTime(); }});
    r.push_back({QStringLiteral("SHELF_LIFE_DAYS"), clr(&TAppIniFile::ColorShelfLifeDAys, 0x00000080u),
                 clr(&TAppIniFile::ColorShelfLifeDaysBG, clNone), false, QStringLiteral("SHELF_LIFE_CARDS"),
                 [shelf, shelfDays](const DataSet &d, double today) {
                     // Starts where SHELF_LIFE stops, so the two never match together. With a
                     // limit of 30, a lot with 20 days left matches and one with exactly 30 does
                     // not; a limit of 0 turns the rule off.
                     return shelfDays > 0 && !shelf(d)->IsNull() && today <= shelf(d)->AsDateTime()
                            && shelf(d)->AsDateTime() - today < shelfDays;
                 }});
    // The lot came in with its primary receipt.
    r.push_back({QStringLiteral("NELIKVID"), clr(&TAppIniFile::ColorNelikvidDAys, clNone), clr(&TAppIniFile::ColorNelikvidDaysBG, clNone),
                 false, QString(), [nelikvidDays](const DataSet &d, double today) {
                     Field *f = d.FieldByName(QStringLiteral("DATE_DOC_II_F"));
                     // Strictly older than the limit: with 90 days, a receipt dated 90 days ago
                     // does not match and one dated 91 days ago does. A limit of 0, also used
                     // without settings, turns the rule off, and a lot without a first receipt
                     // date never matches.
                     return nelikvidDays > 0 && !f->IsNull() && today - f->AsDateTime() > nelikvidDays;
                 }});
    return r;
}

// The result tells only whether a colour applies. On the early return the output arguments are
// left untouched, so the caller must initialise them. A type that is bold without colours returns
// false with BoldSeria set, and a font colour makes the series bold by itself.
bool NNKartBadSeriesColours(const DataSet &Row, quint32 &Font, quint32 &Background, bool &HasFont, bool &HasBack, bool &BoldSeria)
{
    const int type = Row.FieldByName(QStringLiteral("TYPE_BS"))->AsInteger();
    const TBadSeriesPort &port = BadSeriesPort();
    if (type <= 0 || !port.Colors)
        return false;
    const TBadSeriesTypeColors c = port.Colors(type);
    Font = c.FontColor;
    Background = c.BackColor;
    HasFont = c.HasFontColor;
    HasBack = c.HasBackColor;
    BoldSeria = c.BoldSeria || c.HasFontColor;
    return HasFont || HasBack;
}

// Font and Background are written even when no colour applies, so callers must go by the two
// flags. Black counts as unset for both, and white only for the background, so a white font is
// accepted.
void NNKartReasonColours(const DataSet &Row, quint32 &Font, quint32 &Background, bool &HasFont, bool &HasBack)
{
    const Field *bg = Row.FieldByName(QStringLiteral("IN_INVOICES_COLOR"));
    const Field *fg = Row.FieldByName(QStringLiteral("IN_INVOICES_COLOR_FONT"));
    Background = quint32(bg->AsLargeInt());
    Font = quint32(fg->AsLargeInt());
    HasBack = !bg->IsNull() && Background != clNone && Background != 0 && Background != 0x00FFFFFFu;
    HasFont = !fg->IsNull() && Font != clNone && Font != 0;
}

// ---- the barcode of a lot ---------------------------------------------------------------------

bool LotBarcodeRight()
{
    const auto up = GetUserProgramInterface();
    // Without an installed program interface there is no policy to ask and the answer is true.
    return !up || up->CheckPolicy(NNKartBarcodeRight);
}

// The checks run in order of cost: the right, then the question to the user, then the update.
// HasRight is the caller's answer, and this function does not ask the policy itself.
TLotBarcodeResult AssignLotBarcode(fb::Database *db, qint64 IDCards, const QString &Code, const QString &ThName, bool HasRight)
{
    if (!HasRight)
        return TLotBarcodeResult::NoRight;
    // Only the answer 1 goes on; anything else counts as declined and leaves the database
    // unopened.
    if (GetConfirm(QStringLiteral("Вы хотите определить штрихкод '") + Code + QStringLiteral("' для '") + ThName
                   + QStringLiteral("' ?"))
        != 1)
        return TLotBarcodeResult::Declined;
    // Opened after the question, so no transaction waits while the user decides.
    fb::WorkScope work(db, true);
    // The barcode belongs to the card, so every receipt row with the same ID_CARDS shows the new
    // value at its next load.
    uib::UIBExecSQLTr(QStringLiteral("update cards set barcode = :barcode where id = :id"), {Variant(Code), Variant(IDCards)},
                      work.transaction());
    // If the update raises, this is not reached and the error goes to the caller; Changed is
    // returned only after the commit.
    work.Commit();
    return TLotBarcodeResult::Changed;
}
