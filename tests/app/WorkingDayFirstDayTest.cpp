// A pharmacist's first day, walked through the program's own windows on a database made by
// "vexctl db create": the program starts as main.cpp starts it (every registration, the login
// of the command line, the main window), and each step is a window action found by its object
// name, keys typed into fields and grid cells, or a row chosen in a picker. The figures of the
// journal, the goods balances and the turnover sheet are held to sums queried apart; the
// invoice's preview is saved as PDF through the file dialog and read back with pdftotext; at
// the end every window closes without a question. The rest of the week follows on the same
// database: a cash sale and its return with the reasons the new database set, the turnover
// sheet counting the return as one, and a sale refused with the register switched on but no
// script, then saved without the register; the stored reasons are read back with isql-fb.
#include "WorkingDay.h"

using namespace Qt::StringLiterals;
using namespace workingday;

TEST_F(app_WorkingDay, APharmacistsFirstDayThroughTheWindows)
{
    runProgram([this](TMainVexlagerForm *main) {
        walk(main);
        if (!HasFatalFailure())
            week(main);
    });
    // The stored reasons, read by isql-fb from the file the program left.
    other.reset();
    ASSERT_NE(weekSale, 0);
    ASSERT_NE(weekReturn, 0);
    ASSERT_NE(autonomousSale, 0);
    const QString stored = testdb::Isql(
        db, u"set list off; set heading off;\n"
            "select 'S', o.id, r.name, r.invoice_type from out_invoices o join doc_reasons r on r.id = o.id_doc_reasons "
            "where o.id in (%1, %3) order by o.id;\n"
            "select 'R', i.id, r.name, r.invoice_type, r.is_cash_reason from in_invoices i join doc_reasons r on r.id = i.id_doc_reasons "
            "where i.id = %2;\n"
            "select 'N', count(*) from out_invoices where id_doc_reasons is null;\n"_s.arg(weekSale).arg(weekReturn).arg(autonomousSale));
    QStringList lines;
    for (const QString &line : stored.split(u'\n'))
        if (!line.simplified().isEmpty())
            lines << line.simplified();
    EXPECT_EQ(lines, (QStringList{u"S %1 Розничная продажа 0"_s.arg(weekSale), u"S %1 Розничная продажа 0"_s.arg(autonomousSale),
                                  u"R %1 Розничный возврат 2 1"_s.arg(weekReturn), u"N 0"_s}))
        << stored.toStdString();
}

