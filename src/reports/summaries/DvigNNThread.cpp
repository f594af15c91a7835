/*
 * Builds one union query over the receipt and issue rows of a goods item, runs it on a background
 * thread and then computes totals and balances over the rows held in memory. BuildQuery joins the
 * two select heads with the filter text and sets the parameters, so it has to run before Execute,
 * unless the SQL is supplied some other way. Execute numbers the rows, optionally appends linked
 * ones, and then reads opening and closing balances and makes its walks. The row number in
 * IDPRIMARY ties these steps together: each walk may sort the set differently, yet stores its
 * result under the same number. Free functions supply titles, column lists and the footer text.
 */
#include "DvigNNThread.h"

#include "Exceptions.h"
#include "FbOneCall.h"
#include "MemDataSet.h"

#include <QSet>
#include <optional>

namespace {

// Columns the thread fills, written as typed Nulls by both parts, right after the prices: the
// running balance is read with the quantities and prices on the first screen.
const char *const BalanceColumns =
    "cast(null as varchar(50)) as balance_string, cast(null as varchar(50)) as balance_storage_string, "
    "cast(null as varchar(50)) as balance_cards_string, cast(null as bigint) as balance, "
    "cast(null as integer) as balance_dnmr, cast(null as bigint) as balance_storage, "
    "cast(null as integer) as balance_storage_dnmr, cast(null as bigint) as balance_cards, "
    "cast(null as integer) as balance_cards_dnmr";

// One line per marking code: the barcode, "SGTIN: " and "SSCC: " parts that are present.
QString marksColumn(const QString &table, const QString &rowField)
{
    // In SQL, joining a string with null gives null, so each coalesce drops its whole part, prefix
    // included, when the value is missing. A mark with only an sgtin of 01X therefore reads
    // "SGTIN: 01X". The trim removes the space left after the last part. The subquery refers to
    // the outer alias ir, so it fits only into a select that names its rows table ir.
    return QStringLiteral("cast((select list(trim(coalesce(m.barcode || ' ', '') || coalesce('SGTIN: ' || m.sgtin || ' ', '') "
                          "|| coalesce('SSCC: ' || m.boxnumber, '')), ascii_char(13) || ascii_char(10)) from %1 m "
                          "where m.%2 = ir.id) as varchar(1000)) as marks_barcodes")
        .arg(table, rowField);
}

// The lot columns, the same for both parts (c is the lot, i the document, g the goods).
const char *const LotColumns =
    "c.barcode, c.gtin, c.name_original, g.isliveneed, c.id as id_cards, c.seria, c.price_first, c.price_registry, "
    "(select first 1 rp.price from get_registry_price_value(c.id_goods, c.id_producers, c.barcode, c.gtin, "
    "coalesce(c.date_producer_out, c.date_doc, i.date_doc, current_date), g.isliveneed) rp) as price_registry_ref, "
    "c.certificate, c.analize, c.shelf_life, c.shelf_life_certificate, c.id_producers, prod.name as name_producers, "
    "c.id_certifiers, c.id_certifiers_analize";

// These joins read c.id_producers as well as fields of i, so the text must come after the from
// clause has introduced both aliases. Each piece begins with a space so that it can be glued
// straight onto the preceding join.
const char *const HeaderJoins =
    " left join doc_reasons dr on dr.id = i.id_doc_reasons"
    " left join orgs org on org.id = i.id_orgs"
    " left join orgs stor on stor.id = i.id_storage"
    " left join orgs orga on orga.id = i.id_orgs_agent"
    " left join db_users usr on usr.id = i.id_db_users"
    " left join producers prod on prod.id = c.id_producers";

const QString StepFull = QStringLiteral("Строки, не попавшие в фильтры");
const QString StepOpening = QStringLiteral("Остатки на начало периода");
const QString StepClosing = QStringLiteral("Остатки на конец периода");
const QString StepTotals = QStringLiteral("Суммарное количество прихода и расхода");
const QString StepCards = QStringLiteral("Остатки по карточкам");
const QString StepStorages = QStringLiteral("Остатки по складам");
const QString StepOverall = QStringLiteral("Остатки общие");

const QString OrderCards = QStringLiteral("id_in_invoices_rows;PO;DATE_DOC;TIME_DOC");
// id_storage has to stay first: runningBalances starts a new group whenever the key changes, so
// the rows of one storage must be adjacent. PO stands after date and time so that, at the same
// moment, receipts (0) are added before issues (1) are taken away.
const QString OrderStorages = QStringLiteral("id_storage;DATE_DOC;TIME_DOC;PO;NUMBER_DOC;id");
// Storage is only a late tie-breaker here, because the overall balance runs through all storages
// by time. Execute also leaves the finished set in this order, so the overall balance column reads
// continuously from top to bottom.
const QString OrderOverall = QStringLiteral("DATE_DOC;Time_Doc;PO;NUMBER_DOC;ID_STORAGE;ID");

// Reads the current row's quantity as an exact fraction. A null or zero denominator counts as 1,
// so 5 with no denominator gives 5/1, while 5 with 2 stays 5/2 and is not rounded.
TRational quantityOf(MemDataSet &ds)
{
    const qint64 d = ds.FieldByName(QStringLiteral("QUANTITY_DNMR"))->IsNull()
                         ? 1
                         : ds.FieldByName(QStringLiteral("QUANTITY_DNMR"))->AsLargeInt();
    return MakeRational(ds.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt(), int32_t(d == 0 ? 1 : d));
}
bool shipped(MemDataSet &ds) { return !ds.FieldByName(QStringLiteral("DATE_SHIPPING"))->IsNull(); }
bool issue(MemDataSet &ds) { return ds.FieldByName(QStringLiteral("PO"))->AsInteger() == 1; }
// The flag is 0 in both select heads and becomes 1 only in fullMovement. The totals and all the
// walks skip such rows, since they were appended for reference and lie outside the filtered set.
bool otherCard(MemDataSet &ds) { return ds.FieldByName(QStringLiteral("OTHER_CARD"))->AsInteger() == 1; }
// Turns a numerator and denominator pair into a fraction. A result with fewer than two values, or
// with an empty numerator, means no balance and gives 0/1; an empty denominator is read as 1.
TRational fromRow(const fb::VarArr &row)
{
    if (row.size() < 2 || row[0].isNullOrEmpty())
        return MakeRational(0, 1);
    return MakeRational(row[0].toInt64(), int32_t(row[1].isNullOrEmpty() ? 1 : row[1].toInt64()));
}
Variant like(const QString &text) { return Variant(QLatin1Char('%') + QString(text).replace(QLatin1Char('%'), QStringLiteral("%%")) + QLatin1Char('%')); }

} // namespace

