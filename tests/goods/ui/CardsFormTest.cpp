// "Картотека" offscreen over the browser seed: the query with its totals, a stopped query, the
// processed mark, the block, the selected-only filter, the scanner, "Выбрать" into an open
// outgoing window, the workstation's own storage, the price-tag buffer filled from the rows,
// the goods-set editor's stored sets, the print options, the quantity dialog, the lot view, and
// a screenshot for a person to look at.
#include "../GoodsFixture.h"
#include "../CardsSeed.h"
#include "TestDirs.h"

#include "AppIniFile.h"
#include "CardsForm.h"
#include "CennikBufferForm.h"
#include "CheckTreeView.h"
#include "DBThread.h"
#include "DataSource.h"
#include "FormatSettings.h"
#include "GetQuantityForm.h"
#include "GoodsHooks.h"
#include "InterfaceIDInInvoicesRowsUnit.h"
#include "InterfaceOpenUnit.h"
#include "MemDataSet.h"
#include "ModalSteps.h"
#include "NNVariantsUnit.h"
#include "PrintSetupKartForm.h"
#include "PrivateProgramFolder.h"
#include "QStringPrinter.h"
#include "p2RefUnit.h"
#include "RefFormRegistry.h"
#include "RegisterGoods.h"
#include "RepoManager.h"
#include "SeeKartForm.h"
#include "SelectionRowsHelper.h"
#include "ShippedLayoutFields.h"
#include "TaxSummary.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"
#include "zvVariants.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QApplication>
#include <QSet>
#include <QTest>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

// An outgoing invoice window as the browser finds it: by class name, open, taking rows.
class TOutInvoiceForm : public QWidget, public IInterfaceOpen, public IInterfaceIDInInvoicesRows
{
    Q_OBJECT
public:
    void Open(qint64, qint64) override {}
    bool IsOpened() override { return true; }
    bool IsOpening() override { return false; }
    void AddIDInInvoicesRows(qint64 ID, TRational Quantity, Currency Price) override
    {
        Added << QStringLiteral("%1|%2|%3").arg(ID).arg(RationalAsString(Quantity)).arg(Price.toDouble());
    }
    QStringList Added;
};

namespace {

class goods_CardsForm : public goods
{
protected:
    void SetUp() override
    {
        goods::SetUp();
        UsePrivateProgramFolder();
        SetProcessFormatSettings(RussianFormatSettings());
        seed = SeedCards(db(), dm(), Today());
    }
    // Opens the browser's query and waits for its end.
    static void openAndWait(TCardsForm &f)
    {
        f.Open(0, 0);
        WaitProcessingEvents([&f] { return f.IsRunning(); });
    }
    static QString money(double v) { return QLocale(QLocale::Russian).toString(v, 'f', 2); }
    CardsSeedData seed;
};

} // namespace

