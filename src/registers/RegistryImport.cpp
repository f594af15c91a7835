#include "RegistryImport.h"

#include "AppIniFile.h"
#include "DM.h"
#include "Exceptions.h"
#include "FbDataSet.h"
#include "FbStatement.h"
#include "Formatting.h"
#include "MemDataSet.h"
#include "MoneyText.h"
#include "MyFastScript.h"
#include "ScriptDBObjects.h"
#include "ScriptRegistry.h"
#include "SpreadsheetLoading.h"
#include "SynapseAdvUnit.h"
#include "UiPort.h"
#include "p2RefElementProducerReestrUnit.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"
#include "zvZIPUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <string_view>
#include <unordered_set>

namespace {

const QString DefaultSiteBase = QStringLiteral("https://grls.rosminzdrav.ru");
const QString PricePage = QStringLiteral("/PriceLims.aspx");
const QString FilePage = QStringLiteral("/GetLimPrice.ashx?");
const QString GuidKey = QStringLiteral("FileGUID=");
const qint64 MaxWorkbookBytes = 500LL * 1024 * 1024;

const QString ColMNN = QStringLiteral("МНН");
const QString ColName = QStringLiteral("Торговое наименование лекарстве");
const QString ColForm = QStringLiteral("Лекарственная форма_ дозировка_");
const QString ColOwner = QStringLiteral("Владелец РУ_производитель_упако");
const QString ColPlaceCap = QStringLiteral("Коли__чество в потреб_ упаков__");
const QString ColPrice = QStringLiteral("Предельная цена руб_ без НДС");
const QString ColRegNumber = QStringLiteral("_ РУ");
const QString ColRegDate = QStringLiteral("Дата регистрации цены___ решени");
const QString ColBarcode = QStringLiteral("Штрих_код _EAN13_");
const QString ColATX = QStringLiteral("Код АТХ");
const QString ColPrimary = QStringLiteral("Цена указана для первич_ упаков");
const QString ColDateStart = QStringLiteral("Дата вступления в силу");

// The 23 columns a row is found by and inserted with, in the statements' order.
constexpr const char *StoredColumns[] = {
    "reg_date", "order_number", "reg_number", "name", "form", "name_producer_full", "name_producer",
    "name_producer_country", "name_owner", "name_owner_country", "name_packer", "name_packer_country",
    "name_issuing_control", "name_issuing_control_country", "price", "place_cap", "mnn", "barcode", "atx",
    "name_source", "code", "isprimary_pack", "date_start"};

static_assert(std::size(StoredColumns) == size_t(TRegistryRowReader::ValueCount));

// The place of a column among StoredColumns, found while compiling.
consteval int StoredSlot(std::string_view column)
{
    for (int i = 0; i < int(std::size(StoredColumns)); ++i)
        if (column == StoredColumns[i])
            return i;
    throw "not a stored column";
}

QString FindSQL()
{
    QStringList conditions;
    for (const char *c : StoredColumns)
        conditions << QStringLiteral("b.%1 is not distinct from :%1").arg(QString::fromLatin1(c));
    return QStringLiteral("select b.id  from registry_prices b where ") + conditions.join(QStringLiteral(" and "));
}

QString InsertSQL()
{
    QStringList names, params;
    for (const char *c : StoredColumns) {
        names << QString::fromLatin1(c);
        params << QLatin1Char(':') + QString::fromLatin1(c);
    }
    return QStringLiteral("insert into registry_prices (") + names.join(QLatin1Char(',')) + QStringLiteral(") values (") +
           params.join(QLatin1Char(',')) + QStringLiteral(") returning id");
}

bool IsRole(const QString &item)
{
    static const QStringList roles{"ВЛ.", "ПР.", "УП.", "ПЕРВ.УП.", "ВТОР.УП.", "ВЫП.К."};
    return roles.contains(item);
}

QString UpperFirst(const QString &s)
{
    if (s.isEmpty())
        return s;
    return s.left(1).toUpper() + s.mid(1);
}

QString TrimNonLetters(QString s)
{
    while (!s.isEmpty() && !s.front().isLetter())
        s.remove(0, 1);
    while (!s.isEmpty() && !s.back().isLetter())
        s.chop(1);
    return s;
}

void ImportProcessMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// A cell of the current row through its field, found once for the whole sheet; empty when the
// sheet has no such column.
QString Cell(const ::Field *f) { return f ? f->AsString() : QString(); }

Variant DateOrNull(const QString &text)
{
    DateTime d = 0;
    if (!text.trimmed().isEmpty() && TryStrToDate(text.trimmed(), d))
        return Variant::fromDateTime(d);
    return Variant::null();
}

bool YesNo(const QString &text)
{
    const QString t = text.trimmed().toUpper();
    if (t == QStringLiteral("ДА") || t == QStringLiteral("YES") || t == QStringLiteral("TRUE") || t == QStringLiteral("ИСТИНА"))
        return true;
    bool ok = false;
    const double n = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && n != 0;
}

double Number(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).remove(QLatin1Char(' ')).toDouble(&ok);
    return ok ? v : 0;
}

