/*
 * Exercises picture format detection, loading from streams, files and packed database-style bytes,
 * zip extraction and the colour helpers. The inputs are made on the spot: imageBytes encodes a
 * small picture through Qt and pythonZip has python3 build an archive, so the loaders meet output
 * from independent writers. messageOf turns a thrown Exception into its text, which lets a test
 * compare the whole message. The temporary-file checks depend on order, because
 * LastPictureTempFileForTests is read after a load to learn which file it used.
 */
#include "Exceptions.h"
#include "Pictures.h"
#include "zvIniUnit.h"
#include "ThrowsWithText.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Encodes a 12 by 8 picture in one colour. Tests recognise a successful load by that size, so
// changing it here breaks their QSize(12, 8) checks. The expectation inside names the format when
// Qt has no writer for it.
QByteArray imageBytes(const char *format)
{
    QImage img(12, 8, QImage::Format_RGB32);
    img.fill(QColor(10, 200, 30));
    QByteArray bytes;
    // The buffer only points at bytes, so bytes is declared first and outlives it.
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&buf, format)) << format;
    return bytes;
}

// Lengthens a short head, "BM" to 14 bytes for example. Detection answers None for the 9-byte
// inputs below, so an unpadded head would test the length and not the signature.
QByteArray pad(QByteArray head) { return head + QByteArray(12, '\0'); }

// A zip made by python3's zipfile with the given entries (name -> bytes).
QByteArray pythonZip(const QTemporaryDir &dir, const QList<QPair<QString, QByteArray>> &entries)
{
    // With -c, sys.argv[1] is the archive path and pairs of entry name and source file follow from
    // index 2, hence the step of 2. Without entries the loop does nothing and close() still writes
    // a valid empty archive.
    QStringList args{QStringLiteral("-c"),
                     QStringLiteral("import sys,zipfile\n"
                                    "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
                                    "for i in range(2,len(sys.argv),2): z.write(sys.argv[i+1],sys.argv[i])\n"
                                    "z.close()\n"),
                     dir.filePath(QStringLiteral("t.zip"))};
    int n = 0;
    for (const auto &e : entries) {
        // Source files get plain numbered names, so an entry called img/b.JPG needs no such folder
        // on disk. Pairs are appended in list order, which becomes the entry order that the
        // first-match test relies on.
        const QString f = dir.filePath(QStringLiteral("entry%1").arg(++n));
        QFile out(f);
        out.open(QIODevice::WriteOnly);
        out.write(e.second);
        out.close();
        args << e.first << f;
    }
    QProcess py;
    py.start(QStringLiteral("python3"), args);
    // The exit code and the archive mean something only once python3 has ended, so this wait must
    // precede both.
    EXPECT_TRUE(py.waitForFinished(20000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().constData();
    QFile zip(dir.filePath(QStringLiteral("t.zip")));
    zip.open(QIODevice::ReadOnly);
    return zip.readAll();
}

// Catches Exception only; another type passes through and fails the test. The fallback text equals
// no expected message, so a call that throws nothing fails the comparison too.
QString messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}
} // namespace

TEST(foundation, GraphicClassByExtensionAndSignature)
{
    // Case does not matter and a leading dot is accepted. An empty or unknown extension gives None
    // and no error.
    const std::pair<const char *, TGraphicClass> exts[] = {
        {"jpg", TGraphicClass::JPEG}, {".JPG", TGraphicClass::JPEG}, {"Jpeg", TGraphicClass::JPEG},
        {"tif", TGraphicClass::TIFF}, {"TIFF", TGraphicClass::TIFF}, {"png", TGraphicClass::PNG},
        {"bmp", TGraphicClass::Bitmap}, {"ico", TGraphicClass::Icon}, {"gif", TGraphicClass::GIF},
        {"wmf", TGraphicClass::Metafile}, {"EMF", TGraphicClass::Metafile}, {"", TGraphicClass::None},
        {"txt", TGraphicClass::None}};
    for (auto [e, c] : exts)
        EXPECT_EQ(GraphicClassByExt(QString::fromLatin1(e)), c) << e;

    // Heads containing zero bytes carry an explicit length, because QByteArray would otherwise
    // stop at the first zero and the icon head would become empty. For JPEG the fourth byte
    // counts: DB, E0 and E1 are accepted, E2 is not.
    const std::pair<QByteArray, TGraphicClass> sigs[] = {
        {pad("BM"), TGraphicClass::Bitmap},
        {pad("\x89PNG"), TGraphicClass::PNG},
        {pad(QByteArray("\x00\x00\x01\x00", 4)), TGraphicClass::Icon},
        {pad("\xFF\xD8\xFF\xDB"), TGraphicClass::JPEG},
        {pad("\xFF\xD8\xFF\xE0"), TGraphicClass::JPEG},
        {pad("\xFF\xD8\xFF\xE1"), TGraphicClass::JPEG},
        {pad("\xFF\xD8\xFF\xE2"), TGraphicClass::None},
        {pad("GIF89a"), TGraphicClass::GIF},
        {pad(QByteArray("II\x2A\x00", 4)), TGraphicClass::TIFF},
        {pad(QByteArray("MM\x00\x2A", 4)), TGraphicClass::TIFF},
        {pad("\x9A\xC6\xCD\xD7"), TGraphicClass::Metafile},
        {pad("xyz!"), TGraphicClass::None},
        {QByteArray("\x89PNG\r\n\x1A\n\x00", 9), TGraphicClass::None}, // 9 bytes: too short
        {QByteArray("BMBMBMBMB"), TGraphicClass::None},
    };
    for (const auto &[bytes, c] : sigs) {
        // QBuffer wants a pointer to a non-const array, and the table is const.
        QByteArray copy = bytes;
        QBuffer buf(&copy);
        buf.open(QIODevice::ReadOnly);
        // Starting away from the beginning shows that the signature is taken from the start of the
        // stream whatever the position. The position check below then makes sure a loader can read
        // from 0 straight afterwards.
        buf.seek(5);
        EXPECT_EQ(GraphicClassBySignature(buf), c) << bytes.toHex().constData();
        EXPECT_EQ(buf.pos(), 0);
    }
}

