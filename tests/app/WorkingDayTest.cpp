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
//
// With VEX_SCREENSHOT_DIR set, the steps a person should see are saved there as <step>.png.
#include "EventLoopWait.h"
#include "GridTyping.h"
#include "LotsSeed.h"
#include "ScannerTyping.h"
#include "ModalSteps.h"
#include "PrivateProgramFolder.h"
#include "ProgramRun.h"
#include "TestDatabase.h"
#include "TestDirs.h"

#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "CashReturnUnit.h"
#include "CashUnit.h"
#include "CennikBufferForm.h"
#include "EditInventoryParamsUnit.h"
#include "GetValStringForm.h"
#include "InventarUnit.h"
#include "DeviceService.h"
#include "EditMarksListUnit.h"
#include "NaklNacRosnUnit.h"
#include "InventoryInvoices.h"
#include "ScannerReceiver.h"
#include "DateTime.h"
#include "DM.h"
#include "FormatSettings.h"
#include "Formatting.h"
#include "GlobalExceptReport.h"
#include "InInvoiceUnit.h"
#include "InvoiceCellEditor.h"
#include "KnownForms.h"
#include "MainVexlagerUnit.h"
#include "OutInvoiceUnit.h"
#include "OutSummaryGoodsDaysUnit.h"
#include "p2EditGoodsUnit.h"
#include "p2EditPReqUnit.h"
#include "p2RefPReqsUnit.h"
#include "p2ParamProgUnit.h"
#include "ParamsRefEdit.h"
#include "p2RefGoodsUnit.h"
#include "p2RefUnit.h"
#include "p2RefOrgsUnit.h"
#include "editexportoutpreqorgparamsform.h"
#include "CheckMailParamsUnit.h"
#include "Codepage.h"
#include "EditPricesHeadersForm.h"
#include "GetVal1Form.h"
#include "MultiPriceOrderTotalUnit.h"
#include "MultiPriceUIUnit.h"
#include "PricesUnit.h"
#include "ui/ReadTableUnit.h"
#include "SmtpStandIn.h"
#include "ValidateEdit.h"
#include "zvCopyTable2TableUnit.h"
#include "zvDBGridControl.h"
#include "PreviewUnit.h"
#include "RecordingUiPort.h"
#include "SelectInventoryUnit.h"
#include "Startup.h"
#include "StartupLines.h"
#include "UibHelpers.h"
#include "zvColumsEditor.h"
#include "zvComboEdit.h"
#include "FbOneCall.h"
#include "WorkScope.h"
#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTreeWidget>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

using namespace Qt::StringLiterals;

// Texts in failure messages as text.
#include "QStringPrinter.h"
using gridtyping::ColumnOf;
using gridtyping::SendKey;
using gridtyping::TypeIntoCell;
using gridtyping::TypeText;

