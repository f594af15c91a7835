// The route-sheet window and the register offscreen: the menu items and their keys, the
// journals' hand-over, the dialogs, opening by date and number, printing and export, the
// register's load, delete and scanner, and a picture of a sheet of every kind of row.
#include "../WayBillFixture.h"
#include "AppIniFile.h"
#include "RefLookups.h"

#include "ActionCatalogue.h"
#include "ActionGateCheck.h"
#include "DBThread.h"
#include "DateEdit.h"
#include "ExchangeHooks.h"
#include "KnownForms.h"
#include "QueryBarcodeUnit.h"
#include "RegisterStockWindows.h"
#include "RepoManager.h"
#include "RightsGate.h"
#include "ShippedLayoutFields.h"
#include "SpWayBillsUnit.h"
#include "WayBill.h"
#include "WayBillUnit.h"
#include "WaybillInsBlankRowDialogUnit.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"
#include "zvVariants.h"
#include "PrintPackets.h"
#include "InterfaceInvoicePrintingUnit.h"
#include <QTimer>
#include "ExceptionWarning.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// What one or more print dialogs were given, copied out for the test to check after the dialog is
// gone. Data is only borrowed: it points at the window's own dataset, so it is good for comparison
// while that window lives.
struct WayBillSeenPrint
{
    QString Group;
    QMap<QString, Variant> Vars;
    ::DataSet *Data = nullptr;
    int Shown = 0;
};

// Takes the place of the print manager's dialog: ShowModal copies the group, dataset and variables
// into the test's record and answers cancel at once, without waiting for a person. It keeps
// references, so both the manager and the record must outlive it.
class WayBillPrintDialog : public IPrintManagerDialog
{
public:
    WayBillPrintDialog(TRepoManager &m, WayBillSeenPrint &seen) : M(m), Seen(seen) {}
    int ShowModal(TPrintManagerState &) override
    {
        ++Seen.Shown;
        // These overwrite the values of the previous showing, while Shown keeps counting, so a
        // test should check Shown before trusting the rest.
        Seen.Group = M.GroupName;
        Seen.Data = M.DataSet();
        const StringList &vars = M.VarList();
        // Only entries whose object is a TVarListObject are recorded; others are skipped. A
        // missing variable later reads as an empty Variant from the map, and a repeated name keeps
        // its last value.
        for (int i = 0; i < vars.Count(); ++i)
            if (auto v = std::dynamic_pointer_cast<TVarListObject>(vars.Objects(i)))
                Seen.Vars.insert(vars.Names(i), v->Value);
        return rmCancel;
    }
    TRepoManager &M;
    WayBillSeenPrint &Seen;
};

} // namespace

