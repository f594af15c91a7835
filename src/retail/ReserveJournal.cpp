#include "ReserveJournal.h"

#include "AppDataFolderUnit.h"
#include "Codepage.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "MoneyText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::mutex gJournalLock;

// A text field on one line.
QString oneLine(QString s)
{
    for (QChar &c : s)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return s;
}

QString priceText(Currency price)
{
    return QString::number(price.toDouble(), 'f', 2);
}

void append(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        throw Exception(QStringLiteral("Не могу записать файл ") + QDir::toNativeSeparators(path) + QStringLiteral(": ")
                        + f.errorString());
    // On the disk before the receipt goes on: the journal exists for the day the database and
    // the machine's cache are lost together.
    if (f.write(bytes) != bytes.size() || !f.flush() || ::fsync(f.handle()) != 0)
        throw Exception(QStringLiteral("Не могу записать файл ") + QDir::toNativeSeparators(path) + QStringLiteral(": ")
                        + f.errorString());
}

QByteArray lineBytes(const QString &line) { return Codepage::toAnsi(line) + "\r\n"; }

// A new file's name in its folder reaches the disk too.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

QString ReserveJournalHeader()
{
    return QStringLiteral("regdt\tid_storage\tid_invoice\tnum_doc\tdiscount_perc_inv\tid\tcode\tamount\tamount_dnmr\tprice\tName\t"
                          "discount_perc\tcard\tseria\tid_inout_rows\tisout_invoice\tMARK\tdiscount_withsummary_inv");
}

QString ReserveJournalFileName()
{
    QString folder = GetAppLocalDataFolder();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("journal1/") + dt::ToQDateTime(dt::Now()).toString(QStringLiteral("yyyy_MM_dd"))
        + QStringLiteral(".txt");
}

namespace {

QString lineText(const TReserveJournalLine &l)
{
    const QStringList fields{dt::ToQDateTime(dt::Now()).toString(QStringLiteral("hh:mm:ss")),
                             QString::number(l.IdStorage),
                             QString::number(l.IdInvoice),
                             QString::number(l.NumDoc),
                             zvFloatToStr(l.DiscountPercInv),
                             QString::number(l.Id),
                             QString::number(l.Code),
                             QString::number(l.Amount),
                             QString::number(l.AmountDnmr),
                             priceText(l.Price),
                             oneLine(l.Name),
                             zvFloatToStr(l.DiscountPerc),
                             QString::number(l.Card),
                             oneLine(l.Seria),
                             QString::number(l.IdInoutRows),
                             l.IsOut ? QStringLiteral("1") : QStringLiteral("0"),
                             oneLine(l.Mark),
                             zvFloatToStr(l.DiscountWithSummaryInv)};
    return fields.join(QLatin1Char('\t'));
}

} // namespace

void WriteReserveJournal(const TReserveJournalLine &l) { WriteReserveJournal(QList<TReserveJournalLine>{l}); }

void WriteReserveJournal(const QList<TReserveJournalLine> &Lines)
{
    if (Lines.isEmpty())
        return;
    QByteArray bytes;
    for (const TReserveJournalLine &l : Lines)
        bytes += lineBytes(lineText(l));
    std::lock_guard<std::mutex> g(gJournalLock);
    const QString path = ReserveJournalFileName();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Не могу создать папку ") + QDir::toNativeSeparators(folder));
    const bool created = !QFileInfo::exists(path);
    if (created)
        append(path, lineBytes(ReserveJournalHeader()));
    append(path, bytes);
    if (created)
        syncFolder(folder);
}
