// The marking windows on the seeded database: the incoming list loaded through its action,
// selection, scanner, settings and the failure path; our organisations' window and chooser;
// a picture of the list with colours, selected rows and log lines.
#include "CheckMarksInStoragesUnit.h"
#include "CheckMarksOutExternalUnit.h"
#include "ColorBox.h"
#include "KnownForms.h"
#include "ModalSteps.h"
#include "MDLPOurOrgsEditHelper.h"
#include "MDLPOurOrgsUnit.h"
#include "MarkingWindowEntries.h"
#include "MarksListsFixture.h"
#include "RegisterMarkingWindows.h"
#include "ShowIOSTATUSUnit.h"
#include "zvControls.h"
#include "RepoManager.h"
#include "ScannerReceiver.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>

// Drives the marking windows through their own actions, scanner input and dialogs on a seeded
// database, then checks the tables, hints, settings and stored values they leave. Rows reach a
// form's Table when ActionRefresh is triggered; the load ends later, so a test waits for IsRunning
// to turn false before reading keys or moving the cursor. The port records hints and supplies
// queued answers, which makes order matter: clear it before the step whose messages count, and
// push an answer before the action that asks. Settings and the registered window entries outlive a
// single form, so tests reset or restore them.
class MarksWindows : public MarksLists
{
protected:
    void SetUp() override
    {
        MarksLists::SetUp();
        // The incoming form writes this section when it closes. Anything left there would become
        // the starting state of the next form and upset checks on untouched settings, such as
        // index 0 or clSilver.
        ini()->EraseSection(QStringLiteral("TCheckMarksInStoragesForm"));
    }
    // Triggers the action by object name and waits for the load.
    static void Refresh(TCheckMarksInStoragesForm &w)
    {
        // A failed ASSERT returns from this helper alone, not from the calling test. The test goes
        // on with the failure recorded, so later mismatches in the same run may just follow from a
        // load that did not finish.
        QAction *a = w.findChild<QAction *>(QStringLiteral("ActionRefresh"));
        ASSERT_NE(a, nullptr);
        a->trigger();
        ASSERT_TRUE(WaitUntil([&] { return !w.IsRunning(); }));
        // The running flag can drop while events are still queued. One more pass delivers them
        // before the caller looks at the tab, the rows or the controls.
        QApplication::processEvents();
    }
    QStringList hints(TMsgDlgType type) const
    {
        QStringList out;
        // Records are read in the order the port returns them, so the last element of the result
        // is the latest hint of that type. Headers are dropped here; a test that needs them reads
        // the records itself.
        for (const UiRecord &r : port->Records(UiRecord::ShowHint))
            if (r.HintType == type)
                out << r.Text;
        return out;
    }
};

