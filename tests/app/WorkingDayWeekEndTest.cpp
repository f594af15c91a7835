#include "WorkingDay.h"

using namespace Qt::StringLiterals;
using namespace workingday;

// The end of a pharmacy's week on the database of its first day: goods moved to a second
// pharmacy and written off under the reasons a new database brings, a delivery of marked goods,
// an inventory counted as a pharmacy counts (packs scanned by the goods card's barcode, a
// surplus typed, a lot found empty, a lot left uncounted, a marked pack missing, a sale at the
// cash desk before applying) and applied once by "Оформить накладные", price tags printed from
// the default layout, and the sales by days counting the sales only. The inventory's two
// invoices and every lot's balance are read back with isql-fb.
TEST_F(app_WorkingDay, AWeekEndsWithTheBooksAsCounted)
{
    // A supplier request's "Создано/отредактировано" is the database's clock, not the program's:
    // here it is held at the test's day, so the request list reads the same in every run.
    testdb::Isql(db, u"set term ^ ;\n"
                     "create trigger out_preq_test_clock for out_preq active before insert or update position 32000 "
                     "as begin new.regdt = timestamp '%1'; end^\n"
                     "set term ; ^\ncommit;\n"_s.arg(dt::ToQDateTime(dt::Now()).toString(u"yyyy-MM-dd hh:mm:ss"_s)));
    runProgram([this](TMainVexlagerForm *main) {
        walk(main);
        if (!HasFatalFailure())
            weekEnd(main);
    });
    other.reset();
    ASSERT_NE(inventory, 0);
    // Read back by isql-fb once the program has detached: the write-off of the shortages (each
    // lot's series and quantity, the marked pack's code the count did not find), the surplus at
    // its lot's purchase price, and every lot of the first pharmacy holding what was counted.
    const QString stored = testdb::Isql(
        db, u"set list off; set heading off;\n"
            "select 'O', r.name, o.doc_status, c.seria, x.quantity, "
            "(select cast(list(m.barcode) as varchar(1000)) from out_invoices_marks m where m.id_out_invoices_rows = x.id) "
            "from inventories_invoices l join out_invoices o on o.id = l.id_out_invoices join doc_reasons r on r.id = o.id_doc_reasons "
            "join out_invoices_rows x on x.id_out_invoices = o.id join in_invoices_rows ir on ir.id = x.id_in_invoices_rows "
            "join cards c on c.id = ir.id_cards where l.id_inventories = %1 order by c.seria;\n"
            "select 'I', r.name, i.doc_status, c.seria, x.quantity, cast(x.price as numeric(18,2)) "
            "from inventories_invoices l join in_invoices i on i.id = l.id_in_invoices join doc_reasons r on r.id = i.id_doc_reasons "
            "join in_invoices_rows x on x.id_in_invoices = i.id join cards c on c.id = x.id_cards where l.id_inventories = %1;\n"
            "select 'B', c.seria, sum(b.balance), min(coalesce(rr.balance_real, -1)) from in_invoices_rows ir "
            "join in_invoices h on h.id = ir.id_in_invoices join orgs s on s.id = h.id_storage and s.name = 'Аптека №1' "
            "join cards c on c.id = ir.id_cards cross join get_balances(ir.id, cast('3000-01-01' as timestamp)) b "
            "left join inventories_rows rr on rr.id_inventories = %1 and rr.seria = c.seria and rr.id_in_invoices_rows is not null "
            "group by c.seria order by c.seria;\n"_s.arg(inventory));
    QStringList lines;
    for (const QString &line : stored.split(u'\n'))
        if (!line.simplified().isEmpty())
            lines << line.simplified();
    EXPECT_EQ(lines, (QStringList{u"O Недостача по инвентаризации 1 ИБ7811 3 <null>"_s, u"O Недостача по инвентаризации 1 НР0301 1 "_s + kMarks[1],
                                  u"O Недостача по инвентаризации 1 ПА0125 %1 <null>"_s.arg(weekFirstBook - 4),
                                  u"O Недостача по инвентаризации 1 ПА0226 4 <null>"_s,
                                  u"I Излишки по инвентаризации 1 ИБ7702 1 48.50"_s,
                                  u"B ИБ7702 %1 %2"_s.arg(weekIbuprofenBook + 1).arg(weekIbuprofenBook + 1), u"B ИБ7811 0 -1"_s,
                                  u"B НР0301 1 1"_s, u"B ПА0125 3 3"_s, u"B ПА0226 0 0"_s}))
        << stored.toStdString();
}

QString app_WorkingDay::printedText(QAction *print, const QString &name, const char *picture)
{
    QString saved;
    OnModal<QDialog>([&](QDialog *manager) {
        whenShown<TRepoEditPreview>([&](TRepoEditPreview *preview) {
            preview->resize(1000, 800);
            shot(preview, picture);
            OnModal<QFileDialog>([&](QFileDialog *dlg) {
                dlg->selectFile(dlg->directory().filePath(name));
                static_cast<QDialog *>(dlg)->accept();
            });
            action(preview, "SaveToFile")->trigger();
            saved = dir.filePath(u"home/Documents/"_s + name + u".pdf"_s);
            action(preview, "Exit")->trigger();
        });
        child<QPushButton>(manager, "BitBtnPreview")->click();
    });
    print->trigger();
    settle();
    if (saved.isEmpty() || !QFileInfo::exists(saved)) {
        ADD_FAILURE() << "no " << name.toStdString() << ".pdf: " << errors().toStdString();
        return QString();
    }
    return programrun::Run(u"pdftotext"_s, {u"-layout"_s, saved, u"-"_s}).simplified();
}

