#include "InInvoiceSaver.h"

#include "DM.h"
#include "DateTime.h"
#include "InInvoiceDocument.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <map>

namespace {

using fb::VarArr;

// Null for 0, 0.0, the empty text and Null itself, so that no 0 ID reaches a foreign key.
Variant nz(const Variant &v)
{
    if (v.isNullOrEmpty())
        return Variant::null();
    switch (v.type()) {
    case Variant::String:
        return v.toString().isEmpty() ? Variant::null() : v;
    case Variant::DateTimeT:
    case Variant::Double:
        return v.toDouble() == 0 ? Variant::null() : v;
    default:
        return v.toInt64() == 0 && v.toDouble() == 0 ? Variant::null() : v;
    }
}
Variant nzId(qint64 v) { return v ? Variant(v) : Variant::null(); }
Variant nzText(const QString &v) { return v.isEmpty() ? Variant::null() : Variant(v); }
Variant nzDate(DateTime v) { return v == 0 ? Variant::null() : Variant::fromDateTime(v); }

Variant exec(fb::Transaction *tr, const char *sql, const VarArr &params)
{
    return uib::UIBExecSQLTr(QString::fromUtf8(sql), params, tr);
}

const char kRowSQL[] =
    "update or insert into in_invoices_rows(id,id_in_invoices,id_cards,id_goods,quantity,quantity_dnmr,place_cap,"
    "place_cap1,price,price_out,nds,nds_out,summary_price,summary_nds,summary_price_out,summary_nds_out,"
    "summary_price_manual,summary_nds_manual,id_import_invoices_rows,comments,cash_section) values(:id,"
    ":id_in_invoices,:id_cards,:id_goods,:quantity,:quantity_dnmr,:place_cap,:place_cap1,:price,:price_out,:nds,"
    ":nds_out,:summary_price,:summary_nds,:summary_price_out,:summary_nds_out,1,1,:id_import_invoices_rows,"
    ":comments,:cash_section) matching(id) returning(id)";

// The lot columns in the order of the statement, each with the row field that fills it.
const char *const kLotColumns[][2] = {
    {"seria", "SERIA"}, {"price_first", "PRICE_FIRST"}, {"price_registry", "PRICE_REGISTRY"},
    {"certificate", "CERTIFICATE"}, {"analize", "ANALIZE"}, {"id_producers", "ID_PRODUCERS"},
    {"id_certifiers", "ID_CERTIFIERS"}, {"id_certifiers_analize", "ID_CERTIFIERS_ANALIZE"},
    {"date_certificate", "DATE_CERTIFICATE"}, {"date_analize", "DATE_ANALIZE"},
    {"customs_declaration", "CUSTOMS_DECLARATION"}, {"date_passport", "DATE_PASSPORT"}, {"passport", "PASSPORT"},
    {"gost", "GOST"}, {"grade", "GRADE"}, {"reg_number", "REG_NUMBER"}, {"name_original", "NAME_ORIGINAL"},
    {"name_producer_original", "NAME_PRODUCER_ORIGINAL"}, {"name_certifier_original", "NAME_CERTIFIER_ORIGINAL"},
    {"name_analizer_original", "NAME_ANALIZER_ORIGINAL"}, {"name_country_original", "NAME_COUNTRY_ORIGINAL"},
    {"action_lab", "ACTION_LAB"}, {"shelf_life", "SHELF_LIFE"}, {"shelf_life_certificate", "SHELF_LIFE_CERTIFICATE"},
    {"barcode", "BarCode"}, {"gtin", "GTIN"}, {"date_producer_out", "date_producer_out"},
    {"article_card", "ARTICLE_CARD"},
};

QString lotSQL()
{
    QString cols = QStringLiteral("id,id_in_invoices_rows,id_goods,ismarking,individual_order");
    QString vals = QStringLiteral(":id,:id_in_invoices_rows,:id_goods,:ismarking,:individual_order");
    for (const auto &c : kLotColumns) {
        cols += QLatin1Char(',') + QLatin1String(c[0]);
        vals += QStringLiteral(",:") + QLatin1String(c[0]);
    }
    return QStringLiteral("update or insert into cards(") + cols + QStringLiteral(") values(") + vals
           + QStringLiteral(") matching(id) returning(id)");
}

// Assigns a row field without running its change handler (the stored IDs are no edit).
void setQuietly(Field *f, qint64 value)
{
    auto handler = std::move(f->OnChange);
    f->OnChange = nullptr;
    f->SetAsLargeInt(value);
    f->OnChange = std::move(handler);
}

} // namespace

