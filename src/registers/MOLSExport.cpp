/*
 * Turns the rows of an open report into a semicolon-separated text file in Windows-1251.
 * MOLSExport drives the whole run: it checks the report, has the user confirm any rows that will
 * be left out, walks the dataset into a list of lines and writes them in one go. The single-row
 * functions share their row test and line builder with that walk, so both give the same text for a
 * row. Nothing is written until the walk has finished, so a stopped export leaves an existing file
 * as it was.
 */
#include "MOLSExport.h"

#include "Codepage.h"
#include "Currency.h"
#include "DataSet.h"
#include "Exceptions.h"
#include "Field.h"
#include "MOLSReport.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

// MolsLine writes its values in exactly this order, so a column changed here must be changed there
// as well.
const char *const MOLSExportHeader = "DrugID;Segment;Year;Month;Series;TotDrugQN;MnfPrice;PrcPrice;RtlPrice;Funds;VendorID;Remark;SrcOrg;";
const char *const MOLSExportFileName = "GNVLS_Report.csv";

namespace {

// The columns a line reads, looked up once per walk.
struct MolsExportColumns
{
    // The pointers belong to the dataset and read its current row, so one set serves a whole walk
    // but must not outlive the dataset's fields.
    const Field *Book, *Org, *Selected, *Series, *Balance, *BalanceDnmr, *Mnf, *Prc, *Rtl, *Point;
    MolsExportColumns(const DataSet &ds, int NDSMode)
    {
        auto f = [&ds](const char *name) { return ds.FieldByName(QString::fromLatin1(name)); };
        Book = f("ID_STAT_EXT_BOOK");
        Org = f("ID_STAT_ORG_STAT");
        Selected = f("ISSELECTED");
        Series = f("SERIES");
        Balance = f("FIRST_BALANCE");
        BalanceDnmr = f("FIRST_BALANCE_DNMR");
        // NDSMode picks the three price columns. Mode 0 takes PRICE_FIRST_W_NDS, PRICE and
        // PRICE_OUT; mode 1 takes PRICE_FIRST, PRICE_WO_NDS and PRICE_OUT_WO_NDS; mode 2 differs
        // from 1 only in using PRICE_OUT; any other value gives PRICE_FIRST, PRICE and PRICE_OUT.
        Mnf = f(NDSMode == 0 ? "PRICE_FIRST_W_NDS" : "PRICE_FIRST");
        Prc = f(NDSMode == 1 || NDSMode == 2 ? "PRICE_WO_NDS" : "PRICE");
        Rtl = f(NDSMode == 1 ? "PRICE_OUT_WO_NDS" : "PRICE_OUT");
        Point = f("ID_STAT_STORAGE_STAT");
    }
};

double MolsNum(const Field *x) { return x->IsNull() ? 0.0 : x->AsFloat(); }
// An ID of 0 counts as missing, just like null.
bool MolsEmpty(const Field *x) { return x->IsNull() || x->AsLargeInt() == 0; }

bool MolsWritten(const MolsExportColumns &c)
{
    // A row needs its goods code, its supplier's service row and its mark.
    return !MolsEmpty(c.Book) && !MolsEmpty(c.Org) && !MolsEmpty(c.Selected);
}

QString MolsLine(const MolsExportColumns &c, const QString &year, const QString &month)
{
    // The balance is a fraction: 5 with denominator 2 is written as 2.50. A null, zero or negative
    // denominator becomes 1, which keeps the division defined.
    const double dnmr = c.BalanceDnmr->IsNull() || c.BalanceDnmr->AsInteger() <= 0 ? 1.0 : double(c.BalanceDnmr->AsInteger());
    const qint64 point = c.Point->IsNull() ? 0 : c.Point->AsLargeInt();
    const QChar sep = QLatin1Char(';');
    QString line;
    line.reserve(96);
    line += QString::number(c.Book->AsLargeInt()) + sep + QLatin1Char('1') + sep + year + sep + month + sep;
    line += QLatin1Char('"') + c.Series->AsString() + QLatin1Char('"') + sep;
    // The quantity goes without its leading zero and the prices with it: a half is ".50" as a
    // quantity but "0.50" as a price.
    line += MOLSFormat2(MolsNum(c.Balance) / dnmr, false) + sep + MOLSFormat2(MolsNum(c.Mnf), true) + sep +
            MOLSFormat2(MolsNum(c.Prc), true) + sep + MOLSFormat2(MolsNum(c.Rtl), true) + sep;
    // Funds is a constant here, and the two separators in a row leave Remark empty.
    line += QStringLiteral("0.00;") + (c.Org->IsNull() ? QString() : QString::number(c.Org->AsLargeInt())) + sep + sep +
            QString::number(qint32(point));
    return line;
}

void MolsYearMonth(DateTime ReportDate, QString &year, QString &month)
{
    int y = 0, m = 0, d = 0;
    dt::DecodeDate(ReportDate, y, m, d);
    // The year is padded to four digits but the month is not: March 2024 gives "2024" and "3".
    year = QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0'));
    month = QString::number(m);
}

} // namespace

QString MOLSFormat2(double v, bool LeadingZero)
{
    // Through four exact decimals first, so that 2.675 stays 2.675 and rounds up.
    const int64_t raw = Currency::fromDouble(v).raw();
    // Raw counts ten-thousandths, so 2.675 is 26750, and (26750 + 50) / 100 gives 268 cents,
    // printed as 2.68. Rounding the absolute value sends halves away from zero on both sides.
    const int64_t cents = (std::llabs(raw) + 50) / 100;
    // Enough for any 64-bit raw value: at most 15 digits before the point, plus sign, point, two
    // decimals and the end mark.
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%s%lld.%02lld", raw < 0 && cents != 0 ? "-" : "",
                                static_cast<long long>(cents / 100), static_cast<long long>(cents % 100));
    QString s = QString::fromLatin1(buf, n);
    if (!LeadingZero && cents < 100)
        s.remove(raw < 0 ? 1 : 0, 1);
    return s;
}

