// The cash desk's settings pages over a real test database: every binding of every page through
// the round trip, then what a saved value does in the receipt model (TCashDesk) that reads it.
#include "LotsSeed.h"
#include "StockService.h"
#include "MainWindowFixture.h"
#include "TestDirs.h"

#include "CashDesk.h"
#include "CashUnit.h"
#include "CashUtilsForm.h"
#include "AppDataFolderUnit.h"
#include "CashUtilsUnit.h"
#include "Exceptions.h"
#include "Field.h"
#include "FormatSettings.h"
#include "MoneyText.h"
#include "InterfaceParamsSaveUnit.h"
#include "KnownForms.h"
#include "ParamsFrameDocsInvoicesCashDiscounts1Unit.h"
#include "ParamsFrameDocsInvoicesCashHardwareUnit.h"
#include "ParamsFramesCash.h"
#include "ParamsFramesShell.h"
#include "ParamsRefEditsUnit.h"
#include "ParamsRoundTrip.h"
#include "RightsGate.h"
#include "p2ParamProgUnit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <cmath>

// Texts in failure messages as text.
#include "QStringPrinter.h"

using namespace Qt::StringLiterals;

namespace {
// The goods-group category book's edit is not built yet: an edit that holds the ID it is given.
const QString kCategoryClass = u"Tp2RefElementGoodsGroupCat"_s;
const QString kMatrix = u"Документы: Накладные: Чеки ТЗ: Скидки по типам операций"_s;
const QString kBarcode = u"4600000000017"_s, kVitalBarcode = u"4600000000024"_s;
} // namespace

class retail_params : public MainWindowTest
{
protected:
    QList<qint64> reasons; // two cash reasons of the reference book
    qint64 St = 0, G = 0, V = 0;
    TParamsQuitHook previousQuit;
    std::unique_ptr<TCashDesk> desk;

