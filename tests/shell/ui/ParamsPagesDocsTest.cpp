// The document settings pages: what a page saves is what the consumers read afterwards (the
// vital-drug bands, the lot picker's minus groups, the start-up's multiprice switch), and the
// pages' own conversions: rounding without a choice, reasons stored by code, empty edits as
// "not set", the waybill place counts, the inventory sound, the script grids and file choice.
#include "ParamsPagesFixture.h"

#include "FormatSettings.h"
#include "MemDataSet.h"
#include "MoneyText.h"
#include "ParamsFrameDocsInventoryUnit.h"
#include "ParamsFrameDocsInvoicesInPricesFirstIsLiveneedUnit.h"
#include "ParamsFrameDocsInvoicesOutPricesUnit.h"
#include "ParamsFrameDocsInvoicesOutUnit.h"
#include "ParamsRoundTrip.h"
#include "StringList.h"
#include "TaxSummaryUnit.h"

#include "TestDirs.h"

#include <algorithm>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace {
// The tree path that open() selects; it must match the registered caption exactly.
const QString kGNVLSPage = u"Документы: Расценки: Цены производителей: ЖНВЛС"_s;

// One band row as "MAXPRICE|PERCENT|PERCENTOPT|MAXDISCOUNT", numbers with ".".
QString bandRow(DataSet &t)
{
    // A missing discount gives an empty last part, which keeps it apart from a discount of 0:
    // "30|32|0|" has none, "30|32|0|0" would have zero.
    Field *d = t.FieldByName(u"MAXDISCOUNT"_s);
    return zvFloatToStr(t.FieldByName(u"MAXPRICE"_s)->AsCurrency().toDouble()) + u"|"_s
           + zvFloatToStr(t.FieldByName(u"PERCENT"_s)->AsFloat()) + u"|"_s
           + zvFloatToStr(t.FieldByName(u"PERCENTOPT"_s)->AsFloat()) + u"|"_s
           + (d->IsNull() ? QString() : QString::number(d->AsInteger()));
}

// Leaves the table past its last row, so a test has to seek a band again before it edits or
// deletes.
QStringList bandRows(DataSet &t)
{
    QStringList rows;
    for (t.First(); !t.Eof(); t.Next())
        rows << bandRow(t);
    return rows;
}

// Callers rely on the cursor as much as on the result: on true it stands on the band found, ready
// for Edit or Delete; on false it is past the end. The exact comparison suits the prices used
// here, which a double holds without rounding.
bool seekBand(DataSet &t, double price)
{
    for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName(u"MAXPRICE"_s)->AsCurrency().toDouble() == price)
            return true;
    return false;
}

// A negative discount leaves the field null, which means that the band has none; 0 would be stored
// as a real value.
void addBand(DataSet &t, double price, double percent, double opt, int discount = -1)
{
    t.Append();
    t.FieldByName(u"MAXPRICE"_s)->SetAsCurrency(Currency::fromDouble(price));
    t.FieldByName(u"PERCENT"_s)->SetAsFloat(percent);
    t.FieldByName(u"PERCENTOPT"_s)->SetAsFloat(opt);
    if (discount >= 0)
        t.FieldByName(u"MAXDISCOUNT"_s)->SetAsInteger(discount);
    t.Post();
}

// Restores the process format settings at the end of a test.
struct FormatGuard
{
    // Taken when the guard is made, so the guard must come before the settings are changed. The
    // destructor also runs when an ASSERT leaves the test early.
    FormatSettings saved = GetFormatSettings();
    ~FormatGuard() { SetProcessFormatSettings(saved); }
};
} // namespace

