/*
 * Turns a preliminary in-memory table of rejected series into register rows, optionally prunes the
 * register, and packs and mails an error report. ImportBadSeries walks the table once: a row's
 * SERIA text is split into pieces, a piece may lose a trailing date, the letter is found or
 * inserted, then the series is. Ids found or inserted collect in one set, which DeleteUnlisted
 * later treats as the list of series to spare. The four import statements share one transaction,
 * while the deletion has its own. Failures are written back into the table's rows, so the report
 * has to be made from that same table afterwards.
 */
#include "BadSeriesImport.h"

#include "AppIniFile.h"
#include "DM.h"
#include "Exceptions.h"
#include "FbClient.h"
#include "FbDataSet.h"
#include "FbStatement.h"
#include "MailSendUnit.h"
#include "MemDataSet.h"
#include "MoneyText.h"
#include "zvDB.h"
#include "zvWaitUnit1.h"
#include "zvZIPUnit.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <unordered_set>

// A namespace-scope const has internal linkage by default; the extern declarations in the header
// are what make these two texts visible to other units.
const QString BadSeriesReportSubject = QStringLiteral("Ошибки при приеме забракованных серий в пелорияе");
const QString BadSeriesReportBody = QStringLiteral(
    "Отчет об ошибках при приеме справочника забракованных серий \rЭто письмо отправлено автоматически из программы PELORIA");

namespace {

// One column of the preliminary table. Size is the text length for ftString and 0 for the other
// types. ReadRowValues and ImportBadSeries look the columns up by literal name, so a rename here
// has to be repeated there; the compiler won't notice a mismatch.
struct PrelimField
{
    const char *Name;
    DataType Type;
    int Size;
};

// The preliminary table, in its order.
const PrelimField PrelimFields[] = {
    {"IDPRIMARY", ftAutoInc, 0},     {"CODE", ftString, 50},          {"NAME", ftString, 250},
    {"NAMETHIS", ftString, 250},     {"PRODUCERNAME", ftString, 100}, {"PRODUCERNAMETHIS", ftString, 100},
    {"AGENTNAME", ftString, 100},    {"COUNTRYNAME", ftString, 100},  {"COUNTRYNAMETHIS", ftString, 100},
    {"SERIA", ftString, 100},        {"SERIA_ORIGINAL", ftString, 100}, {"MESS", ftString, 200},
    {"BREAKDATE", ftDate, 0},        {"DATELETTER", ftDate, 0},       {"PARAMNAME", ftString, 100},
    {"NOTOK", ftSmallint, 0},        {"FORM", ftString, 100},         {"ID_GROUP_BS", ftInteger, 0},
    {"REDIR", ftSmallint, 0},        {"POSTNAME", ftString, 100},     {"EXCEPTMESSAGE", ftString, 300},
    {"DUBLICATE", ftSmallint, 0},    {"BARCODE", ftString, 100},
};

const QString MsgNoName = QStringLiteral("Не указано наименование товара");
const QString MsgNoSeria = QStringLiteral("Не указана серия");
const QString MsgNoLetter = QStringLiteral("Не указан номер письма");

// The lookup compares the same cleaned values the insert stores, so a name the database's
// check changes is found again on the next run.
const QString SqlFindSeries = QStringLiteral(
    "select a.id from bad_series a where  a.code is not distinct from :code  and a.id_bad_s_letters = "
    ":id_bad_s_letters and a.name = get_checked_name(:name) and a.seria is not distinct from  :seria and a.form is "
    "not distinct from get_checked_name(:form,0) and a.name_producers is not distinct from "
    "get_checked_name(:name_producers) and a.name_countries is not distinct from get_checked_name(:name_countries) "
    "and name_packer is not distinct from get_checked_name(:name_packer) and name_post is not distinct from "
    "get_checked_name(:name_post) and dateseria is not distinct from :dateseria  and param is not distinct from "
    ":param");
// Takes the same eleven parameter names as SqlFindSeries, which lets BindSeries fill either one. A
// new column has to go into both statements and into BindSeries, or the lookup and the insert stop
// describing the same series. The returned id is read with Value(0) and goes into the set of kept
// series.
const QString SqlInsertSeries = QStringLiteral(
    "insert into bad_series(id_bad_s_letters,code,name,form,name_producers,name_countries,name_packer,name_post,"
    "seria,dateseria,param)  values (:id_bad_s_letters,:code,get_checked_name(:name),get_checked_name(:form,0),"
    "get_checked_name(:name_producers),get_checked_name(:name_countries),get_checked_name(:name_packer),"
    "get_checked_name(:name_post),:seria,:dateseria,:param) returning (id)");
const QString SqlFindLetter = QStringLiteral("select id from bad_s_letters where name = :name");
const QString SqlInsertLetter =
    QStringLiteral("insert into bad_s_letters(name,date_doc,date_reg) values (:name,:date_doc,:date_reg) returning (id)");

// Missing text has to reach the database as null, not as an empty string: the lookup compares
// optional columns with "is not distinct from", which matches null with null but not null with ''.
Variant NullIfEmpty(const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); }

