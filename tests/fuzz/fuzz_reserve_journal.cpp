// The reserve journal. Input parts ("\x01\x01" between them): the goods name, the series and the
// mark (UTF-8), then bytes for the numbers. Each input writes one line to a fresh day's file,
// read back as another program would: the header and one line, CR LF ended, each of exactly 18
// TAB-separated fields; the numbers come back as written, and each text comes back as written
// with TAB, CR and LF as blanks (texts the code page can hold; others only keep their field).
// The raw input is also read as a day's file by the journal's analysis.
#include "AppDataFolderUnit.h"
#include "Codepage.h"
#include "DateTime.h"
#include "FuzzSupport.h"
#include "ReserveJournal.h"
#include "ReserveJournalAnalysis.h"

#include <QDir>
#include <QFile>

#include <cstring>

namespace {

QString oneLine(QString s)
{
    for (QChar &c : s)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return s;
}

bool ansi(const QString &s)
{
    for (QChar c : s)
        if (Codepage::charToByte(c) < 0)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    static const bool clock = [] {
        dt::SetNowForTests(dt::EncodeDateTime(2024, 3, 1, 12, 0, 0, 0));
        // The program's folder, where the journal goes, in memory: every line is written with fsync.
        const QString folder = fuzz::WriteScratch(QByteArray(), "journal") + QStringLiteral(".d");
        QDir().mkpath(folder);
        SetProgramFilePath(folder + QStringLiteral("/vexlager"));
        QFile portable(folder + QStringLiteral("/portable.flag")); // the data folder stays here
        portable.open(QIODevice::WriteOnly);
        return true;
    }();
    (void)clock;
    // The whole input also as a day's file read back by the journal's analysis: a bad line
    // leaves its cells empty or refuses the file with the program's own error, nothing else.
    {
        TReserveJournalAnalysis analysis;
        const QString day = fuzz::WriteScratch(fuzz::Bytes(data, size), ".txt");
        fuzz::OnlyOwnExceptions([&] { analysis.ReadFile(day); });
    }
    QList<QByteArray> parts = fuzz::SplitParts(fuzz::Bytes(data, size));
    while (parts.size() < 4)
        parts << QByteArray();
    QByteArray numbers = parts[3];
    numbers.resize(8 * 8, '\0');
    auto number = [&](int i) {
        qint64 v;
        std::memcpy(&v, numbers.constData() + 8 * i, 8);
        return v;
    };

    TReserveJournalLine l;
    l.IdStorage = number(0);
    l.IdInvoice = number(1);
    l.NumDoc = int(number(2));
    l.Id = number(3);
    l.Code = number(4);
    l.Amount = number(5);
    l.AmountDnmr = int(number(6) >> 32);
    l.Card = number(7);
    l.IdInoutRows = number(2) ^ number(5);
    l.IsOut = number(6) & 1;
    l.Price = Currency::fromRaw(number(1) % 100000000000LL);
    l.Name = QString::fromUtf8(parts[0]);
    l.Seria = QString::fromUtf8(parts[1]);
    l.Mark = QString::fromUtf8(parts[2]);

    QFile::remove(ReserveJournalFileName());
    if (!fuzz::OnlyOwnExceptions([&] { WriteReserveJournal(l); }))
        fuzz::Fail("a line was refused:", fuzz::LastError());
    QFile f(ReserveJournalFileName());
    if (!f.open(QIODevice::ReadOnly))
        fuzz::Fail("the day's file is missing");
    const QByteArray bytes = f.readAll();
    if (!bytes.endsWith("\r\n"))
        fuzz::Fail("the file does not end with CR LF");
    const QStringList lines = Codepage::fromAnsi(bytes.chopped(2)).split(QStringLiteral("\r\n"));
    if (lines.size() != 2 || lines[0] != ReserveJournalHeader())
        fuzz::Fail("other than the header and one line:", QString::number(lines.size()));
    const QStringList fields = lines[1].split(u'\t');
    if (fields.size() != 18)
        fuzz::Fail("a line of other than 18 fields:", QString::number(fields.size()));

    const QString expected[] = {QString::number(l.IdStorage), QString::number(l.IdInvoice), QString::number(l.NumDoc),
                                QString::number(l.Id),        QString::number(l.Code),      QString::number(l.Amount),
                                QString::number(l.AmountDnmr)};
    const int at[] = {1, 2, 3, 5, 6, 7, 8};
    for (int i = 0; i < 7; ++i)
        if (fields[at[i]] != expected[i])
            fuzz::Fail("a number came back otherwise:", fields[at[i]] + QStringLiteral(" != ") + expected[i]);
    if (fields[12] != QString::number(l.Card) || fields[14] != QString::number(l.IdInoutRows)
        || fields[15] != (l.IsOut ? QStringLiteral("1") : QStringLiteral("0")))
        fuzz::Fail("card, lot or direction came back otherwise");
    const struct
    {
        int field;
        const QString &text;
    } texts[] = {{10, l.Name}, {13, l.Seria}, {16, l.Mark}};
    for (const auto &t : texts)
        if (ansi(t.text) && fields[t.field] != oneLine(t.text))
            fuzz::Fail("a text came back otherwise:", fields[t.field]);
    return 0;
}
