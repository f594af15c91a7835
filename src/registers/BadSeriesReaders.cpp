/*
 * Fills a staging table with rejected drug series from one of three sources: two outside Firebird
 * databases or a spreadsheet downloaded from the regulator's site. Each loader first fetches
 * everything, then prepares the table and appends the rows, mapping source columns to the table's
 * fields. The database loaders share one routine; the site loader builds a request, downloads to a
 * temporary folder and splits cells that list several series. The search address, parameter dialog
 * and file loader are process-wide settings that other code installs through setters. The last
 * function offers the loaders and the final import to scripts.
 */
#include "BadSeriesReaders.h"

#include "AppIniFile.h"
#include "BadSeriesImport.h"
#include "Exceptions.h"
#include "FbClient.h"
#include "FbStatement.h"
#include "FibHelpers.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "MoneyText.h"
#include "SpreadsheetLoading.h"
#include "SynapseAdvUnit.h"
#include "zvWaitUnit1.h"
#include "ScriptDBObjects.h"
#include "ScriptRegistry.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

const QString OutsideDBDefaultPassword = QStringLiteral("glorbinax");

namespace {

// Returns a reference so that SetRZNDSearchAddress can replace the value in place.
// BuildRZNDRequest appends "&name=value" pieces directly, so a replacement address must already
// contain the "?".
QString &SearchAddress()
{
    static QString a = QStringLiteral("http://www.roszdravnadzor.gov.ru/services/lssearch?");
    return a;
}

const QString MsgStopped = QStringLiteral("Операция остановлена пользователем");

// Lets a click on the stop button be handled during a long loop; without an application object it
// does nothing. Other event handlers can run here too, in the middle of a load.
void ReaderProcessMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// The statement's rows, every column by its alias (upper-cased).
using OutsideRow = QHash<QString, Variant>;

// Copies the whole result into memory and commits, so the caller can detach before using the rows.
// The aliases become upper-case keys, so lookups must use upper-case names, and two columns with
// the same alias would leave just the later one.
std::vector<OutsideRow> ReadOutside(fb::Database &db, const QString &sql)
{
    fb::Transaction tr(nullptr, &db);
    tr.Params = QStringList{QStringLiteral("read"), QStringLiteral("nowait"), QStringLiteral("read_committed"),
                            QStringLiteral("rec_version")};
    fb::Statement q(nullptr, &tr);
    q.SetSQL(sql);
    q.Execute();
    std::vector<OutsideRow> rows;
    const int n = q.FieldCount();
    while (!q.Eof()) {
        OutsideRow r;
        for (int i = 0; i < n; ++i)
            r.insert(q.Field(i).Alias.toUpper(), q.Value(i));
        rows.push_back(std::move(r));
        q.Next();
    }
    q.Close();
    tr.Commit();
    return rows;
}

// The outside database of Section attached (our own Firebird client; the "Library" key is
// kept but unused). Texts come as UTF8, which the server transliterates from the outside
// database's own character set.
void AttachOutside(fb::Database &db, const TOutsideDBSettings &s)
{
    db.DatabaseName = fib::MakeConnectString(s.Server, s.Port, s.Alias);
    db.UserName = QStringLiteral("sysdba");
    db.Password = s.Password;
    db.CharSet = QStringLiteral("UTF8");
    db.Attach();
}

QString Str(const OutsideRow &r, const char *name) { return r.value(QString::fromLatin1(name)).toString(); }

// Leaves the field of the new row untouched when the source has no value; used for the dates.
void SetIfNotNull(MemDataSet *t, const char *field, const Variant &v)
{
    if (!v.isNullOrEmpty())
        t->FieldByName(QString::fromLatin1(field))->SetValue(v);
}

// Cuts the text to size characters without any notice. For PARAMNAME, joined from several parts,
// the end of the last part is lost first.
void SetText(MemDataSet *t, const char *field, const QString &v, int size)
{
    t->FieldByName(QString::fromLatin1(field))->SetValue(Variant(v.left(size)));
}

// What differs between the two outside databases apart from query and mapping: the ini section,
// the error raised when no alias is set and the text of the wait window.
struct OutsideSource
{
    const char *Section;
    QString NoAlias;
    QString WaitText;
};

// The rows are read and the outside database detached before Table is prepared, so a failed query
// leaves its former content alone. A stop during the copying throws instead, with the rows posted
// so far still in Table. The farmnet flag picks both the query and the field mapping, which must
// agree.
void LoadOutside(MemDataSet *Table, TMyWait *WF, TAppIniFile *Ini, const OutsideSource &src, bool farmnet)
{
    const TOutsideDBSettings s = ReadOutsideDBSettings(QString::fromLatin1(src.Section), Ini);
    if (s.Alias.isEmpty())
        throw Exception(src.NoAlias);
    fb::Database db;
    AttachOutside(db, s);
    QString sql;
    if (farmnet) {
        // Farmnet databases come with two sets of column names, told apart by whether DRUG has a
        // NAME column. The second query renames its columns to those of the first, so one mapping
        // below serves both. The probe row holds a single column, which is why its first entry is
        // the count.
        const std::vector<OutsideRow> probe = ReadOutside(
            db, QStringLiteral("select  count(*)  from RDB$RELATION_FIELDS a  where a.rdb$relation_name = 'DRUG'  and "
                               "a.rdb$field_name = 'NAME' "));
        const bool hasName = !probe.empty() && probe.front().begin().value().toInt() == 1;
        sql = hasName
                  ? QStringLiteral(" select  a.brakid,a.regid,a.letter_num,a.letter_date,a.serial,a.sign,a.sign_add,"
                                   "a.comments,a.inser_date,a.department, d.name,f.name as form_name,fb.name as fabr_name,"
                                   "  fb.name as name_producer from brak a left join registry r on a.regid = r.regid left "
                                   "join drug d on r.drugid = d.drugid left join form f on r.formid = f.formid left join "
                                   "fabr fb  on r.fabrid = fb.fabrid")
                  : QStringLiteral(" select  a.brakid,a.regid,a.letter as letter_num,a.data as letter_date,a.seria as "
                                   "serial,a.sign_ as sign,a.sign_add,a.comments,a.insertdate as inser_date,a.department, "
                                   "d.drug as name,f.form as form_name,fb.fabr as fabr_name,    fb.fabr as name_producer "
                                   "from brak a left join registry r on a.regid = r.regid left join drug d on r.drugid = "
                                   "d.drugid left join form f on r.formid = f.formid left join fabr fb  on r.fabrid = "
                                   "fb.fabrid");
    } else {
        sql = QStringLiteral(" select id,trade_name,fabr_name,series,begin_doc_name,begin_doc_date,foundation,drug_action "
                             " from tbl_brak a order by id");
    }
    if (WF)
        WF->SetText(src.WaitText);
    const std::vector<OutsideRow> rows = ReadOutside(db, sql);
    db.Detach();

    ControlsDisabler off(Table);
    PrepareBadSeriesImportTable(Table);
    if (WF) {
        WF->SetAdvancedText(QStringLiteral("Добавление и изменение записей"));
        WF->SetProgressBounds(0, int(rows.size()));
    }
    int n = 0;
    for (const OutsideRow &r : rows) {
        if (WF)
            WF->SetProgressBarPos(++n);
        Table->Append();
        if (farmnet) {
            // The prefix keeps ids of the two databases apart: id 15 becomes "FN15" here and
            // "MZ15" in the other branch.
            SetText(Table, "CODE", QStringLiteral("FN") + Str(r, "BRAKID"), 50);
            SetText(Table, "NAME", Str(r, "NAME"), 250);
            SetText(Table, "FORM", Str(r, "FORM_NAME"), 100);
            // The outside database keeps producer and country in one text, so it is split before
            // filling the two fields.
            const TProducerCountry pc = SplitProducerCountry(Str(r, "NAME_PRODUCER"));
            SetText(Table, "PRODUCERNAME", pc.Producer, 100);
            SetText(Table, "COUNTRYNAME", pc.Country, 100);
            SetText(Table, "SERIA", Str(r, "SERIAL"), 100);
            SetText(Table, "MESS", Str(r, "LETTER_NUM"), 200);
            SetText(Table, "PARAMNAME",
                    Str(r, "SIGN_ADD") + QStringLiteral(" / ") + Str(r, "SIGN") + QStringLiteral(" / ") + Str(r, "COMMENTS"),
                    100);
            SetIfNotNull(Table, "DATELETTER", r.value(QStringLiteral("LETTER_DATE")));
            SetIfNotNull(Table, "BREAKDATE", r.value(QStringLiteral("INSER_DATE")));
        } else {
            SetText(Table, "CODE", QStringLiteral("MZ") + Str(r, "ID"), 50);
            SetText(Table, "NAME", Str(r, "TRADE_NAME"), 250);
            const TProducerCountry pc = SplitProducerCountry(Str(r, "FABR_NAME"));
            SetText(Table, "PRODUCERNAME", pc.Producer, 100);
            SetText(Table, "COUNTRYNAME", pc.Country, 100);
            SetText(Table, "SERIA", Str(r, "SERIES"), 100);
            SetText(Table, "MESS", Str(r, "BEGIN_DOC_NAME"), 200);
            SetText(Table, "PARAMNAME", Str(r, "FOUNDATION") + QStringLiteral(" / ") + Str(r, "DRUG_ACTION"), 100);
            SetIfNotNull(Table, "DATELETTER", r.value(QStringLiteral("BEGIN_DOC_DATE")));
        }
        Table->Post();
        ReaderProcessMessages();
        // Checked after Post, so a stop never leaves a half-filled row.
        if (WF && WF->Stopped())
            throw Exception(MsgStopped);
    }
}

// The sheet's column of one of the titles (case ignored); null when none.
Field *SheetField(MemDataSet *Sheet, std::initializer_list<const char *> titles)
{
    // Titles are tried in the order given, so an earlier title wins even if a later one stands
    // further left in the sheet. Among columns with the same title the leftmost is taken.
    for (const char *t : titles)
        for (int i = 0; i < Sheet->FieldCount(); ++i)
            if (Sheet->Fields(i)->FieldName().trimmed().compare(QString::fromUtf8(t), Qt::CaseInsensitive) == 0)
                return Sheet->Fields(i);
    return nullptr;
}

// A query value percent-encoded as UTF-8: everything but the unreserved characters, so a "&",
// "#" or "=" typed by the user stays inside its value.
QString QueryValue(const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); }

