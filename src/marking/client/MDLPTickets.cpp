#include "MDLPTickets.h"

#include "LogFileUnit.h"
#include "MDLPExchangeRunParts.h"
#include "MDLPMarksIO.h"
#include "MDLPOrgData.h"
#include "MDLPUtilsUnit.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "zvShowHintUnit.h"
#include "zvXMLUtils.h"

#include <QDomDocument>
#include <map>

namespace {

constexpr qint64 kTicketLogSize = 10000000;
constexpr int kErrorFieldSize = 100;

struct TicketError
{
    QString Code, Desc;
};

// The rows of a journal selection, read whole before the loop.
std::vector<fb::VarArr> selectionRows(const QString &sql, const fb::VarArr &params)
{
    std::vector<fb::VarArr> rows;
    fb::RunOnDatabase(MDLPCallingThreadDatabase(), false, [&](fb::Transaction *tr) {
        fb::StatementSet set;
        rows = set.Rows(tr, sql, params);
        set.clear();
    });
    return rows;
}

// The frame of the outgoing batch runs: lock and log under Name, "ID_ORG=", the per-row handler
// with its alert, failures logged and prefixed, the lock released on every path. Step runs one
// row and logs its own result line.
void outgoingRun(const QString &Name, const QString &Prefix, const QString &AlertHead, qint64 IDOrg, int &Errors,
                 const std::function<void(TLogFile &)> &Begin, const std::function<std::vector<fb::VarArr>()> &Select,
                 const std::function<void(TLogFile &, const fb::VarArr &, int)> &Step,
                 const std::function<void(TLogFile &, int)> &End)
{
    MDLPWithRunPrefix(Prefix, [&] {
        TMDLPRunLock lock(Name);
        TLogFile log(Name, false, kTicketLogSize);
        log.AddStr(QStringLiteral("ID_ORG=") + QString::number(IDOrg));
        try {
            Begin(log);
            const std::vector<fb::VarArr> rows = Select();
            const int count = int(rows.size());
            TMDLPRunStatements statements;
            for (const fb::VarArr &r : rows) {
                const QString id = QString::number(r[0].toInt64());
                try {
                    Step(log, r, count);
                } catch (EAbort &) {
                    throw;
                } catch (const Exception &e) {
                    CreateHintE(e.message(), AlertHead + id);
                    log.AddStr(QStringLiteral("ID=") + id + QStringLiteral(": ошибка: ") + e.message());
                    ++Errors;
                }
            }
            End(log, count);
        } catch (EAbort &) {
            throw;
        } catch (const Exception &e) {
            log.AddStr(QStringLiteral("Ошибка: ") + e.message());
            throw;
        }
    });
}

QString selectionSql(const QString &head, bool AllDocs, const QString &stateColumn, const QString &types, qint64 IDOrg,
                     DateTime DateStart, fb::VarArr &params)
{
    return head + (AllDocs ? QString() : QStringLiteral(" and ") + stateColumn + QStringLiteral(" is null"))
           + QStringLiteral(" and document_id is not null and date_mdlp is not null") + QStringLiteral(" and doc_type in (") + types
           + QStringLiteral(")") + QStringLiteral(" and regdt_ignore is null") + MDLPSelectionTail(IDOrg, DateStart, params);
}

} // namespace