namespace {

struct Goods
{
    QString Name, Barcode;
};
// The day's goods and the rows of the incoming invoice: goods, series, expiry, quantity,
// supplier's price and retail price.
const Goods kGoods[] = {{u"Парацетамол таб. 500 мг №10"_s, u"4607001234561"_s},
                        {u"Ибупрофен таб. 200 мг №20"_s, u"4607001234578"_s}};
const struct
{
    int Goods;
    const char *Seria, *Expiry, *Quantity, *Price, *PriceOut;
    int Year, Month, Day; // the expiry as a date
} kRows[] = {
    {0, "ПА0125", "01.06.2029", "10", "25", "40", 2029, 6, 1},
    {1, "ИБ7702", "15.11.2028", "6", "48,5", "70", 2028, 11, 15},
    {0, "ПА0226", "01.02.2030", "4", "26", "40", 2030, 2, 1},
};

// Marked goods delivered at the end of the week, and the data-matrix codes of its two packs.
const Goods kMarked = {u"Нурофен таб. 200 мг №12"_s, u"4607001234579"_s};
const QString kMarks[] = {u"010460700123457921NRF0000000001"_s, u"010460700123457921NRF0000000002"_s};

using programrun::Settle;
void settle() { Settle(); }

// A picture for a person, under VEX_SCREENSHOT_DIR when it is set.
void shot(QWidget *w, const char *name)
{
    const QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    if (dir.isEmpty() || !w)
        return;
    QDir().mkpath(dir);
    settle();
    const QString file = QDir(dir).filePath(QLatin1String(name) + u".png"_s);
    // Under a real display the screen shows what a person sees, window frame and all.
    QPixmap pixmap;
    if (QGuiApplication::platformName() != u"offscreen"_s && w->window()->windowHandle()) {
        QWidget *top = w->window();
        pixmap = top->screen()->grabWindow(0, top->frameGeometry().x(), top->frameGeometry().y(), top->frameGeometry().width(),
                                           top->frameGeometry().height());
    } else {
        pixmap = w->window()->grab();
    }
    EXPECT_TRUE(pixmap.save(file)) << file.toStdString();
}

template <class T>
QList<T *> openWindows(TMainVexlagerForm *main)
{
    QList<T *> out;
    for (QMdiSubWindow *s : main->MdiArea()->subWindowList())
        if (auto *w = qobject_cast<T *>(s->widget()))
            out << w;
    return out;
}

QWidget *openWindow(TMainVexlagerForm *main, const char *className)
{
    for (QMdiSubWindow *s : main->MdiArea()->subWindowList())
        if (s->widget() && qstrcmp(s->widget()->metaObject()->className(), className) == 0)
            return s->widget();
    return nullptr;
}

// Chooses the row of the picker that the key Down opens on a reference field: the row whose
// field has the text, then "Выбор". The key goes where a click on the field puts the focus.
void pickByKey(QWidget *field, const QString &text, const QString &column = u"NAME"_s)
{
    ASSERT_NE(field, nullptr);
    QWidget *edit = qobject_cast<TzvComboEdit *>(field) ? field : field->findChild<TzvComboEdit *>();
    ASSERT_NE(edit, nullptr) << field->objectName().toStdString();
    bool picked = false;
    QString failure = u"no picker"_s;
    auto *poll = new QTimer;
    QElapsedTimer waited;
    waited.start();
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        Tp2RefForm *list = d ? d->findChild<Tp2RefForm *>() : nullptr;
        if (!list) {
            if (waited.elapsed() > 10000)
                poll->stop();
            return;
        }
        poll->stop();
        list->Table->FetchAll();
        if (!list->Table->Locate(column, Variant(text))) {
            failure = u"no row in "_s + QLatin1String(list->metaObject()->className());
            d->reject();
            return;
        }
        picked = true;
        list->ActionSelect->trigger();
    });
    poll->start();
    edit->setFocus();
    SendKey(edit, Qt::Key_Down);
    poll->stop();
    delete poll;
    EXPECT_TRUE(picked) << text.toStdString() << ": " << failure.toStdString();
}

// Runs the step once a window of the type is shown (polled, 10 s at most).
template <class T>
void whenShown(std::function<void(T *)> step)
{
    auto *poll = new QTimer;
    auto *waited = new QElapsedTimer;
    waited->start();
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, waited, step] {
        T *found = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
                found = t;
        if (!found && waited->elapsed() < 10000)
            return;
        poll->stop();
        poll->deleteLater();
        delete waited;
        if (!found) {
            ADD_FAILURE() << "no window " << T::staticMetaObject.className();
            return;
        }
        step(found);
    });
    poll->start();
}

void chooseText(QComboBox *box, const QString &text)
{
    ASSERT_NE(box, nullptr);
    const int i = box->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    box->setFocus();
    box->setCurrentIndex(i);
}

template <class W = QWidget>
W *child(QWidget *w, const char *name)
{
    W *c = w ? w->findChild<W *>(QLatin1String(name)) : nullptr;
    EXPECT_NE(c, nullptr) << name;
    return c;
}

QAction *action(QWidget *w, const char *name) { return child<QAction>(w, name); }

QAction *mainAction(TMainVexlagerForm *main, const char *name)
{
    QAction *a = main->Action(QLatin1String(name));
    EXPECT_NE(a, nullptr) << name;
    EXPECT_TRUE(a && a->isVisible() && a->isEnabled()) << name;
    return a;
}

