/*
 * Builds and runs the query that yields an invoice's rows for the exports, under the column names
 * of the exchange packet. ExportInvoiceRowsSQL fills placeholders in shared column and join texts,
 * so that incoming and outgoing invoices differ only in how a row reaches its lot card.
 * ReadExportInvoiceRows takes the sort order from the settings, loads the result into the caller's
 * dataset, and then computes the box figures that the query returns as typed nulls.
 * ExportPacketFields separately describes the packet's table for code that has to create it.
 */
#include "ExportInvoiceRows.h"

#include "DM.h"
#include "MemDataSet.h"
#include "MyDBIniFile.h"
#include "UibHelpers.h"

#include <cmath>

namespace {

// The packet columns of a row: its lot card c, first incoming row fr and invoice fi, goods g.
// <QTY> is the quantity in units, <ROW> the row table's alias.
const char *const kRowColumns =
    "c.shelf_life as srok, c.barcode, c.shelf_life_certificate as sroksertif, ce.name as sertifname,"
    " cast(null as integer) as upa, g.article, c.id as kart, <QTY> as kol, r.place_cap as em,"
    " cast(null as double precision) as rosn, r.nds, g.units as ed, g.name, c.price_first as firstcena,"
    " c.seria, c.certificate as sertif, c.analize, c.id_producers as producer, p.name as producername,"
    " c.id_certifiers_analize as idanalize, ca.name as analizename, c.date_certificate as datesertif,"
    " c.date_analize as dateanalize, c.price_registry as reestrcena, c.customs_declaration as tamog,"
    " co.code as producercountry, co.name as producercountryname, g.maxpercent as maxprocent, c.passport,"
    " c.date_passport as datepassport, c.grade as sorti, c.gost, c.reg_number as regn, g.isliveneed,"
    " <QTY> * r.price as summa, <QTY> * r.price as itogsumma, r.price as cena, r.price as itogcena,"
    " cast(substring((select list(price, ';') from cards_prices_in where id_cards = c.id) from 1 for 200)"
    " as varchar(200)) as advprices,"
    " r.id_goods, <IDPR> as id_pr,"
    " (select first 1 rp.price from get_registry_price(r.id_goods, c.id_producers, c.barcode, c.gtin,"
    " coalesce(c.date_producer_out, fi.date_doc, h.date_doc), g.isliveneed) rp) as price_reg,"
    " c.date_producer_out";

// The joins from a row r (whose lot card is <CARD>) to its references.
const char *const kRowJoins =
    " left join cards c on c.id = <CARD>"
    " left join in_invoices_rows fr on fr.id = c.id_in_invoices_rows"
    " left join in_invoices fi on fi.id = fr.id_in_invoices"
    " left join goods g on g.id = r.id_goods"
    " left join certifiers ce on ce.id = c.id_certifiers"
    " left join certifiers ca on ca.id = c.id_certifiers_analize"
    " left join producers p on p.id = c.id_producers"
    " left join countries co on co.id = p.id_countries";

// The cast comes before the division because two integers would divide without a fraction: 5 over
// 10 gives 0.5 here, not 0. nullif and coalesce turn a denominator of 0 or null into 1, so 5 over
// 0 counts as 5 units and the statement doesn't fail.
const char *const kQuantity = "(cast(r.quantity as double precision) / coalesce(nullif(r.quantity_dnmr, 0), 1))";

// Halves go to the even neighbour, 2.5 to 2 and 3.5 to 4, where std::round would give 3 and 4.
// This depends on the rounding mode not having been changed elsewhere in the process.
double RoundHalfEven(double v)
{
    return std::nearbyint(v); // the default rounding mode rounds halves to even
}

} // namespace

const std::vector<TPacketField> &ExportPacketFields()
{
    // Built on the first call and kept for the life of the program, so callers may hold the
    // reference.
    static const std::vector<TPacketField> fields{
        {"srok", ftDate, 0},          {"barcode", ftString, 0},       {"sroksertif", ftDate, 0},
        {"sertifname", ftString, 0},  {"upa", ftInteger, 0},          {"nn", ftString, 10},
        {"article", ftString, 15},    {"kart", ftInteger, 0},         {"kol", ftFloat, 0},
        {"em", ftFloat, 0},           {"rosn", ftFloat, 0},           {"nds", ftSmallint, 0},
        {"ed", ftString, 0},          {"name", ftString, 0},          {"firstcena", ftFloat, 0},
        {"seria", ftString, 0},       {"sertif", ftString, 0},        {"analize", ftString, 0},
        {"producer", ftInteger, 0},   {"producername", ftString, 0},  {"nalog5", ftSmallint, 0},
        {"idanalize", ftInteger, 0},  {"analizename", ftString, 0},   {"datesertif", ftDate, 0},
        {"dateanalize", ftDate, 0},   {"reestrcena", ftFloat, 0},     {"tamog", ftString, 0},
        {"producercountry", ftString, 3}, {"producercountryname", ftString, 0}, {"maxprocent", ftInteger, 0},
        {"passport", ftString, 0},    {"datepassport", ftDate, 0},    {"sorti", ftInteger, 0},
        {"gost", ftString, 0},        {"regn", ftString, 0},          {"isliveneed", ftSmallint, 0},
        {"summa", ftFloat, 0},        {"cena", ftFloat, 0},           {"itogcena", ftFloat, 0},
        {"itogsumma", ftFloat, 0},    {"advprices", ftString, 100},
    };
    return fields;
}