TEST_F(shell_ParamsPages, VitalDrugBandsAreSavedAsOneTableAndTakeEffect)
{
    TMyDBIniFile *dbi = DM()->Ini();
    const QString section = u"gnvlspercent"_s;
    // The section starts empty so that the table holds just the four bands written next, each with
    // the price as key and "percent;opt;discount" as value.
    dbi->EraseSection(section);
    dbi->WriteString(section, u"30"_s, u"32"_s);        // a percent alone
    dbi->WriteString(section, u"99,5"_s, u"12,5;7"_s);  // written where "," is the separator
    dbi->WriteString(section, u"1000"_s, u"10;5;3"_s);  // deleted below
    dbi->WriteString(section, u"2000"_s, u"8;4;2"_s);   // its price changed below
    auto *page = dynamic_cast<TParamsFrameDocsInvoicesInPricesFirstIsLveneed *>(open(kGNVLSPage));
    ASSERT_NE(page, nullptr);
    MemDataSet &t = *page->GNVLSTable();
    // Trailing parts may be missing: "32" reads as opt 0 without a discount, "12,5;7" as 12.5 and
    // 7 without a discount. The comma is accepted in the key and in the value.
    EXPECT_EQ(bandRows(t), (QStringList{u"30|32|0|"_s, u"99.5|12.5|7|"_s, u"1000|10|5|3"_s, u"2000|8|4|2"_s}));

    ASSERT_TRUE(seekBand(t, 1000));
    t.Delete();
    ASSERT_TRUE(seekBand(t, 2000));
    t.Edit();
    // The price is the key under which a band is stored, so changing it has to remove the old key
    // as well as write the new one.
    t.FieldByName(u"MAXPRICE"_s)->SetAsCurrency(Currency::fromDouble(2500));
    t.Post();
    addBand(t, 50, 32, 22, 5);
    addBand(t, 500, 20, 15);
    // Two rows of one price cannot both be stored, since they would share a key.
    addBand(t, 70, 10, 10, 1);
    addBand(t, 70, 11, 11, 2);
    // Of two rows of one price the later one in the table's order is kept.
    QString kept70;
    // The loop does not stop at the first match, so the last row of price 70 wins, whatever order
    // the table keeps. Dropping the price and changing the separator turns "70|11|11|2" into
    // "11;11;2", the stored form.
    for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName(u"MAXPRICE"_s)->AsCurrency().toDouble() == 70)
            kept70 = bandRow(t).section(u'|', 1).replace(u'|', u';');

    // Saving while "," is the decimal separator shows that the stored numbers use "." regardless:
    // the key "99,5" written above must come back as "99.5".
    FormatGuard guard;
    FormatSettings comma = GetFormatSettings();
    comma.DecimalSeparator = u',';
    SetProcessFormatSettings(comma);
    saveAndClose();

    TMyDBIniFile fresh(Other());
    // The expected lines are in text order, not by price: 2500 comes before 30, and "500=" before
    // "50=" because "0" sorts before "=". The keys 1000 and 2000 must be gone.
    EXPECT_EQ(params_rt::SectionText(fresh, section),
              u"2500=8;4;2\n30=32;0\n500=20;15\n50=32;22;5\n70="_s + kept70 + u"\n99.5=12.5;7"_s);
    StringList lines;
    fresh.ReadSectionValues(section, lines);
    // The saved lines go through the parser that the consumers use, so the stored form and its
    // reader are checked together.
    const std::vector<GNVLSREC> bands = GNVLSBandsFromLines(lines);
    // A band without a discount comes back with 2147483647, the largest int, not with 0. Price 70
    // is left out, as its kept row was compared as text above.
    const struct
    {
        double price, percent, opt;
        int discount;
    } expected[] = {{30, 32, 0, 2147483647}, {50, 32, 22, 5}, {99.5, 12.5, 7, 2147483647}, {500, 20, 15, 2147483647},
                    {2500, 8, 4, 2}};
    for (const auto &e : expected) {
        SCOPED_TRACE(e.price);
        auto band = std::find_if(bands.begin(), bands.end(), [&](const GNVLSREC &b) { return b.MAXPRICE.toDouble() == e.price; });
        ASSERT_NE(band, bands.end());
        EXPECT_EQ(band->MAXPERCENT, e.percent);
        EXPECT_EQ(band->MAXPERCENTOPT, e.opt);
        EXPECT_EQ(band->MAXDISCOUNT, e.discount);
    }
    // The page's save put the bands into effect.
    ASSERT_EQ(GNVLSBands()->size(), bands.size());
    for (size_t i = 0; i < bands.size(); ++i)
        EXPECT_EQ((*GNVLSBands())[i].MAXDISCOUNT, bands[i].MAXDISCOUNT) << i;

    // Reopened: the deleted row and the old price do not come back.
    page = dynamic_cast<TParamsFrameDocsInvoicesInPricesFirstIsLveneed *>(open(kGNVLSPage));
    // Four bands at the start, one deleted, four added, and the two rows of price 70 merged into
    // one: 4 - 1 + 4 - 1 = 6.
    EXPECT_EQ(bandRows(*page->GNVLSTable()).size(), 6);
    EXPECT_FALSE(seekBand(*page->GNVLSTable(), 1000));
    EXPECT_FALSE(seekBand(*page->GNVLSTable(), 2000));
}

