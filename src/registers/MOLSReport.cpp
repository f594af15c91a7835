#include "MOLSReport.h"

#include "AppDataFolderUnit.h"
#include "DM.h"
#include "DataSet.h"
#include "FBUserProgram.h"
#include "Field.h"
#include "LotPriceFields.h"
#include "Rounding.h"
#include "TaxSummaryUnit.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

#include <QElapsedTimer>

const char *const MOLSHostName = "mols.roszdravnadzor.ru";
const char *const MOLSPolicyKey = "INTEGRATION:MOLS_ROSZDRAVNADZOR";
const char *const MCLSHostName = "mcls.roszdravnadzor.ru";
const char *const MCLSPolicyKey = "INTEGRATION:MCLS_ROSZDRAVNADZOR";

namespace {

const QChar MolsCR = QLatin1Char('\r');

// The selection of the gathering: one row per incoming row with its lot (which may be missing),
// the register price and the balance on :MAX_DATE. Texts are cut to STAT_CURR's widths.
const char *const MolsSelectSQLText =
    "select ir.ID as ID_IN_INVOICES_ROWS, ir.ID_GOODS, c.ID_PRODUCERS, ir.QUANTITY, ir.QUANTITY_DNMR,\n"
    "  c.PRICE_FIRST, c.PRICE_REGISTRY, rp.PRICE as PRICE_RP, c.PRICE, ir.PRICE_OUT,\n"
    "  b.BALANCE as FIRST_BALANCE, b.BALANCE_DNMR as FIRST_BALANCE_DNMR,\n"
    "  left(g.NAME, 250) as NAME, left(g.UNITS, 10) as UNITS, ir.NDS_OUT, c.NDS as NDS_SUP,\n"
    "  left(c.BARCODE, 20) as BARCODE, left(coalesce(nullif(trim(c.SERIA), ''), '-'), 50) as SERIES,\n"
    "  left(c.REG_NUMBER, 50) as REG_NUMBER, i.ID_STORAGE, c.ID_ORGS, c.DATE_DOC, c.ID_DOC_REASONS,\n"
    "  g.ISLIVENEED, g.ISNARCOTIC, g.MAXPERCENT, st.IS_WHOLESALE,\n"
    "  coalesce(st.FIRST_NACEN_TYPE, (select p.FIRST_NACEN_TYPE from orgs p where p.id = st.ID_PARENT_ORG))\n"
    "    as FIRST_NACEN_TYPE,\n"
    "  coalesce(st.FIRST_PERC_FORMULA_GNVLS, (select p.FIRST_PERC_FORMULA_GNVLS from orgs p where p.id = "
    "st.ID_PARENT_ORG))\n"
    "    as FIRST_PERC_FORMULA_GNVLS\n"
    "from in_invoices_rows ir\n"
    "  join in_invoices i on i.ID = ir.ID_IN_INVOICES\n"
    "  join goods g on g.ID = ir.ID_GOODS\n"
    "  left join cards c on c.ID = ir.ID_CARDS\n"
    "  left join orgs st on st.ID = i.ID_STORAGE\n"
    "  left join GET_BALANCES(ir.ID, :MAX_DATE) b on 1 = 1\n"
    "  left join GET_REGISTRY_PRICE(ir.ID_GOODS, c.ID_PRODUCERS, c.BARCODE, c.GTIN,\n"
    "    coalesce(c.DATE_PRODUCER_OUT, c.DATE_DOC, i.DATE_DOC), g.ISLIVENEED) rp on 1 = 1\n"
    "where b.BALANCE > 0\n"
    "  and not exists (select 1 from stat_exclude e where e.ID_GOODS = ir.ID_GOODS)\n"
    "  and (not exists (select 1 from stat_storages)\n"
    "    or exists (select 1 from stat_storages ss where ss.ISCHECKED = 1 and ss.ID_ORGS = i.ID_STORAGE))";

// The columns written per row, in the order of the insert's parameters.
const char *const MolsInsertColumns[] = {
    "ID_IN_INVOICES_ROWS", "ID_GOODS", "ID_PRODUCERS", "QUANTITY", "QUANTITY_DNMR", "PRICE_FIRST", "PRICE_REGISTRY",
    "PRICE_RP", "PRICE", "PRICE_OUT", "FIRST_BALANCE", "FIRST_BALANCE_DNMR", "NAME", "UNITS", "NDS_OUT", "NDS_SUP",
    "BARCODE", "SERIES", "REG_NUMBER", "ID_STORAGE", "ID_ORGS", "DATE_DOC", "ID_DOC_REASONS",
    // computed per row
    "PERCENT_FIRST", "MAX_PERCENT", "MAX_PRICE_OUT", "MAX_PRICE_OUT_REGISTRY"};
constexpr int MolsCopiedColumns = 23;

const char *const MolsReportSQLText =
    "select sc.*, g.CODE as CODE_GOODS,\n"
    "  get_rational_norm_string(sc.QUANTITY, sc.QUANTITY_DNMR) as QUANTITY_STRING,\n"
    "  get_rational_norm_string(sc.FIRST_BALANCE, sc.FIRST_BALANCE_DNMR) as FIRST_BALANCE_STRING,\n"
    "  cast(sc.PRICE_FIRST as double precision) * (1 + sc.NDS_SUP / 100e0) as PRICE_FIRST_W_NDS,\n"
    "  cast(sc.PRICE_RP as double precision) * (1 + coalesce(sc.NDS_SUP, 0) / 100e0) as PRICE_RP_W_NDS,\n"
    "  cast(sc.PRICE as double precision) * (1 - coalesce(sc.NDS_SUP, 0) / 100e0) as PRICE_WO_NDS,\n"
    "  cast(sc.PRICE_OUT as double precision) * (1 - coalesce(sc.NDS_OUT, 0) / 100e0) as PRICE_OUT_WO_NDS,\n"
    "  p.NAME as NAME_PRODUCER, cn.NAME as NAME_COUNTRY,\n"
    "  eb.NAME as NAME_STAT_EXT_BOOK, eb.NAME_PRODUCER as NAME_PRODUCER_STAT_EXT_BOOK,\n"
    "  eb.NAME_COUNTRY as NAME_COUNTRY_STAT_EXT_BOOK,\n"
    "  st.NAME as NAME_STORAGE, o.NAME as NAME_ORG,\n"
    "  so.ID as ID_ORG_STAT, so.NAME as NAME_ORG_STAT, so.ID_STAT as ID_STAT_ORG_STAT,\n"
    "  ss.ID as ID_STORAGE_STAT, ss.NAME as NAME_STORAGE_STAT, ss.ID_STAT as ID_STAT_STORAGE_STAT,\n"
    "  dr.NAME as NAME_DOC_REASON\n"
    "from stat_curr sc\n"
    "  left join goods g on g.ID = sc.ID_GOODS\n"
    "  left join producers p on p.ID = sc.ID_PRODUCERS\n"
    "  left join countries cn on cn.ID = p.ID_COUNTRIES\n"
    "  left join stat_ext_book eb on eb.ID = sc.ID_STAT_EXT_BOOK\n"
    "  left join orgs st on st.ID = sc.ID_STORAGE\n"
    "  left join orgs o on o.ID = sc.ID_ORGS\n"
    "  left join stat_orgs so on so.ID = (select first 1 x.ID from stat_orgs x where x.INN = o.INN order by x.ID)\n"
    "  left join stat_storages ss on ss.ID_ORGS = sc.ID_STORAGE\n"
    "  left join doc_reasons dr on dr.ID = sc.ID_DOC_REASONS\n"
    "order by upper(sc.NAME)";

const char *const MolsCountsSQL =
    "select count(*),\n"
    "  sum(iif(sc.ID_STAT_EXT_BOOK is not null and sc.ID_ORGS is not null, 1, 0)),\n"
    "  sum(iif(sc.ID_STAT_EXT_BOOK is not null and sc.ID_ORGS is not null\n"
    "    and exists (select 1 from stat_orgs so join orgs o on o.INN = so.INN where o.ID = sc.ID_ORGS), 1, 0))\n"
    "from stat_curr sc where sc.ISSELECTED = 1";

// The filter line of each pair: first item, second item.
const char *const MolsFilterParts[4][2] = {
    {"(id_stat_ext_book = null)", "(id_stat_ext_book <> null)"},
    {" isselected =1", " (isselected =0 or isselected = null)"},
    {"(max_price_out_flag = 1 or max_price_out_registry_flag = 1)",
     " ((max_price_out_flag = 0) and (max_price_out_registry_flag = 0))"},
    {"(price_first_to_price_reg_flag = 1)", " (price_first_to_price_reg_flag = 0)"}};

int MolsIntOf(const Variant &v) { return v.isNullOrEmpty() ? 0 : int(v.toInt64()); }
Variant MolsAt(const VarArr &r, size_t i) { return i < r.size() ? r[i] : Variant::null(); }
Currency MolsCurOf(const Variant &v) { return v.isNullOrEmpty() ? Currency() : v.toCurrency(); }

} // namespace

