/*
 * Reads an invoice packet, a zip archive with a header text and a rows table, into the caller's
 * dataset and header list. ReadPeloriaPackage wraps ReadPackage, which unpacks into a temporary
 * folder, brings the header keys to one form, loads the table in its own format and copies it
 * field by field into Rows. The header is handed over last, and on an exception the wrapper
 * empties Rows and passes the exception on. Two small functions beside this path map long field
 * names to DBF names.
 */
#include "PeloriaPackage.h"

#include "Codepage.h"
#include "DataSetLoading.h"
#include "DbfTable.h"
#include "Exceptions.h"
#include "Identifiers.h"
#include "MemDataSet.h"
#include "ParadoxTable.h"
#include "StringList.h"
#include "zvXMLEntities.h"
#include "zvZIPUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>

#include <memory>

namespace {

const QString kPrefix = QStringLiteral("Импорт накладной из файла формата Peloria-Peloria: ");
const QString kHeaderName = QStringLiteral("header.txt");
const QString kRowsName = QStringLiteral("naklad");
// Tried in this order: the first that exists is the rows table.
const char *const kRowsExtensions[] = {".db", ".dbf", ".txt", ".csv", ".xml"};
// The message in Unpack states this limit as 200 МБ in fixed text, so the two have to change
// together.
constexpr qint64 kMaxUnpacked = 200LL * 1024 * 1024;

// Long packet field names and their DBF names, in the order of the map's list form.
struct DbfName
{
    const char *longName;
    const char *shortName;
};
// DBF field names hold at most ten characters, which the short forms keep to. PRODUCERCOUNTRY
// stands three times with the same short name; GetDBFFieldName stops at the first, while the list
// form shows all three.
const DbfName kDbfNames[] = {
    {"PRODUCERNAME", "PRODUCERNM"},       {"ANALIZENAME", "ANALIZENM"},
    {"DATEANALIZE", "DATEANALIZ"},        {"PRODUCERCOUNTRYNAME", "PRODUCERCN"},
    {"PRODUCERCOUNTRY", "PRODUCERC"},     {"DATEPASSPORT", "DATEPASSP"},
    {"PRODUCERCOUNTRY", "PRODUCERC"},     {"PRODUCERCOUNTRY", "PRODUCERC"},
};

// Header keys: each organisation's code key and its number key.
const char *const kKeyPairs[][2] = {
    {"КОНТРАГЕНТ АЛЬТ.КОД", "КОНТРАГЕНТ №"},
    {"ГРУЗОПОЛУЧАТЕЛЬ АЛЬТ.КОД", "ГРУЗОПОЛУЧАТЕЛЬ №"},
    {"Поставщик АЛЬТ.КОД", "Поставщик №"},
    {"Склад АЛЬТ.КОД", "Склад №"},
};

// Fields of the rows table that the copy by name leaves alone.
const char *const kPeloriaNotCopied[] = {"NN", "IDSERTIF", "CENA", "CENANOTNDS", "PRODUCER", "IDANALIZE", "COUNTRY", "NDS", "PROCNDS"};

// A folder of its own in the system temporary folder, for the owner alone, removed with its
// content when the object goes.
class TempFolder
{
public:
    TempFolder()
    {
        const QString base = QDir::tempPath();
        // mkdir fails on a path that exists, so success means the folder is new and belongs to
        // this object alone; a failure leads to another generated name, up to five in all.
        for (int attempt = 0; attempt < 5 && FPath.isEmpty(); ++attempt) {
            const QString path = QDir(base).filePath(CreateGUIDString(false));
            if (QDir().mkdir(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
                FPath = path;
        }
        // Throwing from the constructor keeps the destructor from running with an empty FPath,
        // which QDir would take as the current directory.
        if (FPath.isEmpty())
            throw Exception(kPrefix + QStringLiteral("не удалось создать временную папку в ") + base);
    }
    ~TempFolder() { QDir(FPath).removeRecursively(); }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    QString file(const QString &name) const { return QDir(FPath).filePath(name); }
    QString path() const { return FPath; }

private:
    QString FPath;
};

// Unpacks the header and the rows table (any letter case, top level) under lower-case names.
// The archive unit checks every item name and limits the unpacked size.
void Unpack(const QString &fileName, const TempFolder &folder)
{
    QStringList masks{kHeaderName};
    for (const char *ext : kRowsExtensions)
        masks << kRowsName + QLatin1String(ext);
    QString done;
    try {
        done = UnzipFiles(fileName, nullptr, folder.path(), masks.join(QLatin1Char(';')), QString(), atZip,
                          nullptr, {}, kMaxUnpacked);
    } catch (const EZipEntryName &e) {
        throw Exception(kPrefix + QStringLiteral("недопустимое имя файла в пакете: ") + e.Name());
    } catch (const EZipTooLarge &) {
        throw Exception(kPrefix + QStringLiteral("размер распакованных данных превышает 200 МБ"));
    } catch (const EZipDamaged &e) {
        if (e.NotAnArchive())
            throw Exception(kPrefix + QStringLiteral("файл ") + fileName + QStringLiteral(" не является zip-архивом"));
        throw Exception(kPrefix + e.message());
    }
    // the last item of a name in any letter case wins, as it would on unpacking
    const QStringList names = done.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QSet<QString> settled;
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        const QString lower = it->toLower();
        if (it->contains(QLatin1Char('/')))
            continue;
        if (settled.contains(lower)) {
            // An earlier item already spelled in lower case is not removed: its path now holds the
            // later item that was renamed to it, so removing it would delete the file that won.
            if (*it != lower)
                QFile::remove(folder.file(*it));
            continue;
        }
        settled.insert(lower);
        if (*it != lower) {
            QFile::remove(folder.file(lower));
            QFile::rename(folder.file(*it), folder.file(lower));
        }
    }
}

// The line and column of the first XML error, for the message.
QString XmlErrorText(const QString &fileName, const QString &fallback)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return fallback;
    QXmlStreamReader x(&f);
    while (!x.atEnd())
        XMLReadNext(x);
    // Well-formed XML means that the load failed for some other reason, so the loader's own
    // message is kept.
    if (!x.hasError())
        return fallback;
    // The reader's own refusal (an entity declaration) as it is; its other faults in Russian.
    if (x.error() == QXmlStreamReader::CustomError)
        return x.errorString();
    return XMLStreamErrorText(x);
}

StringList TextLines(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("не удалось открыть файл"));
    QString text = Codepage::decodeWithBom(f.readAll(), Codepage::Cp1251);
    // The pairs go first: replacing a lone CR before them would turn each CR LF into two breaks. A
    // text of two lines that both end in CR LF splits into three, and the loop below drops the
    // empty last one; empty lines in the middle stay.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return StringList(lines);
}

