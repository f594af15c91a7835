// The windows of a working day on a database made by "vexctl db create": one sum reading the
// same in the invoice, the journal and the balances; the captions of "Установки" fitting their
// texts; windows opening maximised or at a size to work in; columns inserted in the table editor
// staying shown.
#include "WorkingDay.h"

using namespace Qt::StringLiterals;
using namespace workingday;

// One sum, one text: with the formats the program's start-up sets from local settings that hold
// no format key, whatever the machine's locale, a sum of 2235 reads "2 235,00" in the incoming
// invoice (its price), in the outgoing journal (its total) and in the goods balances (the value
// of what is left).
TEST_F(app_WorkingDay, ASumReadsTheSameInTheInvoiceTheJournalAndTheBalances)
{
    russianFormats = false;
    runProgram([this](TMainVexlagerForm *main) {
        EXPECT_EQ(GetFormatSettings().DecimalSeparator, u',');
        EXPECT_EQ(GetFormatSettings().ThousandSeparator, QChar(0x00A0));
        // Two units received at 2235, one sold at 2235: one unit at 2235 is left.
        if (!other)
            other = testdb::Attach(db);
        qint64 invoice = 0;
        {
            fb::WorkScope scope(other.get(), true);
            fb::Transaction *tr = scope.transaction();
            auto id = [&](const QString &sql, const fb::VarArr &p = {}) { return fb::QueryValue(tr, sql, p).toInt64(); };
            const Variant day = Variant::fromDateTime(dt::EncodeDate(2026, 3, 10));
            const qint64 storage = id(u"insert into orgs (code, name, is_storage) values ('S', 'Аптека', 1) returning id"_s);
            const qint64 supplier = id(u"insert into orgs (code, name, is_in_orgs) values ('P', 'Поставщик', 1) returning id"_s);
            const qint64 buyer = id(u"insert into orgs (code, name, is_out_orgs) values ('B', 'Покупатель', 1) returning id"_s);
            const qint64 goods = id(u"insert into goods (code, name, nds) values ('G', 'Товар', 10) returning id"_s);
            const qint64 card = id(u"insert into cards (id_goods, seria) values (:g, 'S1') returning id"_s, {Variant(goods)});
            invoice = id(u"insert into in_invoices (number_doc, date_doc, date_shipping, id_storage, id_orgs, id_doc_reasons, "
                          "summary_price, summary_price_out, doc_status) values (1, :d, :d, :s, :o, "
                          "(select first 1 id from doc_reasons where is_in = 1 order by id), 4470, 4470, 1) returning id"_s,
                         {day, Variant(storage), Variant(supplier)});
            const qint64 row = id(u"insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, "
                                   "price, price_out, nds, nds_out, summary_price) values (:h, :g, :c, 2, 1, 2235, 2235, 10, 10, 4470) "
                                   "returning id"_s,
                                  {Variant(invoice), Variant(goods), Variant(card)});
            id(u"update cards set id_in_invoices_rows = :r where id = :c returning id"_s, {Variant(row), Variant(card)});
            const qint64 sale = id(u"insert into out_invoices (number_doc, date_doc, date_shipping, id_storage, id_orgs, "
                                    "id_doc_reasons, summary_price, doc_status) values (1, :d, :d, :s, :o, "
                                    "(select first 1 id from doc_reasons where is_out = 1 order by id), 2235, 1) returning id"_s,
                                   {day, Variant(storage), Variant(buyer)});
            id(u"insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr, price, "
               "nds, summary_price) values (:h, :r, :g, 1, 1, 2235, 10, 2235) returning id"_s,
               {Variant(sale), Variant(row), Variant(goods)});
            fb::QueryValue(tr, u"select count(*) from set_goods_balances(null, 0)"_s, {});
            scope.Commit();
        }
        const QString expected = u"2\u00a0235,00"_s;

        OpenKnownDocumentForm(u"TInInvoiceForm"_s, invoice, 0);
        settle();
        ASSERT_EQ(openWindows<TInInvoiceForm>(main).size(), 1);
        TInInvoiceForm *in = openWindows<TInInvoiceForm>(main).first();
        auto *inGrid = child<TzvDBGrid>(in, "Grid");
        ASSERT_EQ(inGrid->model()->rowCount(), 1) << errors().toStdString();
        EXPECT_EQ(inGrid->DataModel()->DisplayText(0, ColumnOf(inGrid, u"PRICE"_s)), expected);
        in->parentWidget()->close();

        mainAction(main, "ActionOutInvoicesList")->trigger();
        QWidget *journal = openWindow(main, "TOutInvoicesListForm");
        ASSERT_NE(journal, nullptr);
        action(journal, "SpeedButtonRefresh")->trigger();
        EXPECT_TRUE(WaitUntil([&] { return child<QLabel>(journal, "LabQNTDocs")->text() == u"1"_s; }, 30000));
        EXPECT_EQ(child<QLabel>(journal, "LabSummary")->text(), expected);
        journal->parentWidget()->close();

        mainAction(main, "ActionBalancesGoods")->trigger();
        QWidget *balances = openWindow(main, "TBalancesGoodsForm");
        ASSERT_NE(balances, nullptr);
        action(balances, "SpButtonRefresh")->trigger();
        EXPECT_TRUE(WaitUntil([&] { return child<QLabel>(balances, "LabCNTCodes")->text() == u"1"_s; }));
        EXPECT_EQ(child<QLabel>(balances, "LabSummaryIn")->text(), expected);
        balances->parentWidget()->close();
        settle();
    });
}