// A journal opened from the main window, maximised and refreshed until it counts the documents.
QWidget *journal(TMainVexlagerForm *main, const char *mainActionName, const char *className, int documents)
{
    mainAction(main, mainActionName)->trigger();
    QWidget *j = openWindow(main, className);
    if (!j)
        return nullptr;
    j->parentWidget()->showMaximized();
    action(j, "SpeedButtonRefresh")->trigger();
    EXPECT_TRUE(WaitUntil([&] { return child<QLabel>(j, "LabQNTDocs")->text() == QString::number(documents); }, 30000))
        << className << ": " << child<QLabel>(j, "LabQNTDocs")->text().toStdString();
    return j;
}

// The cash window opened from the main window ("Чек розницы"), maximised.
TCashForm *openCash(TMainVexlagerForm *main)
{
    mainAction(main, "ActionRosnOper")->trigger();
    const QList<TCashForm *> open = openWindows<TCashForm>(main);
    if (open.size() != 1) {
        ADD_FAILURE() << open.size() << " cash windows";
        return nullptr;
    }
    open.first()->parentWidget()->showMaximized();
    settle();
    return open.first();
}

// The turnover sheet opened from the main window and refreshed until it shows both goods.
QWidget *turnoverSheet(TMainVexlagerForm *main, DataSet *&sheet)
{
    sheet = nullptr;
    mainAction(main, "ActionOborot")->trigger();
    QWidget *w = openWindow(main, "TOborotForm");
    if (!w)
        return nullptr;
    action(w, "SpButtonRefresh")->trigger();
    auto *grid = child<TzvDBGrid>(w, "Grid");
    if (!WaitUntil([&] { return grid->model()->rowCount() == 2; })) {
        ADD_FAILURE() << "the turnover sheet shows " << grid->model()->rowCount() << " rows";
        return w;
    }
    sheet = grid->DataSource()->DataSet();
    return w;
}

// The labels under root whose text is wider than the label (a blank at the end of a line is not
// painted), as "where: text".
QStringList cutLabels(QWidget *root, const QString &where)
{
    QStringList cut;
    for (QLabel *l : root->findChildren<QLabel *>()) {
        if (!l->isVisibleTo(root) || l->wordWrap() || l->text().isEmpty() || l->textFormat() == Qt::RichText
            || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
            continue;
        QString text = l->text().remove(u'\r');
        if (l->buddy())
            text.replace(u"&&"_s, u"\x01"_s).remove(u'&').replace(u'\x01', u'&');
        int widest = 0;
        for (const QString &line : text.split(u'\n'))
            widest = std::max(widest, l->fontMetrics().horizontalAdvance(line.trimmed()));
        if (widest > l->contentsRect().width())
            cut << where + u": \""_s + l->text() + u"\" "_s + QString::number(widest) + u" > "_s
                       + QString::number(l->contentsRect().width());
    }
    return cut;
}

} // namespace