// Drops the marker and all that follows it, trimming what is left; without the marker the text
// comes back unchanged.
QString CutFrom(const QString &s, const QString &marker)
{
    const int i = s.indexOf(marker);
    return i >= 0 ? s.left(i).trimmed() : s;
}

} // namespace

// Splits at the first slash and trims nothing: "A / B / C" gives "A " and " B / C". Without a
// slash the whole text is the producer and the country is empty.
TProducerCountry SplitProducerCountry(const QString &Text)
{
    const int slash = Text.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return {Text, QString()};
    return {Text.left(slash), Text.mid(slash + 1, 1000)};
}

// A null Ini means the application's own ini file. An empty Alias is not an error here;
// LoadOutside checks it and raises the message of its source.
TOutsideDBSettings ReadOutsideDBSettings(const QString &Section, TAppIniFile *Ini)
{
    CustomIniFile *ini = Ini ? static_cast<CustomIniFile *>(Ini) : GetAppIniFile();
    TOutsideDBSettings s;
    s.Server = ini->ReadString(Section, QStringLiteral("Server"), QString());
    s.Port = ini->ReadString(Section, QStringLiteral("Port"), QString());
    s.Alias = ini->ReadString(Section, QStringLiteral("Alias"), QString());
    s.Library = ini->ReadString(Section, QStringLiteral("Library"), QString());
    s.Password = ini->ReadString(Section, QStringLiteral("Password"), OutsideDBDefaultPassword);
    return s;
}