TEST_F(shell_ParamsPages, RoundingCombosMayStayWithoutChoice)
{
    const QString page = u"Документы: Накладные: Приходные накладные: Расценки"_s;
    TMyDBIniFile *dbi = DM()->Ini();
    // Without the keys the page has no stored choice to show, which is the case under test.
    dbi->DeleteKey(u"common"_s, u"DefaultInvoiceRound"_s);
    dbi->DeleteKey(u"common"_s, u"DefaultInvoiceRoundIsLiveneed"_s);
    TParamsFrameBase *p = open(page);
    auto *round = control<QComboBox>(p, u"EditDefaultInvoiceRound"_s);
    auto *liveneed = control<QComboBox>(p, u"EditDefaultInvoiceRoundIsLiveneed"_s);
    EXPECT_EQ(round->count(), 14);
    EXPECT_EQ(round->itemText(0), u"Без округления"_s);
    // No choice is index -1 and differs from index 0, "Без округления", which is a choice of its
    // own.
    EXPECT_EQ(round->currentIndex(), -1);
    EXPECT_EQ(liveneed->currentIndex(), -1);
    saveAndClose();
    // Read as text with an empty fallback, so "-1" proves that the value was written and did not
    // come from a default in the getter.
    EXPECT_EQ(TMyDBIniFile(Other()).ReadString(u"common"_s, u"DefaultInvoiceRound"_s, {}), u"-1"_s);
    EXPECT_EQ(TMyDBIniFile(Other()).ReadString(u"common"_s, u"DefaultInvoiceRoundIsLiveneed"_s, {}), u"-1"_s);

    // "#" clears a choice; the other combo keeps its own.
    p = open(page);
    control<QComboBox>(p, u"EditDefaultInvoiceRound"_s)->setCurrentIndex(3);
    control<QComboBox>(p, u"EditDefaultInvoiceRoundIsLiveneed"_s)->setCurrentIndex(5);
    // Each button belongs to one combo: this one drops the 3 just chosen and must leave the 5 of
    // the other, which SpeedButton2 clears in the next round.
    control<QToolButton>(p, u"SpeedButton1"_s)->click();
    saveAndClose();
    EXPECT_EQ(TMyDBIniFile(Other()).DefaultInvoiceRound(), -1);
    EXPECT_EQ(TMyDBIniFile(Other()).DefaultInvoiceRoundIsLiveneed(), 5);
    p = open(page);
    control<QToolButton>(p, u"SpeedButton2"_s)->click();
    saveAndClose();
    EXPECT_EQ(TMyDBIniFile(Other()).DefaultInvoiceRoundIsLiveneed(), -1);
}

