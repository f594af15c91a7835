/*
 * Keeps print packets in the database and builds the list of report variants a packet row can
 * name. The static table of kinds drives the names and the file masks, and the masks in turn
 * filter the file names given to PacketVariantList. Packets live in three tables: the headers,
 * their rows and their bindings to counterparties. Changes that take several statements run in one
 * WorkScope and count only after its Commit, while single statements go straight to the database.
 */
#include "PrintPackets.h"

#include "Exceptions.h"
#include "FbOneCall.h"
#include "KeptReads.h"
#include "ReportTypes.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// An entry's position plus one is the kind number stored in doc_type, so a new kind belongs at the
// end: inserting one in the middle would change the meaning of stored rows.
struct KindDef
{
    const char *name;
    const char *inBase, *outBase; // the variants' file base for each invoice kind
    // Null for kinds 1, 2 and 12, where PacketVariantMasks chooses the class by the invoice kind.
    const char *formClass;
};

// Kinds 1 to 12: the name, the variant base of the incoming and the outgoing invoice, the
// built-in form class of the layouts.
const KindDef Kinds[] = {
    {"Общая форма накладных", "Приходная накладная", "Расходная накладная", nullptr},
    {"Вторая форма накладной", "Приходная накладнаяVar2", "Расходная накладнаяVar2", nullptr},
    {"Счет-фактура", "Счет-фактура", "Счет-фактура", "TRepoNakl1_SFForm"},
    {"Лист регистрации товаров", "Лист регистрации", "Лист регистрации", "TRepoNaklRegisterForm"},
    {"Протокол согласования цен", "Протокол согласования цен", "Протокол согласования цен", "TRepoNakl1_ProtocolForm"},
    {"Протокол согласования цен для ЖНВЛС", "Протокол согласования цен", "Протокол согласования цен", "TRepoNakl1_ProtocolForm"},
    {"Приходный ордер", "Приходный ордер", "Приходный ордер", "TPrihOrdRepoForm"},
    {"Реестр цен", "Реестр цен", "Реестр цен", "TRepoReestrForm"},
    {"Счет на оплату", "Счет", "Счет", "TRepoShetForm"},
    {"Приложение к накладной", "Приложение", "Приложение", "TRepoPrilForm"},
    {"Товарный чек", "Товарный чек", "Товарный чек", "TRepoNakl1_CHECKForm"},
    {"Общая форма, разбитая по источникам финансирования", "Приходная накладная", "Расходная накладная", nullptr},
};

// "<prefix>[*.ext": the name begins with the prefix and "[", ends in the extension (any for "*").
bool matchMask(const QString &file, const QString &mask)
{
    // The bracket stays in the compared head, so "Приходная накладная[" does not take files of
    // "Приходная накладнаяVar2[". A mask must contain "[": without it the head would be empty and
    // fit every name.
    const int br = mask.indexOf(QLatin1Char('['));
    const QString head = mask.left(br + 1);
    const QString ext = mask.mid(mask.lastIndexOf(QLatin1Char('.')));
    if (!file.startsWith(head, Qt::CaseInsensitive))
        return false;
    return ext == QLatin1String(".*") || file.endsWith(ext, Qt::CaseInsensitive);
}

// The result is spliced into SQL text as a column name, so it must come from these fixed literals
// and not from input.
QString namesColumn(TInvoiceKind k, bool second)
{
    if (!second)
        return QStringLiteral("id_orgs");
    return k == TInvoiceKind::Incoming ? QStringLiteral("id_orgs_consignor") : QStringLiteral("id_orgs_consignee");
}

// Save passes a new packet's ID as null so that "matching(id)" finds no stored row and the
// statement inserts one.
Variant nullIfZero(qint64 v) { return v == 0 ? Variant::null() : Variant(v); }