QString DvigNNBalanceText(TRational Value)
{
    // Only the numerator decides, so zero is shown as a plain "0" whatever the denominator is.
    if (Value.Numerator == 0)
        return QStringLiteral("0");
    return RationalToString(Value, true);
}

// Checks the figures under the table against each other and picks an explanation if they disagree.
// The unshipped amounts are tested first, since those rows are left out of the receipt and issue
// sums.
QString DvigNNFooterNote(const TDvigNNTotals &Totals)
{
    // The comparison is made on fractions, so no rounding tolerance is needed. Opening 10,
    // receipts 5, issues 3 and closing 12 give 10 + 5 - 3 - 12 = 0 and no note; a closing figure
    // of 11 leaves 1 and brings one up.
    if ((Totals.Opening + Totals.In - Totals.Out - Totals.Closing).Numerator == 0)
        return QString();
    const bool unshipped = Totals.UnshippedIn.Numerator != 0 || Totals.UnshippedOut.Numerator != 0;
    // With no unshipped rows the gap is put down to documents that the balances count but the
    // table does not show. The user filter is one way to get there: conditions applies it to the
    // rows, while balances2 has no parameter for it.
    if (!unshipped)
        return QStringLiteral("Остаток нач. + приход - расход не равен остатку кон.: остатки посчитаны по всем документам "
                              "товара, приход и расход - только по показанным строкам");
    return QStringLiteral("Остаток нач. + приход - расход не равен остатку кон.: не отгруженные документы (приход %1, "
                          "расход %2) в приход и расход не включены")
        .arg(DvigNNBalanceText(Totals.UnshippedIn), DvigNNBalanceText(Totals.UnshippedOut));
}

