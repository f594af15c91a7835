#include "DBIniFile.h"

#include "FibHelpers.h"
#include "Formatting.h"
#include "MoneyText.h"
#include "UibHelpers.h"

// ---------------------------------------------------------------------------------------------
// TDBIniFile

TDBIniFile::TDBIniFile(const QString &tableName) : CustomIniFile(tableName)
{
    fib::CheckIdentifier(tableName, QStringLiteral("таблицы настроек"));
}

static QString cacheKey(const QString &section, const QString &ident)
{
    return (section + QStringLiteral("|||") + ident).toUpper();
}

QString TDBIniFile::ReadString(const QString &Section, const QString &Ident, const QString &Default)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    const QString key = cacheKey(Section, Ident);
    auto it = FIniCash.find(key);
    if (it == FIniCash.end())
        it = FIniCash.emplace(key, DoReadString(Section, Ident)).first;
    return it->second ? *it->second : Default;
}

void TDBIniFile::WriteString(const QString &Section, const QString &Ident, const QString &Value)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    ClearCash();
    DoWriteString(Section, Ident, Value);
}

void TDBIniFile::EraseSection(const QString &Section)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    ClearCash();
    DoEraseSection(Section);
}

void TDBIniFile::DeleteKey(const QString &Section, const QString &Ident)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    ClearCash();
    DoDeleteKey(Section, Ident);
}

void TDBIniFile::ReadSection(const QString &Section, StringList &keys)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    DoReadSection(Section, keys);
}

void TDBIniFile::ReadSections(StringList &sections)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    DoReadSections(sections);
}

void TDBIniFile::ReadSectionValues(const QString &Section, StringList &values)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    values.Clear();
    StringList keys;
    ReadSection(Section, keys);
    for (int i = 0; i < keys.Count(); ++i)
        values.Add(keys[i] + QLatin1Char('=') + ReadString(Section, keys[i], QString()));
}

bool TDBIniFile::ReadBool(const QString &Section, const QString &Ident, bool Default)
{
    return StrToBoolProtected(ReadString(Section, Ident, Default ? QStringLiteral("1") : QStringLiteral("0")));
}

qint64 TDBIniFile::ReadInt64(const QString &Section, const QString &Ident, qint64 Default)
{
    QString s = ReadString(Section, Ident, QString()).trimmed();
    bool ok = false;
    qint64 v;
    if (s.size() >= 3 && (s.startsWith(QLatin1String("0x")) || s.startsWith(QLatin1String("0X"))))
        v = s.mid(2).toLongLong(&ok, 16);
    else
        v = s.toLongLong(&ok, 10);
    return ok ? v : Default;
}

void TDBIniFile::WriteInt64(const QString &Section, const QString &Ident, qint64 Value)
{
    WriteString(Section, Ident, QString::number(Value));
}

double TDBIniFile::ReadFloat(const QString &Section, const QString &Ident, double Default)
{
    QString s = ReadString(Section, Ident, QString()).trimmed();
    if (s.isEmpty())
        return Default;
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    FormatSettings fs = GetFormatSettings();
    fs.DecimalSeparator = QLatin1Char('.');
    double v = 0;
    return TryStrToFloat(s, v, fs) ? v : Default;
}

void TDBIniFile::WriteFloat(const QString &Section, const QString &Ident, double Value)
{
    WriteString(Section, Ident, zvFloatToStr(Value));
}

void TDBIniFile::WriteDate(const QString &Section, const QString &Name, DateTime Value)
{
    WriteString(Section, Name, FormatDateTime(QStringLiteral("dd/mm/yyyy"), Value));
}

DateTime TDBIniFile::ReadDate(const QString &Section, const QString &Name, DateTime Default)
{
    QString s = ReadString(Section, Name, QString());
    return s.trimmed().isEmpty() ? Default : StrToDateProtected(s, Default);
}

void TDBIniFile::WriteDateTime(const QString &Section, const QString &Name, DateTime Value)
{
    WriteString(Section, Name, FloatToStr(Value));
}

DateTime TDBIniFile::ReadDateTime(const QString &Section, const QString &Name, DateTime Default)
{
    QString s = ReadString(Section, Name, QString());
    return s.trimmed().isEmpty() ? Default : StrToFloatProtected(s, Default);
}

// ---------------------------------------------------------------------------------------------
// The table on two transactions

TDBTableIniFile::TDBTableIniFile(fb::Database *db, const QString &tableName, const Factory &newTransaction,
                                 bool endReadAfterUse)
    : TDBIniFile(tableName), FDB(db), FEndReadAfterUse(endReadAfterUse)
{
    FTRRead = newTransaction(nullptr, db, false);
    FTRWrite = newTransaction(FTRRead, db, true);
    FTRRead->SetName(QStringLiteral("trread_ini"));
    FTRWrite->SetName(QStringLiteral("trwrite_ini"));
    const QString table = FileName();
    FQueryReadKey = new fb::Statement(FTRRead, FTRRead);
    FQueryReadKey->SetSQL(QStringLiteral("select id,fvalue from ") + table + QStringLiteral(" where fsection = :FSECTION and ident = :FIDENT"));
    FQueryUpdateKey = new fb::Statement(FTRRead, FTRWrite);
    FQueryUpdateKey->SetSQL(
        QStringLiteral("execute block (FSECTION VARCHAR(300) = :FSECTION,FIDENT VARCHAR(300) = :FIDENT, FVALUE VARCHAR(8000) = "
                       ":FVALUE) as  declare variable ID1 TID; declare variable FVALUE1 VARCHAR(8000); begin    select ID,FVALUE from ")
        + table + QStringLiteral(" where FSECTION = :FSECTION and IDENT = :FIDENT into :ID1,:FVALUE1;")
        + QStringLiteral("   if( ID1 is not null) then ") + QStringLiteral("   begin")
        + QStringLiteral("     if(FVALUE1 is distinct from FVALUE) then update ") + table
        + QStringLiteral(" set FVALUE = :FVALUE where id = :ID1;") + QStringLiteral("   end")
        + QStringLiteral("   else insert into ") + table + QStringLiteral(" (FSECTION,IDENT,FVALUE) values (:FSECTION,:FIDENT,:FVALUE);")
        + QStringLiteral(" end;"));
}