QString MOLSActionCaption()
{
    return QStringLiteral("Отчет в мониторинг ассортимента и цен на ЖНВЛП в Росздравнадзор (") +
           QString::fromLatin1(MOLSHostName) + QLatin1Char(')');
}

QString MCLSActionCaption()
{
    return QStringLiteral("Еженедельный мониторинг лекарственных средств в ") + QString::fromLatin1(MCLSHostName) +
           QStringLiteral(" (остатки)");
}

void RegisterMOLSPolicy()
{
    for (const auto &[key, caption] : {std::pair{MOLSPolicyKey, MOLSActionCaption()}, std::pair{MCLSPolicyKey, MCLSActionCaption()}})
        RegisterPolicy(QString::fromLatin1(key), caption, QStringLiteral("Доступ к отчету \"") + caption + QLatin1Char('"'),
                       true, false, 1);
}

TMOLSPrices CalcMOLSPrices(const TMOLSPriceInput &in, int DefaultNacenType, int DefaultFormula)
{
    const int nacen = in.NacenType != 0 ? in.NacenType : DefaultNacenType;
    const int formula = in.Formula != 0 ? in.Formula : DefaultFormula;
    // As the lot lists: the register's price stands as PriceRegistry, the price recorded on
    // the lot as the invoice's register price.
    const Currency reg = in.PriceRP, regInvoice = in.PriceRegistry;
    TMOLSPrices out;
    out.PercentFirst = zvRoundTo(GetFirstPercent(in.PriceOut, in.Price, in.PriceFirst, reg, regInvoice, int16_t(in.NdsOut),
                                                 int16_t(in.NdsSup), int16_t(in.LiveNeed), int16_t(in.Wholesale),
                                                 int16_t(nacen), int16_t(formula)),
                                 -2);
    out.MaxPercent = CheckMaxPercent(in.GoodsMaxPercent, in.PriceFirst, in.LiveNeed, in.Narcotic, in.Wholesale);
    const double maxPercentOpt = GetGNVLSMaxPercentOpt(in.LiveNeed, in.Narcotic, in.PriceFirst);
    out.MaxPriceOut = GetOutPriceFromFirstPercent(in.GoodsMaxPercent, in.Price, in.PriceFirst, reg, regInvoice, in.NdsOut,
                                                  in.NdsSup, int16_t(in.LiveNeed), int16_t(in.Narcotic),
                                                  int16_t(in.Wholesale), int16_t(nacen), int16_t(formula));
    out.MaxPriceOutRegistry = CalcSalePrice(in.NdsOut, in.NdsSup, in.LiveNeed, out.MaxPercent, maxPercentOpt, reg, regInvoice,
                                            in.Narcotic, nacen);
    return out;
}

