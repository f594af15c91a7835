#pragma once
// What the tests of a pharmacy's working days share (WorkingDay*Test.cpp): the day's goods and
// invoice rows, the steps that find the program's windows and actions by their object names and
// type into them, and the fixture that makes a database by "vexctl db create", starts the program
// as main.cpp starts it, and fails a test on any question box or a modal window left open.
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
#include "StockService.h"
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
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QDoubleSpinBox>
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
namespace workingday {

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
inline void settle() { Settle(); }

// A picture for a person, under VEX_SCREENSHOT_DIR when it is set.
inline void shot(QWidget *w, const char *name)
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
inline QList<T *> openWindows(TMainVexlagerForm *main)
{
    QList<T *> out;
    for (QMdiSubWindow *s : main->MdiArea()->subWindowList())
        if (auto *w = qobject_cast<T *>(s->widget()))
            out << w;
    return out;
}

inline QWidget *openWindow(TMainVexlagerForm *main, const char *className)
{
    for (QMdiSubWindow *s : main->MdiArea()->subWindowList())
        if (s->widget() && qstrcmp(s->widget()->metaObject()->className(), className) == 0)
            return s->widget();
    return nullptr;
}

// Chooses the row of the picker that the key Down opens on a reference field: the row whose
// field has the text, then "Выбор". The key goes where a click on the field puts the focus.
inline void pickByKey(QWidget *field, const QString &text, const QString &column = u"NAME"_s)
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
inline void whenShown(std::function<void(T *)> step)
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

inline void chooseText(QComboBox *box, const QString &text)
{
    ASSERT_NE(box, nullptr);
    const int i = box->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    box->setFocus();
    box->setCurrentIndex(i);
}

template <class W = QWidget>
inline W *child(QWidget *w, const char *name)
{
    W *c = w ? w->findChild<W *>(QLatin1String(name)) : nullptr;
    EXPECT_NE(c, nullptr) << name;
    return c;
}

inline QAction *action(QWidget *w, const char *name) { return child<QAction>(w, name); }

inline QAction *mainAction(TMainVexlagerForm *main, const char *name)
{
    QAction *a = main->Action(QLatin1String(name));
    EXPECT_NE(a, nullptr) << name;
    EXPECT_TRUE(a && a->isVisible() && a->isEnabled()) << name;
    return a;
}

// A journal opened from the main window, maximised and refreshed until it counts the documents.
inline QWidget *journal(TMainVexlagerForm *main, const char *mainActionName, const char *className, int documents)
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
inline TCashForm *openCash(TMainVexlagerForm *main)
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
inline QWidget *turnoverSheet(TMainVexlagerForm *main, DataSet *&sheet)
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
inline QStringList cutLabels(QWidget *root, const QString &where)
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

} // namespace workingday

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
inline void app_WorkingDay::runProgram(const std::function<void(TMainVexlagerForm *)> &steps)
{
    programrun::RunAsMain(db, password, steps, [this] { return errors(); }, russianFormats);
    EXPECT_TRUE(questionBoxes.isEmpty()) << questionBoxes.join(u'\n').toStdString();
}