    // The local settings the pages write are shared by the tests of this binary: each test
    // starts and ends without them.
    static void clearLocalSettings()
    {
        TAppIniFile *app = GetAppIniFile();
        for (const QString &section : {u"common"_s, u"CashDevices"_s, u"Retail"_s, u"CashParams"_s})
            app->EraseSection(section);
        app->UpdateFile();
        app->Load(false);
        QFile::remove(GetAppLocalDataFolder() + u"cash_adv_scripts.ini"_s);
    }
    void SetUp() override
    {
        MainWindowTest::SetUp();
        clearLocalSettings();
        GetAppIniFile()->SetAutoFetch(false);
        SetProcessFormatSettings(RussianFormatSettings());
        for (const QString &name : {u"Продажа в розницу"_s, u"Продажа по карте"_s})
            reasons << uib::UIBExecSQLDB(u"insert into doc_reasons (code, name, is_cash_reason) values (?, ?, 1) returning id"_s,
                                         {name.left(6), name}, db(), true)
                           .toInt64();
        // The round trip chooses one ID in every reference edit: a goods-group category has it too.
        uib::UIBExecSQLDB(u"insert into goods_groups_cat (id, name) values (?, 'Антибиотики')"_s, {reasons.value(1)}, db(), true);
        LotsSeed s(db());
        St = s.Org(u"Аптека на Садовой"_s, true);
        G = s.Goods(u"Аспирин 500 мг"_s);
        V = s.Goods(u"Эналаприл 10 мг"_s);
        exec(u"update goods set barcode = '%1' where id = %2"_s.arg(kBarcode).arg(G));
        exec(u"update goods set barcode = '%1', isliveneed = 1 where id = %2"_s.arg(kVitalBarcode).arg(V));
        const qint64 inv = s.Invoice(St, std::floor(dt::Now()) - 3);
        s.NewLot(inv, G, 5, 1, 100, u"S1"_s, kBarcode, 60);
        s.NewLot(inv, V, 5, 1, 100, u"S2"_s, kVitalBarcode, 60);
        GetAppIniFile()->SetCurrentStorage(St);
        connectAs(u"admin"_s, AdminPassword);
        ASSERT_TRUE(dm->Stock().SetGoodsBalances(0, false));
        ClearParamsFrames();
        RegisterShellParamsFrames();
        RegisterParamsRefEdits();
        RegisterCashUnit();
        previousQuit = SetParamsQuitHook([] {});
    }
    void TearDown() override
    {
        delete ParamProgForm();
        desk.reset();
        SetParamsQuitHook(previousQuit);
        ClearParamsFrames();
        UnregisterActionHandler(u"ActionRosnOper"_s);
        clearLocalSettings();
        MainWindowTest::TearDown();
    }
    TParamsFrameBase *open(const QString &path)
    {
        Tp2ParamProgForm *f = ParamProgForm() ? ParamProgForm() : new Tp2ParamProgForm;
        EXPECT_TRUE(f->SelectPath(path)) << path.toStdString();
        return dynamic_cast<TParamsFrameBase *>(f->CurrentPage());
    }
    void saveAndClose()
    {
        port->PushAnswer(1);
        EXPECT_TRUE(ParamProgForm()->DoSave()) << hints().join(u"\n"_s).toStdString();
        delete ParamProgForm();
        DM()->Ini()->UpdateFile();
    }
    template <class T = QWidget>
    T *control(TParamsFrameBase *page, const QString &name)
    {
        T *w = page ? page->findChild<T *>(name) : nullptr;
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    TCashDesk &newDesk()
    {
        desk = std::make_unique<TCashDesk>();
        desk->Receipt().SetCurrStorage(St);
        return *desk;
    }
    QStringList hints()
    {
        QStringList r;
        for (const UiRecord &u : port->Records(UiRecord::PrepareHint))
            r << u.Header + u" | "_s + u.Text;
        return r;
    }
    // A stored value as another workstation reads it.
    QString storedDB(const QString &key)
    {
        TMyDBIniFile fresh(Other());
        return fresh.ReadString(u"common"_s, key, u"<none>"_s);
    }
};

TEST_F(retail_params, EveryBindingOfEveryPageRoundTrips)
{
    // Sections whose keys the pages build from arguments (keyed settings), and the files and grids.
    const QStringList rawKeys{u"CashDevices"_s, u"cash_adv_scripts.ini"_s, u"pricecashscripts"_s, u"common"_s,
                              u"FixedDiscountsDays"_s, u"SkidkiDays"_s};
    // The analogue font colour's default is "no colour", which its "По умолчанию" item stores
    // too: start from a real colour so that the next item is another value.
    GetAppIniFile()->SetColorCashAnalogue(0x000000FFu);
    int pages = 0;
    for (const TParamsFramesRec &rec : ShownParamsFrames()) {
        if (rec.Row < 41 || rec.Row > 51)
            continue;
        SCOPED_TRACE(rec.Caption.toStdString());
        ++pages;
        params_rt::CheckCoverage(open(rec.Caption), rawKeys);
        delete ParamProgForm();
        // The routing grid refuses the harness's text in its number cells (its own test below);
        // the discount-percent script's getter adds a trailing "/" to what is stored.
        params_rt::RoundTrip([&] { return open(rec.Caption); }, [&] { saveAndClose(); }, Other(), reasons.value(1),
                             {u"GridCashFromGroups"_s, u"EditCashDiscountPercentScript"_s});
    }
    EXPECT_EQ(pages, 11);

    // Without the goods-group categories' edit the analogue page is not offered.
    UnregisterParamsRefEditClass(kCategoryClass);
    QList<int> rows;
    for (const TParamsFramesRec &rec : ShownParamsFrames())
        if (rec.Row >= 41 && rec.Row <= 51)
            rows << rec.Row;
    EXPECT_EQ(rows, (QList<int>{41, 42, 43, 44, 45, 46, 48, 49, 50, 51}));
}

// The receipts page: defaults shown, and the expiry limit saved there is what the receipt applies.
TEST_F(retail_params, ReceiptsPageExpiryLimitReachesTheReceipt)
{
    GetAppIniFile()->DeleteKey(u"common"_s, u"RosnJournal"_s);
    dm->Ini()->SetRosnBadSrok(3);
    DM()->Ini()->UpdateFile();
    TParamsFrameBase *p = open(u"Документы: Накладные: Чеки ТЗ"_s);
    EXPECT_EQ(control<QComboBox>(p, u"CheckRosnJournal"_s)->currentText(), u"Резервный журнал - в момент сохранения состава чека"_s);
    EXPECT_EQ(control<QComboBox>(p, u"CheckRosnBadSrok"_s)->currentText(), u"Запрет исходящих на след. день"_s);
    delete ParamProgForm();

    exec(u"update cards set shelf_life = '%1' where id_goods = %2"_s
             .arg(QDate::currentDate().toString(u"yyyy-MM-dd"_s))
             .arg(G));
    const struct
    {
        int Limit;
        qint64 Quantity;
        const char *Ending;
    } cases[] = {{3, 0, "исходит завтра"}, {1, 1, "истекает через 1 день"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Limit);
        control<QComboBox>(open(u"Документы: Накладные: Чеки ТЗ"_s), u"CheckRosnBadSrok"_s)->setCurrentIndex(c.Limit);
        saveAndClose();
        EXPECT_EQ(storedDB(u"rosnbadsrok"_s), QString::number(c.Limit));
        port->Clear();
        newDesk().Rows().SetBarCode(kBarcode);
        ASSERT_EQ(desk->Receipt().Table().RecordCount(), 1);
        EXPECT_EQ(desk->Receipt().Table().FieldByName(u"QUANTITY"_s)->AsLargeInt(), c.Quantity);
        const QStringList h = hints();
        ASSERT_EQ(h.size(), 1) << h.join(u"\n"_s).toStdString();
        EXPECT_TRUE(h[0].endsWith(QString::fromUtf8(c.Ending))) << h[0].toStdString();
    }
}

TEST_F(retail_params, DiscountsPageWeekdaysTimesAndABrokenTime)
{
    // Nothing stored: every weekday box ticked, every time 00:00.
    TParamsFrameBase *p = open(u"Документы: Накладные: Чеки ТЗ: Скидки"_s);
    for (int d = 1; d <= 7; ++d)
        for (const QString &kind : {u"CheckSkidki%1Day"_s, u"CheckFixedDiscounts%1Day"_s})
            EXPECT_TRUE(control<QCheckBox>(p, kind.arg(d))->isChecked()) << kind.arg(d).toStdString();
    // Each of the four times under its own key.
    const QStringList keys{u"SkidkiMinTime"_s, u"SkidkiMinTime1"_s, u"SkidkiMaxTime"_s, u"SkidkiMaxTime1"_s};
    for (int i = 0; i < keys.size(); ++i)
        control<QTimeEdit>(p, keys[i])->setTime(QTime(9 + i, 30));
    saveAndClose();
    for (int i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i].toStdString());
        EXPECT_EQ(TParamsFrameBase::DayFractionToTime(StrToFloatProtected(storedDB(keys[i]), -1)), QTime(9 + i, 30));
    }

    // A stored start that is no number: the load alert of its own, the edit at 00:00, the page opens.
    dm->Ini()->WriteString(u"common"_s, u"SkidkiMinTime"_s, u"abc"_s);
    dm->Ini()->UpdateFile();
    port->Clear();
    p = open(u"Документы: Накладные: Чеки ТЗ: Скидки"_s);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(control<QTimeEdit>(p, u"SkidkiMinTime"_s)->time(), QTime(0, 0));
    EXPECT_EQ(control<QTimeEdit>(p, u"SkidkiMinTime1"_s)->time(), QTime(10, 30));
    const QStringList h = hints();
    ASSERT_EQ(h.size(), 1);
    EXPECT_TRUE(h[0].startsWith(u"Временные скидки: Неправильно указано время с.. | "_s)) << h[0].toStdString();
    EXPECT_TRUE(h[0].contains(u"abc"_s));
}