// Every caption of every page of "Установки" and every entry of its page tree shows its whole
// text, in a dialog as large as a screen of 1600×1000 and of 1280×800 leaves it.
TEST_F(app_WorkingDay, SettingsCaptionsAndTreeEntriesFitTheirTexts)
{
    runProgram([this](TMainVexlagerForm *main) {
        mainAction(main, "ActionAdmin")->trigger();
        Tp2ParamProgForm *params = ParamProgForm();
        ASSERT_NE(params, nullptr);
        params->TreeView->expandAll();
        QList<QTreeWidgetItem *> items;
        std::function<void(QTreeWidgetItem *)> collect = [&](QTreeWidgetItem *i) {
            items << i;
            for (int c = 0; c < i->childCount(); ++c)
                collect(i->child(c));
        };
        for (int i = 0; i < params->TreeView->topLevelItemCount(); ++i)
            collect(params->TreeView->topLevelItem(i));
        ASSERT_GT(items.size(), 50);
        const auto pathOf = [](QTreeWidgetItem *i) {
            QStringList p;
            for (; i; i = i->parent())
                p.prepend(i->text(0));
            return p.join(u": "_s);
        };
        for (const QSize screen : {QSize(1600, 1000), QSize(1280, 800)}) {
            SCOPED_TRACE(screen.width());
            // The dialog as large as the screen leaves it, title bar and task bar aside.
            params->resize(screen.width() - 20, screen.height() - 80);
            params->show();
            settle();
            EXPECT_LE(params->width(), screen.width());
            EXPECT_LE(params->height(), screen.height());
            QStringList cut;
            const QFontMetrics treeMetrics(params->TreeView->font());
            for (QTreeWidgetItem *item : items) {
                const QRect r = params->TreeView->visualItemRect(item);
                if (r.left() + treeMetrics.horizontalAdvance(item->text(0)) > params->TreeView->viewport()->width()
                    || treeMetrics.horizontalAdvance(item->text(0)) > r.width())
                    cut << u"дерево: "_s + pathOf(item);
            }
            // The dialog at the size it opens at on the screen: no page scrolls sideways.
            params->resize(Tp2ParamProgForm::FirstSize(QSize(screen.width(), screen.height() - 40)));
            settle();
            QStringList wide;
            for (QTreeWidgetItem *item : items) {
                params->TreeView->setCurrentItem(item);
                settle();
                QWidget *page = params->CurrentPage();
                if (!page)
                    continue;
                cut << cutLabels(page, pathOf(item));
                auto *scroll = page->parentWidget() ? qobject_cast<QScrollArea *>(page->parentWidget()->parentWidget()) : nullptr;
                if (scroll && scroll->horizontalScrollBar()->isVisible())
                    wide << pathOf(item) + u" "_s + QString::number(page->minimumSizeHint().width()) + u" > "_s
                                + QString::number(scroll->viewport()->width());
            }
            EXPECT_TRUE(cut.isEmpty()) << cut.size() << " cut:\n" << cut.join(u'\n').toStdString();
            EXPECT_TRUE(wide.isEmpty()) << wide.size() << " scroll sideways:\n" << wide.join(u'\n').toStdString();
        }
        // At 1280×800 the cash reasons stand in one column, every field with its flag in view.
        // The barcode page, whose long flags wrap instead of widening it past the dialog.
        params->SelectPath(u"Автоматизация: Штрихкоды"_s);
        shot(params, "settings_barcodes_1280x800");
        params->SelectPath(u"Документы: Накладные: Чеки ТЗ: Основания для основных операций"_s);
        settle();
        QWidget *reasons = params->CurrentPage();
        ASSERT_NE(reasons, nullptr);
        QWidget *viewport = reasons->parentWidget();
        EXPECT_LE(reasons->width(), viewport->width()) << "no scrolling sideways";
        params->move(0, 0);
        settle();
        shot(params, "settings_cash_reasons_1280x800");
        port->PushAnswer(0);
        action(params, "ActionClose")->trigger();
        settle();
    });
}