TEST_F(shell_ParamsPages, ReasonsStoredByCodeAreFoundAndSavedAsID)
{
    // The database hands out the IDs, so they are taken from the insert and compared as text, the
    // form in which the settings keep them.
    const qint64 in = uib::UIBExecSQLDB(u"insert into DOC_REASONS (CODE, NAME, IS_IN) values (?, ?, 1) returning ID"_s,
                                        {u"ИНВ+"_s, u"Излишки по инвентаризации"_s}, db(), true)
                          .toInt64();
    const qint64 out = uib::UIBExecSQLDB(u"insert into DOC_REASONS (CODE, NAME, IS_OUT) values (?, ?, 1) returning ID"_s,
                                         {u"ИНВ-"_s, u"Недостача по инвентаризации"_s}, db(), true)
                           .toInt64();
    TMyDBIniFile *dbi = DM()->Ini();
    dbi->SetInventarPROsnov(u"ИНВ+"_s);                // an older version's code
    dbi->SetInventarrsOsnov(QString::number(out));      // an ID
    dbi->SetInfoPreqInDocReason(u"ИНВ+"_s);
    dbi->SetAutoGenInDocReason(u"НЕТ ТАКОГО"_s);        // a code nobody has
    TParamsFrameBase *inv = open(u"Документы: Инвентаризация"_s);
    // One reason was stored by code and the other by ID; both edits must end up holding an ID.
    EXPECT_EQ(control<TParamsRefEdit>(inv, u"EditInventarPrOsnov"_s)->IDText(), QString::number(in));
    EXPECT_EQ(control<TParamsRefEdit>(inv, u"EditInventarRSOsnov"_s)->IDText(), QString::number(out));
    TParamsFrameBase *imp = open(u"Документы: Накладные: Приходные накладные: Импорт накладных"_s);
    EXPECT_EQ(control<TParamsRefEdit>(imp, u"EditInfoPreqInDocReason"_s)->IDText(), QString::number(in));
    // A code that matches no reason leaves the edit empty, and the save then stores the empty
    // value in its place.
    EXPECT_EQ(control<TParamsRefEdit>(imp, u"EditAutoGenInDocReason"_s)->IDText(), QString());
    // Nothing was edited on the two pages, so opening and saving them is enough to turn the stored
    // codes into IDs.
    saveAndClose();
    TMyDBIniFile fresh(Other());
    EXPECT_EQ(fresh.InventarPROsnov(), QString::number(in));
    EXPECT_EQ(fresh.InventarrsOsnov(), QString::number(out));
    EXPECT_EQ(fresh.InfoPreqInDocReason(), QString::number(in));
    EXPECT_EQ(fresh.AutoGenInDocReason(), QString());
}

TEST_F(shell_ParamsPages, EmptyNumberEditsStandForNotSet)
{
    using Get = int (TMyDBIniFile::*)();
    using Set = void (TMyDBIniFile::*)(const int &);
    const QString contracts = u"Документы: Договоры с покупателями"_s;
    const QString services = u"Документы: Услуги"_s;
    // Each row stores a number, expects the text shown for it, types another text and expects the
    // number saved. In the first, 10 shows as "10" and clearing it saves -1; in the second, -1
    // shows as empty and "0" saves 0, so zero is a value and not "not set".
    const struct
    {
        QString page;
        const char *edit;
        Get get;
        Set set;
        int stored;
        const char *shown, *typed;
        int saved;
    } cases[] = {
        {contracts, "EditOutOrgsContractsDefaultDaysPayDeadline", &TMyDBIniFile::OutOrgsContractsDefaultDaysPayDeadline,
         &TMyDBIniFile::SetOutOrgsContractsDefaultDaysPayDeadline, 10, "10", "", -1},
        {contracts, "EditOutOrgsContractsDefaultDaysPayDeadline", &TMyDBIniFile::OutOrgsContractsDefaultDaysPayDeadline,
         &TMyDBIniFile::SetOutOrgsContractsDefaultDaysPayDeadline, -1, "", "0", 0},
        // Only -1 is "not set" for the pay deadline; any negative value for the sleeps.
        {contracts, "EditOutOrgsContractsDefaultDaysPayDeadline", &TMyDBIniFile::OutOrgsContractsDefaultDaysPayDeadline,
         &TMyDBIniFile::SetOutOrgsContractsDefaultDaysPayDeadline, -2, "-2", "-2", -2},
        {contracts, "EditOutOrgsContractsDefaultDaysSleep", &TMyDBIniFile::OutOrgsContractsDefaultDaysSleep,
         &TMyDBIniFile::SetOutOrgsContractsDefaultDaysSleep, -5, "", "", -1},
        {contracts, "EditOutOrgsContractsMaxDaysSleep", &TMyDBIniFile::OutOrgsContractsMaxDaysSleep,
         &TMyDBIniFile::SetOutOrgsContractsMaxDaysSleep, 30, "30", "0", 0},
        {services, "EditServiceJobsDefaultDaysPayDeadline", &TMyDBIniFile::ServiceJobsDefaultDaysPayDeadline,
         &TMyDBIniFile::SetServiceJobsDefaultDaysPayDeadline, -1, "", "", -1},
        {services, "EditServiceJobsDefaultDaysPayDeadline", &TMyDBIniFile::ServiceJobsDefaultDaysPayDeadline,
         &TMyDBIniFile::SetServiceJobsDefaultDaysPayDeadline, 14, "14", "0", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edit);
        // Several rows share an edit, so the stored number is traced too, to tell them apart in a
        // failure.
        SCOPED_TRACE(c.stored);
        (DM()->Ini()->*c.set)(c.stored);
        auto *edit = control<QLineEdit>(open(c.page), QLatin1String(c.edit));
        EXPECT_EQ(edit->text(), QLatin1String(c.shown));
        edit->setText(QLatin1String(c.typed));
        saveAndClose();
        TMyDBIniFile fresh(Other());
        EXPECT_EQ((fresh.*c.get)(), c.saved);
        // The page is built again from the saved value: -1 shows as empty, while -2 in the pay
        // deadline still shows as "-2".
        EXPECT_EQ(control<QLineEdit>(open(c.page), QLatin1String(c.edit))->text(),
                  c.saved == -1 ? QString() : QString::number(c.saved));
        // open() reuses a dialog that exists, and its page would still show the old value.
        // Deleting it makes the next row read its own stored number.
        delete ParamProgForm();
    }
}

