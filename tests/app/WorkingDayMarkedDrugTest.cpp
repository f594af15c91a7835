#include "WorkingDay.h"

using namespace Qt::StringLiterals;
using namespace workingday;

namespace {

// A drug pack's DataMatrix: GTIN, serial, key and crypto tail, with its group separators.
const QString kNurofenGtin = u"04607001234579"_s;
QString nurofenSerial(int pack) { return u"NRF%1"_s.arg(pack, 10, 10, QLatin1Char('0')); }
QString nurofenPack(int pack)
{
    const QString gs = QString(QChar(29));
    return u"01"_s + kNurofenGtin + u"21"_s + nurofenSerial(pack) + gs + u"91EE06"_s + gs + u"92"_s
           + u"dGVzdCBjcnlwdG8gdGFpbCBvZiBmb3J0eS1mb3VyIGNoYXJzIQ"_s.left(43) + QString::number(pack);
}

// How the scanner sends the group separator of a code.
enum class Separator { Character29, CtrlBracketWithText, CtrlBracketEmpty, Mixed, None };

// A code typed by the keyboard-wedge scanner into the focused widget, key by key, then Enter.
void scanKeys(QWidget *fallback, const QString &code, Separator gs)
{
    int separators = 0;
    for (const QChar c : code) {
        if (c.unicode() != 29) {
            scannertyping::Press(fallback, scannertyping::KeyOf(c), QString(c));
            continue;
        }
        const Separator how = gs == Separator::Mixed ? (separators++ == 0 ? Separator::CtrlBracketWithText : Separator::CtrlBracketEmpty) : gs;
        switch (how) {
        case Separator::Character29:
            scannertyping::Press(fallback, Qt::Key_unknown, QString(c));
            break;
        case Separator::CtrlBracketWithText:
            scannertyping::Press(fallback, Qt::Key_BracketRight, QString(c), Qt::ControlModifier);
            break;
        case Separator::CtrlBracketEmpty:
            scannertyping::Press(fallback, Qt::Key_BracketRight, QString(), Qt::ControlModifier);
            break;
        default:
            break; // the scanner drops it
        }
    }
    scannertyping::Press(fallback, Qt::Key_Return, u"\r"_s);
    settle();
}

// Typed by a person: a key, then a pause longer than the scanner's time-out, so that its
// recogniser hands the key on.
void typeSlowly(QWidget *to, const QString &text)
{
    for (const QChar c : text) {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : to;
        scannertyping::Press(target, scannertyping::KeyOf(c), QString(c));
        WaitUntil([] { return false; }, 130);
    }
}

} // namespace