TEST_F(MarksWindows, IncomingListLoadsSelectsAndScans)
{
    auto *w = new TCheckMarksInStoragesForm;
    w->show();
    EXPECT_EQ(w->PageControl->currentWidget(), w->TabGeneral);
    Refresh(*w);
    EXPECT_EQ(w->PageControl->currentWidget(), w->TabData);
    // R1 carries three marks and gives three keys, while R2 appears once under a key without a
    // mark. An invoice row without marks must therefore stay in the list, which makes four rows in
    // total.
    EXPECT_EQ(Keys(w->Table), (QSet<QString>{Key(R1, M1), Key(R1, M2), Key(R1, M3), Key(R2)}));
    EXPECT_TRUE(w->ActionRefresh->isEnabled() && w->EditSGTIN->isEnabled());

    // The current row survives a reload; the selection does not.
    ASSERT_TRUE(Find(w->Table, Key(R1, M2)));
    // The selected row M1 is deliberately not the current row M2. After the reload the two states
    // can be told apart: the cursor is still on M2, and the selection of M1 is gone.
    w->SetRowSelected(Key(R1, M1), true);
    Refresh(*w);
    EXPECT_EQ(w->CurrentKey(), Key(R1, M2));
    EXPECT_TRUE(w->SelectedKeys().isEmpty());

    port->Clear();
    // M3 is the one seeded mark selected by its SSCC, so the action must pick exactly one row and
    // report the count 1.
    w->NSelSSCC->trigger();
    EXPECT_EQ(w->SelectedKeys(), QStringList{Key(R1, M3)});
    // Either hint type is accepted for the count; the text is what matters here.
    EXPECT_TRUE(hints(mtCustom).contains(QStringLiteral("Найдено позиций: 1")) || hints(mtInformation).contains(QStringLiteral("Найдено позиций: 1")));

    // Scanner: on "Данные" a known code moves to its row, an unknown one warns.
    port->Clear();
    // The return value tells whether a window took the code. On the data tab both codes are taken,
    // even the unknown one, because the warning is already its answer.
    EXPECT_TRUE(InjectScannedCode(barcode1));
    EXPECT_EQ(w->CurrentKey(), Key(R1, M1));
    EXPECT_TRUE(InjectScannedCode(QStringLiteral("4601234567890")));
    EXPECT_TRUE(hints(mtWarning).contains(QStringLiteral("Код не найден в данном списке")));
    // On "Общие" a full mark fills the SGTIN filter, a plain EAN goes on.
    w->PageControl->setCurrentWidget(w->TabGeneral);
    // The same barcode that moved the cursor a moment ago now becomes filter text, so the visible
    // tab decides what a scan does. The EAN below returns false, which leaves it for other
    // receivers.
    EXPECT_TRUE(InjectScannedCode(barcode1));
    EXPECT_EQ(w->EditSGTIN->text(), sgtin1);
    EXPECT_FALSE(InjectScannedCode(QStringLiteral("4601234567890")));

    // The filter drives the same statement: the SGTIN keeps M1 only.
    Refresh(*w);
    // No filter is typed for this reload. The SGTIN that the scan left in EditSGTIN does the
    // narrowing, from four rows to one.
    EXPECT_EQ(Keys(w->Table), (QSet<QString>{Key(R1, M1)}));

    // Settings: the indexes and the period's start are written whatever the boxes say; only
    // the ticked ones come back.
    w->EditIOStatus->setCurrentIndex(2);
    // The two combo boxes get different non-zero indexes, and just this one has its box ticked.
    // Both 2 and 3 must be written, yet the next form may bring back the 3 alone.
    w->EditIsMarking->setCurrentIndex(3);
    w->CheckFixIsMarking->setChecked(true);
    // Asks for a very uneven split, so that the check on the stored splitter value, at least 50,
    // is put to the test by a pane of 10.
    w->Splitter->setSizes({400, 10});
    w->EditColorTransferReason_BG->SetSelected(clYellow);
    // Closing is what writes the settings, so the values are read back after it. The pointer w is
    // not used again from here on.
    w->close();
    QApplication::processEvents();
    // The default of -1 is no valid index here, so a key that was not written cannot pass for a
    // stored one. The splitter check works the same way with 0, which is below its bound of 50.
    EXPECT_EQ(ini()->ReadInteger(QStringLiteral("TCheckMarksInStoragesForm"), QStringLiteral("IOSTATUS"), -1), 2);
    EXPECT_EQ(ini()->ReadInteger(QStringLiteral("TCheckMarksInStoragesForm"), QStringLiteral("IsMarking"), -1), 3);
    EXPECT_TRUE(ini()->ValueExists(QStringLiteral("TCheckMarksInStoragesForm"), QStringLiteral("mindataprih")));
    EXPECT_GE(ini()->ReadInteger(QStringLiteral("TCheckMarksInStoragesForm"), QStringLiteral("splitter"), 0), 50);
    // A second form built on the same settings shows what is restored. IOSTATUS is stored as 2 but
    // its box was not ticked, so the index starts at 0; the ticked IsMarking returns as 3.
    TCheckMarksInStoragesForm again;
    EXPECT_EQ(again.EditIOStatus->currentIndex(), 0);
    EXPECT_EQ(again.EditIsMarking->currentIndex(), 3);
    EXPECT_EQ(again.EditColorTransferReason_BG->Selected(), clYellow); // the colour boxes are kept as they are
    EXPECT_EQ(again.EditColorReturnReason_BG->Selected(), clSilver);
}

