/*
 * Sends the documents for rows of the register and reports the outcome by alerts. Send552 and
 * Send705 differ in the document they build for a place and share sendByPlace, which groups the
 * rows, shows the wait window and gathers the IDs. Unpack goes row by row instead: it confirms,
 * checks whether the box is in our own records, asks for a date if told to, and calls
 * MDLPUnpack912. Its counts, Unpacked and UnpackFailed, cover the last run alone.
 */
#include "MDLPOurMarksRun.h"

#include "DMQueries.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "MDLPOutcomeMoves.h"
#include "QueryDialogs.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <memory>

template <typename Send>
QStringList TMDLPOurMarksSender::sendByPlace(const std::vector<TMDLPMarkRow> &Rows, const char *WaitText,
                                             const char *ErrorHeader, Send &&send)
{
    // Declared outside the try so that IDs gathered before a failure are still returned: if the
    // third of four places throws, the caller gets two.
    QStringList sent;
    try {
        // Built inside the try, so the wait window is gone before the handler shows the error.
        TMyWait wait(QString::fromUtf8(WaitText));
        wait.SetAdvancedText(QStringLiteral("проверка списка мест"));
        const std::vector<TMDLPPlaceGroup> places = MDLPGroupByPlace(Rows);
        wait.SetAdvancedText(QStringLiteral("Формирование документов"));
        if (places.size() > 1) {
            wait.SetProgressBounds(0, int(places.size()));
            wait.ShowProgress();
        }
        for (const TMDLPPlaceGroup &p : places) {
            const QString id = send(p, &wait);
            sent << id;
            CreateHintC(QStringLiteral("Документ ") + id + QStringLiteral(" сформирован."));
            if (places.size() > 1)
                wait.IncProgress();
        }
    } catch (Exception &e) {
        CreateHintE(e.message(), QString::fromUtf8(ErrorHeader));
    }
    return sent;
}

QStringList TMDLPOurMarksSender::Send552(const std::vector<TMDLPMarkRow> &Rows, const QString &WithdrawalType)
{
    return sendByPlace(Rows, "Идет отправка данных по схеме 552", "Ошибка при попытке списания марок схемой 552",
                       [&](const TMDLPPlaceGroup &p, TMyWait *wait) {
                           // The clock is read once per document, so its number, date and
                           // operation time agree even if midnight passes meanwhile.
                           const DateTime now = Now();
                           return MDLPOutcome552BySGTINList(FIdOrg, p.SGTINs, QStringList(), p.MarkIDs, false, dt::DateOf(now),
                                                            FormatDateTime(QStringLiteral("ddmmyy_hhnnss"), now),
                                                            WithdrawalType, p.SysID, now, wait);
                       });
}

QStringList TMDLPOurMarksSender::Send705(const std::vector<TMDLPMarkRow> &Rows)
{
    return sendByPlace(Rows, "Идет отправка данных по схеме 705", "Ошибка при попытке списания марок схемой 705",
                       [&](const TMDLPPlaceGroup &p, TMyWait *wait) {
                           return MDLPOutcome705(FIdOrg, p.SGTINs, p.MarkIDs, false, p.SysID, Now(), wait);
                       });
}

bool TMDLPOurMarksSender::Unpack(const std::vector<TMDLPMarkRow> &Rows, bool FromSelection, bool AskDate)
{
    // Reset before the early returns, so a refused run leaves zeros and not the counts of the run
    // before.
    Unpacked = UnpackFailed = 0;
    if (Rows.empty())
        return false;
    if (FromSelection) {
        if (GetConfirm(QStringLiteral("Разагрегировать все выделенные SSCC?")) != 1)
            return false;
    } else {
        if (Rows.front().SSCC.isEmpty()) {
            CreateHintW(QStringLiteral("В выбранной строке не указан SSCC"));
            return false;
        }
        if (GetConfirm(QStringLiteral("Разагрегировать упаковку ") + Rows.front().SSCC + QLatin1Char('?')) != 1)
            return false;
    }
    bool complete = true;
    try {
        auto wait = std::make_unique<TMyWait>(QStringLiteral("Идет разагрегация упаковок"), nullptr, nullptr, true);
        DateTime operDate = 0;
        for (const TMDLPMarkRow &r : Rows) {
            wait->SetAdvancedText(r.SSCC);
            if (r.SSCC.isEmpty()) {
                CreateHintW(QStringLiteral("Не указан SSCC в позиции %1 (SGTIN %2)").arg(r.RecNo).arg(r.SGTIN));
                complete = false;
                continue;
            }
            const bool known = !DMExecSQL(QString::fromLatin1(MDLPPackageLookupSQL), {Variant(r.SSCC)}).isNull();
            // The question is asked for a lone row. With several rows an unknown box goes on
            // without it, and MDLPUnpack912 is told by !known in either case.
            if (!known && Rows.size() == 1
                && GetConfirm(QStringLiteral("Не найден указанный SSCC (") + r.SSCC
                              + QStringLiteral(") в наших приходных накладных!\r\nSSCC будет разукомплектован без отражения в нашей "
                                               "базе данных\r\nВы уверены?"))
                       != 1) {
                complete = false;
                break;
            }
            // operDate stays 0 until a date is confirmed and then serves the remaining boxes;
            // without AskDate the 0 itself is passed on.
            if (AskDate && operDate == 0) {
                DateTime d = dt::Now();
                if (!QueryDateTime(d, QStringLiteral("Укажите дату и время операции (локальные)"), QStringLiteral("?"))) {
                    CreateHintW(QStringLiteral("Запрос остановлен пользователем"));
                    complete = false;
                    continue;
                }
                operDate = d;
            }
            try {
                MDLPUnpack912(FIdOrg, r.SSCC, !known, operDate, wait.get());
                ++Unpacked;
            } catch (EAbort &) {
                // Passed to the outer handler, which ends the run; the handler below would count
                // the stop as a failed box and go on.
                throw;
            } catch (Exception &e) {
                ++UnpackFailed;
                complete = false;
                CreateHintE(e.message() + QStringLiteral(" (") + r.SSCC + QLatin1Char(')'), QStringLiteral("Разагрегация"));
            }
            if (wait->CheckStopHint()) {
                complete = false;
                break;
            }
        }
    } catch (EAbort &) {
        complete = false;
        CreateHintW(QStringLiteral("Остановлено пользователем"));
    } catch (Exception &e) {
        complete = false;
        CreateHintE(e.message(), QStringLiteral("Разагрегация упаковки"));
    }
    if (complete && Unpacked > 0)
        CreateHintC(QStringLiteral("Операция успешно завершена"));
    // True even after failures, because some boxes may have been sent. With three rows of which
    // the second fails, Unpacked is 2, UnpackFailed is 1 and no success alert appears.
    return true;
}