TEST_F(goods_CardsForm, QueryTotalsAndRowActions)
{
    Exec(QStringLiteral("update cards set gtin = '04607777' where id = :c"), {seed.Lots[18].Card});
    TCardsForm f;
    f.EditFiltOstat->setCurrentIndex(0);
    openAndWait(f);
    ASSERT_TRUE(f.IsOpened());
    MemDataSet *ds = f.MainDS();
    EXPECT_EQ(ds->RecordCount(), seed.Rows);
    EXPECT_EQ(f.PageControl->currentWidget(), f.TabData);
    // The labels equal the sums of the rows (balance × price, four decimals each).
    Currency out, sup;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TRational q = RationalFromFloat(ds->FieldByName(QStringLiteral("BALANCE_DBL"))->AsFloat());
        const double qd = RationalToFloat(q);
        out = out + Currency::fromDouble(zvRoundTo(qd * ds->FieldByName(QStringLiteral("PRICE_OUT"))->AsCurrency().toDouble(), -4, rpDefault));
        sup = sup + Currency::fromDouble(zvRoundTo(qd * ds->FieldByName(QStringLiteral("PRICE_CARDS"))->AsCurrency().toDouble(), -4, rpDefault));
    }
    EXPECT_EQ(f.LabelSummOut->text(), money(out.toDouble()));
    EXPECT_EQ(f.LabelSummSup->text(), money(sup.toDouble()));

    // The processed mark: inserted, then removed, the row following only after the write.
    ASSERT_TRUE(ds->Locate(QStringLiteral("ID"), Variant(seed.Lots[8].Row)));
    f.ActionChecked->trigger();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from cards_checked where id = :c"), {seed.Lots[8].Card}).toInt(), 1);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID_CARDS_CHECKED"))->AsLargeInt(), seed.Lots[8].Card);
    f.ActionChecked->trigger();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from cards_checked where id = :c"), {seed.Lots[8].Card}).toInt(), 0);
    EXPECT_TRUE(ds->FieldByName(QStringLiteral("ID_CARDS_CHECKED"))->IsNull());

    // The block: a row without a block row gets ISENABLED 1, then 0; a declined question changes nothing.
    f.ActionBlock->setEnabled(true);
    FPort->PushAnswer(1);
    f.ActionBlock->trigger();
    EXPECT_EQ(Value(QStringLiteral("select isenabled from in_invoices_rows_block where id = :r"), {seed.Lots[8].Row}).toInt(), 1);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("BLOCKISENABLED"))->AsInteger(), 1);
    FPort->PushAnswer(2);
    f.ActionBlock->trigger();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("BLOCKISENABLED"))->AsInteger(), 1);
    FPort->PushAnswer(1);
    f.ActionBlock->trigger();
    EXPECT_EQ(Value(QStringLiteral("select isenabled from in_invoices_rows_block where id = :r"), {seed.Lots[8].Row}).toInt(), 0);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("BLOCKISENABLED"))->AsInteger(), 0);

    // A scanned GTIN or barcode finds its row; an unknown one is reported.
    f.BarcodeScanned(QStringLiteral("4600000000017"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsLargeInt(), seed.Lots[17].Row);
    f.BarcodeScanned(QStringLiteral("04607777"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsLargeInt(), seed.Lots[18].Row);
    FPort->Clear();
    f.BarcodeScanned(QStringLiteral("999"));
    EXPECT_EQ(Alerts(mtWarning), QStringList{QStringLiteral("Внимание|Штрихкод 999 не найден")});

    // "Фильтровать выделенные" with nothing selected: no rows, totals 0; then two selected rows.
    f.ActionFilterSelected->trigger();
    EXPECT_EQ(ds->RecordCount(), 0);
    EXPECT_EQ(f.LabelSummOut->text(), money(0));
    f.ActionFilterSelected->trigger();
    EXPECT_EQ(ds->RecordCount(), seed.Rows);
    for (int i : {12, 13}) {
        ASSERT_TRUE(ds->Locate(QStringLiteral("ID"), Variant(seed.Lots[i].Row)));
        f.ActionSelect->trigger();
    }
    f.ActionFilterSelected->trigger();
    EXPECT_EQ(ds->RecordCount(), 2);
    EXPECT_EQ(f.thSummary->GetRecordCount(), 2);
}

TEST_F(goods_CardsForm, StoppedQueryLeavesAnEmptyGridAndOpensAgain)
{
    TCardsForm f;
    f.EditFiltOstat->setCurrentIndex(1);
    QTimer::singleShot(0, &f, [&f] {
        if (auto *w = f.findChild<TMyWait *>())
            w->SetStopped(true);
    });
    openAndWait(f);
    EXPECT_FALSE(f.IsOpened());
    EXPECT_TRUE(f.ActionOpen->isEnabled());
    EXPECT_TRUE(f.EditOrder->isEnabled());
    openAndWait(f);
    EXPECT_TRUE(f.IsOpened());
    EXPECT_EQ(f.MainDS()->RecordCount(), seed.Rows - 1);
}

TEST_F(goods_CardsForm, WrongNumberIsReportedAndNothingRuns)
{
    TCardsForm f;
    f.EditNomerNakl->setText(QStringLiteral("12a"));
    f.Open(0, 0);
    EXPECT_FALSE(f.IsRunning());
    EXPECT_FALSE(f.IsOpened());
    EXPECT_EQ(Alerts(mtError), QStringList{QStringLiteral("Ошибка при генерации запроса по картотеке|") + CardsBadNumberText()});
    EXPECT_TRUE(f.EditNomerNakl->isEnabled());
}

TEST_F(goods_CardsForm, ChooseHandsQuantityAndPriceToAnOpenOutgoingWindow)
{
    TOutInvoiceForm out;
    out.show();
    TCardsForm f;
    f.EditFiltOstat->setCurrentIndex(0);
    openAndWait(f);
    ASSERT_TRUE(f.MainDS()->Locate(QStringLiteral("ID"), Variant(seed.Lots[3].Row)));
    // Hidden unless the opener enables it.
    f.ActionViborNakl->trigger();
    EXPECT_TRUE(out.Added.isEmpty());
    f.ActionViborNakl->setVisible(true);
    f.ActionViborNakl->setEnabled(true);
    TRational asked;
    f.AskQuantity = [&asked](TRational max, TRational &value, const QString &) {
        asked = max;
        value = MakeRational(3, 1);
        return true;
    };
    f.ActionViborNakl->trigger();
    EXPECT_EQ(RationalAsString(asked), QStringLiteral("13"));
    EXPECT_EQ(out.Added, QStringList{QStringLiteral("%1|3|83").arg(seed.Lots[3].Row)});
}

TEST_F(goods_CardsForm, WorkstationStorageIsFixed)
{
    GetAppIniFile()->SetUseOnlyCurrentStorage(true);
    GetAppIniFile()->SetCurrentStorage(seed.Storage[1]);
    {
        TCardsForm f;
        EXPECT_FALSE(f.EditStorage->isEnabled());
        EXPECT_FALSE(f.ListStorages->isEnabled());
        EXPECT_EQ(f.GetIDStorage(), seed.Storage[1]);
        f.EditFiltOstat->setCurrentIndex(0);
        openAndWait(f);
        EXPECT_EQ(f.MainDS()->RecordCount(), 14);
        f.NoSave = true;
    }
    GetAppIniFile()->SetUseOnlyCurrentStorage(false);
}

TEST_F(goods_CardsForm, SettingsAndLotView)
{
    GetAppIniFile()->WriteInteger(QStringLiteral("TCardsForm"), QStringLiteral("EditOrder"), -1);
    GetAppIniFile()->DeleteKey(QStringLiteral("TCardsForm"), QStringLiteral("EditFiltOstat"));
    {
        TCardsForm f;
        EXPECT_EQ(f.EditOrder->currentText(), QStringLiteral("Код"));
        EXPECT_EQ(f.EditFiltOstat->currentIndex(), 1);
        // The lot view before a query: empty; it follows the result once opened.
        f.ActionSeeKart->setChecked(true);
        TSeeKartForm *view = f.findChild<TSeeKartForm *>();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->ValueText(QStringLiteral("CODE_GOODS")), QString());
        openAndWait(f);
        ASSERT_TRUE(f.MainDS()->Locate(QStringLiteral("ID"), Variant(seed.Lots[4].Row)));
        EXPECT_EQ(view->ValueText(QStringLiteral("CODE_GOODS")), QStringLiteral("C004"));
        EXPECT_FALSE(view->ValueText(QStringLiteral("PRICE")).isEmpty());
        view->close();
        QApplication::processEvents();
        EXPECT_FALSE(f.ActionSeeKart->isChecked());
        f.CheckCalcMarks->setChecked(true);
        f.EditOrder->setCurrentIndex(3);
    }
    TCardsForm again;
    EXPECT_TRUE(again.CheckCalcMarks->isChecked());
    EXPECT_EQ(again.EditOrder->currentIndex(), 3);
    // With marks counted, the list shows the lot's marks a line each (not a memo placeholder).
    for (const char *mark : {"0104601234567890215ABC", "0104601234567890215DEF"})
        Exec(QStringLiteral("insert into in_invoices_marks (id_in_invoices_rows, barcode) values (:r, :b)"),
             {seed.Lots[4].Row, QString::fromLatin1(mark)});
    openAndWait(again);
    ASSERT_TRUE(again.MainDS()->Locate(QStringLiteral("ID"), Variant(seed.Lots[4].Row)));
    const QStringList marks = again.MainDS()->FieldByName(QStringLiteral("MARKS_LIST"))->DisplayText().split(QStringLiteral("\r\n"));
    EXPECT_EQ(QSet<QString>(marks.begin(), marks.end()),
              (QSet<QString>{QStringLiteral("0104601234567890215ABC"), QStringLiteral("0104601234567890215DEF")}));
    again.CheckCalcMarks->setChecked(false);
}