TEST_F(MarksWindows, FailuresRestoreTheWindow)
{
    TCheckMarksInStoragesForm w;
    w.show();
    // The hook throws while the refresh is being started. The action must catch this itself and
    // turn it into a hint, since an exception leaving trigger() would end the test here.
    w.BeforeStart = [] { throw Exception(QStringLiteral("сбой сборки")); };
    port->Clear();
    w.ActionRefresh->trigger();
    QApplication::processEvents();
    bool seen = false;
    // Header and text must match within one and the same record. That is why the raw records are
    // searched instead of hints(), which keeps the text alone.
    for (const UiRecord &r : port->Records(UiRecord::ShowHint))
        seen = seen || (r.Header == QStringLiteral("Ошибка при открытии реестра входящих документов МДЛП") && r.Text == QStringLiteral("сбой сборки"));
    EXPECT_TRUE(seen);
    EXPECT_FALSE(w.IsRunning());
    // The filters and the grid must be usable again after the failure, or the user could not
    // retry. The list names QWidget* explicitly because the members have different pointer types,
    // from which no common element type could be deduced.
    for (QWidget *c : std::initializer_list<QWidget *>{w.EditSGTIN, w.EditIOStatus, w.Grid5, w.EditMainOrg})
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();

}

TEST_F(MarksWindows, PrintingHandsOverTheTableAndVariables)
{
    TCheckMarksInStoragesForm w;
    Refresh(w);
    EXPECT_EQ(w.Table.RecordCount(), 4);
    // Cleared first, so that the group name checked below can only have been set by the print
    // action and not by an earlier step.
    w.RepoManager->GroupName.clear();
    w.findChild<QAction *>(QStringLiteral("ActionPrint"))->trigger();
    EXPECT_EQ(w.RepoManager->GroupName, QStringLiteral("МаркиПриходы"));
    // Compares addresses: the report works on the form's own table, not on a copy, so rows and
    // cursor are shared with the window.
    EXPECT_EQ(w.RepoManager->DataSet(), &w.Table);
    const QString vars = w.RepoManager->VarList().Text();
    // Only the presence of each variable name is checked, not its value, so a renamed or dropped
    // variable is caught while the filter contents stay free.
    for (const char *v : {"VarMinDate", "VarMaxDate", "VarStorage", "VarStorageName", "VarOrg", "VarOrgName", "VarFilterIOStatus",
                          "VarFilterIsMarking", "FilterMarksGroups"})
        EXPECT_TRUE(vars.contains(QLatin1String(v))) << v;
}