const QHash<QString, QString> &DvigNNColumnTitles()
{
    // The table is built on the first call and kept for the life of the program, so callers may
    // hold on to the reference. Initialisation of a local static is thread-safe in C++11 and
    // later.
    static const QHash<QString, QString> titles = [] {
        static const char *const pairs[][2] = {
            {"PO", "+/-"},
            {"OTHER_CARD", "Связанная карточка"},
            {"ID_INVOICES", "Код документа"},
            {"DATE_DOC", "Дата"},
            {"TIME_DOC", "Время"},
            {"DATE_SHIPPING", "Дата отгрузки"},
            {"NUMBER_DOC", "Номер"},
            {"NUMBER_DOC_ORGS", "Номер поставщика"},
            {"ID_STORAGE", "Код склада"},
            {"ID_DOC_REASONS", "Код основания"},
            {"NAME_DOC_REASONS", "Основание"},
            {"CODE_DOC_REASONS", "Шифр основания"},
            {"ID_ORGS", "Код контрагента"},
            {"NAME_ORGS", "Контрагент"},
            {"ID_ORGS_CONSIGN", "Код грузоотпр./грузопол."},
            {"NAME_ORGS_CONSIGN", "Грузоотправитель / грузополучатель"},
            {"ID_ORGS_AGENT", "Код агента"},
            {"NAME_ORGS_AGENTS", "Агент"},
            {"ID_ORGS_SOURCE_OF_FINANCE", "Код источника финансирования"},
            {"NAME_ORGS_SOURCE_OF_FINANCE", "Источник финансирования"},
            {"ID_DB_USERS", "Код пользователя"},
            {"NAME_ID_DB_USERS", "Пользователь"},
            {"NAME_STORAGE", "Склад"},
            {"SID", "Версия документа"},
            {"STID", "Станция документа"},
            {"REGDT", "Документ записан"},
            {"PAY_DEADLINE", "Срок оплаты"},
            {"DOC_STATUS", "Состояние документа"},
            {"CASH_SERIAL_NUM", "Номер кассы"},
            {"CASH_SESSION", "Смена кассы"},
            {"CASH_NUMBER_DOC", "Номер чека"},
            {"INFO_ORG", "Сведения о контрагенте"},
            {"INFO_STORAGE", "Сведения о складе"},
            {"INFO_REASON", "Сведения об основании"},
            {"ID", "Код строки"},
            {"QUANTITY", "Кол-во (числитель)"},
            {"QUANTITY_DNMR", "Кол-во (знаменатель)"},
            {"PLACE_CAP", "Вложение в упаковку"},
            {"QUANTITY_PACK", "Кол-во упаковок"},
            {"QUANTITY_IN_STRING", "Приход"},
            {"QUANTITY_OUT_STRING", "Расход"},
            {"PRICE", "Цена"},
            {"PRICE_OUT", "Цена продажи"},
            {"PRICE_SUP", "Цена поставщика"},
            {"NDS", "НДС"},
            {"NDS_SUP", "НДС поставщика"},
            {"NDS_OUT", "НДС продажи"},
            {"ID_DB_USERS_ROWS", "Код пользователя строки"},
            {"NAME_ID_DB_USERS_ROWS", "Пользователь строки"},
            {"SID_ROWS", "Версия строки"},
            {"STID_ROWS", "Станция строки"},
            {"REGDT_ROWS", "Строка записана"},
            {"BARCODE", "Штрих-код"},
            {"GTIN", "Код GTIN"},
            {"NAME_ORIGINAL", "Наименование поставщика"},
            {"ISLIVENEED", "ЖНВЛП"},
            {"ID_CARDS", "Карточка"},
            {"SERIA", "Серия"},
            {"PRICE_FIRST", "Первичная цена"},
            {"PRICE_REGISTRY", "Цена реестра"},
            {"PRICE_REGISTRY_REF", "Цена реестра справочная"},
            {"CERTIFICATE", "Сертификат"},
            {"ANALIZE", "Протокол анализа"},
            {"SHELF_LIFE", "Срок годности"},
            {"SHELF_LIFE_CERTIFICATE", "Срок действия сертификата"},
            {"ID_PRODUCERS", "Код производителя"},
            {"NAME_PRODUCERS", "Производитель"},
            {"ID_CERTIFIERS", "Код органа сертификации"},
            {"ID_CERTIFIERS_ANALIZE", "Код лаборатории"},
            {"ID_OUT_INVOICES_ROWS", "Строки расхода"},
            {"ID_IN_INVOICES_ROWS", "Строка прихода"},
            {"BALANCE_STRING", "Остаток общий"},
            {"BALANCE_STORAGE_STRING", "Остаток по складу"},
            {"BALANCE_CARDS_STRING", "Остаток по карточке"},
            {"BALANCE", "Остаток общий (числитель)"},
            {"BALANCE_DNMR", "Остаток общий (знаменатель)"},
            {"BALANCE_STORAGE", "Остаток по складу (числитель)"},
            {"BALANCE_STORAGE_DNMR", "Остаток по складу (знаменатель)"},
            {"BALANCE_CARDS", "Остаток по карточке (числитель)"},
            {"BALANCE_CARDS_DNMR", "Остаток по карточке (знаменатель)"},
            {"MARKS_BARCODES", "Коды маркировки"},
            {"IDPRIMARY", "№ п/п"},
        };
        QHash<QString, QString> h;
        // The field names are plain ASCII, but the titles are Cyrillic literals and need the UTF-8
        // conversion. Lookup in the hash is case-sensitive, so a key has to be asked for in upper
        // case.
        for (const auto &p : pairs)
            h.insert(QString::fromLatin1(p[0]), QString::fromUtf8(p[1]));
        return h;
    }();
    return titles;
}

// The names must match the aliases of the select heads, in upper case. A column renamed in SQLIn
// and SQLOut has to be renamed here, in the titles and, where it holds figures, in
// DvigNNFigureColumns too.
const QStringList &DvigNNShownColumns()
{
    static const QStringList shown{QStringLiteral("PO"),          QStringLiteral("DATE_DOC"),
                                   QStringLiteral("TIME_DOC"),    QStringLiteral("NUMBER_DOC"),
                                   QStringLiteral("NAME_DOC_REASONS"), QStringLiteral("NAME_ORGS"),
                                   QStringLiteral("NAME_STORAGE"), QStringLiteral("QUANTITY_IN_STRING"),
                                   QStringLiteral("QUANTITY_OUT_STRING"), QStringLiteral("PRICE"),
                                   QStringLiteral("PRICE_OUT"),   QStringLiteral("ID_CARDS"),
                                   QStringLiteral("SERIA"),       QStringLiteral("SHELF_LIFE"),
                                   QStringLiteral("BALANCE_STRING"), QStringLiteral("BALANCE_STORAGE_STRING"),
                                   QStringLiteral("BALANCE_CARDS_STRING")};
    return shown;
}

const QStringList &DvigNNFigureColumns()
{
    static const QStringList figures{QStringLiteral("QUANTITY_IN_STRING"), QStringLiteral("QUANTITY_OUT_STRING"),
                                     QStringLiteral("BALANCE_STRING"), QStringLiteral("BALANCE_STORAGE_STRING"),
                                     QStringLiteral("BALANCE_CARDS_STRING")};
    return figures;
}

