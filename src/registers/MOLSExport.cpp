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
#include <cstdlib>

const char *const MOLSExportHeader = "DrugID;Segment;Year;Month;Series;TotDrugQN;MnfPrice;PrcPrice;RtlPrice;Funds;VendorID;Remark;SrcOrg;";
const char *const MOLSExportFileName = "GNVLS_Report.csv";

namespace {

double MolsNum(const DataSet &ds, const char *f)
{
    const Field *x = ds.FieldByName(QString::fromLatin1(f));
    return x->IsNull() ? 0.0 : x->AsFloat();
}
bool MolsEmpty(const DataSet &ds, const char *f)
{
    const Field *x = ds.FieldByName(QString::fromLatin1(f));
    return x->IsNull() || x->AsLargeInt() == 0;
}

} // namespace

QString MOLSFormat2(double v, bool LeadingZero)
{
    // Through four exact decimals first, so that 2.675 stays 2.675 and rounds up.
    const int64_t raw = Currency::fromDouble(v).raw();
    const int64_t mag = std::llabs(raw);
    const int64_t cents = (mag + 50) / 100;
    QString s = QString::number(cents / 100) + QLatin1Char('.') + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
    if (!LeadingZero && cents < 100)
        s.remove(0, 1);
    return (raw < 0 && cents != 0 ? QStringLiteral("-") : QString()) + s;
}

bool MOLSRowExported(const DataSet &report)
{
    return !MolsEmpty(report, "ID_STAT_EXT_BOOK") && !MolsEmpty(report, "ID_ORG_STAT") && !MolsEmpty(report, "ISSELECTED");
}

QString MOLSExportLine(const DataSet &report, int NDSMode, DateTime ReportDate)
{
    int y = 0, m = 0, d = 0;
    dt::DecodeDate(ReportDate, y, m, d);
    auto f = [&report](const char *name) { return report.FieldByName(QString::fromLatin1(name)); };
    const double dnmr = f("FIRST_BALANCE_DNMR")->IsNull() || f("FIRST_BALANCE_DNMR")->AsInteger() <= 0
                            ? 1.0
                            : double(f("FIRST_BALANCE_DNMR")->AsInteger());
    const double qty = MolsNum(report, "FIRST_BALANCE") / dnmr;
    const double mnf = MolsNum(report, NDSMode == 0 ? "PRICE_FIRST_W_NDS" : "PRICE_FIRST");
    const double prc = MolsNum(report, NDSMode == 1 || NDSMode == 2 ? "PRICE_WO_NDS" : "PRICE");
    const double rtl = MolsNum(report, NDSMode == 1 ? "PRICE_OUT_WO_NDS" : "PRICE_OUT");
    const qint64 src = f("ID_STAT_STORAGE_STAT")->IsNull() ? 0 : f("ID_STAT_STORAGE_STAT")->AsLargeInt();
    QStringList fields{QString::number(f("ID_STAT_EXT_BOOK")->AsLargeInt()),
                       QStringLiteral("1"),
                       QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0')),
                       QString::number(m),
                       QLatin1Char('"') + f("SERIES")->AsString() + QLatin1Char('"'),
                       MOLSFormat2(qty, false),
                       MOLSFormat2(mnf, true),
                       MOLSFormat2(prc, true),
                       MOLSFormat2(rtl, true),
                       QStringLiteral("0.00"),
                       f("ID_STAT_ORG_STAT")->IsNull() ? QString() : QString::number(f("ID_STAT_ORG_STAT")->AsLargeInt()),
                       QString(),
                       QString::number(qint32(src))};
    return fields.join(QLatin1Char(';'));
}

bool MOLSExportLines(DataSet &report, int NDSMode, DateTime ReportDate, QStringList &Lines,
                     const std::function<bool()> &Stopped)
{
    Lines = {QString::fromLatin1(MOLSExportHeader)};
    for (report.First(); !report.Eof(); report.Next()) {
        if (Stopped && Stopped()) {
            Lines.clear();
            return false;
        }
        if (MOLSRowExported(report))
            Lines << MOLSExportLine(report, NDSMode, ReportDate);
    }
    return true;
}

void MOLSWriteFile(const QString &FileName, const QStringList &Lines)
{
    QByteArray bytes;
    for (const QString &l : Lines)
        bytes += Codepage::fromUnicode(l, Codepage::Cp1251) + "\r\n";
    QFile f(FileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Не удалось записать файл ") + FileName + QStringLiteral(": ") + f.errorString());
}

bool MOLSReportReady(DataSet *report)
{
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
    if (!MOLSReportReady(report) || !MOLSConfirmUnregistered(dm))
        return false;
    TMyWait wait(QStringLiteral("Идет экспорт данных"), nullptr, nullptr, true);
    QStringList lines;
    report->DisableControls();
    bool walked = false;
    try {
        walked = MOLSExportLines(*report, NDSMode, ReportDate, lines, [&wait] { return wait.CheckStop(); });
    } catch (...) {
        report->EnableControls();
        throw;
    }
    report->EnableControls();
    if (!walked)
        return false;
    wait.SetText(QStringLiteral("Сохранение файла"));
    try {
        MOLSWriteFile(FileName, lines);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при сохранении данных"));
        return false;
    }
    report->First();
    CreateHintI(QStringLiteral("Файл ") + FileName + QStringLiteral(" сохранен.\rОстается принять его на сайте ") +
                    QString::fromLatin1(MOLSHostName),
                QStringLiteral("Операция завершена"), 120);
    return true;
}
