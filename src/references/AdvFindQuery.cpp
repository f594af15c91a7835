/*
 * Runs the searches over a reference list and keeps the history of searched texts. Search composes
 * its statement through AdvFindSQL and passes it to SearchWith, which drops the earlier results,
 * opens the new ones in the FRead transaction and notes the table. Find relies on that noted table
 * before it lets a list move. One dataset and one transaction serve all searches of an object, so
 * a new search ends the previous results. The history needs no database: it is a list in memory
 * that Load and Save exchange with a file.
 */
#include "AdvFindQuery.h"

#include "AppDataFolderUnit.h"
#include "Codepage.h"
#include "Exceptions.h"
#include "FbDataSet.h"
#include "FibHelpers.h"
#include "RefListDataSet.h"

#include <QFile>

namespace {

const QString HistoryFile = QStringLiteral("FindOptions.ini");
const QString SearchParam = QStringLiteral("where_subname");
const QString IDField = QStringLiteral("ID");

// The conditions by book and mode.
const QString NameContaining = QStringLiteral(" where name containing :where_subname");
const QString NameNormStarting = QStringLiteral(" where name_norm starting :where_subname");
const QString GoodsContaining = QStringLiteral(" where (name containing :where_subname or mnn containing :where_subname)");
const QString GoodsStarting = QStringLiteral(" where (name_norm starting :where_subname or mnn starting :where_subname)");

// A negative code from charToByte means the character has no byte in the code page; one such
// character rejects the whole line.
bool ansiHolds(const QString &s)
{
    for (QChar c : s)
        if (Codepage::charToByte(c) < 0)
            return false;
    return true;
}

} // namespace

QString AdvFindSQL(const QString &TableName, bool Containing, TAdvFindBook Book, bool HasNameNorm)
{
    // An identifier cannot be bound as a parameter, so the name is joined into the statement and
    // has to be checked before that.
    fib::CheckIdentifier(TableName, QStringLiteral("таблицы"));
    QString where;
    // HasNameNorm plays no part for goods: their starting condition names both name_norm and mnn,
    // so the table must have these columns.
    if (Book == TAdvFindBook::Goods)
        where = Containing ? GoodsContaining : GoodsStarting;
    else
        where = Containing || !HasNameNorm ? NameContaining : NameNormStarting;
    return QStringLiteral("select * from ") + TableName + QStringLiteral(" a\n") + where;
}

TAdvFindQuery::TAdvFindQuery(fb::Database *db)
{
    FRead = new fb::Transaction(nullptr, db ? db : RefListMainDatabase());
    FRead->SetName(QStringLiteral("trRead"));
    fib::SetFibTransactionParams(FRead, false, false);
    FRead->DefaultAction = fb::EndAction::Commit;
    FQuery = new fb::FbDataSet(nullptr, FRead);
    FQuery->setObjectName(QStringLiteral("Query"));
    FQuery->SetDatabase(FRead->DefaultDatabase());
    FQuery->OnClose = fb::EndAction::Commit;
    FQuery->Buffered = true;
}

TAdvFindQuery::~TAdvFindQuery()
{
    // An exception must not leave a destructor, so a failing close or commit is swallowed and both
    // objects are still deleted.
    try {
        if (FQuery->Active())
            FQuery->Close();
        if (FRead->Active())
            FRead->Commit();
    } catch (...) {
    }
    // The query was built on FRead and therefore goes first.
    delete FQuery;
    delete FRead;
}

void TAdvFindQuery::Close()
{
    if (FQuery->Active())
        FQuery->Close();
    if (FRead->Active())
        FRead->Commit();
    FTableName.clear();
}

bool TAdvFindQuery::HasNameNorm(const QString &Table) const
{
    fib::TableFieldARR fields;
    // Firebird stores unquoted names in upper case, hence the conversion before the lookup.
    fib::GetTableFields(FRead->DefaultDatabase(), Table.toUpper(), fields);
    return fib::TableFieldExists(fields, QStringLiteral("NAME_NORM"));
}

int TAdvFindQuery::Search(const QString &Table, const QString &Text, bool Containing, TAdvFindBook Book)
{
    Close();
    // For a containing search the || skips HasNameNorm and its metadata read, as the answer would
    // not change the condition.
    return SearchWith(Table, AdvFindSQL(Table, Containing, Book, Containing || HasNameNorm(Table)), {{SearchParam, Variant(Text.toUpper())}});
}

int TAdvFindQuery::SearchWith(const QString &Table, const QString &SQL, const std::vector<std::pair<QString, Variant>> &Params)
{
    Close();
    FQuery->SetSQL(SQL);
    // Firebird prepares a statement inside a transaction, so one is started before Prepare.
    if (!FRead->Active())
        FRead->StartTransaction();
    FQuery->Query().Prepare();
    for (const auto &p : Params)
        FQuery->Query().SetParam(p.first, p.second);
    FQuery->Open();
    // Set only after Open succeeded; if it throws, the name stays empty from the Close above.
    FTableName = Table;
    return FQuery->RecordCount();
}

bool TAdvFindQuery::Find(const TAdvFindList *List) const
{
    if (!FQuery->Active() || FQuery->IsEmpty() || !List || !List->Open || !List->LocateID)
        return false;
    if (List->TableName.compare(FTableName, Qt::CaseInsensitive) != 0)
        return false;
    const Field *id = FQuery->FindField(IDField);
    if (!id || id->IsNull())
        return false;
    return List->LocateID(id->AsLargeInt());
}

QString TFindOptionsHistory::FileName() { return GetAppLocalDataFolder() + HistoryFile; }

void TFindOptionsHistory::Load()
{
    Items.clear();
    QFile f(GetAppLocalDataFolder() + BaseName);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return;
    const QString text = Codepage::decodeWithBom(f.readAll());
    // Lines ending in LF or CR LF both load; the empty piece after the last line end is dropped
    // below.
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty())
            Items << line;
    }
}

void TFindOptionsHistory::Save()
{
    // The limit counts before unwritable texts are skipped: of 22 texts 20 stay, and if one of
    // those does not fit the code page, 19 lines are written.
    while (Items.size() > MaxSaved)
        Items.removeLast();
    QByteArray out;
    for (const QString &line : Items)
        if (ansiHolds(line))
            out += Codepage::toAnsi(line) + "\r\n";
    QFile f(GetAppLocalDataFolder() + BaseName);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(out);
}

bool TFindOptionsHistory::Add(const QString &Text)
{
    if (Items.contains(Text, Qt::CaseInsensitive))
        return false;
    // Only the list in memory changes; the file follows at the next Save.
    Items.prepend(Text);
    return true;
}