InInvoiceSaver::InInvoiceSaver(InInvoiceDocument &doc) : FDoc(doc) {}

QString InInvoiceSaver::Check(fb::Database *db)
{
    InInvoiceDocument &d = FDoc;
    if (!d.TaThis.Active())
        return QStringLiteral("Таблица в накладной не открыта");
    if (d.CheckMode)
        return QStringLiteral("Вы находитесь в режиме сверки количества и штрихкодов, сохранение невозможно.");
    // A reference is wrong when its ID names no row.
    auto missing = [db](const char *table, qint64 id) {
        return uib::UIBQueryValueDB(QStringLiteral("select id from ") + QLatin1String(table)
                                        + QStringLiteral(" where id = :id"),
                                    {id}, db)
            .isNullOrEmpty();
    };
    if (!d.IDStorage)
        return QStringLiteral("Необходимо указать склад");
    if (missing("orgs", d.IDStorage))
        return QStringLiteral("Неверно выбран склад!");
    if (!d.IDOrg)
        return QStringLiteral("Необходимо указать поставщика!");
    if (missing("orgs", d.IDOrg))
        return QStringLiteral("Неверно выбран поставщик!");
    if (!d.IDDocReason)
        return QStringLiteral("Необходимо указать основание в накладной!");
    if (missing("doc_reasons", d.IDDocReason))
        return QStringLiteral("Неверно выбрано основание в накладной!");
    if (d.CheckPolicy && !d.CheckPolicy(QStringLiteral("OPER:IN_INVOICES:EDIT")))
        return QStringLiteral("У данного пользователя нет доступа к данной операции");
    if (d.DateDoc == 0)
        return QStringLiteral("Пустая дата накладной");
    if (!d.ActiveID() && d.TaThis.RecordCount() == 0)
        return QStringLiteral("Новая накладная пуста, сохранение невозможно!");
    // A row whose goods left the goods book since it was chosen.
    Field *goods = d.TaThis.FieldByName(QStringLiteral("ID_GOODS"));
    QString refusal;
    for (d.TaThis.First(); refusal.isEmpty() && !d.TaThis.Eof(); d.TaThis.Next())
        if (goods->AsLargeInt() && missing("goods", goods->AsLargeInt()))
            refusal = QStringLiteral("Не найден товар в справочнике с кодом ID = ") + QString::number(goods->AsLargeInt());
    return refusal;
}

bool InInvoiceSaver::Save(fb::Database *db)
{
    if (!db)
        db = FDoc.DB();
    FDoc.MSGResult.clear();
    const QString refusal = Check(db);
    if (!refusal.isEmpty()) {
        FDoc.MSGResult = refusal;
        return false;
    }
    if (FDoc.ActiveID() && FDoc.TaThis.RecordCount() == 0)
        return Delete(db);
    return Write(db);
}

bool InInvoiceSaver::Delete(fb::Database *db)
{
    InInvoiceDocument &d = FDoc;
    const qint64 id = d.ActiveID();
    try {
        fb::WorkScope scope(db ? db : d.DB(), true);
        fb::Transaction *tr = scope.transaction();
        // The lots the document's rows own, kept past the rows' deletion.
        const VarArr owned = uib::UIBQueryValuesRows(
            QStringLiteral("select c.id from in_invoices_rows r join cards c on c.id = r.id_cards "
                           "and c.id_in_invoices_rows = r.id where r.id_in_invoices = :id"),
            {id}, tr);
        exec(tr, "delete from in_invoices_rows where id_in_invoices = :id", {id});
        for (const Variant &lot : owned)
            exec(tr, "delete from cards c where c.id = :id and not exists (select 1 from in_invoices_rows r "
                     "where r.id_cards = c.id)",
                 {lot});
        exec(tr, "delete from in_invoices where id = :id", {id});
        scope.Commit();
        d.FActiveID = 0;
        d.TaThisDEL.EmptyDataSet();
        d.CDSMarksDel.EmptyDataSet();
        return true;
    } catch (const Exception &e) {
        d.MSGResult = QStringLiteral("Ошибка при удалении накладной: ") + e.message();
        return false;
    }
}