TEST(foundation, LoadImageFromStreamExtensionWinsAndUnknownFails)
{
    QByteArray png = imageBytes("PNG");
    QBuffer buf(&png);
    buf.open(QIODevice::ReadOnly);
    EXPECT_EQ(LoadImageFromStream(buf, QString()).size(), QSize(12, 8));
    EXPECT_TRUE(ThrowsWithText([&] { LoadImageFromStream(buf, QStringLiteral("BMP")); }, QStringLiteral("Не удалось прочитать картинку формата BMP"))); // read as a bitmap: fails
    for (const char *f : {"BMP", "JPEG", "TIFF", "ICO"}) {
        QByteArray bytes = imageBytes(f);
        QBuffer b(&bytes);
        b.open(QIODevice::ReadOnly);
        EXPECT_FALSE(LoadImageFromStream(b, QString()).isNull()) << f;
    }
    QByteArray junk("not a picture at all");
    QBuffer j(&junk);
    j.open(QIODevice::ReadOnly);
    EXPECT_EQ(messageOf([&] { LoadImageFromStream(j, QStringLiteral("xyz")); }),
              QStringLiteral("Неизвестный формат картинки: xyz"));
    // The extension wmf does map to a class, Metafile, yet loading it ends in the same message as
    // an extension nobody knows.
    EXPECT_EQ(messageOf([&] { LoadImageFromStream(j, QStringLiteral("wmf")); }),
              QStringLiteral("Неизвестный формат картинки: wmf"));
}

TEST(foundation, LoadImageFromFileByExtension)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("a.png")), odd = dir.filePath(QStringLiteral("a.dat"));
    // Both files hold the same PNG bytes, so a difference in the results can come only from the
    // name.
    for (const QString &n : {good, odd}) {
        // The file object dies at the end of each pass, which flushes and closes it before a
        // loader opens it.
        QFile f(n);
        f.open(QIODevice::WriteOnly);
        f.write(imageBytes("PNG"));
    }
    EXPECT_EQ(LoadImageFromFile(good).size(), QSize(12, 8));
    // For files the message ends with the full path, where the stream version gives the extension.
    EXPECT_EQ(messageOf([&] { LoadImageFromFile(odd); }), QStringLiteral("Неизвестный формат картинки: ") + odd);
    EXPECT_EQ(LoadImageFromFile(odd, true).size(), QSize(12, 8)); // the readers decide by content
}