// Every row of a read statement, through a statement kept prepared on the database's
// read-committed reading transaction (a multi-invoice run reads each invoice's packet).
std::vector<fb::VarArr> readRows(fb::Database *db, const QString &sql, const fb::VarArr &params)
{
    std::vector<fb::VarArr> out;
    fb::ReadKept(db, sql, params, [&](fb::Statement &q) {
        // The first row is already fetched when the callback starts, hence the HasRow test before
        // any Next; no rows give an empty vector.
        for (bool row = q.HasRow(); row; row = q.Next())
            out.push_back(q.Row());
    });
    return out;
}

} // namespace

const QStringList &PacketDocTypeNames()
{
    // Built on the first call and kept for the program's life, so callers may hold the reference.
    static const QStringList names = [] {
        QStringList l;
        for (const KindDef &k : Kinds)
            l << QString::fromUtf8(k.name);
        return l;
    }();
    return names;
}

// A miss gives -1 + 1 = 0; "Счет-фактура" at index 2 gives kind 3. The comparison is exact,
// including case.
int PacketDocTypeByName(const QString &Name) { return int(PacketDocTypeNames().indexOf(Name)) + 1; }

QStringList PacketVariantMasks(int DocType, TInvoiceKind Kind)
{
    // Guards the array index below. Kind 0, the answer for an unknown name, ends here, and
    // PacketVariantList then returns an empty list.
    if (DocType < 1 || DocType > int(std::size(Kinds)))
        return {};
    const KindDef &k = Kinds[DocType - 1];
    const QString base = QString::fromUtf8(Kind == TInvoiceKind::Incoming ? k.inBase : k.outBase);
    // For an incoming invoice kind 2 yields "Приходная накладнаяVar2[*.*" and
    // "TRepoNakl1_1Form[*.qrsa"; the second mask is the same for kinds 1, 2 and 12, so they share
    // those layouts.
    const QString form = k.formClass ? QString::fromLatin1(k.formClass)
                                     : (Kind == TInvoiceKind::Incoming ? QStringLiteral("TRepoNakl1_1Form") : QStringLiteral("TRepoNakl1Form"));
    return {base + QStringLiteral("[*.*"), form + QStringLiteral("[*.qrsa")};
}

QStringList PacketVariantList(int DocType, TInvoiceKind Kind, const QStringList &FileNames)
{
    const QStringList masks = PacketVariantMasks(DocType, Kind);
    QStringList out;
    for (const QString &f : FileNames) {
        if (std::none_of(masks.begin(), masks.end(), [&](const QString &m) { return matchMask(f, m); }))
            continue;
        // A file without a bracketed name is left out, since its entry would have no variant to
        // name.
        const QString name = ExtractBracketedName(f);
        if (name.isEmpty())
            continue;
        const int dot = f.lastIndexOf(QLatin1Char('.'));
        const TReportTypes type = GetReportTypeByExt(dot >= 0 ? f.mid(dot) : QString());
        QString prefix;
        // The prefix is what lets PrintPacketRows recover the type from the stored text; a file of
        // another type is listed by its bare name.
        switch (type) {
        case rtQR: prefix = QStringLiteral("QR: "); break;
        case rtFR: prefix = QStringLiteral("FR: "); break;
        case rtXLS: prefix = QStringLiteral("XLS: "); break;
        default: break;
        }
        const QString entry = prefix + name;
        // Two files with the same type and name give one entry, at the place of the first; the
        // same name under another prefix stays separate.
        if (!out.contains(entry))
            out << entry;
    }
    return out;
}

// The database is held by plain pointer and not deleted here, so it must outlive this object.
TPrintPackets::TPrintPackets(fb::Database *db) : FDB(db) {}

QList<QPair<qint64, QString>> TPrintPackets::List(int InvType) const
{
    QList<QPair<qint64, QString>> out;
    for (const fb::VarArr &r :
         readRows(FDB, QStringLiteral("select id, name from invoices_print_pack where invoice_type = :inv_type order by ID "), {InvType}))
        out.append({r[0].toInt64(), r[1].toString()});
    return out;
}

