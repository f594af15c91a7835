// One stored notice: the header checks, the item stage and the result on the journal row;
// and the batch run over the incoming journal.
#include "MDLPIncomingNotices.h"

#include "DMQueries.h"
#include "MyDBIniFile.h"
#include "LogFileUnit.h"
#include "MDLPExchangeRunParts.h"
#include "MDLPOrgData.h"
#include "MDLPUtilsUnit.h"
#include "MoneyText.h"
#include "UibHelpers.h"
#include "TickStamp.h"
#include "WorkScope.h"
#include "zvShowHintUnit.h"
#include "zvXMLUtils.h"

#include <QDomDocument>
#include <optional>

namespace {

const QString kCRLF = QStringLiteral("\r\n");
constexpr qint64 kRunLogSize = 10000000;

// Values are passed as a plain list, so they must follow the order of the placeholders: the
// result, then the row ID. The text is set to null so that a reason stored by an earlier failed
// pass does not stay beside a successful result.
const QString kDone = QStringLiteral("update mdlp_income_docs set regdt_processed = current_timestamp,result_processed = "
                                     ":result_processed,result_processed_txt = null where id = :doc_id");
// Expects three values in this order: result, reason, row ID. A failure also fills
// regdt_processed, so the row leaves the unprocessed set and comes back only through the retry
// clause or a run with AllDocs.
const QString kFailed = QStringLiteral("update mdlp_income_docs set regdt_processed = current_timestamp,result_processed = "
                                       ":result_processed,result_processed_txt = :result_processed_txt where id = :doc_id");

// The header of one notice read against its journal row; every fault raises Except1 with its text.
class NoticeHeader
{
public:
    NoticeHeader(const QDomElement &root, const QString &body, const QString &doc) : FRoot(root), FB(body), FDoc(doc) {}