TEST_F(MarksWindows, OurOrganisationsWindowAndChooser)
{
    // At level 5 the three editing actions are disabled but the connection check stays enabled; at
    // level 0, further down, editing is allowed. The level is set before the form is built, and
    // each form lives in its own block so that it is gone before the level changes.
    UserProgram()->SetUserLevel(5);
    {
        TMDLPOurOrgsForm f;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("МДЛП - наши организации"));
        EXPECT_FALSE(f.BtnAdd->isEnabled());
        EXPECT_FALSE(f.BtnEdit->isEnabled());
        EXPECT_FALSE(f.BtnDel->isEnabled());
        EXPECT_TRUE(f.ToolButton2->isEnabled());
        QList<qint64> ids;
        for (f.CDS.First(); !f.CDS.Eof(); f.CDS.Next())
            ids << f.CDS.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        EXPECT_TRUE(ids.contains(H) && ids.contains(H2));
        // The connection check of the fixture's organisation against the stand-in.
        ASSERT_TRUE(f.CDS.Locate(QStringLiteral("ID"), Variant(org), 0));
        port->Clear();
        f.ToolButton2Click();
        ASSERT_FALSE(port->Records(UiRecord::ShowHint).isEmpty());
        EXPECT_EQ(port->Records(UiRecord::ShowHint).last().Text, QStringLiteral("Подключение проведено успешно"));
        // With an empty thumbprint stored for the same organisation, the identical click must now
        // fail. The port is cleared before it, so the last hint cannot be the earlier success
        // message.
        ini()->SetMDLPThumbprint(org, QString());
        port->Clear();
        f.ToolButton2Click();
        ASSERT_FALSE(port->Records(UiRecord::ShowHint).isEmpty());
        EXPECT_EQ(port->Records(UiRecord::ShowHint).last().Header, QStringLiteral("Ошибка подключения"));
    }
    UserProgram()->SetUserLevel(0);
    {
        TMDLPOurOrgsForm f;
        EXPECT_TRUE(f.BtnAdd->isEnabled() && f.BtnEdit->isEnabled() && f.BtnDel->isEnabled());
        ASSERT_TRUE(f.CDS.Locate(QStringLiteral("ID"), Variant(H2), 0));
        // Queued before the click, because the deletion asks for confirmation while it runs.
        // Afterwards both sides are checked: the identity in orgs and the row in the form's list.
        port->PushAnswer(1);
        f.BtnDelClick();
        EXPECT_TRUE(dm->QueryValue(QStringLiteral("select mdlp_sys_id from orgs where id = :id"), {Variant(H2)}).isNull());
        EXPECT_FALSE(f.CDS.Locate(QStringLiteral("ID"), Variant(H2), 0));
    }

    QComboBox box;
    auto *helper = new TMDLPOurOrgsEditHelper(&box, true);
    // The helper is found through the combo box it was built on. Asking again must return the same
    // object and not attach a second one to the box.
    EXPECT_EQ(TMDLPOurOrgsEditHelper::GetHelper(&box, true), helper);
    ASSERT_EQ(box.count(), 2); // the empty entry and H
    EXPECT_EQ(box.itemText(1), QStringLiteral("H"));
    EXPECT_EQ(helper->ID(), 0);
    helper->SetID(H);
    EXPECT_EQ(helper->ID(), H);
    // H2 lost its identity in the block above and is not among the entries. An ID that is not
    // listed clears the choice, giving index -1 and ID 0, instead of keeping H selected.
    helper->SetID(H2);
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(helper->ID(), 0);
    QLineEdit notACombo;
    port->Clear();
    EXPECT_ANY_THROW(new TMDLPOurOrgsEditHelper(&notACombo, true));
    EXPECT_EQ(port->Records(UiRecord::ShowHint).last().Text,
              QStringLiteral("Неверное создание TMDLPOurOrgsEditHelper: Owher должен быть класса TCombobox"));
    QComboBox bare;
    // For a box without a helper the second argument decides: false returns nullptr, true throws.
    // Callers passing true can therefore use the result without a null check.
    EXPECT_EQ(TMDLPOurOrgsEditHelper::GetHelper(&bare, false), nullptr);
    EXPECT_ANY_THROW(TMDLPOurOrgsEditHelper::GetHelper(&bare, true));
}

TEST_F(MarksWindows, ValidationKeepsTheDialogOpen)
{
    TEditMDLPOurOrgsForm dlg;
    // Spaces and braces around the value show that the text is normalised even though validation
    // then stops at the missing organisation. The field is rewritten before the dialog refuses,
    // and result() stays 0 because it was neither accepted nor rejected.
    dlg.EditSYS_ID->setText(QStringLiteral(" {12345678-1234-4234-8234-123456789012} "));
    port->Clear();
    dlg.Button1Click();
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(port->Records(UiRecord::ShowHint).last().Text, QStringLiteral("Должна быть указана организация"));
    EXPECT_EQ(dlg.EditSYS_ID->text(), QStringLiteral("12345678-1234-4234-8234-123456789012"));
    EXPECT_EQ(dlg.EditClient_SECRET->echoMode(), QLineEdit::Password);
}

