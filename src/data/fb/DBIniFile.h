#pragma once
// Database-wide settings through the ini interface: a table (ID, FSECTION, IDENT, FVALUE) with
// section and key names stored upper-cased, read through a case-insensitive cache of values and
// of absent keys; every change made through the object empties the cache; changes of other
// workstations are seen after ClearCash or UpdateFile. One object may be read from several threads
// (a save running on its own attachment reads the settings it needs): the cache and the shared
// statements are used by one thread at a time.
#include "CustomIniFile.h"
#include "FbOneCall.h"

#include <mutex>
#include <optional>
#include <unordered_map>

class TDBIniFile : public CustomIniFile
{
public:
    // tableName is written into the statements: only a plain identifier is accepted.
    explicit TDBIniFile(const QString &tableName);

    QString ReadString(const QString &Section, const QString &Ident, const QString &Default) override;
    void WriteString(const QString &Section, const QString &Ident, const QString &Value) override;
    bool ReadBool(const QString &Section, const QString &Ident, bool Default) override;
    DateTime ReadDate(const QString &Section, const QString &Name, DateTime Default) override;
    void WriteDate(const QString &Section, const QString &Name, DateTime Value) override;
    DateTime ReadDateTime(const QString &Section, const QString &Name, DateTime Default) override;
    void WriteDateTime(const QString &Section, const QString &Name, DateTime Value) override;
    void ReadSection(const QString &Section, StringList &keys) override;
    void ReadSections(StringList &sections) override;
    void ReadSectionValues(const QString &Section, StringList &values) override;
    void EraseSection(const QString &Section) override;
    void DeleteKey(const QString &Section, const QString &Ident) override;
    void UpdateFile() override { ClearCash(); }

    // "0x1F" is read as hexadecimal; missing keys and texts that are no number give Default.
    qint64 ReadInt64(const QString &Section, const QString &Ident, qint64 Default);
    void WriteInt64(const QString &Section, const QString &Ident, qint64 Value);
    // Floats are stored with "." whatever the workstation's decimal separator; "." and ","
    // are both read back. Text that is no number gives Default.
    double ReadFloat(const QString &Section, const QString &Ident, double Default) override;
    void WriteFloat(const QString &Section, const QString &Ident, double Value) override;

    void ClearCash()
    {
        std::lock_guard<std::recursive_mutex> lock(FLock);
        FIniCash.clear();
    }

protected:
    // The stored value of the key; nullopt when there is no row.
    virtual std::optional<QString> DoReadString(const QString &Section, const QString &Ident) = 0;
    virtual void DoWriteString(const QString &Section, const QString &Ident, const QString &Value) = 0;
    virtual void DoEraseSection(const QString &Section) = 0;
    virtual void DoDeleteKey(const QString &Section, const QString &Ident) = 0;
    virtual void DoReadSection(const QString &Section, StringList &keys) = 0;
    virtual void DoReadSections(StringList &sections) = 0;

private:
    std::recursive_mutex FLock;
    std::unordered_map<QString, std::optional<QString>> FIniCash;
};

// The table's statements on two transactions of one database ("trread_ini", "trwrite_ini").
class TDBTableIniFile : public TDBIniFile
{
public:
    ~TDBTableIniFile() override;
    fb::Transaction *ReadTransaction() const { return FTRRead; }
    fb::Transaction *WriteTransaction() const { return FTRWrite; }

protected:
    using Factory = std::function<fb::Transaction *(QObject *owner, fb::Database *db, bool write)>;
    TDBTableIniFile(fb::Database *db, const QString &tableName, const Factory &newTransaction, bool endReadAfterUse);

    std::optional<QString> DoReadString(const QString &Section, const QString &Ident) override;
    void DoWriteString(const QString &Section, const QString &Ident, const QString &Value) override;
    void DoEraseSection(const QString &Section) override;
    void DoDeleteKey(const QString &Section, const QString &Ident) override;
    void DoReadSection(const QString &Section, StringList &keys) override;
    void DoReadSections(StringList &sections) override;