QString Text(MemDataSet *t, const char *field) { return t->FieldByName(QString::fromLatin1(field))->AsString(); }

// Runs between rows, just before Stopped() is polled, so that the wait window can react during the
// loop. Without an application object there is no event loop to serve and the call does nothing.
void ProcessMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// The series statements' values of one preliminary row (all but the letter and the series).
struct RowValues
{
    Variant Code, Name, Form, Producer, Country, Packer, Post, Param;
};

// Reads what the row's pieces have in common, so it runs once per row however many series the row
// lists. The form loses its inner spaces as well, for instance "10 мг" becomes "10мг"; since both
// statements get this value, the lookup sees the form as it was stored.
RowValues ReadRowValues(MemDataSet *t)
{
    RowValues v;
    v.Code = NullIfEmpty(Text(t, "CODE"));
    v.Name = Variant(BadSeriesImportName(Text(t, "NAME")));
    QString form = Text(t, "FORM");
    form.remove(QLatin1Char(' '));
    v.Form = NullIfEmpty(form);
    v.Producer = NullIfEmpty(Text(t, "PRODUCERNAME"));
    v.Country = NullIfEmpty(Text(t, "COUNTRYNAME"));
    v.Packer = NullIfEmpty(Text(t, "AGENTNAME"));
    v.Post = NullIfEmpty(Text(t, "POSTNAME"));
    v.Param = NullIfEmpty(Text(t, "PARAMNAME").trimmed());
    return v;
}

// Used for the lookup and then for the insert with identical arguments; that equality is what lets
// a later run find the inserted row. A piece without a date binds null, so "A1" with a date and
// "A1" without one are two different series.
void BindSeries(fb::Statement *q, qint64 letter, const RowValues &v, const TBadSeriesPiece &p)
{
    q->SetParam(QStringLiteral("id_bad_s_letters"), Variant(letter));
    q->SetParam(QStringLiteral("code"), v.Code);
    q->SetParam(QStringLiteral("name"), v.Name);
    q->SetParam(QStringLiteral("form"), v.Form);
    q->SetParam(QStringLiteral("name_producers"), v.Producer);
    q->SetParam(QStringLiteral("name_countries"), v.Country);
    q->SetParam(QStringLiteral("name_packer"), v.Packer);
    q->SetParam(QStringLiteral("name_post"), v.Post);
    q->SetParam(QStringLiteral("seria"), Variant(p.Seria));
    q->SetParam(QStringLiteral("dateseria"), p.HasDate ? Variant::fromDateTime(p.Date) : Variant::null());
    q->SetParam(QStringLiteral("param"), v.Param);
}

// A single value of a select (Null when no row), the cursor closed again.
Variant FirstValue(fb::Statement *q)
{
    q->Execute();
    Variant v = q->Eof() ? Variant::null() : q->Value(0);
    q->Close();
    return v;
}

// The letter of the number: found, or inserted with its date and today as registration date.
qint64 LetterID(fb::Statement *find, fb::Statement *insert, const QString &mess, const Variant &dateLetter,
                DateTime today)
{
    // The number alone identifies a letter. The date is used only when inserting, so a letter that
    // already exists keeps its stored date even if the row carries another one.
    find->SetParam(QStringLiteral("name"), Variant(mess));
    const Variant found = FirstValue(find);
    if (!found.isNullOrEmpty())
        return found.toInt64();
    insert->SetParam(QStringLiteral("name"), Variant(mess));
    insert->SetParam(QStringLiteral("date_doc"), dateLetter.isNullOrEmpty() ? Variant::null() : dateLetter);
    insert->SetParam(QStringLiteral("date_reg"), Variant::fromDateTime(today));
    insert->Execute();
    return insert->Value(0).toInt64();
}