TEST_F(goods_CardsForm, PriceTagsFromTheRowsAskTheOptionsOncePerBuffer)
{
    TCardsForm f;
    f.EditFiltOstat->setCurrentIndex(0);
    openAndWait(f);
    // Choice 2 (rows with a balance) without prescription goods.
    OnModal<TPrintSetupKartForm>([](TPrintSetupKartForm *d) {
        EXPECT_TRUE(d->RadioSelected->isChecked());
        d->RadioBalance->setChecked(true);
        d->CheckOnlyNotRecepted->setChecked(true);
        d->BtnOK->click();
    });
    f.ActionCennik->trigger();
    ASSERT_TRUE(CennikBufferExists());
    TCennikBufferForm *buffer = GetCennikBufferForm();
    // 42 rows less lot 9 (sold out) and lot 11 (oversold) and the prescription goods 0, 7 and 14
    // (lots 0, 7, 14, 20, 27, 34 and lot 0's two other rows).
    EXPECT_EQ(buffer->Buffer().TaNN.RecordCount(), 42 - 2 - 8);
    EXPECT_TRUE(buffer->isVisible());
    // The buffer exists: the current row alone, no question.
    ASSERT_TRUE(f.MainDS()->Locate(QStringLiteral("ID"), Variant(seed.Lots[7].Row)));
    f.ActionCennik->trigger();
    EXPECT_EQ(buffer->Buffer().TaNN.RecordCount(), 42 - 2 - 8 + 1);
    // Price tags take the checked rows.
    buffer->Buffer().TaNN.First();
    buffer->Buffer().ToggleChecked();
    buffer->FillPrintData(QStringLiteral("Ценники"));
    EXPECT_EQ(buffer->CDSBC.RecordCount(), 42 - 2 - 8);
    // A click on the mark toggles it only when the mark's column was already current; a click on
    // another column, current or not, leaves it.
    {
        TzvDBGrid *g = buffer->Grid;
        buffer->Buffer().TaNN.First();
        Field *mark = buffer->Buffer().TaNN.FieldByName(QStringLiteral("ISCHECKED"));
        ASSERT_EQ(mark->AsInteger(), 0);
        g->SetSelectedIndex(1);
        const auto click = [g](int column) {
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, column)).center());
        };
        const struct
        {
            int column, markAfter;
        } clicks[] = {{0, 0}, {0, 1}, {0, 0}, {2, 0}, {2, 0}, {0, 0}, {0, 1}};
        for (const auto &c : clicks) {
            click(c.column);
            EXPECT_EQ(mark->AsInteger(), c.markAfter) << "column " << c.column;
        }
    }
    // Closed and filled again: the options are asked again (cancelled: nothing added).
    buffer->close();
    QApplication::processEvents();
    EXPECT_FALSE(CennikBufferExists());
    bool asked = false;
    OnModal<TPrintSetupKartForm>([&asked](TPrintSetupKartForm *d) {
        asked = true;
        d->BtnCancel->click();
    });
    f.ActionCennik->trigger();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(CennikBufferExists());
}

