// A keyboard-wedge scanner on a workstation whose data folder is new, as a pharmacy works: its
// keystrokes typed into the focused grid of the incoming invoice, each code then Enter. Codes
// kept on the goods cards (and elsewhere the cash desk finds them) become rows; a code found
// nowhere says so; a scanner left "Не выбрано" is announced once.
#include "InInvoiceWindowFixture.h"

#include "AppIniFile.h"
#include "DeviceService.h"
#include "EventLoopWait.h"
#include "GridTyping.h"
#include "InvoiceCellEditor.h"
#include "KbScanerFilter.h"
#include "ScannerTyping.h"
#include "zvBarCodeScaner.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"

#include <QAction>
#include <QApplication>

namespace {

TzvDBGrid *scanGridOf(QWidget *form) { return form->findChild<TzvDBGrid *>(QStringLiteral("Grid")); }

} // namespace

class incoming_ScannerKeys : public InInvoiceWindowTest
{
protected:
    void SetUp() override
    {
        InInvoiceWindowTest::SetUp();
        // As the program starts: the key filter of the keyboard recogniser.
        InstallKbScanerFilter();
        ForgetScanLikeHintShown();
    }
    TInInvoiceForm *NewInvoice()
    {
        GetAppIniFile()->SetCurrentStorage(S1);
        TInInvoiceForm *form = NewForm();
        form->findChild<QAction *>(QStringLiteral("ActionNew"))->trigger();
        EXPECT_TRUE(form->IsOpened());
        GetElement(form->findChild<TzvComboEdit *>(QStringLiteral("EditOrg")), true)->SetIDInt(P1);
        GetElement(form->findChild<TzvComboEdit *>(QStringLiteral("EditDocReason")), true)->SetIDInt(R01);
        // Characters that do reach a cell (a person's typing) open its prompt: cancelled here.
        form->CellEditor()->Prompt = [this](const celledit::TCellPlan &plan, TCellPromptResult &res) {
            Prompts << plan.Column;
            if (Quantity.isEmpty())
                return false;
            res.Text = Quantity;
            res.LastKey = 13;
            return true;
        };
        // The grid has the focus, as after a click into it.
        FMain->activateWindow();
        TzvDBGrid *grid = scanGridOf(form);
        grid->setFocus();
        EXPECT_TRUE(WaitUntil([grid] { return QApplication::focusWidget() == grid; }, 5000));
        return form;
    }
    QStringList Prompts;
    QString Quantity;
};

TEST_F(incoming_ScannerKeys, ThreeScansIntoTheGridOfANewDataFolderAddRows)
{
    // The new data folder's first value: a keyboard wedge ending its codes with CR, active.
    EXPECT_EQ(GetAppIniFile()->BarCodeScanerType(), TScanerType::stKeyboard);
    EXPECT_EQ(GetAppIniFile()->BarCodeTrailerStr(), QStringLiteral("\r"));
    ASSERT_TRUE(FDM->Devices().BarCodeScaner()->Active());
    // Codes typed only on the goods cards; a third goods whose code is a lot's barcode only,
    // where the cash desk finds it too.
    Exec("update goods set barcode = '4607001000044' where id = :g", {G1});
    Exec("update goods set barcode = '4607001000051' where id = :g", {G2});
    const qint64 g3 = Id("insert into goods (code, name, nds) values ('G3', 'Товар 3', 10) returning id");
    Exec("update cards set barcode = '4607001000068' where id = :c", {Lot(g3)});

    TInInvoiceForm *form = NewInvoice();
    TzvDBGrid *grid = scanGridOf(form);
    InInvoiceDocument &doc = form->Document();
    const struct
    {
        const char *Code;
        qint64 Goods;
    } scans[] = {{"4607001000044", G1}, {"4607001000051", G2}, {"4607001000068", g3}};
    int n = 0;
    for (const auto &s : scans) {
        SCOPED_TRACE(s.Code);
        if (n++ > 0) // the next row, as the user goes down past the last one
            gridtyping::SendKey(grid, Qt::Key_Down);
        scannertyping::Scan(grid, QString::fromLatin1(s.Code));
        EXPECT_EQ(doc.TaThis.RecordCount(), n);
        EXPECT_EQ(doc.TaThis.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt(), s.Goods);
        EXPECT_EQ(doc.TaThis.FieldByName(QStringLiteral("BarCode"))->AsString(), QString::fromLatin1(s.Code));
        // The quantity's cell is chosen: the pharmacist types the packs counted.
        EXPECT_EQ(grid->SelectedField()->FieldName(), QStringLiteral("QUANTITY_STRING"));
        Quantity = QString::number(n + 1);
        // A person's key: the recogniser holds it until the scanner's time-out, then the cell
        // gets it.
        gridtyping::SendKey(grid, Quantity.at(0).unicode(), Quantity);
        EXPECT_TRUE(WaitUntil([&] { return doc.TaThis.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt() == n + 1; }, 5000));
    }
    EXPECT_TRUE(Alerts(mtWarning).isEmpty()) << Alerts(mtWarning).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Prompts, QStringList(3, QStringLiteral("QUANTITY_STRING"))) << "no scanned character reached a cell";

    // A code found nowhere says so; no row is added for it.
    gridtyping::SendKey(grid, Qt::Key_Down);
    scannertyping::Scan(grid, QStringLiteral("4607009999990"));
    EXPECT_EQ(Alerts(mtWarning).value(0), QStringLiteral("Внимание|Штрихкод не найден в справочнике товаров и реестре цен"));
    form->findChild<QAction *>(QStringLiteral("ActionSave"))->trigger();
    ASSERT_NE(doc.ActiveID(), 0) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Value("select list(id_goods || ':' || quantity, ' ') from (select id_goods, quantity from in_invoices_rows "
                    "where id_in_invoices = :i order by id)",
                    {doc.ActiveID()})
                  .toString(),
              QStringLiteral("%1:2 %2:3 %3:4").arg(G1).arg(G2).arg(g3));
    form->Document().NoDialog = true;
    form->close();
}

