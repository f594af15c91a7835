/*
 * Checks how TAppIniFile turns a stored settings file into properties and process-wide state, and
 * how its setters write values back. The tests lean on the fixture: writeIni puts a file in place,
 * load builds a settings object from it, and readIni returns the file's text. A second load plays
 * the part of the next program start, so a value that survives it really reached the store. Format
 * settings, alert placement, the script path, the cursor hook and the sound and UI ports live
 * outside the object, which is why several tests look at them separately or put them back.
 */
#include "SettingsFixture.h"

#include "Exceptions.h"
#include "IniFile.h"
#include "RecordingUiPort.h"
#include "ScriptRegistry.h"
#include "StringCipher.h"
#include "StringList.h"
#include "zvShowHintUnit.h"
#include "zvStringUtils.h"
#include "zvWaitUnit1.h"

#include <QRegularExpression>
#include <QSet>
#include <functional>
#include <sys/stat.h>

namespace {
// One row of the loading table. Results are compared as text, so numbers, characters and strings
// can share a single table.
struct LoadCase
{
    const char *ini;                                  // the settings file, "" for none
    // Gets the freshly loaded object but may ignore it: some rows read GetFormatSettings() or
    // SevenZipLibraryFolder() instead, to see what loading did outside the object.
    std::function<QString(TAppIniFile &)> property;
    QString expected;
};

// Takes 64 bits so that storage ids keep all their digits and unsigned colours stay positive:
// 0xFF00001A prints as 4278190106.
QString num(qint64 v) { return QString::number(v); }
} // namespace

