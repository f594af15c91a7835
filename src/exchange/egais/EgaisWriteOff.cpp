/*
 * Turns a dataset of alcohol positions into a write-off act in XML, posts it to the EGAIS
 * transport module and journals the accepted result. Building needs only the rows and a ready ID.
 * Sending draws that ID from the database, builds the act, posts it, and then stores the bytes it
 * sent together with the answer. Both walk the dataset from its first row and leave it at the end,
 * so a caller that needs its current row must restore it. The post stands between two separate
 * database steps, so the journal's unit of work is opened only after the module has answered.
 */
#include "EgaisWriteOff.h"

#include "EgaisOutDocs.h"

#include "DM.h"
#include "DataSet.h"
#include "Exceptions.h"
#include "FbOneCall.h"
#include "Formatting.h"
#include "MoneyText.h"
#include "WorkScope.h"
#include "zvZIPUnit.h"

namespace {

// The names in braces are filled in by BuildEgaisWriteOffAct. The awr and pref prefixes declared
// on the root are used by the position fragments below, so renaming one here means renaming it
// there as well.
const QString kActTemplate = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ns:Documents Version=\"1.0\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:ns=\"{HOST}/WEGAIS/WB_DOC_SINGLE_01\" "
    "xmlns:pref=\"{HOST}/WEGAIS/ProductRef_v2\" xmlns:awr=\"{HOST}/WEGAIS/ActWriteOff_v2\" "
    "xmlns:ce=\"{HOST}/WEGAIS/CommonEnum\"><ns:Owner><ns:FSRAR_ID>{FSRAR_ID}</ns:FSRAR_ID></ns:Owner>"
    "<ns:Document><ns:ActWriteOff_v3><awr:Identity>{IDENTITY}</awr:Identity><awr:Header>"
    "<awr:ActNumber>{ACTNUMBER}</awr:ActNumber><awr:ActDate>{ACTDATE}</awr:ActDate>"
    "<awr:TypeWriteOff>{TYPEWRITEOFF}</awr:TypeWriteOff><awr:Note>{NOTE}</awr:Note></awr:Header>"
    "<awr:Content>{CONTENT}</awr:Content></ns:ActWriteOff_v3></ns:Document></ns:Documents>");

// A position, written piece by piece (acts run to thousands of rows): "<awr:Position> <awr:Identity>"
// {IDENTITY} "</awr:Identity><awr:Quantity>" {QUANTITY} "</awr:Quantity>" {SUMMARY_TAG}
// "<awr:InformF1F2> <awr:InformF2> <pref:F2RegId>" {F2REGID} "</pref:F2RegId> </awr:InformF2>
// </awr:InformF1F2> </awr:Position>".
const QString kPositionOpen = QStringLiteral("<awr:Position> <awr:Identity>");
const QString kPositionQuantity = QStringLiteral("</awr:Identity><awr:Quantity>");
const QString kPositionQuantityClose = QStringLiteral("</awr:Quantity>");
const QString kPositionInformOpen = QStringLiteral("<awr:InformF1F2> <awr:InformF2> <pref:F2RegId>");
const QString kPositionClose = QStringLiteral("</pref:F2RegId> </awr:InformF2> </awr:InformF1F2> </awr:Position>");

const QString kNoTable = QStringLiteral("Не указана таблица");
const QString kEmptyTable = QStringLiteral("Таблица не открыта или пуста");

// A number field in fixed notation with "." whatever the locale; any other field as its text.
QString numberText(const Field *f)
{
    // Null gives empty text, not "0", so a Null QUANTITY leaves its element empty in the act.
    if (f->IsNull())
        return QString();
    switch (f->DataType()) {
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: case ftInteger: case ftSmallint: case ftLargeint: case ftAutoInc:
        return zvFloatToStr(f->AsFloat());
    default:
        return f->AsString();
    }
}

// Sending calls this before it draws an ID, so an empty dataset uses up no number; building calls
// it again because it can be used on its own. The null test must come first, since the second test
// dereferences Rows.
void checkRows(DataSet *Rows)
{
    if (!Rows)
        throw Exception(kNoTable);
    if (!Rows->Active() || Rows->IsEmpty())
        throw Exception(kEmptyTable);
}

} // namespace

TEgaisWriteOffAct BuildEgaisWriteOffAct(DataSet *Rows, const QString &FSRAR_ID, qint64 ID, const QString &TypeWriteOff,
                                        const QString &Note, DateTime ActDate, const QString &ActNumber)
{
    checkRows(Rows);
    // The fields are looked up once, before the loop, and give the current row's value as the
    // dataset moves. SUMMARY and BREGID may be missing, so their pointers are tested before each
    // use.
    const Field *quantity = Rows->FieldByName(QStringLiteral("QUANTITY"));
    const Field *summary = Rows->FindField(QStringLiteral("SUMMARY"));
    const Field *bregid = Rows->FindField(QStringLiteral("BREGID"));
    QString content;
    int n = 0;
    for (Rows->First(); !Rows->Eof(); Rows->Next()) {
        // Positions are numbered 1, 2, 3 in dataset order; this number is separate from the act's
        // own Identity, which is ID.
        content += kPositionOpen + QString::number(++n) + kPositionQuantity + egais::Escaped(numberText(quantity)) + kPositionQuantityClose;
        // A sum of 10.5 is written as 10.50. With a Null, zero or negative sum, or no SUMMARY
        // field, the element is left out instead of being written as zero.
        if (summary && !summary->IsNull() && summary->AsFloat() > 0)
            content += QStringLiteral("<awr:SumSale>") + zvFormatFloat(QStringLiteral("0.00"), summary->AsFloat()) +
                       QStringLiteral("</awr:SumSale>");
        content += kPositionInformOpen + egais::Escaped(bregid ? bregid->AsString() : QString()) + kPositionClose;
    }
    const DateTime date = ActDate == 0 ? dt::Date() : ActDate;
    TEgaisWriteOffAct act;
    act.ID = ID;
    // CONTENT goes in unescaped because it is markup whose values were escaped in the loop;
    // escaping it here would turn its tags into text. The ID and the date hold only digits and
    // hyphens and need no escaping.
    act.Text = egais::FillTemplate(
        kActTemplate, {{QStringLiteral("HOST"), egais::kNamespaceHost},
                       {QStringLiteral("FSRAR_ID"), egais::Escaped(FSRAR_ID)},
                       {QStringLiteral("IDENTITY"), QString::number(ID)},
                       {QStringLiteral("ACTNUMBER"), egais::Escaped(ActNumber.isEmpty() ? QString::number(ID) : ActNumber)},
                       {QStringLiteral("ACTDATE"), dt::ToQDateTime(date).toString(QStringLiteral("yyyy-MM-dd"))},
                       {QStringLiteral("TYPEWRITEOFF"), egais::Escaped(TypeWriteOff)},
                       {QStringLiteral("NOTE"), egais::Escaped(Note)},
                       {QStringLiteral("CONTENT"), content}});
    return act;
}