// Shared set-up of the window tests. Dialogs, printing, export and form creation go through
// process-wide hooks that a test replaces with lambdas, so everything replaced here has to be put
// back before the next test runs.
class stock_WayBillWindow : public WayBillTest
{
protected:
    void SetUp() override
    {
        WayBillTest::SetUp();
        // Drops the form's stored settings, so a test does not start from what an earlier window
        // left behind, such as the remembered "+1" box.
        GetAppIniFile()->EraseSection(QStringLiteral("TWayBillForm"));
        // ExecDialog() hands out the stored function itself, so the saved copies are assigned back
        // through the same call in TearDown.
        FSavedExec = TWayBillForm::ExecDialog();
        FSavedBarcode = TQueryBarcodeForm::ExecDialog();
    }
    void TearDown() override
    {
        // Many of the replaced functions capture locals of the test body by reference. Those
        // locals are already gone here, so the hooks must be dropped before anything else can call
        // them.
        TWayBillForm::ExecDialog() = FSavedExec;
        TQueryBarcodeForm::ExecDialog() = FSavedBarcode;
        SetPrintManagerDialogFactory(nullptr);
        SetAutoExportOutInvoicesHook(nullptr);
        ClearKnownForms();
        DropPolicyCaches();
        WayBillTest::TearDown();
    }
    // Texts of the recorded hints of one type, in the order they were recorded. Tests use it where
    // the severity matters as well as the wording.
    QStringList alerts(TMsgDlgType type) const
    {
        QStringList out;
        for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
            if (r.HintType == type)
                out << r.Text;
        return out;
    }
    // The same without regard to type; also printed as the failure text of assertions, since a
    // refused save or load usually explains itself in a hint.
    QStringList allAlerts() const
    {
        QStringList out;
        for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
            out << r.Text;
        return out;
    }
    // Opens a shown window with its document ready. The user function is set before show(),
    // because the first show already starts a new sheet.
    std::unique_ptr<TWayBillForm> form()
    {
        auto f = std::make_unique<TWayBillForm>();
        // The unique_ptr owns the window; with delete-on-close left on, closing it would free it a
        // second time.
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->Doc().CurrentUser = [] { return qint64(0); };
        f->show();
        return f;
    }
    // Pumps events until the register's load ends. The first 20 ms are always pumped, even if
    // nothing is running yet, so a load that starts a little late is not missed. After 20 seconds
    // it returns without a word, and the failure shows in the assertions that follow.
    static void waitRegister(TSpWayBillsForm &f)
    {
        QElapsedTimer t;
        t.start();
        while ((f.IsRunning() || !t.hasExpired(20)) && !t.hasExpired(20000))
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Folder for the pictures: VEX_SCREENSHOT_DIR if set and not empty, otherwise "screenshots"
    // under the current directory. It is created when absent, because saving an image does not
    // create folders.
    static QString pictureDir()
    {
        QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
        if (dir.isEmpty())
            dir = QDir::current().absoluteFilePath(QStringLiteral("screenshots"));
        QDir().mkpath(dir);
        return dir;
    }
    std::function<int(QDialog *)> FSavedExec, FSavedBarcode;
};

// Checks the policy keys as they are registered, then that each command is visible exactly when
// its key is held.
TEST_F(stock_WayBillWindow, TheKeysAndTheMenuItems)
{
    RegisterStockWindows();
    QStringList keys;
    // Collects every key with WAYBILL in its name, and the list is compared whole and in order. A
    // new key of that kind, a reworded caption or a changed registration order therefore fails the
    // test until the list is updated.
    for (const TPolicyRecord &p : PolicyRegistry())
        if (p.name.contains(QLatin1String("WAYBILL"))) {
            keys << p.name + QLatin1Char('=') + p.MSG + QLatin1Char('/') + p.HINT;
            EXPECT_EQ(p.DefaultValue, 1);
            EXPECT_EQ(p.checking, 1);
            EXPECT_EQ(p.indexvalue, 0);
        }
    EXPECT_EQ(keys, (QStringList{QStringLiteral("JOURNAL:WAYBILLS=Реестр путевых листов/Доступ к реестру путевых листов"),
                                 QStringLiteral("OPER:WAYBILL=Путевой лист/Доступ к путевым листам"),
                                 QStringLiteral("OPER:WAYBILL:EDIT=Редактирование/Доступ к редактированию путевых листов"),
                                 QStringLiteral("OPER:WAYBILLJOB=Журнал доп.заданий для путевых листов/Доступ к реестру доп.заданий для путевых листов"),
                                 QStringLiteral("OPER:WAYBILLJOB:EDIT=Редактирование/Доступ к редактору"),
                                 QStringLiteral("REF:STD_WAYBILLS=Стандартные маршруты (наборы путевых листов)/Настройки стандартных маршрутов (наборов путевых листов)"),
                                 QStringLiteral("REF:STD_WAYBILLS:EDIT=Редактирование стандартных маршрутов/Редактирование стандартных маршрутов")}));
    struct Case { const char *action; const char *key; const char *cls; } cases[] = {
        {"ActionWayBill", "OPER:WAYBILL", "TWayBillForm"},
        {"ActionSpWayBills", "JOURNAL:WAYBILLS", "TSpWayBillsForm"},
    };
    // Each command is tried without and with its key: visibility must equal holds both times, so a
    // command that is always shown or always hidden fails one of the passes.
    for (const Case &c : cases)
        for (const bool holds : {false, true}) {
            SCOPED_TRACE(std::string(c.action) + (holds ? " held" : " refused"));
            EXPECT_EQ(CommandVisibleWithKey(QLatin1String(c.action), QLatin1String(c.key), holds), holds);
            EXPECT_EQ(FindCatalogueAction(QLatin1String(c.action))->TargetClass, QLatin1String(c.cls));
        }
}

// Follows one sheet from the journals' hand-over through saving and closing to finding it again by
// the date and number left in the edits.
TEST_F(stock_WayBillWindow, HandOverSaveAndOpenByDateAndNumber)
{
    auto f = form();
    ASSERT_TRUE(f->Doc().IsOpened());   // a new sheet on first show
    EXPECT_TRUE(f->ButtonPrint->isEnabled());
    EXPECT_FALSE(f->ActionExport->isVisible());   // no exchange subsystem in this build
    // The journals know the window only through these interfaces, so the calls go through them and
    // not through the form's own type.
    IInterfaceIDOutInvoice *out = f.get();
    out->SetIDOutInvoice(O1);
    out->SetIDOutInvoice(O2);
    static_cast<IInterfaceIDInInvoice *>(f.get())->SetIDInInvoice(I1);
    // A second hand-over of O1 must throw and leave the table alone: O1, O2 and I1 make 3 rows,
    // not 4.
    EXPECT_THROW(out->SetIDOutInvoice(O1), ExceptionWarning);
    EXPECT_EQ(f->Doc().Table.RecordCount(), 3);
    EXPECT_TRUE(f->DocIsChanged());
    // A changed sheet cannot be printed until it is saved, though the untouched new one above
    // could be.
    EXPECT_FALSE(f->ButtonPrint->isEnabled());
    // The thousands separator is a no-break space, U+00A0; an ordinary space in the expected text
    // would not match.
    EXPECT_EQ(f->LabSumm->text(), QStringLiteral("1\u00A0900,00"));
    // The colour of the user name follows the changed state: red while there are unsaved changes,
    // dark blue once saved.
    EXPECT_EQ(f->LabUserName->palette().color(QPalette::WindowText), QColor(Qt::red));
    f->EditComment->setText(QStringLiteral("Север"));
    f->ActionSave->trigger();
    // Fatal on purpose: all the steps below need a stored id, and the hints say why saving failed.
    ASSERT_NE(f->CurrentID(), 0) << allAlerts().join(QLatin1Char('\n')).toStdString();
    const qint64 id = f->CurrentID();
    EXPECT_TRUE(allAlerts().contains(QStringLiteral("Путевой лист сохранен"))) << allAlerts().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(f->DocIsChanged());
    EXPECT_EQ(f->LabUserName->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    // Read from the database and not from the form, so it proves that the comment typed into the
    // edit reached the table.
    EXPECT_EQ(value(QStringLiteral("select comments from waybills where id = :id"), {Variant(id)}).toString(), QStringLiteral("Север"));

    // Closed, the date and number still shown find it again; an unknown number warns.
    f->ActionClose->trigger();
    EXPECT_FALSE(f->Doc().IsOpened());
    EXPECT_FALSE(f->ActionAdd->isEnabled());
    f->ActionOpen->trigger();
    EXPECT_EQ(f->CurrentID(), id);
    f->ActionClose->trigger();
    f->EditNumberDoc->setText(QStringLiteral("9999"));
    f->ActionOpen->trigger();
    EXPECT_TRUE(alerts(mtWarning).contains(QStringLiteral("Не найдено накладной с указанными датой и номером")));
    EXPECT_FALSE(f->Doc().IsOpened());

    // A new sheet with no rows: "Открыть накладную" says there is nothing to open.
    f->ActionNew->trigger();
    f->ActionOpenInvoice->trigger();
    EXPECT_TRUE(alerts(mtWarning).contains(QStringLiteral("Документ либо не открыт, либо пуст, неоткуда выбирать накладную для просмотра")));
}

// Drives both dialogs without a modal loop: the replaced ExecDialog receives the built dialog,
// fills it and clicks its buttons, and what it returns stands for the modal result.
TEST_F(stock_WayBillWindow, BarcodeAndBlankStopDialogs)
{
    auto f = form();
    f->Doc().AddRow(TWayBill::kindOut, false, O1);
    f->Doc().SetDocIsChanged(false);
    // The barcode dialog: empty first (refused, stays), then the code of O2.
    const QString code = dm->RefLookups().Barcodes.GetBarcode(O2, idtOutInvoices);
    bool refusedEmpty = false;
    TQueryBarcodeForm::ExecDialog() = [&](QDialog *d) {
        auto *q = qobject_cast<TQueryBarcodeForm *>(d);
        // The click with no code must not accept the dialog. The result is kept in a flag and
        // checked after the action, and the same dialog is then used again with a valid code.
        q->BtnOk->click();
        refusedEmpty = q->result() != QDialog::Accepted;
        q->EditBarcode->setText(code);
        q->BtnOk->click();
        return q->result();
    };
    f->ActionAddBarcode->trigger();
    EXPECT_TRUE(refusedEmpty);
    EXPECT_TRUE(alerts(mtWarning).contains(QStringLiteral("Не указан штрихкод")));
    EXPECT_EQ(f->Doc().OutInvoiceIDs(), (QList<qint64>{O1, O2}));
    // The scanner: a code already present warns.
    QString again = code;
    f->GetCode(again);
    EXPECT_TRUE(alerts(mtWarning).contains(QStringLiteral("Данный документ уже присутствует в путевом листе")));

    // The blank stop: no organisation refused, then the default (the current row's customer).
    f->Doc().SetDocIsChanged(false);
    // The dialog's default organisation depends on the cursor, so it is put on the first row, for
    // which C1 is expected.
    f->Doc().Table.First();
    // Starts at -1, which tells a dialog that never ran from one that offered no organisation, 0.
    qint64 preset = -1;
    TWayBillForm::ExecDialog() = [&](QDialog *d) {
        auto *b = qobject_cast<TWaybillInsBlankRowDialogForm *>(d);
        preset = b->IDOrg();
        b->SetIDOrg(0);
        b->BtnOk->click();
        EXPECT_NE(b->result(), QDialog::Accepted);
        b->SetIDOrg(preset);
        b->EditContent->setPlainText(QStringLiteral("Забрать рецепты"));
        b->BtnOk->click();
        return b->result();
    };
    f->ActionAddBlankRow->trigger();
    EXPECT_EQ(preset, C1);
    EXPECT_TRUE(alerts(mtWarning).contains(QStringLiteral("Необходимо выбрать склад")));
    // Two outgoing invoices and one blank stop; the refused first click must not have added a row.
    EXPECT_EQ(f->Doc().Table.RecordCount(), 3);
    EXPECT_FALSE(f->DocIsChanged());
}

// Checks what the print dialog is handed, then the export, both after printing and by its own
// action.
TEST_F(stock_WayBillWindow, PrintingAndExport)
{
    WayBillSeenPrint seen;
    SetPrintManagerDialogFactory([&seen](TRepoManager &m) { return std::make_unique<WayBillPrintDialog>(m, seen); });
    QList<qint64> exported;
    // Has to be set before the window is made: the export action is expected to be visible here
    // and hidden in the test that sets no hook.
    SetAutoExportOutInvoicesHook([&exported](const QList<qint64> &ids) {
        exported = ids;
        return QString();
    });
    const qint64 agent = newId(QStringLiteral("insert into forward_agents (name) values ('Петров') returning id"));
    auto f = form();
    EXPECT_TRUE(f->ActionExport->isVisible());
    f->Doc().AddRow(TWayBill::kindIn, false, I1);
    f->Doc().IDForwardAgent = agent;
    f->Doc().Comments = QStringLiteral("рейс 2");
    // Saved and opened again before printing, since changes made directly to the document would
    // otherwise leave it unsaved.
    const qint64 id = f->Doc().SaveDoc();
    f->OpenDoc(id);
    f->ActionAutoExport->setChecked(true);
    f->ActionPrintWayBill->trigger();
    ASSERT_EQ(seen.Shown, 1);
    EXPECT_EQ(seen.Group, QStringLiteral("Путевой лист"));
    // Compared by address: the dialog must get the sheet's live table, not a copy.
    EXPECT_EQ(seen.Data, &f->Doc().Table);
    // Compared as text so that a failure prints the names of the missing fields and not just a
    // count.
    EXPECT_EQ(ShippedLayoutFields::MissingFields(QStringLiteral("Путевой лист[Основной]"), f->Doc().Table).join(u", ").toStdString(), "");
    EXPECT_EQ(seen.Vars.value(QStringLiteral("varID")).toInt64(), id);
    EXPECT_EQ(seen.Vars.value(QStringLiteral("varForwardAgentID")).toInt64(), agent);
    EXPECT_EQ(seen.Vars.value(QStringLiteral("varForwardAgentName")).toString(), QStringLiteral("Петров"));
    EXPECT_EQ(seen.Vars.value(QStringLiteral("varComment")).toString(), QStringLiteral("рейс 2"));
    EXPECT_EQ(seen.Vars.value(QStringLiteral("varBarcode")).toString(), dm->RefLookups().Barcodes.GetBarcode(id, idtWayBills));
    EXPECT_TRUE(seen.Vars.value(QStringLiteral("varBarcode")).toString().startsWith(QLatin1String("24")));
    // The automatic export ran after the dialog: no outgoing invoices in this sheet.
    EXPECT_TRUE(exported.isEmpty());
    EXPECT_TRUE(allAlerts().contains(QStringLiteral("Экспорт завершен, 0 документов")));
    f->Doc().AddRow(TWayBill::kindOut, false, O3);
    f->Doc().AddRow(TWayBill::kindOut, false, O1);
    f->ActionExport->trigger();
    // Row order, not number order: O3 was added before O1. The incoming I1, first in the sheet, is
    // left out, and the two new rows are exported without being saved first.
    EXPECT_EQ(exported, (QList<qint64>{O3, O1}));
    EXPECT_TRUE(allAlerts().contains(QStringLiteral("Экспорт завершен, 2 документов")));
}

// Takes the register through load, reload, scan and delete, with totals checked at both ends.
TEST_F(stock_WayBillWindow, TheRegisterLoadsDeletesAndFindsByScan)
{
    // Stores a sheet of the given outgoing invoices without a window and returns its id;
    // OpenDoc(0) starts a new sheet.
    auto sheetOf = [&](std::initializer_list<qint64> outs) {
        TWayBill w(dm.get());
        w.CurrentUser = [] { return qint64(0); };
        w.OpenDoc(0);
        for (qint64 o : outs)
            w.AddRow(TWayBill::kindOut, true, o);
        return w.SaveDoc();
    };
    const qint64 a = sheetOf({O1, O2});
    const qint64 b = sheetOf({O3});
    // A sheet with no rows at all: it must still be listed, with CNT_DOCS 0. Its date lies between
    // 7 and 10 March, the period the register opens with.
    exec(QStringLiteral("insert into waybills (date_doc, number_doc) values ('2024-03-09', 77)"));
    TSpWayBillsForm f;
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    f.show();
    EXPECT_EQ(f.PageControl->currentWidget(), f.TabParams);
    EXPECT_EQ(f.EditMinDate->Date(), dt::EncodeDate(2024, 3, 7));
    EXPECT_FALSE(f.ActionOpen->isEnabled());
    f.ActionRefresh->trigger();
    waitRegister(f);
    ASSERT_TRUE(f.IsLoaded()) << allAlerts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(f.PageControl->currentWidget(), f.TabTable);
    EXPECT_EQ(f.List.RecordCount(), 3);
    EXPECT_EQ(f.Summary(), Currency::fromDouble(1500));
    EXPECT_EQ(f.CntDocs(), 3);
    // 1500 / 3 = 500,00. There are three sheets and also three invoices (2 + 1 + 0), so both
    // counts are 3 with this data.
    EXPECT_EQ(f.LabAvg->text(), QStringLiteral("500,00"));
    ASSERT_TRUE(f.List.Locate(QStringLiteral("NUMBER_DOC"), Variant(77)));
    EXPECT_EQ(f.List.FieldByName(QStringLiteral("CNT_DOCS"))->AsInteger(), 0);
    // Reloading keeps the cursor.
    ASSERT_TRUE(f.List.Locate(QStringLiteral("ID"), Variant(b)));
    f.ActionRefresh->trigger();
    waitRegister(f);
    EXPECT_EQ(f.List.FieldByName(QStringLiteral("ID"))->AsLargeInt(), b);
    // The scanner.
    QString code = dm->RefLookups().Barcodes.GetBarcode(a, idtWayBills);
    f.ScanerScannerEvent(code);
    EXPECT_EQ(f.List.FieldByName(QStringLiteral("ID"))->AsLargeInt(), a);
    EXPECT_TRUE(allAlerts().contains(QStringLiteral("Найден документ с данным штрихкодом")));
    // A well-formed sheet barcode for an id that was not created here, so the search itself has to
    // fail and not the reading of the code.
    QString unknown = dm->RefLookups().Barcodes.GetBarcode(a + 100, idtWayBills);
    f.ScanerScannerEvent(unknown);
    EXPECT_TRUE(allAlerts().contains(QStringLiteral("Нет документов с подходящим штрихкодом")));
    // Deleting every sheet lowers the totals to 0.
    for (int i = 0; i < 3; ++i) {
        // The answer is queued before the action, because the question is asked and answered
        // inside trigger(). Each pass takes exactly one answer and removes the first row.
        port->PushAnswer(mrConfirmOk);
        f.List.First();
        f.ActionDelete->trigger();
    }
    EXPECT_EQ(f.List.RecordCount(), 0);
    EXPECT_EQ(f.Summary(), Currency());
    EXPECT_EQ(f.CntDocs(), 0);
    EXPECT_EQ(f.LabAvg->text(), QStringLiteral("0,00"));
    EXPECT_EQ(allAlerts().count(QStringLiteral("Документ удален")), 3);
    // The list being empty is not enough: the rows must be gone from the database too.
    EXPECT_EQ(value(QStringLiteral("select count(*) from waybills")).toInt(), 0);
    EXPECT_FALSE(f.ActionOpen->isEnabled());
}

// A sheet of twelve stops of every kind with group totals, for a person to look at.
TEST_F(stock_WayBillWindow, ScreenshotOfASheetOfEveryKind)
{
    auto f = form();
    f->resize(1400, 560);
    const qint64 agent = newId(QStringLiteral("insert into forward_agents (name) values ('Смирнов Алексей') returning id"));
    TWayBill &w = f->Doc();
    for (qint64 o : {O1, O2, O3, O4, O5})
        w.AddRow(TWayBill::kindOut, false, o);
    for (qint64 i : {I1, I2})
        w.AddRow(TWayBill::kindIn, false, i);
    w.AddRow(TWayBill::kindJob, false, J1);
    const qint64 extraJob = newId(QStringLiteral("insert into waybill_jobs (id_storage, job_content, cnt_full_boxes) values (:s, 'Отвезти витрину', 2) returning id"),
                                  {Variant(S)});
    w.AddRow(TWayBill::kindJob, false, extraJob);
    w.InsertBlankRow(C3, QStringLiteral("Забрать подписанные накладные"));
    w.InsertBlankRow(K, QStringLiteral("Передать документы"));
    w.InsertBlankRow(T, QStringLiteral("Забрать возврат"));
    w.IDForwardAgent = agent;
    w.Comments = QStringLiteral("Северный маршрут, утро");
    const qint64 id = w.SaveDoc();
    // Opened again by id, so the picture shows the sheet as stored and not as it was being put
    // together.
    f->OpenDoc(id);
    // 5 outgoing, 2 incoming, 2 jobs and 3 blank stops make 12.
    ASSERT_EQ(w.Table.RecordCount(), 12);
    EXPECT_EQ(f->LabSumm1->text(), QStringLiteral("446,00"));
    // Lets pending layout and paint events run before the window is grabbed.
    QApplication::processEvents();
    const QImage shot = f->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QDir(pictureDir()).filePath(QStringLiteral("stock_waybill_sheet.png"))));
}

