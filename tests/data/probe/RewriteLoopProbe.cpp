// Rings up rows the way the cash desk keeps its recovery file: every posted row rewrites the
// whole packet. Prints the number of rows after each completed save, until it is killed.
#include "MemDataSet.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString file = QString::fromLocal8Bit(argv[1]);
    MemDataSet rows;
    rows.SetLogChanges(false);
    rows.GetFieldDefs().Add(QStringLiteral("ID"), ftLargeint, 0);
    rows.GetFieldDefs().Add(QStringLiteral("NAME"), ftString, 300);
    rows.GetFieldDefs().Add(QStringLiteral("MARKS_BARCODES"), ftMemo, 0);
    rows.CreateDataSet();
    for (qint64 n = 1;; ++n) {
        rows.Append();
        rows.FieldByName(QStringLiteral("ID"))->SetAsLargeInt(n);
        rows.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Товар %1").arg(n));
        rows.FieldByName(QStringLiteral("MARKS_BARCODES"))->SetAsString(QString(4000, QLatin1Char('0' + n % 10)));
        rows.Post();
        rows.SaveToFile(file, PacketFormat::Binary);
        std::printf("%lld\n", static_cast<long long>(n));
        std::fflush(stdout);
    }
}