void CommitIfActive(fb::Transaction *tr)
{
    if (tr->Active())
        tr->Commit();
}

// Replace mode: every series of the register that is not in Keep is deleted, in a transaction
// of its own that is committed also when an error interrupts it.
int DeleteUnlisted(const std::unordered_set<qint64> &Keep, TMyWait *WF)
{
    TDM *dm = DM();
    QObject owner;
    fb::FbDataSet *ids = dm->CreateDataSet(&owner, false, false);
    ids->SetSQL(QStringLiteral("select id from bad_series"));
    fb::Transaction *trDel = dm->CreateTransaction(&owner, true, false);
    fb::Statement *del = dm->CreateQuery(&owner, trDel);
    del->SetSQL(QStringLiteral("delete from bad_series where id = :id"));
    ids->Open();
    // The ids are copied to memory first, so the reading cursor is closed before the first delete,
    // and the record count for the progress bar is known.
    MemDataSet all;
    all.GetFieldDefs().Add(QStringLiteral("ID"), ftLargeint);
    all.CreateDataSet();
    for (ids->First(); !ids->Eof(); ids->Next()) {
        all.Append();
        all.Fields(0)->SetValue(ids->Fields(0)->Value());
        all.Post();
    }
    ids->Close();
    if (WF) {
        WF->SetText(QStringLiteral("Удаление старых данных "));
        WF->SetProgressBounds(0, all.RecordCount());
        WF->SetProgressBarPos(0);
    }
    int deleted = 0;
    trDel->StartTransaction();
    try {
        for (all.First(); !all.Eof(); all.Next()) {
            const qint64 id = all.Fields(0)->Value().toInt64();
            // Keep holds ids, not names, so a series the import merely found is spared just like
            // one it inserted.
            if (!Keep.count(id)) {
                del->SetParam(QStringLiteral("id"), Variant(id));
                del->Execute();
                ++deleted;
            }
            if (WF)
                WF->IncProgress();
        }
    } catch (...) {
        CommitIfActive(trDel);
        throw;
    }
    CommitIfActive(trDel);
    return deleted;
}

} // namespace

void PrepareBadSeriesImportTable(MemDataSet *Table)
{
    // The old data and fields have to go before the definitions are replaced; CreateDataSet then
    // builds the new structure from PrelimFields.
    Table->Close();
    Table->SetFiltered(false);
    Table->ClearFields();
    Table->GetFieldDefs().Clear();
    for (const PrelimField &f : PrelimFields)
        Table->GetFieldDefs().Add(QString::fromLatin1(f.Name), f.Type, f.Size);
    Table->CreateDataSet();
}