namespace {

// An invoice window of either kind that records what packet printing asks of it.
struct WayBillPacketLog
{
    QStringList Calls;
    int Windows = 0;
};
WayBillPacketLog *PacketLog = nullptr;

// Stands for an invoice window of either kind. SetActiveID keeps the id, so that the later print
// and close entries name the invoice the window held at that moment.
class WayBillInvoiceStandIn : public QWidget, public IInterfaceInvoicePrinting
{
public:
    explicit WayBillInvoiceStandIn(const QString &kind) : Kind(kind) { ++PacketLog->Windows; }
    void SetActiveID(qint64 ID) override
    {
        FID = ID;
        PacketLog->Calls << QStringLiteral("%1 open %2").arg(Kind).arg(ID);
    }
    void PrintPacket(qint64 PacketID, const QString &, bool) override
    {
        PacketLog->Calls << QStringLiteral("%1 print %2 packet %3").arg(Kind).arg(FID).arg(PacketID);
    }
    void CloseInvoice(bool) override { PacketLog->Calls << QStringLiteral("%1 close %2").arg(Kind).arg(FID); }
    bool CanPrintCash() override { return false; }
    void PrintCash(bool) override {}
    QString Kind;
    qint64 FID = 0;
};

} // namespace

// Two outgoing invoices have a bound packet, the incoming one has none and the job has no
// document, which covers printing, warning and skipping in one run.
TEST_F(stock_WayBillWindow, PacketsOfTheSheetPrintThroughWindowsOfTheirKind)
{
    WayBillPacketLog log;
    PacketLog = &log;
    RegisterKnownForm(QStringLiteral("TOutInvoiceForm"), [](QWidget *) -> QWidget * { return new WayBillInvoiceStandIn(QStringLiteral("out")); });
    RegisterKnownForm(QStringLiteral("TInInvoiceForm"), [](QWidget *) -> QWidget * { return new WayBillInvoiceStandIn(QStringLiteral("in")); });
    TPrintPackets packets(db());
    const qint64 bound = packets.Save(0, 1, QStringLiteral("Покупателю"), {{0, 1, QStringLiteral("QR: Основная"), 1}});
    // Binds the packet to C1 only; this is what makes O1 and O3 printable, while the organisation
    // of I1 stays without one.
    packets.Bind(bound, C1, 1);
    auto f = form();
    for (qint64 o : {O1, O3})
        f->Doc().AddRow(TWayBill::kindOut, false, o);
    f->Doc().AddRow(TWayBill::kindIn, false, I1);
    f->Doc().AddRow(TWayBill::kindJob, false, J1);   // no document: passed over
    // Queued before the trigger, which blocks while its dialog is open: the timer fires inside the
    // dialog's own event loop and accepts it. Queued after it, nothing would close the dialog.
    QTimer::singleShot(0, [] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            d->accept();
    });
    f->ActionPrintPackets->trigger();
    // Each invoice is opened, printed and closed before the next one starts. I1 is opened but
    // neither printed nor closed, as no packet was found for it.
    EXPECT_EQ(log.Calls, (QStringList{QStringLiteral("out open %1").arg(O1), QStringLiteral("out print %1 packet %2").arg(O1).arg(bound),
                                      QStringLiteral("out close %1").arg(O1), QStringLiteral("out open %1").arg(O3),
                                      QStringLiteral("out print %1 packet %2").arg(O3).arg(bound), QStringLiteral("out close %1").arg(O3),
                                      QStringLiteral("in open %1").arg(I1)}));
    EXPECT_EQ(log.Windows, 2);   // one reused for the printed pair, one left open
    EXPECT_EQ(alerts(mtWarning), QStringList{QStringLiteral("Не найден параметр пакетной печати для контрагента: \rЗАО Протек")});
    EXPECT_TRUE(alerts(mtInformation).contains(QStringLiteral("Печать пакетов завершена")));
    // The log is a local of this test, so the global must not go on pointing at it.
    PacketLog = nullptr;
}

