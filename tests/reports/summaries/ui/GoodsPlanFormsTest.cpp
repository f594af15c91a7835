// The per-goods plan dialogs, the receipts statement window and the sales statement's ABC and
// plan copy on the reports seed: the dialogs' save, cancel and kept months per twin, the
// receipts statement's totals, VAT alert, contract text, DEBUG file and copy of selected rows into
// a purchase plan, the ABC button and the copy into a sales plan, and a screenshot of the
// receipts statement with full detail.
#include "../ReportsFixture.h"
#include "ShippedLayoutFields.h"
#include "TestDirs.h"

#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "DateEdit.h"
#include "EditRefGoodsInPlanUnit.h"
#include "EditRefGoodsOutPlanUnit.h"
#include "FbOneCall.h"
#include "FormatSettings.h"
#include "InSummaryGoodsUnit.h"
#include "KnownForms.h"
#include "LogFileUnit.h"
#include "MemDataSet.h"
#include "ModalSteps.h"
#include "OutSummaryGoodsUnit.h"
#include "PrivateProgramFolder.h"
#include "RegisterSummariesUnit.h"
#include "SelectionRowsHelper.h"
#include "WorkScope.h"
#include "zvComboEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>

namespace {

// Day number counted from 30 December 1899, the form in which the date editors take and return
// dates here: 1 March 2024 gives 45352. It is a whole number with no time of day, so dates can be
// compared with plain equality.
DateTime gpDay(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

// Flattens the data set to one text per row, with the fields joined by a bar, so a whole result
// compares with a literal list. The walk moves the data set's own cursor and leaves it past the
// last row, so anything that depends on the current row must be checked before this call.
QStringList gpRows(MemDataSet *ds, const QStringList &fields)
{
    QStringList out;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QStringList r;
        for (const QString &f : fields) {
            Field *x = ds->FieldByName(f);
            // A null becomes an empty text, the same as an empty string would. Numbers go through
            // QString::number with its six significant digits, so 640.0 reads 640 and 1.5 stays
            // 1.5 whatever the process format settings are.
            r << (x->IsNull() ? QString() : x->IsFloatField() || x->IsBCDField() ? QString::number(x->AsFloat()) : x->AsString());
        }
        out << r.join(QLatin1Char('|'));
    }
    return out;
}

// The environment variable wins over the screenshots folder in the build tree. The folder is
// created along with its parents; the result of mkpath is not looked at, so a failure shows up
// later, when the image is saved.
QString gpShots()
{
    QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = vex::test::BinaryDir(u"/screenshots");
    QDir().mkpath(dir);
    return dir;
}

} // namespace

class summaries_ui_GoodsPlans : public ReportsTest
{
protected:
    void SetUp() override
    {
        // Comes before the base fixture and GetAppIniFile, so whatever these look up in the
        // program folder is looked up after the switch to the private one.
        UsePrivateProgramFolder();
        ReportsTest::SetUp();
        GetAppIniFile();
        // The expected texts rely on these formats: the decimal comma in 929,00 and the day-first
        // date in 01.02.2024.
        SetProcessFormatSettings(RussianFormatSettings());
        RegisterSummariesUnit();
        connect(seededPath(true));
    }
    qint64 id(const char *n) const { return seed()[QString::fromLatin1(n)]; }
    // Reads a single value straight from the database, so the checks see what was stored and not
    // what a form still holds.
    Variant value(const QString &sql, const fb::VarArr &v = {}) { return fb::QueryValueDB(FDM->GetDB(), sql, v, true); }
    // Returns the statement set to March 2024 but not opened, so a test can still change the
    // period or the switches before it calls Open. The expected row lists depend on the order
    // chosen here.
    std::unique_ptr<TInSummaryGoodsForm> receipts()
    {
        auto f = std::make_unique<TInSummaryGoodsForm>();
        f->EditMinData->SetDate(gpDay(2024, 3, 1));
        f->EditMaxData->SetDate(gpDay(2024, 3, 31));
        f->EditOrder->setCurrentIndex(0);
        return f;
    }
};