class app_WorkingDay : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString db, password = u"Day-1-pass"_s;
    std::shared_ptr<TRecordingUiPort> port = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> previousPort;
    std::unique_ptr<fb::Database> other;
    QStringList questionBoxes;
    QTimer questionWatch;
    QPointer<QWidget> lastModal;
    QElapsedTimer modalSince;
    std::unique_ptr<programrun::PrivateHome> home;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString program = UsePrivateProgramFolder();
        programrun::FreshLocalSettings();
        // The day is typed at a machine's pace, which the keyboard-wedge scanner's recogniser of a
        // new data folder would take for scans: this workstation keeps "Не выбрано".
        GetAppIniFile()->SetBarCodeScanerType(TScanerType::stNone);
        // The program's registrations, as main.cpp runs them (once a process).
        if (FindKnownForm(u"TInInvoiceForm"_s).isEmpty()) {
            for (const StartupLine &line : kStartup)
                line.call();
        }
        // The report layouts the build ships beside the program.
        const QString shipped = vex::test::BinaryDir(u"/bin/Shared/RepoEdit");
        QDir().mkpath(program + u"/Shared/RepoEdit"_s);
        for (const QString &f : QDir(shipped).entryList(QDir::Files))
            QFile::copy(shipped + u'/' + f, program + u"/Shared/RepoEdit/"_s + f);
        // The user's home: the file dialog opens in its documents folder.
        home = std::make_unique<programrun::PrivateHome>(dir.path());

        // The database as "make run" makes it, with its administrator.
        db = dir.filePath(u"vexlager.fdb"_s);
        programrun::CreateProgramDatabase(db, dir.filePath(u"admin.password"_s), password);
        if (HasFatalFailure())
            return;

        // One fixed day; Russian formats.
        dt::SetNowForTests(dt::EncodeDate(2026, 3, 10) + 0.5);
        previousPort = SetUiPort(port);
        // A question box is never part of the day: one that appears fails the walk.
        // A modal window no step expects (left open 15 s) fails the walk too, instead of hanging it.
        questionWatch.setInterval(20);
        QObject::connect(&questionWatch, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                questionBoxes << box->text();
                box->reject();
                return;
            }
            if (modal != lastModal) {
                lastModal = modal;
                modalSince.start();
            } else if (modal && modalSince.elapsed() > 15000) {
                questionBoxes << u"a window left open: "_s + QLatin1String(modal->metaObject()->className()) + u' '
                                     + modal->windowTitle();
                if (auto *d = qobject_cast<QDialog *>(modal))
                    d->reject();
                else
                    modal->close();
            }
        });
        questionWatch.start();
    }
    void TearDown() override
    {
        questionWatch.stop();
        other.reset();
        SetUiPort(previousPort);
        dt::SetNowForTests(0);
        home.reset();
    }

    Variant value(const QString &sql, const fb::VarArr &params = {})
    {
        if (!other)
            other = testdb::Attach(db);
        return uib::UIBQueryValueDB(sql, params, other.get());
    }
    QStringList alerts(TMsgDlgType type) const
    {
        QStringList r;
        for (const UiRecord &u : port->Records(UiRecord::PrepareHint))
            if (u.HintType == type)
                r << u.Header + u'|' + u.Text;
        return r;
    }
    QString errors() const { return alerts(mtError).join(u'\n') + u'\n' + alerts(mtWarning).join(u'\n'); }

    // Off: the program keeps the formats its start-up set from the local settings.
    bool russianFormats = true;
    void runProgram(const std::function<void(TMainVexlagerForm *)> &steps);
    void walk(TMainVexlagerForm *main);
    void week(TMainVexlagerForm *main);
    // The end of the week: a transfer, a write-off, an inventory counted and applied, price
    // tags, the week's sales by days.
    void weekEnd(TMainVexlagerForm *main);
    // The supplier's price list loaded from its file, an order typed into the summary price
    // list, and the request it makes sent and printed with nothing but the program's own means.
    void orderFromThePriceList(TMainVexlagerForm *main, qint64 storage);
    // The preview of the print manager's first variant saved as PDF under the name; its text.
    QString printedText(QAction *print, const QString &name, const char *picture);
    // A unit of the first goods into the open receipt: its barcode typed on the grid, the lot
    // taken in the lot picker.
    void scanFirstGoods(TCashForm *cash);

    // The week's documents, read back with isql-fb once the program has detached.
    qint64 weekSale = 0, weekReturn = 0, autonomousSale = 0;
    qint64 transfer = 0, writeOff = 0, inventory = 0;
    // The books of the first goods' first lot and of the second goods' lot when the sheet was made.
    qint64 weekFirstBook = 0, weekIbuprofenBook = 0;
};

// Starts the program as main.cpp does, logged in from the command line, and runs the steps
// in place of its message loop.
void app_WorkingDay::runProgram(const std::function<void(TMainVexlagerForm *)> &steps)
{
    programrun::RunAsMain(db, password, steps, [this] { return errors(); }, russianFormats);
    EXPECT_TRUE(questionBoxes.isEmpty()) << questionBoxes.join(u'\n').toStdString();
}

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