// A text cut to its column and trimmed; Null when empty.
Variant Stored(const QString &text, int length, bool upperFirst = false)
{
    QString s = text;
    if (length > 0)
        s = s.left(length);
    s = s.trimmed();
    if (upperFirst)
        s = UpperFirst(s);
    return s.isEmpty() ? Variant::null() : Variant(s);
}

// Appends the rows of one sheet to another by field name.
void AppendSheet(MemDataSet *to, MemDataSet *from)
{
    for (from->First(); !from->Eof(); from->Next()) {
        to->Append();
        for (int i = 0; i < from->FieldCount(); ++i)
            if (::Field *f = to->FindField(from->Fields(i)->FieldName()))
                f->SetValue(from->Fields(i)->Value());
        to->Post();
    }
}

// A sheet read; false when it is missing (its error begins "НЕ НАЙДЕНА СТРАНИЦА").
bool ReadRegistrySheet(MemDataSet *t, const QString &file, const QString &sheet, TMyWait *WF, bool &stopped)
{
    try {
        stopped = !ReadXLS(t, file, false, true, 2, false, QString(), QString(), WF != nullptr, WF, true, xfcDefault, sheet);
        return true;
    } catch (const Exception &e) {
        if (e.message().toUpper().startsWith(QStringLiteral("НЕ НАЙДЕНА СТРАНИЦА")))
            return false;
        throw;
    }
}

// A fresh folder readable by its owner only.
std::unique_ptr<QTemporaryDir> PrivateFolder()
{
    auto dir = std::make_unique<QTemporaryDir>();
    if (!dir->isValid())
        throw EInOutError(QStringLiteral("Не удалось создать временную папку: ") + dir->errorString());
    QFile::setPermissions(dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

// The first workbook item of the archive written into folder under its plain name; empty when
// the archive holds none.
QString UnpackWorkbook(const QString &archive, const QString &folder)
{
    TArchiveReader r;
    if (!r.OpenFile(archive))
        throw EZipDamaged(r.ErrorString(), true);
    for (int rc = r.Next(); rc != 0; rc = r.Next()) {
        if (rc < 0)
            throw EZipDamaged(r.ErrorString());
        const QString plain = QFileInfo(r.Name()).fileName();
        const QString lower = plain.toLower();
        if (!r.IsFile() || plain.isEmpty() || !(lower.endsWith(QStringLiteral(".xls")) || lower.endsWith(QStringLiteral(".xlsx")))) {
            r.Skip();
            continue;
        }
        const QString target = QDir(folder).filePath(plain);
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly))
            throw EInOutError(QStringLiteral("Не удалось создать файл ") + target);
        char buf[65536];
        qint64 total = 0;
        for (;;) {
            const qint64 n = r.Read(buf, sizeof buf);
            if (n < 0)
                throw EZipDamaged(r.ErrorString());
            if (n == 0)
                break;
            total += n;
            if (total > MaxWorkbookBytes)
                throw EZipTooLarge(QStringLiteral("Файл в архиве больше допустимого: ") + plain);
            out.write(buf, n);
        }
        if (!out.commit())
            throw EInOutError(QStringLiteral("Не удалось записать файл ") + target);
        return target;
    }
    return QString();
}

