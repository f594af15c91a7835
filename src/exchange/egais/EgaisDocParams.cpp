/*
 * Reads what the database holds on an invoice's exchange with EGAIS: the signature, link and a
 * one-line description of an outgoing invoice, and the raw data pack of an outgoing or incoming
 * one. Both loaders run their queries inside a callback given a transaction and carry results out
 * through captured locals. The link check stands apart and touches no database.
 */
#include "EgaisDocParams.h"

#include "DM.h"
#include "FbOneCall.h"
#include "Formatting.h"

#include <QUrl>

namespace {

QString text(const Variant &v) { return v.isNullOrEmpty() ? QString() : v.toString(); }

} // namespace

TEgaisDocParams LoadEgaisDocParams(TDM *dm, qint64 ID)
{
    TEgaisDocParams p;
    if (ID == 0)
        return p;
    fb::RunOnDatabase(dm->GetFibDB(), false, [&](fb::Transaction *tr) {
        const fb::VarArr egais = fb::QueryValues(
            tr, QStringLiteral("select fsign, url, packdata is not null from out_invoices_egais where id = :id"), {Variant(ID)});
        // This leaves only the callback; p.ID is assigned below, so without an EGAIS row it keeps
        // its initial value.
        if (egais.empty())
            return;
        p.ID = ID;
        p.Sign = text(egais[0]);
        p.Url = text(egais[1]);
        p.HasPackData = egais[2].toBool();
        const fb::VarArr doc = fb::QueryValues(
            tr,
            QStringLiteral("select i.number_doc, i.date_doc, i.id_doc_reasons, "
                           "(select r.name from doc_reasons r where r.id = i.id_doc_reasons), i.summary_price, "
                           "(select o.name from orgs o where o.id = i.id_orgs), "
                           "(select s.name from orgs s where s.id = i.id_storage) "
                           "from out_invoices i where i.id = :id"),
            {Variant(ID)});
        // The EGAIS fields filled above survive a missing invoice; only Info stays unset.
        if (doc.empty())
            return;
        // Indexes follow the select's column order; a null date or sum leaves its label with
        // nothing after it.
        p.Info = QStringLiteral("Накладная: № ") + text(doc[0]) + QStringLiteral(" от ") +
                 (doc[1].isNullOrEmpty() ? QString() : DateToStr(doc[1].toDateTime())) + QStringLiteral(", основание: ") +
                 text(doc[2]) + QStringLiteral(": ") + text(doc[3]) + QStringLiteral(", на сумму: ") +
                 (doc[4].isNullOrEmpty() ? QString() : CurrToStr(doc[4].toCurrency())) + QStringLiteral(", контрагент: ") +
                 text(doc[5]) + QStringLiteral(", склад: ") + text(doc[6]);
    });
    return p;
}

QByteArray LoadEgaisDocPack(TDM *dm, qint64 ID, int InvoiceType)
{
    // Any type other than 1, zero included, reads the incoming table.
    const QString sql = InvoiceType == 1 ? QStringLiteral("select packdata from out_invoices_egais where id = :id")
                                         : QStringLiteral("select packdata from in_invoices_egais where id = :id");
    Variant v;
    fb::RunOnDatabase(dm->GetFibDB(), false, [&](fb::Transaction *tr) { v = fb::QueryValue(tr, sql, {Variant(ID)}); });
    return v.isNullOrEmpty() ? QByteArray() : v.toBytes();
}

bool EgaisBrowsableUrl(const QString &url)
{
    const QString scheme = QUrl(url.trimmed()).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}