TEST_F(shell_ParamsPages, WaybillPlaceCountsAreTickedUntilCleared)
{
    const QString page = u"Документы: Путевые листы"_s;
    // Removing the keys gives the state of a database where nobody has set the counts; the boxes
    // must then be ticked.
    for (int n = 0; n <= 3; ++n)
        DM()->Ini()->DeleteKey(u"common"_s, u"WayBillsUseCnt%1"_s.arg(n));
    // The names differ in case, Cnt1 beside CNT2, and object names are matched with case, so they
    // must stay spelled as on the page.
    const QStringList boxes{u"EditWayBillsUseCNT"_s, u"EditWayBillsUseCnt1"_s, u"EditWayBillsUseCNT2"_s,
                            u"EditWayBillsUseCNT3"_s};
    TParamsFrameBase *p = open(page);
    for (const QString &b : boxes)
        EXPECT_TRUE(control<QCheckBox>(p, b)->isChecked()) << b.toStdString();
    control<QCheckBox>(p, u"EditWayBillsUseCNT3"_s)->setChecked(false);
    saveAndClose();
    TMyDBIniFile fresh(Other());
    // Expects true for 0, 1 and 2 and false for 3, the one box that was cleared, which also shows
    // that each box is tied to its own number.
    for (int n = 0; n <= 3; ++n)
        EXPECT_EQ(fresh.WayBillsUseCnt(n), n != 3) << n;
    p = open(page);
    EXPECT_FALSE(control<QCheckBox>(p, u"EditWayBillsUseCNT3"_s)->isChecked());
    EXPECT_TRUE(control<QCheckBox>(p, u"EditWayBillsUseCNT2"_s)->isChecked());
}

TEST_F(shell_ParamsPages, MultipriceSwitchIsWhatTheStartUpReads)
{
    // With no stored value this box starts ticked, while the one for opening at start-up is
    // expected to be clear.
    DM()->Ini()->DeleteKey(u"RTL"_s, u"PreqReady"_s);
    TParamsFrameBase *p = open(u"Документы: Сводный прайс-лист"_s);
    EXPECT_TRUE(control<QCheckBox>(p, u"cbPreqReady"_s)->isChecked());
    EXPECT_FALSE(control<QCheckBox>(p, u"cbMultiPriceAutoOpen"_s)->isChecked());
    // A new services object is made for each question, so the answer is read from the settings as
    // they are at that moment.
    EXPECT_FALSE(ProgramStartupServices(DM(), {}).AutoMultipriceOpen());
    control<QCheckBox>(p, u"cbMultiPriceAutoOpen"_s)->setChecked(true);
    saveAndClose();
    EXPECT_TRUE(ProgramStartupServices(DM(), {}).AutoMultipriceOpen());
    // The two boxes go to different stores: this one to the program's settings file, PreqReady to
    // the database. The fallback is false in both reads, so true means the value was written, even
    // for the box that was not touched.
    EXPECT_TRUE(TAppIniFile(TAppIniFile::ProgramIniFileName()).ReadBool(u"common"_s, u"auto_multiprice_open"_s, false));
    EXPECT_TRUE(TMyDBIniFile(Other()).ReadBool(u"RTL"_s, u"PreqReady"_s, false));
}