// A marked drug through the week, by its DataMatrix as scanners send it, on a database made by
// "vexctl db create" with one pharmacy: an incoming invoice whose three packs' codes are
// scanned into the row's marks list (the group separator as the character 29, as Ctrl+] with
// and without its text, and dropped), a fourth scan behind the "]d2" prefix the scanner's
// settings name (the same pack: refused as such); saved. At the cash desk one pack by its
// DataMatrix alone and one after its EAN-13, "ЧЕК"; a sold pack scanned on the next receipt is
// refused in Russian; a discount "-10" typed into "Наценки/скидки" and that receipt saved at
// 90 %. isql-fb reads the receipt's two SGTINs, the lot's balance 1 and the discounted price.
TEST_F(app_WorkingDay, AMarkedDrugIsReceivedAndSoldByItsDataMatrix)
{
    qint64 storage = 0, plainLot = 0;
    {
        auto seedDb = testdb::Attach(db);
        LotsSeed seed(seedDb.get());
        storage = seed.Org(u"Аптека №1"_s, true);
        seed.Exec(u"update orgs set is_in_orgs = 1 where id = :o"_s, {seed.Org(u"Фармоптторг"_s, false)});
        const qint64 nurofen = seed.Goods(kMarked.Name);
        seed.Exec(u"update goods set barcode = :b, nds = 10 where id = :g"_s, {kMarked.Barcode, nurofen});
        const qint64 paracetamol = seed.Goods(kGoods[0].Name);
        seed.Exec(u"update goods set barcode = :b, nds = 10 where id = :g"_s, {kGoods[0].Barcode, paracetamol});
        const qint64 reason =
            uib::UIBQueryValueDB(u"select id from doc_reasons where name = 'Поступление от поставщика'"_s, {}, seedDb.get()).toInt64();
        const qint64 invoice = seed.Invoice(storage, dt::Now() - 5);
        seed.Exec(u"update in_invoices set date_shipping = date_doc, id_doc_reasons = :r where id = :i"_s, {reason, invoice});
        plainLot = seed.NewLot(invoice, paracetamol, 10, 1, 40, u"ПА0125"_s, kGoods[0].Barcode, 25).Row;
    }
    qint64 sale = 0, discounted = 0, markedLot = 0;
    runProgram([&](TMainVexlagerForm *main) {
        ASSERT_TRUE(DM()->Stock().SetGoodsBalances(0, false));
        // The workstation as its settings pages store it: this pharmacy, a keyboard-wedge
        // scanner ending its codes with CR.
        GetAppIniFile()->SetCurrentStorage(storage);
        GetAppIniFile()->SetBarCodeScanerType(TScanerType::stKeyboard);
        GetAppIniFile()->SetBarCodeHeader(-1, -1, -1);
        GetAppIniFile()->SetBarCodeTrailer(13, -1, -1);
        DM()->Devices().Checkscanerparams();
        port->Clear();

        // 1. The delivery: a new incoming invoice, the drug's row from the goods book.
        mainAction(main, "ActionInInvoice")->trigger();
        TInInvoiceForm *in = openWindows<TInInvoiceForm>(main).first();
        in->parentWidget()->showMaximized();
        action(in, "ActionNew")->trigger();
        ASSERT_TRUE(in->IsOpened()) << errors().toStdString();
        pickByKey(child(in, "EditOrg"), u"Фармоптторг"_s);
        pickByKey(child(in, "EditDocReason"), u"Поступление от поставщика"_s);
        auto *inGrid = child<TzvDBGrid>(in, "Grid");
        in->CellEditor()->Prompt = [](const celledit::TCellPlan &, TCellPromptResult &res) {
            res.Text = u"3"_s;
            res.LastKey = 13;
            return true;
        };
        action(in, "ActionSpTovar")->trigger();
        {
            tP2RefGoodsForm *book = openWindows<tP2RefGoodsForm>(main).first();
            book->Table->FetchAll();
            ASSERT_TRUE(book->Table->Locate(u"NAME"_s, Variant(kMarked.Name)));
            action(book, "ActionOk")->trigger();
            action(book, "ActionReturn")->trigger();
            settle();
        }
        for (tP2RefGoodsForm *open : openWindows<tP2RefGoodsForm>(main))
            open->parentWidget()->close();
        main->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(in->parentWidget()));
        settle();
        const struct
        {
            const char *Field, *Text;
        } cells[] = {{"SERIA", "НР0401"}, {"SHELF_LIFE", "01.03.2029"}, {"QUANTITY_STRING", "3"}, {"PRICE", "120"}, {"PRICE_OUT", "180"}};
        for (const auto &c : cells) {
            SCOPED_TRACE(c.Field);
            inGrid->setFocus();
            inGrid->SetSelectedIndex(ColumnOf(inGrid, QString::fromLatin1(c.Field)));
            typeSlowly(inGrid, QString::fromUtf8(c.Text));
            if (gridtyping::CellEditor(inGrid))
                typeSlowly(inGrid, u"\r"_s);
            settle();
        }
        for (const char *f : {"ID_GOODS", "SERIA", "SHELF_LIFE", "QUANTITY", "PRICE", "PRICE_OUT"})
        ASSERT_EQ(in->Document().TaThis.FieldByName(u"QUANTITY"_s)->AsLargeInt(), 3) << errors().toStdString();

        // 2. "Марки": the row's marks list; its packs scanned into it as the scanner types.
        action(in, "ActionMarks")->trigger();
        settle();
        auto *marks = in->findChild<TEditMarksListForm *>();
        ASSERT_NE(marks, nullptr) << errors().toStdString();
        marks->show();
        marks->activateWindow();
        marks->Grid1->setFocus();
        settle();
        // On a display server the window takes the keyboard some time after it is shown: the
        // scanner types only into a list that has it.
        EXPECT_TRUE(WaitUntil([&] { return QGuiApplication::platformName() == u"offscreen"_s || QApplication::focusWidget() == marks->Grid1; }, 10000));
        scanKeys(marks->Grid1, nurofenPack(1), Separator::Character29);
        scanKeys(marks->Grid1, nurofenPack(2), Separator::Mixed);
        scanKeys(marks->Grid1, nurofenPack(3), Separator::None);
        EXPECT_EQ(marks->Editor().MarksCount(), 3) << errors().toStdString();
        QStringList sgtins;
        for (marks->Editor().CDS.First(); !marks->Editor().CDS.Eof(); marks->Editor().CDS.Next())
            sgtins << marks->Editor().CDS.FieldByName(u"SGTIN"_s)->AsString();
        EXPECT_EQ(sgtins, (QStringList{kNurofenGtin + nurofenSerial(1), kNurofenGtin + nurofenSerial(2),
                                       kNurofenGtin + nurofenSerial(3)}));
        // Nothing asked: the codes' GTIN is the goods card's.
        EXPECT_TRUE(port->Records(UiRecord::Confirm).isEmpty()) << port->Records(UiRecord::Confirm).first().Text.toStdString();
        // The scanner set to send "]d2" first, as its settings page stores the prefix: a fourth
        // scan, the third pack behind it, asks about the units and is then known as that pack.
        GetAppIniFile()->SetBarCodeHeader(']', 'd', '2');
        DM()->Devices().Checkscanerparams();
        marks->activateWindow();
        marks->Grid1->setFocus();
        settle();
        port->PushAnswer(1); // "Количество марок будет превышать количество единиц товара"
        scanKeys(marks->Grid1, u"]d2"_s + nurofenPack(3), Separator::None);
        EXPECT_EQ(port->Records(UiRecord::Confirm).size(), 1);
        EXPECT_EQ(marks->Editor().MarksCount(), 3);
        EXPECT_TRUE(alerts(mtWarning).join(u'\n').contains(u"Данный SGTIN уже внесён в текущий список!"_s)) << errors().toStdString();
        GetAppIniFile()->SetBarCodeHeader(-1, -1, -1);
        DM()->Devices().Checkscanerparams();
        marks->BtnSave->click();
        settle();
        main->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(in->parentWidget()));
        action(in, "ActionSave")->trigger();
        settle();
        const qint64 received = in->Document().ActiveID();
        ASSERT_NE(received, 0) << errors().toStdString();
        markedLot = value(u"select min(id) from in_invoices_rows where id_in_invoices = :i"_s, {received}).toInt64();
        EXPECT_EQ(value(u"select count(*) from in_invoices_marks where id_in_invoices_rows = :r"_s, {markedLot}).toInt(), 3);
        in->parentWidget()->close();
        settle();

        // 3. The cash desk: one pack by its DataMatrix alone, one after its EAN-13; "ЧЕК".
        TCashForm *cash = openCash(main);
        ASSERT_NE(cash, nullptr);
        ASSERT_TRUE(cash->Desk().Receipt().ReceiptOpen()) << errors().toStdString();
        port->Clear();
        cash->Grid()->setFocus();
        scanKeys(cash->Grid(), nurofenPack(1), Separator::Character29);
        scanKeys(cash->Grid(), kMarked.Barcode, Separator::None);
        scanKeys(cash->Grid(), nurofenPack(2), Separator::None);
        cash->Desk().Receipt().Table().CheckBrowseMode();
        EXPECT_EQ(cash->Desk().Receipt().Table().RecordCount(), 2) << errors().toStdString();
        EXPECT_TRUE(alerts(mtError).isEmpty()) << errors().toStdString();
        auto *sum = child<QLineEdit>(cash, "CurrencySum");
        sum->setFocus();
        typeSlowly(sum, u"1000"_s);
        const qint64 before = value(u"select coalesce(max(id), 0) from out_invoices"_s).toInt64();
        action(cash, "ActionNew")->trigger();
        settle();
        sale = value(u"select coalesce(max(id), 0) from out_invoices"_s).toInt64();
        ASSERT_GT(sale, before) << errors().toStdString();

        // 4. A sold pack on the next receipt: refused, naming the goods.
        port->Clear();
        cash->Grid()->setFocus();
        scanKeys(cash->Grid(), nurofenPack(1), Separator::Mixed);
        cash->Desk().Receipt().Table().CheckBrowseMode();
        EXPECT_EQ(cash->Desk().Receipt().Table().RecordCount(), 0);
        EXPECT_TRUE(alerts(mtWarning).join(u'\n').contains(u"Марка уже продавалась! Отгрузка невозможна.\rТовар: "_s + kMarked.Name))
            << errors().toStdString();

        // 5. A discount typed as the cashier types it: "-10" in "Наценки/скидки".
        scanKeys(cash->Grid(), kGoods[0].Barcode, Separator::None);
        cash->Desk().Receipt().Table().CheckBrowseMode();
        ASSERT_EQ(cash->Desk().Receipt().Table().RecordCount(), 1) << errors().toStdString();
        OnModal<TNaklNacRosnForm>([&](TNaklNacRosnForm *box) {
            box->EditNacen->setFocus();
            box->EditNacen->selectAll();
            typeSlowly(box->EditNacen, u"-10"_s);
            EXPECT_EQ(box->EditNacen->text(), u"-10"_s);
            box->BitBtnOk->click();
        });
        action(cash, "ActionNacenka")->trigger();
        settle();
        EXPECT_EQ(cash->Desk().Percents().ActiveNakladNacenka, -10);
        sum->clear();
        sum->setFocus();
        typeSlowly(sum, u"100"_s);
        action(cash, "ActionNew")->trigger();
        settle();
        discounted = value(u"select coalesce(max(id), 0) from out_invoices"_s).toInt64();
        EXPECT_GT(discounted, sale) << errors().toStdString();
        cash->parentWidget()->close();
        settle();
    });
    other.reset();
    ASSERT_NE(sale, 0);
    ASSERT_NE(markedLot, 0);
    // Read back by isql-fb once the program has detached.
    const QString stored = testdb::Isql(
        db, u"set list off; set heading off;\n"
            "select 'SGTIN ' || m.sgtin from out_invoices_marks m join out_invoices_rows r on r.id = m.id_out_invoices_rows "
            "where r.id_out_invoices = %1 order by m.sgtin;\n"
            "select 'BALANCE ' || balance from get_balances(%2);\n"
            "select 'PRICE ' || cast(r.price as numeric(18,2)) || ' OF ' || cast(l.price_out as numeric(18,2)) from "
            "out_invoices_rows r join in_invoices_rows l on l.id = r.id_in_invoices_rows where r.id_out_invoices = %3 "
            "and r.id_in_invoices_rows = %4;\n"_s
                .arg(sale)
                .arg(markedLot)
                .arg(discounted)
                .arg(plainLot));
    EXPECT_TRUE(stored.contains(u"SGTIN "_s + kNurofenGtin + nurofenSerial(1))) << stored.toStdString();
    EXPECT_TRUE(stored.contains(u"SGTIN "_s + kNurofenGtin + nurofenSerial(2))) << stored.toStdString();
    EXPECT_TRUE(stored.contains(u"BALANCE 1"_s)) << stored.toStdString();
    EXPECT_TRUE(stored.contains(u"PRICE 36.00 OF 40.00"_s)) << stored.toStdString();
}