// The matrix's controls follow its one table of rows; on a fresh database every cell is empty;
// stored texts are read as the cash desk reads them; a missing twin takes the row's percent.
TEST_F(retail_params, MatrixCellsOnAFreshDatabaseAndStoredTexts)
{
    const QStringList names = TParamsFrameDocsInvoicesCashDiscounts1::MatrixControlNames();
    for (const char *n : {"EditMainDiscountPercent", "EditMainDiscountPercentIsLiveneed", "EditDefaultSkPercent",
                          "EditTimeMaxDefaultSKDiscount", "EditOtdelDEfaultSk", "EditDefaultSKBarcode", "EditotdelBN",
                          "EditPensionProcentBN", "EditPensionProcentBNIsLiveneed", "EditOtdelPensionBN1", "EDITVIPPROCENT",
                          "EDITVIPPROCENTSErt", "EDITVIPPROCENTSertIsLiveneed", "EditOtdelVIPSErt", "EditVipBarcodeSert",
                          "EditOtdelDiskontSErt", "EditTimeMinDiskont1Discount", "EditInsuranceBarcodeSert",
                          "EditDiskontProcentBN", "EditOtdelDefault", "EditDefaultBarcode", "EditOtdelPreqSert", "EditPreqBarcodeBN"})
        EXPECT_TRUE(names.contains(QLatin1String(n))) << n;
    // The order row keeps only departments and barcodes; the accumulative discount has no percent.
    for (const char *n : {"EditPreqProcent", "EditPreqProcentBNIsLiveneed", "EditTimeMinPreqDiscount",
                          "EditTimeMaxPreqDiscount", "EditDiskont1Procent", "EditDiskont1Barcode"})
        EXPECT_FALSE(names.contains(QLatin1String(n))) << n;
    EXPECT_EQ(names.size(), QSet<QString>(names.begin(), names.end()).size());

    TParamsFrameBase *p = open(kMatrix);
    for (const QString &n : names) {
        SCOPED_TRACE(n.toStdString());
        QWidget *w = control(p, n);
        if (auto *s = qobject_cast<QDoubleSpinBox *>(w))
            EXPECT_EQ(s->value(), 0.0);
        else if (auto *t = qobject_cast<QTimeEdit *>(w))
            EXPECT_EQ(t->time(), QTime(0, 0));
        else if (auto *c = qobject_cast<QComboBox *>(w))
            EXPECT_EQ(c->currentText(), u"Отдел не указан"_s);
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            EXPECT_EQ(e->text(), QString());
    }
    EXPECT_EQ(p->findChild<QWidget *>(u"EditPreqProcent"_s), nullptr);
    EXPECT_EQ(p->findChild<QWidget *>(u"EditTimeMinPreqDiscount"_s), nullptr);
    delete ParamProgForm();

    TMyDBIniFile *ini = dm->Ini();
    ini->WriteString(u"common"_s, u"PensionProcent"_s, u"-7,5"_s);
    ini->WriteString(u"common"_s, u"VIPProcentBN"_s, u"-7.5"_s);
    ini->WriteString(u"common"_s, u"DiskontProcent"_s, u"abc"_s);
    // 17:30 as a day fraction shows 17:30:00, not a second early.
    ini->WriteString(u"common"_s, u"TimeMinMaindiscount"_s, u"0,7291666"_s);
    ini->UpdateFile();
    p = open(kMatrix);
    const struct
    {
        const char *Name;
        double Shown;
    } cells[] = {{"EditPensionProcent", 7.5}, {"EditPensionProcentIsLiveneed", 7.5}, {"EDITVIPPROCENTBN", 7.5},
                 {"EDITVIPPROCENTBNIsLiveneed", 7.5}, {"EditDiskontProcent", 0}, {"EditDiskontProcentIsLiveneed", 0}};
    for (const auto &c : cells)
        EXPECT_EQ(control<QDoubleSpinBox>(p, QLatin1String(c.Name))->value(), c.Shown) << c.Name;
    EXPECT_EQ(control<QTimeEdit>(p, u"EditTimeMinMainDiscount"_s)->time(), QTime(17, 30));
    saveAndClose();
    // The twin that was missing is stored with the row's percent.
    EXPECT_EQ(StrToFloatProtected(storedDB(u"PensionProcentIsLiveneed"_s), -1), 7.5);
    EXPECT_EQ(TMyDBIniFile(Other()).ProcentByKeyIsLiveneed(u"Pension"_s, QString()), 7.5);
}