void LoadBadSeriesFileFromFN(MemDataSet *Table, TMyWait *WF, TAppIniFile *Ini)
{
    LoadOutside(Table, WF, Ini,
                {"Farmnet", QStringLiteral("Не указана рабочая база системы Farmnet\rСмотрите настройки программы"),
                 QStringLiteral("Идет загрузка данных из Фармнет")},
                true);
}

void LoadBadSeriesFileFromMZ(MemDataSet *Table, TMyWait *WF, TAppIniFile *Ini)
{
    LoadOutside(Table, WF, Ini,
                {"MedZakaz", QStringLiteral("Не указана рабочая база системы МедЗаказ\rОбратитесь в техподдержку"),
                 QStringLiteral("Идет загрузка данных из системы МедЗаказ")},
                false);
}

QString RZNDSearchAddress() { return SearchAddress(); }
void SetRZNDSearchAddress(const QString &Address) { SearchAddress() = Address; }

// Only a request with no criterion at all gets today as its end date, so the request carries at
// least one condition. A single filled field, even just the country, leaves the parameters as they
// are.
TRZNDParams CompleteRZNDParams(TRZNDParams p, DateTime Today)
{
    if (p.Letter.isEmpty() && p.DateFrom == 0 && p.DateTo == 0 && p.Name.isEmpty() && p.Seria.isEmpty() &&
        p.Producer.isEmpty() && p.Country.isEmpty())
        p.DateTo = Today;
    return p;
}