TEST_F(MarksWindows, Screenshot)
{
    // Three invoices, about forty marks: a transfer, a supplier without a place ID, short SGTINs.
    const qint64 trReason = Reason(QStringLiteral("ПЕР"), 1);
    const qint64 noPlace = seed().Id(QStringLiteral("insert into orgs (name, mdlp_sys_id) values ('Поставщик без адреса', "
                                                    "'44444444-4444-4444-8444-444444444444') returning id"));
    const qint64 I2 = Invoice(S1, noPlace, reason, 2, QStringLiteral("2024-03-02"));
    const qint64 I3 = Invoice(S1, SUP, trReason, 3, QStringLiteral("2024-03-03"));
    // Odd k go to I2 and even k to I3, 18 rows each. A serial is S plus twelve digits, so k = 5
    // gives S000000000005. Every ninth one, k = 0, 9, 18 and 27, loses its last character in the
    // SGTIN, while the barcode keeps the full serial. Every third mark gets 2 as its last
    // argument, the rest 0.
    for (int k = 0; k < 36; ++k) {
        const qint64 row = Row(k % 2 ? I2 : I3, goods, 1);
        const QString serial = QStringLiteral("S%1").arg(k, 12, 10, QLatin1Char('0'));
        Mark(row, QStringLiteral("04601234567890") + (k % 9 == 0 ? serial.left(12) : serial), QString(),
             QStringLiteral("01046012345678902") + serial, k % 3 ? 0 : 2);
    }
    TCheckMarksInStoragesForm w;
    w.resize(1600, 700);
    w.show();
    Refresh(w);
    w.SetRowSelected(Key(R1, M1), true);
    w.SetRowSelected(Key(R1, M2), true);
    w.AddLog(QStringLiteral("Отправка обратного акцепта в МДЛП на накладную: ") + QString::number(I1));
    w.AddLog(QStringLiteral("Документ создан: 0f1e2d3c-0000-4000-8000-000000000001"));
    w.AddLog(QStringLiteral("Запрос остановлен пользователем"));
    // The mark and identifier columns in view.
    w.Grid5->horizontalScrollBar()->setValue(w.Grid5->horizontalScrollBar()->maximum() / 2);
    QApplication::processEvents();
    // 36 rows from the loop plus the fixture's four make 40, so a lower count means that some of
    // the new rows did not reach the list.
    EXPECT_GE(w.Table.RecordCount(), 40);
    // Checks that the picture was written, not what it looks like.
    EXPECT_TRUE(w.grab().save(MarkingShotDir() + QStringLiteral("marks_incoming.png")));
}

TEST_F(MarksWindows, OutgoingListFindsAWideInvoiceID)
{
    const MarksSeed s = seed();
    const qint64 buyer = s.Id(QStringLiteral("insert into orgs (name, mdlp_sys_id) values ('B', "
                                             "'55555555-5555-4555-8555-555555555555') returning id"));
    const qint64 sale = Reason(QStringLiteral("SALE"), 0);
    // The ID is given explicitly because 3000000000 is above 2147483647, the largest signed 32-bit
    // value. An ID cut to 32 bits anywhere between the filter field and the statement would find
    // nothing.
    s.Exec(QStringLiteral("insert into out_invoices (id, number_doc, date_doc, id_storage, id_orgs, id_doc_reasons) values "
                          "(3000000000, 5, '2024-03-04', :s, :o, :r)"),
           {Variant(S1), Variant(buyer), Variant(sale)});
    const qint64 row = s.OutRow(3000000000LL, R1, goods);
    const qint64 mark = s.OutMark(row, 0, sgtin1);
    TCheckMarksOutExternalForm w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Марки в расходных документах (внешние)"));
    EXPECT_NE(w.findChild<QAction *>(QStringLiteral("ToolButton13")), nullptr);
    w.EditID_INVOICE->setText(QStringLiteral("3000000000"));
    // Triggered by hand since Refresh() accepts the incoming form type only; the wait for the load
    // is the same.
    w.findChild<QAction *>(QStringLiteral("ActionRefresh"))->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !w.IsRunning(); }));
    ASSERT_EQ(w.Table.RecordCount(), 1);
    // The key of the outgoing list is the mark's ID alone, whereas incoming keys are built from a
    // row and a mark.
    EXPECT_EQ(w.CurrentKey(), QString::number(mark));
    EXPECT_EQ(w.PageControl->currentWidget(), w.TabData);
    // "Смена акцепта" on the row, without a reload.
    QAction *change = w.findChild<QAction *>(QStringLiteral("BtnChangeAccept"));
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->text(), QStringLiteral("Смена акцепта"));
    // The change asks for confirmation, so the answer has to be waiting before the trigger. The
    // new type must then show both in the loaded table, as text, and in the database, as 0.
    port->PushAnswer(1);
    change->trigger();
    EXPECT_EQ(MarksCell(w.Table, QStringLiteral("SENT_TYPE_NAME")), QStringLiteral("Прямой акцепт"));
    EXPECT_EQ(s.Value(QStringLiteral("select sent_type from out_invoices_marks where id = :m"), {Variant(mark)}).toInt(), 0);
    // The outgoing list keeps its three indexes under the incoming list's key names.
    w.EditSent_type->setCurrentIndex(2);
    w.close();
    EXPECT_EQ(ini()->ReadInteger(QStringLiteral("TCheckMarksOutExternalForm"), QStringLiteral("SentType"), -1), 2);
    EXPECT_TRUE(ini()->ValueExists(QStringLiteral("TCheckMarksOutExternalForm"), QStringLiteral("mindata")));
}