TEST(foundation, LoadImageFromFieldPackingsAndTemporaryFile)
{
    QTemporaryDir dir;
    const QByteArray png = imageBytes("PNG");
    // Raw, not via a file: recognised by content whatever Ext says.
    EXPECT_EQ(LoadImageFromField(png, QStringLiteral("BMP"), false, ptNone).size(), QSize(12, 8));
    // zlib.
    EXPECT_EQ(LoadImageFromField(PackBytes(png, -1), QStringLiteral("png"), false, ptZLib).size(), QSize(12, 8));
    // zip: the first entry.
    const QByteArray zip = pythonZip(dir, {{QStringLiteral("p.png"), png}});
    EXPECT_EQ(LoadImageFromField(zip, QStringLiteral("png"), false, ptZip).size(), QSize(12, 8));
    const QByteArray emptyZip = pythonZip(dir, {});
    // The archive is valid but has nothing to take out. The third argument selects loading via a
    // temporary file, and the message differs accordingly: "содержимое файла" without it, "архив"
    // with it.
    EXPECT_EQ(messageOf([&] { LoadImageFromField(emptyZip, QString(), false, ptZip); }),
              QStringLiteral("Не удалось распаковать содержимое файла (LoadImageFromField)"));
    EXPECT_EQ(messageOf([&] { LoadImageFromField(emptyZip, QString(), true, ptZip); }),
              QStringLiteral("Не удалось распаковать архив (LoadImageFromField)"));
    EXPECT_FALSE(QFile::exists(LastPictureTempFileForTests()));

    // Via a file with an empty Ext: tmppicture{GUID}.JPG in the temp folder, removed after.
    const QByteArray jpeg = imageBytes("JPEG");
    EXPECT_FALSE(LoadImageFromField(jpeg, QString(), true, ptNone).isNull());
    const QString tmp = LastPictureTempFileForTests();
    EXPECT_TRUE(QFileInfo(tmp).fileName().startsWith(QStringLiteral("tmppicture{")));
    // An empty Ext ends up as .JPG, which is why the garbage bytes further down fail as JPEG and
    // not as an unknown format.
    EXPECT_TRUE(tmp.endsWith(QStringLiteral("}.JPG")));
    EXPECT_EQ(QFileInfo(tmp).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_FALSE(QFile::exists(tmp));
    // Also removed when loading fails.
    EXPECT_TRUE(ThrowsWithText([&] { LoadImageFromField(QByteArray("garbage bytes here"), QString(), true, ptNone); }, QStringLiteral("Не удалось прочитать картинку формата JPEG")));
    // A new name proves that the failing call reached the point of choosing its own file. Without
    // this check the next line could pass on the name left by the earlier load.
    EXPECT_NE(LastPictureTempFileForTests(), tmp);
    EXPECT_FALSE(QFile::exists(LastPictureTempFileForTests()));
}

TEST(foundation, UnzipStreamToStreamTakesFirstMatchingEntry)
{
    QTemporaryDir dir;
    const QByteArray zip = pythonZip(dir, {{QStringLiteral("readme.txt"), "hello"},
                                           {QStringLiteral("img/b.JPG"), "jpeg-bytes"},
                                           {QStringLiteral("c.png"), "png-bytes"}});
    QByteArray out;
    // Archive order decides, not mask order: *.png is listed first, but img/b.JPG comes before
    // c.png in the archive. The match also ignores case and reaches into sub-folders.
    EXPECT_TRUE(UnzipStreamToStream(zip, out, QStringLiteral("*.png;*.jpg")));
    EXPECT_EQ(out, QByteArray("jpeg-bytes"));
    // An empty mask accepts the first entry of whatever type.
    EXPECT_TRUE(UnzipStreamToStream(zip, out, QString()));
    EXPECT_EQ(out, QByteArray("hello"));
    // The array still holds "hello" here, so the emptiness check shows that a failed search clears
    // the old output.
    EXPECT_FALSE(UnzipStreamToStream(zip, out, QStringLiteral("*.gif")));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_FALSE(UnzipStreamToStream(QByteArray("not a zip"), out));
}

TEST(foundation, ColorHelpers)
{
    // clNone is unset under either flag setting; 0 is unset only with the second argument true,
    // and 0xFFFFFF is tested with the third.
    EXPECT_TRUE(IsColorUnset(clNone, false, false));
    EXPECT_TRUE(IsColorUnset(0, true, false));
    EXPECT_FALSE(IsColorUnset(0, false, true));
    EXPECT_TRUE(IsColorUnset(0xFFFFFF, false, true));
    QColor font(Qt::black), back(Qt::white);
    // The lowest byte is red, so 0x0000FF becomes QColor(255, 0, 0). An unset colour leaves the
    // caller's QColor as it was.
    ApplyCellColors(font, back, 0x0000FF, 0, false, false, true, false);
    EXPECT_EQ(font, QColor(255, 0, 0));
    EXPECT_EQ(back, QColor(Qt::white)); // 0 is unset for the background here
    // clDefault gives way to the fallback even with the flag false, clNone only with it true, and
    // a real colour such as 0xFF is kept.
    EXPECT_EQ(GetColorBoxColor(clDefault, 0x123456, false), 0x123456u);
    EXPECT_EQ(GetColorBoxColor(clNone, 0x123456, false), clNone);
    EXPECT_EQ(GetColorBoxColor(clNone, 0x123456, true), 0x123456u);
    EXPECT_EQ(GetColorBoxColor(0xFF, 0x123456, true), 0xFFu);
}