// Empty texts and zero dates are left out of the request. For example, the series "A&B" is added
// as "&series=A%26B".
QString BuildRZNDRequest(const TRZNDParams &p)
{
    auto date = [](DateTime d) { return dt::ToQDate(d).toString(QStringLiteral("dd.MM.yyyy")); };
    QString url = RZNDSearchAddress();
    if (!p.Letter.isEmpty())
        url += QStringLiteral("&let_num=") + QueryValue(p.Letter);
    if (p.DateFrom != 0)
        url += QStringLiteral("&let_from=") + date(p.DateFrom);
    if (p.DateTo != 0)
        url += QStringLiteral("&let_to=") + date(p.DateTo);
    if (!p.Seria.isEmpty())
        url += QStringLiteral("&series=") + QueryValue(p.Seria);
    // Name, producer and country all go out under the same key, repeated once for each non-empty
    // value.
    for (const QString &tn : {p.Name, p.Producer, p.Country})
        if (!tn.isEmpty())
            url += QStringLiteral("&tn=") + QueryValue(tn);
    return url + QStringLiteral("&xls=1");
}

// Reduces one item of a series cell to the bare series. "анализ №12 от 3" is upper-cased, loses
// "АНАЛИЗ", is cut at " ОТ " to "№12" and ends as "12". Upper-casing has to come first, since the
// prefixes and markers are compared in upper case.
QString CleanRZNDSeria(const QString &Item)
{
    QString s = Item.trimmed().toUpper();
    if (s.startsWith(QStringLiteral("АН.")))
        s = s.mid(3).trimmed();
    else if (s.startsWith(QStringLiteral("АНАЛИЗ")))
        s = s.mid(6).trimmed();
    // The space in front of each marker keeps the same letters inside a series from being taken
    // for it.
    s = CutFrom(s, QStringLiteral(" ОТ "));
    s = CutFrom(s, QStringLiteral(" ИЗГ."));
    s = CutFrom(s, QStringLiteral(" ИЗГ "));
    // The number sign is removed last because it can come to the front only after the analysis
    // prefix is gone.
    if (s.startsWith(QStringLiteral("№")))
        s = s.mid(1).trimmed();
    return s;
}

// Splits a letter reference into number and date at the first lower-case " от ": "№ 12 от D" gives
// the number "12" and the date text "D". Without that word everything after the leading signs is
// the number, and the date isn't set.
TRZNDLetter SplitRZNDLetter(const QString &Text)
{
    int i = 0;
    while (i < Text.size() && (Text[i] == QLatin1Char(' ') || Text[i] == QChar(0x2116)))
        ++i;
    const QString s = Text.mid(i);
    TRZNDLetter r;
    const int ot = s.indexOf(QStringLiteral(" от "));
    if (ot < 0) {
        r.Number = s;
        return r;
    }
    r.Number = s.left(ot).trimmed();
    // The separator is four characters long, counting both of its spaces.
    const QString dateText = s.mid(ot + 4).trimmed();
    if (!dateText.isEmpty())
        r.Date = StrToDateProtected(dateText, 0);
    return r;
}