TEST_F(summaries_ui_GoodsPlans, DialogsSaveCancelAndKeepTheirMonthsPerTwin)
{
    const struct
    {
        // The month counts differ, so the check on the second twin, 5, cannot be met by the 3
        // saved through the first.
        const char *cls, *caption, *table;
        int months;
    } twins[] = {{"TEditRefGoodsOutPlanForm", "План выручек поштучно", "goods_out_plan_headers", 3},
                 {"TEditRefGoodsInPlanForm", "План приходов поштучно", "goods_in_plan_headers", 5}};
    for (const auto &t : twins) {
        SCOPED_TRACE(t.cls);
        qint64 saved = 0;
        {
            // This dialog lives in its own block and is destroyed before the next one is created,
            // so the months found there cannot come from this widget.
            std::unique_ptr<QWidget> w(CreateKnownForm(QString::fromLatin1(t.cls)));
            auto *d = qobject_cast<TEditRefGoodsPlanForm *>(w.get());
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), QString::fromUtf8(t.caption));
            EXPECT_EQ(d->property("ID").toLongLong(), 0);
            // A day inside the month is given to show the rounding: 17 March is expected back as 1
            // March after the save.
            d->EditDateStart->SetDate(gpDay(2024, 3, 17));
            d->EditMonthsCount->setValue(t.months);
            d->setProperty("OrgID", QVariant::fromValue(id("SUP1")));
            // The handler has to be in place before exec, which does not return until the dialog
            // is closed.
            OnModal<TEditRefGoodsPlanForm>([](TEditRefGoodsPlanForm *m) { m->BtnOk->click(); });
            ASSERT_EQ(d->exec(), QDialog::Accepted);
            saved = d->property("ID").toLongLong();
            EXPECT_NE(saved, 0);
            EXPECT_EQ(d->EditDateStart->Date(), gpDay(2024, 3, 1));
        }
        // The table name is put into the text because SQL does not take a table name as a
        // parameter; the id is bound.
        EXPECT_EQ(value(QStringLiteral("select months_count from %1 where id = :id").arg(QString::fromLatin1(t.table)), {Variant(saved)})
                      .toInt(),
                  t.months);
        // The months come back per twin; a cancelled new plan writes nothing and keeps ID 0.
        const qint64 before = value(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(t.table))).toInt64();
        std::unique_ptr<QWidget> w(CreateKnownForm(QString::fromLatin1(t.cls)));
        auto *d = qobject_cast<TEditRefGoodsPlanForm *>(w.get());
        EXPECT_EQ(d->EditMonthsCount->value(), t.months);
        OnModal<TEditRefGoodsPlanForm>([](TEditRefGoodsPlanForm *m) { m->BtnCancel->click(); });
        EXPECT_EQ(d->exec(), QDialog::Rejected);
        EXPECT_EQ(d->ID(), 0);
        EXPECT_EQ(value(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(t.table))).toInt64(), before);
        // Loading the saved header shows it.
        d->setProperty("ID", QVariant::fromValue(saved));
        EXPECT_EQ(d->EditDateStart->Date(), gpDay(2024, 3, 1));
        EXPECT_EQ(d->OrgID(), id("SUP1"));
    }
}