TEST_F(MarksWindows, NavigationChecksBeforeTheEntries)
{
    // The entries as before any window filled them (other tests of this program register them).
    const MarkingWindowEntries filled = MarkingEntries();
    MarkingEntries() = MarkingWindowEntries{};
    // The destructor puts the entries back on every way out, including an ASSERT that returns
    // early. It is declared before the form, so the form is destroyed first, while the entries are
    // still empty.
    struct Restore
    {
        MarkingWindowEntries e;
        ~Restore() { MarkingEntries() = e; }
    } restore{filled};
    TCheckMarksInStoragesForm w;
    // Gives the newest warning, or an empty string if there was none, so a missing warning fails
    // the comparison instead of reading from an empty list. The inner w is the list of texts and
    // hides the form.
    auto lastWarning = [&] {
        const QStringList w = hints(mtWarning);
        return w.isEmpty() ? QString() : w.last();
    };
    port->Clear();
    // Nothing has been loaded yet, so both actions must stop at the table check. Each has its own
    // wording for it.
    w.BtnDvig->trigger();
    EXPECT_EQ(lastWarning(), QStringLiteral("Таблица не активна"));
    w.ToolButton15->trigger();
    EXPECT_EQ(lastWarning(), QStringLiteral("Таблица не открыта"));
    Refresh(w);
    struct Case
    {
        const char *name;
        qint64 row, mark;
        QAction *action;
        QString warning;
    };
    // Each case needs a row lacking just what its action wants: R2 has no last document, M3 no
    // SGTIN, M1 no SSCC. All entries are empty, so a warning about the row proves that the data is
    // checked before the entry. The two cases whose data is complete get as far as the unavailable
    // function.
    const Case cases[] = {
        {"no last document", R2, 0, w.NMDLPOpenDoc, QStringLiteral("Нет последнего документа")},
        {"last document, entry still empty", R1, M2, w.NMDLPOpenOriginalDoc, QStringLiteral("Функция недоступна в данном проекте.")},
        {"history, entry still empty", R1, M1, w.ToolButton15, QStringLiteral("Функция недоступна в данном проекте.")},
        {"no SGTIN", R1, M3, w.ActionMDLPSGTINPublic, QStringLiteral("SGTIN пуст в этой таблице")},
        {"no SGTIN for our register", R1, M3, w.ActionMDLPSGTINS, QStringLiteral("Не указан SGTIN в выбранной записи")},
        {"no SSCC", R1, M1, w.ActionMDLPSSCC, QStringLiteral("SSCC пуст в этой таблице")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Find(w.Table, Key(c.row, c.mark)));
        port->Clear();
        c.action->trigger();
        EXPECT_EQ(lastWarning(), c.warning);
    }
    // Runs only where the form class is unknown to the program; with the class registered, the
    // action would not end in this warning.
    if (FindKnownForm(QStringLiteral("TDvigNNForm")).isEmpty()) {
        port->Clear();
        w.BtnDvig->trigger();
        EXPECT_EQ(lastWarning(), QStringLiteral("Неизвестная форма TDvigNNForm\r\nОбратитесь в техподдержку!"));
    }
}