bool Fail(const QString &text)
{
    CreateHintE(text);
    return false;
}

// The download into archive; false after its alert.
bool Download(const QString &base, const QString &archive, TMyWait *WF)
{
    const QString page = base + PricePage;
    TzvHTTPSend http;
    http.WaitForm = WF;
    http.ShowWaitForm = WF != nullptr;
    http.SetWaitFormText(QStringLiteral("Проверка ресурса: ") + page);
    if (!http.HTTPMethod(QStringLiteral("GET"), page) || http.ResultCode != 200)
        return Fail(QStringLiteral("Не могу получить данные с http-сервера"));
    const QString text = QString::fromUtf8(http.Document);
    const QString noLink = QStringLiteral(
        "Не найдена ссылка на файл FileGUID. Обратитесь в техподдержку или попробуйте закачать файл вручную");
    const int at = text.indexOf(GuidKey);
    if (at < 0)
        return Fail(noLink);
    const int quote = text.indexOf(QLatin1Char('\''), at);
    if (quote < 0)
        return Fail(QStringLiteral("Не найдена закрывающая скобка в файле загрузки после FileGUID. Обратитесь в "
                                   "техподдержку или попробуйте закачать файл вручную"));
    const QString link = text.mid(at, quote - at);
    static const QRegularExpression guid(QStringLiteral("^[A-Za-z0-9-]+$"));
    if (!guid.match(link.mid(GuidKey.size())).hasMatch())
        return Fail(noLink);
    const QString address = base + FilePage + link;
    TzvHTTPSend file;
    file.WaitForm = WF;
    file.ShowWaitForm = WF != nullptr;
    file.SetWaitFormText(QStringLiteral("Чтение файла с: ") + address);
    file.ResultFileName = archive;
    if (!file.HTTPMethod(QStringLiteral("GET"), address) || file.ResultCode != 200 || !QFile::exists(archive)) {
        QString why = file.MethodResultText();
        if (why.isEmpty() && file.ResultCode != 200 && file.ResultCode != 0)
            why = QString::number(file.ResultCode) + QLatin1Char(' ') + file.ResultString;
        return Fail(why.isEmpty() ? QStringLiteral("Не могу получить данные с ресурса ") + address : why);
    }
    return true;
}

} // namespace

TRegistryOwners SplitRegistryOwnerText(const QString &Full)
{
    TRegistryOwners r;
    const QStringList parties = Full.split(QLatin1Char(';'));
    for (int i = 0; i < parties.size(); ++i) {
        QString party = parties[i].trimmed();
        TRegistryParty p;
        const int cut = std::max(party.lastIndexOf(QLatin1Char('-')), party.lastIndexOf(QLatin1Char(',')));
        if (cut >= 0) {
            p.Country = TrimNonLetters(party.mid(cut + 1).trimmed());
            party = party.left(cut);
        }
        QStringList roles;
        p.Name = party.trimmed();
        const int dash = party.indexOf(QLatin1Char('-'));
        if (dash >= 0) {
            for (const QString &item : party.left(dash).trimmed().split(QLatin1Char(',')))
                roles << item.trimmed().toUpper();
            bool named = false;
            for (const QString &item : roles)
                named = named || IsRole(item);
            if (named)
                p.Name = party.mid(dash + 1).trimmed();
            else
                roles.clear();
        }
        const bool none = roles.isEmpty();
        if ((i == 0 && none) || roles.contains(QStringLiteral("ВЛ.")))
            r.Owner = p;
        if ((i == 1 && none) || roles.contains(QStringLiteral("ПР.")))
            r.Producer = p;
        if ((i == 2 && none) || roles.contains(QStringLiteral("УП.")) || roles.contains(QStringLiteral("ПЕРВ.УП.")))
            r.Packer = p;
        if ((i == 3 && none) || roles.contains(QStringLiteral("ВЫП.К.")))
            r.IssuingControl = p;
    }
    if (r.Producer.Name.isEmpty() && !r.Owner.Name.isEmpty())
        r.Producer = r.Owner;
    return r;
}