int ParseOutcomeTicket(qint64 ID)
{
    fb::Database *db = MDLPCallingThreadDatabase();
    const TMDLPRecord row = MDLPJournalRow(true, ID);
    const QString ticket = row.Text("TICKET_DATA").trimmed();
    const QString documentId = row.Text("DOCUMENT_ID");
    if (ticket.isEmpty())
        throw EMDLP(QStringLiteral("Пустой документ"));
    if (documentId.isEmpty())
        throw EMDLP(QStringLiteral("Не указан ID документа в МДЛП"));
    QDomDocument xml;
    QString parseError;
    if (!XMLLoadText(xml, ticket, &parseError))
        throw EMDLP(parseError + QStringLiteral("\r\n") + QStringLiteral("текст: ") + ticket);
    const QDomElement root = xml.documentElement();
    const QDomElement outcome = XMLFindPath(root, QStringLiteral("result;operation_result"));
    if (outcome.isNull())
        throw EMDLP(QStringLiteral("Неожиданный формат тикета"));
    const QString comment = XMLFindPath(root, QStringLiteral("result;operation_comment")).text();
    std::map<QString, TicketError> errors;
    if (outcome.text() != QLatin1String("Accepted")) {
        const QDomElement result = XMLFindPath(root, QStringLiteral("result"));
        for (QDomElement e = result.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (XMLLocalName(e).compare(QLatin1String("errors"), Qt::CaseInsensitive) != 0)
                continue;
            const QString object = XMLFindPath(e, QStringLiteral("object_id")).text().left(kErrorFieldSize);
            errors.emplace(object, TicketError{XMLFindPath(e, QStringLiteral("error_code")).text().left(kErrorFieldSize),
                                               XMLFindPath(e, QStringLiteral("error_desc")).text().left(kErrorFieldSize)});
        }
    }
    fb::WorkScope scope(db, true);
    TMDLPRunStatements *run = TMDLPRunStatements::Current();
    fb::StatementSet own;
    fb::StatementSet &set = run ? run->Set : own;
    fb::Transaction *tr = scope.transaction();
    for (bool out : {false, true}) {
        const QString side = out ? QStringLiteral("out") : QStringLiteral("in");
        const std::vector<fb::VarArr> history =
            set.Rows(tr, QStringLiteral("select id, id_") + side + QStringLiteral("_invoices_marks from ") + side
                             + QStringLiteral("_invoices_marks_io where document_id = :doc_id order by id"),
                     {Variant(documentId)});
        if (history.empty())
            continue;
        std::unique_ptr<TMDLPMarksIO> ownIO;
        if (!run)
            ownIO = std::make_unique<TMDLPMarksIO>(out, tr);
        TMDLPMarksIO &io = run ? run->History(out, tr) : *ownIO;
        for (const fb::VarArr &h : history) {
            const qint64 markId = h[1].toInt64();
            const std::vector<fb::VarArr> mark =
                set.Rows(tr, QStringLiteral("select sgtin, boxnumber from ") + side + QStringLiteral("_invoices_marks where id = :id"),
                         {Variant(markId)});
            if (mark.empty())
                throw EMDLP(QStringLiteral("Не могу найти запись с ID=") + QString::number(markId) + QStringLiteral(" в таблице ")
                            + side + QStringLiteral("_invoices_marks"));
            const QString code = mark[0][0].toString().isEmpty() ? mark[0][1].toString() : mark[0][0].toString();
            int verdict = 1;
            QString text = comment;
            const auto err = errors.find(code);
            if (err != errors.end()) {
                verdict = 2;
                text = err->second.Code + QLatin1Char(':') + err->second.Desc;
            }
            set.Value(tr, QStringLiteral("update ") + side
                             + QStringLiteral("_invoices_marks_io set oper_result = :r, oper_result_text = :t where id = :id"),
                      {Variant(verdict), text.isEmpty() ? Variant::null() : Variant(text), h[0]});
            io.UpdateStatus(h[0].toInt64());
        }
        set.Value(tr, QStringLiteral("update mdlp_outcome_docs set regdt_ticket_processed = :dt where id = :id"),
                  {Variant::fromDateTime(dt::Now()), Variant(ID)});
        own.clear();
        scope.Commit();
        return 1;
    }
    return 0;
}

