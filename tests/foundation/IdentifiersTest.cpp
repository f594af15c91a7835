/*
 * Checks the barcode helpers, the GUID text and two hash functions against fixed results. The
 * barcode cases run from a table whose rows each set their own flags. The SHA-256 result is
 * compared with the output of the sha256sum program on the same temporary file, so that program
 * must be installed. For GetHashZV only the zero of a null string is pinned; the other checks ask
 * for repeatable, non-negative and differing values.
 */
#include "Identifiers.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(foundation, BarcodeNormalisation)
{
    // The check digit weighs the digits 1, 3, 1, 3 and so on: 20 + 3 * 23 = 89, and 1 more makes
    // 90.
    EXPECT_EQ(BarcodeAdd13(QStringLiteral("400638133393")), QStringLiteral("4006381333931"));
    EXPECT_EQ(BarcodeAdd13(QStringLiteral("460000000000")), QStringLiteral("4600000000008"));
    // Eleven digits, or twelve characters with a letter among them, come back unchanged.
    EXPECT_EQ(BarcodeAdd13(QStringLiteral("40063813339")), QStringLiteral("40063813339"));
    EXPECT_EQ(BarcodeAdd13(QStringLiteral("40063813339x")), QStringLiteral("40063813339x"));

    // The first row has all flags off, yet its fourteen digits lose the leading zero.
    struct Case
    {
        QString in;
        bool trim13, add13, onlyDigits, trimNulls;
        QString out;
    } cases[] = {
        {"04006381333931", false, false, false, false, "4006381333931"},
        {"  4006381333931 ", true, false, false, false, "400638133393"},
        {"4006381333931", false, false, false, false, "4006381333931"},
        {"400638133393", false, true, false, false, "4006381333931"},
        {"4006381333931", true, true, false, false, "4006381333931"}, // cut, then completed again
        {"40-06", false, false, true, false, "4006"},
        {"000123", false, false, false, true, "123"},
        {"00-12", false, false, true, true, "12"},  // leading zeros go before the other characters
        {"0-012", false, false, true, true, "012"}, // so zeros behind a dash stay
    };
    for (const Case &c : cases)
        EXPECT_EQ(CorrectBarCode(c.in, c.trim13, c.add13, c.onlyDigits, c.trimNulls), c.out) << c.in.toStdString();
}

TEST(foundation, GuidAndHashes)
{
    const QString plain = CreateGUIDString(false);
    const QString braced = CreateGUIDString(true);
    EXPECT_EQ(plain.size(), 36);
    EXPECT_EQ(braced.size(), 38);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$")).match(braced).hasMatch())
        << braced.toStdString();
    EXPECT_NE(CreateGUIDString(), braced);

    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("abc.txt"));
    {
        // The inner block closes the file, so its bytes are on disk before sha256sum reads it.
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("abc");
    }
    QProcess sha;
    sha.start(QStringLiteral("sha256sum"), {name});
    ASSERT_TRUE(sha.waitForFinished(10000));
    // The program prints 64 lower-case hex digits and then the file name.
    const QString expected = QString::fromLatin1(sha.readAllStandardOutput().left(64)).toUpper();
    EXPECT_EQ(expected, QStringLiteral("BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"));

    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    f.seek(2);
    EXPECT_EQ(GetHashSHA256(f), expected); // the whole stream, from its start
    // With a length given, hashing starts at the current position instead.
    f.seek(1);
    EXPECT_EQ(GetHashSHA256(f, 2), QStringLiteral("1E0BBD6C686BA050B8EB03FFEEDC64FDC9D80947FCE821ABBE5D6DC8D252C5AC")); // "bc"

    EXPECT_EQ(GetHashZV(QString()), 0);
    const QString text = QStringLiteral("Анальгин таб. 500мг №10");
    EXPECT_EQ(GetHashZV(text), GetHashZV(QString(text)));
    EXPECT_GE(GetHashZV(text), 0);
    EXPECT_NE(GetHashZV(text), GetHashZV(QStringLiteral("Анальгин таб. 500мг №20")));
    for (int sections = -1; sections <= 7; ++sections) {
        EXPECT_GE(GetHashZV(text, sections), 0);
        EXPECT_GE(GetHashZV(QStringLiteral("ab"), sections), 0);
    }
    EXPECT_EQ(GetHashZV(text, 0), GetHashZV(text, 1));
}