// What the matrix stores is what the receipt applies: departments by kind and payment, the
// hard-discount department, the percents of a kind and its vital-drug twin.
TEST_F(retail_params, MatrixFeedsTheReceipt)
{
    TParamsFrameBase *p = open(kMatrix);
    control<QComboBox>(p, u"EditOtdelPensionBN1"_s)->setCurrentIndex(5);
    EXPECT_EQ(control<QComboBox>(p, u"EditOtdelPensionBN1"_s)->currentText(), u"5 отдел"_s);
    control<QComboBox>(p, u"EditOtdelDefault"_s)->setCurrentIndex(3);
    control<QComboBox>(p, u"EditOtdelDEfaultSk"_s)->setCurrentIndex(7);
    control<QDoubleSpinBox>(p, u"EditDefaultSkPercent"_s)->setValue(4);
    control<QDoubleSpinBox>(p, u"EditPensionProcentBN"_s)->setValue(10);
    control<QDoubleSpinBox>(p, u"EditPensionProcentBNIsLiveneed"_s)->setValue(6);
    saveAndClose();

    TCashDesk &d = newDesk();
    const struct
    {
        const char *What;
        std::vector<TSaleModeKind> Checked;
        double DocumentPercent;
        int Section;
    } cases[] = {
        {"pensioner paying by bank card", {smKredit, smPension}, 0, 5},
        {"plain cash receipt", {smNal}, 0, 3},
        {"hard discount at the DefaultSK percent", {smNal}, -4, 7},
        {"another document discount", {smNal}, -5, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        for (const auto &m : d.Modes())
            d.Modes().SetChecked(m.Kind, false);
        for (TSaleModeKind m : c.Checked)
            d.Modes().SetChecked(m, true);
        d.Percents().ActiveNakladNacenka = c.DocumentPercent;
        EXPECT_EQ(d.GetCurrentSection(), c.Section);
    }

    // Pensioner with a cashless payment: 10 % on ordinary goods, the twin 6 % on a vital drug.
    dm->Ini()->SetDefaultOsnov(u"Pension"_s, u"BN"_s, reasons[0]);
    dm->Ini()->SetMinRosnSummaryForDiscount(0);
    TCashDesk &r = newDesk();
    r.Rows().SetBarCode(kBarcode);
    r.Rows().SetBarCode(kVitalBarcode);
    ASSERT_EQ(r.Receipt().Table().RecordCount(), 2);
    r.SaleModes().ActionDiskontExecute(smBeznal);
    r.SaleModes().ActionDiskontExecute(smPension);
    EXPECT_EQ(r.Percents().ActiveNakladNacenka, -10);
    EXPECT_EQ(r.Percents().ActiveNakladNacenkaIsLiveneed, -6);
    QMap<qint64, Currency> prices;
    for (r.Receipt().Table().First(); !r.Receipt().Table().Eof(); r.Receipt().Table().Next())
        prices[r.Receipt().Table().FieldByName(u"ID_GOODS"_s)->AsLargeInt()] = r.Receipt().Table().FieldByName(u"PRICE"_s)->AsCurrency();
    EXPECT_EQ(prices.value(G), Currency::fromDouble(90));
    EXPECT_EQ(prices.value(V), Currency::fromDouble(94));
}

TEST_F(retail_params, ReasonsClearedKeptAndComparedByTheReceipt)
{
    TMyDBIniFile *ini = dm->Ini();
    const qint64 gone = 987654321;
    ini->SetDefaultOsnov(u"Default"_s, QString(), reasons[0]);
    ini->SetDefaultOsnov(u"BN"_s, QString(), gone); // a reason deleted from the book since
    ini->SetDefaultOsnovReturn(u"Sert"_s, reasons[1]);
    ini->UpdateFile();
    TParamsFrameBase *p = open(u"Документы: Накладные: Чеки ТЗ: Основания для основных операций"_s);
    EXPECT_EQ(control<TParamsRefEdit>(p, u"EditDEfaultOsnov"_s)->IDText(), QString::number(reasons[0]));
    EXPECT_FALSE(control<QCheckBox>(p, u"CheckDisableFixOsnForDiskontOsnovBN1"_s)->isChecked()); // no key: unticked
    EXPECT_EQ(p->findChild<QCheckBox *>(u"CheckDisableFixOsnForDefaultOsnov"_s), nullptr);
    control<TParamsRefEdit>(p, u"EditDEfaultOsnov"_s)->LocateByField(u"ID"_s, QString());
    control<TParamsRefEdit>(p, u"EditDiskontOsnovBN1"_s)->LocateByField(u"ID"_s, QString::number(reasons[1]));
    control<QCheckBox>(p, u"CheckDisableFixOsnForDiskontOsnovBN1"_s)->setChecked(true);
    TParamsFrameBase *back = open(u"Документы: Накладные: Чеки ТЗ: Основания для основных операций в чеке возврата"_s);
    control<TParamsRefEdit>(back, u"EditSertOsnovReturn"_s)->LocateByField(u"ID"_s, QString());
    saveAndClose();

    EXPECT_EQ(storedDB(u"Defaultosnov"_s), u"0"_s);
    EXPECT_EQ(storedDB(u"BNosnov"_s), QString::number(gone));
    EXPECT_EQ(storedDB(u"Sertosnovreturn"_s), u"0"_s);
    EXPECT_EQ(ini->DefaultOsnov(u"Diskont"_s, u"BN1"_s), reasons[1]);
    EXPECT_TRUE(ini->DisableFixOsn(u"Diskont"_s, u"BN1"_s));
    p = open(u"Документы: Накладные: Чеки ТЗ: Основания для основных операций"_s);
    EXPECT_EQ(control<TParamsRefEdit>(p, u"EditDEfaultOsnov"_s)->IDText(), QString());
    EXPECT_EQ(control<TParamsRefEdit>(p, u"EditBNOsnov"_s)->IDText(), QString::number(gone));
    delete ParamProgForm();

    // The receipt with a discount card paid by bank card takes that reason and closes as a card payment.
    TCashDesk &d = newDesk();
    for (const auto &m : d.Modes())
        d.Modes().SetChecked(m.Kind, false);
    d.Modes().SetChecked(smKredit, true);
    d.Modes().SetChecked(smDiskont, true);
    EXPECT_EQ(d.Receipt().GetOsnov(), reasons[1]);
    EXPECT_EQ(d.Register().GetTypeClose(reasons[1]), tcKredit);
    EXPECT_TRUE(d.Register().GetIsDisabledFixOsn());
}

TEST_F(retail_params, RoutingGridWritesWholeListsOnly)
{
    TAppIniFile *app = GetAppIniFile();
    app->EraseSection(u"CashDevices"_s);
    for (int n = 0; n < 5; ++n) {
        app->SetCashCheckDeviceGroup(n, u"ЛК%1%"_s.arg(n));
        app->SetCashSectionGroup(n, n); // rule 0: department 0
        app->SetCashDeviceGroup(n, n + 1);
        app->SetCashReasonListGroup(n, u"R%1"_s.arg(n));
        app->SetCashTaxTypeGroup(n, n + 2);
    }
    app->UpdateFile();
    auto *page = dynamic_cast<TParamsFrameDocsInvoicesCashHardware *>(open(u"Документы: Накладные: Чеки ТЗ: Периферия"_s));
    ASSERT_NE(page, nullptr);
    MemDataSet *t = page->CashFromGroups();
    ASSERT_EQ(t->RecordCount(), 5);
    t->First();
    EXPECT_EQ(t->FieldByName(u"NumberSection"_s)->AsString(), QString()); // department 0 shows empty
    EXPECT_EQ(t->FieldByName(u"NumberDevice"_s)->AsString(), u"1"_s);

    // "abc" as the device of row 4: refused before anything is written.
    const QString file = TAppIniFile::ProgramIniFileName();
    auto bytes = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    t->SetRecNo(4);
    t->Edit();
    t->FieldByName(u"NumberDevice"_s)->SetAsString(u"abc"_s);
    t->Post();
    control<QLineEdit>(page, u"EditCashScriptName"_s)->setText(u"kkm_changed.pas"_s);
    port->Clear();
    port->PushAnswer(1);
    ParamProgForm()->DoSave();
    EXPECT_EQ(bytes(), before);
    const QStringList h = hints();
    ASSERT_EQ(h.size(), 1);
    EXPECT_EQ(h[0], u"Ошибка при сохранении параметров | Группы товаров: строка 4, колонка \"Номер устройства\": требуется целое число"_s);

    // Rows 4 and 5 removed and one of blanks added: three rules remain.
    t->SetRecNo(4);
    t->Delete();
    t->Delete();
    t->Append();
    t->FieldByName(u"GroupList"_s)->SetAsString(u"   "_s);
    t->FieldByName(u"NumberDevice"_s)->SetAsString(u"7"_s);
    t->Post();
    saveAndClose();
    TAppIniFile fresh(file);
    EXPECT_EQ(fresh.CashDeviceGroupCount(), 3);
    EXPECT_FALSE(fresh.ValueExists(u"CashDevices"_s, u"CashCheckDeviceGroup3"_s));
    for (const char *k : {"CashSectionGroup3", "CashDeviceGroup3", "CashReasonListGroup4", "CashTaxTypeGroup4"})
        EXPECT_TRUE(fresh.ValueExists(u"CashDevices"_s, QLatin1String(k))) << k;
    EXPECT_EQ(fresh.CashDeviceGroup(2), 3);
    EXPECT_TRUE(fresh.ReasonIsInDeviceGroups(2, u"R2"_s));
    EXPECT_FALSE(fresh.ReasonIsInDeviceGroups(2, u"R3"_s));
    EXPECT_EQ(GetAppIniFile()->CashScriptName(), u"kkm_changed.pas"_s);

    page = dynamic_cast<TParamsFrameDocsInvoicesCashHardware *>(open(u"Документы: Накладные: Чеки ТЗ: Периферия"_s));
    EXPECT_EQ(page->CashFromGroups()->RecordCount(), 3);
    // A changed reason list is what the cash desk's routing then follows.
    t = page->CashFromGroups();
    t->SetRecNo(3);
    t->Edit();
    t->FieldByName(u"ReasonList"_s)->SetAsString(u"R7, R8"_s);
    t->Post();
    saveAndClose();
    EXPECT_TRUE(GetAppIniFile()->ReasonIsInDeviceGroups(2, u"R8"_s));
    EXPECT_FALSE(GetAppIniFile()->ReasonIsInDeviceGroups(2, u"R2"_s));
}

TEST_F(retail_params, NoticesKeepLineBreaksAndLimitsPairValueAndFlag)
{
    TParamsFrameBase *n = open(u"Документы: Накладные: Чеки ТЗ: Уведомления"_s);
    control<QPlainTextEdit>(n, u"CheckReceptWarning"_s)->setPlainText(u"Рецептурный товар!\nСпросите рецепт\nи паспорт"_s);
    TParamsFrameBase *p = open(u"Документы: Накладные: Чеки ТЗ: Цены"_s);
    control<QLineEdit>(p, u"EditDiscountsPositiveNacenVal"_s)->setText(QString());
    control<QLineEdit>(p, u"EditMaxRosndiscounts"_s)->setText(u"0"_s);
    control<QLineEdit>(p, u"EditMaxRosnDiscountsIsLiveneed"_s)->setText(u"15"_s);
    saveAndClose();
    TMyDBIniFile fresh(Other());
    EXPECT_EQ(fresh.CheckReceptWarning(), u"Рецептурный товар!\r\nСпросите рецепт\r\nи паспорт"_s);
    const struct
    {
        int Value;
        bool Flag;
        int StoredValue;
        bool StoredFlag;
    } stored[] = {{fresh.DiscountsPositiveNacenval(), fresh.DiscountsPositiveNacen(), 0, false},
                  {fresh.MaxRosnDiscountsval(), fresh.MaxRosnDiscounts(), 0, true},
                  {fresh.MaxRosnDiscountsIsliveneedval(), fresh.MaxRosnDiscountsIsliveneed(), 15, true}};
    for (const auto &s : stored) {
        EXPECT_EQ(s.Value, s.StoredValue);
        EXPECT_EQ(s.Flag, s.StoredFlag);
    }
    n = open(u"Документы: Накладные: Чеки ТЗ: Уведомления"_s);
    EXPECT_EQ(control<QPlainTextEdit>(n, u"CheckReceptWarning"_s)->toPlainText(), u"Рецептурный товар!\nСпросите рецепт\nи паспорт"_s);
    p = open(u"Документы: Накладные: Чеки ТЗ: Цены"_s);
    EXPECT_EQ(control<QLineEdit>(p, u"EditDiscountsPositiveNacenVal"_s)->text(), QString());
    EXPECT_EQ(control<QLineEdit>(p, u"EditMaxRosndiscounts"_s)->text(), u"0"_s);
    EXPECT_EQ(control<QLineEdit>(p, u"EditMaxRosnDiscountsIsLiveneed"_s)->text(), u"15"_s);
}

// Each "#" button frees exactly its kind's compiled script and writes no setting.
TEST_F(retail_params, FreeButtonsUnloadTheirScriptOnly)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(u"empty.pas"_s);
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("begin\nend.\n");
    }
    TAppIniFile *app = GetAppIniFile();
    app->SetCashScriptName(script);
    app->SetRTLCreditCardScript(script);
    app->SetCashDiscountCouponsPrintScript(script);
    app->SetRTLAfterSelectGoodScript(script);
    app->SetRTLAfterSaveScript(script);
    dm->Ini()->SetCashDiscountPercentScript(script);
    app->UpdateFile();
    const struct
    {
        const char *Page, *Button;
        TCashScriptKind Kind;
    } buttons[] = {
        {"Документы: Накладные: Чеки ТЗ: Периферия", "Button5", TCashScriptKind::Register},
        {"Документы: Накладные: Чеки ТЗ: Периферия", "Button7", TCashScriptKind::DiscountCouponsPrint},
        {"Документы: Накладные: Чеки ТЗ: Периферия", "Button1", TCashScriptKind::RTLAfterSave},
        {"Документы: Накладные: Чеки ТЗ: Периферия", "Button2", TCashScriptKind::AfterSelectGoods},
        {"Документы: Накладные: Чеки ТЗ: Периферия: Дополнительные скрипты", "Button7", TCashScriptKind::CreditCard},
        {"Документы: Накладные: Чеки ТЗ: Скидки по типам операций", "Button5", TCashScriptKind::CashDiscountPercent},
    };
    QList<TCashScriptKind> kinds;
    for (const auto &b : buttons)
        kinds << b.Kind;
    // The dialog keeps its own layout in the settings file; that is written by the first close.
    open(QString::fromUtf8(buttons[0].Page));
    delete ParamProgForm();
    const QByteArray settingsBefore = [] {
        QFile f(TAppIniFile::ProgramIniFileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    for (const auto &b : buttons) {
        SCOPED_TRACE(b.Button);
        for (TCashScriptKind k : kinds) {
            try {
                HoldCashScript(k);
            } catch (const Exception &) {
                // A script that does not load stays loaded until it is freed, like any other.
            }
            ASSERT_NE(LoadedCashScript(k), nullptr);
        }
        control<QPushButton>(open(QString::fromUtf8(b.Page)), QLatin1String(b.Button))->click();
        for (TCashScriptKind k : kinds)
            EXPECT_EQ(LoadedCashScript(k) == nullptr, k == b.Kind) << int(k);
        delete ParamProgForm();
    }
    for (TCashScriptKind k : kinds)
        FreeCashScript(k);
    QFile f(TAppIniFile::ProgramIniFileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), settingsBefore);
}

