/*
 * Turns one loaded invoice into a rows table plus a text header and hands them to a folder or an
 * e-mail. SetCurrentInvoice fills FValues and FRows; DoExport then picks a channel, which calls
 * MakeFiles. That method gets a folder from NewExportFolder, notes it in FMadeFolders and runs
 * makeFilesInto, where the virtual WriteRowsFile and HeaderLines supply the content. The channels
 * clear the noted folders on leaving, and the destructor saves the settings and clears what
 * remains. Until rows are active, DoExport and MakeFiles return without output, so the invoice has
 * to be loaded first.
 */
#include "ExportNaklToPel.h"

#include "AppIniFile.h"
#include "CheckMailParams.h"
#include "Codepage.h"
#include "DM.h"
#include "DbfTable.h"
#include "Exceptions.h"
#include "ExportInvoiceRows.h"
#include "Formatting.h"
#include "MailSendUnit.h"
#include "MyDBIniFile.h"
#include "ParadoxTable.h"
#include "PeloriaPackage.h"
#include "StringList.h"
#include "UibHelpers.h"
#include "zvConfirmUnit.h"
#include "zvDB.h"
#include "zvRAS.h"
#include "zvWaitUnit1.h"
#include "zvZIPUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace {

const QString kEnterSeparator = QStringLiteral("<ENTERSEPARATOR>");
const QString kHeaderFile = QStringLiteral("header.txt");
const QString kNoDir = QStringLiteral("Не указан каталог, куда сбрасывать");
const QString kNoAddress = QStringLiteral("Необходимо указать адрес получателя");
const QString kBadAddress = QStringLiteral("Адрес получателя имеет неверный формат");
const QString kNoMailParams = QStringLiteral("Необходимо сначала указать параметры почты");
const QString kNoMailProcessor = QStringLiteral("Почта через MailProcessor недоступна на этой платформе");
const QString kMailError = QStringLiteral("Ошибка почты: ");
const QString kRetry = QStringLiteral("Повторить");

// The language drivers the table writers support: caption, Paradox code page, DBF driver byte.
struct Driver
{
    const char *Caption;
    int CodePage;
    int DbfByte;
};
// The text in the last parentheses is the driver name that LanguageDriverName cuts out and
// driverOf searches for, so a new caption must end the same way.
const Driver kDrivers[] = {
    {"Paradox Cyrr 866 (cyrr)", 866, 0x65},
    {"Pdox ANSI Cyrillic (ancyrr)", 1251, 0xC9},
    {"dBASE RUS cp866 (db866ru0)", 866, 0x65},
};
// Kept out of kDrivers so that LanguageNames can sort the real drivers and still put this entry at
// index 0.
const Driver kDefaultDriver{" По-умолчанию", 1251, 0xC9};

const Driver &driverOf(const QString &name)
{
    for (const Driver &d : kDrivers) {
        const QString caption = QString::fromUtf8(d.Caption);
        // The opening parenthesis is part of the comparison because "cyrr" is also the tail of
        // "ancyrr"; with it, "cyrr" finds only the first driver. An empty name skips the test and
        // ends at the default driver.
        if (!name.isEmpty() && caption.endsWith(QLatin1Char('(') + name + QLatin1Char(')')))
            return d;
    }
    return kDefaultDriver;
}

// Indexed by FileType, so the order must match FileTypeNames and the cases in WriteRowsFile: 1 and
// 2 are both ".dbf", 5 is ".xml".
const char *const kFileExtensions[] = {".db", ".dbf", ".dbf", ".txt", ".csv", ".xml"};

QString fromStored(QString text) { return text.replace(kEnterSeparator, QStringLiteral("\r\n")); }
// CR LF is replaced before a lone LF; the other way round a stray CR would stay in front of the
// marker. A text with a bare LF comes back from fromStored with CR LF.
QString toStored(QString text) { return text.replace(QStringLiteral("\r\n"), kEnterSeparator).replace(QLatin1Char('\n'), kEnterSeparator); }