QString MOLSSelectSQL() { return QString::fromUtf8(MolsSelectSQLText); }

QString MOLSInsertSQL()
{
    QStringList cols, params;
    for (const char *c : MolsInsertColumns) {
        cols << QString::fromLatin1(c);
        params << QLatin1Char(':') + QString::fromLatin1(c);
    }
    return QStringLiteral("insert into stat_curr (%1, ISSELECTED) values (%2, 1)").arg(cols.join(QLatin1Char(',')),
                                                                                       params.join(QLatin1Char(',')));
}

TDBThreadMOLS::TDBThreadMOLS() : TDBThread(true, enUIB)
{
    DirectRows = true;
    SetIsUpdate(true);
    const TLotPriceDefaults d = TLotPriceDefaults::Read();
    FDefaultNacenType = d.NacenType;
    FDefaultFormula = d.FormulaGNVLS;
}

void TDBThreadMOLS::Execute()
{
    FRowsWritten = 0;
    FCompleted = false;
    ConnectDB();
    StartTransaction();
    SetProgressText(QStringLiteral("Открытие данных"));
    fb::Statement sel(nullptr, Transaction());
    fb::Statement ins(nullptr, Transaction());
    sel.SetSQL(MOLSSelectSQL());
    ins.SetSQL(MOLSInsertSQL());
    if (FlagFileExists(QStringLiteral("DEBUG"))) {
        SQLText = sel.SQL();
        SaveSQLToFile(QStringLiteral("TDBThreadMOLS"));
        SQLText = ins.SQL();
        SaveSQLToFile(QStringLiteral("TDBThreadMOLS_insert"));
        SQLText.clear();
    }
    const Variant date = GetParam(QStringLiteral("max_date"));
    sel.SetParam(QStringLiteral("MAX_DATE"), date.isNullOrEmpty() ? Variant::null() : date);
    sel.Execute();
    if (CheckProgressStopping())
        return;
    SetProgressText(QStringLiteral("Очистка текущих данных"));
    fb::Statement del(nullptr, Transaction());
    del.SetSQL(QStringLiteral("delete from stat_curr"));
    del.Execute();
    if (CheckProgressStopping())
        return;
    SetProgressText(QStringLiteral("Сохранение данных"));
    ins.Prepare();
    std::vector<int> src(MolsCopiedColumns);
    for (int i = 0; i < MolsCopiedColumns; ++i)
        src[i] = sel.FieldIndex(QString::fromLatin1(MolsInsertColumns[i]));
    auto at = [&sel](const char *name) { return sel.Value(QString::fromLatin1(name)); };
    QElapsedTimer tick;
    tick.start();
    for (; !sel.Eof(); sel.Next()) {
        for (int i = 0; i < MolsCopiedColumns; ++i)
            ins.SetParam(i, sel.Value(src[i]));
        TMOLSPriceInput in;
        in.NdsOut = MolsIntOf(at("NDS_OUT"));
        in.NdsSup = MolsIntOf(at("NDS_SUP"));
        in.LiveNeed = MolsIntOf(at("ISLIVENEED")) != 0;
        in.Narcotic = MolsIntOf(at("ISNARCOTIC")) != 0;
        in.Wholesale = MolsIntOf(at("IS_WHOLESALE")) != 0;
        in.NacenType = MolsIntOf(at("FIRST_NACEN_TYPE"));
        in.Formula = MolsIntOf(at("FIRST_PERC_FORMULA_GNVLS"));
        in.GoodsMaxPercent = at("MAXPERCENT").isNullOrEmpty() ? 0 : at("MAXPERCENT").toDouble();
        in.PriceRegistry = MolsCurOf(at("PRICE_REGISTRY"));
        in.PriceRP = MolsCurOf(at("PRICE_RP"));
        in.PriceFirst = MolsCurOf(at("PRICE_FIRST"));
        in.Price = MolsCurOf(at("PRICE"));
        in.PriceOut = MolsCurOf(at("PRICE_OUT"));
        const TMOLSPrices p = CalcMOLSPrices(in, FDefaultNacenType, FDefaultFormula);
        ins.SetParam(MolsCopiedColumns + 0, Variant(p.PercentFirst));
        ins.SetParam(MolsCopiedColumns + 1, Variant(int(p.MaxPercent)));
        ins.SetParam(MolsCopiedColumns + 2, Variant(p.MaxPriceOut));
        ins.SetParam(MolsCopiedColumns + 3, Variant(p.MaxPriceOutRegistry));
        ins.Execute();
        ++FRowsWritten;
        if (tick.elapsed() >= 1000) {
            tick.restart();
            SetProgressText(QStringLiteral("Сохранение данных: записано строк ") + QString::number(FRowsWritten));
        }
        if (CheckProgressStopping())
            return;
    }
    SetProgressText(QStringLiteral("Завершение"));
    Commit();
    FCompleted = true;
}