TDBTableIniFile::~TDBTableIniFile()
{
    // The read transaction owns the write transaction and both statements.
    delete FTRRead;
}

void TDBTableIniFile::endRead()
{
    if (FEndReadAfterUse && FTRRead->Active())
        FTRRead->Commit();
}

std::optional<QString> TDBTableIniFile::DoReadString(const QString &Section, const QString &Ident)
{
    std::optional<QString> result;
    try {
        FQueryReadKey->SetParam(QStringLiteral("FSECTION"), Section.toUpper());
        FQueryReadKey->SetParam(QStringLiteral("FIDENT"), Ident.toUpper());
        FQueryReadKey->Execute();
        if (FQueryReadKey->HasRow()) {
            Variant v = FQueryReadKey->Value(1);
            result = v.isNull() ? QString() : v.toString();
        }
        FQueryReadKey->Close(fb::EndAction::StayIn);
    } catch (...) {
        FQueryReadKey->closeCursor();
        endRead();
        throw;
    }
    endRead();
    return result;
}

void TDBTableIniFile::write(const QString &sql, const fb::VarArr &values)
{
    fb::QueryValue(FTRWrite, sql, values); // started here, committed here
    if (FTRWrite->Active())
        FTRWrite->Commit();
}

void TDBTableIniFile::DoWriteString(const QString &Section, const QString &Ident, const QString &Value)
{
    try {
        FTRWrite->EnsureActive();
        FQueryUpdateKey->SetParam(QStringLiteral("FSECTION"), Section.toUpper());
        FQueryUpdateKey->SetParam(QStringLiteral("FIDENT"), Ident.toUpper());
        FQueryUpdateKey->SetParam(QStringLiteral("FVALUE"), Value);
        FQueryUpdateKey->Execute();
        FTRWrite->Commit();
    } catch (...) {
        if (FTRWrite->Active())
            FTRWrite->Rollback();
        throw;
    }
}

void TDBTableIniFile::DoEraseSection(const QString &Section)
{
    write(QStringLiteral("delete from ") + FileName() + QStringLiteral(" where Fsection = :FSECTION"), {Section.toUpper()});
}

void TDBTableIniFile::DoDeleteKey(const QString &Section, const QString &Ident)
{
    write(QStringLiteral("delete from ") + FileName() + QStringLiteral(" where FSECTION = :FSECTION and IDENT = :FIDENT"),
          {Section.toUpper(), Ident.toUpper()});
}

void TDBTableIniFile::DoReadSection(const QString &Section, StringList &keys)
{
    keys.Clear();
    fb::VarArr rows;
    try {
        rows = fb::QueryValuesRows(FTRRead, QStringLiteral("select distinct IDENT from ") + FileName()
                                                + QStringLiteral(" where FSection = :FSection"),
                                   {Section.toUpper()});
    } catch (...) {
        endRead();
        throw;
    }
    endRead();
    for (const Variant &v : rows)
        keys.Add(v.toString());
}

void TDBTableIniFile::DoReadSections(StringList &sections)
{
    sections.Clear();
    fb::VarArr rows;
    try {
        rows = fb::QueryValuesRows(FTRRead, QStringLiteral("select distinct FSECTION from ") + FileName(), {});
    } catch (...) {
        endRead();
        throw;
    }
    endRead();
    for (const Variant &v : rows)
        sections.Add(v.toString());
}

// ---------------------------------------------------------------------------------------------

TFIBDBIniFile::TFIBDBIniFile(fb::Database *db, const QString &tableName)
    : TDBTableIniFile(db, tableName,
                      [](QObject *owner, fb::Database *d, bool write) {
                          fb::Transaction *t = fib::NewFibTransaction(owner, d, write, false);
                          t->SetTimeout(60000, fb::EndAction::Commit);
                          return t;
                      },
                      false)
{
}

TUIBDBIniFile::TUIBDBIniFile(fb::Database *db, const QString &tableName)
    : TDBTableIniFile(db, tableName,
                      [](QObject *owner, fb::Database *d, bool write) { return uib::NewUIBTransaction(owner, d, write, false); },
                      true)
{
}

TMyDBIniFileBase::TMyDBIniFileBase(QObject *DB, Pack pack) : CustomIniFile(QStringLiteral("INI"))
{
    auto *db = qobject_cast<fb::Database *>(DB);
    if (!db)
        throw Exception(QStringLiteral("Неверно определен параметр DB в конструкторе TMyDBINi"));
    FDatabase = db;
    if (pack == Pack::Uib)
        FIni = std::make_unique<TUIBDBIniFile>(db);
    else
        FIni = std::make_unique<TFIBDBIniFile>(db);
}

TMyDBIniFileBase::~TMyDBIniFileBase() = default;
