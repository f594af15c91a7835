// The data module's notifications, index statistics, packed data and the marking counts that
// scripts and windows call.
#include "DM.h"

#include "Field.h"
#include "MemDataSet.h"
#include "Pictures.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"
#include "zvZIPUnit.h"

namespace {
const char *const NotifySQL =
    "insert into notify_logs(id_mail_messages, notify_log_type,msg,sender,subject) "
    "values (:id_mail_messages,:notify_log_type,:msg, :sender, :subject)";
// Firebird's "no permission for … access to …" (isc_no_priv).
constexpr qint64 kNoPrivilegeCode = 335544352;
const char *const NoStatisticsRightText =
    "Нет права на обновление статистики индексов. Выполните vexctl db account для учетной записи программы.";
const char *const UserIndicesSQL = "select rdb$index_name from rdb$indices  where rdb$system_flag = 0";
const char *const HasMarksSQL = "select count(*) from in_invoices_marks where id_in_invoices_rows = :id";
const char *const IsMarkingSQL = "select ismarking from cards where id = :id";

Variant textOrNull(const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); }

QByteArray unpackMember(const QByteArray &package, const QString &Filemask)
{
    QByteArray out;
    if (!UnzipStreamToStream(package, out, Filemask))
        throw Exception(QStringLiteral("Не могу извлечь файл ") + Filemask + QStringLiteral(" из архива (не найден файл?)"));
    return out;
}
} // namespace

void TDM::CreateNotify(const QString &Msg, const QString &Sender, TNotifyLogTypes NOtifyLogType, const QString &Subject,
                       qint64 IDMessage)
{
    try {
        ExecSQL(QString::fromLatin1(NotifySQL),
                {IDMessage == 0 ? Variant::null() : Variant(IDMessage), Variant(int(NOtifyLogType)), Variant(Msg),
                 textOrNull(Sender), textOrNull(Subject)});
    } catch (...) {
        // a notification never breaks its caller
    }
}

void TDM::CheckIndexStatistics(const std::function<void(TMyWait &)> &AfterIndex)
{
    TMyWait wait(QStringLiteral("Идет обновление статистики индексов базы"), nullptr, nullptr, true);
    MemDataSet names;
    ReadQuery(&names, QString::fromLatin1(UserIndicesSQL));
    const int count = names.RecordCount();
    wait.SetAdvancedText(QString::number(count) + QStringLiteral(" записей"));
    wait.SetProgressBounds(0, count);
    wait.ShowProgress();
    wait.SHOW();
    for (names.First(); !names.Eof(); names.Next()) {
        const QString name = names.Fields(0)->AsString().trimmed();
        try {
            uib::UIBExecSQL(QStringLiteral(" set statistics index ") + fib::QuoteIdentifier(name), {}, FUIBDB);
        } catch (const EFbError &e) {
            // Only the table's owner, an administrator or a holder of ALTER ANY TABLE may: the
            // first refusal ends the run with what to do about it.
            if (e.gdsCode() == kNoPrivilegeCode || e.message().contains(QLatin1String("no permission"), Qt::CaseInsensitive))
                throw Exception(QString::fromUtf8(NoStatisticsRightText));
            throw;
        }
        wait.IncProgress();
        if (AfterIndex)
            AfterIndex(wait);
        if (wait.CheckStop())
            return;
    }
    wait.HIDE();
    CreateHint(QStringLiteral("Операция завершена"));
}

QByteArray TDM::LoadFileFromPackData(Field *PackField, const QString &Filemask)
{
    if (!PackField || !PackField->Dataset() || !PackField->Dataset()->Active())
        throw Exception(QStringLiteral("Не открыт датасет в LoadFileFromPackData"));
    return unpackMember(PackField->AsBytes(), Filemask);
}

QByteArray TDM::LoadFileFromPackData(const QString &TableName, const QString &PackFieldName, const QString &Filemask,
                                     qint64 ID)
{
    if (TableName.isEmpty())
        throw Exception(QStringLiteral("Не указана таблица в функции LoadFileFromPackData"));
    // Both names become part of the statement's text: only plain identifiers pass.
    fib::CheckIdentifier(TableName, QStringLiteral("таблицы"));
    fib::CheckIdentifier(PackFieldName, QStringLiteral("поля"));
    VarArr row;
    fb::RunOnDatabase(FUIBDB, false, [&](fb::Transaction *tr) {
        row = fb::QueryValues(tr, QStringLiteral("select ") + PackFieldName + QStringLiteral(" from ") + TableName +
                                      QStringLiteral(" where id = :id"),
                              {Variant(ID)});
    });
    if (row.empty())
        throw Exception(QStringLiteral("Не найдена запись в таблице ") + TableName + QStringLiteral(" с ID = ") +
                        QString::number(ID));
    return unpackMember(row[0].toBytes(), Filemask);
}

int TDM::HasMarks(qint64 ID_ROW)
{
    const Variant v = QueryValue(QString::fromLatin1(HasMarksSQL), {Variant(ID_ROW)});
    return v.isNullOrEmpty() ? 0 : v.toInt();
}

bool TDM::BlockIsEnabled(qint64 ID_ROW)
{
    if (ID_ROW == 0)
        return false;
    const Variant v = QueryValue(QStringLiteral("select isenabled from in_invoices_rows_block where id = :id"), {Variant(ID_ROW)});
    return !v.isNullOrEmpty() && v.toInt() != 0;
}

bool TDM::IsMarking(qint64 ID_ROW)
{
    const Variant v = QueryValue(QString::fromLatin1(IsMarkingSQL), {Variant(ID_ROW)});
    return !v.isNullOrEmpty() && v.toInt() == 1;
}