// Produces the receipt half without a where clause, because the callers add their own: BuildQuery
// the filters, fullMovement a single row id. The union pairs columns by position, so a column
// added, removed or moved here needs the same change at the same place in SQLOut.
QString TDvigNNColumns::SQLIn()
{
    // The pack quantity divides by the denominator and then by place_cap, each replaced by 1 when
    // null, and place_cap also when 0. So 30 over 1 with place_cap 10 gives 3 packs, and with
    // place_cap 0 gives 30. The issue text column is a null cast to varchar(50), which keeps its
    // type equal to the one in the other half.
    return QStringLiteral(
               "select 0 as po, 0 as other_card, i.id as id_invoices, i.date_doc, i.time_doc, i.date_shipping, i.number_doc, "
               "i.number_doc_orgs, i.id_storage, i.id_doc_reasons, dr.name as name_doc_reasons, dr.code as code_doc_reasons, "
               "i.id_orgs, org.name as name_orgs, i.id_orgs_consignor as id_orgs_consign, orgc.name as name_orgs_consign, "
               "i.id_orgs_agent, orga.name as name_orgs_agents, i.id_orgs_source_of_finance, "
               "orgf.name as name_orgs_source_of_finance, i.id_db_users, usr.name as name_id_db_users, "
               "stor.name as name_storage, i.sid, i.stid, i.regdt, i.pay_deadline, i.doc_status, i.cash_serial_num, "
               "i.cash_session, i.cash_number_doc, i.info_org, i.info_storage, i.info_reason, "
               "ir.id, ir.quantity, ir.quantity_dnmr, ir.place_cap, "
               "cast(ir.quantity as tdbl)/coalesce(ir.quantity_dnmr,1)/coalesce(nullif(ir.place_cap,0),1) as quantity_pack, "
               "cast(get_rational_norm_string(ir.quantity, ir.quantity_dnmr) as varchar(50)) as quantity_in_string, "
               "cast(null as varchar(50)) as quantity_out_string, "
               "ir.price, ir.price_out, ")
           + QString::fromLatin1(BalanceColumns)
           + QStringLiteral(", c.price as price_sup, ir.nds, c.nds as nds_sup, ir.nds_out, "
               "cast(null as bigint) as id_db_users_rows, cast(null as varchar(100)) as name_id_db_users_rows, "
               "ir.sid as sid_rows, ir.stid as stid_rows, ir.regdt as regdt_rows, ")
           + QString::fromLatin1(LotColumns)
           + QStringLiteral(", cast(substring((select list(j.id_out_invoices_rows) from in_invoices_rows_join j "
                            "where j.id_in_invoices_rows = ir.id and j.id_out_invoices_rows is not null) from 1 for 100) "
                            "as varchar(100)) as id_out_invoices_rows, ir.id as id_in_invoices_rows, ")
           + marksColumn(QStringLiteral("in_invoices_marks"), QStringLiteral("id_in_invoices_rows"))
           + QStringLiteral(" from in_invoices i"
                            " join in_invoices_rows ir on ir.id_in_invoices=i.id"
                            " left join cards c on c.id=ir.id_cards"
                            " left join goods g on ir.id_goods = g.id")
           + QString::fromLatin1(HeaderJoins)
           + QStringLiteral(" left join orgs orgc on orgc.id = i.id_orgs_consignor"
                            " left join orgs orgf on orgf.id = i.id_orgs_source_of_finance");
}

// Produces the issue half. An issue row has no card of its own here: iir is the receipt row it was
// taken from, and c is that row's card. The receipt row named by the card (irc) and its invoice
// (ii) then supply the supplier's document number and the source of finance, which may differ from
// the invoice of iir. The text ends in a space that BuildQuery relies on, since it appends "where"
// directly.
QString TDvigNNColumns::SQLOut()
{
    return QStringLiteral(
               "select 1 as po, 0 as other_card, i.id as id_invoices, i.date_doc, i.time_doc, i.date_shipping, i.number_doc, "
               "ii.number_doc_orgs, i.id_storage, i.id_doc_reasons, dr.name as name_doc_reasons, dr.code as code_doc_reasons, "
               "i.id_orgs, org.name as name_orgs, i.id_orgs_consignee as id_orgs_consign, orgc.name as name_orgs_consign, "
               "i.id_orgs_agent, orga.name as name_orgs_agents, ii.id_orgs_source_of_finance, "
               "orgf.name as name_orgs_source_of_finance, i.id_db_users, usr.name as name_id_db_users, "
               "stor.name as name_storage, i.sid, i.stid, i.regdt, i.pay_deadline, i.doc_status, i.cash_serial_num, "
               "i.cash_session, i.cash_number_doc, i.info_org, i.info_storage, i.info_reason, "
               "ir.id, ir.quantity, ir.quantity_dnmr, ir.place_cap, "
               "cast(ir.quantity as tdbl)/coalesce(ir.quantity_dnmr,1)/coalesce(nullif(ir.place_cap,0),1) as quantity_pack, "
               "cast(null as varchar(50)) as quantity_in_string, "
               "cast(get_rational_norm_string(ir.quantity, ir.quantity_dnmr) as varchar(50)) as quantity_out_string, "
               "ir.price, iir.price_out, ")
           + QString::fromLatin1(BalanceColumns)
           + QStringLiteral(", c.price as price_sup, ir.nds, c.nds as nds_sup, iir.nds_out, "
               "cast(null as bigint) as id_db_users_rows, cast(null as varchar(100)) as name_id_db_users_rows, "
               "ir.sid as sid_rows, ir.stid as stid_rows, ir.regdt as regdt_rows, ")
           + QString::fromLatin1(LotColumns)
           + QStringLiteral(", cast(null as varchar(100)) as id_out_invoices_rows, ir.id_in_invoices_rows, ")
           + marksColumn(QStringLiteral("out_invoices_marks"), QStringLiteral("id_out_invoices_rows"))
           + QStringLiteral(" from out_invoices i"
                            " join out_invoices_rows ir on ir.id_out_invoices=i.id"
                            " left join in_invoices_rows iir on iir.id=ir.id_in_invoices_rows"
                            " left join cards c on c.id=iir.id_cards"
                            " left join in_invoices_rows irc on irc.id=c.id_in_invoices_rows"
                            " left join in_invoices ii on irc.id_in_invoices=ii.id"
                            " left join goods g on ir.id_goods = g.id")
           + QString::fromLatin1(HeaderJoins)
           + QStringLiteral(" left join orgs orgc on orgc.id = i.id_orgs_consignee"
                            " left join orgs orgf on orgf.id = ii.id_orgs_source_of_finance ");
}