TEST_F(stock_WayBillWindow, NextDayBoxCancelAndTheRegistersPrintVariables)
{
    // "+1" moves only a new sheet's date between today and tomorrow, and is remembered.
    {
        auto f = form();
        const DateTime today = dt::EncodeDate(2024, 3, 10);
        // Each click flips the box, so the cases run in order: ticked gives 11 March, unticked
        // goes back to 10 March.
        struct Case { bool check; DateTime want; } cases[] = {{true, today + 1}, {false, today}};
        for (const Case &c : cases) {
            SCOPED_TRACE(c.check);
            f->CheckNextDay->click();
            EXPECT_EQ(f->CheckNextDay->isChecked(), c.check);
            EXPECT_EQ(f->EditDateDoc->Date(), c.want);
        }
        // Leaves the box ticked for the second window below, which must open ticked and already
        // dated 11 March.
        f->CheckNextDay->click();
        // "Отмена" asks and, when confirmed, reopens the stored state.
        f->Doc().AddRow(TWayBill::kindOut, false, O1);
        // Refused, the added row stays. Confirmed, the sheet goes back to no rows, because this
        // one was never saved.
        port->PushAnswer(mrConfirmNo);
        f->ActionCancel->trigger();
        EXPECT_EQ(f->Doc().Table.RecordCount(), 1);
        port->PushAnswer(mrConfirmOk);
        f->ActionCancel->trigger();
        EXPECT_EQ(f->Doc().Table.RecordCount(), 0);
        EXPECT_FALSE(f->DocIsChanged());
    }
    {
        auto f = form();
        EXPECT_TRUE(f->CheckNextDay->isChecked());
        EXPECT_EQ(f->EditDateDoc->Date(), dt::EncodeDate(2024, 3, 11));
    }

    WayBillSeenPrint seen;
    SetPrintManagerDialogFactory([&seen](TRepoManager &m) { return std::make_unique<WayBillPrintDialog>(m, seen); });
    TSpWayBillsForm r;
    r.setAttribute(Qt::WA_DeleteOnClose, false);
    // Calls the handler directly, since trigger() does nothing on a disabled action, and the
    // warning for a table that is not open comes from the handler.
    r.ActionPrintExecute();
    EXPECT_TRUE(alerts(mtWarning).contains(QStringLiteral("Таблица не открыта")));
    r.ActionRefresh->trigger();
    waitRegister(r);
    ASSERT_TRUE(r.IsLoaded());
    r.ActionPrint->trigger();
    // One showing in all: the refused attempt before the load must not have reached the dialog.
    ASSERT_EQ(seen.Shown, 1);
    EXPECT_EQ(seen.Group, QStringLiteral("Реестр путевых листов"));
    // The quotes are part of the value, and the day comes first: 07/03/2024 is 7 March.
    EXPECT_EQ(seen.Vars.value(QStringLiteral("varMinDate")).toString(), QStringLiteral("'07/03/2024'"));
    EXPECT_EQ(seen.Vars.value(QStringLiteral("varMaxDate")).toString(), QStringLiteral("'10/03/2024'"));
    EXPECT_EQ(seen.Vars.value(QStringLiteral("varForwardAgent")).toString(), QStringLiteral("0"));
}