QString textOf(const Variant &v) { return v.isNullOrEmpty() ? QString() : v.toString(); }

// One pair of enclosing double quotes removed.
QString unquoted(const QString &text)
{
    const QString t = text.trimmed();
    // The length test keeps a single quote character from counting as both the opening and the
    // closing one.
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        return t.mid(1, t.size() - 2);
    return t;
}

// The random UUID in the name keeps exports apart, and the permissions are narrowed before the
// folder is handed out, so no packet file is written ahead of that.
QString makeOwnerOnlyFolder()
{
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("vex-export-")
                                                           + QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Не удалось создать временный каталог ") + folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

bool sameFolder(const QString &a, const QString &b)
{
    // Both sides are made absolute and cleaned, so a trailing slash, as exportToDir appends to its
    // target, does not make equal folders look different.
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()).compare(QDir::cleanPath(QFileInfo(b).absoluteFilePath()),
                                                                      Qt::CaseInsensitive)
           == 0;
}

} // namespace

void RemoveExportFolder(const QString &Folder)
{
    // The empty test is essential: QDir with an empty path means the current directory, which
    // would then be deleted with its contents.
    if (!Folder.isEmpty())
        QDir(Folder).removeRecursively();
}

TExportNaklToPel::TExportNaklToPel(TDM *DM, bool OneC) : FDM(DM), FOneC(OneC)
{
    // Only the default; a caller may assign another function before MakeFiles, and that function
    // may return the same folder more than once.
    NewExportFolder = makeOwnerOnlyFolder;
    FRows.SetLogChanges(false);
    ReadGeneralSettings();
}

TExportNaklToPel::~TExportNaklToPel()
{
    // An exception leaving a destructor would end the program, so it is caught here. The folders
    // are removed afterwards whether or not the settings could be saved.
    try {
        WriteSettings();
    } catch (const std::exception &) {
        // A lost connection must not stop the window from closing.
    }
    RemoveMadeFiles();
}

QString TExportNaklToPel::SectionName() const
{
    // Chosen by the FOneC field and not by a virtual method, because the base constructor and
    // destructor need the section, and at those moments a derived override would not be called.
    return FOneC ? QStringLiteral("TExportNaklTo1CForm") : QStringLiteral("TExportNaklToPelForm");
}

const QStringList &TExportNaklToPel::LanguageNames()
{
    // Built once, on first use. The sort is by character code, so capital "P" precedes small "d":
    // index 1 is "cyrr", 2 is "ancyrr", 3 is "db866ru0". The saved "ld" values are these indexes,
    // so adding a driver can shift what a stored number selects.
    static const QStringList names = [] {
        QStringList r;
        for (const Driver &d : kDrivers)
            r << QString::fromUtf8(d.Caption);
        r.sort();
        r.prepend(QString::fromUtf8(kDefaultDriver.Caption));
        return r;
    }();
    return names;
}

QString TExportNaklToPel::LanguageDriverName(int Index)
{
    // Index 0 is the default entry, whose caption has no driver name, so it gives an empty string
    // just as -1 or 4 does; driverOf turns that into the default driver.
    if (Index <= 0 || Index >= LanguageNames().size())
        return QString();
    const QString caption = LanguageNames().at(Index);
    // For index 2 the caption "Pdox ANSI Cyrillic (ancyrr)" is cut after its last "(" to
    // "ancyrr)", and dropping the final ")" leaves "ancyrr".
    const int open = caption.lastIndexOf(QLatin1Char('('));
    QString name = caption.mid(open + 1);
    if (name.endsWith(QLatin1Char(')')))
        name.chop(1);
    return name;
}

int TExportNaklToPel::DbfLanguageByte(int Index) { return driverOf(LanguageDriverName(Index)).DbfByte; }