// Appends to Table without clearing it; LoadBadSeriesFileFromRZND prepares it beforehand. Series
// and trade name columns are required, and the check comes before any row is added. Returns false
// when the user stopped, keeping the rows already appended.
bool AppendRZNDSheet(MemDataSet *Sheet, MemDataSet *Table, TMyWait *WF)
{
    Field *fSeria = SheetField(Sheet, {"Серия"});
    Field *fName = SheetField(Sheet, {"ТН"});
    if (!fName)
        fName = SheetField(Sheet, {"Торговое наименование"});
    if (!fSeria)
        throw Exception(QStringLiteral("В таблице нет колонки \"Серия\""));
    if (!fName)
        throw Exception(QStringLiteral("В таблице нет колонки \"ТН\" или \"Торговое наименование\""));
    Field *fForm = SheetField(Sheet, {"Упаковка"});
    Field *fProducer = SheetField(Sheet, {"Производитель"});
    Field *fCountry = SheetField(Sheet, {"Страна"});
    Field *fLetter = SheetField(Sheet, {"Информационное письмо"});
    Field *fType = SheetField(Sheet, {"Тип"});
    Field *fStatus = SheetField(Sheet, {"Статус ЛС"});
    // The remaining columns are optional: a missing one reads as an empty text.
    auto text = [](Field *f) { return f ? f->AsString() : QString(); };

    if (WF)
        WF->SetProgressBounds(0, Sheet->RecordCount());
    for (Sheet->First(); !Sheet->Eof(); Sheet->Next()) {
        if (WF)
            WF->IncProgress();
        const QString cell = fSeria->AsString();
        // One sheet row becomes one table row per comma-separated series: "12, 13" gives rows for
        // 12 and 13, both with the full cell in SERIA_ORIGINAL and DUBLICATE set to 1. An empty
        // cell still gives one row, as split keeps empty parts.
        QStringList items = cell.split(QLatin1Char(','));
        const TRZNDLetter letter = SplitRZNDLetter(text(fLetter));
        QString param = text(fType);
        if (!text(fStatus).isEmpty())
            param += QStringLiteral(" / ") + text(fStatus);
        for (const QString &item : items) {
            Table->Append();
            SetText(Table, "NAME", text(fName), 250);
            SetText(Table, "FORM", text(fForm), 100);
            SetText(Table, "PRODUCERNAME", text(fProducer), 100);
            SetText(Table, "COUNTRYNAME", text(fCountry), 100);
            SetText(Table, "MESS", letter.Number, 200);
            // A zero date means none was found in the letter text, so the field is left unset.
            if (letter.Date != 0)
                Table->FieldByName(QStringLiteral("DATELETTER"))->SetValue(Variant::fromDateTime(letter.Date));
            SetText(Table, "PARAMNAME", param, 100);
            // Trimmed again because the cut at 100 characters can end on a space.
            SetText(Table, "SERIA", CleanRZNDSeria(item).left(100).trimmed(), 100);
            SetText(Table, "SERIA_ORIGINAL", cell, 100);
            if (items.size() > 1)
                Table->FieldByName(QStringLiteral("DUBLICATE"))->SetValue(Variant(1));
            Table->Post();
        }
        // Events and the stop are handled once per sheet row, so the series of one cell are never
        // split by a stop.
        ReaderProcessMessages();
        if (WF && WF->Stopped())
            return false;
    }
    return true;
}