TEST_F(MarksWindows, AddingAnIdentityThroughTheDialog)
{
    UserProgram()->SetUserLevel(0);
    const qint64 fresh = seed().Id(QStringLiteral("insert into orgs (name, is_storage) values ('Новая', 1) returning id"));
    TMDLPOurOrgsForm f;
    const QString uuid = QStringLiteral("abcdefab-1234-4234-8234-123456789012");
    bool seen = false;
    // Installed before BtnAdd is triggered, because the trigger returns only after the modal
    // dialog has ended. The flag proves that the handler ran; it works on the test's locals by
    // reference.
    OnModal<TEditMDLPOurOrgsForm>([&](TEditMDLPOurOrgsForm *d) {
        seen = true;
        MdlpOrgIdentity i;
        i.OrgID = fresh;
        // The braces here and the space in the thumbprint below must not reach storage: the checks
        // expect the bare uuid and "aabb".
        i.SysID = QStringLiteral("{") + uuid + QStringLiteral("}");
        i.ClientID = uuid;
        i.ClientSecret = uuid;
        i.ThumbprintDB = QStringLiteral("aa bb");
        d->SetIdentity(i);
        d->Button1->click();
    });
    f.BtnAdd->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(dm->QueryValue(QStringLiteral("select mdlp_sys_id from orgs where id = :id"), {Variant(fresh)}).toString(), uuid);
    EXPECT_EQ(dm->Ini()->MDLPThumbprint(fresh), QStringLiteral("aabb"));
    EXPECT_TRUE(f.CDS.Locate(QStringLiteral("ID"), Variant(fresh), 0)); // the list was loaded again
    EXPECT_EQ(MarksCell(f.CDS, QStringLiteral("thumbprintdb")), QStringLiteral("aabb"));
}

TEST_F(MarksWindows, LogLinesAndTheirAlerts)
{
    TCheckMarksInStoragesForm w;
    // A fixed clock makes the time stamp predictable. 5 March 2024, 9:07:03 must print as 05/03/24
    // 09:07:03, with leading zeros.
    w.Clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)); };
    port->Clear();
    w.AddLog(QStringLiteral("строка"));
    w.AddLog(QStringLiteral("предупреждение"), true);
    w.AddLog(QStringLiteral("сбой"), false, true);
    EXPECT_EQ(w.MemoLog->toPlainText(), QStringLiteral("05/03/24 09:07:03: строка\n05/03/24 09:07:03: предупреждение\n"
                                                       "05/03/24 09:07:03: сбой"));
    const auto shown = port->Records(UiRecord::ShowHint);
    // Three lines are logged but just two raise a hint: the first flag makes a warning, the second
    // an error, and a plain line stays in the log. ASSERT is used because the indexing below needs
    // both records.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].Header, QStringLiteral("Внимание"));
    EXPECT_EQ(shown[0].HintType, mtWarning);
    EXPECT_EQ(shown[1].Header, QStringLiteral("Ошибка"));
    EXPECT_EQ(shown[1].HintType, mtError);
}

// A visible history window follows the list's current row; a hidden one does not come back.
TEST_F(MarksWindows, AVisibleHistoryWindowFollowsTheCurrentRow)
{
    const MarkingWindowEntries saved = MarkingEntries();
    RegisterMarkingWindows();
    auto *w = new TCheckMarksInStoragesForm;
    w->show();
    Refresh(*w);
    // Moves the cursor and returns the mark ID of the new current row. EXPECT is used inside
    // because ASSERT needs a function returning void.
    auto markOf = [&](const QString &key) {
        EXPECT_TRUE(Find(w->Table, key));
        return w->Table.FieldByName(QStringLiteral("ID_IN_INVOICES_MARKS"))->AsLargeInt();
    };
    const qint64 m1 = markOf(Key(R1, M1));
    w->ToolButton15->trigger();
    // The action opens the history window itself, so the test has to look it up by its class.
    auto *h = qobject_cast<TShowIOStatusForm *>(FindFormByClass(&TShowIOStatusForm::staticMetaObject, nullptr, true));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->ID_MARK, m1);
    EXPECT_FALSE(h->IsOut);
    // Nothing is triggered here. Moving the cursor in the list must be enough to switch the
    // visible history window to M2.
    const qint64 m2 = markOf(Key(R1, M2));
    EXPECT_EQ(h->ID_MARK, m2);
    ASSERT_TRUE(WaitUntil([&] { return !h->Loading(); }));
    h->hide();
    // Called for the cursor move alone. The hidden window must keep M2 and stay hidden, although
    // the list is now on M3.
    markOf(Key(R1, M3));
    EXPECT_EQ(h->ID_MARK, m2);
    EXPECT_FALSE(h->isVisible());
    delete h;
    delete w;
    MarkingEntries() = saved;
}