void app_WorkingDay::weekEnd(TMainVexlagerForm *main)
{
    port->Clear();
    const qint64 storage = value(u"select id from orgs where name = 'Аптека №1'"_s).toInt64();
    qint64 goodsId[2];
    for (int i = 0; i < 2; ++i)
        goodsId[i] = value(u"select id from goods where name = :n"_s, {kGoods[i].Name}).toInt64();
    // What a goods item's lots of the first pharmacy hold now.
    auto booked = [&](int goods) {
        return value(u"select sum(cast(b.balance as double precision) / coalesce(nullif(b.balance_dnmr, 0), 1)) from in_invoices_rows ir "
                     "join in_invoices i on i.id = ir.id_in_invoices cross join get_balances(ir.id) b "
                     "where ir.id_goods = :g and i.id_storage = :s"_s,
                     {goodsId[goods], storage})
            .toDouble();
    };

    // 16. A second pharmacy of the chain to move goods to.
    mainAction(main, "ActionAgents")->trigger();
    QWidget *orgBook = openWindow(main, "tP2RefOrgsForm");
    ASSERT_NE(orgBook, nullptr);
    OnModal<QDialog>([&](QDialog *card) {
        TypeText(child<QLineEdit>(card, "EditName"), u"Аптека №2"_s);
        child<QCheckBox>(card, "CheckIsStorage")->click();
        child<QPushButton>(card, "BtnOk")->click();
    });
    action(orgBook, "ActionAdd")->trigger();
    orgBook->parentWidget()->close();
    settle();
    const qint64 second = value(u"select id from orgs where name = 'Аптека №2' and is_storage = 1"_s).toInt64();
    ASSERT_NE(second, 0) << errors().toStdString();

    // 17. One unit of the second goods moved to the second pharmacy under the reason the new
    //     database brings (its incoming invoice made and saved there), and one written off.
    const double secondBefore = booked(1);
    const struct
    {
        QString Reason, To;
        qint64 *Id;
    } moves[] = {{u"Внутреннее перемещение"_s, u"Аптека №2"_s, &transfer}, {u"Списание"_s, QString(), &writeOff}};
    for (const auto &m : moves) {
        SCOPED_TRACE(m.Reason.toStdString());
        mainAction(main, "ActionOutInvoice")->trigger();
        ASSERT_EQ(openWindows<TOutInvoiceForm>(main).size(), 1);
        TOutInvoiceForm *out = openWindows<TOutInvoiceForm>(main).first();
        out->parentWidget()->showMaximized();
        action(out, "ActionNew")->trigger();
        ASSERT_TRUE(out->Document().IsOpened()) << errors().toStdString();
        pickByKey(child(out, "EditDocReason"), m.Reason);
        if (!m.To.isEmpty())
            pickByKey(child(out, "EditOrg"), m.To);
        settle();
        port->PushAnswer(UiAnswer{1, 0, 0, kGoods[1].Barcode});
        action(out, "NScan")->trigger();
        ASSERT_EQ(out->Document().TaThis.RecordCount(), 1) << errors().toStdString();
        const qint64 before = value(u"select coalesce(max(id), 0) from out_invoices"_s).toInt64();
        bool confirmed = false;
        if (!m.To.isEmpty())
            OnModal<QDialog>([&](QDialog *confirm) {
                EXPECT_STREQ(confirm->metaObject()->className(), "TConfirmCheckPerebrosForm");
                child<QCheckBox>(confirm, "CheckSaveInvoice")->setChecked(true);
                child<QCheckBox>(confirm, "CheckCloseInvoice")->setChecked(true);
                confirmed = true;
                confirm->accept();
            });
        action(out, "ActionSave")->trigger();
        settle();
        *m.Id = value(u"select coalesce(max(id), 0) from out_invoices"_s).toInt64();
        ASSERT_GT(*m.Id, before) << errors().toStdString();
        EXPECT_EQ(value(u"select r.name from out_invoices o join doc_reasons r on r.id = o.id_doc_reasons where o.id = :i"_s, {*m.Id})
                      .toString(),
                  m.Reason);
        if (!m.To.isEmpty()) {
            EXPECT_TRUE(confirmed);
            EXPECT_EQ(value(u"select count(*) from in_invoices where id_storage = :s and doc_status = 1"_s, {second}).toInt(), 1)
                << "the receiving pharmacy's incoming invoice: " << errors().toStdString();
        }
        for (TOutInvoiceForm *w : openWindows<TOutInvoiceForm>(main))
            w->parentWidget()->close();
        for (TInInvoiceForm *w : openWindows<TInInvoiceForm>(main))
            w->parentWidget()->close();
        settle();
    }
    EXPECT_EQ(booked(1), secondBefore - 2) << errors().toStdString();

    // 18. The inventory of the first pharmacy, counted as a pharmacy counts.
    //  a. First a delivery: one more lot of the second goods, and marked goods (a new goods card
    //     with its barcode) whose two packs' codes are scanned onto their row.
    mainAction(main, "ActionSpTovar")->trigger();
    {
        tP2RefGoodsForm *book = openWindows<tP2RefGoodsForm>(main).first();
        OnModal<TEditGoodsForm>([&](TEditGoodsForm *card) {
            TypeText(card->EditName, kMarked.Name);
            chooseText(card->EditNDS, u"10"_s);
            chooseText(card->EditED, u"уп"_s);
            pickByKey(card->EditProducer, u"Фармстандарт"_s);
            TypeText(card->EditBarcode, kMarked.Barcode);
            card->BBOk->click();
        });
        action(book, "ActionAdd")->trigger();
        book->parentWidget()->close();
        settle();
    }
    const qint64 markedGoods = value(u"select id from goods where name = :n"_s, {kMarked.Name}).toInt64();
    ASSERT_NE(markedGoods, 0) << errors().toStdString();
    {
        mainAction(main, "ActionInInvoice")->trigger();
        TInInvoiceForm *in = openWindows<TInInvoiceForm>(main).first();
        in->parentWidget()->showMaximized();
        action(in, "ActionNew")->trigger();
        ASSERT_TRUE(in->IsOpened()) << errors().toStdString();
        pickByKey(child(in, "EditOrg"), u"Фармоптторг"_s);
        pickByKey(child(in, "EditDocReason"), u"Поступление от поставщика"_s);
        auto *inGrid = child<TzvDBGrid>(in, "Grid");
        QString quantity;
        in->CellEditor()->Prompt = [&quantity](const celledit::TCellPlan &, TCellPromptResult &res) {
            res.Text = quantity;
            res.LastKey = 13;
            return true;
        };
        const struct
        {
            qint64 Goods;
            const char *Seria, *Expiry, *Quantity, *Price, *PriceOut;
        } delivery[] = {{goodsId[1], "ИБ7811", "15.11.2028", "3", "48,5", "70"}, {markedGoods, "НР0301", "01.03.2029", "2", "120", "180"}};
        for (const auto &r : delivery) {
            SCOPED_TRACE(r.Seria);
            action(in, "ActionSpTovar")->trigger();
            tP2RefGoodsForm *book = openWindows<tP2RefGoodsForm>(main).first();
            book->Table->FetchAll();
            ASSERT_TRUE(book->Table->LocateID(r.Goods));
            action(book, "ActionOk")->trigger();
            action(book, "ActionReturn")->trigger();
            settle();
            TypeIntoCell(inGrid, u"SERIA"_s, QString::fromUtf8(r.Seria));
            TypeIntoCell(inGrid, u"SHELF_LIFE"_s, QString::fromUtf8(r.Expiry));
            quantity = QString::fromUtf8(r.Quantity);
            inGrid->SetSelectedIndex(ColumnOf(inGrid, u"QUANTITY_STRING"_s));
            SendKey(inGrid, quantity.at(0).unicode(), quantity.left(1));
            TypeIntoCell(inGrid, u"PRICE"_s, QString::fromUtf8(r.Price));
            TypeIntoCell(inGrid, u"PRICE_OUT"_s, QString::fromUtf8(r.PriceOut));
        }
        for (tP2RefGoodsForm *open : openWindows<tP2RefGoodsForm>(main))
            open->parentWidget()->close();
        settle();
        main->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(in->parentWidget()));
        settle();
        // The pack's barcode onto the marked row, then its two packs' codes.
        EXPECT_TRUE(InjectScannedCode(kMarked.Barcode));
        for (const QString &code : kMarks)
            EXPECT_TRUE(InjectScannedCode(code));
        settle();
        EXPECT_EQ(in->Document().CDSMarks.RecordCount(), 2) << errors().toStdString();
        action(in, "ActionSave")->trigger();
        settle();
        ASSERT_NE(in->Document().ActiveID(), 0) << errors().toStdString();
        for (tP2RefGoodsForm *open : openWindows<tP2RefGoodsForm>(main))
            open->parentWidget()->close();
        in->parentWidget()->close();
        settle();
    }

    //  b. The sheet, made through the selection and creation dialogs: a row per lot.
    mainAction(main, "ActionInventar")->trigger();
    auto *inv = qobject_cast<TInventarForm *>(openWindow(main, "TInventarForm"));
    ASSERT_NE(inv, nullptr);
    inv->parentWidget()->showMaximized();
    OnModal<TSelectInventoryForm>([&](TSelectInventoryForm *select) {
        OnModal<TEditInventoryParamsForm>([&](TEditInventoryParamsForm *params) {
            pickByKey(params->EditStorage, u"Аптека №1"_s);
            params->BtnOk->click();
        });
        select->BtnNew->click();
    });
    action(inv, "ActionOpen")->trigger();
    settle();
    inventory = inv->ID();
    ASSERT_NE(inventory, 0) << errors().toStdString();
    MemDataSet &rows = inv->Sheet().Table;
    ASSERT_EQ(rows.RecordCount(), 5) << "the five lots with a balance";
    auto *grid = child<TzvDBGrid>(inv, "Grid");
    auto locate = [&](const char *seria) { return rows.Locate(u"SERIA"_s, Variant(QString::fromUtf8(seria))); };
    auto bookOf = [&](const char *seria) {
        EXPECT_TRUE(locate(seria)) << seria;
        return rows.FieldByName(u"BALANCE"_s)->AsLargeInt();
    };
    auto countedOf = [&](const char *seria) {
        EXPECT_TRUE(locate(seria)) << seria;
        return rows.FieldByName(u"BALANCE_REAL"_s)->Value();
    };
    auto typeCount = [&](const char *seria, qint64 count) {
        ASSERT_TRUE(locate(seria)) << seria;
        grid->SetSelectedIndex(ColumnOf(grid, u"BALANCE_REAL_STRING"_s));
        const QString text = QString::number(count);
        OnModal<TGetValStringForm>([text](TGetValStringForm *d) {
            d->EditText->setText(text);
            d->accept();
        });
        SendKey(grid, Qt::Key_0 + text.at(0).digitValue(), text.left(1));
        settle();
        const Variant counted = countedOf(seria);
        EXPECT_FALSE(counted.isNullOrEmpty()) << seria << ": " << errors().toStdString();
        EXPECT_EQ(counted.isNullOrEmpty() ? -1 : counted.toInt64(), count) << seria << ": " << errors().toStdString();
    };
    const qint64 first = bookOf("ПА0125"), ibuprofen = bookOf("ИБ7702");
    ASSERT_GT(first, 3);
    weekFirstBook = first;
    weekIbuprofenBook = ibuprofen;
    EXPECT_EQ(bookOf("ПА0226"), 4);
    EXPECT_EQ(bookOf("НР0301"), 2);

    //  c. Counting: three packs of the first goods scanned by the barcode on the goods card (one
    //     row per lot: the first lot counts 3); one pack more than the books of the second goods
    //     typed on its row; the first goods' second lot found empty, typed 0; one of the two
    //     marked packs scanned; the new lot of the second goods left uncounted.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(InjectScannedCode(kGoods[0].Barcode));
    settle();
    EXPECT_EQ(rows.RecordCount(), 5) << errors().toStdString();
    EXPECT_EQ(countedOf("ПА0125").toInt64(), 3) << errors().toStdString();
    EXPECT_TRUE(countedOf("ПА0226").isNullOrEmpty());
    typeCount("ИБ7702", ibuprofen + 1);
    typeCount("ПА0226", 0);
    EXPECT_TRUE(InjectScannedCode(kMarks[0]));
    settle();
    EXPECT_EQ(countedOf("НР0301").toInt64(), 1) << errors().toStdString();
    EXPECT_TRUE(countedOf("ИБ7811").isNullOrEmpty());
    inv->PageControl->setCurrentWidget(inv->TabData);
    ASSERT_TRUE(locate("ПА0125"));
    // The pharmacist looks over the names beside the counts.
    grid->SetSelectedIndex(ColumnOf(grid, u"NAME"_s));
    shot(inv, "inventory_counted_by_scanner");

    //  d. Meanwhile the cash desk sells one pack of the first goods' counted lot.
    const qint64 firstLot = value(u"select r.id from in_invoices_rows r join cards c on c.id = r.id_cards where c.seria = 'ПА0125'"_s)
                                .toInt64();
    {
        const double before = value(u"select balance from get_balances(:l, cast('3000-01-01' as timestamp))"_s, {firstLot}).toDouble();
        TCashForm *cash = openCash(main);
        ASSERT_NE(cash, nullptr);
        scanFirstGoods(cash);
        TypeText(child<QLineEdit>(cash, "CurrencySum"), u"100"_s);
        action(cash, "ActionNew")->trigger();
        settle();
        cash->parentWidget()->close();
        settle();
        EXPECT_EQ(value(u"select balance from get_balances(:l, cast('3000-01-01' as timestamp))"_s, {firstLot}).toDouble(), before - 1)
            << "the receipt sold from the counted lot: " << errors().toStdString();
    }

    //  e. Counting over: "Закрыто"; "Оформить накладные" asks about the uncounted lot (written
    //     off) and names what it will do; the two invoices are made once.
    inv->parentWidget()->showMaximized();
    port->Clear();
    port->PushAnswer(1);   // "Перевести инвентарную ведомость в статус закрытой?"
    inv->ComboStatus->setCurrentIndex(2);
    emit inv->ComboStatus->activated(2);
    settle();
    ASSERT_EQ(value(u"select doc_status from inventories where id = :s"_s, {inventory}).toInt(), 1) << errors().toStdString();
    port->PushAnswer(1);   // "1 строка не пересчитана": "Списать как недостачу"
    port->PushAnswer(1);   // "Оформить"
    action(inv, "SpButtonDoNaklad")->trigger();
    settle();
    const QList<UiRecord> asked = port->Records(UiRecord::Confirm);
    ASSERT_GE(asked.size(), 3) << errors().toStdString();
    EXPECT_TRUE(asked[1].Text.startsWith(u"1 строка не пересчитана"_s)) << asked[1].Text.toStdString();
    EXPECT_TRUE(asked[2].Text.contains(kMarked.Name)) << asked[2].Text.toStdString();
    const qint64 shortage =
        value(u"select id_out_invoices from inventories_invoices where id_inventories = :s and id_out_invoices is not null"_s, {inventory})
            .toInt64();
    const qint64 surplus =
        value(u"select id_in_invoices from inventories_invoices where id_inventories = :s and id_in_invoices is not null"_s, {inventory})
            .toInt64();
    ASSERT_NE(shortage, 0) << errors().toStdString();
    ASSERT_NE(surplus, 0) << errors().toStdString();
    const QString named = u"расходная накладная № %1 от 10.03.2026, приходная накладная № %2 от 10.03.2026"_s.arg(
        value(u"select number_doc from out_invoices where id = :i"_s, {shortage}).toString(),
        value(u"select number_doc from in_invoices where id = :i"_s, {surplus}).toString());
    EXPECT_EQ(alerts(mtInformation), QStringList{u"Инвентарная ведомость|Оформлены накладные: "_s + named}) << errors().toStdString();
    // The books now hold what was counted.
    EXPECT_EQ(booked(0), 3.0);
    EXPECT_EQ(booked(1), double(ibuprofen + 1));
    inv->PageControl->setCurrentWidget(inv->TabData);
    grid->SetSelectedIndex(ColumnOf(grid, u"NAME"_s));
    shot(inv, "inventory_applied");
    // A second press, and a press from another workstation's connection: refused in Russian.
    port->Clear();
    action(inv, "SpButtonDoNaklad")->trigger();
    settle();
    ASSERT_EQ(alerts(mtWarning).size(), 1);
    EXPECT_TRUE(alerts(mtWarning).first().startsWith(u"Инвентарная ведомость|Накладные по этой ведомости уже оформлены: "_s + named))
        << alerts(mtWarning).first().toStdString();
    {
        auto second = std::make_unique<TDM>();
        second->Connect(false);
        TInventoryInvoices again(second.get(), inventory);
        again.NoDialog = true;
        EXPECT_FALSE(again.Run());
        EXPECT_TRUE(again.MSGResult.startsWith(u"Накладные по этой ведомости уже оформлены: "_s + named)) << again.MSGResult.toStdString();
    }
    EXPECT_EQ(value(u"select count(*) from inventories_invoices"_s).toInt(), 2);
    // The counted sheet on paper, from the layout a new database ships: each goods item with
    // what the books held and what was counted.
    port->Clear();
    const QString sheet = printedText(action(inv, "ActionPrint"), u"Инвентарная ведомость"_s, "inventory_sheet_printed");
    for (const QString &s : {u"Инвентарная ведомость от 10.03.2026"_s, u"Склад: Аптека №1"_s, u"Итого по факту в ценах продажи:"_s,
                             kGoods[0].Name, kGoods[1].Name, kMarked.Name})
        EXPECT_TRUE(sheet.contains(s)) << s.toStdString() << " in: " << sheet.toStdString();
    inv->parentWidget()->close();
    settle();

    // 19. Price tags of the first day's receipt, printed from the layout a new database ships:
    //     every goods item's name and sale price on the PDF.
    mainAction(main, "ActionInInvoice")->trigger();
    ASSERT_EQ(openWindows<TInInvoiceForm>(main).size(), 1);
    TInInvoiceForm *in = openWindows<TInInvoiceForm>(main).first();
    in->parentWidget()->showMaximized();
    in->Open(value(u"select min(id) from in_invoices"_s).toInt64(), 0);
    ASSERT_TRUE(in->IsOpened()) << errors().toStdString();
    OnModal<QDialog>([](QDialog *options) {
        EXPECT_STREQ(options->metaObject()->className(), "TPrintSetupKartForm");
        options->accept();
    });
    action(in, "ActionPrintCennik")->trigger();
    settle();
    ASSERT_TRUE(CennikBufferExists());
    TCennikBufferForm *buffer = GetCennikBufferForm();
    ASSERT_EQ(buffer->Buffer().TaNN.RecordCount(), 3) << errors().toStdString();
    const QString tags = printedText(buffer->ActionCennik, u"Ценники"_s, "price_tags_default_layout");
    for (const Goods &g : kGoods)
        EXPECT_TRUE(tags.contains(g.Name)) << g.Name.toStdString() << "\n" << tags.toStdString();
    for (const char *price : {"40,00", "70,00"})
        EXPECT_TRUE(tags.contains(QLatin1String(price))) << price << "\n" << tags.toStdString();
    EXPECT_TRUE(tags.contains(u"ПА0125"_s)) << tags.toStdString();
    // The shelf cards of the same rows, from their own shipped layout.
    const QString cards = printedText(buffer->ActionStellag, u"Стеллажные карты"_s, "shelf_cards_default_layout");
    for (const Goods &g : kGoods)
        EXPECT_TRUE(cards.contains(g.Name)) << g.Name.toStdString() << "\n" << cards.toStdString();
    buffer->close();
    in->parentWidget()->close();
    settle();

    // 20. The sales by days of the month count the receipts and the wholesale invoice only: not
    //     the transfer, the write-off nor the inventory's shortage.
    mainAction(main, "ActionOutSummaryGoodsDays")->trigger();
    auto *days = qobject_cast<TOutSummaryGoodsDaysForm *>(openWindow(main, "TOutSummaryGoodsDaysForm"));
    ASSERT_NE(days, nullptr);
    days->EditMinDate->SetDate(dt::EncodeDate(2026, 3, 1));
    days->EditMaxDate->SetDate(dt::EncodeDate(2026, 3, 31));
    days->Open(true);
    ASSERT_TRUE(WaitUntil([&] { return days->IsShown(); }, 30000)) << errors().toStdString();
    const QString salesSql = u"select sum(x.summary_price) from out_invoices_rows x join out_invoices o on o.id = x.id_out_invoices "
                             "join doc_reasons r on r.id = o.id_doc_reasons where r.name %1 ('Розничная продажа', 'Реализация')"_s;
    const double sales = value(salesSql.arg(u"in"_s)).toDouble(), others = value(salesSql.arg(u"not in"_s)).toDouble();
    EXPECT_GT(others, 0) << "the transfer, the write-off and the shortage left the storage too";
    EXPECT_EQ(days->LabSummaryOut->text(), FormatFloat(u",#0.00"_s, sales));
    days->parentWidget()->showMaximized();
    shot(days, "sales_by_days_sales_only");
    days->parentWidget()->close();
    settle();

    // 21. An order to the supplier in "Заявки поставщикам": a request with its number and
    //     storage made through the header dialog; the list shows it current with every
    //     command of a current request offered.
    mainAction(main, "ActionPreqOut")->trigger();
    auto *requests = qobject_cast<Tp2RefPReqsForm *>(openWindow(main, "Tp2RefPReqsForm"));
    ASSERT_NE(requests, nullptr);
    requests->parentWidget()->showMaximized();
    action(requests, "ActionOpen")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !requests->Loading(); }, 30000));
    OnModal<TEditPReqForm>([&](TEditPReqForm *d) {
        TypeText(d->edit_NUMBER_DOC, u"7"_s);
        pickByKey(d->edit_ID_ORGS, u"Фармоптторг"_s);
        pickByKey(d->Edit_ID_STORAGE, u"Аптека №1"_s);
        d->BtnOk->click();
    });
    action(requests, "ActionAddPreq")->trigger();
    settle();
    ASSERT_TRUE(WaitUntil([&] { return !requests->Loading(); }, 30000));
    settle();
    const qint64 request = value(u"select max(id) from out_preq"_s).toInt64();
    ASSERT_NE(request, 0) << errors().toStdString();
    EXPECT_EQ(value(u"select number_doc || '/' || id_storage from out_preq where id = :i"_s, {request}).toString(),
              u"7/%1"_s.arg(storage));
    // Opened again, as the next morning: the request is listed and current.
    requests->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    ASSERT_EQ(openWindow(main, "Tp2RefPReqsForm"), nullptr);
    mainAction(main, "ActionPreqOut")->trigger();
    requests = qobject_cast<Tp2RefPReqsForm *>(openWindow(main, "Tp2RefPReqsForm"));
    ASSERT_NE(requests, nullptr);
    requests->parentWidget()->showMaximized();
    action(requests, "ActionOpen")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !requests->Loading(); }, 30000));
    settle();
    ASSERT_FALSE(requests->QueryPreqHeaders->IsEmpty());
    EXPECT_EQ(requests->QueryPreqHeaders->FieldByName(u"ID"_s)->AsLargeInt(), request);
    for (const char *name : {"ActionEditPreq", "ActionDeletePReq", "ActionStatusUse", "ActionExportPreq", "ActionAddPreqDetail", "ActionPrint"}) {
        QAction *a = action(requests, name);
        EXPECT_TRUE(a && a->isEnabled()) << name;
        for (QWidget *w : a ? a->associatedWidgets() : QList<QWidget *>())
            if (auto *b = qobject_cast<QToolButton *>(w))
                EXPECT_TRUE(b->isEnabled()) << name << " button";
    }
    // Made ready with "Статус гот." (F3); sending it asks for the supplier's address first, which
    // a new database does not have.
    action(requests, "ActionStatusUse")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !requests->Loading(); }, 30000));
    settle();
    EXPECT_EQ(value(u"select can_use || '/' || number_doc from out_preq where id = :i"_s, {request}).toString(), u"1/7"_s);
    EXPECT_EQ(requests->QueryPreqHeaders->FieldByName(u"ID"_s)->AsLargeInt(), request);
    EXPECT_EQ(requests->QueryPreqHeaders->FieldByName(u"CAN_USE_TEXT"_s)->AsString().trimmed(), u"Готова"_s);
    EXPECT_TRUE(action(requests, "ActionExportPreq")->isEnabled());
    port->Clear();
    action(requests, "ActionExportPreq")->trigger();
    settle();
    ASSERT_EQ(alerts(mtError).size(), 1);
    EXPECT_TRUE(alerts(mtError).first().startsWith(u"Ошибка|Не прописан адрес для экспорта заявки"_s)) << alerts(mtError).first().toStdString();
    EXPECT_TRUE(value(u"select date_sent from out_preq where id = :i"_s, {request}).isNull());
    shot(requests, "supplier_request_ready");
    requests->parentWidget()->close();
    settle();

    orderFromThePriceList(main, storage);

    port->Clear();
    mainAction(main, "ActionCloseAll")->trigger();
    settle();
    if (CennikBufferExists())
        GetCennikBufferForm()->close();
    settle();
}