int TExportNaklToPel::ParadoxCodePage(int Index) { return driverOf(LanguageDriverName(Index)).CodePage; }

const QStringList &TExportNaklToPel::FileTypeNames()
{
    static const QStringList names{QStringLiteral("Paradox (DB) - по умолчанию"), QStringLiteral("FoxPro (DBF)"),
                                   QStringLiteral("DBase (DBF)"), QStringLiteral("Текст с табуляцией (TXT)"),
                                   QStringLiteral("Excel CSV (CSV)"), QStringLiteral("XML")};
    return names;
}

void TExportNaklToPel::SetLanguageByName(const QString &Text)
{
    // Reset first, so that an unmatched text leaves -1, for which LanguageName is empty and the
    // default driver applies. The match is case-sensitive and the first hit wins.
    LD = -1;
    for (int i = 0; i < LanguageNames().size(); ++i)
        if (LanguageNames().at(i).contains(Text)) {
            LD = i;
            return;
        }
}

QString TExportNaklToPel::LanguageName() const
{
    return LD >= 0 && LD < LanguageNames().size() ? LanguageNames().at(LD) : QString();
}

TExportNaklEdits TExportNaklToPel::CheckEdits() const
{
    TExportNaklEdits e;
    e.Dir = OutputVariant == eoDir;
    e.Mail = OutputVariant == eoMail || OutputVariant == eoMailProcessor;
    // More than a display state: WriteRowsFile also reads this flag to decide whether LD applies.
    // For the packet it holds for Paradox and the two DBF formats, not for TXT, CSV or XML.
    e.Language = FOneC || (FileType >= 0 && FileType <= 2);
    return e;
}

// ---- settings

QString TExportNaklToPel::ReadIniText(const QString &Key, const QString &Default) const
{
    return FDM->Ini()->ReadString(SectionName(), Key, Default);
}

void TExportNaklToPel::WriteIniText(const QString &Key, const QString &Value) const
{
    FDM->Ini()->WriteString(SectionName(), Key, Value);
}

void TExportNaklToPel::ReadGeneralSettings()
{
    TMyDBIniFile *ini = FDM->Ini();
    const QString s = SectionName();
    Dir = ini->ReadString(s, QStringLiteral("DIR"), QString());
    Body = fromStored(ini->ReadString(s, QStringLiteral("BODY"), QString()));
    // The first flag that is set wins, in the order folder, mail, mail processor. With no saved
    // keys InDIR defaults to true, so a first run exports to a folder; eoNone results only when
    // InDIR was stored as false and no other flag is on.
    if (ini->ReadBool(s, QStringLiteral("InDIR"), true))
        OutputVariant = eoDir;
    else if (ini->ReadBool(s, QStringLiteral("InMail"), false))
        OutputVariant = eoMail;
    else if (ini->ReadBool(s, QStringLiteral("InMailProcessor"), false))
        OutputVariant = eoMailProcessor;
    else
        OutputVariant = eoNone;
    if (FOneC) {
        UseNumberAsFilename = ini->ReadBool(s, QStringLiteral("usenumberasfilename"), false);
        LD = ini->ReadInteger(s, QStringLiteral("ld0"), 0);
    } else {
        FileType = ini->ReadInteger(s, QStringLiteral("filetype"), 0);
        LD = ini->ReadInteger(s, QStringLiteral("ld"), 0);
    }
    UseZip = ini->ReadBool(s, QStringLiteral("usezip"), true);
    AddHeader = ini->ReadBool(s, QStringLiteral("addheader"), true);
}