// The order by id matters: PrintPacketRows prints the rows in the order of this list.
QList<TPacketRow> TPrintPackets::Rows(qint64 PacketID) const
{
    QList<TPacketRow> out;
    for (const fb::VarArr &r : readRows(FDB,
                                        QStringLiteral("select id, doc_type, name, copies from invoices_print_pack_rows where "
                                                       "id_invoices_print_pack = :id order by id"),
                                        {PacketID}))
        out.append({r[0].toInt64(), r[1].toInt(), r[2].toString(), r[3].toInt()});
    return out;
}

bool TPrintPackets::Exists(qint64 PacketID) const
{
    return PacketID != 0
           && !uib::UIBQueryValueDB(QStringLiteral("select id from invoices_print_pack where id = :id"), {PacketID}, FDB).isNullOrEmpty();
}

qint64 TPrintPackets::Save(qint64 PacketID, int InvType, const QString &Name, const QList<TPacketRow> &Rows)
{
    // Both refusals come before the transaction opens, so they leave the database untouched.
    if (Rows.isEmpty())
        throw Exception(QStringLiteral("Таблица печатных форм пуста, сохранять нечего!"));
    if (PacketID == 0 && Name.trimmed().isEmpty())
        throw Exception(QStringLiteral("Необходимо указать имя варианта"));
    fb::WorkScope work(FDB, true);
    fb::Transaction *tr = work.transaction();
    // Without this check the "update or insert" below would quietly create a packet under an ID
    // that has since been deleted.
    if (PacketID != 0 && uib::UIBQueryValue(QStringLiteral("select id from invoices_print_pack where id = :id"), {PacketID}, tr).isNullOrEmpty())
        throw Exception(QStringLiteral("Не найден данный вариант в базе"));
    qint64 id = 0;
    // Leaves the name column out of the update, so the stored name survives. Only an existing
    // packet gets here, as a new one without a name was refused above.
    if (PacketID != 0 && Name.trimmed().isEmpty()) {
        uib::UIBExecSQLTr(QStringLiteral("update invoices_print_pack set invoice_type = :inv_type where id = :id"), {InvType, PacketID}, tr);
        id = PacketID;
    } else {
        id = uib::UIBExecSQLTr(QStringLiteral("update or insert into invoices_print_pack (ID,INVOICE_TYPE,NAME) values "
                                              "(:ID,:INVOICE_TYPE,:NAME) matching(id) returning(id) "),
                               {nullIfZero(PacketID), InvType, Name}, tr)
                 .toInt64();
    }
    // Rows are replaced as a whole, not matched one by one. The inserts below pass no row ID, so
    // the IDs a caller still holds are out of date after a save; read the rows again.
    uib::UIBExecSQLTr(QStringLiteral("delete from invoices_print_pack_rows where id_invoices_print_pack = :id"), {id}, tr);
    // Rows added in the editor (no ID) first, then the stored ones by their ID.
    QList<TPacketRow> ordered = Rows;
    // New rows all have ID 0 and compare equal, so only a stable sort keeps their order from the
    // editor: IDs 7, 0, 3, 0 become 0, 0, 3, 7.
    std::stable_sort(ordered.begin(), ordered.end(), [](const TPacketRow &a, const TPacketRow &b) { return a.ID < b.ID; });
    for (const TPacketRow &r : ordered)
        uib::UIBExecSQLTr(QStringLiteral("insert into invoices_print_pack_rows (id_invoices_print_pack, doc_type, name, copies) "
                                         "values (:id, :doc_type, :name, :copies)"),
                          {id, r.DocType, r.VarName, r.Copies}, tr);
    work.Commit();
    return id;
}

int TPrintPackets::BindingsCount(qint64 PacketID) const
{
    return uib::UIBQueryValueDB(QStringLiteral("select count(*) from invoices_print_pack_orgs where id_invoices_print_pack =:id"),
                                {PacketID}, FDB)
        .toInt();
}