void app_WorkingDay::orderFromThePriceList(TMainVexlagerForm *main, qint64 storage)
{
    // 22. The supplier sends its price list as a CSV file in Windows-1251, as suppliers do.
    const QString priceFile = dir.filePath(u"home/Documents/Фармоптторг прайс.csv"_s);
    {
        QFile f(priceFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Codepage::fromUnicode(u"Код;Наименование;Производитель;Цена;Остаток\r\n"
                                      "ФО-101;%1;Фармстандарт;38,50;500\r\n"
                                      "ФО-102;%2;Фармстандарт;66,00;120\r\n"_s.arg(kGoods[0].Name, kGoods[1].Name),
                                      Codepage::Cp1251));
    }
    //  a. "Прайс-листы поставщиков": a new list of the supplier, then "Импорт" of the file, its
    //     columns dragged onto the list's fields.
    port->Clear();
    mainAction(main, "ActionPricesIn")->trigger();
    auto *prices = qobject_cast<TPricesForm *>(openWindow(main, "TPricesForm"));
    ASSERT_NE(prices, nullptr);
    prices->parentWidget()->showMaximized();
    OnModal<TEditPricesHeadersForm>([&](TEditPricesHeadersForm *d) {
        pickByKey(d->EditOrg, u"Фармоптторг"_s);
        TypeText(d->EditCode, u"ОСН"_s);
        d->EditCanUse->setChecked(true);
        d->BtnOk->click();
    });
    action(prices, "BtnAppendReestr")->trigger();
    settle();
    const qint64 priceList = value(u"select max(id) from prices_headers"_s).toInt64();
    ASSERT_NE(priceList, 0) << errors().toStdString();
    prices->OpenDoc();
    settle();
    ASSERT_TRUE(prices->FindRec(QString::number(priceList)));
    OnModal<TReadTableForm>([&](TReadTableForm *read) {
        TypeText(read->EditFileName, priceFile);
        read->BtnOpen->click();
        EXPECT_EQ(read->Table.RecordCount(), 2);
        OnModal<TCopyTab2TabForm>([&](TCopyTab2TabForm *mapping) {
            auto row = [&](const QString &title) {
                for (int r = 0; r < mapping->GridDestination->rowCount(); ++r)
                    if (mapping->GridDestination->item(r, 0)->text() == title)
                        return r;
                ADD_FAILURE() << "no field " << title.toStdString();
                return 0;
            };
            mapping->DropOn(row(u"Уникальный код прайс-листа"_s), u"Код"_s);
            mapping->DropOn(row(u"Наименование товара"_s), u"Наименование"_s);
            mapping->DropOn(row(u"Наименование производителя"_s), u"Производитель"_s);
            mapping->DropOn(row(u"Цена с НДС в т.ч."_s), u"Цена"_s);
            mapping->DropOn(row(u"Количество"_s), u"Остаток"_s);
            shot(mapping, "price_list_columns");
            mapping->BtnOk->click();
        });
        read->BtnOk->click();
    });
    action(prices, "BtnImport")->trigger();
    settle();
    EXPECT_EQ(value(u"select count(*) from prices_rows where id_prices_headers = :h"_s, {priceList}).toInt(), 2)
        << errors().toStdString();
    prices->parentWidget()->close();
    settle();

    //  b. The summary price list: 12 packs of the first goods ordered by typing on its row, then
    //     "Сформировать заявки".
    mainAction(main, "ActionMultiprice")->trigger();
    TMultiPriceUIForm *multi = MultiPriceUIForm();
    ASSERT_NE(multi, nullptr);
    ASSERT_TRUE(multi->WaitCollected());
    multi->parentWidget()->showMaximized();
    MemDataSet &offers = multi->Model()->MainDS;
    ASSERT_TRUE(offers.Locate(u"NAME"_s, Variant(kGoods[0].Name))) << offers.RecordCount();
    multi->GridMain3->setFocus();
    OnModal<TGetVal1Form>([&](TGetVal1Form *box) {
        TypeText(box->EditValue, u"2"_s);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box->EditValue, &enter);
    });
    {
        // "1" starts the quantity box, "2" is typed in it.
        QKeyEvent one(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, u"1"_s);
        QApplication::sendEvent(multi->GridMain3->focusWidget() ? multi->GridMain3->focusWidget() : multi->GridMain3, &one);
    }
    settle();
    EXPECT_EQ(multi->LabSumma->text(), u"Итого: 462,00"_s);   // 12 × 38,50
    OnModal<TMultiPriceOrderTotalForm>([](TMultiPriceOrderTotalForm *d) { d->findChild<QPushButton *>(u"ButtonOk"_s)->click(); });
    multi->ActionMakePreqs->trigger();
    settle();
    const qint64 request = value(u"select max(id) from out_preq where id_prices_headers = :h"_s, {priceList}).toInt64();
    ASSERT_NE(request, 0) << errors().toStdString();
    // Numbered by the program and filed under the workstation's storage.
    EXPECT_EQ(value(u"select id_storage from out_preq where id = :i"_s, {request}).toInt64(), storage);
    bool numbered = false;
    EXPECT_GT(value(u"select trim(number_doc) from out_preq where id = :i"_s, {request}).toString().toInt(&numbered), 0);
    EXPECT_TRUE(numbered);
    EXPECT_EQ(value(u"select sum(quantity) from out_preq_rows where id_out_preq = :i"_s, {request}).toInt(), 12);
    multi->parentWidget()->close();
    settle();

    //  c. Where the supplier's orders go: "Организации", the supplier's "Параметры экспорта заявки
    //     данному поставщику" — its order mail and the folder its files are left in.
    const QString folder = dir.filePath(u"orders/Фармоптторг"_s);
    SmtpStandIn smtp;
    const qint64 supplier = value(u"select id from orgs where name = 'Фармоптторг'"_s).toInt64();
    mainAction(main, "ActionAgents")->trigger();
    auto *orgBook = qobject_cast<tP2RefOrgsForm *>(openWindow(main, "tP2RefOrgsForm"));
    ASSERT_NE(orgBook, nullptr);
    ASSERT_TRUE(orgBook->FindRec(QString::number(supplier)));
    OnModal<Teditexportoutpreqorgparamsform>([&](Teditexportoutpreqorgparamsform *d) {
        TypeText(d->EditEmail, u"zakaz@farmopt.ru"_s);
        TypeText(d->EditDir, folder);
        d->BtnOk->click();
    });
    action(orgBook, "NExportOutPreqParams")->trigger();
    settle();
    orgBook->parentWidget()->close();
    settle();

    //  d. "Заявки поставщикам": the request the summary price list made ready, then the tool
    //     bar's "Отправить"; the program asks once for its mail server and sender.
    mainAction(main, "ActionPreqOut")->trigger();
    auto *requests = qobject_cast<Tp2RefPReqsForm *>(openWindow(main, "Tp2RefPReqsForm"));
    ASSERT_NE(requests, nullptr);
    requests->parentWidget()->showMaximized();
    action(requests, "ActionOpen")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !requests->Loading(); }, 30000));
    settle();
    ASSERT_TRUE(requests->QueryPreqHeaders->Locate(u"ID"_s, Variant(request)));
    EXPECT_EQ(requests->QueryPreqHeaders->FieldByName(u"CAN_USE_TEXT"_s)->AsString().trimmed(), u"Готова"_s);
    QToolButton *send = nullptr;
    for (QWidget *w : action(requests, "ActionExportPreq")->associatedWidgets())
        if (auto *b = qobject_cast<QToolButton *>(w))
            send = b;
    ASSERT_NE(send, nullptr) << "no tool-bar button";
    ASSERT_TRUE(send->isEnabled());
    OnModal<TCheckMailParamsForm>([&](TCheckMailParamsForm *mail) {
        TypeText(mail->EditSMTPServer, u"127.0.0.1"_s);
        mail->EditSMTPPort->setValue(smtp.Port());
        TypeText(mail->EditMyMailAddress, u"apteka1@example.ru"_s);
        mail->ButtonOK->click();
    });
    port->Clear();
    send->click();
    ASSERT_TRUE(WaitUntil([&] { return !requests->Loading() && !smtp.Messages().empty(); }, 30000)) << errors().toStdString();
    settle();
    EXPECT_TRUE(alerts(mtError).isEmpty()) << errors().toStdString();
    // The file in the supplier's folder: a header line and the ordered goods.
    QFile file(QDir(folder).filePath(u"Заявка %1.csv"_s.arg(request)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QString csv = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(csv.startsWith(u"Код;Наименование;"_s)) << csv.toStdString();
    EXPECT_TRUE(csv.contains(kGoods[0].Name + u";"_s)) << csv.toStdString();
    EXPECT_TRUE(csv.contains(u";12;38,50;462,00;"_s)) << csv.toStdString();
    // The mail, taken by the SMTP server on this computer.
    const auto mails = smtp.Messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].Rcpts, QList<QByteArray>{QByteArray("zakaz@farmopt.ru")});
    EXPECT_TRUE(mails[0].Data.contains("Content-Disposition: attachment")) << mails[0].Data.left(2000).toStdString();
    // Sent: the date stamped and the list says so.
    EXPECT_FALSE(value(u"select date_sent from out_preq where id = :i"_s, {request}).isNull());
    EXPECT_EQ(requests->QueryPreqHeaders->FieldByName(u"ID"_s)->AsLargeInt(), request);
    EXPECT_EQ(requests->QueryPreqHeaders->FieldByName(u"CAN_USE_TEXT"_s)->AsString().trimmed(), u"Отправлена"_s);
    shot(requests, "supplier_request_sent");

    //  e. The request on paper, from the layout a new database ships.
    port->Clear();
    const QString printed = printedText(action(requests, "ActionPrintOnePreq"), u"Заявка"_s, "supplier_request_printed");
    const QString number = value(u"select trim(number_doc) from out_preq where id = :i"_s, {request}).toString();
    for (const QString &s : {u"Заявка поставщику № %1"_s.arg(number), u"Поставщик: Фармоптторг"_s, u"Склад: Аптека №1"_s,
                             kGoods[0].Name, u"12 38,50 462,00"_s, u"Итого: 462,00"_s})
        EXPECT_TRUE(printed.contains(s)) << s.toStdString() << " in: " << printed.toStdString();
    requests->parentWidget()->close();
    settle();
}