// Reads the rows table by its extension into a dataset of its own fields.
void ReadRowsTable(const QString &fileName, MemDataSet &table)
{
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    const QString tableName = QFileInfo(fileName).fileName();
    try {
        if (ext == QLatin1String("TXT") || ext == QLatin1String("CSV")) {
            const StringList lines = TextLines(fileName);
            if (lines.isEmpty() || lines[0].isEmpty()) {
                // No field line: an empty table.
                table.GetFieldDefs().Clear();
                // The table still gets one field and no rows, so the later steps have a created
                // dataset to work on and FieldNames comes out as EMPTY.
                table.GetFieldDefs().Add(QStringLiteral("EMPTY"), ftString, 1);
                table.CreateDataSet();
                return;
            }
            ReadTXTList(&table, lines, ext == QLatin1String("TXT") ? QStringLiteral("\t") : QStringLiteral(";"), true,
                        QString(), ConversionTypes::ctNone, false, 1, false);
        } else if (ext == QLatin1String("XML")) {
            try {
                table.LoadFromFile(fileName);
            } catch (const Exception &e) {
                throw Exception(XmlErrorText(fileName, e.message()));
            }
        } else if (ext == QLatin1String("DBF")) {
            DbfTable::ReadFile(fileName, table);
        } else {
            ParadoxTable::ReadFile(fileName, table);
        }
    } catch (const Exception &e) {
        throw Exception(kPrefix + QStringLiteral("ошибка чтения ") + tableName + QStringLiteral(": ") + e.message());
    }
}

// Sets a field from the read table's value; a value the field cannot take is left out.
void TrySet(Field *dest, const Variant &value)
{
    if (!dest)
        return;
    try {
        // Empty text is stored as null, so a blank cell does not reach a number or date field as a
        // failed conversion.
        if (value.isNull() || value.isEmpty() || (value.type() == Variant::String && value.toString().isEmpty()))
            dest->SetValue(Variant::null());
        else
            dest->SetValue(value);
    } catch (const Exception &) {
    }
}

bool NotCopied(const QString &upperName)
{
    for (const char *n : kPeloriaNotCopied)
        if (upperName == QLatin1String(n))
            return true;
    return false;
}

void CopyRows(MemDataSet &table, MemDataSet &Rows)
{
    struct Move
    {
        int from;
        Field *to;
    };
    // Targets are looked up once by name and then used for each row. A table field with no
    // counterpart in Rows gets a null target and is passed over.
    std::vector<Move> moves;
    Field *priceRegistry = Rows.FindField(QStringLiteral("price_registry"));
    for (int i = 0; i < table.FieldCount(); ++i) {
        const QString upper = table.Fields(i)->FieldName().toUpper();
        if (upper == QLatin1String("REESTRCENA"))
            moves.push_back({i, priceRegistry});
        else if (!NotCopied(upper))
            moves.push_back({i, Rows.FindField(table.Fields(i)->FieldName())});
    }
    Field *procNds = table.FindField(QStringLiteral("PROCNDS"));
    // PROCNDS is preferred as the source of the NDS field. A table with PROCNDS 10 and NDS 15.3
    // gives 10; without PROCNDS the table's NDS is taken.
    Field *nds = procNds ? procNds : table.FindField(QStringLiteral("NDS"));
    Field *country = table.FindField(QStringLiteral("producercountryname"));
    Field *adv = table.FindField(QStringLiteral("advprices"));
    Field *rowsNds = Rows.FindField(QStringLiteral("NDS"));
    Field *rowsCountry = Rows.FindField(QStringLiteral("name_country"));
    Field *rowsAdv = Rows.FindField(QStringLiteral("Adv_Prices_In"));

    for (table.First(); !table.Eof(); table.Next()) {
        Rows.Append();
        for (const Move &m : moves)
            if (m.to)
                TrySet(m.to, table.Fields(m.from)->AsVariant());
        // These three come after the copy by name and so override it: a table with both
        // name_country and producercountryname ends with the latter's value, even a blank one.
        if (nds && rowsNds)
            TrySet(rowsNds, nds->AsVariant());
        if (country && rowsCountry)
            TrySet(rowsCountry, country->AsVariant());
        if (adv && rowsAdv)
            TrySet(rowsAdv, adv->AsVariant());
        Rows.Post();
    }
}

} // namespace