    fb::Database *FDB;
    fb::Transaction *FTRRead;
    fb::Transaction *FTRWrite;
    fb::Statement *FQueryReadKey;
    fb::Statement *FQueryUpdateKey;

private:
    bool FEndReadAfterUse;
    void endRead();
    void write(const QString &sql, const fb::VarArr &values);
};

// Over the main connection: both transactions commit themselves 60 s after they start.
class TFIBDBIniFile : public TDBTableIniFile
{
public:
    TFIBDBIniFile(fb::Database *db, const QString &tableName = QStringLiteral("INI"));
};

// Over the second connection: the read transaction ends after every read.
class TUIBDBIniFile : public TDBTableIniFile
{
public:
    TUIBDBIniFile(fb::Database *db, const QString &tableName = QStringLiteral("INI"));
};

// The plain database-wide settings object on the table "INI" of the attachment it is given:
// the store and the generic ini operations. The data module's settings object (TMyDBIniFile,
// with the typed settings) derives from it; code below the core uses this class.
class TMyDBIniFileBase : public CustomIniFile
{
public:
    enum class Pack { Fib, Uib };
    // DB must be a database attachment of the layer: TFIBDBIniFile over it for Pack::Fib,
    // TUIBDBIniFile for Pack::Uib.
    explicit TMyDBIniFileBase(QObject *DB, Pack pack = Pack::Fib);
    ~TMyDBIniFileBase() override;

    TDBIniFile *IniFile() const { return FIni.get(); }
    TDBIniFile *Ini() const { return FIni.get(); }
    fb::Database *Database() const { return FDatabase; }

    QString ReadString(const QString &s, const QString &i, const QString &d) override { return FIni->ReadString(s, i, d); }
    void WriteString(const QString &s, const QString &i, const QString &v) override { FIni->WriteString(s, i, v); }
    bool ReadBool(const QString &s, const QString &i, bool d) override { return FIni->ReadBool(s, i, d); }
    void WriteBool(const QString &s, const QString &i, bool v) override { FIni->WriteBool(s, i, v); }
    int ReadInteger(const QString &s, const QString &i, int d) override { return FIni->ReadInteger(s, i, d); }
    void WriteInteger(const QString &s, const QString &i, int v) override { FIni->WriteInteger(s, i, v); }
    double ReadFloat(const QString &s, const QString &i, double d) override { return FIni->ReadFloat(s, i, d); }
    void WriteFloat(const QString &s, const QString &i, double v) override { FIni->WriteFloat(s, i, v); }
    DateTime ReadDate(const QString &s, const QString &i, DateTime d) override { return FIni->ReadDate(s, i, d); }
    void WriteDate(const QString &s, const QString &i, DateTime v) override { FIni->WriteDate(s, i, v); }
    DateTime ReadDateTime(const QString &s, const QString &i, DateTime d) override { return FIni->ReadDateTime(s, i, d); }
    void WriteDateTime(const QString &s, const QString &i, DateTime v) override { FIni->WriteDateTime(s, i, v); }
    void ReadSection(const QString &s, StringList &k) override { FIni->ReadSection(s, k); }
    void ReadSections(StringList &s) override { FIni->ReadSections(s); }
    void ReadSectionValues(const QString &s, StringList &v) override { FIni->ReadSectionValues(s, v); }
    bool ValueExists(const QString &s, const QString &i) override { return FIni->ValueExists(s, i); }
    void EraseSection(const QString &s) override { FIni->EraseSection(s); }
    void DeleteKey(const QString &s, const QString &i) override { FIni->DeleteKey(s, i); }
    void UpdateFile() override { FIni->UpdateFile(); }
    qint64 ReadInt64(const QString &s, const QString &i, qint64 d) { return FIni->ReadInt64(s, i, d); }
    void WriteInt64(const QString &s, const QString &i, qint64 v) { FIni->WriteInt64(s, i, v); }
    void ClearCash() { FIni->ClearCash(); }

private:
    std::unique_ptr<TDBIniFile> FIni;
    fb::Database *FDatabase = nullptr;
};