// Table is touched only after the download and the reading are over, so an exception before that
// leaves it as it was. If the sheet can't be read without an exception, Table ends up prepared but
// without rows.
void LoadBadSeriesFileFromRZND(MemDataSet *Table, const TRZNDParams &Params, TMyWait *WF)
{
    const QString request = BuildRZNDRequest(CompleteRZNDParams(Params, dt::Date()));
    // Owns the folder and removes it with the downloaded file on leaving the function, also after
    // an exception.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw EInOutError(QStringLiteral("Не удалось создать временную папку: ") + folder.errorString());
    // The folder is limited to the current user; the execute right is needed to open files inside
    // it.
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString file = folder.filePath(QStringLiteral("tmp_rznd.xls"));
    if (WF)
        WF->SetText(QStringLiteral("Идет чтение данных с сайта ") + QUrl(request).host());
    {
        // The inner block destroys the HTTP object before the file is checked and read.
        TzvHTTPSend http;
        http.ResultFileName = file;
        http.WaitForm = WF;
        http.ShowWaitForm = WF != nullptr;
        if (!http.HTTPMethod(QStringLiteral("GET"), request)) {
            // The text reported by the HTTP object is preferred; the general message with the
            // request is used when there is none.
            const QString text = http.MethodResultText();
            throw Exception(text.isEmpty() ? QStringLiteral("Не могу получить данные с ресурса ") + request : text);
        }
    }
    if (!QFile::exists(file))
        throw Exception(QStringLiteral("Файл ") + file + QStringLiteral(" не найден!"));
    MemDataSet sheet;
    const bool read = ReadXLS(&sheet, file, false, true, 0, false, QString(), QString(), WF != nullptr, WF, true);
    ControlsDisabler off(Table);
    PrepareBadSeriesImportTable(Table);
    if (read && !AppendRZNDSheet(&sheet, Table, WF) && WF)
        WF->CheckStopHint();
    Table->First();
}

namespace {

// A static inside the function is created on first use, so a dialog can be installed from anywhere
// in start-up code, whatever the order of initialisation. FileLoader works the same way.
TRZNDParamsDialog &ParamsDialog()
{
    static TRZNDParamsDialog d;
    return d;
}

TLoadBadSeriesFileFn &FileLoader()
{
    static TLoadBadSeriesFileFn f;
    return f;
}

} // namespace

void SetRZNDParamsDialog(TRZNDParamsDialog Dialog) { ParamsDialog() = std::move(Dialog); }
void SetLoadBadSeriesFile(TLoadBadSeriesFileFn Fn) { FileLoader() = std::move(Fn); }

// With FromDialog the parameters are first shown to the user; otherwise they go straight to the
// loader. If no dialog was installed, the call ends with the same exception as a cancelled one.
void LoadBadSeriesFileFromRZNDEx(MemDataSet *Table, bool FromDialog, TRZNDParams Params, TMyWait *WF)
{
    if (FromDialog) {
        CustomIniFile *ini = GetAppIniFile();
        const QString section = QStringLiteral("importbadseriesfromrznd");
        // The remembered start date is used only if the caller passed none.
        if (Params.DateFrom == 0)
            Params.DateFrom = ini->ReadDate(section, QStringLiteral("date_from"), 0);
        if (!ParamsDialog() || !ParamsDialog()(Params))
            throw Exception(QStringLiteral("Отменено пользователем"));
        // Saved once the dialog is accepted and before the download, so the date is remembered
        // even if the load then fails.
        ini->WriteDate(section, QStringLiteral("date_from"), Params.DateFrom);
    }
    // Declared outside the if so that the window lives until the load ends and is closed on an
    // exception too. Without an application object no window is created.
    std::unique_ptr<TMyWait> own;
    if (!WF && QCoreApplication::instance()) {
        own = std::make_unique<TMyWait>(QStringLiteral("Идет чтение данных с сайта"), nullptr, nullptr, true);
        WF = own.get();
    }
    LoadBadSeriesFileFromRZND(Table, Params, WF);
}