TEST_F(summaries_ui_GoodsPlans, ReceiptsStatementTotalsAlertContractAndDebugFile)
{
    const QString flag = QFileInfo(GetProgramFilePath()).absolutePath() + QStringLiteral("/DEBUG.flag");
    // The temporary QFile closes at the end of the statement and leaves an empty file behind. It
    // exists just while the first Open runs and is removed right after, so the second Open further
    // down works without it.
    QFile(flag).open(QIODevice::WriteOnly);
    auto f = receipts();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Ведомость поступлений"));
    f->Open(true);
    QFile::remove(flag);
    ASSERT_TRUE(f->IsShown());
    EXPECT_EQ(gpRows(f->ResultDataSet(), {"CODE_GOODS", "QUANTITY_DBL", "SUMMARY", "SUMMARY_SUP", "SUMMARY_OUT"}),
              QStringList({"A1|6|640|640|820", "B1|1|75|50|70", "C1|1.5|30|30|39"}));
    EXPECT_EQ(ShippedLayoutFields::MissingInReport(*f), "");
    EXPECT_EQ(f->LabCNTCodes->text(), QStringLiteral("3"));
    // The labels are the column sums of the three rows above. SUMMARY_OUT gives 820 + 70 + 39 =
    // 929, SUMMARY_SUP gives 640 + 50 + 30 = 720 and SUMMARY gives 640 + 75 + 30 = 745, so
    // LabSummary shows the SUMMARY_OUT total and not that of SUMMARY.
    EXPECT_EQ(f->LabSummary->text(), QStringLiteral("929,00"));
    EXPECT_EQ(f->LabSummaryIn->text(), QStringLiteral("720,00"));
    EXPECT_EQ(f->LabSummaryInLast->text(), QStringLiteral("745,00"));
    EXPECT_EQ(Alerts(mtInformation),
              QStringList{QStringLiteral("|Ставки и суммарные раскладки по НДС  не отображаются, так как выключена детализация по "
                                         "ставкам НДС (или по карточкам, или общая)")});
    QFile sql(GetSQLLogFileName(QStringLiteral("TInSummaryGoodsForm")));
    ASSERT_TRUE(sql.open(QIODevice::ReadOnly)) << sql.fileName().toStdString();
    EXPECT_TRUE(sql.readAll().contains("in_invoices_rows iir"));

    // Full detail disables the other switches and splits the VAT: no alert.
    FPort->Clear();
    f->EditEachNakl->setChecked(true);
    EXPECT_FALSE(f->EditDetailKart->isEnabled());
    f->Open(true);
    // The same March period that gave three rows by goods now gives four.
    EXPECT_EQ(f->ResultDataSet()->RecordCount(), 4);
    // Holds because the records were cleared before this Open; otherwise the alert of the first
    // one would still be listed.
    EXPECT_TRUE(Alerts(mtInformation).isEmpty());

    // A contract shows its text.
    qint64 contract = 0;
    {
        // The contract is committed in its own scope before its id is handed to the form, so the
        // row is already visible to the form's own reading.
        fb::WorkScope scope(FDM->GetDB(), true);
        contract = fb::QueryValue(scope.transaction(),
                                  QStringLiteral("insert into in_orgs_contracts (number_doc, date_doc, comments) values ('12', "
                                                 "'2024-02-01', '') returning id"),
                                  {})
                       .toInt64();
        scope.Commit();
    }
    f->setProperty("ID_Contracts", QVariant::fromValue(contract));
    EXPECT_EQ(f->EditInContract->text(), QStringLiteral("Дата: 01.02.2024, Номер: 12"));
    // The field's button asks the contract choice with the chosen supplier and the current contract.
    qint64 askedOrg = -1, askedContract = -1;
    // The chooser stands in for the choice window and notes what it was asked. The two variables
    // start at -1 so that an expected 0 proves the call took place. Returning 0 means no contract,
    // which must clear both the id and the text.
    SetInContractChooser([&](qint64 org, qint64 current) {
        askedOrg = org;
        askedContract = current;
        return qint64(0);
    });
    f->EditInContractButtonClick();
    // The chooser holds references to local variables of this test, so it is taken out again
    // before they go away.
    SetInContractChooser({});
    // No supplier was chosen in the statement, hence 0.
    EXPECT_EQ(askedOrg, 0);
    EXPECT_EQ(askedContract, contract);
    EXPECT_EQ(f->ID_Contracts(), 0);
    EXPECT_EQ(f->EditInContract->text(), QString());
    f->NotSave = true;
}