// Covers the values a hand-edited or old file may hold. Unusable numbers are replaced:
// CurrencyDecimals 0 and 300 both give 2, NewNNFirstSymb -5 gives 1, and a mail interval of -7
// becomes -1 while 0 is kept. Numbers too big for 16 bits are replaced rather than wrapped:
// chzengine 40000 gives 0 and barcodeheader2 70000 gives -1.
TEST_F(core_Settings, LoadingRulesTurnStoredValuesIntoProperties)
{
    // A missing key and an empty one can differ: without LongDateFormat the text ends in a full
    // stop, with an empty value it does not. 9007199254740993 is 2^53 + 1, which a double cannot
    // hold, so that row fails if the id passes through floating point; the exponent form with a
    // decimal comma must still be read. The colour -16777190 is the signed form of 0xFF00001A.
    // Section names ignore case, yet [Color] is not [colors], so its row gets the default.
    const std::vector<LoadCase> cases = {
        {"[common]\nCurrencyDecimals=0\n", [](TAppIniFile &i) { return num(i.MyCurrencyDecimals()); }, "2"},
        {"[common]\nCurrencyDecimals=300\n", [](TAppIniFile &i) { return num(i.MyCurrencyDecimals()); }, "2"},
        {"[common]\nCurrencyDecimals=3\n", [](TAppIniFile &i) { return num(GetFormatSettings().CurrencyDecimals); }, "3"},
        {"[common]\nNewNNFirstSymb=-5\n", [](TAppIniFile &i) { return num(i.NewNNFirstSymb()); }, "1"},
        {"[common]\nDefaultNNLength=0\n", [](TAppIniFile &i) { return num(i.DefaultNNLength()); }, "1"},
        {"[internet]\nMailCheckInterval=-7\n", [](TAppIniFile &i) { return num(i.MailCheckInterval()); }, "-1"},
        {"[internet]\nMailCheckInterval=0\n", [](TAppIniFile &i) { return num(i.MailCheckInterval()); }, "0"},
        {"[internet]\nAutoPackageInterval=-9\n", [](TAppIniFile &i) { return num(i.AutoPackageInterval()); }, "-1"},
        {"", [](TAppIniFile &i) { return i.MyLongDateFormat(); }, "dd mmmm yyyyг."},
        {"[common]\nLongDateFormat=\n", [](TAppIniFile &i) { return i.MyLongDateFormat(); }, "dd mmmm yyyyг"},
        {"[common]\nLongDateFormat=\n", [](TAppIniFile &i) { return GetFormatSettings().LongDateFormat; }, "dd mmmm yyyyг"},
        {"[common]\nShortDateFormat=\n", [](TAppIniFile &i) { return i.MyShortDateFormat(); }, "dd/mm/yy"},
        {"[common]\nShortDateFormat=dd.mm.yyyy\nDateSeparator=-\n", [](TAppIniFile &i) { return i.MyShortDateFormat() + QChar(i.MyDateSeparator()); }, "dd.mm.yyyy-"},
        {"[common]\nDateSeparator=\n", [](TAppIniFile &i) { return QString(GetFormatSettings().DateSeparator); }, "."},
        {"", [](TAppIniFile &i) { return i.OstatDelimiter(); }, " /"},
        {"[common]\nCurrentStorage=12345678901\n", [](TAppIniFile &i) { return num(i.CurrentStorage()); }, "12345678901"},
        {"[common]\nCurrentStorage=9007199254740993\n", [](TAppIniFile &i) { return num(i.CurrentStorage()); }, "9007199254740993"},
        {"[common]\nCurrentStorage=1,2345678901E10\n", [](TAppIniFile &i) { return num(i.CurrentStorage()); }, "12345678901"},
        {"[common]\nCurrentStorage=abc\n", [](TAppIniFile &i) { return num(i.CurrentStorage()); }, "0"},
        {"[marks]\nchzengine=2\n", [](TAppIniFile &i) { return num(i.CHZEngine()); }, "2"},
        {"[marks]\nchzengine=40000\n", [](TAppIniFile &i) { return num(i.CHZEngine()); }, "0"},
        {"[common]\nbarcodeheader2=70000\n", [](TAppIniFile &i) { return num(i.BarCodeHeader(2)); }, "-1"},
        {"[colors]\ncolorNullOstat=abc\n", [](TAppIniFile &i) { return num(i.ColorNullOstat()); }, num(0x00808080)},
        {"[Colors]\ncolororg2AddressBook=255\n", [](TAppIniFile &i) { return num(i.ColorOrg2AddressBook()); }, "255"},
        {"[Color]\ncolororg2AddressBook=255\n", [](TAppIniFile &i) { return num(i.ColorOrg2AddressBook()); }, num(0x00800000)},
        {"[common]\nColorSelected=-16777190\n", [](TAppIniFile &i) { return num(i.ColorSelected()); }, num(0xFF00001A)},
        {"[integration]\nstdscandir=/in\nstdexportdir=/out/\nstdscanAddressBook=-5\n",
         [](TAppIniFile &i) { return i.StdScanDir() + i.StdExportDir() + num(i.StdScanAddressBook()); }, "/in//out/-5"},
        {"[common]\nDecimalSeparator=.\nThousandSeparator=\n",
         [](TAppIniFile &i) { return QString(GetFormatSettings().DecimalSeparator) + QString(GetFormatSettings().ThousandSeparator); },
         QStringLiteral(".") + QChar(0x00A0)},
        {"[common]\nCurrencyString=\n", [](TAppIniFile &i) { return GetFormatSettings().CurrencyString; }, ""},
        {"[common]\nDay1=Вс\nMonth112=Дек\n", [](TAppIniFile &i) { return GetFormatSettings().LongDayNames[0] + GetFormatSettings().LongMonthNames[11]; }, "ВсДек"},
        {"[7z]\npath=/opt/7z/\n", [](TAppIniFile &i) { return SevenZipLibraryFolder(); }, "/opt/7z/"},
        {"[common]\nBarcodeScanerType=2\n", [](TAppIniFile &i) { return num(int(i.BarCodeScanerType())); }, "2"},
        // a new data folder's scanner is a keyboard wedge ending in CR; a data folder that
        // existed keeps what it holds, "Не выбрано" included
        {"", [](TAppIniFile &i) { return num(int(i.BarCodeScanerType())) + QLatin1Char(' ') + num(i.BarCodeTrailer(1)); }, "1 13"},
        {"[common]\nCurrentStorage=5\n", [](TAppIniFile &i) { return num(int(i.BarCodeScanerType())) + QLatin1Char(' ') + num(i.BarCodeTrailer(1)); }, "0 -1"},
        {"[common]\nBarcodeScanerType=0\n", [](TAppIniFile &i) { return num(int(i.BarCodeScanerType())); }, "0"},
    };
    for (const LoadCase &c : cases) {
        // Loading changes the process-wide format settings, so each row starts from the same
        // Russian set. Otherwise the 3 decimals of one row could show up in a later one.
        SetProcessFormatSettings(RussianFormatSettings());
        // Loading can itself create the file, as it does for the scanner defaults, so the remains
        // of the previous row must go first.
        QFile::remove(iniPath());
        // An empty text means no file at all, not an empty file: a new data folder gets a scanner
        // default that an existing one does not.
        if (*c.ini)
            writeIni(QString::fromUtf8(c.ini));
        auto ini = load();
        EXPECT_EQ(c.property(*ini), c.expected) << c.ini;
    }
}