TDvigNNThread::TDvigNNThread(bool CreateSuspended, TDBEngineType pEngineType) : TDBThread(CreateSuspended, pEngineType) { DirectRows = true; }

// Builds the filter text for one half of the union and sets the matching parameters in the same
// step, so the two cannot drift apart. An empty suffix means the receipt half; any other suffix
// means the issue half and is added to each parameter name, which keeps the names distinct within
// the one statement.
QString TDvigNNThread::conditions(const QString &s)
{
    // A receipt row carries its card itself, while an issue row reaches it through the receipt row
    // joined as iir. That alias exists only in the issue half, so the choice must follow the
    // suffix.
    const QString lot = s.isEmpty() ? QStringLiteral("ir.id_cards") : QStringLiteral("iir.id_cards");
    QStringList c;
    auto add = [&](const QString &sql, const QString &param, const Variant &value) {
        // QString::arg replaces every occurrence of %1, which lets the barcode condition use one
        // parameter twice. With the suffix 1, id_goods becomes :id_goods1 in the text and in
        // SetParam alike.
        c << sql.arg(param + s);
        SetParam(param + s, value);
    };
    // The goods condition is added unconditionally, even when id_goods is 0. The filters below are
    // left out while they hold their default of 0 or an empty string.
    add(QStringLiteral("and ir.id_goods=:%1"), QStringLiteral("id_goods"), Variant(id_goods));
    if (MinDate != 0)
        add(QStringLiteral("and i.date_doc>=:%1"), QStringLiteral("min_date"), Variant::fromDateTime(MinDate));
    if (MaxDate != 0)
        add(QStringLiteral("and i.date_doc<=:%1"), QStringLiteral("max_date"), Variant::fromDateTime(MaxDate));
    if (ID_Storage != 0)
        add(QStringLiteral("and i.id_storage = :%1"), QStringLiteral("id_storage"), Variant(ID_Storage));
    if (id_db_user != 0)
        add(QStringLiteral("and i.id_db_users = :%1"), QStringLiteral("id_db_users"), Variant(id_db_user));
    if (!Card.isEmpty()) {
        // A pattern works on text, so the card number is cast to varchar first: 12 then also finds
        // 312 and 1205. The exact comparison stays numeric, and toLongLong yields 0 for text that
        // is not a number.
        if (Cardlike)
            add(QStringLiteral("and cast(") + lot + QStringLiteral(" as varchar(20)) like :%1"), QStringLiteral("card"), like(Card));
        else
            add(QStringLiteral("and ") + lot + QStringLiteral(" = :%1"), QStringLiteral("card"), Variant(Card.toLongLong()));
    }
    if (!Seria.isEmpty())
        add(SeriaLike ? QStringLiteral("and c.seria like :%1") : QStringLiteral("and c.seria= :%1"), QStringLiteral("seria"),
            SeriaLike ? like(Seria) : Variant(Seria));
    // The same input is compared with both the barcode and the GTIN of the lot, so a match on
    // either one is enough.
    if (!Barcode.isEmpty())
        add(BarcodeLike ? QStringLiteral("and (c.barcode like :%1 or c.gtin like :%1)")
                        : QStringLiteral("and (c.barcode=:%1 or c.gtin = :%1)"),
            QStringLiteral("barcode"), BarcodeLike ? like(Barcode) : Variant(Barcode));
    return c.join(QLatin1Char(' '));
}

// Assembles the complete statement from the heads and conditions. The filter fields have to be set
// before this call, because their values are copied into parameters here and later changes to them
// would not reach the rows query.
void TDvigNNThread::BuildQuery()
{
    // Heads already set by the caller are kept. They are stored in the members and not in locals
    // because fullMovement uses them again to fetch single linked rows.
    if (SQLIn.isEmpty())
        SQLIn = TDvigNNColumns::SQLIn();
    if (SQLOut.isEmpty())
        SQLOut = TDvigNNColumns::SQLOut();
    // The row number of the result: the walks below keep their results by it.
    AddField(QStringLiteral("IDPRIMARY"), ftLargeint, 0, fkData);
    SQLText.clear();
    // "where true" gives the conditions something to follow, since each of them begins with "and".
    AddSQL(SQLIn + QStringLiteral(" where true ") + conditions(QString()));
    // A plain union also removes identical rows. A receipt and an issue cannot merge this way,
    // because po is 0 in one half and 1 in the other.
    AddSQL(QStringLiteral(" union "));
    AddSQL(SQLOut + QStringLiteral("where true ") + conditions(QStringLiteral("1")));
}