// The windows that opened too small open at a size to work in, in a main window of 1280×800
// and of 1600×1000, with their captions whole; the reason picker of a document shows a
// screenful of rows.
// The turnover sheet and the outgoing requests open as the other document windows do: beside a
// maximised incoming invoice they open maximised in front and the invoice comes back maximised,
// also when they were last closed un-maximised.
TEST_F(app_WorkingDay, WindowsOpenMaximisedBesideAMaximisedInvoice)
{
    runProgram([this](TMainVexlagerForm *main) {
        main->setGeometry(0, 0, 1280, 800);
        settle();
        for (const char *name : {"ActionOborot", "ActionPreqOut"})
            for (int round = 0; round < 2; ++round) {
                SCOPED_TRACE(std::string(name) + " round " + std::to_string(round));
                mainAction(main, "ActionInInvoice")->trigger();
                settle();
                QMdiSubWindow *invoice = main->MdiArea()->activeSubWindow();
                ASSERT_NE(invoice, nullptr);
                invoice->showMaximized();
                settle();
                mainAction(main, name)->trigger();
                settle();
                QMdiSubWindow *opened = main->MdiArea()->activeSubWindow();
                ASSERT_NE(opened, nullptr);
                EXPECT_NE(opened, invoice);
                EXPECT_TRUE(opened->isMaximized()) << opened->widget()->metaObject()->className();
                main->MdiArea()->setActiveSubWindow(invoice);
                settle();
                EXPECT_TRUE(invoice->isMaximized()) << "the invoice was un-maximised";
                // The first round leaves the window closed un-maximised: its kept state is normal.
                main->MdiArea()->setActiveSubWindow(opened);
                settle();
                if (round == 0)
                    opened->showNormal();
                settle();
                for (QMdiSubWindow *s : main->MdiArea()->subWindowList())
                    s->close();
                settle();
                ASSERT_TRUE(main->MdiArea()->subWindowList().isEmpty()) << errors().toStdString();
            }
    });
}

TEST_F(app_WorkingDay, WindowsOpenAtASizeToWorkIn)
{
    runProgram([this](TMainVexlagerForm *main) {
        const std::pair<const char *, const char *> windows[] = {{"ActionCommercialOffer", "TCommercialOfferForm"},
                                                                 {"ActionSQLScripter", "TSQLScripterForm"},
                                                                 {"ActionEditScheduler", "TEditSchedulerForm"}};
        for (const QSize screen : {QSize(1280, 800), QSize(1600, 1000)}) {
            SCOPED_TRACE(screen.width());
            main->setGeometry(0, 0, screen.width(), screen.height());
            settle();
            const QSize area = main->MdiArea()->viewport()->size();
            for (const auto &[actionName, cls] : windows) {
                SCOPED_TRACE(cls);
                mainAction(main, actionName)->trigger();
                settle();
                QWidget *w = openWindow(main, cls);
                ASSERT_NE(w, nullptr);
                const QWidget *frame = w->parentWidget();
                EXPECT_GE(frame->width(), std::min(area.width(), 800)) << frame->width() << " of " << area.width();
                EXPECT_GE(frame->height(), std::min(area.height(), 450)) << frame->height() << " of " << area.height();
                const QStringList cut = cutLabels(w, QLatin1String(cls));
                EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
                w->parentWidget()->close();
                settle();
            }
        }

        // The reason picker of a new incoming invoice: at least ten rows to choose from.
        main->setGeometry(0, 0, 1280, 800);
        value(u"select 0 from rdb$database"_s);
        const qint64 storage =
            uib::UIBExecSQLDB(u"insert into orgs (name, is_storage) values ('Аптека', 1) returning id"_s, {}, other.get(), true).toInt64();
        GetAppIniFile()->SetCurrentStorage(storage);
        mainAction(main, "ActionInInvoice")->trigger();
        ASSERT_EQ(openWindows<TInInvoiceForm>(main).size(), 1);
        TInInvoiceForm *in = openWindows<TInInvoiceForm>(main).first();
        action(in, "ActionNew")->trigger();
        ASSERT_TRUE(in->IsOpened()) << errors().toStdString();
        QWidget *edit = child(in, "EditDocReason");
        ASSERT_NE(edit, nullptr);
        QWidget *combo = qobject_cast<TzvComboEdit *>(edit) ? edit : edit->findChild<TzvComboEdit *>();
        ASSERT_NE(combo, nullptr);
        int rows = 0;
        QSize picker;
        auto *poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [&] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            Tp2RefForm *list = d ? d->findChild<Tp2RefForm *>() : nullptr;
            if (!list)
                return;
            poll->stop();
            settle();
            picker = d->size();
            const int rowHeight = std::max(1, list->Grid->verticalHeader()->defaultSectionSize());
            rows = list->Grid->viewport()->height() / rowHeight;
            d->reject();
        });
        poll->start();
        combo->setFocus();
        SendKey(combo, Qt::Key_Down);
        poll->stop();
        delete poll;
        EXPECT_GE(rows, 10) << picker.width() << "x" << picker.height();
        EXPECT_LE(picker.width(), 1280);
        EXPECT_LE(picker.height(), 800);
        port->PushAnswer(0);
        in->parentWidget()->close();
        settle();
    });
}