    // Paths are passed with a leading ";" and joined to the body's name, so ";doc_num" in a 602
    // notice is looked up from the root as "receive_order_notification;doc_num". The element
    // returned is never null, which lets callers read its text directly.
    QDomElement Need(const QString &path) const
    {
        const QDomElement e = XMLFindPath(FRoot, FB + path);
        if (e.isNull())
            throw Except1(QStringLiteral("Не найден элемент ") + FB + path + kCRLF + FDoc);
        return e;
    }
    // The flag changes only the exception class for an empty number, not its text. The class
    // matters because ParseIncomeDoc writes a reason to the journal row only for what its Except1
    // handler catches.
    QString Number(bool mdlpError) const
    {
        const QString n = Need(QStringLiteral(";doc_num")).text().trimmed();
        if (n.isEmpty()) {
            const QString text = QStringLiteral("Пустой номер накладной (") + FB + QStringLiteral(";doc_num)") + kCRLF + FDoc;
            if (mdlpError)
                throw EMDLP(text);
            throw Except1(text);
        }
        return n;
    }
    DateTime Date() const
    {
        // A parsed value of 0 counts as no date, so it raises here and does not travel on as a
        // real date in the matching.
        const DateTime d = StrToDateProtected(Need(QStringLiteral(";doc_date")).text().trimmed());
        if (d == 0)
            throw Except1(QStringLiteral("Пустая дата накладной (") + FB + QStringLiteral(";doc_date)") + kCRLF + FDoc);
        return d;
    }
    DateTime OperDate() const
    {
        const DateTime d = StrToDateTimeProtected(Need(QStringLiteral(";operation_date")).text().trimmed());
        if (d == 0)
            throw Except1(QStringLiteral("Пустая дата-время в operation_date") + kCRLF + FDoc);
        return d;
    }
    void Sender(const QString &expected) const
    {
        if (Need(QStringLiteral(";subject_id")).text().trimmed() != expected)
            throw Except1(QStringLiteral("Адрес отправителя  не совпадает с адресом, указанном в содержимом документа (") + FB
                          + QStringLiteral(";subject_id)") + kCRLF + FDoc);
    }
    // The path is a parameter because each type names our side differently: receiver_id in 601 and
    // 612, shipper_id in 602, counterparty_id in 607.
    void Receiver(const QString &path, const QString &expected) const
    {
        if (Need(path).text().trimmed() != expected)
            throw Except1(QStringLiteral("Адрес получателя не совпадает с адресом, указанном в содержимом документа (") + FB
                          + path + QLatin1Char(')') + kCRLF + FDoc);
    }

private:
    QDomElement FRoot;
    QString FB, FDoc;
};

// The result on the journal row, in a write transaction of its own (with the run's statement
// when in a run; in the run's shared transaction when it has one).
void markNotice(fb::Database *db, const QString &sql, const fb::VarArr &params)
{
    // There are three routes: outside a run the statement goes straight to the database, within a
    // group it joins the shared transaction, and otherwise it gets a transaction of its own.
    TMDLPRunStatements *run = TMDLPRunStatements::Current();
    if (!run) {
        uib::UIBExecSQL(sql, params, db);
        return;
    }
    if (run->Shared) {
        // No commit here: NoticeGroup owns this transaction and commits it for the whole group, so
        // ending it here would break the other notices' work.
        run->Set.Value(run->Shared, sql, params);
        return;
    }
    fb::WorkScope scope(db, true);
    run->Set.Value(scope.transaction(), sql, params);
    scope.Commit();
}

// The checks and the item stage; raises Except1 for a faulty notice. A notice whose every
// position matched is marked done (journal row ID) in the items' transaction.
void processNotice(TMDLPNoticeInput in, qint64 ID)
{
    const QString type = in.DocType;
    const QString doc = in.Text;
    // ParseIncomeDoc has already trimmed the text, so a document of blanks alone ends here as
    // well.
    if (doc.isEmpty())
        throw Except1(QStringLiteral("Пустой документ"));
    // The four accepted types fall into three header layouts: 601 and 612 share one, while 602 and
    // 607 have their own. Any other type is refused before the text is parsed.
    const bool supplier = type == QLatin1String("601") || type == QLatin1String("612");
    if (!supplier && type != QLatin1String("602") && type != QLatin1String("607"))
        throw Except1(QStringLiteral("Неизвестный тип документа: ") + type);
    QDomDocument xml;
    QString error;
    if (!XMLLoadText(xml, doc, &error))
        throw Except1(error + kCRLF + (supplier ? QStringLiteral("текст: ") : QStringLiteral("строка: ")) + doc);
    const QDomElement root = xml.documentElement();
    QString B;
    QDomElement body;
    if (supplier) {
        // The notice's body is the root's first element, whatever its name.
        body = root.firstChildElement();
        // With no child element there is no body name to report, so the root's name is used for
        // the message; the null check below then raises.
        B = body.isNull() ? XMLLocalName(root) : XMLLocalName(body);
    } else {
        B = type == QLatin1String("602") ? QStringLiteral("receive_order_notification") : QStringLiteral("accept_notification");
        body = XMLFindPath(root, B);
    }
    if (body.isNull())
        throw Except1(QStringLiteral("Не найден элемент ") + B + kCRLF + doc);
    // The type on the journal row chose the branch above, so the document must carry the same one
    // in action_id. For 601 and 612 this is also the only check on what the body is, as its name
    // is not compared.
    if (body.attribute(QStringLiteral("action_id")).trimmed() != type)
        throw Except1(QStringLiteral("Тип документа не совпадает с типом, указанным в его содержимом"));
    const NoticeHeader h(root, B, doc);
    if (supplier) {
        in.DocNum = h.Number(false);
        in.DocDate = h.Date();
        h.Sender(in.Sender);
        h.Receiver(QStringLiteral(";receiver_id"), in.Receiver);
        in.OperDT = h.OperDate();
    } else if (type == QLatin1String("602")) {
        // In a 602 notice the buyer is the sender and we are the shipper, hence shipper_id is
        // compared with the row's receiver.
        in.DocNum = h.Number(true);
        in.DocDate = h.Date();
        in.OperDT = h.OperDate();
        h.Sender(in.Sender);
        h.Receiver(QStringLiteral(";shipper_id"), in.Receiver);
        in.ReceiveType = h.Need(QStringLiteral(";receive_type")).text().trimmed();
        if (in.ReceiveType.isEmpty())
            throw Except1(QStringLiteral("Пустой параметр ") + B + QStringLiteral(";receive_type") + kCRLF + doc);
    } else {
        // This branch reads no number or date, so DocNum stays empty and DocDate stays 0 for a 607
        // notice.
        h.Sender(in.Sender);
        h.Receiver(QStringLiteral(";counterparty_id"), in.Receiver);
        in.OperDT = h.OperDate();
    }
    // The element only refers to the tree held by xml, so xml must stay alive until the matcher
    // has finished.
    in.Details = h.Need(QStringLiteral(";order_details"));
    TMDLPNoticeMatcher matcher(in);
    // The callback runs after the last item, when both counters are final. Writing through exec
    // puts the done mark in the items' transaction, so the row cannot say done while its marks are
    // lost.
    matcher.Run([&](const TMDLPNoticeMatcher::TStatementRunner &exec) {
        if (matcher.Matched >= matcher.Positions)
            exec(kDone, {Variant(1), Variant(ID)});
    });
    // With 5 positions and 4 matched, the callback wrote nothing and this raises, so
    // ParseIncomeDoc stores result 2 with the unmatched codes. The four matched items are kept.
    if (matcher.Matched < matcher.Positions) {
        QString text = QStringLiteral("Не все позиции обработаны");
        if (!matcher.Unmatched.isEmpty())
            text += QStringLiteral(": ") + matcher.Unmatched.join(QStringLiteral(", "));
        throw Except1(text);
    }
}

// The notices of a run share a write transaction committed every 50 notices (or two seconds of
// work): each notice keeps its own promises inside it (an item whole or not at all, the result on
// its row). A stop or an error leaving the run commits the notices processed before it.
class NoticeGroup
{
public:
    explicit NoticeGroup(TMDLPRunStatements &run) : FRun(run) {}
    // Clears the pointer before the member scope is destroyed, so the run's statements never point
    // to a transaction that is gone.
    ~NoticeGroup() { FRun.Shared = nullptr; }
    NoticeGroup(const NoticeGroup &) = delete;
    NoticeGroup &operator=(const NoticeGroup &) = delete;