TEST_F(summaries_ui_GoodsPlans, ReceiptsCopySelectedRowsIntoAPurchasePlan)
{
    auto f = receipts();
    // Widens the period of the shared helper to February through April, which gives seven rows to
    // select from.
    f->EditMinData->SetDate(gpDay(2024, 2, 1));
    f->EditMaxData->SetDate(gpDay(2024, 4, 30));
    f->EditEachNakl->setChecked(true);
    f->Open(true);
    ASSERT_TRUE(f->IsShown());
    ASSERT_EQ(f->ResultDataSet()->RecordCount(), 7);
    // The selection is keyed by the text of IDPRIMARY. Three rows that are not neighbours are
    // taken, so copying a run of rows or the whole result would not pass.
    for (const char *key : {"2", "4", "6"})
        f->Selection->SetSelected(QString::fromLatin1(key), true);
    // The answer to the confirmation and the dialog handler are both queued ahead, since the
    // trigger below runs through the question, the dialog and the save before it returns.
    FPort->PushAnswer(1);
    OnModal<TEditRefGoodsInPlanForm>([this](TEditRefGoodsInPlanForm *d) {
        EXPECT_EQ(d->OrgID(), 0);
        d->SetOrgID(id("SUP2"));
        d->EditMonthsCount->setValue(2);
        d->BtnOk->click();
    });
    f->ActionGoodsInPlan->trigger();
    const QList<UiRecord> confirms = FPort->Records(UiRecord::Confirm);
    ASSERT_EQ(confirms.size(), 1);
    EXPECT_EQ(confirms[0].Text, QStringLiteral("Разместить данные в новом плане приходов поштучном?\r\nБудут отобраны только выделенные "
                                               "позиции"));
    // The copy has just inserted its header, so the highest id is the new plan.
    const qint64 header = value(QStringLiteral("select max(id) from goods_in_plan_headers")).toInt64();
    EXPECT_EQ(value(QStringLiteral("select id_orgs from goods_in_plan_headers where id = :h"), {Variant(header)}).toInt64(), id("SUP2"));
    // The rows are the selected ones, at their receipt prices.
    QStringList expected;
    // The expected list follows the statement's row order, while the stored rows are read by id,
    // the order of insertion. Their equality therefore checks the order of copying as well as
    // goods and prices.
    MemDataSet *ds = f->ResultDataSet();
    for (ds->First(); !ds->Eof(); ds->Next())
        if (f->Selection->IsSelected(ds->FieldByName(QStringLiteral("IDPRIMARY"))->AsString()))
            expected << ds->FieldByName(QStringLiteral("ID_GOODS"))->AsString() + QLatin1Char('|')
                            + QString::number(ds->FieldByName(QStringLiteral("PRICE"))->AsFloat());
    QStringList stored;
    fb::RunOnDatabase(FDM->GetDB(), false, [&](fb::Transaction *tr) {
        fb::StatementSet set;
        for (const fb::VarArr &r : set.Rows(tr, QStringLiteral("select id_goods, price from goods_in_plan_rows where "
                                                               "id_goods_in_plan_headers = :h order by id"),
                                            {Variant(header)}))
            stored << r[0].toString() + QLatin1Char('|') + QString::number(r[1].toDouble());
    });
    // The size is checked on its own because two empty lists would also compare equal.
    EXPECT_EQ(stored.size(), 3);
    EXPECT_EQ(stored, expected);
    EXPECT_TRUE(Alerts(mtInformation).contains(QStringLiteral("|Данные сохранены.")));

    // Without a result the copy says so.
    FPort->Clear();
    // This form was not opened, so the action has to stop at the warning; no answer or dialog
    // handler is queued for it.
    TInSummaryGoodsForm empty;
    empty.ActionGoodsInPlan->trigger();
    EXPECT_EQ(Alerts(mtWarning), QStringList{QStringLiteral("Внимание|Не открыты данные")});
    empty.NotSave = true;
    f->NotSave = true;
}