// A column inserted through "Редактор таблицы" of the incoming invoice's grid (the grid's own
// menu item, the editor and its field list) is shown at once, stored in the grid's layout file
// as inserted, and shown again in the window opened anew, before and after a document opens.
TEST_F(app_WorkingDay, ColumnsInsertedInTheTableEditorStayShown)
{
    value(u"select 0 from rdb$database"_s);
    const qint64 storage =
        uib::UIBExecSQLDB(u"insert into orgs (name, is_storage) values ('Аптека №1', 1) returning id"_s, {}, other.get(), true).toInt64();
    runProgram([&](TMainVexlagerForm *main) {
        GetAppIniFile()->SetCurrentStorage(storage);
        const QString field = u"CUSTOMS_DECLARATION"_s;
        auto openInvoice = [&] {
            mainAction(main, "ActionInInvoice")->trigger();
            const QList<TInInvoiceForm *> forms = openWindows<TInInvoiceForm>(main);
            return forms.isEmpty() ? nullptr : forms.first();
        };
        auto shown = [&](TInInvoiceForm *form) {
            auto *g = form->findChild<TzvDBGrid *>(u"Grid"_s);
            const int i = ColumnOf(g, field);
            if (i < 0)
                return u"no column"_s;
            if (!g->Columns()[i]->Visible() || g->isColumnHidden(i) || g->columnWidth(i) < 8)
                return u"hidden (model columns %1 of %2, width %3)"_s.arg(g->model()->columnCount()).arg(g->Columns().Count()).arg(g->columnWidth(i));
            return g->Columns()[i]->Title().Caption;
        };
        TInInvoiceForm *in = openInvoice();
        ASSERT_NE(in, nullptr);
        ASSERT_EQ(shown(in), u"no column"_s);
        // The editor lists the fields of the open document's rows.
        action(in, "ActionNew")->trigger();
        ASSERT_TRUE(in->IsOpened()) << errors().toStdString();
        in->Document().NoDialog = true;
        auto *grid = in->findChild<TzvDBGrid *>(u"Grid"_s);
        QAction *editor = nullptr;
        for (QAction *a : in->findChildren<QAction *>(u"zvGridSaverMenuItem"_s))
            editor = a;
        ASSERT_NE(editor, nullptr) << "the grid's menu has no \"Редактор таблицы\"";
        EXPECT_EQ(editor->text(), u"Редактор таблицы"_s);
        bool inserted = false;
        OnModal<TColEditForm>([&](TColEditForm *e) {
            OnModal<TNewFieldForm>([&](TNewFieldForm *d) {
                const int i = d->ComboBoxFields->findData(field);
                ASSERT_GE(i, 0);
                d->ComboBoxFields->setCurrentIndex(i);
                d->BitBtnOk->click();
                inserted = true;
            });
            e->BitBtnInsert->click();
            e->BitBtnOk->click();
        });
        grid->setFocus();
        editor->trigger();
        ASSERT_TRUE(inserted);
        EXPECT_EQ(shown(in), u"№ тамож. декл."_s);
        in->parentWidget()->close();
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // The layout file keeps the column as inserted.
        QString stored;
        for (QDirIterator it(GetAppLocalDataFolder(), {u"TInInvoiceForm.Grid*.ini"_s}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                stored += QString::fromLatin1(f.readAll());
        }
        EXPECT_TRUE(stored.contains(u"Field="_s + field)) << stored.toStdString();
        EXPECT_TRUE(stored.contains(u"Inserted=1"_s)) << stored.toStdString();

        // Opened anew: shown, also once a document is open.
        in = openInvoice();
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(shown(in), u"№ тамож. декл."_s);
        action(in, "ActionNew")->trigger();
        ASSERT_TRUE(in->IsOpened()) << errors().toStdString();
        EXPECT_EQ(shown(in), u"№ тамож. декл."_s);
        in->Document().NoDialog = true;
        in->parentWidget()->close();
        settle();
    });
}