TEST_F(shell_ParamsPages, ShortageScriptShowsTheWorkstationsUntilSaved)
{
    const QString section = u"integration"_s, key = u"integrationExtdefectscript"_s;
    // The database has no value and the workstation's file has one, so the edit must fall back to
    // the file. Saving copies the shown text to the database, where the last check finds it.
    DM()->Ini()->DeleteKey(section, key);
    GetAppIniFile()->WriteString(section, key, u"/opt/apteka/defect.sh"_s);
    TParamsFrameBase *p = open(u"Документы: Сводный прайс-лист: Внутренняя дефектура торговой программы"_s);
    EXPECT_EQ(control<QLineEdit>(p, u"EditIntegrationExtDefectScript"_s)->text(), u"/opt/apteka/defect.sh"_s);
    saveAndClose();
    EXPECT_EQ(TMyDBIniFile(Other()).ReadString(section, key, {}), u"/opt/apteka/defect.sh"_s);
}

TEST_F(shell_ParamsPages, InventorySoundKindAndItsTest)
{
    // 7 matches none of the three kinds, so the page has to fall back to the speaker instead of
    // showing no choice.
    GetAppIniFile()->WriteInteger(u"Sounds"_s, u"InventarIndex"_s, 7);
    auto *page = dynamic_cast<TParamsFrameDocsInventory *>(open(u"Документы: Инвентаризация"_s));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(control<QRadioButton>(page, u"SoundInventarSpeaker"_s)->isChecked());
    EXPECT_EQ(control<QSpinBox>(page, u"SoundInventarSpeakerHz"_s)->value(), 1000);
    EXPECT_EQ(control<QSpinBox>(page, u"SoundInventarSpeakerMs"_s)->value(), 250);

    auto *test = control<QPushButton>(page, u"Button1"_s);
    // The system sound is named without the other system's name, and sounds as the count plays it.
    EXPECT_EQ(control<QRadioButton>(page, u"SoundInventarWindows"_s)->text(), u"Системный звук"_s);
    // The beeps are a running total: the speaker makes the first, the system sound the second, and
    // the third choice is silent, so the total stays at 2.
    const struct
    {
        const char *radio;
        int beeps;
    } steps[] = {{"SoundInventarSpeaker", 1}, {"SoundInventarWindows", 2}, {"InventarMinusDenied", 2}};
    for (const auto &s : steps) {
        SCOPED_TRACE(s.radio);
        control<QRadioButton>(page, QLatin1String(s.radio))->setChecked(true);
        test->click();
        EXPECT_EQ(int(port->Records(UiRecord::Beep).size()), s.beeps);
    }
    // The test button must not report anything either, even for the silent choice.
    EXPECT_TRUE(port->Records(UiRecord::PrepareHint).isEmpty());
    control<QRadioButton>(page, u"SoundInventarSpeaker"_s)->setChecked(true);
    saveAndClose();
    // The fallback -5 is no index the page saves, so 0 proves that the unknown 7 was replaced.
    EXPECT_EQ(TAppIniFile(TAppIniFile::ProgramIniFileName()).ReadInteger(u"Sounds"_s, u"InventarIndex"_s, -5), 0);
    page = dynamic_cast<TParamsFrameDocsInventory *>(open(u"Документы: Инвентаризация"_s));
    control<QRadioButton>(page, u"InventarMinusDenied"_s)->setChecked(true);
    saveAndClose();
    EXPECT_EQ(TAppIniFile(TAppIniFile::ProgramIniFileName()).ReadInteger(u"Sounds"_s, u"InventarIndex"_s, -5), 2);
}