namespace {

// The print manager as the list print meets it: it reads the variables and the totals object while
// the print runs, then cancels.
class CardsListPrintDialog : public IPrintManagerDialog
{
public:
    explicit CardsListPrintDialog(TRepoManager &m) : M(m) {}
    int ShowModal(TPrintManagerState &) override
    {
        Group = M.GroupName;
        const StringList &vars = M.VarList();
        for (int i = 0; i < vars.Count(); ++i)
            if (auto v = std::dynamic_pointer_cast<TVarListObject>(vars.Objects(i)))
                Vars.insert(vars.Names(i).toUpper(), v->Value);
        if (auto *s = reinterpret_cast<TSummary *>(quintptr(Vars.value(QStringLiteral("VARSUMMARY")).toInt64()))) {
            Summary = s;
            Out = s->GetSummaryOut();
            Sup = s->GetSummarySup();
            Owner = s->parent();
        }
        return rmCancel;
    }
    TRepoManager &M;
    static inline QString Group;
    static inline QMap<QString, Variant> Vars;
    static inline TSummary *Summary = nullptr;
    static inline QObject *Owner = nullptr;
    static inline Currency Out, Sup;
};

} // namespace

TEST_F(goods_CardsForm, ListPrintHandsTheLayoutsACopyOfTheTotals)
{
    SetPrintManagerDialogFactory([](TRepoManager &m) { return std::make_unique<CardsListPrintDialog>(m); });
    TCardsForm f;
    f.EditFiltOstat->setCurrentIndex(0);
    openAndWait(f);
    ASSERT_TRUE(f.IsOpened());
    ASSERT_NE(f.thSummary->GetSummaryOut(), Currency());
    f.ActionPrintList->trigger();
    SetPrintManagerDialogFactory(nullptr);
    EXPECT_EQ(CardsListPrintDialog::Group, QStringLiteral("Картотека"));
    ASSERT_NE(CardsListPrintDialog::Summary, nullptr);
    EXPECT_NE(CardsListPrintDialog::Summary, f.thSummary);
    EXPECT_NE(CardsListPrintDialog::Owner, nullptr);
    EXPECT_EQ(CardsListPrintDialog::Out, f.thSummary->GetSummaryOut());
    EXPECT_EQ(CardsListPrintDialog::Sup, f.thSummary->GetSummarySup());
    EXPECT_TRUE(CardsListPrintDialog::Vars.contains(QStringLiteral("VARGOODSNAME")));
    // the shipped list layout prints only fields of the printed rows
    EXPECT_EQ(ShippedLayoutFields::MissingFields(QStringLiteral("Картотека[Основной]"), *f.MainDS()).join(u", ").toStdString(), "");
}