// "Сервис" is offered once the register's service window is registered, and opens it once.
TEST_F(retail_params, ServiceButtonOpensTheRegisterWindowOnce)
{
    const QString page = u"Документы: Накладные: Чеки ТЗ: Периферия"_s;
    ClearKnownForms();
    EXPECT_TRUE(control<QPushButton>(open(page), u"Button3"_s)->isHidden());
    delete ParamProgForm();
    RegisterKnownForm<TCashUtilsForm>();
    auto *service = control<QPushButton>(open(page), u"Button3"_s);
    EXPECT_FALSE(service->isHidden());
    auto opened = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += qobject_cast<TCashUtilsForm *>(w) != nullptr;
        return n;
    };
    service->click();
    service->click();
    EXPECT_EQ(opened(), 1);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TCashUtilsForm *>(w))
            delete w;
    ClearKnownForms();
}

// For a person to look at: the discount matrix with realistic values.
TEST_F(retail_params, ScreenshotOfTheDiscountMatrix)
{
    TMyDBIniFile *ini = dm->Ini();
    TAppIniFile *app = GetAppIniFile();
    ini->SetMainDiscountPercent(3);
    ini->SetProcentByKey(u"DefaultSK"_s, QString(), 5);
    ini->SetProcentByKey(u"Pension"_s, QString(), 5);
    ini->SetProcentByKey(u"Pension"_s, u"BN1"_s, 3);
    ini->SetProcentByKeyIsLiveneed(u"Pension"_s, QString(), 2);
    ini->SetProcentByKey(u"VIP"_s, QString(), 10);
    ini->SetProcentByKey(u"Diskont"_s, QString(), 7);
    ini->SetDiscountTimeMin(u"Pension"_s, 9.0 / 24);
    ini->SetDiscountTimeMax(u"Pension"_s, 13.0 / 24);
    ini->SetCashBarcode(u"Pension"_s, QString(), u"2900000000015"_s);
    app->SetOtdelValue(u"Default"_s, QString(), 1);
    app->SetOtdelValue(u"Pension"_s, u"BN1"_s, 2);
    ini->UpdateFile();
    Tp2ParamProgForm *f = new Tp2ParamProgForm;
    f->resize(1280, 900);
    f->show();
    ASSERT_TRUE(f->SelectPath(kMatrix));
    QCoreApplication::processEvents();
    const QString shots = vex::test::BinaryDir() + u"/screenshots"_s;
    QDir().mkpath(shots);
    EXPECT_TRUE(f->grab().save(shots + u"/cash_discount_matrix.png"_s));
}