bool MOLSCheckStorageList(TDM *dm)
{
    const VarArr r = dm->QueryValues(QStringLiteral(
        "select count(*), sum(iif(ISCHECKED = 1, 1, 0)), sum(iif(ISCHECKED = 1 and ID_ORGS is null, 1, 0)) "
        "from stat_storages"));
    const int all = MolsIntOf(MolsAt(r, 0)), checked = MolsIntOf(MolsAt(r, 1)), unlinked = MolsIntOf(MolsAt(r, 2));
    if (all > 0) {
        if (checked == 0) {
            CreateHintW(QStringLiteral("В списке складов не выбрано ни одного пункта.") + MolsCR +
                        QStringLiteral("Укажите склад или склады, по которым необходимо сформировать отчет") + MolsCR +
                        QStringLiteral("Процедура остановлена."));
            return false;
        }
        if (unlinked > 0) {
            CreateHintW(QStringLiteral("Некоторые склады в справочнике складов не сопоставлены с нашей организацией.") + MolsCR +
                        QStringLiteral("Согласуйте все необходимые данные") + MolsCR + QStringLiteral("Процедура остановлена."));
            return false;
        }
        return true;
    }
    return GetConfirm(QStringLiteral("Список складов пуст. Расчет будет произведен по всей организации,") + MolsCR +
                      QStringLiteral("и код организации не будет указан в отчетном файле.") + MolsCR + MolsCR +
                      QStringLiteral("Продолжить?")) == 1;
}