void app_WorkingDay::walk(TMainVexlagerForm *main)
{
    // 1. The organisations: the pharmacy (a storage), the supplier and the buyer.
    const struct
    {
        QString Name;
        const char *Check;
    } orgs[] = {{u"Аптека №1"_s, "CheckIsStorage"}, {u"Фармоптторг"_s, "CheckIsInOrgs"}, {u"Больница №3"_s, "CheckIsOutOrgs"}};
    mainAction(main, "ActionAgents")->trigger();
    QWidget *orgBook = openWindow(main, "tP2RefOrgsForm");
    ASSERT_NE(orgBook, nullptr);
    for (const auto &o : orgs) {
        SCOPED_TRACE(o.Name.toStdString());
        OnModal<QDialog>([&](QDialog *card) {
            TypeText(child<QLineEdit>(card, "EditName"), o.Name);
            child<QCheckBox>(card, o.Check)->click();
            child<QPushButton>(card, "BtnOk")->click();
        });
        action(orgBook, "ActionAdd")->trigger();
    }
    orgBook->parentWidget()->close();
    const qint64 storage = value(u"select id from orgs where name = 'Аптека №1' and is_storage = 1"_s).toInt64();
    ASSERT_NE(storage, 0) << errors().toStdString();

    // 2. The workstation's storage, on the settings' page "Общие: Организация".
    mainAction(main, "ActionAdmin")->trigger();
    Tp2ParamProgForm *params = ParamProgForm();
    ASSERT_NE(params, nullptr);
    ASSERT_TRUE(params->SelectPath(u"Общие: Организация"_s));
    pickByKey(child(params, "EditCurrentStorage"), u"Аптека №1"_s);
    port->PushAnswer(1); // " Сохранить изменения?"
    action(params, "ActionSave")->trigger();
    action(params, "ActionClose")->trigger();
    settle();
    EXPECT_EQ(GetAppIniFile()->CurrentStorage(), storage);

    // 3. A producer and two goods: VAT 10 from the list, the unit "уп", a barcode.
    mainAction(main, "ActionProducer")->trigger();
    QWidget *producers = openWindow(main, "tP2RefProducersForm");
    ASSERT_NE(producers, nullptr);
    OnModal<QDialog>([&](QDialog *card) {
        TypeText(child<QLineEdit>(card, "EditName"), u"Фармстандарт"_s);
        child<QPushButton>(card, "BtnOk")->click();
    });
    action(producers, "ActionAdd")->trigger();
    producers->parentWidget()->close();
    ASSERT_EQ(value(u"select count(*) from producers where name = 'Фармстандарт'"_s).toInt(), 1) << errors().toStdString();

    mainAction(main, "ActionSpTovar")->trigger();
    ASSERT_EQ(openWindows<tP2RefGoodsForm>(main).size(), 1);
    tP2RefGoodsForm *book = openWindows<tP2RefGoodsForm>(main).first();
    for (const Goods &g : kGoods) {
        SCOPED_TRACE(g.Name.toStdString());
        OnModal<TEditGoodsForm>([&](TEditGoodsForm *card) {
            TypeText(card->EditName, g.Name);
            chooseText(card->EditNDS, u"10"_s);
            chooseText(card->EditED, u"уп"_s);
            pickByKey(card->EditProducer, u"Фармстандарт"_s);
            TypeText(card->EditBarcode, g.Barcode);
            card->BBOk->click();
        });
        action(book, "ActionAdd")->trigger();
    }
    const QString goodsRows = value(u"select list(name || '/' || nds || '/' || units || '/' || barcode || '/' || "
                                     "(select name from producers p where p.id = g.id_producers), '|') "
                                     "from (select * from goods order by id) g"_s)
                                  .toString();
    EXPECT_EQ(goodsRows, kGoods[0].Name + u"/10/уп/"_s + kGoods[0].Barcode + u"/Фармстандарт|"_s + kGoods[1].Name
                             + u"/10/уп/"_s + kGoods[1].Barcode + u"/Фармстандарт"_s)
        << errors().toStdString();
    book->parentWidget()->close();
    settle();
    qint64 goodsId[2];
    for (int i = 0; i < 2; ++i)
        goodsId[i] = value(u"select id from goods where name = :n"_s, {kGoods[i].Name}).toInt64();

    // 4. The incoming invoice: supplier, reason, three rows typed in the grid; the second
    //    goods come from the goods book while the first row is still in edit.
    mainAction(main, "ActionInInvoice")->trigger();
    ASSERT_EQ(openWindows<TInInvoiceForm>(main).size(), 1);
    TInInvoiceForm *in = openWindows<TInInvoiceForm>(main).first();
    in->parentWidget()->showMaximized();
    action(in, "ActionNew")->trigger();
    ASSERT_TRUE(in->IsOpened()) << errors().toStdString();
    EXPECT_EQ(in->Document().IDStorage, storage);
    pickByKey(child(in, "EditOrg"), u"Фармоптторг"_s);
    pickByKey(child(in, "EditDocReason"), u"Поступление от поставщика"_s);
    auto *inGrid = child<TzvDBGrid>(in, "Grid");
    DataSet &inRows = in->Document().TaThis;
    // A digit typed into the quantity cell opens the quantity prompt over the cell; the
    // pharmacist finishes the number there and confirms it.
    QString quantity;
    in->CellEditor()->Prompt = [&quantity](const celledit::TCellPlan &plan, TCellPromptResult &res) {
        EXPECT_EQ(plan.Column, u"QUANTITY_STRING"_s);
        res.Text = quantity;
        res.LastKey = 13;
        return true;
    };
    for (const auto &r : kRows) {
        SCOPED_TRACE(r.Seria);
        // F6: the goods book comes forward; "Выбрать" hands the goods to the invoice.
        action(in, "ActionSpTovar")->trigger();
        ASSERT_EQ(openWindows<tP2RefGoodsForm>(main).size(), 1);
        book = openWindows<tP2RefGoodsForm>(main).first();
        book->Table->FetchAll();
        ASSERT_TRUE(book->Table->LocateID(goodsId[r.Goods]));
        const bool firstStillInEdit = &r == &kRows[1];
        if (firstStillInEdit) {
            EXPECT_EQ(inRows.State(), dsEdit) << "the first row is still in edit";
        }
        action(book, "ActionOk")->trigger();
        action(book, "ActionReturn")->trigger();
        settle();
        if (firstStillInEdit) {
            // What was typed in the first row stays, as the grid shows it.
            ASSERT_EQ(inGrid->model()->rowCount(), 2);
            EXPECT_EQ(inGrid->DataModel()->DisplayText(0, ColumnOf(inGrid, u"SERIA"_s)), QString::fromUtf8(kRows[0].Seria));
            EXPECT_EQ(inGrid->DataModel()->DisplayText(0, ColumnOf(inGrid, u"QUANTITY_STRING"_s)), QString::fromUtf8(kRows[0].Quantity));
            EXPECT_EQ(inGrid->DataModel()->DisplayText(0, ColumnOf(inGrid, u"PRICE"_s)), u"25,00 ₽"_s);
        }
        ASSERT_EQ(inRows.FieldByName(u"ID_GOODS"_s)->AsLargeInt(), goodsId[r.Goods]);
        TypeIntoCell(inGrid, u"SERIA"_s, QString::fromUtf8(r.Seria));
        TypeIntoCell(inGrid, u"SHELF_LIFE"_s, QString::fromUtf8(r.Expiry));
        quantity = QString::fromUtf8(r.Quantity);
        inGrid->SetSelectedIndex(ColumnOf(inGrid, u"QUANTITY_STRING"_s));
        SendKey(inGrid, quantity.at(0).unicode(), quantity.left(1));
        EXPECT_EQ(inRows.FieldByName(u"QUANTITY_STRING"_s)->AsString(), quantity);
        TypeIntoCell(inGrid, u"PRICE"_s, QString::fromUtf8(r.Price));
        TypeIntoCell(inGrid, u"PRICE_OUT"_s, QString::fromUtf8(r.PriceOut));
    }
    EXPECT_EQ(inRows.RecordCount(), 3);
    EXPECT_EQ(child<QLabel>(in, "LabSummaKol")->text(), u"20"_s);
    shot(in, "incoming_invoice_series_expiry");
    action(in, "ActionSave")->trigger();
    const qint64 invoice = in->Document().ActiveID();
    ASSERT_NE(invoice, 0) << errors().toStdString();
    EXPECT_FALSE(in->Document().DocIsChanged());
    for (const auto &r : kRows) {
        SCOPED_TRACE(r.Seria);
        EXPECT_EQ(value(u"select count(*) from in_invoices_rows ir join cards c on c.id = ir.id_cards "
                        "where ir.id_in_invoices = :i and ir.id_goods = :g and c.seria = :s and c.shelf_life = :d"_s,
                        {invoice, goodsId[r.Goods], QString::fromUtf8(r.Seria),
                         Variant::fromDateTime(dt::EncodeDate(r.Year, r.Month, r.Day))})
                      .toInt(),
                  1);
    }

    // 5. The goods book shows both goods at open (the one the invoice brought forward closed
    //    first), with what came in as their balance.
    for (tP2RefGoodsForm *open : openWindows<tP2RefGoodsForm>(main))
        open->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    ASSERT_TRUE(openWindows<tP2RefGoodsForm>(main).isEmpty());
    mainAction(main, "ActionSpTovar")->trigger();
    book = openWindows<tP2RefGoodsForm>(main).first();
    book->parentWidget()->showMaximized();
    settle();
    EXPECT_EQ(book->Grid->model()->rowCount(), 2);
    EXPECT_EQ(child<QLabel>(book, "DBStatusLabel1")->text(), u"1:2"_s);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(book->Table->LocateID(goodsId[i]));
        EXPECT_EQ(book->Table->FieldByName(u"BALANCE_STRING"_s)->AsString(), i == 0 ? u"14"_s : u"6"_s);
    }
    book->Table->LocateID(goodsId[0]);
    shot(book, "goods_book_two_goods");
    book->parentWidget()->close();
    settle();

    // 6. A cash receipt started by a barcode typed on the empty receipt, then finished.
    TCashForm *cash = openCash(main);
    ASSERT_NE(cash, nullptr);
    ASSERT_TRUE(cash->Desk().Receipt().ReceiptOpen()) << errors().toStdString();
    ASSERT_EQ(cash->Desk().Receipt().Table().RecordCount(), 0);
    scanFirstGoods(cash);
    ASSERT_EQ(cash->Desk().Receipt().Table().RecordCount(), 1) << errors().toStdString();
    EXPECT_EQ(cash->Desk().Receipt().Table().FieldByName(u"ID_GOODS"_s)->AsLargeInt(), goodsId[0]);
    shot(cash, "cash_receipt_first_scan");
    TypeText(child<QLineEdit>(cash, "CurrencySum"), u"100"_s);
    const int sales = value(u"select count(*) from out_invoices"_s).toInt();
    action(cash, "ActionNew")->trigger();
    EXPECT_EQ(value(u"select count(*) from out_invoices"_s).toInt(), sales + 1) << errors().toStdString();
    // Without a register the receipt is saved as it is, and the status line says so.
    EXPECT_EQ(child<QLabel>(cash, "LabKassaState")->text(), u"Чек сохранен без фискального регистратора"_s);
    cash->parentWidget()->close();
    settle();

    // 7. A wholesale invoice: the buyer, the reason, the second goods by its barcode, 2 units.
    mainAction(main, "ActionOutInvoice")->trigger();
    ASSERT_EQ(openWindows<TOutInvoiceForm>(main).size(), 1);
    TOutInvoiceForm *out = openWindows<TOutInvoiceForm>(main).first();
    out->parentWidget()->showMaximized();
    action(out, "ActionNew")->trigger();
    ASSERT_TRUE(out->Document().IsOpened()) << errors().toStdString();
    pickByKey(child(out, "EditOrg"), u"Больница №3"_s);
    pickByKey(child(out, "EditDocReason"), u"Реализация"_s);
    settle();
    // The barcode typed by hand ("Ввести марку или штрихкод вручную"), twice: two units.
    for (int i = 0; i < 2; ++i) {
        port->PushAnswer(UiAnswer{1, 0, 0, kGoods[1].Barcode});
        action(out, "NScan")->trigger();
    }
    ASSERT_EQ(out->Document().TaThis.RecordCount(), 1) << errors().toStdString();
    action(out, "ActionSave")->trigger();
    const qint64 sale = value(u"select max(id) from out_invoices"_s).toInt64();
    EXPECT_EQ(value(u"select sum(quantity) from out_invoices_rows where id_out_invoices = :i"_s, {sale}).toInt(), 2)
        << errors().toStdString();
    out->parentWidget()->close();
    settle();

    // 8. The journal, the goods balances and the turnover sheet against sums queried apart.
    //    The balance of a goods item is what came in less what went out (a receipt's row keeps
    //    no denominator for whole units).
    const QString balanceSql =
        u"select coalesce(sum(ir.quantity * 1.0 / ir.quantity_dnmr), 0) - coalesce((select sum(r.quantity * 1.0 / coalesce(r.quantity_dnmr, 1)) "
        "from out_invoices_rows r join in_invoices_rows x on x.id = r.id_in_invoices_rows where x.id_goods = :g), 0) "
        "from in_invoices_rows ir where ir.id_goods = :g"_s;
    const QString inSql = u"select sum(quantity * 1.0 / quantity_dnmr) from in_invoices_rows where id_goods = :g"_s;
    const double balance[2] = {value(balanceSql, {goodsId[0]}).toDouble(), value(balanceSql, {goodsId[1]}).toDouble()};
    EXPECT_EQ(balance[0], 13.0);
    EXPECT_EQ(balance[1], 4.0);

    QWidget *inJournal = journal(main, "ActionInInvoicesList", "TInInvoicesListForm", 1);
    ASSERT_NE(inJournal, nullptr);
    const double inSum = value(u"select sum(summary_price) from in_invoices_rows where id_in_invoices = :i"_s, {invoice}).toDouble();
    EXPECT_EQ(inSum, 10 * 25 + 6 * 48.5 + 4 * 26);
    EXPECT_EQ(child<QLabel>(inJournal, "LabSummary")->text(), FormatFloat(u",#0.00"_s, inSum));
    inJournal->parentWidget()->close();

    mainAction(main, "ActionBalancesGoods")->trigger();
    QWidget *balances = openWindow(main, "TBalancesGoodsForm");
    ASSERT_NE(balances, nullptr);
    action(balances, "SpButtonRefresh")->trigger();
    EXPECT_TRUE(WaitUntil([&] { return child<QLabel>(balances, "LabCNTCodes")->text() == u"2"_s; }));
    EXPECT_EQ(child<QLabel>(balances, "LabCNTCodes")->text(), u"2"_s);
    const double inPrices = value(u"select sum(ir.price * 1.0 * (ir.quantity * 1.0 / ir.quantity_dnmr - coalesce((select sum(r.quantity "
                                  "* 1.0 / coalesce(r.quantity_dnmr, 1)) from out_invoices_rows r where r.id_in_invoices_rows = ir.id), 0))) "
                                  "from in_invoices_rows ir"_s)
                                .toDouble();
    EXPECT_EQ(child<QLabel>(balances, "LabSummaryIn")->text(), FormatFloat(u",#0.00"_s, inPrices));
    balances->parentWidget()->close();

    DataSet *sheet = nullptr;
    QWidget *turnover = turnoverSheet(main, sheet);
    ASSERT_TRUE(turnover && sheet);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(sheet->Locate(u"ID"_s, Variant(goodsId[i])));
        EXPECT_EQ(sheet->FieldByName(u"BAL1_QUANTITY_DBL"_s)->AsFloat(), 0.0);
        EXPECT_EQ(sheet->FieldByName(u"IN_ALL_QUANTITY_DBL"_s)->AsFloat(), value(inSql, {goodsId[i]}).toDouble());
        EXPECT_EQ(sheet->FieldByName(u"OUT_ALL_QUANTITY_DBL"_s)->AsFloat(), value(inSql, {goodsId[i]}).toDouble() - balance[i]);
        EXPECT_EQ(sheet->FieldByName(u"BAL2_QUANTITY_DBL"_s)->AsFloat(), balance[i]);
    }
    turnover->parentWidget()->close();
    settle();

    // 9. The invoice on the screen without a printer, saved as PDF through the file dialog.
    in->parentWidget()->showMaximized();
    main->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(in->parentWidget()));
    QString saved;
    // The print manager: "На экран"; the preview: a picture, "Сохранить в файле...", "Выход".
    OnModal<QDialog>([&](QDialog *manager) {
        whenShown<TRepoEditPreview>([&](TRepoEditPreview *preview) {
            preview->resize(1000, 800);
            shot(preview, "preview_without_printer");
            OnModal<QFileDialog>([&](QFileDialog *dlg) {
                EXPECT_EQ(dlg->objectName(), u"SaveDialog"_s);
                EXPECT_EQ(dlg->directory().absolutePath(), dir.filePath(u"home/Documents"_s));
                dlg->selectFile(dlg->directory().filePath(u"Приходная накладная"_s));
                static_cast<QDialog *>(dlg)->accept();
            });
            action(preview, "SaveToFile")->trigger();
            saved = dir.filePath(u"home/Documents/Приходная накладная.pdf"_s);
            action(preview, "Exit")->trigger();
        });
        child<QPushButton>(manager, "BitBtnPreview")->click();
    });
    action(in, "ActionPrintNaklad")->trigger();
    ASSERT_FALSE(saved.isEmpty());
    ASSERT_TRUE(QFileInfo::exists(saved)) << errors().toStdString();
    const QString text = programrun::Run(u"pdftotext"_s, {u"-layout"_s, saved, u"-"_s}).simplified();
    const int number = value(u"select number_doc from in_invoices where id = :i"_s, {invoice}).toInt();
    EXPECT_TRUE(text.contains(u"Приходная накладная № %1"_s.arg(number))) << text.toStdString();
    for (const auto &r : kRows)
        EXPECT_TRUE(text.contains(QString::fromUtf8(r.Seria))) << r.Seria << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(FormatFloat(u",#0.00"_s, inSum))) << text.toStdString();

    // 10. Everything closed: no question asked.
    port->Clear();
    mainAction(main, "ActionCloseAll")->trigger();
    settle();
    EXPECT_TRUE(main->MdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(port->Records(UiRecord::Confirm).isEmpty()) << port->Records(UiRecord::Confirm).value(0).Text.toStdString();
    EXPECT_TRUE(port->Records(UiRecord::MessageDlg).isEmpty());
}

