// The report frame's shared rules without windows: display formats by masks, flag texts, the
// VAT and goods-group column families, totals texts and the export-script run.
#include "ReportFrameUnit.h"

#include "FibHelpers.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "MyFastScript.h"
#include "RecordingUiPort.h"
#include "ScriptModules.h"
#include "TaxSummary.h"
#include "TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// A dataset with the named numeric fields (and one text field), opened empty.
std::unique_ptr<MemDataSet> dataSetWith(const QStringList &numeric)
{
    auto ds = std::make_unique<MemDataSet>();
    for (const QString &n : numeric)
        ds->GetFieldDefs().Add(n, ftFloat);
    ds->GetFieldDefs().Add(QStringLiteral("NAME_PRICE"), ftString, 50);
    // The definitions have to be complete before this call, since the tests look the fields up by
    // these names right after it.
    ds->CreateDataSet();
    return ds;
}

// Puts a recording port in place of the current one for the length of a test. The destructor puts
// the old port back, also when a failed ASSERT leaves the test early.
class UiPortScope
{
public:
    UiPortScope() : FPort(std::make_shared<TRecordingUiPort>()), FPrev(SetUiPort(FPort)) {}
    ~UiPortScope() { SetUiPort(FPrev); }
    // Header and text are joined with "|", so a test can check the end of an entry for the text
    // and its start for the header.
    QStringList Alerts(TMsgDlgType type) const
    {
        QStringList r;
        for (const UiRecord &u : FPort->Records(UiRecord::PrepareHint))
            if (u.HintType == type)
                r << u.Header + QLatin1Char('|') + u.Text;
        return r;
    }

private:
    // Must stay declared before FPrev: members are initialised in declaration order, and the
    // initialiser of FPrev passes FPort to SetUiPort.
    std::shared_ptr<TRecordingUiPort> FPort;
    std::shared_ptr<IUiPort> FPrev;
};

} // namespace

TEST(summaries_Frame, MaskFormatsInBothModes)
{
    struct Case
    {
        QString field, firstMatch, patterns;
    };
    // The expected format for each field in the two modes. COEFF_A differs though its name has a
    // single mask, because the modes give that mask a different number of decimals; ID_GOODS
    // matches none and stays empty.
    const std::vector<Case> cases = {
        {"SUMMA_X", ",0.00;; ;", ",0.00;; ;"},
        {"PRICE", ",0.00;; ;", ",0.00;; ;"},
        {"QUANTITY", ",0.###;; ;", ",0.###;; ;"},
        {"PERCENT", ",0.#;; ;", ",0.#;; ;"},
        {"COEFF_A", ",0.##;; ;", ",0.#;; ;"},
        // two masks in one name: the table's first wins, or the last applied pattern
        {"PRICE_PERCENT", ",0.00;; ;", ",0.#;; ;"},
        {"SUMMA_QUANTITY", ",0.00;; ;", ",0.###;; ;"},
        {"ID_GOODS", "", ""},
    };
    QStringList names;
    for (const Case &c : cases)
        names << c.field;
    for (const TMaskFormatMode mode : {TMaskFormatMode::FirstMatch, TMaskFormatMode::Patterns}) {
        // A new dataset for each mode, so a format set by the first cannot pass for the work of
        // the second.
        auto ds = dataSetWith(names);
        SetReportMaskFormats(ds.get(), mode);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.field.toStdString() + (mode == TMaskFormatMode::FirstMatch ? " first match" : " patterns"));
            EXPECT_EQ(ds->FieldByName(c.field)->DisplayFormat,
                      mode == TMaskFormatMode::FirstMatch ? c.firstMatch : c.patterns);
        }
        // The name contains the PRICE mask, so this shows that the field's type is looked at as
        // well as its name.
        EXPECT_TRUE(ds->FieldByName(QStringLiteral("NAME_PRICE"))->DisplayFormat.isEmpty()) << "text fields keep theirs";
    }
}

TEST(summaries_Frame, FlagTextsByExactNameOrPattern)
{
    const std::vector<QPair<QString, QString>> flags = {
        {"ISNARCOTIC", "НАРКОТИЧ; ; ;"}, {"ISLIVENEED", "ЖНВЛС; ; ;"}, {"ISRECEPTED", "РЕЦЕПТ; ; ;"},
        {"ISNEEDRECEPT", "V; ; ;"},      {"ISFLOATBARCODE", "ВЕС; ; ;"},
    };
    QStringList names;
    // Two fields per flag: one with the suffix the exact call is given, and one that shares just
    // the flag's name.
    for (const auto &f : flags)
        names << f.first + QStringLiteral("_GOODS") << f.first + QStringLiteral("_OTHER");
    auto exact = dataSetWith(names);
    // With a suffix, a field has to be named exactly flag plus suffix. Without one, as in the
    // second call, containing the flag's name is enough, so the _OTHER fields get the text too.
    SetReportFlagFormats(exact.get(), QStringLiteral("_GOODS"));
    auto pattern = dataSetWith(names);
    SetReportFlagFormats(pattern.get());
    for (const auto &f : flags) {
        SCOPED_TRACE(f.first.toStdString());
        EXPECT_EQ(exact->FieldByName(f.first + QStringLiteral("_GOODS"))->DisplayFormat, f.second);
        EXPECT_TRUE(exact->FieldByName(f.first + QStringLiteral("_OTHER"))->DisplayFormat.isEmpty());
        EXPECT_EQ(pattern->FieldByName(f.first + QStringLiteral("_GOODS"))->DisplayFormat, f.second);
        EXPECT_EQ(pattern->FieldByName(f.first + QStringLiteral("_OTHER"))->DisplayFormat, f.second);
    }
}