QString MOLSReportSQL() { return QString::fromUtf8(MolsReportSQLText); }

QString MOLSFilterText(const TMOLSFilterItems &items)
{
    const TMOLSFilterItems::Pair pairs[4] = {items.Registered, items.Selected, items.MaxPrice, items.ProducerPrice};
    QStringList parts;
    for (int i = 0; i < 4; ++i)
        if (pairs[i] != TMOLSFilterItems::Off)
            parts << QString::fromLatin1(MolsFilterParts[i][pairs[i] == TMOLSFilterItems::First ? 0 : 1]);
    return parts.join(QStringLiteral(" and "));
}

bool MOLSFilterAccepts(const TMOLSFilterItems &items, const std::function<Variant(const QString &)> &Value)
{
    auto isNull = [&Value](const char *f) { return Value(QString::fromLatin1(f)).isNullOrEmpty(); };
    // A flag: -1 when empty.
    auto flag = [&Value](const char *f) {
        const Variant v = Value(QString::fromLatin1(f));
        return v.isNullOrEmpty() ? -1 : int(v.toInt64());
    };
    using P = TMOLSFilterItems;
    if (items.Registered != P::Off && isNull("ID_STAT_EXT_BOOK") != (items.Registered == P::First))
        return false;
    if (items.Selected == P::First && flag("ISSELECTED") != 1)
        return false;
    if (items.Selected == P::Second && flag("ISSELECTED") != 0 && flag("ISSELECTED") != -1)
        return false;
    const int m = flag("MAX_PRICE_OUT_FLAG"), mr = flag("MAX_PRICE_OUT_REGISTRY_FLAG");
    if (items.MaxPrice == P::First && !(m == 1 || mr == 1))
        return false;
    if (items.MaxPrice == P::Second && !(m == 0 && mr == 0))
        return false;
    const int pr = flag("PRICE_FIRST_TO_PRICE_REG_FLAG");
    if (items.ProducerPrice == P::First && pr != 1)
        return false;
    if (items.ProducerPrice == P::Second && pr != 0)
        return false;
    return true;
}

void MOLSApplyFilter(DataSet &report, const TMOLSFilterItems &items, bool on)
{
    report.OnFilterRecord = [items](const DataSet &ds, const DataRow &row) {
        return MOLSFilterAccepts(items, [&ds, &row](const QString &name) { return ds.RowValue(row, name); });
    };
    report.SetFiltered(on);
    report.RefreshFilter();
}

QString MOLSTotalsSQL(bool FilterDown, const TMOLSFilterItems &items)
{
    // The balance as a number, unrounded (GET_RATIONAL_DBL rounds to its digits).
    QStringList s{QStringLiteral("select sum(cast(FIRST_BALANCE as double precision)/coalesce(nullif(FIRST_BALANCE_DNMR,0),1)"
                                 "*PRICE) as SUMMARY,sum(cast(FIRST_BALANCE as double precision)/"
                                 "coalesce(nullif(FIRST_BALANCE_DNMR,0),1)* PRICE_OUT) as SUMMARY_OUT"),
                  QStringLiteral("from  stat_curr"), QStringLiteral("where true")};
    if (FilterDown) {
        if (items.Registered != TMOLSFilterItems::Off)
            s << QStringLiteral("and (id_stat_ext_book is ") +
                     (items.Registered == TMOLSFilterItems::First ? QString() : QStringLiteral("not")) +
                     QStringLiteral(" null)");
        if (items.Selected != TMOLSFilterItems::Off)
            s << QStringLiteral("and")
              << (items.Selected == TMOLSFilterItems::First ? QStringLiteral("isselected= 1")
                                                            : QStringLiteral("(coalesce(isselected,0)=0)"));
    }
    return s.join(QLatin1Char('\n'));
}