void ParseOutcomeTickets(bool AllDocs, TMyWait *Wait, DateTime DateStart, qint64 IDOrg, int &Total, int &Errors, int &Done)
{
    Total = Errors = Done = 0;
    TMDLPProgressClock clock;
    int position = 0;
    outgoingRun(
        QStringLiteral("ParseOutcomeTickets"), QStringLiteral("Ошибка в MDLPParseIncomeTickets: "),
        QStringLiteral("Ошибка при обработке тикета для документа с ID = "), IDOrg, Errors,
        [&](TLogFile &log) {
            log.AddStr(QStringLiteral("Обработка тикетов"));
            MDLPPollStop(Wait);
        },
        [&] {
            fb::VarArr params;
            return selectionRows(
                selectionSql(QStringLiteral("select ID from mdlp_outcome_docs where 1=1 and ticket_data is not null "), AllDocs,
                             QStringLiteral("regdt_ticket_processed"),
                             QStringLiteral("'251','252','415','416','417','431','441','442','552','701','702','912'"), IDOrg,
                             DateStart, params),
                params);
        },
        [&](TLogFile &log, const fb::VarArr &r, int count) {
            MDLPPollStop(Wait);
            ++position;
            ++Total;
            const int result = ParseOutcomeTicket(r[0].toInt64());
            QString word = QStringLiteral("тикет не обработан");
            if (result == 1) {
                ++Done;
                word = QStringLiteral("успешно");
            } else if (result == 2) {
                ++Errors;
                word = QStringLiteral("ошибка");
            }
            log.AddStr(QStringLiteral("ID=") + QString::number(r[0].toInt64()) + QStringLiteral(": выполнено с результатом: ")
                       + QString::number(result) + QStringLiteral(": ") + word);
            if (Wait && count > 0) {
                Wait->SetProgressBarPos(position * 100 / count);
                if (clock.Due())
                    Wait->SetAdvancedText(MDLPRunProgressText(QStringLiteral("Тикеты: "), Total, count, Done, Errors));
            }
        },
        [&](TLogFile &log, int) {
            log.AddStr(QStringLiteral("Всего: ") + QString::number(Total) + QStringLiteral(", обработано: ") + QString::number(Done)
                       + QStringLiteral(", ошибок: ") + QString::number(Errors) + QStringLiteral(", пропуск: ")
                       + QString::number(Total - Done - Errors));
        });
}

void ParseOutcomeDocs(bool AllDocs, TMyWait *Wait, DateTime DateStart, qint64 IDOrg, int &Total, int &Errors, int &Done)
{
    Total = Errors = Done = 0;
    outgoingRun(
        QStringLiteral("ParseOutcomeDocs"), QStringLiteral("Ошибка в MDLPParseOutcomeDocs: "),
        QStringLiteral("Ошибка при обработке документа с ID = "), IDOrg, Errors, [&](TLogFile &) { MDLPPollStop(Wait); },
        [&] {
            fb::VarArr params;
            // No outgoing document type is processed yet: the type list names none.
            return selectionRows(selectionSql(QStringLiteral("select ID from mdlp_outcome_docs where document_data is not null "),
                                              AllDocs, QStringLiteral("regdt_processed"), QStringLiteral("'???'"), IDOrg, DateStart,
                                              params),
                                 params);
        },
        [&](TLogFile &log, const fb::VarArr &r, int) {
            MDLPPollStop(Wait);
            ++Done;
            const int result = 0; // the step for one outgoing document does nothing
            if (result >= 2)
                ++Errors;
            log.AddStr(QStringLiteral("ID=") + QString::number(r[0].toInt64()) + QStringLiteral(": выполнено с результатом: ")
                       + QString::number(result) + QStringLiteral(": ") + QStringLiteral("пропущено"));
        },
        [&](TLogFile &log, int count) {
            Total = count;
            log.AddStr(QStringLiteral("Всего: ") + QString::number(Total) + QStringLiteral(",обработано: ") + QString::number(Done)
                       + QStringLiteral(", ошибок: ") + QString::number(Errors));
        });
}