void TExportNaklToPel::WriteSettings()
{
    TMyDBIniFile *ini = FDM->Ini();
    const QString s = SectionName();
    ini->WriteString(s, QStringLiteral("DIR"), Dir);
    ini->WriteString(s, QStringLiteral("BODY"), toStored(Body));
    // The channel is stored as three flags of which at most one is true; all three false stands
    // for eoNone and is read back as such.
    ini->WriteBool(s, QStringLiteral("InDIR"), OutputVariant == eoDir);
    ini->WriteBool(s, QStringLiteral("InMail"), OutputVariant == eoMail);
    ini->WriteBool(s, QStringLiteral("InMailProcessor"), OutputVariant == eoMailProcessor);
    if (FOneC) {
        ini->WriteBool(s, QStringLiteral("usenumberasfilename"), UseNumberAsFilename);
    } else {
        ini->WriteInteger(s, QStringLiteral("filetype"), FileType);
        ini->WriteInteger(s, QStringLiteral("ld"), LD);
    }
    ini->WriteBool(s, QStringLiteral("usezip"), UseZip);
    ini->WriteBool(s, QStringLiteral("addheader"), AddHeader);
    // The organisation's keys (the 1C table writes them in any case).
    if (!RestoreCurrClientIni && !FOneC)
        return;
    // The suffix is the organisation of the last loaded invoice. Loading a second invoice does not
    // save the first one's keys, since this runs on destruction only.
    const QString id = QString::number(FValues.Client);
    ini->WriteString(s, QStringLiteral("DIR") + id, Dir);
    ini->WriteString(s, QStringLiteral("BODY") + id, toStored(Body));
    ini->WriteString(s, QStringLiteral("address") + id, Address);
    if (!FOneC)
        ini->WriteInteger(s, QStringLiteral("filetype") + id, FileType);
    ini->WriteInteger(s, QStringLiteral("ld") + id, LD);
}

void TExportNaklToPel::ReadClientSettings()
{
    TMyDBIniFile *ini = FDM->Ini();
    const QString s = SectionName();
    const QString id = QString::number(FValues.Client);
    // There is no general address key, so an organisation without a saved address gets an empty
    // one and not the address of the organisation before it.
    Address = ini->ReadString(s, QStringLiteral("address") + id, QString());
    // The current text serves as the default. It is encoded first because fromStored is applied to
    // whatever comes back, saved or default.
    Body = fromStored(ini->ReadString(s, QStringLiteral("BODY") + id, toStored(Body)));
    Dir = ini->ReadString(s, QStringLiteral("DIR") + id, Dir);
    if (!FOneC)
        FileType = ini->ReadInteger(s, QStringLiteral("filetype") + id, 0);
    LD = ini->ReadInteger(s, QStringLiteral("ld") + id, 0);
}

// ---- the invoice