// Runs the query through the base class and then the follow-up steps on its result. The order
// matters: numbering comes first, linked rows are appended before anything is counted, and the
// balances are written last. A stop request ends the method early, so the figures computed up to
// then remain and the later ones stay at zero.
void TDvigNNThread::Execute()
{
    // Resetting here keeps figures of an earlier run from showing through when this one returns
    // early.
    ReturnQuantityIn = ReturnQuantityOut = ReturnBalance1 = ReturnBalance2 = MakeRational(0, 1);
    ReturnUnshippedIn = ReturnUnshippedOut = MakeRational(0, 1);
    TDBThread::Execute();
    if (CheckProgressStopping())
        return;
    auto *ds = dynamic_cast<MemDataSet *>(ReturnData());
    if (!ds || !ds->Active())
        return;
    // The transaction is needed from here on: fullMovement, balances2 and cardBalances all read
    // through Transaction().
    StartTransaction();

    // Rows are numbered in the order read; appended rows continue the numbering, so the
    // natural order of the result is the order of IDPRIMARY.
    ds->SetIndexFieldNames(QString());
    Field *idp = ds->FieldByName(QStringLiteral("IDPRIMARY"));
    {
        // Numbers run from 1 without gaps up to the record count, so number n maps to element n -
        // 1 of the vectors below.
        int n = 0;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            ds->Edit();
            idp->SetAsLargeInt(++n);
            ds->Post();
        }
    }
    if (FullDvig) {
        SetProgressText(StepFull);
        fullMovement(*ds);
        if (CheckProgressStopping())
            return;
    }

    // The balance at the end of the previous day is the opening balance of the period: for a
    // MinDate of 10 March the date passed is 9 March. The same value also starts the running
    // balances.
    const Variant dayBefore = MinDate != 0 ? Variant::fromDateTime(MinDate - 1) : Variant::null();
    if (MinDate != 0) {
        SetProgressText(StepOpening);
        if (CheckProgressStopping())
            return;
        ReturnBalance1 = balances2(ID_Storage, dayBefore);
    }
    SetProgressText(StepClosing);
    if (CheckProgressStopping())
        return;
    ReturnBalance2 = balances2(ID_Storage, MaxDate != 0 ? Variant::fromDateTime(MaxDate) : Variant::null());

    SetProgressText(StepTotals);
    for (ds->First(); !ds->Eof(); ds->Next()) {
        if (CheckProgressStopping())
            return;
        if (otherCard(*ds))
            continue;
        if (!shipped(*ds)) {
            // The reference selects which sum receives the row. With a shipped receipt of 10, an
            // unshipped receipt of 4 and a shipped issue of 3, the results are receipts 10,
            // unshipped receipts 4 and issues 3.
            TRational &unshipped = issue(*ds) ? ReturnUnshippedOut : ReturnUnshippedIn;
            unshipped = unshipped + quantityOf(*ds);
            continue;
        }
        if (issue(*ds))
            ReturnQuantityOut = ReturnQuantityOut + quantityOf(*ds);
        else
            ReturnQuantityIn = ReturnQuantityIn + quantityOf(*ds);
    }

    // Each walk keeps its balances by row number; they are written in one pass at the end, so
    // no row is rewritten while the result is sorted.
    const int count = ds->RecordCount();
    // The size is taken after fullMovement, so appended rows have elements too. An element without
    // a value means that no balance was computed for the row, which is different from a balance of
    // zero.
    std::vector<std::optional<TRational>> cards(static_cast<size_t>(count)), storages(cards), overall(cards);
    SetProgressText(StepCards);
    {
        // The rows' cards (or their receipt rows when they have none) first, then the balances of
        // all of them read together.
        std::vector<std::pair<size_t, QPair<qint64, qint64>>> rowKeys;
        Field *idCards = ds->FieldByName(QStringLiteral("ID_CARDS"));
        Field *receipt = ds->FieldByName(QStringLiteral("ID_IN_INVOICES_ROWS"));
        for (ds->First(); !ds->Eof(); ds->Next()) {
            if (CheckProgressStopping())
                return;
            const qint64 n = idp->AsLargeInt();
            if (otherCard(*ds) || n < 1 || n > count)
                continue;
            const qint64 card = idCards->AsLargeInt();
            // Exactly one half of the key is used: card 77 on receipt row 500 gives (77, 0), and a
            // row without a card gives (0, 500). Dropping the receipt row when there is a card
            // makes all rows of that card share one key.
            rowKeys.push_back({size_t(n - 1), QPair<qint64, qint64>(card, card != 0 ? 0 : receipt->AsLargeInt())});
        }
        QList<QPair<qint64, qint64>> keys;
        for (const auto &rk : rowKeys)
            keys << rk.second;
        const QHash<QPair<qint64, qint64>, TRational> known = cardBalances(keys);
        // cardBalances also returns when stopped, with sums that may be incomplete, so this check
        // has to come before they are used.
        if (CheckProgressStopping())
            return;
        for (const auto &rk : rowKeys)
            cards[rk.first] = known.value(rk.second);
    }
    SetProgressText(StepStorages);
    // The callback runs once for each storage met, while the set stands on the first row of that
    // group, which is where it reads the storage from.
    if (!runningBalances(*ds, OrderStorages, QStringLiteral("ID_STORAGE"), storages, [&](MemDataSet &d) {
            if (MinDate == 0)
                return MakeRational(0, 1);
            return balances2(d.FieldByName(QStringLiteral("ID_STORAGE"))->AsLargeInt(), dayBefore);
        }))
        return;
    SetProgressText(StepOverall);
    // The empty key field makes the whole set one group, so the opening balance is requested just
    // once.
    if (!runningBalances(*ds, OrderOverall, QString(), overall, [&](MemDataSet &) {
            if (MinDate == 0)
                return MakeRational(0, 1);
            return balances2(0, dayBefore);
        }))
        return;

    ds->SetIndexFieldNames(QString());
    const struct
    {
        const char *prefix;
        std::vector<std::optional<TRational>> *values;
    } families[] = {{"BALANCE_CARDS", &cards}, {"BALANCE_STORAGE", &storages}, {"BALANCE", &overall}};
    for (ds->First(); !ds->Eof(); ds->Next()) {
        if (CheckProgressStopping())
            return;
        const qint64 n = idp->AsLargeInt();
        // Testing cards alone is enough for all three vectors. Every walk skips the same
        // other_card rows and accepts the same range of numbers, so the elements are filled
        // together and the dereference below is valid. A walk with a different skip rule would
        // need its own test.
        if (n < 1 || n > count || !cards[size_t(n - 1)])
            continue;
        ds->Edit();
        for (const auto &f : families) {
            TRational b = *(*f.values)[size_t(n - 1)];
            // The prefix names three columns at once: BALANCE_CARDS takes the numerator,
            // BALANCE_CARDS_DNMR the denominator and BALANCE_CARDS_STRING the text shown to the
            // user.
            const QString prefix = QString::fromLatin1(f.prefix);
            ds->FieldByName(prefix)->SetAsVariant(RationalNumeratorToVar(b));
            ds->FieldByName(prefix + QStringLiteral("_DNMR"))
                ->SetAsVariant(b.Denominator == 0 ? Variant::null() : Variant(int(b.Denominator)));
            ds->FieldByName(prefix + QStringLiteral("_STRING"))->SetAsString(DvigNNBalanceText(b));
        }
        ds->Post();
    }
    ds->SetIndexFieldNames(OrderOverall);
    ds->First();
}