bool InInvoiceSaver::Write(fb::Database *db)
{
    InInvoiceDocument &d = FDoc;
    const qint64 oldId = d.ActiveID();
    try {
        fb::WorkScope scope(db ? db : d.DB(), true);
        fb::Transaction *tr = scope.transaction();
        qint64 id = oldId;
        const VarArr header = {nzText(d.NumberDoc.trimmed()).isNull() ? Variant::null() : Variant(d.GetNumberDoc()),
                               nzText(d.NumberDocOrgs), Variant::fromDateTime(d.DateDoc), nzDate(d.DateDocOrgs),
                               nzDate(d.DateFactOrgs), nzText(d.NumberFactOrgs)};
        const VarArr rest = {nzDate(d.PayDeadline), nzId(d.IDOrg), nzId(d.IDConsignor), Variant::null(),
                             nzDate(d.DateShipping), nzText(d.InfoOrg), nzText(d.InfoStorage), nzText(d.InfoReason)};
        const VarArr tail = {nzId(d.FID_CONTRACTS), nzText(d.FCashSerialNumber), nzText(d.FCashSession),
                             nzId(d.FCashNumberDoc), nzId(d.IDImportInvoice), nzText(d.InfoPreq.trimmed()),
                             nzId(d.IDFinance)};
        if (oldId) {
            Variant locked;
            try {
                locked = exec(tr, "select id from in_invoices where id = :id with lock", {oldId});
            } catch (const Exception &) {
                throw Exception(QStringLiteral("Данный документ с ID = ") + QString::number(oldId)
                                + QStringLiteral(" заблокирован другим пользователем!\r\rВозможно, он сейчас сохраняется.\r"
                                                 "Повторите операцию позже."));
            }
            if (locked.isNullOrEmpty())
                throw Exception(QStringLiteral("Данный документ с ID = ") + QString::number(oldId)
                                + QStringLiteral(" не найден в базе!\r\rВозможно, он был кем-то удален только что.\r"
                                                 "Сохранение невозможно"));
            exec(tr, "update in_invoices set doc_status = 2 where id = :id", {oldId});
            VarArr p = header;
            p.push_back(nzId(d.IDDocReason));
            p.insert(p.end(), rest.begin(), rest.end());
            p.insert(p.end(), tail.begin(), tail.end());
            p.push_back(oldId);
            exec(tr,
                 "update in_invoices set NUMBER_DOC = :number_doc,NUMBER_DOC_ORGS=:number_doc_orgs,DATE_DOC=:date_doc,"
                 "DATE_DOC_ORGS=:date_doc_orgs,DATE_FACT_ORGS=:date_fact_orgs,NUMBER_FACT_ORGS=:number_fact_orgs,"
                 "ID_DOC_REASONS=:id_doc_reasons,PAY_DEADLINE=:PAY_DEADLINE,ID_ORGS=:id_orgs,"
                 "ID_ORGS_CONSIGNOR=:id_orgs_consignor,ID_ORGS_AGENT=:id_orgs_agent,DATE_SHIPPING=:date_shipping,"
                 "INFO_ORG=:info_org,INFO_STORAGE=:info_storage,INFO_REASON=:INFO_REASON,"
                 "ID_IN_ORGS_CONTRACTS=:ID_IN_ORGS_CONTRACTS,CASH_SERIAL_NUM=:cash_serial_num,"
                 "CASH_SESSION=:cash_session,CASH_NUMBER_DOC=:cash_number_doc,ID_IMPORT_INVOICES=:id_import_invoices,"
                 "INFO_PREQ=:INFO_PREQ,ID_ORGS_SOURCE_OF_FINANCE=:ID_ORGS_SOURCE_OF_FINANCE where id = :ID",
                 p);
        } else {
            VarArr p = header;
            p.push_back(nzId(d.IDStorage));
            p.push_back(nzId(d.IDDocReason));
            p.insert(p.end(), rest.begin(), rest.end());
            p.push_back(Variant::fromDateTime(dt::Now() - dt::DateOf(dt::Now())));
            p.insert(p.end(), tail.begin(), tail.end());
            id = exec(tr,
                      "insert into in_invoices(NUMBER_DOC,NUMBER_DOC_ORGS,DATE_DOC,DATE_DOC_ORGS,DATE_FACT_ORGS,"
                      "NUMBER_FACT_ORGS,ID_STORAGE,ID_DOC_REASONS,PAY_DEADLINE,ID_ORGS,ID_ORGS_CONSIGNOR,ID_ORGS_AGENT,"
                      "DATE_SHIPPING,INFO_ORG,INFO_STORAGE,INFO_REASON,TIME_DOC,DOC_STATUS,ID_IN_ORGS_CONTRACTS,"
                      "CASH_SERIAL_NUM,CASH_SESSION,CASH_NUMBER_DOC,ID_IMPORT_INVOICES,INFO_PREQ,"
                      "ID_ORGS_SOURCE_OF_FINANCE) values (:NUMBER_DOC,:NUMBER_DOC_ORGS,:DATE_DOC,:DATE_DOC_ORGS,"
                      ":DATE_FACT_ORGS,:NUMBER_FACT_ORGS,:ID_STORAGE,:ID_DOC_REASONS,:PAY_DEADLINE,:ID_ORGS,"
                      ":ID_ORGS_CONSIGNOR,:ID_ORGS_AGENT,:DATE_SHIPPING,:INFO_ORG,:INFO_STORAGE,:INFO_REASON,:TIME_DOC,0,"
                      ":ID_IN_ORGS_CONTRACTS,:CASH_SERIAL_NUM,:CASH_SESSION,:CASH_NUMBER_DOC,:ID_IMPORT_INVOICES,"
                      ":INFO_PREQ,:ID_ORGS_SOURCE_OF_FINANCE) returning (ID)",
                      p)
                     .toInt64();
        }
        writeRows(tr, id);
        for (d.CDSMarksDel.First(); !d.CDSMarksDel.Eof(); d.CDSMarksDel.Next())
            exec(tr, "delete from in_invoices_marks where id = :id", {d.CDSMarksDel.FieldByName(QStringLiteral("ID"))->Value()});
        exec(tr,
             "update in_invoices a set summary_price = (select coalesce(sum(summary_price), 0) from in_invoices_rows "
             "where id_in_invoices = a.id), summary_nds = (select coalesce(sum(summary_nds), 0) from in_invoices_rows "
             "where id_in_invoices = a.id), summary_price_out = (select coalesce(sum(summary_price_out), 0) from "
             "in_invoices_rows where id_in_invoices = a.id), summary_nds_out = (select coalesce(sum(summary_nds_out), 0) "
             "from in_invoices_rows where id_in_invoices = a.id) where id = :id",
             {id});
        exec(tr, "update in_invoices set doc_status = 1 where id = :id", {id});
        scope.Commit();
        d.FActiveID = id;
        d.TaThisDEL.EmptyDataSet();
        d.CDSMarksDel.EmptyDataSet();
        return true;
    } catch (const Exception &e) {
        d.FActiveID = oldId;
        d.MSGResult = e.message();
        return false;
    }
}