TEST_F(goods_CardsForm, CheckTreesKeepTheirColumnWidths)
{
    // Widths are kept per tree class: both storage trees share theirs, both supplier trees theirs.
    int parentOrgs = 0;
    {
        TCardsForm f;
        ASSERT_GT(f.ListStorages->header()->count(), 0);
        parentOrgs = f.ListParentOrgs->header()->sectionSize(0);
        for (CheckTreeView *t : {f.ListStorages, f.ListStoragesFirst})
            t->header()->resizeSection(0, 177);
        for (CheckTreeView *t : {f.ListOrgsFirst, f.ListOrgsLast})
            t->header()->resizeSection(0, parentOrgs + 43);
    }
    TCardsForm again;
    EXPECT_EQ(again.ListStorages->header()->sectionSize(0), 177);
    EXPECT_EQ(again.ListStoragesFirst->header()->sectionSize(0), 177);
    EXPECT_EQ(again.ListOrgsFirst->header()->sectionSize(0), parentOrgs + 43);
    EXPECT_EQ(again.ListOrgsLast->header()->sectionSize(0), parentOrgs + 43);
    EXPECT_EQ(again.ListParentOrgs->header()->sectionSize(0), parentOrgs);
    again.NoSave = true;
}

TEST_F(goods_CardsForm, PrintOptionsDialog)
{
    // NoSelection with the third choice as default: the first is chosen, the third disabled.
    OnModal<TPrintSetupKartForm>([](TPrintSetupKartForm *d) {
        EXPECT_TRUE(d->RadioAll->isChecked());
        EXPECT_FALSE(d->RadioSelected->isEnabled());
        d->CheckOnlyNotRecepted->setChecked(true);
        d->BtnCancel->click();
    });
    const TPrintKartOptions cancelled = AskPrintKartOptions(true, true, 3);
    EXPECT_EQ(cancelled.Choice, 0);
    EXPECT_FALSE(cancelled.OnlyNotRecepted);
    // Cancel still stored the box, for price tags only.
    EXPECT_TRUE(GetAppIniFile()->ReadBool(QStringLiteral("TPrintSetupKartForm"), QStringLiteral("cennikreceptedonly"), false));
    EXPECT_FALSE(GetAppIniFile()->ReadBool(QStringLiteral("TPrintSetupKartForm"), QStringLiteral("kartreceptonly"), false));
    OnModal<TPrintSetupKartForm>([](TPrintSetupKartForm *d) {
        EXPECT_TRUE(d->CheckOnlyNotRecepted->isChecked());
        d->RadioBalance->setChecked(true);
        d->BtnOK->click();
    });
    const TPrintKartOptions chosen = AskPrintKartOptions(true, false, 1);
    EXPECT_EQ(chosen.Choice, 2);
    EXPECT_TRUE(chosen.OnlyNotRecepted);
    GetAppIniFile()->WriteBool(QStringLiteral("TPrintSetupKartForm"), QStringLiteral("cennikreceptedonly"), false);
}