QString ExportInvoiceRowsSQL(bool IsInputDoc, int Order, bool ForScript)
{
    QString columns = QString::fromLatin1(kRowColumns);
    // replace substitutes every occurrence, so kol, summa and itogsumma all use the same quantity
    // expression.
    columns.replace(QLatin1String("<QTY>"), QLatin1String(kQuantity));
    QString joins = QString::fromLatin1(kRowJoins);
    QString sql;
    if (IsInputDoc) {
        // An incoming row is its own lot's row and carries the card.
        columns.replace(QLatin1String("<IDPR>"), QLatin1String("r.id"));
        joins.replace(QLatin1String("<CARD>"), QLatin1String("r.id_cards"));
        sql = QStringLiteral("select h.*, ") + columns + QStringLiteral(" from in_invoices h join in_invoices_rows r on r.id_in_invoices = h.id")
              + joins;
    } else {
        // An outgoing row names the incoming row it was taken from, which carries the card.
        columns.replace(QLatin1String("<IDPR>"), ForScript ? QLatin1String("r.id") : QLatin1String("r.id_in_invoices_rows"));
        // The alias ir exists only in this branch and has to be joined before the shared joins,
        // which refer to it through <CARD>. It is a left join, so an outgoing row without an
        // incoming one is still exported, with its card columns null.
        joins.replace(QLatin1String("<CARD>"), QLatin1String("ir.id_cards"));
        sql = QStringLiteral("select h.*, ") + columns
              + QStringLiteral(" from out_invoices h join out_invoices_rows r on r.id_out_invoices = h.id"
                               " left join in_invoices_rows ir on ir.id = r.id_in_invoices_rows")
              + joins;
    }
    // The leading comma picks out the last column alone; the same name inside coalesce follows a
    // bracket and isn't matched. If the spacing or position of that column in kRowColumns changes,
    // the replacement finds nothing and gtin is lost without an error.
    if (ForScript)
        sql.replace(QLatin1String(", c.date_producer_out"), QLatin1String(", c.date_producer_out, c.gtin"));
    sql += QStringLiteral(" where h.id = :ID");
    // The row ID settles equal goods names, so the order is the same on each run. Any Order other
    // than 1 sorts by ID alone.
    sql += Order == 1 ? QStringLiteral(" order by g.name, r.id") : QStringLiteral(" order by r.id");
    return sql;
}

void ReadExportInvoiceRows(TDM *DM, MemDataSet &Rows, bool IsInputDoc, qint64 ID, bool ForScript)
{
    const int order = DM->Ini()->ExportInvoicesOrder();
    Rows.Close();
    // Switched off before loading, so the edits below aren't recorded as changes to the data.
    Rows.SetLogChanges(false);
    uib::UIBReadQueryDB(&Rows, ExportInvoiceRowsSQL(IsInputDoc, order, ForScript), {ID}, DM->GetDB());
    // Whole boxes and the units beyond them, where the row has a box capacity.
    Field *kol = Rows.FieldByName(QStringLiteral("kol"));
    Field *em = Rows.FieldByName(QStringLiteral("em"));
    Field *upa = Rows.FieldByName(QStringLiteral("upa"));
    Field *rosn = Rows.FieldByName(QStringLiteral("rosn"));
    for (Rows.First(); !Rows.Eof(); Rows.Next()) {
        // A null capacity is treated as 0. Skipping such rows avoids a division by zero and leaves
        // upa and rosn null, as the query returned them.
        const double capacity = em->IsNull() ? 0 : em->AsFloat();
        if (capacity <= 0 || kol->IsNull())
            continue;
        // With a capacity of 10, 25 units give 2 boxes and 5 over, while 28 units give 3 boxes and
        // -2. The remainder is taken from the rounded count, so boxes * capacity + rosn gives back
        // kol.
        const double boxes = RoundHalfEven(kol->AsFloat() / capacity);
        Rows.Edit();
        upa->SetAsFloat(boxes);
        rosn->SetAsFloat(kol->AsFloat() - boxes * capacity);
        Rows.Post();
    }
    // The loop ends past the last row, and callers expect to start on the first.
    Rows.First();
}
