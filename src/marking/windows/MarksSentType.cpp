/*
 * Moves the acceptance type of the current row's mark one step on, in the database first and then
 * in the open table. The checks and up to two confirmations come before any write, and refusing
 * either one ends the call with a log entry. The new value comes from the invoice writer, and the
 * row is updated from that result rather than from a guess made here.
 */
#include "MarksSentType.h"

#include "DMQueries.h"
#include "DataSet.h"
#include "Exceptions.h"
#include "FbOneCall.h"
#include "InInvoiceWriter.h"
#include "MDLPMarkCodes.h"
#include "OutInvoiceWriter.h"
#include "WorkScope.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

namespace {
const QString kSentTypeStopped = QStringLiteral("Запрос остановлен пользователем");

// The caller picks the value for a null or missing column: 0 for the status, -1 for the acceptance
// type, where 0 is a real value.
int intOf(DataSet &t, const char *c, int empty)
{
    Field *f = t.FindField(QLatin1String(c));
    return !f || f->IsNull() ? empty : f->AsInteger();
}
} // namespace

bool MarksSentTypeToggle(MarksListKind kind, DataSet &table, const MarksLogFunc &log)
{
    if (!table.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return false;
    }
    if (table.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return false;
    }
    const bool incoming = kind == MarksListKind::Incoming;
    // Incoming rows take the mark's key from its own column, which can be null when the row has no
    // mark; outgoing rows use ID.
    Field *key = table.FindField(incoming ? QStringLiteral("ID_IN_INVOICES_MARKS") : QStringLiteral("ID"));
    if (!key || key->IsNull() || key->AsString().isEmpty()) {
        CreateHintW(QStringLiteral("В выбранной строке нет марки"));
        return false;
    }
    const qint64 id = key->AsLargeInt();
    const int status = intOf(table, "IO_STATUS", 0);
    QString question;
    // Only states 5 and 6 ask for incoming rows, while outgoing rows ask from 6 upwards.
    if (incoming && (status == 5 || status == 6))
        question = QStringLiteral("Подтверждение уже ") + (status == 6 ? QStringLiteral("сформировано") : QStringLiteral("получено"))
                   + QStringLiteral(" для выбранного товара\r\nПродолжить?");
    else if (!incoming && status >= 6)
        question = QStringLiteral("Подтверждение уже сформировано для выбранного товара\r\nПродолжить?");
    if (!question.isEmpty() && GetConfirm(question) != 1) {
        log(kSentTypeStopped, true, false);
        return false;
    }
    // The questions follow the cycle unset (-1), direct (0), reverse (1), then unset again. A
    // value outside these three raises no question and goes straight to the writer.
    const int sent = intOf(table, "SENT_TYPE", -1);
    question.clear();
    if (sent == -1)
        question = QStringLiteral("Установить типа акцепта на \"Прямой акцепт\"?");
    else if (sent == 0)
        question = QStringLiteral("Установить типа акцепта на \"Обратный акцепт\"?");
    else if (sent == 1)
        question = QStringLiteral("Установить типа акцепта на \"Не указано\"?");
    if (!question.isEmpty() && GetConfirm(question) != 1) {
        log(kSentTypeStopped, true, false);
        return false;
    }
    try {
        Variant v;
        {
            // The inner block ends the write scope before the table is touched, so a failure while
            // writing leaves the displayed row unchanged.
            fb::WorkScope scope(DMDB(), true);
            fb::StatementSet st;
            v = incoming ? InInvoiceWriter(scope.transaction(), st).CycleMarkSentType(id)
                         : OutInvoiceWriter(scope.transaction(), st).CycleMarkSentType(id);
            // The statements are released before the commit, while their transaction is still
            // open.
            st.clear();
            scope.Commit();
        }
        const bool empty = v.isNullOrEmpty();
        const int now = empty ? -1 : v.toInt();
        const QString name = MDLPSentTypeText(now);
        table.Edit();
        // An unset type is stored as null, not as -1, matching how intOf reads it on the next
        // call.
        table.FieldByName(QStringLiteral("SENT_TYPE"))->SetValue(empty ? Variant::null() : Variant(now));
        table.FieldByName(QStringLiteral("SENT_TYPE_NAME"))->SetValue(name.isEmpty() ? Variant::null() : Variant(name));
        table.Post();
        CreateHintI(QStringLiteral("Статус изменен на ")
                    + (empty ? QStringLiteral("\"Не указано\"") : now != 0 ? QStringLiteral("\"Обратный акцепт\"") : QStringLiteral("\"Прямой акцепт\"")));
        return true;
    } catch (const Exception &e) {
        log(QStringLiteral("Ошибка: ") + e.message(), incoming ? false : true, incoming);
        return false;
    }
}