TRegistryRegCell SplitRegistryRegCell(const QString &Cell)
{
    const QString t = Cell.trimmed();
    TRegistryRegCell r;
    r.DateText = t.left(10).trimmed();
    QString rest = t.mid(10).trimmed();
    if (rest.startsWith(QLatin1Char('(')))
        rest.remove(0, 1);
    if (rest.endsWith(QLatin1Char(')')))
        rest.chop(1);
    rest = rest.trimmed();
    r.OrderNumber = rest.isEmpty() ? QStringLiteral("?-") : rest;
    return r;
}

const QStringList &RegistryImportColumns()
{
    static const QStringList c{ColMNN,      ColName,   ColForm,  ColOwner,    ColPlaceCap, ColPrice,    ColRegNumber,
                               ColRegDate,  ColBarcode, ColATX,  ColPlaceCap, ColPrimary,  ColDateStart};
    return c;
}

QString RegistrySiteBase()
{
    QString base = GetAppIniFile()->ReadString(QStringLiteral("grls"), QStringLiteral("url"), DefaultSiteBase).trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base.isEmpty() ? DefaultSiteBase : base;
}

const QStringList &RegistryStoredColumns()
{
    static const QStringList c = [] {
        QStringList l;
        for (const char *name : StoredColumns)
            l << QString::fromLatin1(name);
        return l;
    }();
    return c;
}

QString RegistryFindSQL() { return FindSQL(); }
QString RegistryInsertSQL() { return InsertSQL(); }

TRegistryRowReader::TRegistryRowReader(TDM *dm, MemDataSet *Rows, const QString &NameSource)
{
    const QMap<QString, int> len = ProducerReestrColumnLengths(dm);
    for (int i = 0; i < ValueCount; ++i)
        FLengths[size_t(i)] = len.value(QString::fromLatin1(StoredColumns[i]).toUpper());
    FName = Rows->FindField(ColName);
    FRegDate = Rows->FindField(ColRegDate);
    FDateStart = Rows->FindField(ColDateStart);
    FOwner = Rows->FindField(ColOwner);
    FPlaceCap = Rows->FindField(ColPlaceCap);
    FRegNumber = Rows->FindField(ColRegNumber);
    FForm = Rows->FindField(ColForm);
    FPrice = Rows->FindField(ColPrice);
    FMNN = Rows->FindField(ColMNN);
    FBarcode = Rows->FindField(ColBarcode);
    FATX = Rows->FindField(ColATX);
    FPrimary = Rows->FindField(ColPrimary);
    FSource = Stored(NameSource, FLengths[StoredSlot("name_source")]);
}

bool TRegistryRowReader::Read(Values &values, bool &EmptyDate) const
{
    const QString name = UpperFirst(Cell(FName).trimmed());
    if (name.isEmpty())
        return false;
    auto length = [this](int slot) { return FLengths[size_t(slot)]; };
    const int nameLength = length(StoredSlot("name"));
    const TRegistryRegCell reg = SplitRegistryRegCell(Cell(FRegDate));
    const Variant dateStart = DateOrNull(Cell(FDateStart));
    Variant regDate = DateOrNull(reg.DateText);
    if (regDate.isNullOrEmpty())
        regDate = dateStart;
    EmptyDate = regDate.isNullOrEmpty();
    const QString full = UpperFirst(Cell(FOwner).trimmed());
    const TRegistryOwners o = SplitRegistryOwnerText(full);
    const double cap = Number(Cell(FPlaceCap));
    values = {
        regDate,
        Stored(reg.OrderNumber, length(StoredSlot("order_number"))),
        Stored(Cell(FRegNumber), length(StoredSlot("reg_number"))),
        Variant(QString(name.left(nameLength > 0 ? nameLength : name.size()).trimmed())),
        Stored(Cell(FForm).trimmed(), length(StoredSlot("form"))),
        Stored(full, length(StoredSlot("name_producer_full"))),
        Stored(o.Producer.Name, length(StoredSlot("name_producer")), true),
        Stored(o.Producer.Country, length(StoredSlot("name_producer_country")), true),
        Stored(o.Owner.Name, length(StoredSlot("name_owner")), true),
        Stored(o.Owner.Country, length(StoredSlot("name_owner_country")), true),
        Stored(o.Packer.Name, length(StoredSlot("name_packer")), true),
        Stored(o.Packer.Country, length(StoredSlot("name_packer_country")), true),
        Stored(o.IssuingControl.Name, length(StoredSlot("name_issuing_control")), true),
        Stored(o.IssuingControl.Country, length(StoredSlot("name_issuing_control_country")), true),
        Variant(Currency::fromDouble(Number(Cell(FPrice)))),
        cap == 0 ? Variant::null() : Variant(qint64(std::llround(cap))),
        Stored(Cell(FMNN), length(StoredSlot("mnn")), true),
        Stored(Cell(FBarcode), length(StoredSlot("barcode"))),
        Stored(Cell(FATX), length(StoredSlot("atx"))),
        FSource,
        Variant::null(),
        Variant(qint64(YesNo(Cell(FPrimary)) ? 1 : 0)),
        dateStart,
    };
    return true;
}