// Asks the stored procedure for one balance of the goods item. A storage of 0 is sent as null, and
// so is each filter that is not set. A null date is passed on as it is when the period has no end.
TRational TDvigNNThread::balances2(qint64 storage, const Variant &date)
{
    auto text = [](const QString &s, bool on) { return !s.isEmpty() && on ? Variant(s) : Variant::null(); };
    // The values must stay in the order of the parameter names in the statement. Card, series and
    // barcode each have an exact and a pattern parameter, and at most one of the pair is filled:
    // with Cardlike set, card is null and cardlike carries the pattern.
    fb::VarArr p = {Variant(id_goods), storage != 0 ? Variant(storage) : Variant::null(), date,
                    !Card.isEmpty() && !Cardlike ? Variant(Card.toLongLong()) : Variant::null(),
                    text(Seria, !SeriaLike), text(Barcode, !BarcodeLike),
                    !Card.isEmpty() && Cardlike ? like(Card) : Variant::null(),
                    !Seria.isEmpty() && SeriaLike ? like(Seria) : Variant::null(),
                    !Barcode.isEmpty() && BarcodeLike ? like(Barcode) : Variant::null()};
    return fromRow(fb::QueryValues(Transaction(),
                                   QStringLiteral("select balance, balance_dnmr from Get_Balances2(:id_goods,:id_storage,"
                                                  ":Date_required,:card,:seria,:barcode,:cardlike,:serialike,:barcodelike)"),
                                   p));
}

QHash<QPair<qint64, qint64>, TRational> TDvigNNThread::cardBalances(const QList<QPair<qint64, qint64>> &keys)
{
    // A card's balance is the sum of its lots' current balances, a receipt row's (without a
    // card) its own, as GET_BALANCES gives them (no register row: 0). They are read from the
    // register by the cards' and the rows' keys, a thousand to a statement, instead of one
    // statement per card.
    QHash<QPair<qint64, qint64>, TRational> known;
    QList<qint64> cardIds, rowIds;
    for (const auto &key : keys) {
        if (known.contains(key))
            continue;
        // Each key enters with zero before anything is read. This makes repeated keys cheap, as
        // three rows of one card request it once, and leaves a defined zero for keys the database
        // returns nothing for.
        known.insert(key, MakeRational(0, 1));
        if (key.first != 0)
            cardIds << key.first;
        else if (key.second != 0)
            rowIds << key.second;
    }
    auto read = [&](const QList<qint64> &ids, const QString &sql, bool byCard) {
        constexpr int kChunk = 1000;
        for (int from = 0; from < ids.size(); from += kChunk) {
            if (CheckProgressStopping())
                return;
            QStringList list;
            // The upper bound cuts the last portion short: 2500 ids are read as 1000, 1000 and
            // 500. The ids are integers formatted here, so they can be placed in the statement
            // text directly.
            for (int i = from; i < std::min<int>(ids.size(), from + kChunk); ++i)
                list << QString::number(ids[i]);
            MemDataSet lots;
            fb::ReadQuery(&lots, Transaction(), sql.arg(list.join(QLatin1Char(','))), {});
            for (lots.First(); !lots.Eof(); lots.Next()) {
                const qint64 id = lots.Fields(0)->AsLargeInt();
                const QPair<qint64, qint64> key(byCard ? id : 0, byCard ? 0 : id);
                // One card may return several receipt rows, and each adds to the same entry: 5/1
                // and 1/2 give 11/2. Receipt row keys are unique in the list, and their sum starts
                // from the zero put in above.
                TRational &sum = known[key];
                sum = sum + fromRow({lots.Fields(1)->AsVariant(), lots.Fields(2)->AsVariant()});
            }
        }
    };
    // The left join keeps receipt rows that have no register entry, and coalesce turns their
    // balance into 0/1.
    read(cardIds,
         QStringLiteral("select ir.id_cards, coalesce(g.balance, 0), coalesce(nullif(g.balance_dnmr, 0), 1) from in_invoices_rows ir "
                        "left join in_invoices_rows_reg g on g.id_in_invoices_rows = ir.id where ir.id_cards in (%1)"),
         true);
    read(rowIds,
         QStringLiteral("select g.id_in_invoices_rows, coalesce(g.balance, 0), coalesce(nullif(g.balance_dnmr, 0), 1) "
                        "from in_invoices_rows_reg g where g.id_in_invoices_rows in (%1)"),
         false);
    return known;
}