qint64 SendEgaisWriteOffAct(TDM *dm, TEgaisTransport &transport, DataSet *Rows, const QString &TypeWriteOff,
                            const QString &Note, DateTime ActDate, const QString &ActNumber, qint64 OutInvoiceID)
{
    checkRows(Rows);
    qint64 id = 0;
    // The ID is drawn in a database step of its own because the act's text must contain it before
    // anything is posted.
    fb::RunOnDatabase(dm->GetFibDB(), true, [&](fb::Transaction *tr) { id = egais::NewExportDocId(tr); });
    const TEgaisWriteOffAct act =
        BuildEgaisWriteOffAct(Rows, dm->Ini()->EgaisFSRAR_ID(), id, TypeWriteOff, Note, ActDate, ActNumber);
    // One byte array serves the log, the request and the archive, so the stored copy is exactly
    // what was sent.
    const QByteArray sent = act.Text.toUtf8();
    // Logged ahead of the post, so the text is on disk even when the post raises.
    if (dm->Ini()->EgaisRTLLogs())
        egais::WriteLog(QStringLiteral("EgaisWriteOff/WriteOff") +
                            dt::ToQDateTime(dt::Now()).toString(QStringLiteral("yyyy_MM_dd_HHmmss")) + QStringLiteral(".xml"),
                        sent);
    QByteArray answerBytes;
    // A failed post raises and leaves the function here, so everything below may rely on the act
    // having been accepted.
    const TEgaisAnswer answer =
        egais::PostOutDocument(transport, QStringLiteral("/opt/in/ActWriteOff_v3"), sent, answerBytes);

    QByteArray pack;
    ZipReplaceEntry(pack, QStringLiteral("ActWriteOff.xml"), sent);
    ZipReplaceEntry(pack, QStringLiteral("ActWriteOffAnswer.xml"), answerBytes);
    // Read once, so the journal's date and time come from the same instant; two readings around
    // midnight could pair one day's date with the next day's time.
    const DateTime now = dt::Now();
    // The header and all rows use this scope's transaction, and Commit comes after the last
    // insert, so no header is committed without its rows.
    fb::WorkScope scope(dm->GetFibDB(), true);
    fb::StatementSet statements;
    // The values are listed in the order of the named parameters in the SQL; keep both lists in
    // step when adding a column.
    statements.Value(scope.transaction(),
                     QStringLiteral("insert into export_docs_egais (id, doc_type, date_doc, time_doc, number_doc, "
                                    "transportid, id_out_invoices, packdata) values (:id, :doc_type, :date_doc, "
                                    ":time_doc, :number_doc, :transportid, :id_out_invoices, :packdata)"),
                     {Variant(id), Variant(TypeWriteOff), Variant::fromDateTime(dt::DateOf(now)),
                      Variant::fromDateTime(dt::TimeOf(now)), Variant(QString::number(id)), Variant(answer.Url),
                      OutInvoiceID == 0 ? Variant::null() : Variant(OutInvoiceID), Variant(pack)});
    const QString rowSql = QStringLiteral("insert into export_docs_egais_rows (id_export_docs_egais, quantity, code, bregid) "
                                          "values (:id, :quantity, :code, :bregid)");
    const Field *quantity = Rows->FieldByName(QStringLiteral("QUANTITY"));
    const Field *code = Rows->FindField(QStringLiteral("CODE"));
    const Field *bregid = Rows->FindField(QStringLiteral("BREGID"));
    // A missing field, a Null and an empty string all end up as Null in the journal.
    auto textOrNull = [](const Field *f) {
        const QString t = f ? f->AsString() : QString();
        return t.isEmpty() ? Variant::null() : Variant(t);
    };
    // The build step left the dataset at its end, so it has to be rewound with First.
    for (Rows->First(); !Rows->Eof(); Rows->Next()) {
        const double q = quantity->IsNull() ? 0 : quantity->AsFloat();
        statements.Value(scope.transaction(), rowSql,
                         {Variant(id), q == 0 ? Variant::null() : Variant(q), textOrNull(code), textOrNull(bregid)});
    }
    // Releases the statements while their transaction is still open; without this call they would
    // live until the function returns, past the commit.
    statements.clear();
    scope.Commit();
    return id;
}