// Registers the procedures under Pascal declarations. The argument numbers in each handler are
// positions in its declaration, counted from 0, so reordering a declaration means renumbering its
// handler.
void AddBadSeriesImportScripts(ScriptScope &scope)
{
    const QString cat = QStringLiteral("Peloria");
    scope.AddMethod(
        QStringLiteral("procedure ImportBadSeries(Table :TClientDataSet; DelOld :boolean; CheckDateFromSeria :boolean; var "
                       "AddedCNT :integer; var DeletedCNT :integer; var ErrCNT :integer; WF :tMyWait = nil)"),
        [](QObject *, ClassEntry *, const QString &, CallContext &c) {
            int added = 0, deleted = 0, errors = 0;
            // The destructor writes the counters back to the script's var parameters, arguments 3
            // to 5, even when ImportBadSeries throws, so the script sees the counts reached by
            // then. It holds references, so it must be declared after the three counters.
            struct Back
            {
                CallContext &C;
                int &A, &D, &E;
                ~Back()
                {
                    C.SetArg(3, Variant(A));
                    C.SetArg(4, Variant(D));
                    C.SetArg(5, Variant(E));
                }
            } back{c, added, deleted, errors};
            // The wait form is optional: it is read only if a seventh argument was passed, and an
            // object of another class becomes null through qobject_cast.
            ImportBadSeries(scriptdb::ClientDataSetArg(c, 0), c.ArgBoolean(1), c.ArgBoolean(2), added, deleted, errors,
                            c.Count() > 6 ? qobject_cast<TMyWait *>(c.ArgObject(6)) : nullptr);
            return Variant();
        },
        cat, QStringLiteral("Принять реестр забракованных серий из таблицы, сформированной процедурой импорта реестра"));
    scope.AddMethod(QStringLiteral("procedure LoadBadSeriesFile(Table :TClientDataSet; Grid :TDBGrid)"),
                    [](QObject *, ClassEntry *, const QString &, CallContext &c) {
                        // The procedure is always registered but works only after
                        // SetLoadBadSeriesFile has supplied a loader.
                        if (!FileLoader())
                            throw Exception(QStringLiteral("Импорт из внешнего файла недоступен"));
                        FileLoader()(scriptdb::ClientDataSetArg(c, 0));
                        return Variant();
                    },
                    cat, QStringLiteral("Скачать реестр забракованных серий в предварительную таблицу из файла"));
    scope.AddMethod(QStringLiteral("procedure LoadBadSeriesFileFromFN(Table :TClientDataSet)"),
                    [](QObject *, ClassEntry *, const QString &, CallContext &c) {
                        LoadBadSeriesFileFromFN(scriptdb::ClientDataSetArg(c, 0));
                        return Variant();
                    },
                    cat, QStringLiteral("Скачать реестр забракованных серий в предварительную таблицу из базы Фармнета"));
    scope.AddMethod(QStringLiteral("procedure LoadBadSeriesFileFromMZ(Table :TClientDataSet)"),
                    [](QObject *, ClassEntry *, const QString &, CallContext &c) {
                        LoadBadSeriesFileFromMZ(scriptdb::ClientDataSetArg(c, 0));
                        return Variant();
                    },
                    cat, QStringLiteral("Скачать реестр забракованных серий в предварительную таблицу из базы Медзаказа"));
    scope.AddMethod(
        QStringLiteral("procedure LoadBadSeriesFileFromRZND(Table :TClientDataSet; FromDialog: boolean; pLetter :string = "
                       "''; pDateFrom :TDateTime = 0; pDateTo :TDateTime = 0; pSeria :string = ''; pName :string = ''; "
                       "pProducer :string = ''; pCountry :string = '')"),
        [](QObject *, ClassEntry *, const QString &, CallContext &c) {
            // Series comes before name in the declaration, unlike the order in which the request
            // checks them. The declared defaults are empty texts and zero dates, so a script that
            // passes only the table and false searches up to today.
            TRZNDParams p;
            p.Letter = c.ArgString(2);
            p.DateFrom = c.ArgDateTime(3);
            p.DateTo = c.ArgDateTime(4);
            p.Seria = c.ArgString(5);
            p.Name = c.ArgString(6);
            p.Producer = c.ArgString(7);
            p.Country = c.ArgString(8);
            LoadBadSeriesFileFromRZNDEx(scriptdb::ClientDataSetArg(c, 0), c.ArgBoolean(1), p);
            return Variant();
        },
        cat, QStringLiteral("Скачать реестр забракованных серий в предварительную таблицу с файла Росздравнадзора"));
}