// Defaults are supplied in memory and not copied to the file. The scanner is the exception: its
// type and three trailer codes are stored at the first start, so later starts find an existing
// data folder that already has them.
TEST_F(core_Settings, WithoutFileEveryPropertyHasItsDefaultAndOnlyTheScannerIsWritten)
{
    auto ini = load();
    EXPECT_EQ(ini->HTTPServerPort(), QStringLiteral("8085"));
    EXPECT_EQ(ini->HTTPClientTimeout(), 60);
    EXPECT_EQ(ini->MailProcessorUsername(), QStringLiteral("autouser"));
    EXPECT_EQ(ini->MDLPTicketTimeout(), 30);
    EXPECT_EQ(ini->MDLPTimeout(), 60);
    EXPECT_EQ(ini->ColorShelfLifeDaysC(), 30);
    EXPECT_TRUE(ini->IndicatorPosOnEdge());
    EXPECT_TRUE(IndicatorPosOnEdge());
    // -1 marks a barcode code that is not set; BarCodeHeaderStr and BarCodeTrailerStr leave such
    // codes out.
    EXPECT_EQ(ini->BarCodeHeader(1), -1);
    EXPECT_EQ(ini->BarCodeHeader(4), -1);
    EXPECT_EQ(ini->RosnSummaDelay(), 20);
    EXPECT_EQ(ini->EgaisUrl(), QStringLiteral("http://localhost:8080"));
    EXPECT_EQ(ini->MDLPRRAddress(), QStringLiteral("localhost:8443"));
    EXPECT_EQ(ini->MDLPRRUser(), QStringLiteral("user1:Kib#u5nt"));
    EXPECT_EQ(ini->KKMSysPassword(), QStringLiteral("30"));
    EXPECT_EQ(ini->MailProcessorPassword(), QStringLiteral("1"));
    EXPECT_EQ(ini->ColorSelected(), 0xFF00001Au);
    EXPECT_EQ(ini->FontTovarFormSize(), -2);
    EXPECT_EQ(ini->CalcName(), QStringLiteral("calc.exe"));
    EXPECT_EQ(ini->BarCodeScanerType(), TScanerType::stKeyboard);
    // The trailer codes 13, -1, -1 become a single carriage return.
    EXPECT_EQ(ini->BarCodeTrailerStr(), QStringLiteral("\r"));
    EXPECT_EQ(ini->MyShortDateFormat(), QStringLiteral("dd/mm/yy"));
    EXPECT_EQ(GetFormatSettings().LongDayNames[0], QStringLiteral("Воскресенье"));
    EXPECT_EQ(GetFormatSettings().LongMonthNames[11], QStringLiteral("Декабрь"));
    EXPECT_EQ(GetFormatSettings().DateSeparator, QLatin1Char('.'));
    EXPECT_EQ(GetFormatSettings().ShortDateFormat, QStringLiteral("dd/mm/yy"));
    EXPECT_FALSE(ini->PlaySound(QStringLiteral("Ok")));
    EXPECT_EQ(ini->CashDeviceGroupCount(), 0);
    // With no device groups stored the list is not empty but holds the default device, 0 here.
    EXPECT_EQ(ini->DevicesList(), QList<int>{0});
    // the new data folder keeps its scanner's first value, and nothing else was written
    StringList keys;
    // Reads Name=Value lines. Splitting them on white space works because none of the four
    // expected entries contains a blank; the comparison also fixes their order.
    ini->ReadSectionValues(QStringLiteral("common"), keys);
    EXPECT_EQ(keys.Text().trimmed().split(QRegularExpression(QStringLiteral("\\s+"))),
              (QStringList{QStringLiteral("BarcodeScanerType=1"), QStringLiteral("BarCodeTrailer1=13"),
                           QStringLiteral("BarCodeTrailer2=-1"), QStringLiteral("BarCodeTrailer3=-1")}));
    StringList sections;
    ini->ReadSections(sections);
    EXPECT_EQ(sections.Count(), 1);
    // This load finds a file, so the new-folder rule no longer applies and the type must come from
    // the stored key.
    EXPECT_EQ(load()->BarCodeScanerType(), TScanerType::stKeyboard) << "the next start reads it back";
    // The registry store keeps its file under this folder, so its absence shows that the settings
    // went to the ini file alone.
    EXPECT_FALSE(QDir(path(QStringLiteral("config"))).exists());
}

// Two properties sharing one section and key would overwrite each other's value, and nothing at
// run time would report it.
TEST_F(core_Settings, KeyTableHasNoDuplicates)
{
    QSet<QString> properties, keys;
    for (const AppIniKeyInfo &k : AppIniKeyTable()) {
        EXPECT_FALSE(properties.contains(QLatin1String(k.Property))) << k.Property;
        properties.insert(QLatin1String(k.Property));
        // Lower-cased because ini lookups ignore case: common/Key and Common/key are the same
        // entry.
        const QString key = (QLatin1String(k.Section) + QLatin1Char('/') + QLatin1String(k.Key)).toLower();
        EXPECT_FALSE(keys.contains(key)) << qPrintable(key);
        keys.insert(key);
    }
    // A lower bound, so new keys need no change here, while an empty or shortened table, which the
    // loop above would accept, fails.
    EXPECT_GT(AppIniKeyTable().size(), 270u);
}