void TExportNaklToPel::SetCurrentInvoice(bool IsInputDoc, qint64 ID)
{
    MemDataSet header;
    const QString sql = IsInputDoc ? QStringLiteral("select * from in_invoices where id = :ID")
                                   : QStringLiteral("select * from out_invoices where id = :ID");
    uib::UIBReadQueryDB(&header, sql, {ID}, FDM->GetDB());
    // Raised before any member is changed, so an unknown ID leaves the previously loaded invoice
    // as it was.
    if (header.Eof())
        throw Exception((IsInputDoc ? QStringLiteral("Приходная") : QStringLiteral("Расходная"))
                        + QStringLiteral(" накладная с ID ") + QString::number(ID)
                        + QStringLiteral(" не найдена в базе данных"));
    // A column absent from the result gives a null value instead of an error; id64 then makes it 0
    // and textOf an empty string.
    auto value = [&header](const char *name) {
        const Field *f = header.FindField(QString::fromLatin1(name));
        return f ? f->Value() : Variant();
    };
    auto id64 = [&value](const char *name) {
        const Variant v = value(name);
        return v.isNullOrEmpty() ? qint64(0) : v.toInt64();
    };
    // Values are gathered in a local and copied to FValues after the last lookup, so a query that
    // throws halfway cannot leave a mix of two invoices.
    TExportInvoiceValues v;
    v.ID = ID;
    v.IsPrihod = IsInputDoc;
    v.NaklNomer = int(id64("number_doc"));
    v.NaklID_DOC = textOf(value("number_doc_ext"));
    v.NaklDATE = value("date_doc").isNullOrEmpty() ? 0 : value("date_doc").toDouble();
    v.Osnov = id64("id_doc_reasons");
    v.OsnovAdv = textOf(value("info_reason"));
    v.NomerFactura = int(id64("number_fact"));
    v.Client = id64("id_orgs");
    v.ClientAdv = textOf(value("info_org"));
    v.Client2 = id64("id_orgs_consignee");
    v.Sklad = id64("id_storage");
    v.SkladAdv = textOf(value("info_storage"));
    auto lookup = [this](const char *sql, qint64 id) {
        const VarArr r = FDM->QueryValues(QString::fromLatin1(sql), {id});
        return r;
    };
    const VarArr reason = lookup("select code, name from doc_reasons where id = :ID", v.Osnov);
    // The size is tested before indexing; when the reason is not found, its code and name stay
    // empty and loading goes on. The other lookups below follow the same rule.
    if (reason.size() >= 2) {
        v.OsnovCode = textOf(reason[0]);
        v.OsnovName = textOf(reason[1]);
    }
    const VarArr org = lookup("select name, code from orgs where id = :ID", v.Client);
    if (org.size() >= 2) {
        v.ClientName = textOf(org[0]);
        v.ClientCode = textOf(org[1]);
    }
    const VarArr org2 = lookup("select name, code from orgs where id = :ID", v.Client2);
    if (org2.size() >= 2) {
        v.Client2Name = textOf(org2[0]);
        v.Client2Code = textOf(org2[1]);
    }
    const VarArr storage = lookup("select name from orgs where id = :ID", v.Sklad);
    if (!storage.empty())
        v.SkladName = textOf(storage[0]);
    FValues = v;

    // Needs FValues.Client, so it must follow the assignment above. It can replace Address, Body,
    // Dir, FileType and LD that the caller set before loading.
    if (RestoreCurrClientIni && FValues.Client != 0)
        ReadClientSettings();

    // The subject is extended, not replaced: text already in Theme stays in front, separated by a
    // space. Number 15 with document code "A7" adds "Накладная 15  (A7) от " and the date, then
    // the consignee if it has a name. Number 0 adds nothing.
    if (FValues.NaklNomer != 0) {
        if (!Theme.isEmpty())
            Theme += QLatin1Char(' ');
        Theme += QStringLiteral("Накладная ") + QString::number(FValues.NaklNomer);
        if (!FValues.NaklID_DOC.isEmpty())
            Theme += QStringLiteral("  (") + FValues.NaklID_DOC + QLatin1Char(')');
        Theme += QStringLiteral(" от ") + DateToStr(FValues.NaklDATE);
        if (!FValues.Client2Name.isEmpty())
            Theme += QStringLiteral(" Грузополучатель: ") + FValues.Client2Name;
    }
    ReadExportInvoiceRows(FDM, FRows, IsInputDoc, ID);
}

// ---- the packet files