QStringList SplitBadSeriesText(const QString &Text)
{
    QStringList out;
    QString cur;
    // Ends the current piece. It runs at each separator and once more after the loop, because the
    // last piece has no separator behind it. Pieces that trim to nothing are dropped: "A1, A2;;B3"
    // gives "A1", "A2", "B3". A space doesn't separate, so "A1 от 01.02.23" stays in one piece for
    // CutBadSeriesDate.
    auto flush = [&] {
        const QString p = cur.trimmed();
        if (!p.isEmpty())
            out << p;
        cur.clear();
    };
    for (const QChar c : Text.trimmed()) {
        if (c == QLatin1Char(';') || c == QLatin1Char(',') || c == QLatin1Char('\r') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\t'))
            flush();
        else
            cur += c;
    }
    flush();
    return out;
}

TBadSeriesPiece CutBadSeriesDate(const QString &Piece, bool CheckDateFromSeria)
{
    TBadSeriesPiece r;
    r.Seria = Piece.trimmed();
    if (!CheckDateFromSeria)
        return r;
    QString dateText;
    // The search is done on an upper-case copy, so any letter case of the word matches, while the
    // parts are cut from the original text. The pattern is four characters long with its spaces:
    // in "A1 от 01.02.23" it is found at 2, the date starts at 6 and the series is the first 2
    // characters. This form is tried before the brackets.
    const int ot = Piece.toUpper().indexOf(QStringLiteral(" ОТ "));
    if (ot >= 0) {
        dateText = Piece.mid(ot + 4).trimmed();
        r.Seria = Piece.left(ot).trimmed();
    } else {
        const int open = Piece.indexOf(QLatin1Char('('));
        // The closing bracket must be the last character; "A1(x)B" stays whole. For "A1(01.02.23)"
        // the size is 12 and open is 2, so 12 - 2 - 2 = 8 characters are taken from position 3.
        if (open >= 0 && Piece.endsWith(QLatin1Char(')'))) {
            dateText = Piece.mid(open + 1, Piece.size() - open - 2).trimmed();
            r.Seria = Piece.left(open).trimmed();
        } else {
            return r;
        }
    }
    const DateTime d = StrToDateProtected(dateText, 0);
    // 0 is the fallback passed to the conversion and means that no date was recognised. Seria has
    // already been shortened by then, so the unreadable tail is not put back.
    if (d != 0) {
        r.Date = d;
        r.HasDate = true;
    }
    return r;
}

QString BadSeriesImportName(const QString &Name)
{
    QString s = Name;
    // The sign goes first and the trim follows, so the space left in front of it disappears too:
    // "Name ®" becomes "Name".
    s.remove(QChar(0x00AE));
    return s.trimmed();
}

void ImportBadSeries(MemDataSet *Table, bool DelOld, bool CheckDateFromSeria, int &AddedCNT, int &DeletedCNT,
                     int &ErrCNT, TMyWait *WF, std::function<DateTime()> Today)
{
    AddedCNT = 0;
    DeletedCNT = 0;
    ErrCNT = 0;
    if (!Table || !Table->Active())
        throw Exception(QStringLiteral("Таблица не открыта"));
    ControlsDisabler off(Table); // on again at every end
    // Taken once, so every letter inserted in this run gets the same registration date even if the
    // run passes midnight.
    const DateTime today = Today ? Today() : dt::Date();

    std::unordered_set<qint64> kept;
    if (WF) {
        WF->SetText(QStringLiteral("Закачка новых данных"));
        WF->SaveText();
        WF->SetText(QStringLiteral("Генерация таблицы кодов"));
        WF->RestoreText();
    }

    Table->First();
    const int count = Table->RecordCount();
    TDM *dm = DM();
    if (!dm)
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    QObject owner;
    fb::Transaction *tr = dm->CreateTransaction(&owner, true, false);
    fb::Statement *findSeries = dm->CreateQuery(&owner, tr);
    fb::Statement *insertSeries = dm->CreateQuery(&owner, tr);
    fb::Statement *findLetter = dm->CreateQuery(&owner, tr);
    fb::Statement *insertLetter = dm->CreateQuery(&owner, tr);
    findSeries->SetSQL(SqlFindSeries);
    insertSeries->SetSQL(SqlInsertSeries);
    findLetter->SetSQL(SqlFindLetter);
    insertLetter->SetSQL(SqlInsertLetter);

    try {
        int rowNo = 0;
        while (!Table->Eof()) {
            ++rowNo;
            // Progress is a percentage: row 50 of 200 gives 25. The test of count keeps the
            // division from meeting zero.
            if (WF && count > 0)
                WF->SetProgressBarPos(rowNo * 100 / count);
            // The commit comes before the row is handled, so the first batch is rows 1 to 99 and
            // the next 100 to 199.
            if (rowNo % 100 == 0)
                CommitIfActive(tr);
            // Both the batch commit and the commit after a failed series leave the transaction
            // inactive, so it is checked again for each row.
            if (!tr->Active())
                tr->StartTransaction();

            QString error;
            bool failed = false;
            const QString seriaText = Text(Table, "SERIA");
            const QString mess = Text(Table, "MESS");
            if (Text(Table, "NAME").isEmpty())
                error = MsgNoName;
            else if (seriaText.isEmpty())
                error = MsgNoSeria;
            else if (mess.isEmpty())
                error = MsgNoLetter;
            failed = !error.isEmpty();

            if (!failed) {
                const RowValues values = ReadRowValues(Table);
                const Variant dateLetter = Table->FieldByName(QStringLiteral("DATELETTER"))->Value();
                for (const QString &piece : SplitBadSeriesText(seriaText)) {
                    // This call stands outside the inner try on purpose of scope: its error
                    // reaches the outer handler and ends the run, whereas a series error only
                    // marks the row.
                    const qint64 letter = LetterID(findLetter, insertLetter, mess, dateLetter, today);
                    const TBadSeriesPiece p = CutBadSeriesDate(piece, CheckDateFromSeria);
                    // A piece such as "(01.02.23)" consists of a date alone and leaves no series
                    // to store.
                    if (p.Seria.isEmpty())
                        continue;
                    try {
                        BindSeries(findSeries, letter, values, p);
                        const Variant found = FirstValue(findSeries);
                        if (!found.isNullOrEmpty()) {
                            kept.insert(found.toInt64());
                        } else {
                            ++AddedCNT;
                            BindSeries(insertSeries, letter, values, p);
                            insertSeries->Execute();
                            kept.insert(insertSeries->Value(0).toInt64());
                        }
                    } catch (const EAbort &) {
                        // An abort must not become a row message; it passes to the outer handler,
                        // which commits and lets it out.
                        throw;
                    } catch (const std::exception &e) {
                        error = QString::fromUtf8(e.what());
                        if (auto *ex = dynamic_cast<const Exception *>(&e))
                            error = ex->message();
                        failed = true;
                        // FirstValue closes the cursor only when nothing throws, so an error on
                        // the way can leave it open. The commit after it keeps the work done
                        // before the failure.
                        findSeries->Close();
                        CommitIfActive(tr);
                    }
                }
            }
            if (failed) {
                // Counted per row, not per piece: a row with three failing series adds 1.
                ++ErrCNT;
                Table->Edit();
                Table->FieldByName(QStringLiteral("NOTOK"))->SetValue(Variant(1));
                // 300 is the size of EXCEPTMESSAGE in PrelimFields; the two have to change
                // together.
                Table->FieldByName(QStringLiteral("EXCEPTMESSAGE"))->SetValue(Variant(error.left(300)));
                Table->Post();
            }
            ProcessMessages();
            if (WF && WF->Stopped()) {
                CommitIfActive(tr);
                // Leaves before the deletion below, because the kept set covers only the rows
                // reached so far and the series of the rest would look unlisted.
                return;
            }
            Table->Next();
        }
    } catch (...) {
        CommitIfActive(tr);
        throw;
    }
    CommitIfActive(tr);

    // A failed row names no series: deleting after it would drop series its source still lists.
    if (DelOld && ErrCNT == 0)
        DeletedCNT = DeleteUnlisted(kept, WF);
}

TBadSeriesReportFiles WriteBadSeriesReport(MemDataSet *Table, TMyWait *WF)
{
    TBadSeriesReportFiles r;
    // The temporary folder is deleted with the last copy of this pointer, so the caller has to
    // hold the result until the archive has been mailed.
    r.Folder = std::make_shared<QTemporaryDir>();
    if (!r.Folder->isValid())
        throw EInOutError(QStringLiteral("Не удалось создать временную папку: ") + r.Folder->errorString());
    QFile::setPermissions(r.Folder->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    r.CsvFile = r.Folder->filePath(QStringLiteral("report_bad_series.csv"));
    r.ZipFile = r.Folder->filePath(QStringLiteral("report_bad_series.zip"));
    SaveDatasetToTxt(r.CsvFile, Table, nullptr, false, QStringLiteral(";"), false, WF);
    // Packs the CSV from disk, so it has to follow the export. The name is given relative to the
    // folder, which is passed separately.
    ZipFilesToFile(r.ZipFile, QStringLiteral("report_bad_series.csv"), r.Folder->path(), false);
    return r;
}

void SendBadSeriesReport(const QString &AttachFile, const QString &Address, CustomIniFile *Ini)
{
    TEmailSender sender;
    sender.SetIni(Ini ? Ini : GetAppIniFile());
    const bool dial = sender.RASNeedConnect;
    // Hangs up on every way out, including a failed dial or a failed send, because the guard
    // exists before RASConnect is called. It is declared after sender and is therefore destroyed
    // while sender still lives. Errors are swallowed since an exception leaving a destructor would
    // end the program, and the mail error has to reach the caller.
    struct HangUp
    {
        TEmailSender &S;
        ~HangUp()
        {
            try {
                S.RASDisconnect();
            } catch (...) {
            }
        }
    } hangUp{sender};
    if (dial)
        sender.RASConnect(sender.RasConnectionName);
    sender.Subject = BadSeriesReportSubject;
    sender.Body = BadSeriesReportBody;
    sender.AttachFile = AttachFile;
    sender.Address = Address;
    sender.SendMail();
}