TEST(summaries_Frame, SevenVATColumnsPerRate)
{
    const auto cols = ReportVATColumns({QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("20")});
    // Three rates of seven columns each. A column's index is the rate's position times 7 plus its
    // place in the family, so 7 opens the 10 % family, 9 and 12 are its third and sixth columns,
    // and 20 closes the 20 % family. The ASSERT protects the indexing below.
    ASSERT_EQ(cols.size(), 21u);
    EXPECT_EQ(cols.front().FieldName, QStringLiteral("SUMMARY_NDS0_SUP"));
    EXPECT_EQ(cols.front().Title, QStringLiteral("НДС 0%|Закупочный"));
    EXPECT_EQ(cols[7].FieldName, QStringLiteral("SUMMARY_NDS10_SUP"));
    EXPECT_EQ(cols[7].Title, QStringLiteral("НДС 10%|Закупочный"));
    EXPECT_EQ(cols[9].Title, QStringLiteral("НДС 10%|В бюджет"));
    EXPECT_EQ(cols[12].Title, QStringLiteral("НДС 10%|Стоимость без НДС|Закупочная"));
    EXPECT_EQ(cols.back().FieldName, QStringLiteral("SUMMARY_GOODS_WO_NDS20_OUT"));
    EXPECT_EQ(cols.back().Title, QStringLiteral("НДС 20%|Стоимость без НДС|Продажная"));
    for (const auto &c : cols)
        EXPECT_EQ(c.Width, 80) << c.FieldName.toStdString();
    EXPECT_TRUE(ReportVATColumns({}).empty());
}

TEST(summaries_Frame, TotalsTextsFromASummaryFedByHand)
{
    // The settings hold for the whole process. The expected texts below rely on the Russian
    // decimal comma.
    SetProcessFormatSettings(RussianFormatSettings());
    TSummary s;
    // 3 × 100 sold at 125; 1/2 × 20 sold at 26, with 30 at the receipt's sale price.
    s.CurrQuantity = TRational(3, 1);
    s.CurrSummaryOut = Currency::fromInt(375);
    s.CurrSummarySup = Currency::fromInt(300);
    s.CurrSummaryIn = Currency::fromInt(300);
    // This 390 and the 10 of the second position make the 400 that the two surcharge figures are
    // measured against.
    s.CurrSummaryOut1 = Currency::fromInt(390);
    s.Add();
    // An exact fraction: the total quantity is 3 + 1/2, shown as 3,5.
    s.CurrQuantity = TRational(1, 2);
    s.CurrSummaryOut = Currency::fromInt(13);
    s.CurrSummarySup = Currency::fromInt(10);
    s.CurrSummaryIn = Currency::fromInt(10);
    s.CurrSummaryOut1 = Currency::fromInt(10);
    s.Add();
    const TReportTotalsTexts t = ReportTotalsTexts(s);
    EXPECT_EQ(t.SummaryOut, QStringLiteral("388,00"));
    EXPECT_EQ(t.SummarySup, QStringLiteral("310,00"));
    EXPECT_EQ(t.SummaryIn, QStringLiteral("310,00"));
    // 388 - 310. The percent below takes the same two sums and rounds 25.1612... to two decimals,
    // while a whole percent such as -3 is shown without any.
    EXPECT_EQ(t.Margin, QStringLiteral("78,00"));
    EXPECT_EQ(t.Percent, QStringLiteral("25,16%"));           // (388 / 310 - 1) × 100
    EXPECT_EQ(t.Surcharge, QStringLiteral("-12,00"));         // 388 - 400
    EXPECT_EQ(t.SurchargePercent, QStringLiteral("-3%"));     // (388 / 400 - 1) × 100
    EXPECT_EQ(t.Quantity, QStringLiteral("3,5"));
}

// A suite name of its own, because googletest does not allow TEST and TEST_F, or two fixture
// classes, under one suite name.
class summaries_FrameDb : public DbTest
{
};