TEST_F(summaries_ui_GoodsPlans, SalesStatementABCAndCopyIntoASalesPlan)
{
    TOutSummaryGoodsForm f;
    f.EditMinData->SetDate(gpDay(2024, 3, 1));
    f.EditMaxData->SetDate(gpDay(2024, 3, 31));
    f.EditDetailCena->setChecked(true);
    // Nothing shown yet.
    f.BtnDoABCClick();
    EXPECT_EQ(Alerts(mtWarning), QStringList{QStringLiteral("Внимание|Не открыта таблица. Сделайте расчет данных, над которыми будут "
                                                            "проводиться требуемые действия")});
    f.Open(true);
    ASSERT_TRUE(f.IsShown());
    ASSERT_EQ(f.ResultDataSet()->RecordCount(), 4);
    // The cursor is put on row 3 before the analysis, which must bring it back there. The check
    // comes before gpRows, which would move the cursor itself.
    f.ResultDataSet()->Locate(QStringLiteral("IDPRIMARY"), Variant(qint64(3)));
    FPort->PushAnswer(1);
    f.BtnDoABC->trigger();
    EXPECT_EQ(f.ResultDataSet()->FieldByName(QStringLiteral("IDPRIMARY"))->AsInteger(), 3);
    QStringList classes = gpRows(f.ResultDataSet(), {"ABCNEW"});
    EXPECT_EQ(classes.size(), 4);
    // An empty text stands for a null class, so this fails if a row was left without one.
    EXPECT_FALSE(classes.contains(QString()));
    const QList<UiRecord> waits = FPort->Records(UiRecord::Wait);
    bool analysing = false;
    // Other waits may have been recorded since the form was opened, so the list is searched for
    // this text instead of being compared whole.
    for (const UiRecord &w : waits)
        analysing |= w.Text == QStringLiteral("Идет анализ данных");
    EXPECT_TRUE(analysing);
    EXPECT_TRUE(f.ToolBar->isEnabled());

    // The copy: two of the four rows, the buyer preset in the dialog.
    f.Selection->SetSelected(QStringLiteral("1"), true);
    f.Selection->SetSelected(QStringLiteral("4"), true);
    FPort->Clear();
    FPort->PushAnswer(1);
    OnModal<TEditRefGoodsOutPlanForm>([this](TEditRefGoodsOutPlanForm *d) {
        d->SetOrgID(id("BUY1"));
        d->BtnOk->click();
    });
    f.ActionGoodsOutPlan->trigger();
    const qint64 header = value(QStringLiteral("select max(id) from goods_out_plan_headers")).toInt64();
    // Two rows of the four were selected, so a copy that ignored the selection would store four.
    EXPECT_EQ(value(QStringLiteral("select count(*) from goods_out_plan_rows where id_goods_out_plan_headers = :h"), {Variant(header)})
                  .toInt(),
              2);
    // The match is on the whole message, including its second sentence about open plans, which the
    // purchase copy does not have.
    EXPECT_TRUE(Alerts(mtInformation)
                    .contains(QStringLiteral("|Данные сохранены.\r\nЕсли открыты планы выручек, то обновите там данные.")));
    f.NotSave = true;
}

TEST_F(summaries_ui_GoodsPlans, Screenshot)
{
    auto f = receipts();
    f->resize(1400, 720);
    f->show();
    f->EditEachNakl->setChecked(true);
    f->Open(true);
    ASSERT_TRUE(f->IsShown());
    // Lets pending layout and paint events run, so the grabbed image shows the opened result.
    QCoreApplication::processEvents();
    // The image format follows from the file extension; save returns false when the folder cannot
    // be written, which fails the test here.
    EXPECT_TRUE(f->grab().save(gpShots() + QStringLiteral("/InSummaryGoodsForm.png")));
    f->NotSave = true;
    f->hide();
}