// "Установки" opens at most of the screen: at 1280x800 and at 1600x1000 every page of
// the tree shows without a horizontal scroll bar; the tree's entries carry their whole text as
// a tool tip. The cash reasons page is photographed at the 1280x800 size.
TEST_F(retail_params, EveryPageFitsTheDialogOnTheCommonScreens)
{
    EXPECT_EQ(Tp2ParamProgForm::FirstSize(QSize(1280, 800)), QSize(1216, 720));
    EXPECT_EQ(Tp2ParamProgForm::FirstSize(QSize(1600, 1000)), QSize(1520, 900));
    EXPECT_EQ(Tp2ParamProgForm::FirstSize(QSize(800, 600)), QSize(800, 561)) << "never past a small screen";
    for (const QSize screen : {QSize(1600, 1000), QSize(1280, 800)}) {
        SCOPED_TRACE(screen.width());
        delete ParamProgForm();
        // The test's own screen is smaller: the dialog is given the size it opens at on that one.
        auto *f = new Tp2ParamProgForm;
        f->show();
        f->resize(Tp2ParamProgForm::FirstSize(screen));
        QCoreApplication::processEvents();
        EXPECT_EQ(f->size(), Tp2ParamProgForm::FirstSize(screen));
        QStringList wide;
        int singleWide = 0;
        for (const TParamsFramesRec &rec : ShownParamsFrames()) {
            if (!f->SelectPath(rec.Caption))
                continue;
            QCoreApplication::processEvents();
            for (QWidget *w = f->CurrentPage(); w && w != f; w = w->parentWidget())
                if (auto *scroll = qobject_cast<QScrollArea *>(w))
                    if (scroll->horizontalScrollBar()->isVisible()) {
                        // A single control wider than the page's room (a check box with a
                        // caption of a whole sentence that was not wrapped) is counted apart.
                        bool oneControl = false;
                        for (QWidget *c : scroll->widget()->findChildren<QWidget *>())
                            if (c->isVisibleTo(scroll->widget()) && c->findChildren<QWidget *>().isEmpty()
                                && c->minimumSizeHint().width() + 40 > scroll->viewport()->width())
                                oneControl = true;
                        if (oneControl) {
                            ++singleWide;
                            continue;
                        }
                        // The widest control of the page, to say what is in the way.
                        QWidget *widest = nullptr;
                        for (QWidget *c : scroll->widget()->findChildren<QWidget *>())
                            if (c->isVisibleTo(scroll->widget()) && c->findChildren<QWidget *>().isEmpty()
                                && (!widest || c->minimumSizeHint().width() > widest->minimumSizeHint().width()))
                                widest = c;
                        wide << rec.Caption + u" ("_s + QString::number(scroll->widget()->minimumSizeHint().width()) + u") "_s
                                    + (widest ? QString::fromLatin1(widest->metaObject()->className()) + u" "_s + widest->objectName() + u" "_s
                                                    + QString::number(widest->minimumSizeHint().width())
                                              : QString());
                    }
        }
        EXPECT_TRUE(wide.isEmpty()) << wide.join(u"\n"_s).toStdString();
        EXPECT_EQ(singleWide, 0) << "pages held wide by one long caption";
        for (QTreeWidgetItemIterator it(f->TreeView); *it; ++it)
            EXPECT_EQ((*it)->toolTip(0), (*it)->text(0));
    }
    Tp2ParamProgForm *f = ParamProgForm();
    ASSERT_TRUE(f->SelectPath(u"Документы: Накладные: Чеки ТЗ: Основания для основных операций"_s));
    QCoreApplication::processEvents();
    const QString shots = vex::test::BinaryDir() + u"/screenshots"_s;
    QDir().mkpath(shots);
    EXPECT_TRUE(f->grab().save(shots + u"/settings_cash_reasons.png"_s));
}