bool ImportRegistryRows(TDM *dm, MemDataSet *Rows, const QString &NameSource, TMyWait *WF, TRegistryImportCounts &Counts)
{
    Counts = {};
    constexpr int kStored = TRegistryRowReader::ValueCount;
    // The sheet's fields, the column lengths and the statements' parameter slots are looked up
    // once; every row then reads and binds through them.
    const TRegistryRowReader reader(dm, Rows, NameSource);
    TRegistryRowReader::Values values;
    QObject owner;
    fb::Transaction *tr = dm->CreateTransaction(&owner, true, false);
    fb::Statement *find = dm->CreateQuery(&owner, tr);
    fb::Statement *insert = dm->CreateQuery(&owner, tr);
    find->SetSQL(FindSQL());
    insert->SetSQL(InsertSQL());
    int findSlot[kStored], insertSlot[kStored];
    for (int i = 0; i < kStored; ++i) {
        findSlot[i] = find->ParamIndex(QString::fromLatin1(StoredColumns[i]));
        insertSlot[i] = insert->ParamIndex(QString::fromLatin1(StoredColumns[i]));
    }
    std::unordered_set<qint64> kept;
    const int total = Rows->RecordCount();
    if (WF) {
        WF->SetProgressBounds(0, total);
        WF->SetProgressBarPos(0);
    }
    auto stopped = [&] {
        if (!WF || !WF->Stopped())
            return false;
        if (tr->Active())
            tr->Rollback();
        CreateHintW(QStringLiteral("Операция загрузки реестра цен остановлена"));
        return true;
    };
    QElapsedTimer tick;
    bool first = true;
    tr->StartTransaction();
    int n = 0;
    try {
        for (Rows->First(); !Rows->Eof(); Rows->Next()) {
            if (first || tick.elapsed() >= 500) {
                first = false;
                tick.start();
                if (WF)
                    WF->SetText(QStringLiteral("Добавлено: ") + QString::number(Counts.Added) + QStringLiteral(" строк"));
                ImportProcessMessages();
            }
            if (stopped())
                return false;
            ++n;
            bool emptyDate = false;
            if (reader.Read(values, emptyDate)) {
                if (emptyDate)
                    ++Counts.EmptyDates;
                for (int i = 0; i < kStored; ++i) {
                    find->SetParam(findSlot[i], values[size_t(i)]);
                    insert->SetParam(insertSlot[i], values[size_t(i)]);
                }
                find->Execute();
                const Variant found = find->Eof() ? Variant::null() : find->Value(0);
                find->Close();
                if (!found.isNullOrEmpty()) {
                    kept.insert(found.toInt64());
                } else {
                    insert->Execute();
                    kept.insert(insert->Value(0).toInt64());
                    insert->Close();
                    ++Counts.Added;
                }
            }
            if (WF)
                WF->IncProgress();
            if (n % 100 == 0) {
                tr->Commit();
                tr->StartTransaction();
            }
        }
        tr->Commit();

        // The deletion pass. A batch's transaction starts with its first deletion, so that a
        // batch of rows that all stay has nothing to commit.
        MemDataSet ids;
        dm->ReadQuery(&ids, QStringLiteral("select id from registry_prices"));
        fb::Statement *del = dm->CreateQuery(&owner, tr);
        del->SetSQL(QStringLiteral("delete from registry_prices where id=:id"));
        const ::Field *idField = ids.Fields(0);
        int row = 0;
        for (ids.First(); !ids.Eof(); ids.Next()) {
            if (WF)
                WF->SetText(QStringLiteral("Удаление старых строк реестра (") + QString::number(Counts.Deleted) +
                            QStringLiteral(" найдено)"));
            const qint64 id = idField->Value().toInt64();
            if (!kept.count(id)) {
                if (!tr->Active())
                    tr->StartTransaction();
                del->SetParam(0, Variant(id));
                del->Execute();
                ++Counts.Deleted;
            }
            if (++row % 100 == 0) {
                if (tr->Active())
                    tr->Commit();
                ImportProcessMessages();
            }
            if (stopped())
                return false;
        }
        if (tr->Active())
            tr->Commit();
    } catch (...) {
        if (tr->Active())
            tr->Rollback();
        throw;
    }
    return true;
}