QStringList TExportNaklToPel::HeaderLines() const
{
    const TExportInvoiceValues &v = FValues;
    QStringList l;
    l << QStringLiteral("ID=") + QString::number(v.ID) << QStringLiteral("КОНТРАГЕНТ №=") + QString::number(v.Client)
      << QStringLiteral("КОНТРАГЕНТ НАИМЕНОВАНИЕ=") + v.ClientName << QStringLiteral("КОНТРАГЕНТ АЛЬТ.КОД=") + v.ClientCode
      << QStringLiteral("КОНТРАГЕНТ ДОП=") + v.ClientAdv << QStringLiteral("ГРУЗОПОЛУЧАТЕЛЬ №=") + QString::number(v.Client2)
      << QStringLiteral("ГРУЗОПОЛУЧАТЕЛЬ НАИМЕНОВАНИЕ=") + v.Client2Name
      << QStringLiteral("ГРУЗОПОЛУЧАТЕЛЬ АЛЬТ.КОД=") + v.Client2Code << QStringLiteral("№=") + QString::number(v.NaklNomer)
      << QStringLiteral("КОД ДОКУМ.=") + v.NaklID_DOC << QStringLiteral("ДАТА=") + DateToStr(v.NaklDATE)
      << QStringLiteral("Осн.=") + v.OsnovCode << QStringLiteral("Осн.ID=") + QString::number(v.Osnov)
      << QStringLiteral("Основание=") + v.OsnovName << QStringLiteral("Основание ДОП=") + v.OsnovAdv
      << QStringLiteral("Склад №=") + QString::number(v.Sklad) << QStringLiteral("Склад наименование=") + v.SkladName
      << QStringLiteral("Поставщик ДОП=") + v.SkladAdv;
    // The one optional line: an invoice without a factura number gets no such key at all, while
    // other empty values are written as a key with nothing after "=".
    if (v.NomerFactura != 0)
        l << QStringLiteral("СЧЕТ-ФАКТУРА=") + QString::number(v.NomerFactura);
    return l;
}