TMOLSTotals MOLSTotals(TDM *dm, bool FilterDown, const TMOLSFilterItems &items)
{
    const VarArr r = dm->QueryValues(MOLSTotalsSQL(FilterDown, items));
    TMOLSTotals t;
    t.Summary = MolsAt(r, 0).isNullOrEmpty() ? 0 : MolsAt(r, 0).toDouble();
    t.SummaryOut = MolsAt(r, 1).isNullOrEmpty() ? 0 : MolsAt(r, 1).toDouble();
    return t;
}

TMOLSCheckCounts CheckStatOrgs(TDM *dm)
{
    const VarArr r = dm->QueryValues(QString::fromUtf8(MolsCountsSQL));
    return TMOLSCheckCounts{MolsIntOf(MolsAt(r, 0)), MolsIntOf(MolsAt(r, 1)), MolsIntOf(MolsAt(r, 2))};
}

void MOLSMarkAll(TDM *dm, TMOLSMark mode)
{
    switch (mode) {
    case TMOLSMark::All: dm->ExecSQL(QStringLiteral("update stat_curr set isselected = 1")); break;
    case TMOLSMark::None: dm->ExecSQL(QStringLiteral("update stat_curr set isselected = 0")); break;
    case TMOLSMark::Invert: dm->ExecSQL(QStringLiteral("update stat_curr set isselected = 1-isselected")); break;
    }
}

void MOLSToggleMark(TDM *dm, qint64 id)
{
    dm->ExecSQL(QStringLiteral("update stat_curr set isselected = 1- isselected where id = :id"), {Variant(id)});
}

void MOLSMarkByCondition(TDM *dm, DateTime DateFrom, DateTime DateTo, const QList<qint64> &ReasonIDs)
{
    QString sql = QStringLiteral("update stat_curr set IsSelected = 1 where isSelected = 0");
    VarArr params;
    if (DateFrom != 0) {
        sql += QStringLiteral(" and date_doc >= :date_from");
        params.push_back(Variant::fromDateTime(DateFrom));
    }
    if (DateTo != 0) {
        sql += QStringLiteral(" and date_doc<=:date_to");
        params.push_back(Variant::fromDateTime(DateTo));
    }
    // Up to a hundred reasons as a literal list of numbers; more through TEMP_IDS in the same
    // transaction.
    const bool manyReasons = ReasonIDs.size() > 100;
    if (!ReasonIDs.isEmpty() && !manyReasons) {
        QStringList ids;
        for (qint64 id : ReasonIDs)
            ids << QString::number(id);
        sql += QStringLiteral(" and ID_DOC_REASONS in (") + ids.join(QLatin1Char(',')) + QLatin1Char(')');
    } else if (manyReasons) {
        sql += QStringLiteral(" and ID_DOC_REASONS in (select ID from TEMP_IDS where TAGVALUE = 'MOLS_REASONS')");
    }
    QObject owner;
    fb::Transaction *tr = dm->CreateTransaction(&owner, true, false);
    fb::Statement *q = dm->CreateQuery(&owner, tr);
    tr->StartTransaction();
    try {
        if (manyReasons) {
            q->SetSQL(QStringLiteral("insert into TEMP_IDS (ID, TAGVALUE) values (:ID, 'MOLS_REASONS')"));
            for (qint64 id : ReasonIDs) {
                q->SetParam(0, Variant(id));
                q->Execute();
            }
        }
        q->SetSQL(sql);
        for (size_t i = 0; i < params.size(); ++i)
            q->SetParam(int(i), params[i]);
        q->Execute();
    } catch (...) {
        tr->Rollback();
        throw;
    }
    tr->Commit();
}