bool LoadRegistryFromRosminzdrav(bool UseDialog, TMyWait *MainWaitForm)
{
    const QString base = RegistrySiteBase();
    const QString domain = QUrl(base).host();
    bool download = true;
    if (UseDialog) {
        const int answer = GetConfirm(QStringLiteral("Принять свежий файл с сайта ") + domain + QLatin1Char('?'),
                                      QStringLiteral("Из файла"));
        if (answer == 5)
            download = false;
        else if (answer != 1)
            return false;
    }
    std::unique_ptr<QTemporaryDir> work = PrivateFolder();
    QString file;
    bool ownFile = download;
    if (download) {
        file = work->filePath(QStringLiteral("tempfile.zip"));
        if (!Download(base, file, MainWaitForm))
            return false;
    } else {
        CustomIniFile *ini = GetAppIniFile();
        QuerySpec q;
        q.Kind = TQueryKind::OpenFile;
        q.Caption = QStringLiteral("Укажите файл реестра");
        q.Text = ini->ReadString(QStringLiteral("importregistry"), QStringLiteral("dir"), QString());
        q.Filters = QStringList{QStringLiteral("Реестры (xls,zip) (*.XLS *.ZIP *.xls *.zip *.xlsx *.XLSX)")};
        if (!UiPort().Query(q) || q.Text.isEmpty())
            return false;
        file = q.Text;
        ini->WriteString(QStringLiteral("importregistry"), QStringLiteral("dir"), QFileInfo(file).absolutePath());
    }
    std::unique_ptr<TMyWait> own;
    TMyWait *WF = MainWaitForm;
    if (!WF) {
        own = std::make_unique<TMyWait>(QStringLiteral("Идет импорт файла ") + QFileInfo(file).fileName(), nullptr, nullptr, true);
        WF = own.get();
    }
    if (QFileInfo(file).suffix().toUpper() == QStringLiteral("ZIP")) {
        WF->SetAdvancedText(QStringLiteral("Распаковка файла"));
        const QString archiveName = QFileInfo(file).fileName();
        const QString workbook = UnpackWorkbook(file, work->path());
        if (ownFile)
            QFile::remove(file);
        if (workbook.isEmpty())
            return Fail(QStringLiteral("Не найден файл ") + archiveName);
        file = workbook;
        ownFile = true;
        WF->SetText(QStringLiteral("Идет импорт файла ") + QFileInfo(file).fileName());
    }
    if (!QFileInfo::exists(file))
        return Fail(QStringLiteral("Не найден файл ") + file);
    if (!UseDialog) {
        CustomIniFile *ini = GetAppIniFile();
        const QString plain = QFileInfo(file).fileName();
        if (plain == ini->ReadString(QStringLiteral("loadregistry"), QStringLiteral("lastfilename"), QString())) {
            CreateHint(QStringLiteral("Файл ") + file + QStringLiteral(" уже принимался"), QString(), -1, mtCustom);
            return false;
        }
        ini->WriteString(QStringLiteral("loadregistry"), QStringLiteral("lastfilename"), plain);
    }
    WF->SetAdvancedText(QStringLiteral("Чтение файла из Excel"));
    MemDataSet rows, second;
    bool stopped = false;
    if (!ReadRegistrySheet(&rows, file, QStringLiteral("Действующие"), WF, stopped))
        return Fail(QStringLiteral("Не найдена страница с именем \"Действующие\""));
    if (stopped)
        return false;
    bool found = ReadRegistrySheet(&second, file, QStringLiteral("Изменённые"), WF, stopped) ||
                 ReadRegistrySheet(&second, file, QStringLiteral("Измененные"), WF, stopped);
    if (!found && !ReadRegistrySheet(&second, file, QStringLiteral("Архив"), WF, stopped))
        return Fail(QStringLiteral("Не найдена страница с именем \"Архив\""));
    if (stopped)
        return false;
    if (ownFile)
        QFile::remove(file);
    for (const QString &c : RegistryImportColumns())
        if (!rows.FindField(c))
            return Fail(QStringLiteral("Не найдено поле: \"") + c + QLatin1Char('"'));
    AppendSheet(&rows, &second);
    TRegistryImportCounts counts;
    const QString source = QUrl(base).host() + (QUrl(base).port() > 0 ? QLatin1Char(':') + QString::number(QUrl(base).port()) : QString()) + PricePage;
    if (!ImportRegistryRows(DM(), &rows, source, WF, counts))
        return false;
    if (counts.EmptyDates > 0)
        CreateHintW(QStringLiteral("Внимание: принято строк реестра с пустыми датами: ") + QString::number(counts.EmptyDates));
    CreateHintI(QStringLiteral("Файл: ") + QFileInfo(file).fileName() + QStringLiteral("\rДобавлено: ") +
                    QString::number(counts.Added) + QStringLiteral(" строк\rУдалено строк: ") + QString::number(counts.Deleted),
                QString(), 30);
    return true;
}