TEST_F(goods_CardsForm, QuantityDialogRefusesMoreThanTheMaximum)
{
    TGetQuantityForm d;
    d.SetMaxValue(MakeRational(5, 1));
    d.SetValue(MakeRational(5, 1));
    EXPECT_TRUE(d.ValueValid());
    for (const char *bad : {"6", "0", "abc", "-1"}) {
        d.EditQuantity->setText(QString::fromLatin1(bad));
        EXPECT_FALSE(d.ValueValid()) << bad;
    }
    d.EditQuantity->setText(QStringLiteral("2 1/2"));
    EXPECT_TRUE(d.ValueValid());
    EXPECT_EQ(RationalAsString(d.Value()), QStringLiteral("2 (1/2)"));
}

TEST_F(goods_CardsForm, GoodsSetEditorStoresSets)
{
    TNNVariantsForm f;
    EXPECT_EQ(f.EditNNVariants->count(), 1);
    f.AddGoods(seed.Goods[3]);
    FPort->PushAnswer(UiAnswer{1, 0, 0, QStringLiteral("Мой набор")});
    f.BtnSaveNNVars->click();
    EXPECT_EQ(f.EditNNVariants->count(), 2);
    EXPECT_EQ(f.EditNNVariants->currentText(), QStringLiteral("Мой набор"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from goods_collect_rows")).toInt(), 1);
    // A new set of a used name is refused.
    FPort->Clear();
    FPort->PushAnswer(UiAnswer{1, 0, 0, QStringLiteral("Мой набор")});
    f.BtnNewNNVars->click();
    EXPECT_EQ(Alerts(mtError), QStringList{QStringLiteral("Ошибка|Такой вариант уже существует")});
    // Restore drops unsaved rows; another editor lists the set and loads its rows.
    f.NClearClick();
    f.BtnRestoreNNVars->click();
    EXPECT_EQ(f.CDS()->RecordCount(), 1);
    TNNVariantsForm other;
    ASSERT_EQ(other.EditNNVariants->count(), 2);
    other.EditNNVariants->setCurrentIndex(1);
    EXPECT_EQ(other.CDS()->RecordCount(), 1);
    EXPECT_EQ(other.CDS()->FieldByName(QStringLiteral("NAME_CURRENT"))->AsString(), QStringLiteral("ТОВАР 03"));
    other.BtnDelNNVars->click();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from goods_collect")).toInt(), 0);
    EXPECT_EQ(other.EditNNVariants->count(), 1);
}

namespace {

// The goods book as a person uses it from the set editor: it finds the wanted item and takes it.
class PickGoodsHost : public TRefDialogHostQt
{
public:
    qint64 Wanted = 0;
    int Shown = 0;
    bool ShowModal(QObject *Form) override
    {
        auto *f = qobject_cast<Tp2RefForm *>(Form);
        if (!f)
            return false;
        ++Shown;
        f->ActionRefreshExecute();
        if (!f->Table->Locate(QStringLiteral("ID"), Variant(Wanted)))
            return false;
        f->ActionSelectExecute();
        return true;
    }
};

} // namespace

TEST_F(goods_CardsForm, GoodsSetEllipsisPutsThePickedGoodsIntoTheRow)
{
    RegisterGoodsBooks();
    auto pick = std::make_shared<PickGoodsHost>();
    std::shared_ptr<IRefDialogHost> saved = SetRefDialogHost(pick);
    TNNVariantsForm f;
    f.show();
    MemDataSet *rows = f.CDS();
    rows->Append();
    rows->FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("a1%"));
    rows->Post();
    // The ellipsis of the code column picks nothing; those of the goods ID and the book's name do.
    const struct
    {
        const char *column;
        int goods;
        bool asked;
    } cases[] = {{"CODE", 2, false}, {"ID_GOODS", 5, true}, {"NAME_CURRENT", 3, true}};
    qint64 expected = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        for (int i = 0; i < f.Grid->Columns().Count(); ++i)
            if (f.Grid->Columns()[i]->FieldName().compare(QString::fromLatin1(c.column), Qt::CaseInsensitive) == 0)
                f.Grid->SetSelectedIndex(i);
        ASSERT_EQ(f.Grid->SelectedField()->FieldName().toUpper(), QString::fromLatin1(c.column));
        pick->Wanted = seed.Goods[c.goods];
        const int before = pick->Shown;
        f.GridEditButtonClick();
        EXPECT_EQ(pick->Shown - before, c.asked ? 1 : 0);
        if (c.asked)
            expected = seed.Goods[c.goods];
        EXPECT_EQ(rows->RecordCount(), 1);
        if (expected) {
            EXPECT_EQ(rows->FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt(), expected);
            EXPECT_TRUE(rows->FieldByName(QStringLiteral("CODE"))->IsNull());
            EXPECT_EQ(rows->FieldByName(QStringLiteral("NAME_CURRENT"))->AsString(),
                      Value(QStringLiteral("select name from goods where id = :g"), {expected}).toString());
        } else {
            EXPECT_EQ(rows->FieldByName(QStringLiteral("CODE"))->AsString(), QStringLiteral("A1%"));
        }
    }
    SetRefDialogHost(saved);
}

