// The cumulative discount engine: the client table and its recalculation, and the client and
// sales packages exchanged between the sites of a chain.
#include "DiscountPercentsEngineUnit.h"

#include "Currency.h"
#include "DM.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "FbOneCall.h"
#include "Field.h"
#include "MemDataSet.h"
#include "MyDBIniFile.h"
#include "ParadoxTable.h"
#include "ScriptDBObjects.h"
#include "ScriptRegistry.h"
#include "ScriptStrings.h"
#include "StringList.h"
#include "WorkScope.h"
#include "zvFiles.h"
#include "zvZIPUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <memory>

namespace {

// Export and import share these names. The .cds names are the entries inside the archives, and
// import looks for exactly them after unpacking.
const QString kOrgsArchive = QStringLiteral("percents_org.zip");
const QString kOrgsPacket = QStringLiteral("orgs.cds");
const QString kAgentsTable = QStringLiteral("agents.db");
const QString kSummArchive = QStringLiteral("disc_org_summ.zip");
const QString kSummPacket = QStringLiteral("disc_org_summ.cds");

// The client table, composed from its fragments: the period condition and one column per
// additional field.
const char *const kTableHead =
    "select b.*,summ1+summ2 as summ from ( select a.id,a.name,a.discount_manual,a.barcode,d.discount_percent as "
    "curr_percent,d.mg_discount_percent as curr_mg_percent,d.discount_percent as new_percent,d.mg_discount_percent as "
    "new_mg_percent,d.cash_summary as curr_summ,coalesce((select sum(summary_price) from out_invoices where id_orgs = a.id";
// Goes into both sums when a period is set. Both places use the same parameter name, so
// GetDiscountPercentsTable supplies the date once.
const char *const kPeriod = " and date_doc>= :p_date";
// The second sum comes from discount_sum, the table that ImportDiscountPercentsSummary fills, so
// the total joins local invoices with sales received in packages.
const char *const kSumm2 = "),0) as summ1,coalesce((select sum(summ) from discount_sum where id_orgs = a.id";
const char *const kSumm2End = "),0) as summ2";
// The left join keeps clients that have no percents row yet; their current values are Null.
const char *const kTableTail =
    " from orgs a left join orgs_cash_discounts d on a.id = d.id_orgs where a.is_cash_client = 1) b order by b.name";
// Matching on id_orgs updates the client's row or creates it, so the caller need not know whether
// one exists.
const char *const kSaveClient =
    "update or insert into orgs_cash_discounts(id_orgs,cash_summary,discount_percent,mg_discount_percent) values "
    "(:id_orgs,:cash_summary,:discount_percent,:mg_discount_percent) matching(id_orgs) returning(id)";

const char *const kOrgsExport =
    "select a.id,a.name,a.barcode,d.cash_summary,d.discount_percent,d.mg_discount_percent from orgs a left join "
    "orgs_cash_discounts d on d.id_orgs = a.id where a.is_cash_client = 1";
// ImportDiscountPercentsOrgs reads this result by position, so the column order is fixed: 0 ID, 1
// barcode, 2 name, 3 sum, 4 percent, 5 MG percent. The caller appends the where clause.
const char *const kOrgFind =
    "select a.id,a.barcode,a.name,b.cash_summary,b.discount_percent,b.mg_discount_percent from orgs a left join "
    "orgs_cash_discounts b on a.id = b.id_orgs ";

// The sales export: the two informational columns come from the client's percents row and the
// client itself.
const char *const kSummExport =
    " select a.id,a.summary_price as summ,a.id_orgs as id_org, cast(:p_storage1 as TID) as  id_storage,a.date_doc "
    ",a.number_doc,cast(null as varchar(100)) as comment,b.barcode,c.cash_summary,b.discount_manual from  out_invoices a "
    "join orgs b on a.id_orgs = b.id  left join orgs_cash_discounts c on c.id_orgs = b.id where b.is_cash_client=1 and "
    "a.date_doc>=:p_mindate and a.date_doc<= :p_maxdate and a.id_storage = :p_storage";
// Both end dates belong to the period. ImportDiscountPercentsSummary treats the rows selected here
// as the set that a package replaces.
const char *const kSummStored =
    "select a.*, cast(0 as smallint) as tag from discount_sum a  where id_storage = :p_storage and date_doc >= :p_mindate "
    "and date_doc <= :p_maxdate";

// The data layer's Paradox reader unless another is installed.
TAgentsTableReader &agentsReader()
{
    // A static inside the function is built on first use, so installing a reader does not depend
    // on the start-up order of other files.
    static TAgentsTableReader r = [](const QString &file, MemDataSet *into) { ParadoxTable::ReadFile(file, *into); };
    return r;
}

// A line may be "NAME=text" or just "NAME"; both give "NAME".
QString advName(const QString &line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

// Whole days let the period bounds compare cleanly with dates stored without a time.
DateTime today() { return std::floor(dt::Now()); }

// Null-aware equality of two stored numbers.
bool sameNumber(const Variant &a, const Variant &b)
{
    if (a.isNullOrEmpty() || b.isNullOrEmpty())
        return a.isNullOrEmpty() && b.isNullOrEmpty();
    return a.toDouble() == b.toDouble();
}
// Both sides are converted to Currency before comparing, so a difference too small for that type
// does not count as a change.
bool sameMoney(const Variant &a, const Variant &b)
{
    if (a.isNullOrEmpty() || b.isNullOrEmpty())
        return a.isNullOrEmpty() && b.isNullOrEmpty();
    return Currency::fromDouble(a.toDouble()) == Currency::fromDouble(b.toDouble());
}

// A column that the data set lacks reads as Null, which lets packages with different sets of
// columns pass through the same code.
Variant fieldValue(DataSet &ds, const char *name)
{
    Field *f = ds.FindField(QString::fromLatin1(name));
    return f ? f->Value() : Variant::null();
}

// A working folder under the temporary folder, removed with its content when the scope ends.
class WorkFolder
{
public:
    // The folder gets a unique name, so two runs at once do not share files.
    WorkFolder() : FPath(CreateUniqueDir(GetTempDir())) {}
    ~WorkFolder()
    {
        // The test is needed after Keep: Qt takes an empty path as the current folder, and
        // removeRecursively would then delete that.
        if (!FPath.isEmpty())
            QDir(FPath).removeRecursively();
    }
    // A copy would make two destructors remove the same folder.
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;
    QString File(const QString &name) const { return QDir(FPath).filePath(name); }
    // The folder stays (its path is handed out).
    QString Keep()
    {
        // Clearing the path hands the folder over: the destructor then does nothing, and removal
        // is up to the receiver.
        const QString p = FPath;
        FPath.clear();
        return p;
    }

private:
    QString FPath;
};

// Unpacks a package inside the working folder; an item that would leave it refuses the package.
void unpack(const QString &fileName, const WorkFolder &work)
{
    if (!QFileInfo::exists(fileName))
        throw Exception(QStringLiteral("Файл ") + fileName + QStringLiteral(" не найден"));
    // Work is done on a copy, so the given package stays as it was; the copy is removed after
    // unpacking and only the items remain.
    const QString copy = work.File(QStringLiteral("package.zip"));
    if (!QFile::copy(fileName, copy))
        throw Exception(QStringLiteral("Не удалось скопировать файл ") + fileName);
    UnzipFiles(copy, nullptr, work.File(QString()));
    QFile::remove(copy);
}

// The caller owns the transaction. Callers declare it before the WorkScope and the statements, so
// that C++ destroys those first and the transaction last.
std::unique_ptr<fb::Transaction> writeTransaction()
{
    return std::unique_ptr<fb::Transaction>(DM()->CreateFibTransaction(true, false));
}

} // namespace

// Replaces the reader used for agents.db; an empty one makes the import of such a package raise an
// exception.
void SetAgentsTableReader(TAgentsTableReader Reader) { agentsReader() = std::move(Reader); }

// ---- the client table and the recalculation

void GetDiscountPercentsTable(MemDataSet *CDS, const QStringList &AdvFields)
{
    // Zero days means no period: both sums then run over the whole history.
    const int days = DM()->Ini()->Disc_boundaries_days();
    QString sql = QString::fromLatin1(kTableHead);
    if (days != 0)
        sql += QString::fromLatin1(kPeriod);
    sql += QString::fromLatin1(kSumm2);
    if (days != 0)
        sql += QString::fromLatin1(kPeriod);
    sql += QString::fromLatin1(kSumm2End);
    fb::VarArr params;
    // With 30 days the sums start at the date 30 days before today. The value goes first because
    // :p_date stands ahead of the additional fields in the text.
    if (days != 0)
        params.push_back(Variant::fromDateTime(today() - days));
    for (int i = 0; i < AdvFields.size(); ++i) {
        // The field name travels as a bound value; only the index enters the SQL. Two fields give
        // the columns ADV_FIELD_0 and ADV_FIELD_1, in the order of AdvFields.
        sql += QStringLiteral(",(select FVALUE from orgs_adv where ID_ORGS = a.id and NAME = :ADV_PARAM_%1) as ADV_FIELD_%1").arg(i);
        params.push_back(Variant(advName(AdvFields[i])));
    }
    sql += QString::fromLatin1(kTableTail);
    // Controls stay detached while rows are edited one by one; both the normal and the failing way
    // out attach them again.
    CDS->DisableControls();
    try {
        DM()->ReadQuery(CDS, sql, params);
        MemDataSet ladder;
        // The ascending order is required: the search below stops at the first step that is too
        // high.
        DM()->ReadQuery(&ladder, QStringLiteral("select * from ORGS_DISCOUNT_BOUND order by MAXGROUND"));
        struct Step
        {
            Currency Ground;
            Variant Percent, PercentMG;
        };
        std::vector<Step> steps;
        for (ladder.First(); !ladder.Eof(); ladder.Next())
            steps.push_back({ladder.FieldByName(QStringLiteral("MAXGROUND"))->AsCurrency(),
                             ladder.FieldByName(QStringLiteral("PERCENT"))->Value(),
                             ladder.FieldByName(QStringLiteral("PERCENT_MG"))->Value()});
        // The fields are looked up once, after the read has given the data set its columns.
        Field *summ = CDS->FieldByName(QStringLiteral("SUMM"));
        Field *manual = CDS->FieldByName(QStringLiteral("DISCOUNT_MANUAL"));
        Field *np = CDS->FieldByName(QStringLiteral("NEW_PERCENT"));
        Field *nm = CDS->FieldByName(QStringLiteral("NEW_MG_PERCENT"));
        for (CDS->First(); !CDS->Eof(); CDS->Next()) {
            // A client with a manual discount is passed over; its new percents stay equal to the
            // current ones, as the statement selected them.
            if (manual->AsInteger() != 0)
                continue;
            const Currency s = Currency::fromDouble(summ->IsNull() ? 0.0 : summ->AsCurrency().toDouble());
            // Starting from the current values means that a sum below the lowest step, or an empty
            // ladder, changes nothing.
            Variant p = CDS->FieldByName(QStringLiteral("CURR_PERCENT"))->Value();
            Variant m = CDS->FieldByName(QStringLiteral("CURR_MG_PERCENT"))->Value();
            // MAXGROUND acts as the lower bound of a step. With 1000 for 3 percent and 5000 for 5
            // percent, a sum of 3000 passes the first and stops at the second, so it gets 3;
            // exactly 5000 gets 5.
            for (const Step &st : steps) {
                if (s < st.Ground)
                    break;
                p = st.Percent;
                m = st.PercentMG;
            }
            CDS->Edit();
            np->SetValue(p);
            nm->SetValue(m);
            CDS->Post();
        }
        CDS->First();
    } catch (...) {
        CDS->EnableControls();
        throw;
    }
    CDS->EnableControls();
}

void RebuildDiscountPercents(const QStringList &AdvFields)
{
    MemDataSet t;
    // The table is computed in full before the write transaction is opened, which keeps that
    // transaction short.
    GetDiscountPercentsTable(&t, AdvFields);
    auto tr = writeTransaction();
    fb::WorkScope scope(tr.get());
    fb::Statement q(nullptr, tr.get());
    // One statement is set up and reused for the clients; only its values change in the loop.
    q.SetSQL(QString::fromLatin1(kSaveClient));
    for (t.First(); !t.Eof(); t.Next()) {
        const Variant np = fieldValue(t, "NEW_PERCENT"), summ = fieldValue(t, "SUMM");
        // A row with the same percent and the same sum is not written. A manual client is still
        // saved when the sum has moved, with its percents unchanged.
        if (sameNumber(np, fieldValue(t, "CURR_PERCENT")) && sameMoney(summ, fieldValue(t, "CURR_SUMM")))
            continue;
        // The values follow the order of kSaveClient: client, sum, percent, MG percent.
        fb::SetParamValues(q, {fieldValue(t, "ID"), summ, np, fieldValue(t, "NEW_MG_PERCENT")});
        q.Execute();
    }
    // The saved clients are committed together, after the last one.
    scope.Commit();
}

// ---- the client package

QString ExportDiscountPercentsOrgs(const QString &DirName)
{
    // Clients without a percents row are exported too, with Null in the sum and percents.
    MemDataSet t;
    DM()->ReadQuery(&t, QString::fromLatin1(kOrgsExport));
    WorkFolder work;
    t.SaveToFile(work.File(kOrgsPacket), PacketFormat::Binary);
    QFile::remove(work.File(kOrgsArchive));
    QFile packet(work.File(kOrgsPacket));
    if (!packet.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось прочитать файл ") + packet.fileName());
    // The entry must be called orgs.cds, the name that import tests for after unpacking.
    const QByteArray zip = ZipBytesAsFile(packet.readAll(), kOrgsPacket);
    packet.close();
    if (DirName.isEmpty()) {
        // The archive stays in a working folder of its own, which the caller removes.
        QFile::remove(work.File(kOrgsPacket));
        QFile out(work.File(kOrgsArchive));
        // A short write counts as a failure as well, so a truncated archive is not reported as a
        // result.
        if (!out.open(QIODevice::WriteOnly) || out.write(zip) != zip.size())
            throw Exception(QStringLiteral("Не удалось записать файл ") + out.fileName());
        out.close();
        // Keep comes last because it clears the path that work.File relies on. Had an exception
        // come earlier, the destructor would have removed the folder.
        return QDir(work.Keep()).filePath(kOrgsArchive);
    }
    QDir().mkpath(DirName);
    const QString result = QDir(DirName).filePath(kOrgsArchive);
    // An older archive of the same name is removed first, so it cannot be taken for the new result
    // if writing fails.
    QFile::remove(result);
    QFile out(result);
    if (!out.open(QIODevice::WriteOnly) || out.write(zip) != zip.size())
        throw Exception(QStringLiteral("Не удалось записать файл ") + result);
    return result;
}

void ImportDiscountPercentsOrgs(const QString &FileName, bool SearchByBarcodes, bool, const QString &)
{
    WorkFolder work;
    unpack(FileName, work);
    MemDataSet pkg;
    // A package may carry a Paradox table or a binary packet; if it has both, the Paradox table is
    // read.
    if (QFileInfo::exists(work.File(kAgentsTable))) {
        if (!agentsReader())
            throw Exception(QStringLiteral("Чтение таблиц Paradox недоступно"));
        agentsReader()(work.File(kAgentsTable), &pkg);
    } else if (QFileInfo::exists(work.File(kOrgsPacket))) {
        pkg.LoadFromFile(work.File(kOrgsPacket));
    } else {
        throw Exception(QStringLiteral("Не найден файл с данными нужного формата в пакете"));
    }
    // These pointers are null when the package lacks the column. Percents may arrive under either
    // of two names, and the comparison and the write below handle both.
    Field *cash = pkg.FindField(QStringLiteral("DISCOUNT_CASH"));
    Field *percent = pkg.FindField(QStringLiteral("DISCOUNT_PERCENT"));
    Field *mgCash = pkg.FindField(QStringLiteral("DISCOUNT_MG_CASH"));
    Field *mgPercent = pkg.FindField(QStringLiteral("MG_DISCOUNT_PERCENT"));
    const QString find = QString::fromLatin1(kOrgFind) +
                         (SearchByBarcodes ? QStringLiteral("where a.barcode = :barcode") : QStringLiteral("where a.id = :id"));
    // One transaction covers the whole package and is committed after the last row.
    auto tr = writeTransaction();
    fb::WorkScope scope(tr.get());
    for (pkg.First(); !pkg.Eof(); pkg.Next()) {
        // The chosen key must agree with the where clause built above: by barcode for sites whose
        // IDs differ, otherwise by ID.
        const Variant key = SearchByBarcodes ? fieldValue(pkg, "BARCODE") : fieldValue(pkg, "ID");
        const Variant found = fb::QueryValue(tr.get(), find, {key});
        if (found.isNullOrEmpty() || !found.isArray())
            continue; // no such organisation here: the row is skipped
        const auto at = [&found](int i) { return found[i]; };
        const Variant id = at(0);
        const Variant name = fieldValue(pkg, "NAME");
        // The name is updated apart from the percents, so a renamed client is saved even when its
        // numbers are the same. A blank name in the package leaves the stored one alone.
        if (!name.isNullOrEmpty() && name.toString() != at(2).toString())
            DM()->ExecSQL(QStringLiteral("update orgs a set a.name = :name where id = :id"), {name, id}, tr.get());
        // A percent column that the package lacks counts as equal and so does not force a write by
        // itself; the sum is compared in every case.
        const bool same = (!cash || sameNumber(at(4), cash->Value())) && (!percent || sameNumber(at(4), percent->Value())) &&
                          (!mgCash || sameNumber(at(5), mgCash->Value())) &&
                          (!mgPercent || sameNumber(at(5), mgPercent->Value())) &&
                          sameMoney(at(3), fieldValue(pkg, "CASH_SUMMARY"));
        if (same)
            continue;
        DM()->ExecSQL(QStringLiteral("update or insert into orgs_cash_discounts (id_orgs,cash_summary,discount_percent,"
                                     "mg_discount_percent) values(:id_orgs,:cash_summary,:discount_percent,"
                                     ":mg_discount_percent) matching(id_orgs)"),
                      {id, fieldValue(pkg, "CASH_SUMMARY"), cash ? cash->Value() : fieldValue(pkg, "DISCOUNT_PERCENT"),
                       mgCash ? mgCash->Value() : fieldValue(pkg, "MG_DISCOUNT_PERCENT")},
                      tr.get());
    }
    scope.Commit();
}

namespace {
// Each package found below the folder imported and deleted in turn; an import error stops.
int importAll(const QString &DirName, const QString &mask, const std::function<void(const QString &)> &import)
{
    StringList files;
    // The list is complete before the first import, so deleting files in the loop does not disturb
    // it.
    GetFileList(DirName, &files, mask, true, true);
    for (int i = 0; i < files.Count(); ++i) {
        import(files[i]);
        // Deletion follows a successful import. When the import raises, the failing package and
        // those after it stay in the folder for another run.
        QFile::remove(files[i]);
    }
    return files.Count();
}
} // namespace

int ImportDiscountPercentsOrgsFromDir(const QString &DirName, bool SearchByBarcodes, bool DoCheckPercents,
                                      const QString &DefaultOrgName)
{
    // The mask also takes names with a suffix, such as percents_org_2.zip, so packages of several
    // sites can lie in one folder.
    return importAll(DirName, QStringLiteral("percents_org*.zip"), [&](const QString &f) {
        ImportDiscountPercentsOrgs(f, SearchByBarcodes, DoCheckPercents, DefaultOrgName);
    });
}

// ---- the sales package

QString ExportDiscountPercentsSummary(const QString &DirName, DateTime DateFrom, qint64 Storage, qint64 SaveAsStorage)
{
    const QString dir = DirName.isEmpty() ? GetTempDir() : DirName;
    const QString result = QDir(dir).filePath(kSummArchive);
    QFile::remove(result);
    // SaveAsStorage changes only the ID written into the package; the sales are still selected by
    // Storage. With Storage 5 and SaveAsStorage 0 the package says 5.
    const qint64 as = SaveAsStorage != 0 ? SaveAsStorage : Storage;
    const DateTime now = today();
    MemDataSet t;
    // The values follow the parameters through the text: the ID to write stands in the select
    // list, then come the two dates and the storage to read.
    DM()->ReadQuery(&t, QString::fromLatin1(kSummExport),
                    {Variant(as), Variant::fromDateTime(std::floor(DateFrom)), Variant::fromDateTime(now), Variant(Storage)});
    // In date order the first and last records are the ends of the period, which is what both the
    // checks below and the import rely on.
    t.AddIndex(QStringLiteral("DATES"), QStringLiteral("DATE_DOC"));
    t.SetIndexName(QStringLiteral("DATES"));
    // A marker row has a date and a storage but no client and no sum. It stretches the period of
    // the package over days without sales.
    auto marker = [&t, as](DateTime date) {
        t.Append();
        t.FieldByName(QStringLiteral("DATE_DOC"))->SetAsDateTime(date);
        t.FieldByName(QStringLiteral("ID_STORAGE"))->SetAsLargeInt(as);
        t.Post();
    };
    t.First();
    // For an export from day 100 on day 110 with sales on days 103 to 105, markers are added at
    // 100 and 110, so import also clears stale rows on the quiet days.
    if (t.IsEmpty() || t.FieldByName(QStringLiteral("DATE_DOC"))->AsDateTime() > std::floor(DateFrom))
        marker(std::floor(DateFrom));
    t.Last();
    // A package with a single record gets an end marker even when that record is dated today, so
    // it ends up with at least two records.
    if (t.RecordCount() == 1 || now > t.FieldByName(QStringLiteral("DATE_DOC"))->AsDateTime())
        marker(now);
    const std::optional<QByteArray> packet = t.SaveViewToBytes();
    // When the view yields no bytes, the data set itself is saved in the binary format.
    const QByteArray zip = ZipBytesAsFile(packet ? *packet : t.SaveToBytes(PacketFormat::Binary), kSummPacket);
    QDir().mkpath(dir);
    QFile out(result);
    if (!out.open(QIODevice::WriteOnly) || out.write(zip) != zip.size())
        throw Exception(QStringLiteral("Не удалось записать файл ") + result);
    return result;
}

void ImportDiscountPercentsSummary(const QString &FileName, bool SearchByBarcodes)
{
    if (!QFileInfo::exists(FileName))
        throw Exception(QStringLiteral("Файл ") + FileName + QStringLiteral(" не найден."));
    WorkFolder work;
    unpack(FileName, work);
    if (!QFileInfo::exists(work.File(kSummPacket)))
        throw Exception(QStringLiteral("Не найден файл disc_org_summ.cds"));
    MemDataSet pkg;
    pkg.LoadFromFile(work.File(kSummPacket));
    // Date order is set here again, because the period is read from the first and last records.
    pkg.AddIndex(QStringLiteral("DATES"), QStringLiteral("DATE_DOC"));
    pkg.SetIndexName(QStringLiteral("DATES"));
    // Without records there is neither a period nor a storage, so stored sales are left untouched.
    if (pkg.IsEmpty())
        return;
    pkg.First();
    // The earliest record supplies both the start of the period and the storage. That storage is
    // used for the whole package, for reading stored rows as well as for inserting new ones.
    const DateTime d1 = pkg.FieldByName(QStringLiteral("DATE_DOC"))->AsDateTime();
    const qint64 storage = pkg.FieldByName(QStringLiteral("ID_STORAGE"))->AsLargeInt();
    pkg.Last();
    const DateTime d2 = pkg.FieldByName(QStringLiteral("DATE_DOC"))->AsDateTime();

    // The stored rows of the period by date, number, client and storage.
    struct Stored
    {
        qint64 ID;
        Currency Summ;
        QString Comments;
        // Set when the package holds the same sale; rows still unmarked after the loop are
        // deleted.
        bool Seen = false;
    };
    // Day 45000, number 12 and client 7 give "45000;12;7". The storage is left out because the
    // stored rows are already limited to one, and the time of day is dropped so that it cannot
    // prevent a match.
    auto key = [](DateTime date, qint64 number, qint64 org) {
        return QStringLiteral("%1;%2;%3").arg(qint64(std::floor(date))).arg(number).arg(org);
    };
    QHash<QString, Stored> stored;
    std::vector<qint64> order;
    {
        MemDataSet s;
        DM()->ReadQuery(&s, QString::fromLatin1(kSummStored),
                        {Variant(storage), Variant::fromDateTime(d1), Variant::fromDateTime(d2)});
        for (s.First(); !s.Eof(); s.Next()) {
            const QString k = key(s.FieldByName(QStringLiteral("DATE_DOC"))->AsDateTime(),
                                  s.FieldByName(QStringLiteral("NUMBER_DOC"))->AsLargeInt(),
                                  s.FieldByName(QStringLiteral("ID_ORGS"))->AsLargeInt());
            stored.insert(k, {s.FieldByName(QStringLiteral("ID"))->AsLargeInt(), s.FieldByName(QStringLiteral("SUMM"))->AsCurrency(),
                              s.FieldByName(QStringLiteral("COMMENTS"))->AsString()});
        }
    }
    auto tr = writeTransaction();
    fb::WorkScope scope(tr.get());
    // Statements for inserting and updating are prepared once, before the loop, and share the
    // transaction.
    fb::Statement ins(nullptr, tr.get()), upd(nullptr, tr.get());
    ins.SetSQL(QStringLiteral("insert into discount_sum (id_orgs,id_storage,summ,date_doc,number_doc,comments) values "
                              "(:id_orgs,:id_storage,:summ,:date_doc,:number_doc,:comments)"));
    upd.SetSQL(QStringLiteral("update discount_sum set summ = :summ, comments = :comments where id = :id"));
    for (pkg.First(); !pkg.Eof(); pkg.Next()) {
        qint64 org = 0;
        if (SearchByBarcodes) {
            const Variant v = fb::QueryValue(tr.get(), QStringLiteral("select id from orgs where barcode = :barcode"),
                                             {fieldValue(pkg, "BARCODE")});
            // An unknown barcode gives client 0, which the next test skips.
            org = v.isNullOrEmpty() ? 0 : v.toInt64();
        } else {
            org = pkg.FieldByName(QStringLiteral("ID_ORG"))->AsLargeInt();
        }
        const Currency summ = pkg.FieldByName(QStringLiteral("SUMM"))->AsCurrency();
        // This drops the marker rows and sales of clients not found by barcode. A stored sale
        // whose sum is now zero is not marked as seen either, so it is deleted at the end.
        if (org == 0 || summ == Currency())
            continue;
        const DateTime date = pkg.FieldByName(QStringLiteral("DATE_DOC"))->AsDateTime();
        const qint64 number = pkg.FieldByName(QStringLiteral("NUMBER_DOC"))->AsLargeInt();
        const QString comment = pkg.FieldByName(QStringLiteral("COMMENT"))->AsString();
        const Variant commentValue = comment.isEmpty() ? Variant::null() : Variant(comment);
        auto it = stored.find(key(date, number, org));
        if (it != stored.end()) {
            // A matching sale is written only when its sum or comment differs, so importing the
            // same package twice changes no matching rows.
            if (it->Comments != comment || it->Summ != summ) {
                fb::SetParamValues(upd, {Variant(summ), commentValue, Variant(it->ID)});
                upd.Execute();
            }
            // Marked whether or not it was updated; without this an unchanged sale would be
            // deleted below.
            it->Seen = true;
            continue;
        }
        // Number 0 is stored as Null; on the next import such a row is read back through
        // AsLargeInt to form the key.
        fb::SetParamValues(ins, {Variant(org), Variant(storage), Variant(summ), Variant::fromDateTime(std::floor(date)),
                                 number == 0 ? Variant::null() : Variant(number), commentValue});
        ins.Execute();
    }
    fb::Statement del(nullptr, tr.get());
    del.SetSQL(QStringLiteral("delete from discount_sum where id = :id"));
    // Whatever the period still holds but the package does not is removed, so the sender's
    // deletions reach this site too. as_const keeps the loop from detaching the hash.
    for (const Stored &s : std::as_const(stored))
        if (!s.Seen) {
            fb::SetParamValues(del, {Variant(s.ID)});
            del.Execute();
        }
    // Inserts, updates and deletions take effect together, so the totals do not show a
    // half-replaced period.
    scope.Commit();
}

int ImportDiscountPercentsSummaryFromDir(const QString &DirName, bool SearchByBarcodes)
{
    return importAll(DirName, QStringLiteral("disc_org_summ*.zip"),
                     [&](const QString &f) { ImportDiscountPercentsSummary(f, SearchByBarcodes); });
}

// ---- the client choice

void FindDiscountOrgs(MemDataSet *Into, bool OnlyDiscount, int ByField, const QString &Text)
{
    QString sql = QStringLiteral("select * from orgs where 1=1");
    if (OnlyDiscount)
        sql += QStringLiteral(" and is_cash_client=1");
    Variant param;
    // Field 0 searches for a part of the barcode, 1 for an exact ID, and any other value for a
    // part of the name. The branches share the parameter :p, so one value is bound at the end.
    if (ByField == 0) {
        sql += QStringLiteral(" and barcode like :p");
        param = Variant(QLatin1Char('%') + Text + QLatin1Char('%'));
    } else if (ByField == 1) {
        bool ok = false;
        const qint64 id = Text.trimmed().toLongLong(&ok);
        sql += QStringLiteral(" and id = :p");
        // Text that is not a number searches for ID 0 instead of raising an error.
        param = Variant(ok ? id : qint64(0));
    } else {
        // Upper case on both sides makes the name search ignore case.
        sql += QStringLiteral(" and upper(name) like :p");
        param = Variant(QLatin1Char('%') + Text.toUpper() + QLatin1Char('%'));
    }
    DM()->ReadQuery(Into, sql, {param});
}

// ---- the script module and the rights

namespace {

// Scripts may pass a string list object or plain text. An empty argument gives no lines and
// therefore no additional columns.
QStringList linesOf(const Variant &v)
{
    if (v.isNullOrEmpty())
        return {};
    if (ScriptStrings *s = ScriptStringsOf(v)) {
        QStringList r;
        for (int i = 0; i < s->List().Count(); ++i)
            r << s->List()[i];
        return r;
    }
    // The pair \r\n stands first in the pattern so that it counts as one break; empty lines are
    // dropped here, while those of a list object are kept.
    return v.toString().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts);
}

Variant dispatch(QObject *, ClassEntry *, const QString &name, CallContext &c)
{
    // Names are compared in upper case, so the branches below must be spelled in upper case too.
    const QString n = name.toUpper();
    if (n == QLatin1String("REBUILDDISCOUNTPERCENTS"))
        RebuildDiscountPercents(linesOf(c.Arg(0)));
    else if (n == QLatin1String("GETDISCOUNTPERCENTSTABLE"))
        GetDiscountPercentsTable(scriptdb::ClientDataSetArg(c, 0), linesOf(c.Arg(1)));
    else if (n == QLatin1String("EXPORTDISCOUNTPERCENTSORGS"))
        return Variant(ExportDiscountPercentsOrgs(c.ArgString(0)));
    else if (n == QLatin1String("IMPORTDISCOUNTPERCENTSORGS"))
        ImportDiscountPercentsOrgs(c.ArgString(0), c.ArgBoolean(1), c.ArgBoolean(2), c.ArgString(3));
    else if (n == QLatin1String("IMPORTDISCOUNTPERCENTSORGSFROMDIR"))
        return Variant(ImportDiscountPercentsOrgsFromDir(c.ArgString(0), c.ArgBoolean(1), c.ArgBoolean(2), c.ArgString(3)));
    else if (n == QLatin1String("EXPORTDISCOUNTPERCENTSSUMMARY"))
        return Variant(ExportDiscountPercentsSummary(c.ArgString(0), c.ArgDateTime(1), c.ArgInt64(2), c.ArgInt64(3)));
    else if (n == QLatin1String("IMPORTDISCOUNTPERCENTSSUMMARY"))
        ImportDiscountPercentsSummary(c.ArgString(0), c.ArgBoolean(1));
    else if (n == QLatin1String("IMPORTDISCOUNTPERCENTSSUMMARYFROMDIR"))
        return Variant(ImportDiscountPercentsSummaryFromDir(c.ArgString(0), c.ArgBoolean(1)));
    // Procedures end here with an empty value; functions have returned their result above.
    return Variant();
}

void engineModule(ScriptScope &s)
{
    const QString cat = QStringLiteral("Peloria");
    // The declarations give scripts the names, argument order and defaults, while dispatch reads
    // arguments by index. A new routine needs an entry here and a branch there, with matching
    // positions.
    const struct
    {
        const char *Declaration, *Description;
    } routines[] = {
        {"procedure RebuildDiscountPercents(AdvFields: TStrings = nil)", "Пересчитать проценты скидок для накопительной системы"},
        {"function ExportDiscountPercentsOrgs(const DirName :string) :string",
         "Сгенерировать стандартный файл экспорта справочников клиентов накопительных скидок"},
        {"procedure ImportDiscountPercentsOrgs(Const FileName :string; SearchByBarcodes :boolean = false; "
         "DoCheckPercents:boolean = true; DefaultOrgName :string = '?')",
         "Импортировать таблицу контрагентов с процентами скидок (дисконтная программа) из файла"},
        {"function ImportDiscountPercentsOrgsFromDir(Const DirName :string; SearchByBarcodes :boolean = false; "
         "DoCheckPercents:boolean = true; DefaultOrgName :string = '?') :integer",
         "Импортировать все таблицы контрагентов с процентами скидок (дисконтная программа) из каталога"},
        {"procedure GetDiscountPercentsTable(CDS :TClientDataset; AdvFields: TStrings = nil)",
         "Получить расчетную таблицу (дисконтная программа)"},
        {"function ExportDiscountPercentsSummary(const DirName :string; DateFrom :tdatetime; Storage :Int64; "
         "SaveAsStorage :Int64 = 0) :string",
         "Сгенерировать файл с отчетами по выручкам (дисконтная программа)"},
        {"procedure ImportDiscountPercentsSummary(Const FileName :string; SearchByBarcodes :boolean = false)",
         "Принять файл с отчетами по выручкам (дисконтная программа)"},
        {"function ImportDiscountPercentsSummaryFromDir(Const DirName :string; SearchByBarcodes :boolean = false) :integer",
         "Сгенерировать файлы с отчетами по выручкам (дисконтная программа) из указанного каталога"},
    };
    // The same dispatch function serves the whole table and tells the routines apart by name.
    for (const auto &r : routines)
        s.AddMethod(QString::fromUtf8(r.Declaration), dispatch, cat, QString::fromUtf8(r.Description));
}

} // namespace

void RegisterDiscountPercentsEngine()
{
    // The module is handed over as a function that fills a script scope; the rights are registered
    // in the same call.
    ScriptModuleList::instance().AddOnce(ScriptModuleSlot::Product, QStringLiteral("TcallmethodclassDiscountPercentsEngine"),
                                         engineModule);
    RegisterDiscountPercentsRights();
}

void RegisterDiscountPercentsRights()
{
    // Two rights are registered, one for opening the form and one for editing; their keys come
    // from the discountpercents constants.
    RegisterPolicy(discountpercents::Right, QStringLiteral("Накопительные скидки в рознице"),
                   QStringLiteral("Доступ к форме анализа накопительных скидок для клиентов розницы"), true, true, 0);
    RegisterPolicy(discountpercents::RightEdit, QStringLiteral("Редактирование"),
                   QStringLiteral("Доступ к редактированию накопительных скидок для клиентов розницы"), true, true, 0);
}