    void Open()
    {
        // Called before every notice, but it starts a transaction only when the previous group has
        // been committed.
        if (FWork)
            return;
        FWork.emplace(MDLPCallingThreadDatabase(), true);
        FRun.Shared = FWork->transaction();
        FStarted = GetTickCount64();
        FCount = 0;
    }
    void Done()
    {
        // Either limit closes the group: the 50th notice does, and so does the 12th if 2000 ms
        // have passed since Open. The time is looked at only between notices, so one long notice
        // can exceed it.
        if (++FCount >= 50 || GetTickCount64() - FStarted >= 2000)
            Commit();
    }
    void Commit()
    {
        if (!FWork)
            return;
        // Detached first, so nothing can pick up the transaction while it is being ended. FWork is
        // reset only after a successful commit, which leaves Keep something to retry if the commit
        // throws.
        FRun.Shared = nullptr;
        FWork->Commit();
        FWork.reset();
    }
    // Meant for a catch block: a commit that fails here is swallowed and the scope dropped, so the
    // caller can rethrow the error that ended the run.
    void Keep() noexcept
    {
        try {
            Commit();
        } catch (...) {
            FRun.Shared = nullptr;
            FWork.reset();
        }
    }

private:
    TMDLPRunStatements &FRun;
    std::optional<fb::WorkScope> FWork;
    qint64 FStarted = 0;
    int FCount = 0;
};

} // namespace

int ParseIncomeDoc(qint64 ID)
{
    fb::Database *db = MDLPCallingThreadDatabase();
    // Read outside the try block, so a failure to load the row reaches the caller and is not
    // recorded as a faulty notice.
    const TMDLPRecord row = MDLPJournalRow(false, ID);
    TMDLPNoticeInput in;
    in.DocType = row.Text("DOC_TYPE").trimmed();
    in.Sender = row.Text("SENDER");
    in.Receiver = row.Text("RECEIVER");
    in.IDOrgs = row.ID("ID_ORGS");
    in.DocumentID = row.Text("DOCUMENT_ID");
    in.RequestID = row.Text("REQUEST_ID");
    in.DateMDLP = row["DATE_MDLP"].isNullOrEmpty() ? 0 : row["DATE_MDLP"].toDateTime();
    in.Text = row.Text("DOCUMENT_DATA").trimmed();
    try {
        processNotice(in, ID);
    } catch (const Except1 &e) {
        // Only content faults arrive here. Other errors pass through with no result written, so a
        // row not processed before stays eligible for the next run.
        markNotice(db, kFailed, {Variant(2), Variant(e.message()), Variant(ID)});
        return 2;
    }
    // Nothing is written at this point because processNotice has already set the done mark
    // together with the items.
    return 1;
}