void app_WorkingDay::scanFirstGoods(TCashForm *cash)
{
    cash->Grid()->setFocus();
    SendKey(cash->Grid(), Qt::Key_4, u"4"_s);
    ASSERT_NE(cash->CellEdit(), nullptr);
    TypeText(cash->CellEdit(), kGoods[0].Barcode.mid(1));
    // Two lots of the goods: the lot picker offers them; Enter takes the current one.
    bool lotChosen = false;
    OnModal<QWidget>([&](QWidget *picker) {
        EXPECT_STREQ(picker->metaObject()->className(), "TGetNNKolForm");
        lotChosen = true;
        child<QPushButton>(picker, "BtnEnter")->click();
    });
    SendKey(cash->CellEdit(), Qt::Key_Return);
    EXPECT_TRUE(lotChosen);
    cash->Desk().Receipt().Table().CheckBrowseMode();
}

// The rest of the week on the database of the day.
void app_WorkingDay::week(TMainVexlagerForm *main)
{
    const qint64 saleReason = value(u"select id from doc_reasons where name = 'Розничная продажа'"_s).toInt64();
    const qint64 returnReason = value(u"select id from doc_reasons where name = 'Розничный возврат'"_s).toInt64();
    ASSERT_NE(saleReason, 0);
    ASSERT_NE(returnReason, 0);
    port->Clear();

    // The cash desk's reason pages of "Установки" show the reasons the new database set.
    mainAction(main, "ActionAdmin")->trigger();
    Tp2ParamProgForm *params = ParamProgForm();
    ASSERT_NE(params, nullptr);
    const struct
    {
        QString Page;
        const char *Field;
        qint64 Reason;
        QString Name;
    } pages[] = {{u"Документы: Накладные: Чеки ТЗ: Основания для основных операций"_s, "EditDEfaultOsnov", saleReason,
                  u"Розничная продажа"_s},
                 {u"Документы: Накладные: Чеки ТЗ: Основания для основных операций в чеке возврата"_s, "EditDefaultOsnovReturn",
                  returnReason, u"Розничный возврат"_s}};
    for (const auto &p : pages) {
        SCOPED_TRACE(p.Field);
        ASSERT_TRUE(params->SelectPath(p.Page));
        auto *edit = child<TParamsRefEdit>(params, p.Field);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->IDText(), QString::number(p.Reason));
        auto *shown = edit->findChild<TzvComboEdit *>();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->text(), p.Name);
    }
    action(params, "ActionClose")->trigger();
    settle();
    EXPECT_TRUE(port->Records(UiRecord::Confirm).isEmpty()) << "nothing was changed";

    // 11. A cash sale: the receipt carries the sale reason the new database set.
    TCashForm *cash = openCash(main);
    ASSERT_NE(cash, nullptr);
    ASSERT_TRUE(cash->Desk().Receipt().ReceiptOpen()) << errors().toStdString();
    auto *registerState = child<QLabel>(cash, "LabKassaState");
    EXPECT_EQ(registerState->text(), u"Без фискального регистратора (касса автономна)"_s);
    scanFirstGoods(cash);
    ASSERT_EQ(cash->Desk().Receipt().Table().RecordCount(), 1) << errors().toStdString();
    TypeText(child<QLineEdit>(cash, "CurrencySum"), u"100"_s);
    const qint64 before = value(u"select coalesce(max(id), 0) from out_invoices"_s).toInt64();
    action(cash, "ActionNew")->trigger();
    weekSale = value(u"select coalesce(max(id), 0) from out_invoices"_s).toInt64();
    ASSERT_GT(weekSale, before) << errors().toStdString();
    EXPECT_EQ(value(u"select id_doc_reasons from out_invoices where id = :i"_s, {weekSale}).toInt64(), saleReason);
    EXPECT_EQ(registerState->text(), u"Чек сохранен без фискального регистратора"_s);
    const qint64 saleRow = value(u"select min(id) from out_invoices_rows where id_out_invoices = :i"_s, {weekSale}).toInt64();
    const qint64 soldLot = value(u"select id_in_invoices_rows from out_invoices_rows where id = :r"_s, {saleRow}).toInt64();

    // 12. The customer brings the unit back: "Возврат" opens the return window, the sales
    //     journal hands the sold row over, and the tool button "Сохранить" stores the return
    //     without a register (no register script is named) under the return reason.
    action(cash, "Actionvoz")->trigger();
    settle();
    ASSERT_EQ(openWindows<TCashReturnForm>(main).size(), 1);
    TCashReturnForm *ret = openWindows<TCashReturnForm>(main).first();
    ret->parentWidget()->showMaximized();
    ASSERT_TRUE(ret->IsOpened());
    EXPECT_TRUE(ret->CheckNotKassa->isChecked()) << "the return starts without a register, as a sale does";
    auto *returnState = child<QLabel>(ret, "LabKassaState");
    EXPECT_EQ(returnState->text(), u"Без фискального регистратора (касса автономна)"_s);
    ret->SetRowFromOutJournalGoods(TRational{1, 1}, saleRow);
    ASSERT_EQ(ret->Model().TableMain.RecordCount(), 1);
    EXPECT_EQ(ret->PanelSumma->text(), ret->Model().ShowSummary());
    shot(ret, "retail_cash_return_window");
    auto *saveButton = qobject_cast<QToolButton *>(child<QToolBar>(ret, "ToolBar")->widgetForAction(ret->ActionSave));
    ASSERT_NE(saveButton, nullptr);
    EXPECT_EQ(saveButton->text(), u"Сохранить"_s);
    saveButton->click();
    settle();
    weekReturn = value(u"select coalesce(max(id), 0) from in_invoices where id_doc_reasons = :r"_s, {returnReason}).toInt64();
    ASSERT_NE(weekReturn, 0) << errors().toStdString();
    EXPECT_EQ(ret->Model().TableMain.RecordCount(), 0) << "a new return is started";
    EXPECT_EQ(returnState->text(), u"Возврат сохранен без фискального регистратора"_s) << "as the sale window says it";
    EXPECT_EQ(value(u"select count(*) from in_invoices_rows ir join in_invoices_rows_join j on j.id_in_invoices_rows = ir.id "
                    "where ir.id_in_invoices = :i and j.id_out_invoices_rows = :s and ir.quantity = 1"_s,
                    {weekReturn, saleRow})
                  .toInt(),
              1);
    EXPECT_EQ(value(u"select invoice_type from doc_reasons where id = :r"_s, {returnReason}).toInt(), 2);
    EXPECT_EQ(value(u"select count(*) from in_invoices_rows where id_in_invoices = :i and id_cards = "
                    "(select id_cards from in_invoices_rows where id = :l)"_s,
                    {weekReturn, soldLot})
                  .toInt(),
              1)
        << "the unit goes back into the lot it was sold from";
    ret->parentWidget()->close();
    settle();

    // The incoming journal lists the return under its reason, not as a receipt of a sale.
    QWidget *inJournal = journal(main, "ActionInInvoicesList", "TInInvoicesListForm", 2);
    ASSERT_NE(inJournal, nullptr);
    {
        auto *grid = child<TzvDBGrid>(inJournal, "GridInInvoicesList");
        DataSet *rows = grid->DataSource()->DataSet();
        ASSERT_TRUE(rows->Locate(u"ID"_s, Variant(weekReturn)));
        EXPECT_EQ(rows->FieldByName(u"NAME_DOC_REASON"_s)->AsString(), u"Розничный возврат"_s);
        shot(inJournal, "retail_cash_return_saved_in_journal");
    }
    inJournal->parentWidget()->close();
    settle();

    // 13. The turnover sheet: the returned unit among the returns, not among the primary receipts.
    DataSet *sheet = nullptr;
    QWidget *turnover = turnoverSheet(main, sheet);
    ASSERT_TRUE(turnover && sheet);
    const qint64 goods0 = value(u"select id from goods where name = :n"_s, {kGoods[0].Name}).toInt64();
    ASSERT_TRUE(sheet->Locate(u"ID"_s, Variant(goods0)));
    EXPECT_EQ(sheet->FieldByName(u"IN_RET_QUANTITY_DBL"_s)->AsFloat(), 1.0);
    EXPECT_EQ(sheet->FieldByName(u"IN_QUANTITY_DBL"_s)->AsFloat(), 14.0) << "the received units only";
    EXPECT_EQ(sheet->FieldByName(u"IN_ALL_QUANTITY_DBL"_s)->AsFloat(), 15.0);
    turnover->parentWidget()->close();
    settle();

    // 14. The outgoing journal: every receipt and invoice shows its reason.
    const int outDocs = value(u"select count(*) from out_invoices"_s).toInt();
    QWidget *outJournal = journal(main, "ActionOutInvoicesList", "TOutInvoicesListForm", outDocs);
    ASSERT_NE(outJournal, nullptr);
    {
        auto *grid = child<TzvDBGrid>(outJournal, "GridOutInvoicesList");
        const int column = ColumnOf(grid, u"NAME_DOC_REASON"_s);
        ASSERT_GE(column, 0);
        ASSERT_EQ(grid->model()->rowCount(), outDocs);
        int cashReceipts = 0;
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            const QString reason = grid->DataModel()->DisplayText(r, column);
            EXPECT_FALSE(reason.isEmpty()) << "row " << r;
            cashReceipts += reason == u"Розничная продажа"_s;
        }
        EXPECT_EQ(cashReceipts, 2) << "the day's receipt and the week's";
    }
    outJournal->parentWidget()->close();
    settle();

    // 15. The register switched on with no script: the receipt is refused with what to do, and
    //     saved once the register is autonomous again.
    main->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(cash->parentWidget()));
    port->Clear();
    port->PushAnswer(1); // "Вы хотите подключить кассовый аппарат к программе?"
    action(cash, "SpButtonDoCash")->trigger();
    settle();
    ASSERT_FALSE(cash->Desk().Register().CheckNotKassa()) << errors().toStdString();
    EXPECT_EQ(registerState->text(), u"С фискальным регистратором"_s);
    ASSERT_TRUE(cash->Desk().Receipt().ReceiptOpen());
    scanFirstGoods(cash);
    ASSERT_EQ(cash->Desk().Receipt().Table().RecordCount(), 1) << errors().toStdString();
    child<QLineEdit>(cash, "CurrencySum")->clear(); // the last receipt's received sum
    TypeText(child<QLineEdit>(cash, "CurrencySum"), u"100"_s);
    const qint64 refusedBefore = value(u"select max(id) from out_invoices"_s).toInt64();
    action(cash, "ActionNew")->trigger();
    settle();
    EXPECT_EQ(value(u"select max(id) from out_invoices"_s).toInt64(), refusedBefore) << "nothing stored";
    EXPECT_TRUE(alerts(mtWarning).join(u'\n').contains(u"|Не указан скрипт для работы с кассой: укажите его в Установки → Документы → "
                                                      "Накладные → Чеки ТЗ → Периферия → \"Кассовый аппарат, скрипт\" либо включите "
                                                      "\"Касса автономна\""_s))
        << errors().toStdString();
    EXPECT_EQ(cash->Desk().Receipt().Table().RecordCount(), 1) << "the receipt stays for the next try";
    port->PushAnswer(1); // "Вы хотите отключить программу от кассового аппарата и сделать его автономным?"
    action(cash, "SpButtonDoCash")->trigger();
    settle();
    ASSERT_TRUE(cash->Desk().Register().CheckNotKassa());
    EXPECT_EQ(registerState->text(), u"Без фискального регистратора (касса автономна)"_s);
    action(cash, "ActionNew")->trigger();
    settle();
    autonomousSale = value(u"select max(id) from out_invoices"_s).toInt64();
    EXPECT_GT(autonomousSale, refusedBefore) << errors().toStdString();
    EXPECT_EQ(registerState->text(), u"Чек сохранен без фискального регистратора"_s);
    shot(cash, "retail_cash_saved_without_register");

    port->Clear();
    mainAction(main, "ActionCloseAll")->trigger();
    settle();
    EXPECT_TRUE(main->MdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(port->Records(UiRecord::MessageDlg).isEmpty());
}