TEST_F(summaries_FrameDb, OneGoodsGroupColumnPerCategoryInIdOrder)
{
    // Inserted with the higher id first, so the order of insertion cannot pass for the id order
    // expected below.
    fib::FibExecSQLDB(QStringLiteral("insert into goods_groups_cat (id, name) values (7, 'Формы')"), {}, db());
    fib::FibExecSQLDB(QStringLiteral("insert into goods_groups_cat (id, name) values (3, 'АТХ')"), {}, db());
    const auto cols = ReportGoodsGroupColumns(db(), 120);
    // Exactly two also means that the test database brings no categories of its own; with any
    // there the indexes below would point at other columns.
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_EQ(cols[0].FieldName, QStringLiteral("goods_groups_3"));
    EXPECT_EQ(cols[0].Title, QStringLiteral("Группы|АТХ"));
    EXPECT_EQ(cols[1].FieldName, QStringLiteral("goods_groups_7"));
    EXPECT_EQ(cols[1].Title, QStringLiteral("Группы|Формы"));
    EXPECT_EQ(cols[1].Width, 120);
}

TEST(summaries_Frame, ExportScriptSeesItsVariablesAndTheResult)
{
    UiPortScope ui;
    InitScripting();
    QTemporaryDir dir;
    // The QFile closes when the lambda returns, so the text is on disk before a script is run from
    // the path. The check is an EXPECT because an ASSERT cannot be used in a lambda that returns a
    // value.
    auto write = [&](const QString &name, const QString &text) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return path;
    };
    // The script writes what it can see into the dataset: the report's name, a variable from the
    // caller's list and the record count. One text then proves all three and that the script works
    // on the caller's own dataset.
    const QString good = write(QStringLiteral("good.pas"),
                               QStringLiteral("begin\n  Dataset.First;\n  Dataset.Edit;\n"
                                              "  Dataset.FieldByName('NAME_PRICE').AsString := VariantName + '|' + "
                                              "VarPeriod + '|' + IntToStr(Dataset.RecordCount);\n"
                                              "  Dataset.Post;\nend."));
    // This one cannot be compiled, while the next compiles and fails when run on the unknown
    // field. Both are needed because the two failures are reported differently.
    const QString bad = write(QStringLiteral("bad.pas"), QStringLiteral("begin\n  x := ;\nend."));
    const QString fails = write(QStringLiteral("fails.pas"),
                                QStringLiteral("begin\n  Dataset.FieldByName('NO_SUCH_FIELD').AsString := '1';\nend."));

    // One row, so the script has a record to edit and RecordCount gives the 1 expected at the end
    // of its text.
    auto ds = dataSetWith({QStringLiteral("PRICE")});
    ds->Append();
    ds->FieldByName(QStringLiteral("PRICE"))->SetAsFloat(1);
    ds->Post();

    // Not shown: the guard and nothing else.
    MemDataSet closed;
    EXPECT_FALSE(RunReportExportScript({QStringLiteral("Выгрузка"), good, &closed, {}}));
    // An ASSERT, because the next line reads the first entry and would go out of range on an empty
    // list.
    ASSERT_EQ(ui.Alerts(mtError).size(), 1);
    EXPECT_TRUE(ui.Alerts(mtError)[0].endsWith(QStringLiteral("|Таблица не открыта, исполнение скрипта невозможно")));

    EXPECT_TRUE(RunReportExportScript(
        {QStringLiteral("Выгрузка"), good, ds.get(), {{QStringLiteral("VarPeriod"), Variant(QStringLiteral("март"))}}}));
    // The script has moved the cursor and edited the row, so the position is set again before
    // reading.
    ds->First();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NAME_PRICE"))->AsString(), QStringLiteral("Выгрузка|март|1"));

    EXPECT_FALSE(RunReportExportScript({QStringLiteral("Плохой"), bad, ds.get(), {}}));
    EXPECT_FALSE(RunReportExportScript({QStringLiteral("Сбой"), fails, ds.get(), {}}));
    const QStringList errors = ui.Alerts(mtError);
    // The port keeps what it has recorded: entry 0 is from the closed dataset, 1 from the script
    // that does not compile and 2 from the one that fails at run time. The successful run added
    // none.
    ASSERT_EQ(errors.size(), 3);
    EXPECT_FALSE(errors[1].startsWith(QStringLiteral("Ошибка при выполнении скрипта|"))) << "a compile error shows its own text";
    EXPECT_FALSE(errors[1].section(QLatin1Char('|'), 1).isEmpty());
    EXPECT_TRUE(errors[2].startsWith(QStringLiteral("Ошибка при выполнении скрипта|"))) << errors[2].toStdString();
    // After a success, a compile error and a run-time error no script object may be left. Checked
    // before DoneScripting, so that the shutdown cannot be what released them.
    EXPECT_EQ(TMyFastScript::LiveCount(), 0);
    DoneScripting();
}