// Follows values through three places: the property, the stored key and, after a second load, the
// process-wide format settings. Several setters adjust the value on the way, and some changes take
// effect at the next load.
TEST_F(core_Settings, SettersWriteTheirKeysWithTheirRules)
{
    writeIni(QStringLiteral("[common]\nShortDateFormat=dd.mm.yyyy\nDateSeparator=.\nDecimalSeparator=,\n"));
    auto ini = load();
    EXPECT_EQ(GetFormatSettings().DecimalSeparator, QLatin1Char(','));

    // Changing the separator also rewrites the short date format, so dd.mm.yyyy becomes dd-mm-yyyy
    // and the two settings stay in step.
    ini->SetMyDateSeparator(QLatin1Char('-'));
    EXPECT_EQ(ini->MyShortDateFormat(), QStringLiteral("dd-mm-yyyy"));
    EXPECT_EQ(ini->ReadString(QStringLiteral("COMMON"), QStringLiteral("dateseparator"), QString()), QStringLiteral("-"));
    // The text is on disk right after the setter, with no separate save, and the key keeps its
    // spelling although the lookup above used another case.
    EXPECT_TRUE(readIni().contains(QStringLiteral("DateSeparator=-\r\n")));

    // The setter applies the loading rule too, so the file receives the corrected 2 and not -3.
    ini->SetMyCurrencyDecimals(-3);
    EXPECT_EQ(ini->MyCurrencyDecimals(), 2);
    EXPECT_EQ(ini->ReadString(QStringLiteral("common"), QStringLiteral("CurrencyDecimals"), QString()), QStringLiteral("2"));

    ini->SetMDLPTicketTimeout(45);
    // The stored key ends in a 3 that the property name lacks; renaming it would lose the value
    // users already have.
    EXPECT_EQ(ini->ReadString(QStringLiteral("mdlp"), QStringLiteral("mdlptickettimeout3"), QString()), QStringLiteral("45"));
    EXPECT_EQ(ini->MDLPTicketTimeout(), 45);

    // The value is upper-cased before it is stored.
    ini->SetStdScanDirToAll(QStringLiteral("abc"));
    EXPECT_EQ(ini->ReadString(QStringLiteral("integration"), QStringLiteral("stdscandirtoall"), QString()), QStringLiteral("ABC"));
    ini->SetStdScanDir(QStringLiteral("/x"));
    EXPECT_EQ(ini->StdScanDir(), QStringLiteral("/x/"));
    ini->SetStdExportDir(QStringLiteral("/e"));
    EXPECT_EQ(ini->StdExportDir(), QStringLiteral("/e/"));
    // The closing slash is added for the property, while the file keeps the folder as it was
    // given. Code that reads the key directly must not count on the slash.
    EXPECT_EQ(ini->ReadString(QStringLiteral("integration"), QStringLiteral("stdexportdir"), QString()), QStringLiteral("/e"));
    ini->SetExportPreqPath(QStringLiteral("/p"));
    EXPECT_EQ(ini->ExportPreqPath(), QStringLiteral("/p/"));

    ini->SetOstatDelimiter(QStringLiteral("; "));
    // The quotes protect the blank at the end, which the reload below must give back.
    EXPECT_TRUE(readIni().contains(QStringLiteral("OstatDelimiter=\"; \"\r\n")));

    // A group colour is written under its own key. The class key stays absent, since GetABCColors
    // falls back to it for other groups as well.
    ini->SetColorABC_A1_BG(0x0000FFFF);
    EXPECT_TRUE(ini->ValueExists(QStringLiteral("common"), QStringLiteral("ColorABC_A1_BG")));
    EXPECT_FALSE(ini->ValueExists(QStringLiteral("common"), QStringLiteral("ColorABC_A_BG")));
    EXPECT_EQ(ini->ColorABC_A1_BG(), 0x0000FFFFu);

    ini->SetColorSelected(0xFF00001A);
    ini->SetCurrentStorage(9007199254740993LL);
    ini->SetMyDecimalSeparator(QLatin1Char('.'));
    EXPECT_EQ(ini->MyDecimalSeparator(), QLatin1Char('.'));
    // The property changes at once, but the process-wide separator stays a comma until the next
    // load, where it becomes a full stop.
    EXPECT_EQ(GetFormatSettings().DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(ini->ReadString(QStringLiteral("common"), QStringLiteral("DecimalSeparator"), QString()), QStringLiteral("."));

    ini->SetKKMSysPassword(QStringLiteral("77"));
    // The running object goes on using the value it loaded; the new one shows up in the second
    // object below.
    EXPECT_EQ(ini->KKMSysPassword(), QStringLiteral("30"));

    // A new object over the same file proves that the values above were stored and not just
    // remembered.
    auto again = load();
    EXPECT_EQ(again->OstatDelimiter(), QStringLiteral("; "));
    EXPECT_EQ(again->ColorSelected(), 0xFF00001Au);
    EXPECT_EQ(again->CurrentStorage(), 9007199254740993LL);
    EXPECT_EQ(again->KKMSysPassword(), QStringLiteral("77"));
    EXPECT_EQ(again->MDLPTicketTimeout(), 45);
    EXPECT_EQ(GetFormatSettings().DecimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(GetFormatSettings().ShortDateFormat, QStringLiteral("dd.mm.yyyy"));
    EXPECT_EQ(GetFormatSettings().DateSeparator, QLatin1Char('-'));
}

// A refused write must leave both memory and file as they were, and an empty or zero value removes
// its key instead of storing a blank.
TEST_F(core_Settings, RefusedAndDeletingWrites)
{
    auto ini = load();
    ini->SetStdScanAddressBook(17);
    // One above the largest 32-bit integer, and on the next line one below the smallest. Both
    // throw before anything changes, so 17 stays in the property and in the file.
    EXPECT_THROW(ini->SetStdScanAddressBook(2147483648LL), ERangeError);
    EXPECT_THROW(ini->SetStdScanAddressBook(-2147483649LL), ERangeError);
    EXPECT_EQ(ini->StdScanAddressBook(), 17);
    EXPECT_EQ(ini->ReadString(QStringLiteral("integration"), QStringLiteral("stdscanAddressBook"), QString()), QStringLiteral("17"));

    ini->SetCashTaxTypeGroup(2, 5);
    EXPECT_EQ(ini->CashTaxTypeGroup(2), 5);
    // Zero deletes the key, and reading the missing key gives zero again, so callers see no
    // difference.
    ini->SetCashTaxTypeGroup(2, 0);
    EXPECT_FALSE(ini->ValueExists(QStringLiteral("CashDevices"), QStringLiteral("CashTaxTypeGroup2")));
    EXPECT_EQ(ini->CashTaxTypeGroup(2), 0);
    ini->SetCashReasonListGroup(1, QStringLiteral("5"));
    ini->SetCashReasonListGroup(1, QString());
    // This key was never set; deleting it must be harmless and must not create it.
    ini->SetCashCheckDeviceGroup(3, QString());
    StringList keys;
    ini->ReadSection(QStringLiteral("CashDevices"), keys);
    EXPECT_EQ(keys.Count(), 0);
}

// Set codes move to the front in their given order and the -1 entries fill the end: -1, 2, 3
// becomes 2, 3, -1. The same order must appear in the properties and in the file.
TEST_F(core_Settings, BarcodePrefixMovesSetCodesToTheFront)
{
    struct Case { qint16 in[3]; qint16 out[3]; };
    const Case cases[] = {{{-1, 2, 3}, {2, 3, -1}}, {{65, -1, 66}, {65, 66, -1}}, {{-1, -1, 67}, {67, -1, -1}}};
    auto ini = load();
    for (const Case &c : cases) {
        ini->SetBarCodeHeader(c.in[0], c.in[1], c.in[2]);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(ini->BarCodeHeader(i + 1), c.out[i]);
            // The fallback 99 is not an expected code, so a missing key cannot pass for a stored
            // -1.
            EXPECT_EQ(ini->ReadInteger(QStringLiteral("common"), QStringLiteral("BarCodeHeader%1").arg(i + 1), 99), c.out[i]);
        }
    }
    // The last case left 67, -1, -1; code 67 is the letter C and the unset codes add nothing.
    EXPECT_EQ(ini->BarCodeHeaderStr(), QStringLiteral("C"));
    ini->SetBarCodeTrailer(13, 10, -1);
    EXPECT_EQ(ini->BarCodeTrailerStr(), QStringLiteral("\r\n"));
    auto again = load();
    EXPECT_EQ(again->BarCodeHeader(1), 67);
    EXPECT_EQ(again->BarCodeTrailerStr(), QStringLiteral("\r\n"));
}

// Checks the file as other programs see it: Cyrillic text that reads back intact, CR LF line ends,
// and access for the owner alone.
TEST_F(core_Settings, SettingsFileIsAnsiWithCrLfAndPrivate)
{
    auto ini = load();
    // An empty format is replaced by the default before it is written, matching what loading does
    // with an empty key.
    ini->SetMyLongDateFormat(QString());
    EXPECT_EQ(ini->MyLongDateFormat(), QStringLiteral("dd mmmm yyyyг"));
    const QString text = readIni();
    EXPECT_TRUE(text.startsWith(QStringLiteral("[common]\r\n"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("LongDateFormat=dd mmmm yyyyг\r\n"))) << qPrintable(text);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(iniPath()).constData(), &st), 0);
    // Read and write for the owner, nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A second write could replace the file and give it fresh permissions, so the mode is checked
    // again.
    ini->SetHTTPServerPort(QStringLiteral("9000"));
    ASSERT_EQ(::stat(QFile::encodeName(iniPath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(core_Settings, RegistryFlagMovesTheStoreToTheRegistryStandIn)
{
    // Set before load, because the object takes its store from this flag.
    SetDataLocationInRegistry(true);
    auto ini = load();
    ini->SetHTTPServerPort(QStringLiteral("9001"));
    const QString regFile = RegistryIni::FileForKey(GetAppRegistryKey());
    EXPECT_TRUE(regFile.startsWith(path(QStringLiteral("config"))));
    ASSERT_TRUE(QFile::exists(regFile));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(regFile).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(QFile::exists(iniPath()));
    EXPECT_EQ(load()->HTTPServerPort(), QStringLiteral("9001"));
    SetDataLocationInRegistry(false);
    // The two stores are separate: back on the ini file, which was never created, the port is the
    // default and not the 9001 kept in the other store.
    EXPECT_EQ(load()->HTTPServerPort(), QStringLiteral("8085"));
}

// The shared folder is passed on to reports, table transfer, the user menu and the script path.
// Repeated checks must not make the script path grow.
TEST_F(core_Settings, SharedFolderReachesItsUsersOnce)
{
    auto ini = load();
    const QString shared = programDir() + QStringLiteral("Shared/");
    EXPECT_EQ(ini->SharedDir(), shared);
    EXPECT_EQ(ReportSharedDir(), shared);
    EXPECT_EQ(Tab2TabSharedDir(), shared);
    EXPECT_EQ(UserMenuSharedDir(), shared);
    // Counts the entries of the script path equal to the folder, ignoring case, so a duplicate in
    // other letters is found too.
    auto count = [](const QString &folder) {
        StringList l;
        StringToList(ScriptsPath(), l);
        int n = 0;
        for (int i = 0; i < l.Count(); ++i)
            n += l[i].compare(folder, Qt::CaseInsensitive) == 0;
        return n;
    };
    EXPECT_EQ(count(shared + QStringLiteral("scripts/")), 1);
    ini->CheckSharedDirs();
    EXPECT_EQ(count(shared + QStringLiteral("scripts/")), 1);
    // The folder is now present in capitals; the check must recognise it and not add it a second
    // time.
    SetScriptsPath(ScriptsPath().toUpper());
    ini->CheckSharedDirs();
    EXPECT_EQ(count(shared + QStringLiteral("scripts/")), 1);

    // Given without a closing slash; the setter's new folder reaches its users with the slash
    // added, and its scripts folder joins the path without a further call.
    ini->SetSharedDir(QStringLiteral("/srv/share"));
    EXPECT_EQ(ini->SharedDir(), QStringLiteral("/srv/share/"));
    EXPECT_EQ(ReportSharedDir(), QStringLiteral("/srv/share/"));
    EXPECT_EQ(count(QStringLiteral("/srv/share/scripts/")), 1);
}

// The lookup goes from the group's own colour to its class and then to the colours the caller
// passes. A stored value can also count as not set, and that value differs for text and
// background.
TEST_F(core_Settings, AbcColoursFallBackToTheClassAndToTheGivenColours)
{
    // A1 holds 0x1FFFFFFF as its text colour and 0 as its background. Both are passed over, so
    // class A supplies 255 (0xFF) and 65535 (0xFFFF).
    writeIni(QStringLiteral("[common]\nColorABC_A1=%1\nColorABC_A=255\nColorABC_A1_BG=0\nColorABC_A_BG=65535\n")
                 .arg(int(0x1FFFFFFF)));
    auto ini = load();
    const TColorPoint a1 = ini->GetABCColors(QStringLiteral("A1"), 1, 2);
    EXPECT_EQ(a1.PColor, 0x000000FFu);
    EXPECT_EQ(a1.PBackground, 0x0000FFFFu);
    // Nothing is stored for D, nor for B below, so the caller's 7 and 8 come back.
    const TColorPoint d = ini->GetABCColors(QStringLiteral("D"), 7, 8);
    EXPECT_EQ(d.PColor, 7u);
    EXPECT_EQ(d.PBackground, 8u);
    const TColorPoint b = ini->GetABCColors(QStringLiteral("B"), 7, 8);
    EXPECT_EQ(b.PColor, 7u);
    // Unlike ini keys, the group name is matched by case: a1 does not find the colours of A1.
    const TColorPoint a1lower = ini->GetABCColors(QStringLiteral("a1"), 7, 8);
    EXPECT_EQ(a1lower.PColor, 7u);
}

// Groups are numbered from 0 without gaps. Groups 0 and 1 exist and 2 does not, so the count is 2
// and group 5 is left out.
TEST_F(core_Settings, CashDeviceGroups)
{
    writeIni(QStringLiteral("[common]\nCashDefaultDevice=1\n[CashDevices]\nCashCheckDeviceGroup0=a\nCashCheckDeviceGroup1=b\n"
                            "CashCheckDeviceGroup5=c\nCashDeviceGroup0=1\nCashDeviceGroup1=3\nCashReasonListGroup0=5; 12,7\n"));
    auto ini = load();
    EXPECT_EQ(ini->CashDeviceGroupCount(), 2);
    // The default device 1 is also the device of group 0 and is listed once, followed by 3 from
    // group 1.
    EXPECT_EQ(ini->DevicesList(), (QList<int>{1, 3}));
    // The list "5; 12,7" is split at semicolons and commas, and blanks around an entry do not
    // count.
    EXPECT_TRUE(ini->ReasonIsInDeviceGroups(0, QStringLiteral("12")));
    EXPECT_TRUE(ini->ReasonIsInDeviceGroups(0, QStringLiteral("7")));
    // Whole entries are compared, so 1 is not found inside 12.
    EXPECT_FALSE(ini->ReasonIsInDeviceGroups(0, QStringLiteral("1")));
    // Group 1 has no reason list, which means no restriction; storing an empty list below keeps it
    // that way. A negative group is refused.
    EXPECT_TRUE(ini->ReasonIsInDeviceGroups(1, QStringLiteral("12")));
    EXPECT_FALSE(ini->ReasonIsInDeviceGroups(-1, QStringLiteral("12")));
    ini->SetCashReasonListGroup(1, QStringLiteral(""));
    EXPECT_TRUE(ini->ReasonIsInDeviceGroups(1, QStringLiteral("12")));
}

// The setter enciphers and the getter deciphers, so callers handle plain text while the file does
// not hold it.
TEST_F(core_Settings, MailProcessorPasswordIsStoredEnciphered)
{
    auto ini = load();
    ini->SetMailProcessorPassword(QStringLiteral("s3"));
    const QString stored = ini->ReadString(QStringLiteral("mailprocessor"), QStringLiteral("password"), QString());
    EXPECT_EQ(stored, EncryptString(QStringLiteral("s3"), QStringLiteral("qmrtlpv80546")));
    EXPECT_NE(stored, QStringLiteral("s3"));
    EXPECT_EQ(ini->MailProcessorPassword(), QStringLiteral("s3"));
    // Written past the setter. The getter looks at the stored key when called, so the same object
    // returns the default at once.
    ini->WriteString(QStringLiteral("mailprocessor"), QStringLiteral("password"), QString());
    EXPECT_EQ(ini->MailProcessorPassword(), QStringLiteral("1"));
}

namespace {
// Notes the files it is asked to play instead of making a sound. With fail set it throws before
// noting anything, which lets a test drive the error path and still trust the list.
class RecordingSound : public ISoundPort
{
public:
    QStringList played;
    bool fail = false;
    bool PlaySoundFile(const QString &fileName) override
    {
        if (fail)
            throw Exception(QStringLiteral("устройство занято"));
        played << fileName;
        return true;
    }
};
} // namespace

// PlaySound passes on existing files and answers false for the rest. An error from the port ends
// as a warning hint and must not reach the caller.
TEST_F(core_Settings, PlaySoundGoesThroughThePort)
{
    auto sound = std::make_shared<RecordingSound>();
    // The ports are process-wide, so the previous ones are kept and put back at the end for the
    // tests that follow.
    auto previousSound = SetSoundPort(sound);
    auto ui = std::make_shared<TRecordingUiPort>();
    auto previousUi = SetUiPort(ui);
    auto ini = load();
    const QString wav = path(QStringLiteral("ok.wav"));
    // An empty file is enough, because the recording port never opens it.
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ini->SetSoundFile(QStringLiteral("Empty"), QString());
    ini->SetSoundFile(QStringLiteral("Ok"), wav);
    ini->SetSoundFile(QStringLiteral("Alias"), QStringLiteral("SystemAsterisk"));
    EXPECT_FALSE(ini->PlaySound(QStringLiteral("Empty")));
    EXPECT_TRUE(sound->played.isEmpty());
    EXPECT_TRUE(ini->PlaySound(QStringLiteral("Ok")));
    EXPECT_EQ(sound->played, QStringList{wav});
    // A system sound name is not a file, so the port is not asked and the list stays at one entry.
    EXPECT_FALSE(ini->PlaySound(QStringLiteral("Alias")));
    EXPECT_EQ(sound->played.size(), 1);
    sound->fail = true;
    EXPECT_FALSE(ini->PlaySound(QStringLiteral("Ok")));
    const QList<HintSpec> hints = ui->OpenHints();
    // Exactly one hint: the empty name and the alias were turned down silently.
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints.back().Header, QStringLiteral("Ошибка воспроизведения звука"));
    EXPECT_EQ(hints.back().HintType, mtWarning);
    EXPECT_TRUE(hints.back().Msg.contains(QStringLiteral("устройство занято")));
    SetUiPort(previousUi);
    SetSoundPort(previousSound);
}

// A new cursor file is tried first and stored afterwards, so a refused one changes neither the
// property nor the key.
TEST_F(core_Settings, CursorFileThatCannotBeLoadedLeavesThePreviousOne)
{
    QStringList calls;
    bool accept = true;
    // The hook holds references to the local variables, so it has to be removed before the test
    // ends.
    SetCursorHourGlassHook([&](const QString &file) {
        calls << file;
        return accept;
    });
    const QString cur = path(QStringLiteral("busy.cur"));
    QFile f(cur);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    auto ini = load();
    // Loading applies the cursor as well; an empty name asks for the standard one.
    EXPECT_EQ(calls, QStringList{QString()});
    ini->SetCursorHourGlassFile(cur);
    EXPECT_EQ(ini->CursorHourGlassFile(), cur);
    accept = false;
    // The name is kept although the hook now answers false: a refusal counts when a real file was
    // offered, as in the next call.
    ini->SetCursorHourGlassFile(cur + QStringLiteral("x"));  // not a file: the standard cursor
    EXPECT_EQ(ini->CursorHourGlassFile(), cur + QStringLiteral("x"));
    ini->SetCursorHourGlassFile(cur);
    EXPECT_EQ(ini->CursorHourGlassFile(), cur + QStringLiteral("x"));
    EXPECT_EQ(ini->ReadString(QStringLiteral("common"), QStringLiteral("CursorHourGlass"), QString()), cur + QStringLiteral("x"));
    // The last entry shows that the refused file was really tried.
    EXPECT_EQ(calls, (QStringList{QString(), cur, QString(), cur}));
    SetCursorHourGlassHook(nullptr);
}

// These three switches are read through free functions without a settings object, so loading and
// the setters must both pass their values on at once.
TEST_F(core_Settings, AlertPlacementFollowsTheSettings)
{
    writeIni(QStringLiteral("[common]\nHintsBottom=1\nHintsDisplace=0\nIndicatorPosOnEdge=0\n"));
    auto ini = load();
    EXPECT_TRUE(HintsBottom());
    EXPECT_FALSE(HintsDisplace());
    EXPECT_FALSE(IndicatorPosOnEdge());
    ini->SetHintsDisplace(true);
    ini->SetHintsBottom(false);
    ini->SetIndicatorPosOnEdge(true);
    EXPECT_TRUE(HintsDisplace());
    EXPECT_FALSE(HintsBottom());
    EXPECT_TRUE(IndicatorPosOnEdge());
}

// 1234.5 with three decimals gives 234,500 after the thousands. The character between 1 and 234 is
// left open, as the blank separator may be a different kind of space.
TEST_F(core_Settings, MoneyTextUsesTheSettingsDecimals)
{
    writeIni(QStringLiteral("[common]\nCurrencyDecimals=3\nCurrencyString=р.\nThousandSeparator= \n"));
    auto ini = load();
    const QString text = ini->MyCurrToStr(Currency::fromDouble(1234.5));
    EXPECT_TRUE(text.startsWith(QStringLiteral("1"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("234,500"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("р."))) << qPrintable(text);
}

// Registration copies the values: the storage id stays 7 in the scope although the setting becomes
// 8 afterwards. A scope has to be built anew to see later changes.
TEST_F(core_Settings, ScriptVariablesAreTakenWhenTheScopeIsBuilt)
{
    auto ini = load();
    ini->SetCurrentStorage(7);
    ini->SetStdScanDir(QStringLiteral("/scan"));
    ScriptRegistry scope;
    RegisterInicallmethodclass(scope, *ini);
    ini->SetCurrentStorage(8);
    const ScriptBinding *b = scope.FindBinding(QStringLiteral("TInicallmethodclass"));
    ASSERT_NE(b, nullptr);
    QStringList declared;
    for (const ScriptVariableRecord &v : b->Variables()) {
        declared << v.name + QLatin1Char(':') + v.typeName;
        if (v.name == QLatin1String("ID_Storage_Current"))
            EXPECT_EQ(v.value.toInt64(), 7);
        if (v.name == QLatin1String("StdScanDir"))
            EXPECT_EQ(v.value.toString(), QStringLiteral("/scan/"));
    }
    // Scripts depend on these names and types, and the comparison fixes their order too. The
    // storage ids are int64 because they can exceed 32 bits.
    EXPECT_EQ(declared, (QStringList{"AppIniFile:TCustomIniFile", "StdScanDir:string", "StdScanDirToAll:string",
                                     "StdExportDir:string", "StdScanAddressBook:integer", "StdScanUseZentarServer:boolean",
                                     "ID_Storage_Current:int64", "AdvStorages:string", "Only_Storage_Current:int64"}));
}
