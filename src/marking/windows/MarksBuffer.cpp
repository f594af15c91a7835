/*
 * Writes scanned codes to the marks_buffer table, lists them and toggles their deletion time. Scan
 * decodes a code, looks for the same one in the table and then either inserts it or shows a hint,
 * raising Added or Skipped; Summary reports these two counts and resets them. The look-up goes to
 * the table and not to a list held in the object, so a code written before this object existed
 * counts as a repeat too.
 */
#include "MarksBuffer.h"

#include "DMQueries.h"
#include "MDLPMarkCodes.h"
#include "zvShowHintUnit.h"

const char *const MarksBufferFilterItems[2] = {"Все марки и штрихкоды", "Только новые позиции"};

namespace {

const char *const ListSelect =
    "select a.*,b.id as id_in_invoices,b.date_doc,b.number_doc,b.id_storage,c.id_goods"
    ",g.code,g.name"
    " from marks_buffer a"
    " left join in_invoices_marks m on a.id_in_invoices_marks = m.id"
    " left join in_invoices_rows c on m.id_in_invoices_rows = c.id"
    " left join in_invoices b on c.id_in_invoices = b.id"
    " left join goods g on c.id_goods = g.id"
    " where 1=1";
// "Только новые позиции": neither taken into an invoice nor deleted.
const char *const OnlyNewCondition = " and (a.id_in_invoices_marks is null and a.regdt_deleted is null)";
const char *const ListOrder = " order by a.regdt_created desc";

const char *const SameDaySQL = "select id from marks_buffer where regdt_created>=:regdt and barcode  = :BC";
const char *const InsertSQL = "insert into marks_buffer (barcode,sgtin) values (:barcode,:sgtin) returning(id)";
const char *const ToggleDeletedSQL =
    "update marks_buffer set regdt_deleted = iif(regdt_deleted is null, current_timestamp, null) where id = :id "
    "returning regdt_deleted";

} // namespace

QString MarksBufferListSQL(int FilterIndex)
{
    // ListSelect ends in "where 1=1", so a condition can be appended starting with "and". An index
    // other than 1, -1 included, gives the unfiltered list.
    QString sql = QString::fromLatin1(ListSelect);
    if (FilterIndex == 1)
        sql += QLatin1String(OnlyNewCondition);
    return sql + QLatin1String(ListOrder);
}

QString MarksBufferScan::SkipText(bool IsMark, const QString &Code)
{
    return (IsMark ? QStringLiteral("SGTIN ") : QStringLiteral("SSCC ")) + QStringLiteral(" сегодня вводился в буфер, пропущено/") +
           QStringLiteral("\r\n") + QStringLiteral("марка: ") + Code;
}

QString MarksBufferScan::SummaryText(int Added, int Skipped)
{
    QString s = QStringLiteral("Добавлено в буфер штрихкодов: ") + QString::number(Added) + QStringLiteral("\r\n") +
                QStringLiteral("Пропущено повторяющихся: ") + QString::number(Skipped);
    if (Added > 0)
        s += QStringLiteral("\r\n") + QStringLiteral("Обновите данные в справочнике");
    return s;
}

MarksBufferScan::Outcome MarksBufferScan::Scan(const QString &Code)
{
    QString gtin, serial, batch, expiry;
    MDLPDecodeMarkMed(Code, gtin, serial, batch, expiry);
    // A code with a GTIN but no serial is no mark, so it gets no sgtin.
    const bool isMark = !gtin.isEmpty() && !serial.isEmpty();
    const QString sgtin = isMark ? gtin + serial : QString();
    const bool isBox = !MDLPExtractSSCC(Code).isEmpty();
    if (isMark || isBox) {
        // The whole part of a DateTime is the day: 45000.75 (18:00) becomes 45000.0, its midnight.
        const DateTime today = std::floor(Now ? Now() : dt::Now());
        // The match is on the raw scanned text, the same string that InsertSQL stores in barcode.
        const Variant found = DMQueryValue(QString::fromLatin1(SameDaySQL), {Variant::fromDateTime(today), Variant(Code)});
        if (!found.isNullOrEmpty()) {
            CreateHintW(SkipText(isMark, Code), QStringLiteral("Пропуск:"), 20);
            ++Skipped;
            return SkippedToday;
        }
    }
    DMExecSQL(QString::fromLatin1(InsertSQL), {Variant(Code), isMark ? Variant(sgtin) : Variant::null()});
    // Counted after the insert, so a statement that throws leaves Added unchanged.
    ++Added;
    return Inserted;
}

bool MarksBufferScan::Summary()
{
    if (Added <= 0 && Skipped <= 0)
        return false;
    CreateHintI(SummaryText(Added, Skipped), QStringLiteral("Буфер штрихкодов"), 10);
    Added = 0;
    Skipped = 0;
    return true;
}

Variant MarksBufferToggleDeleted(qint64 ID)
{
    return DMExecSQL(QString::fromLatin1(ToggleDeletedSQL), {Variant(ID)});
}
