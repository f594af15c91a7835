/*
 * Answers questions about document reasons and date limits from the DOC_REASONS table and the
 * program's settings. The reason lookups run one query per call and turn a missing row into 0 or
 * an empty string. The disabled-reason methods share one split of the settings list, and code
 * searches first drop texts too long for the CODE column. Edit and view limits go through one date
 * check, which lets administrators pass whatever the settings say.
 */
#include "DocReasons.h"

#include "DateTime.h"
#include "FibHelpers.h"
#include "FBUserProgram.h"
#include "Formatting.h"
#include "OrgLookups.h"
#include "zvShowHintUnit.h"
#include "zvStringUtils.h"

TDocReasons::TDocReasons(fb::Database *db, TMyDBIniFile *ini)
    : TRefLookupBase(db, ini), IsAdmin([] { return UserProgram()->IsAdmin(); }), Today([] { return dt::Date(); })
{
}

int TDocReasons::GetDocReasonType(qint64 ID)
{
    const Variant v = value(QStringLiteral("select invoice_type from doc_reasons where id = :ID"), {Variant(ID)});
    return v.isNull() ? 0 : int(v.toInt64());
}

bool TDocReasons::IsReturnOrTransfer(qint64 ID_DOC_REASON)
{
    // The type is read once and compared twice; calling IsTransfer and IsReturn instead would run
    // the query two times.
    const int t = GetDocReasonType(ID_DOC_REASON);
    return t == 1 || t == 2;
}

bool TDocReasons::codeFits(const QString &code)
{
    // -1 marks a length not read yet, so the table description is fetched on first use and then
    // kept for the life of this object.
    if (FCodeLength < 0) {
        fib::TableFieldARR fields;
        fib::GetTableFields(Database(), QStringLiteral("DOC_REASONS"), fields);
        FCodeLength = fib::FindTableField(fields, QStringLiteral("CODE")).CharacterLength;
    }
    // A length of zero or less rejects nothing, leaving the query itself to decide.
    return FCodeLength <= 0 || code.size() <= FCodeLength;
}

qint64 TDocReasons::GetIDDocReasons(const QString &CODE)
{
    if (!codeFits(CODE))
        return 0;
    const Variant v = value(QStringLiteral("select id from doc_reasons where code = :code"), {Variant(CODE)});
    return v.isNull() ? 0 : v.toInt64();
}

QString TDocReasons::GetOsnov(qint64 ID_DOC_REASONS)
{
    const Variant v = value(QStringLiteral("select code from doc_reasons where id = :id"), {Variant(ID_DOC_REASONS)});
    return v.isNull() ? QString() : v.toString();
}

QStringList TDocReasons::disabledItems()
{
    const QString list = Ini().DisabledPROsnov();
    return StringToArray(list, QStringLiteral(";,"));
}

bool TDocReasons::DocReasonIsDisabled(const QString &CODE)
{
    // A blank code is never disabled.
    if (CODE.trimmed().isEmpty())
        return false;
    for (const QString &item : disabledItems()) {
        const QString t = item.trimmed();
        if (!t.isEmpty() && t == CODE)
            return true;
    }
    return false;
}

QString TDocReasons::GetDocReasonDisabledCodes()
{
    QStringList quoted;
    for (const QString &item : disabledItems())
        quoted << QuoteString(item);
    return quoted.join(QLatin1Char(','));
}

QString TDocReasons::GetDocReasonDisabledIDS()
{
    QStringList ids;
    for (const QString &item : disabledItems()) {
        // Too long an item is skipped rather than ending the loop, so the remaining items still
        // give their IDs.
        if (!codeFits(item))
            continue;
        const Variant v = value(QStringLiteral("select first 1 id from doc_reasons where code = :code"), {Variant(item)});
        const qint64 id = v.isNull() ? 0 : v.toInt64();
        if (id != 0)
            ids << QString::number(id);
    }
    return ids.join(QLatin1Char(','));
}

bool TDocReasons::FinanceIsDisabledForDocReason(qint64 ID_Finance, const QString &CodeDocREason)
{
    if (ID_Finance == 0)
        return false;
    TOrgLookups orgs(Database(), &Ini());
    const QString filter = orgs.GetOrgAdvVal(ID_Finance, QStringLiteral("FilterFinanceOsn"), QString());
    if (filter.isEmpty())
        return false;
    // Whole items are compared, case included: a filter "10,12" matches "10" but not "1".
    return StringToArray(filter, QStringLiteral(",;")).contains(CodeDocREason);
}

bool TDocReasons::dateAllowed(DateTime CurrentDate, DateTime MinDate, int MinDays)
{
    if (IsAdmin && IsAdmin())
        return true;
    // Times are cut off, so a document from any hour of the limit day is still allowed.
    const DateTime day = dt::DateOf(CurrentDate);
    if (MinDate != 0 && dt::DateOf(MinDate) > day)
        return false;
    // Today counts as one of the days: with MinDays 3 on the 10th the earliest date is 10 - 3 + 1
    // = 8, so the 8th passes and the 7th is refused. Zero switches this limit off.
    if (MinDays != 0 && day < dt::DateOf(Today()) - MinDays + 1)
        return false;
    return true;
}

bool TDocReasons::CheckMinDateDocsEdit(DateTime CurrentDate, bool pShowWarning)
{
    const bool ok = dateAllowed(CurrentDate, Ini().MinDateDocsEdit(), Ini().MinDaysDocsEdit());
    if (!ok && pShowWarning)
        CreateHintW(QStringLiteral("Действует ограничение на редактирование документов с указанными датами: ") +
                    DateToStr(CurrentDate));
    return ok;
}

bool TDocReasons::CheckMinDateSeeDoc(DateTime CurrentDate)
{
    return dateAllowed(CurrentDate, Ini().MinDateSeeDoc(), Ini().MinDAysSeeDoc());
}

DateTime TDocReasons::CorrectMinDateSeeDoc(DateTime CurrentDate)
{
    if (CheckMinDateSeeDoc(CurrentDate))
        return CurrentDate;
    DateTime result = Ini().MinDateSeeDoc();
    const int days = Ini().MinDAysSeeDoc();
    if (days != 0) {
        const DateTime byDays = dt::DateOf(Today()) - days + 1;
        // The later limit wins, since a date must satisfy both: a fixed limit on the 5th and a day
        // limit reaching back to the 8th give the 8th.
        if (byDays > result)
            result = byDays;
    }
    return result;
}