void TExportNaklToPel::WriteHeaderFile(const QString &FileName) const
{
    QFile f(FileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Не удалось записать файл ") + FileName);
    QString text;
    for (const QString &line : HeaderLines())
        text += line + QStringLiteral("\r\n");
    // The text is converted to the ANSI code page here, so the keys and names reach the file as
    // single-byte text and not as UTF-8.
    f.write(Codepage::toAnsi(text));
}

QString TExportNaklToPel::ArchiveName() const
{
    QString date = DateToStr(FValues.NaklDATE);
    // These characters cannot be part of a file name on Windows. A date shown as 01/02/2024 on
    // invoice 15 gives "15_01_02_2024.zip"; dots are kept.
    for (QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
        date.replace(c, QLatin1Char('_'));
    return QString::number(FValues.NaklNomer) + QLatin1Char('_') + date + QStringLiteral(".zip");
}

QString TExportNaklToPel::WriteRowsFile(const QString &Folder, TMyWait &)
{
    // The work table: the packet's fields, texts as wide as the rows data's columns.
    MemDataSet work;
    work.SetLogChanges(false);
    for (const TPacketField &p : ExportPacketFields()) {
        const QString name = QString::fromLatin1(p.Name);
        int width = p.Width;
        // Width 0 marks a text field sized by the data: it takes the size of the same-named column
        // in FRows, or 100 when that column is missing, is not text or has no size.
        if (p.Type == ftString && width == 0) {
            const Field *src = FRows.FindField(name);
            width = src && src->DataType() == ftString && src->Size() > 0 ? src->Size() : 100;
        }
        work.GetFieldDefs().Add(name, p.Type, p.Type == ftString ? width : 0);
    }
    work.CreateDataSet();
    TableAppendFields(&work, &FRows, true, nullptr, false, QString());

    // An index outside 0 to 5, possible from saved settings, falls back to Paradox. CheckEdits
    // tests the raw FileType, so such a file also gets the default driver.
    const int type = FileType >= 0 && FileType < 6 ? FileType : 0;
    const QString rowsFile = QDir(Folder).filePath(QStringLiteral("naklad") + QLatin1String(kFileExtensions[type]));
    const Driver &driver = driverOf(CheckEdits().Language ? LanguageDriverName(LD) : QString());
    switch (type) {
    case 0: {
        ParadoxTable::WriteOptions o;
        o.CodePage = driver.CodePage;
        ParadoxTable::WriteFile(rowsFile, work, o);
        break;
    }
    case 1:
    case 2: {
        // DBF names hold ten characters: the long packet names are shortened.
        MemDataSet dbf;
        dbf.SetLogChanges(false);
        // Each entry pairs the long name with its short one as "long=short", which lets
        // TableAppendFields find the source column for a renamed field.
        StringList map;
        for (const FieldDef &d : work.GetFieldDefs()) {
            const QString shortName = GetDBFFieldName(d.Name);
            dbf.GetFieldDefs().Add(shortName, d.DataType, d.Size);
            map.Add(d.Name + QLatin1Char('=') + shortName);
        }
        dbf.CreateDataSet();
        TableAppendFields(&dbf, &work, true, &map, false, QString());
        // The same writer serves both formats; only type 1 sets the FoxPro flag.
        WriteDbf(rowsFile, dbf, type == 1, CheckEdits().Language ? LD : 0);
        break;
    }
    case 3:
    case 4:
        SaveDatasetToTxt(rowsFile, &work, nullptr, true, type == 3 ? QStringLiteral("\t") : QStringLiteral(";"));
        break;
    default:
        work.SaveToFile(rowsFile, PacketFormat::Xml);
    }
    return rowsFile;
}

void TExportNaklToPel::WriteDbf(const QString &FileName, DataSet &Table, bool FoxPro, int LD)
{
    DbfTable::WriteOptions o;
    o.FoxPro = FoxPro;
    o.Level = 5;
    o.LanguageDriver = DbfLanguageByte(LD);
    // The file carries today's date from the clock, not the invoice date.
    dt::DecodeDate(dt::Now(), o.Year, o.Month, o.Day);
    DbfTable::WriteFile(FileName, Table, o);
}

QString TExportNaklToPel::makeFilesInto(const QString &folder, TMyWait &wait)
{
    const QString header = QDir(folder).filePath(kHeaderFile);
    WriteHeaderFile(header);
    const QString rowsFile = WriteRowsFile(folder, wait);
    // Without zip both names are returned in one string; exportToDir and SendMail split it again
    // at the semicolon. AddHeader plays no part here, it only decides what goes into an archive.
    if (!UseZip)
        return rowsFile + QLatin1Char(';') + header;
    wait.SetText(QStringLiteral("Идет упаковка накладной"));
    const QString archive = QDir(folder).filePath(ArchiveName());
    // A replaced NewExportFolder may return a folder that already holds an archive of this name,
    // so the old one is dropped before packing.
    QFile::remove(archive);
    QStringList entries{QFileInfo(rowsFile).fileName()};
    if (AddHeader)
        entries << kHeaderFile;
    ZipFileList(archive, nullptr, entries, folder, false);
    wait.SetText(QStringLiteral("Завершение"));
    // The loose files go only after packing has returned; if ZipFileList throws they stay until
    // the folder is removed.
    QFile::remove(rowsFile);
    QFile::remove(header);
    return archive;
}

QString TExportNaklToPel::MakeFiles()
{
    if (!FRows.Active())
        return QString();
    TMyWait wait(QStringLiteral("Идет экспорт данных"));
    wait.SHOW();
    const QString folder = NewExportFolder();
    // Noted before anything is written, so a failure halfway still leaves the folder known to
    // RemoveMadeFiles.
    if (!FMadeFolders.contains(folder))
        FMadeFolders << folder;
    return makeFilesInto(folder, wait);
}

void TExportNaklToPel::RemoveMadeFiles()
{
    for (const QString &f : std::as_const(FMadeFolders))
        RemoveExportFolder(f);
    // Emptying the list makes a repeated call harmless: the channels call this after delivery and
    // the destructor calls it again.
    FMadeFolders.clear();
}

// ---- delivery

void TExportNaklToPel::checkAddress() const
{
    const QString a = Address.trimmed();
    if (a.isEmpty())
        throw Exception(kNoAddress);
    if (!a.contains(QLatin1Char('@')) || a.startsWith(QLatin1Char('@')))
        throw Exception(kBadAddress);
}

void TExportNaklToPel::DoExport()
{
    if (!FRows.Active())
        return;
    switch (OutputVariant) {
    case eoDir:
        exportToDir();
        break;
    case eoMail:
        exportByMail();
        break;
    default:
        // The mail processor (and no channel at all) is an outside COM program that does not exist here.
        checkAddress();
        throw Exception(kNoMailProcessor);
    }
}

void TExportNaklToPel::exportToDir()
{
    if (Dir.trimmed().isEmpty())
        throw Exception(kNoDir);
    QString target = unquoted(Dir);
    if (!target.endsWith(QLatin1Char('/')) && !target.endsWith(QLatin1Char('\\')))
        target += QLatin1Char('/');
    // The unquoted path with its closing slash goes back into Dir, so this form is what
    // WriteSettings later saves.
    Dir = target;
    if (!QDir().mkpath(target))
        throw Exception(QStringLiteral("Не удалось создать каталог ") + target);
    // The guard's destructor runs on every way out, including the exceptions below, so the
    // temporary folder does not outlive a failed move.
    struct Cleanup
    {
        TExportNaklToPel *self;
        ~Cleanup() { self->RemoveMadeFiles(); }
    } cleanup{this};
    const QStringList files = MakeFiles().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &file : files) {
        const QFileInfo fi(file);
        if (sameFolder(fi.absolutePath(), target)) {
            // The export folder is the target itself: the files stay where they are.
            FMadeFolders.removeAll(fi.absolutePath());
            FMadeFolders.removeAll(fi.path());
            continue;
        }
        const QString dest = QDir(target).filePath(fi.fileName());
        // QFile::rename and QFile::copy refuse to overwrite, so a file left by an earlier export
        // has to be deleted first.
        if (QFileInfo::exists(dest))
            QFile::remove(dest);
        bool moved = QFile::rename(file, dest);
        // Copy and delete is the second attempt for when renaming fails, for example between
        // volumes.
        if (!moved && QFile::copy(file, dest)) {
            QFile::remove(file);
            moved = true;
        }
        if (!moved)
            throw Exception(QStringLiteral("Не удалось переместить файл ") + fi.fileName() + QStringLiteral(" в каталог ") + target);
    }
}

void TExportNaklToPel::exportByMail()
{
    // Address and mail parameters are checked before any file is made, so a refusal here leaves
    // nothing to clean up.
    checkAddress();
    if (!CheckMailParams(GetAppIniFile(), cmpAll))
        throw Exception(kNoMailParams);
    struct Cleanup
    {
        TExportNaklToPel *self;
        ~Cleanup() { self->RemoveMadeFiles(); }
    } cleanup{this};
    TMyWait wait(QStringLiteral("Идет подготовка данных"));
    wait.SHOW();
    const QString files = MakeFiles();
    if (files.isEmpty())
        return;
    wait.SetText(QStringLiteral("Отправка почты"));
    // The packet is built once and the same files are sent again on a retry. The guard above
    // removes them only when the loop is left, by success, by declining or by another kind of
    // exception.
    for (;;) {
        try {
            SendMail(files);
            return;
        } catch (const Exception &e) {
            if (GetConfirm(kMailError + e.message(), QString(), kRetry) != 1)
                return;
        }
    }
}

void TExportNaklToPel::SendMail(const QString &pattachfile)
{
    TAppIniFile *ini = GetAppIniFile();
    if (NeedConnect && ini->SMTPConnectRAS())
        RASConnect(ini->SMTPConnectName(), 0);
    // Declared before the sender, so it is destroyed after it: the line is dropped once the mail
    // object is gone. It also runs when sending throws, before exportByMail asks about a retry.
    struct HangUp
    {
        bool on;
        ~HangUp()
        {
            if (on)
                RASDisconnect();
        }
    } hangUp{NeedConnect};
    TEmailSender sender;
    sender.SetIni(ini);
    sender.Body = Body;
    sender.Subject = Theme;
    sender.AttachFileList = pattachfile.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    sender.Address = Address;
    sender.SendMail();
}