void InInvoiceSaver::writeRows(fb::Transaction *tr, qint64 id)
{
    InInvoiceDocument &d = FDoc;
    // The lots of the document's rows and how many other rows use each (0: owned by its row).
    std::map<qint64, qint64> lotUse;
    const Variant lots = uib::UIBQueryValues2D(
        QStringLiteral("select b.id,(select count(*) from in_invoices_rows where id_cards = b.id and "
                       "b.id_in_invoices_rows<>a.id) as cnt_rows from in_invoices_rows a join cards b on "
                       "a.id_cards = b.id where a.id_in_invoices = :id"),
        {id}, tr);
    if (!lots.isNullOrEmpty())
        for (int r = 0; r < lots.count(2); ++r)
            lotUse[lots.at(0, r).toInt64()] = lots.at(1, r).toInt64();
    for (d.TaThisDEL.First(); !d.TaThisDEL.Eof(); d.TaThisDEL.Next()) {
        const qint64 rowId = d.TaThisDEL.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        const qint64 lot = d.TaThisDEL.FieldByName(QStringLiteral("ID_CARDS"))->AsLargeInt();
        exec(tr, "delete from in_invoices_rows where id = :id", {rowId});
        auto it = lotUse.find(lot);
        if (it != lotUse.end() && it->second == 0)
            exec(tr, "delete from cards where id = :id", {lot});
    }
    const QString cardsSQL = lotSQL();
    MemDataSet &t = d.TaThis;
    const QString oldIndex = t.IndexFieldNames();
    t.SetIndexFieldNames(QStringLiteral("IDPRIMARY"));
    auto f = [&t](const char *name) { return t.FieldByName(QString::fromLatin1(name)); };
    d.DisableCalcFields();
    try {
        for (t.First(); !t.Eof(); t.Next()) {
            const qint64 oldRowId = f("ID")->AsLargeInt();
            const qint64 lot = f("ID_CARDS")->AsLargeInt();
            const qint64 rowId =
                exec(tr, kRowSQL,
                     {nz(f("ID")->Value()), id, nzId(lot), f("ID_GOODS")->Value(), f("QUANTITY")->Value(),
                      nz(f("QUANTITY_DNMR")->Value()), nz(f("PLACE_CAP")->Value()), nz(f("PLACE_CAP1")->Value()),
                      f("PRICE")->Value(), f("PRICE_OUT")->Value(), f("NDS")->Value(), f("NDS_OUT")->Value(),
                      f("SUMMARY")->Value(), f("SUMMARY_NDS")->Value(), f("SUMMARY_OUT")->Value(),
                      f("SUMMARY_NDS_OUT")->Value(), nz(f("ID_IMPORT_INVOICES_ROWS")->Value()),
                      nz(f("COMMENTS")->Value()), f("CASH_SECTION")->Value()})
                    .toInt64();
            VarArr lp = {nzId(lot), rowId, f("ID_GOODS")->Value(), Variant(f("IsMarking")->AsInteger()),
                         Variant(f("INDIVIDUAL_ORDER")->AsInteger() ? 1 : 0)};
            for (const auto &c : kLotColumns)
                lp.push_back(nz(f(c[1])->Value()));
            const qint64 newLot = exec(tr, cardsSQL.toUtf8().constData(), lp).toInt64();
            if (!lot)
                exec(tr, "update in_invoices_rows set id_cards = :id_cards where id = :id", {newLot, rowId});
            const qint64 outRow = f("ID_OUT_INVOICES_ROWS")->AsLargeInt(), spec = f("ID_SPEC")->AsLargeInt();
            if (outRow || spec)
                exec(tr,
                     "update or insert into in_invoices_rows_join (id_in_invoices_rows,id_out_invoices_rows,"
                     "id_spec_rows) values (:id_in_invoices_rows,:id_out_invoices_rows,:id_spec_rows) "
                     "matching (id_in_invoices_rows)",
                     {rowId, nzId(outRow), nzId(spec)});
            else if (oldRowId)
                exec(tr, "delete from in_invoices_rows_join where id_in_invoices_rows = :id", {rowId});
            writeLotPrices(tr, newLot, f("AdvPricesIn")->AsString());
            writeMarks(tr, f("IDPRIMARY")->AsLargeInt(), rowId);
            if (!oldRowId && f("BlockIsEnabled")->AsInteger())
                exec(tr,
                     "update or insert into in_invoices_rows_block (id, isenabled) values (:id, 1) matching (id)",
                     {rowId});
            if (rowId != oldRowId || newLot != lot) {
                t.Edit();
                setQuietly(f("ID"), rowId);
                setQuietly(f("ID_CARDS"), newLot);
                t.Post();
            }
        }
    } catch (...) {
        d.EnableCalcFields();
        t.SetIndexFieldNames(oldIndex);
        throw;
    }
    d.EnableCalcFields();
    t.SetIndexFieldNames(oldIndex);
}