TEST_F(incoming_ScannerKeys, AScannerLeftUnsetIsAnnouncedOnceAtTheFirstScanLikeInput)
{
    // A data folder that existed keeps its "Не выбрано": the scanner is off.
    GetAppIniFile()->SetBarCodeScanerType(TScanerType::stNone);
    FDM->Devices().Checkscanerparams();
    ASSERT_FALSE(FDM->Devices().BarCodeScaner()->Active());
    Exec("update goods set barcode = '4607001000044' where id = :g", {G1});
    TInInvoiceForm *form = NewInvoice();
    TzvDBGrid *grid = scanGridOf(form);
    const QString hint = QStringLiteral("Внимание|Сканер не настроен: Администратор → Установки → Автоматизация → Штрихкоды → "
                                        "Оборудование");
    // A person's typing is no scan: a few characters and Enter.
    scannertyping::Scan(grid, QStringLiteral("12"));
    EXPECT_FALSE(Alerts(mtWarning).contains(hint));
    scannertyping::Scan(grid, QStringLiteral("4607001000044"));
    EXPECT_EQ(Alerts(mtWarning).count(hint), 1);
    scannertyping::Scan(grid, QStringLiteral("4607001000044"));
    EXPECT_EQ(Alerts(mtWarning).count(hint), 1) << "once a session";
    form->Document().NoDialog = true;
    form->close();
    GetAppIniFile()->SetBarCodeScanerType(TScanerType::stKeyboard);
}

// The workstation set to "Клавиатурный" by hand, its suffix left empty: the scanner's own Enter
// ends the code, which the goods card holds, instead of becoming part of it.
TEST_F(incoming_ScannerKeys, AKeyboardScannerWithoutSuffixFindsTheGoodsCardsCode)
{
    GetAppIniFile()->SetBarCodeTrailer(-1, -1, -1);
    FDM->Devices().Checkscanerparams();
    ASSERT_TRUE(FDM->Devices().BarCodeScaner()->Active());
    Exec("update goods set barcode = '4607001000044' where id = :g", {G1});
    TInInvoiceForm *form = NewInvoice();
    scannertyping::Scan(scanGridOf(form), QStringLiteral("4607001000044"));
    EXPECT_TRUE(Alerts(mtWarning).isEmpty()) << Alerts(mtWarning).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(form->Document().TaThis.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt(), G1);
    form->Document().NoDialog = true;
    form->close();
    GetAppIniFile()->SetBarCodeTrailer(13, -1, -1);
}