TEST_F(shell_ParamsPages, MinusGroupsAreTheGridsRows)
{
    const QString page = u"Документы: Накладные: Расходные накладные"_s;
    DM()->Ini()->EraseSection(u"minusgroups"_s);
    auto *p = dynamic_cast<TParamsFrameDocsInvoicesOut *>(open(page));
    ASSERT_NE(p, nullptr);
    MemDataSet *t = p->MinusGroupsTable();
    // One group of digits and one of letters, to show that a group is kept as text.
    for (const QString &g : {u"12"_s, u"ЛК"_s}) {
        t->Append();
        t->FieldByName(u"value"_s)->SetAsString(g);
        t->Post();
    }
    saveAndClose();
    {
        TMyDBIniFile fresh(Other());
        // A row is stored with its text as both key and value. The code 1234 falls under the group
        // 12, not under the other one.
        EXPECT_EQ(params_rt::SectionText(fresh, u"minusgroups"_s), u"12=12\nЛК=ЛК"_s);
        EXPECT_TRUE(fresh.CodeInMinusGroups(u"1234"_s));
    }
    // The settings object already in use must see the new groups as well, not just one made after
    // the save.
    EXPECT_TRUE(DM()->Ini()->CodeInMinusGroups(u"1234"_s));

    p = dynamic_cast<TParamsFrameDocsInvoicesOut *>(open(page));
    t = p->MinusGroupsTable();
    EXPECT_EQ(params_rt::Shown(control<TzvDBGrid>(p, u"GridMinusGroups"_s)), u"12;ЛК"_s);
    // Stops with the cursor on the row "12", since Delete takes the current row.
    for (t->First(); !t->Eof(); t->Next())
        if (t->FieldByName(u"value"_s)->AsString() == u"12"_s)
            break;
    t->Delete();
    saveAndClose();
    TMyDBIniFile fresh(Other());
    EXPECT_EQ(params_rt::SectionText(fresh, u"minusgroups"_s), u"ЛК=ЛК"_s);
    // The group is gone from a new settings object and from the one in use, so nothing may keep
    // the earlier list.
    EXPECT_FALSE(fresh.CodeInMinusGroups(u"1234"_s));
    EXPECT_FALSE(DM()->Ini()->CodeInMinusGroups(u"1234"_s));
}

TEST_F(shell_ParamsPages, ScriptGridsOfThePagesStayApart)
{
    TMyDBIniFile *dbi = DM()->Ini();
    // Both sections get known lines, because the test compares their whole text after one page is
    // saved.
    dbi->EraseSection(u"preqscripts"_s);
    dbi->EraseSection(u"refusalscripts"_s);
    dbi->WriteString(u"preqscripts"_s, u"Аптека"_s, u"preq.pas //  //  // "_s);
    dbi->WriteString(u"refusalscripts"_s, u"Отказы"_s, u"refusal.pas //  //  // "_s);
    dbi->WriteString(u"refusalscripts"_s, u"Старые"_s, u"old.pas //  //  // "_s);
    TParamsFrameBase *p = open(u"Документы: Форма импорта заявки от покупателя"_s);
    DataSet *refusals = control<TzvDBGrid>(p, u"GridREfusalScripts"_s)->ActiveDataSet();
    ASSERT_NE(refusals, nullptr);
    // Names are compared in upper case, so the test does not depend on the letter case in which
    // the grid holds them.
    for (refusals->First(); !refusals->Eof(); refusals->Next())
        if (refusals->FieldByName(u"name"_s)->AsString().toUpper() == u"СТАРЫЕ"_s)
            break;
    // At the end of the table no row was found, and the Delete below would then not act on the row
    // meant.
    ASSERT_FALSE(refusals->Eof());
    refusals->Delete();
    saveAndClose();
    TMyDBIniFile fresh(Other());
    EXPECT_EQ(params_rt::SectionText(fresh, u"refusalscripts"_s).toUpper(), u"ОТКАЗЫ=REFUSAL.PAS //  //  // "_s);
    // Saving the refusal grid must leave the other section's line as it was.
    EXPECT_EQ(params_rt::SectionText(fresh, u"preqscripts"_s).toUpper(), u"АПТЕКА=PREQ.PAS //  //  // "_s);
}