void InInvoiceSaver::writeLotPrices(fb::Transaction *tr, qint64 lot, const QString &list)
{
    const std::vector<Currency> prices = TDM::GetCurrencyArrFromList(TDM::CheckCurrencyList(list));
    const Variant saved = uib::UIBQueryValues2D(
        QStringLiteral("select id, price from cards_prices_in where id_cards = :id order by id"), {lot}, tr);
    const size_t count = saved.isNullOrEmpty() ? 0 : size_t(saved.count(2));
    size_t k = 0;
    for (; k < count; ++k) {
        const qint64 pid = saved.at(0, int(k)).toInt64();
        if (k >= prices.size())
            exec(tr, "delete from cards_prices_in where id = :id", {pid});
        else if (saved.at(1, int(k)).toCurrency() != prices[k])
            exec(tr, "update cards_prices_in set price = :price where id = :id", {prices[k], pid});
    }
    for (; k < prices.size(); ++k)
        exec(tr, "insert into cards_prices_in (id_cards, price) values (:id_cards, :price)", {lot, prices[k]});
}

void InInvoiceSaver::writeMarks(fb::Transaction *tr, qint64 idPrimary, qint64 rowId)
{
    MemDataSet &m = FDoc.CDSMarks;
    if (!m.Active())
        return;
    auto f = [&m](const char *name) { return m.FieldByName(QString::fromLatin1(name)); };
    // The row's saved marks by ID: barcode, SGTIN, box number and sent type as stored.
    std::map<qint64, QStringList> saved;
    const Variant rows = uib::UIBQueryValues2D(
        QStringLiteral("select id, barcode, sgtin, boxnumber, sent_type from in_invoices_marks "
                       "where id_in_invoices_rows = :id"),
        {rowId}, tr);
    if (!rows.isNullOrEmpty())
        for (int r = 0; r < rows.count(2); ++r)
            saved[rows.at(0, r).toInt64()] = {nz(rows.at(1, r)).toString(), nz(rows.at(2, r)).toString(),
                                              nz(rows.at(3, r)).toString(), nz(rows.at(4, r)).toString()};
    for (m.First(); !m.Eof(); m.Next()) {
        if (f("IDPRIMARY")->AsLargeInt() != idPrimary)
            continue;
        auto it = saved.find(f("ID")->AsLargeInt());
        if (it != saved.end()
            && it->second == QStringList{nz(f("BARCODE")->Value()).toString(), nz(f("SGTIN")->Value()).toString(),
                                         nz(f("BOXNUMBER")->Value()).toString(), nz(f("SENT_TYPE")->Value()).toString()})
            continue;
        const qint64 markId = exec(tr,
                                   "update or insert into in_invoices_marks(id,id_in_invoices_rows,barcode,sgtin,"
                                   "boxnumber,sent_type) values (:id,:id_in_invoices_rows,:barcode,:sgtin,:boxnumber,"
                                   ":sent_type) matching(id) returning(id)",
                                   {nz(f("ID")->Value()), rowId, nz(f("BARCODE")->Value()), nz(f("SGTIN")->Value()),
                                    nz(f("BOXNUMBER")->Value()), nz(f("SENT_TYPE")->Value())})
                                  .toInt64();
        if (f("ID")->AsLargeInt() != markId || f("ID_INVOICES_ROWS")->AsLargeInt() != rowId) {
            m.Edit();
            f("ID")->SetAsLargeInt(markId);
            f("ID_INVOICES_ROWS")->SetAsLargeInt(rowId);
            m.Post();
        }
    }
}