void ParseIncomeDocs(bool AllDocs, TMyWait *Wait, DateTime DateStart, qint64 IDOrg, int &Total, int &Errors, int &Done)
{
    // Reset before the lock is taken, so the caller gets zeros even when the run cannot start.
    Total = Errors = Done = 0;
    MDLPWithRunPrefix(QStringLiteral("Ошибка в MDLPParseIncomeDocs: "), [&] {
        TMDLPRunLock lock(QStringLiteral("ParseIncomeDocs"));
        TLogFile log(QStringLiteral("ParseIncomeDocs"), false, kRunLogSize);
        log.AddStr(QStringLiteral("ID_ORG=") + QString::number(IDOrg));
        try {
            MDLPSetAdvancedText(Wait, QStringLiteral("Обработка входящих документов"));
            MDLPPollStop(Wait);
            fb::VarArr params;
            QString state;
            if (!AllDocs) {
                const int days = DMIni()->MDLPAutoParse601Days();
                QString retry;
                // A setting below 1 switches the retry off. With 3, failed 601 and 612 notices
                // created within the last three days are taken again; failed 602 and 607 notices
                // are not.
                if (days >= 1) {
                    retry = QStringLiteral(" or regdt_processed is not null and result_processed=2 and doc_type in "
                                           "('601','612') and regdt_created>=:min_dt_created");
                    // Must be added before MDLPSelectionTail receives the same list, since this
                    // placeholder comes earlier in the statement than the tail.
                    params.push_back(Variant::fromDateTime(dt::Now() - days));
                }
                // The brackets keep the "or" of the retry clause from escaping the conditions
                // joined by "and" around it.
                state = QStringLiteral(" and (regdt_processed is null") + retry + QLatin1Char(')');
            }
            const QString sql = QStringLiteral("select ID,DOCUMENT_ID from mdlp_income_docs where doc_type in "
                                               "('601','602','607','612') and document_data is not null ")
                                + state + QStringLiteral(" and document_id is not null and date_mdlp is not null")
                                + QStringLiteral(" and regdt_ignore is null") + MDLPSelectionTail(IDOrg, DateStart, params);
            std::vector<fb::VarArr> rows;
            // The whole list is read before the first notice is processed, so results written
            // during the run cannot change which rows it visits.
            fb::RunOnDatabase(MDLPCallingThreadDatabase(), false, [&](fb::Transaction *tr) {
                fb::StatementSet set;
                rows = set.Rows(tr, sql, params);
                set.clear();
            });
            const int count = int(rows.size());
            TMDLPProgressClock clock;
            TMDLPRunStatements statements;
            // Declared after statements so that it is destroyed first; its destructor still writes
            // to that object.
            NoticeGroup group(statements);
            try {
                for (const fb::VarArr &r : rows) {
                    group.Open();
                    // Stands outside the inner try, so a stop goes to the outer handler, where
                    // Keep commits the notices already processed.
                    MDLPPollStop(Wait);
                    const QString id = QString::number(r[0].toInt64());
                    const QString head = QStringLiteral("ID=") + id + QStringLiteral(",DOCUMENT_ID=") + r[1].toString();
                    ++Total;
                    try {
                        const int result = ParseIncomeDoc(r[0].toInt64());
                        QString word = QStringLiteral("пропущено");
                        if (result == 1) {
                            ++Done;
                            word = QStringLiteral("успешно");
                        } else if (result == 2) {
                            ++Errors;
                            word = QStringLiteral("ошибка");
                        }
                        log.AddStr(head + QStringLiteral(": выполнено с результатом: ") + QString::number(result)
                                   + QStringLiteral(": ") + word);
                    } catch (EAbort &) {
                        throw;
                    } catch (const Exception &e) {
                        // An unexpected error is shown, logged and counted, and the loop goes on
                        // to the next notice.
                        CreateHintE(e.message(), QStringLiteral("Ошибка при обработке документа с ID = ") + id
                                                     + QStringLiteral(",DOCUMENT_ID=") + r[1].toString());
                        log.AddStr(head + QStringLiteral(": ошибка: ") + e.message());
                        ++Errors;
                    }
                    // Reached after failed notices too, so they count towards the 50.
                    group.Done();
                    if (Wait && count > 0) {
                        // Integer percent: 7 of 30 gives 700 / 30 = 23. The bar moves with each
                        // notice, while the text changes only when the clock says it is due.
                        Wait->SetProgressBarPos(Total * 100 / count);
                        if (clock.Due())
                            Wait->SetAdvancedText(
                                MDLPRunProgressText(QStringLiteral("Вход.документы: "), Total, count, Done, Errors));
                    }
                }
                // Commits the last, partly filled group: 120 quick notices end as 50, 50 and 20.
                // With no rows no group was opened and the call does nothing.
                group.Commit();
            } catch (...) {
                group.Keep();
                throw;
            }
            log.AddStr(QStringLiteral("Всего: ") + QString::number(Total) + QStringLiteral(",обработано: ")
                       + QString::number(Done) + QStringLiteral(", ошибок: ") + QString::number(Errors));
        } catch (EAbort &) {
            throw;
        } catch (const Exception &e) {
            log.AddStr(QStringLiteral("Ошибка: ") + e.message());
            throw;
        }
    });
}