// The file dialog goes through the user-interface port, which the test answers.
TEST_F(shell_ParamsPages, OutgoingPricingGridChoosesItsFileOnItsOwn)
{
    DM()->Ini()->EraseSection(u"pricesoutcripts"_s);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"наценка.pas"_s);
    {
        QFile f(file);
        // Creates an empty file, so the name given as the user's choice exists on disk. The
        // temporary folder removes it when the test ends.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto *page = dynamic_cast<TParamsFrameDocsInvoicesOutPrices *>(open(u"Документы: Накладные: Расходные накладные: Цены"_s));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->OpenDialog().Caption, u"Укажите файл:"_s);
    auto *grid = control<TzvDBGrid>(page, u"GridPricesOutScripts"_s);
    DataSet *ds = grid->ActiveDataSet();
    ASSERT_NE(ds, nullptr);
    // Drops the records made while the page opened, so the query counts below start from zero.
    port->Clear();

    // An empty grid: the chosen file makes a row, its empty name "Без имени".
    port->PushAnswer(UiAnswer{1, 0, 0, file});
    // The handler is called directly, as a click on the cell's button would do; the answer queued
    // before it carries the file name.
    grid->OnEditButtonClick(grid);
    ASSERT_EQ(ds->RecordCount(), 1);
    EXPECT_EQ(ds->FieldByName(u"value"_s)->AsString(), file);
    EXPECT_EQ(ds->FieldByName(u"name"_s)->AsString(), u"Без имени"_s);
    ASSERT_EQ(port->Records(UiRecord::Query).size(), 1);
    const QuerySpec asked = port->Records(UiRecord::Query).front().Query_;
    EXPECT_EQ(asked.Kind, TQueryKind::OpenFile);
    EXPECT_EQ(asked.Caption, u"Укажите файл:"_s);
    EXPECT_EQ(asked.Filters,
              (QStringList{u"Скрипты (VBS, JS, PAS) (*.vbs *.js *.pas)"_s, u"Программы (EXE) (*.exe *.bat)"_s}));

    // Cancel leaves the row as it was, being edited or not; the dialog starts at the row's file.
    grid->SetSelectedIndex(1);
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing);
        if (editing) {
            // The second pass leaves an unsaved name in the row. Cancel must neither post nor drop
            // it, so the state stays dsEdit and the new name is still there.
            ds->Edit();
            ds->FieldByName(u"name"_s)->SetAsString(u"Опт"_s);
        }
        port->PushAnswer(0);
        grid->OnEditButtonClick(grid);
        EXPECT_EQ(port->Records(UiRecord::Query).back().Query_.Text, file);
        EXPECT_EQ(ds->State(), editing ? dsEdit : dsBrowse);
        EXPECT_EQ(ds->FieldByName(u"value"_s)->AsString(), file);
        EXPECT_EQ(ds->FieldByName(u"name"_s)->AsString(), editing ? u"Опт"_s : u"Без имени"_s);
    }
    // Ends the edit that the second pass left open, so the name "Опт" is in the table before it is
    // saved.
    ds->Post();
    // The name column's button does nothing.
    grid->SetSelectedIndex(0);
    grid->OnEditButtonClick(grid);
    // One chosen file and two cancels make three queries; the click on the name column adds no
    // fourth.
    EXPECT_EQ(port->Records(UiRecord::Query).size(), 3);
    EXPECT_EQ(ds->RecordCount(), 1);
    saveAndClose();
    // Compared in upper case on both sides, so the letter case of the stored name and path does
    // not matter. After the file come the separators of the empty remaining parts.
    EXPECT_EQ(params_rt::SectionText(*DM()->Ini(), u"pricesoutcripts"_s).toUpper(),
              (u"ОПТ="_s + file + u" //  //  // "_s).toUpper());
}

// For a person to look at: the vital-drug page with a realistic band table, written to
// params_gnvls.png in the picture folder
// (vex::test::PictureDir).
TEST_F(shell_ParamsPages, VitalDrugPageScreenshot)
{
    TMyDBIniFile *dbi = DM()->Ini();
    dbi->EraseSection(u"gnvlspercent"_s);
    const char *rows[][2] = {{"50", "32;22;5"}, {"500", "20;15"}, {"1000", "15;10;3"}, {"99999999", "12;8"}};
    for (const auto &r : rows)
        dbi->WriteString(u"gnvlspercent"_s, QLatin1String(r[0]), QLatin1String(r[1]));
    // The switch and the two percents are set before the page opens, because it reads the settings
    // when it is built.
    dbi->SetIsLiveNeedPercEnabled(true);
    dbi->SetIsLiveneedNarcoticPercent(25);
    dbi->SetIsLiveneedNarcoticPercentOpt(15);
    open(kGNVLSPage);
    Tp2ParamProgForm *f = ParamProgForm();
    f->resize(1000, 640);
    f->show();
    // The window is laid out and painted by its events, so they run before the picture is taken.
    QCoreApplication::processEvents();
    // The one automatic check is that the picture was written. Saving does not create folders, so
    // the picture folder must exist.
    EXPECT_TRUE(f->grab().save(QDir(vex::test::PictureDir()).filePath(u"params_gnvls.png"_s)));
}