void TPrintPackets::Delete(qint64 PacketID)
{
    uib::UIBExecSQL(QStringLiteral("delete from invoices_print_pack where id = :id"), {PacketID}, FDB);
}

// No counterparty (0) is answered without a query, and a missing binding also becomes 0, so
// callers test a single value.
qint64 TPrintPackets::DefaultForOrg(int InvType, qint64 OrgID) const
{
    if (OrgID == 0)
        return 0;
    const Variant v = uib::UIBQueryValueDB(QStringLiteral("select first 1 id_invoices_print_pack from invoices_print_pack_orgs where "
                                                          "invoice_type = :inv_type and id_orgs = :id"),
                                           {InvType, OrgID}, FDB);
    return v.isNullOrEmpty() ? 0 : v.toInt64();
}

// The delete goes by counterparty and kind, whatever packet was bound, and shares a transaction
// with the insert, so a failed insert is not committed as a lost binding. The counterparty's
// binding for the other invoice kind stays.
void TPrintPackets::Bind(qint64 PacketID, qint64 OrgID, int InvType)
{
    fb::WorkScope work(FDB, true);
    uib::UIBExecSQLTr(QStringLiteral("delete from invoices_print_pack_orgs where id_orgs = :id1 and invoice_type = :invtype"),
                      {OrgID, InvType}, work.transaction());
    uib::UIBExecSQLTr(QStringLiteral("insert into invoices_print_pack_orgs(id_invoices_print_pack,id_orgs,invoice_type) values "
                                     "(:VAL1,:VAL2,:VAL3) returning (id)"),
                      {PacketID, OrgID, InvType}, work.transaction());
    work.Commit();
}

void TPrintPackets::Unbind(qint64 OrgID, int InvType)
{
    uib::UIBExecSQL(QStringLiteral("delete from invoices_print_pack_orgs where id_orgs = :id1 and invoice_type = :invtype"),
                    {OrgID, InvType}, FDB);
}

qint64 TPrintPackets::PacketForInvoice(TInvoiceKind Kind, qint64 InvoiceID, qint64 Chosen, bool UseFixedOrgs) const
{
    if (!UseFixedOrgs)
        return Chosen;
    const int type = Kind == TInvoiceKind::Incoming ? 0 : 1;
    const QString table = Kind == TInvoiceKind::Incoming ? QStringLiteral("in_invoices") : QStringLiteral("out_invoices");
    // The second party is tried first and wins. For an outgoing invoice whose consignee has no
    // binding but whose id_orgs is bound to packet 5, the first pass finds nothing and the second
    // returns 5.
    for (bool second : {true, false}) {
        const QString col = namesColumn(Kind, second);
        Variant v;
        // The text varies only by invoice kind and column, four forms in all, so a run over many
        // invoices reuses the prepared statements; the invoice itself is a parameter.
        fb::ReadKept(FDB,
                     QStringLiteral("select id_invoices_print_pack from invoices_print_pack_orgs a  join ") + table
                         + QStringLiteral(" b on a.id_orgs = b.") + col + QStringLiteral("  where b.id = :id and a.invoice_type = :inv_type and b.")
                         + col + QStringLiteral(" is not null"),
                     {InvoiceID, type}, [&](fb::Statement &q) { v = fb::RowValue(q, false); });
        if (!v.isNullOrEmpty() && v.toInt64() != 0)
            return v.toInt64();
    }
    return Chosen;
}

// Goes by id_orgs only, so the name may differ from the party whose binding chose the packet in
// PacketForInvoice.
QString TPrintPackets::InvoiceOrgName(TInvoiceKind Kind, qint64 InvoiceID) const
{
    const QString table = Kind == TInvoiceKind::Incoming ? QStringLiteral("in_invoices") : QStringLiteral("out_invoices");
    return uib::UIBQueryValueDB(QStringLiteral("select a.name from orgs a join ") + table + QStringLiteral(" b on a.id= b.id_orgs where b.id = :id"),
                                {InvoiceID}, FDB)
        .toString();
}