bool RunLoadRegistryChoice(int Choice, QString &ScriptPath)
{
    const QString off = QStringLiteral("Данная процедура на текущий момент отключена. Обратитесь в техподдержку, если интересует ");
    switch (Choice) {
    case 0: {
        QString path = ScriptPath.trimmed();
        if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
            path = path.mid(1, path.size() - 2);
        ScriptPath = path;
        if (path.isEmpty()) {
            CreateHintW(QStringLiteral("Не указан скрипт импорта"));
            return false;
        }
        try {
            TMyFastScript script;
            script.LoadFromFile(path);
            if (!script.Compile())
                script.RaiseErrorStr();
            script.Execute();
        } catch (const EAbort &) {
        } catch (const Exception &e) {
            CreateHintE(e.message());
        }
        return false;
    }
    case 1:
        CreateHintI(off + QStringLiteral("ручной импорт"));
        return false;
    case 2:
        CreateHintI(off + QStringLiteral("импорт из базы Фармнета"));
        return false;
    case 3:
        CreateHintI(off + QStringLiteral("импорт из базы Медзаказа"));
        return false;
    case 4:
        try {
            TMyWait wait(QStringLiteral("Импорт данных с сайта rosminzdrav"), nullptr, nullptr, true);
            return LoadRegistryFromRosminzdrav(true, &wait);
        } catch (const EAbort &) {
            return false;
        } catch (const Exception &e) {
            CreateHintE(e.message(), QStringLiteral("Ошибка при загрузке реестра цен с сайта rosminzdrav"));
            return false;
        }
    default:
        return false;
    }
}

void AddRegistryImportScripts(ScriptScope &scope)
{
    scope.AddMethod(QStringLiteral("procedure LoadRegistryFromRosminzdrav(UseDialog :boolean = true; MainWaitForm :TMyWait = nil)"),
                    [](QObject *, ClassEntry *, const QString &, CallContext &c) {
                        LoadRegistryFromRosminzdrav(c.Count() > 0 ? c.ArgBoolean(0) : true,
                                                    c.Count() > 1 ? qobject_cast<TMyWait *>(c.ArgObject(1)) : nullptr);
                        return Variant();
                    },
                    QStringLiteral("Peloria"), QStringLiteral("Принять реестр цен с сайта Rosminzdrav"));
}