// Walks the set in the given order and records the balance after each row. The index must keep
// rows with equal keyField values together, otherwise a group would restart from its opening
// balance midway. The set stays sorted by that index afterwards, also after a stop, so the caller
// must reset the order before editing rows.
bool TDvigNNThread::runningBalances(MemDataSet &ds, const QString &index, const QString &keyField,
                                    std::vector<std::optional<TRational>> &out,
                                    const std::function<TRational(MemDataSet &)> &start)
{
    ds.SetIndexFieldNames(index);
    Field *idp = ds.FieldByName(QStringLiteral("IDPRIMARY"));
    // The flag forces a start on the first counted row. Without it an empty keyField would compare
    // two default Variants as equal, and the opening balance would never be fetched.
    bool first = true;
    Variant key;
    TRational balance = MakeRational(0, 1);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (CheckProgressStopping())
            return false;
        if (otherCard(ds))
            continue;
        const Variant k = keyField.isEmpty() ? Variant() : ds.FieldByName(keyField)->AsVariant();
        if (first || !VarSameValue(k, key)) {
            balance = start(ds);
            key = k;
            first = false;
        }
        // The row's own movement is included in what is stored for it. From an opening 10, a
        // shipped receipt of 5 gives 15, an unshipped issue of 3 still shows 15, and a shipped
        // issue of 4 gives 11.
        if (shipped(ds))
            balance = issue(ds) ? balance - quantityOf(ds) : balance + quantityOf(ds);
        const qint64 n = idp->AsLargeInt();
        if (n >= 1 && n <= qint64(out.size()))
            out[size_t(n - 1)] = balance;
    }
    return true;
}

// Follows the links between receipts and issues in both directions and appends the rows not yet
// present. It counts on the natural order set by Execute: new rows then land at the end, where the
// loop will still reach them. In a sorted set they could fall before the current position and be
// passed over.
void TDvigNNThread::fullMovement(MemDataSet &ds)
{
    QSet<qint64> present;
    for (ds.First(); !ds.Eof(); ds.Next())
        present.insert(ds.FieldByName(QStringLiteral("ID"))->AsLargeInt());
    Field *idp = ds.FindField(QStringLiteral("IDPRIMARY"));
    qint64 next = ds.RecordCount();

    auto append = [&](const QString &head, qint64 id) {
        MemDataSet row;
        // The head is restricted by row id alone, so a linked row is fetched even when it lies
        // outside the period, storage or other filters.
        fb::ReadQuery(&row, Transaction(), head + QStringLiteral(" where ir.id = :id"), {Variant(id)});
        if (row.IsEmpty())
            return;
        row.First();
        ds.Append();
        // Values are copied by field name, because the target has IDPRIMARY in addition to the
        // columns of the query.
        for (Field *f : row.FieldList())
            if (Field *t = ds.FindField(f->FieldName()))
                t->SetAsVariant(f->AsVariant());
        // This must follow the copy, which has just brought in the 0 that the select head supplies
        // for other_card.
        ds.FieldByName(QStringLiteral("OTHER_CARD"))->SetAsInteger(1);
        if (idp)
            idp->SetAsLargeInt(++next);
        ds.Post();
        present.insert(id);
    };

    // RecordCount is read again on each pass, so appended rows are examined for links of their
    // own. The loop ends because an id recorded in present is not appended a second time.
    for (int recNo = 1; recNo <= ds.RecordCount(); ++recNo) {
        if (CheckProgressStopping())
            return;
        // Appending moves the set to the new row, so the position is set explicitly on every pass.
        ds.SetRecNo(recNo);
        if (issue(ds)) {
            const qint64 in = ds.FieldByName(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt();
            if (in != 0 && !present.contains(in))
                append(SQLIn, in);
        } else {
            // The list is taken into a string before the inner loop, since each append leaves the
            // current row. A value such as "12,15" yields two ids, and parts that do not parse as
            // numbers are ignored.
            const QString list = ds.FieldByName(QStringLiteral("ID_OUT_INVOICES_ROWS"))->AsString();
            for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                bool ok = false;
                const qint64 out = part.trimmed().toLongLong(&ok);
                if (ok && out != 0 && !present.contains(out))
                    append(SQLOut, out);
            }
        }
    }
}