// The row test reads no price, so the mode passed here does not affect the answer.
bool MOLSRowExported(const DataSet &report) { return MolsWritten(MolsExportColumns(report, 3)); }

// Formats the current row without testing it, so ask MOLSRowExported first. The columns are looked
// up again on each call; for a whole report MOLSExportLines does that once.
QString MOLSExportLine(const DataSet &report, int NDSMode, DateTime ReportDate)
{
    QString year, month;
    MolsYearMonth(ReportDate, year, month);
    return MolsLine(MolsExportColumns(report, NDSMode), year, month);
}

bool MOLSExportLines(DataSet &report, int NDSMode, DateTime ReportDate, QStringList &Lines,
                     const std::function<bool()> &Stopped)
{
    // Whatever Lines held is replaced. A report with no row to write still succeeds, giving the
    // header alone.
    Lines = {QString::fromLatin1(MOLSExportHeader)};
    const MolsExportColumns cols(report, NDSMode);
    QString year, month;
    MolsYearMonth(ReportDate, year, month);
    for (report.First(); !report.Eof(); report.Next()) {
        if (Stopped && Stopped()) {
            // A stopped walk hands back no partial list that could be taken for a full one.
            Lines.clear();
            return false;
        }
        if (MolsWritten(cols))
            Lines << MolsLine(cols, year, month);
    }
    return true;
}

void MOLSWriteFile(const QString &FileName, const QStringList &Lines)
{
    // Most lines are plain ASCII, which Windows-1251 keeps byte for byte.
    QByteArray bytes;
    bytes.reserve(Lines.size() * 80);
    for (const QString &l : Lines) {
        bool ascii = true;
        for (const QChar c : l)
            if (c.unicode() >= 0x80) {
                ascii = false;
                break;
            }
        bytes += ascii ? l.toLatin1() : Codepage::fromUnicode(l, Codepage::Cp1251);
        bytes += "\r\n";
    }
    QFile f(FileName);
    // An existing file is overwritten, and a write that takes fewer bytes than given counts as a
    // failure.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Не удалось записать файл ") + FileName + QStringLiteral(": ") + f.errorString());
}

bool MOLSReportReady(DataSet *report)
{
    // The null test must stay first, as the others go through the pointer.
    if (!report || !report->Active() || report->IsEmpty()) {
        CreateHintW(QStringLiteral("Отчет не открыт, либо пуст"));
        return false;
    }
    return true;
}

bool MOLSConfirmUnregistered(TDM *dm)
{
    const TMOLSCheckCounts c = CheckStatOrgs(dm);
    const QString tail = QStringLiteral("\r\rПродолжить экспорт без этих записей?");
    // Each question covers one loss, the second counted within the registered rows. With 100 in
    // all, 90 registered and 85 of those with a registered supplier, it asks about 10 of 100, then
    // 5 of 90. Any answer but 1 cancels, and equal counts ask nothing.
    if (c.CntReg < c.CntAll &&
        GetConfirm(QStringLiteral("Не все товары прошли регистрацию. Невозможно передать ") + QString::number(c.CntAll - c.CntReg) +
                   QStringLiteral(" записей в отчете из ") + QString::number(c.CntAll) + QStringLiteral(" записей всего.") + tail) != 1)
        return false;
    if (c.CntRegOrg < c.CntReg &&
        GetConfirm(QStringLiteral("Не все поставщики зарегистрированы. Невозможно передать ") +
                   QString::number(c.CntReg - c.CntRegOrg) + QStringLiteral(" записей в отчете из ") + QString::number(c.CntReg) +
                   QStringLiteral(" зарегистрированных всего.") + tail) != 1)
        return false;
    return true;
}

bool MOLSExport(TDM *dm, DataSet *report, int NDSMode, DateTime ReportDate, const QString &FileName)
{
    // The report is checked first, so an empty one brings no counting and no questions.
    if (!MOLSReportReady(report) || !MOLSConfirmUnregistered(dm))
        return false;
    TMyWait wait(QStringLiteral("Идет экспорт данных"), nullptr, nullptr, true);
    QStringList lines;
    // Bound controls would otherwise follow every step of the walk. Each disable needs its enable,
    // hence the catch below that enables them and passes the error on.
    report->DisableControls();
    bool walked = false;
    try {
        // The wait window's events run every few hundred rows; its Stop is seen there.
        int n = 0;
        // The window is asked at row 1, then at rows 256, 512 and so on; between them the test is
        // false at once, which keeps the walk fast.
        walked = MOLSExportLines(*report, NDSMode, ReportDate, lines,
                                 [&wait, &n] { return (++n % 256 == 0 || n == 1) && wait.CheckStop(); });
    } catch (...) {
        report->EnableControls();
        throw;
    }
    report->EnableControls();
    if (!walked)
        return false;
    wait.SetText(QStringLiteral("Сохранение файла"));
    // Only a failure to save becomes a hint here; an error during the walk goes on to the caller.
    try {
        MOLSWriteFile(FileName, lines);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при сохранении данных"));
        return false;
    }
    // The walk left the cursor behind the last row, so it is put back at the start for the user.
    report->First();
    CreateHintI(QStringLiteral("Файл ") + FileName + QStringLiteral(" сохранен.\rОстается принять его на сайте ") +
                    QString::fromLatin1(MOLSHostName),
                QStringLiteral("Операция завершена"), 120);
    return true;
}