TEST_F(goods_CardsForm, Screenshot)
{
    // Two kinds of rejected-series colour, as the workstation's settings would give them.
    TBadSeriesPort port = BadSeriesPort();
    TBadSeriesPort colours = port;
    colours.Colors = [](int) {
        TBadSeriesTypeColors c;
        c.HasFontColor = c.HasBackColor = true;
        c.FontColor = 0x000000C0;
        c.BackColor = 0x00C0E0FF;
        return c;
    };
    SetBadSeriesPort(colours);
    // The key columns of vital goods in blue on a light ground (the stored default paints both blue).
    const quint32 vitalBG = GetAppIniFile()->ColorIsliveNeedbg();
    GetAppIniFile()->SetColorIsliveNeedbg(0x00FFF0E0);
    {
        TCardsForm f;
        f.Today = [] { return Today(); };
        f.EditFiltOstat->setCurrentIndex(0);
        openAndWait(f);
        ASSERT_EQ(f.MainDS()->RecordCount(), seed.Rows);
        f.resize(1600, 900);
        f.show();
        for (int i : {12, 13})
            if (f.MainDS()->Locate(QStringLiteral("ID"), Variant(seed.Lots[i].Row)))
                f.SelectRow();
        f.MainDS()->First();
        QApplication::processEvents();
        const QString dir = qEnvironmentVariableIsSet("VEX_SHOTS") ? qEnvironmentVariable("VEX_SHOTS")
                                                                     : vex::test::BinaryDir() + QStringLiteral("/screenshots");
        QDir().mkpath(dir);
        EXPECT_TRUE(f.grab().save(dir + QStringLiteral("/cards_browser.png")));
    }
    SetBadSeriesPort(port);
    GetAppIniFile()->SetColorIsliveNeedbg(vitalBG);
}

// "Разместить в отчете…": shown with the register's two hooks; the rows the answer names (all,
// then the current one) go into the register with the lot's goods, storage, supplier and
// producer, the received quantity and the kept comment and date.
TEST_F(goods_CardsForm, BadSeriesReportPlacementPassesTheChosenRows)
{
    const TBadSeriesPort saved = BadSeriesPort();
    QList<TBadSeriesReportRow> placed;
    int scope = 3;
    TBadSeriesPort port;
    port.AskReportParams = [&scope](TBadSeriesReportParams &p) {
        p.Scope = scope;
        p.Comment = QStringLiteral("Изъято");
        p.Date = 45306;
        return true;
    };
    port.AddToReport = [&placed](const TBadSeriesReportRow &r) { placed << r; };
    SetBadSeriesPort(port);
    {
        TCardsForm f;
        EXPECT_TRUE(f.ActionBadSeriesReport->isVisible());
        f.EditFiltOstat->setCurrentIndex(0);
        openAndWait(f);
        MemDataSet *ds = f.MainDS();
        ASSERT_GT(ds->RecordCount(), 2);
        f.ActionBadSeriesReport->trigger();
        ASSERT_EQ(placed.size(), ds->RecordCount());
        ds->First();
        EXPECT_EQ(placed[0].IDGoods, ds->FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt());
        EXPECT_EQ(placed[0].IDStorage, ds->FieldByName(QStringLiteral("ID_STORAGE_II"))->AsLargeInt());
        EXPECT_EQ(placed[0].QuantityNum, ds->FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt());
        EXPECT_EQ(placed[0].Comment, QStringLiteral("Изъято"));
        EXPECT_EQ(placed[0].DateDoc, 45306);

        placed.clear();
        scope = 1;
        ds->SetRecNo(2);
        const qint64 goods = ds->FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
        f.ActionBadSeriesReport->trigger();
        ASSERT_EQ(placed.size(), 1);
        EXPECT_EQ(placed[0].IDGoods, goods);
    }
    SetBadSeriesPort(saved);
}

#include "CardsFormTest.moc"