void FillDBFFieldNameMap(StringList *List)
{
    if (!List)
        return;
    List->Clear();
    for (const DbfName &n : kDbfNames)
        List->Add(QLatin1String(n.longName) + QLatin1Char('=') + QLatin1String(n.shortName));
}

QString GetDBFFieldName(const QString &Name)
{
    for (const DbfName &n : kDbfNames)
        if (Name.compare(QLatin1String(n.longName), Qt::CaseInsensitive) == 0)
            return QLatin1String(n.shortName);
    return Name;
}

namespace {

void ReadPackage(MemDataSet *Rows, StringList *Header, const QString &FileName, QStringList *FieldNames)
{
    if (FileName.isEmpty())
        throw Exception(kPrefix + QStringLiteral("не указан файл"));
    if (!QFileInfo(FileName).isFile())
        throw Exception(kPrefix + QStringLiteral("файл ") + FileName + QStringLiteral(" не найден."));

    TempFolder folder;
    Unpack(FileName, folder);

    const QString headerFile = folder.file(kHeaderName);
    QString rowsFile;
    // In a packet with both naklad.db and naklad.txt the .db file is read and the other ignored.
    for (const char *ext : kRowsExtensions)
        if (QFileInfo::exists(folder.file(kRowsName + QLatin1String(ext)))) {
            rowsFile = folder.file(kRowsName + QLatin1String(ext));
            break;
        }
    if (!QFileInfo::exists(headerFile) || rowsFile.isEmpty())
        throw Exception(kPrefix + QStringLiteral(" Не могу найти данные в указаном пакете"));

    StringList header;
    try {
        header = TextLines(headerFile);
    } catch (const Exception &e) {
        throw Exception(kPrefix + QStringLiteral("ошибка чтения ") + kHeaderName + QStringLiteral(": ") + e.message());
    }
    // After this loop each organisation is known by its code key alone. "Склад №=12" with no code
    // becomes "Склад АЛЬТ.КОД=12"; if the code is already A7, it stays A7 and the number is
    // dropped.
    for (const auto &pair : kKeyPairs) {
        const QString code = QString::fromUtf8(pair[0]);
        const QString number = QString::fromUtf8(pair[1]);
        const QString numberValue = header.Values(number);
        if (header.Values(code).isEmpty() && !numberValue.isEmpty())
            header.SetValue(code, numberValue);
        // A header may repeat the key, and each deletion shifts the indexes, so the name is looked
        // up again until none is left.
        for (int i = header.IndexOfName(number); i >= 0; i = header.IndexOfName(number))
            header.Delete(i);
    }

    MemDataSet table;
    ReadRowsTable(rowsFile, table);
    if (FieldNames) {
        FieldNames->clear();
        for (int i = 0; i < table.FieldCount(); ++i)
            *FieldNames << table.Fields(i)->FieldName();
    }

    // Without Rows the call just reports FieldNames; Header is not filled either.
    if (!Rows)
        return;
    if (Rows->Active())
        Rows->EmptyDataSet();
    else
        Rows->CreateDataSet();
    Rows->DisableControls();
    try {
        CopyRows(table, *Rows);
    } catch (...) {
        Rows->EnableControls();
        throw;
    }
    Rows->First();
    Rows->EnableControls();
    // Assigned after the rows are in place, so a failed read leaves the caller's list as it was.
    if (Header)
        *Header = header;
}

} // namespace

void ReadPeloriaPackage(MemDataSet *Rows, StringList *Header, const QString &FileName, QStringList *FieldNames)
{
    try {
        ReadPackage(Rows, Header, FileName, FieldNames);
    } catch (...) {
        // Nothing half-read stays: the rows go, the header was not touched.
        if (Rows && Rows->Active()) {
            // This also runs when the failure came before any copying, so even a missing file
            // empties an active Rows. A row still being appended is cancelled first, before the
            // dataset is emptied.
            if (Rows->State() == dsInsert || Rows->State() == dsEdit)
                Rows->Cancel();
            Rows->EmptyDataSet();
        }
        throw;
    }
}
