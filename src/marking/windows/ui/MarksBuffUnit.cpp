/*
 * Shows the stored scanner codes in a read-only grid, loads them on a worker thread and hands the
 * codes read meanwhile to Buffer. Opening goes through StartMarksListLoad: the thread fills Table,
 * endLoad attaches it to the grid again, and a non-null FThread keeps a second load from starting.
 * A scan is written through Buffer and restarts the one-second timer, whose tick calls
 * Buffer.Summary. The chosen filter is kept in the ini file between openings, and its index picks
 * the SQL.
 */
#include "MarksBuffUnit.h"

#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "DBThread.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "MarksListForm.h"
#include "MyWaitOpening.h"
#include "ScannerReceiver.h"
#include "ToolbarHelperUnit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Field name and heading. The constructor takes the width from the position: 0 and 1 get 220, 7
// gets 250, 2 and 6 get 140, the rest 100, so moving a row changes widths too.
const char *const BuffColumns[][2] = {{"BARCODE", "Штрихкод/марка"},
                                      {"SGTIN", "SGTIN марки (ЧЗ)"},
                                      {"REGDT_CREATED", "Создано"},
                                      {"DATE_DOC", "Принято в приходную накладную|Дата"},
                                      {"NUMBER_DOC", "Принято в приходную накладную|Номер"},
                                      {"ID_STORAGE", "Принято в приходную накладную|Склад"},
                                      {"REGDT_DELETED", "Удалено"},
                                      {"NAME", "Наименование товара в накладной"}};
} // namespace

TMarksBuffForm::TMarksBuffForm(QWidget *parent) : QWidget(parent)
{
    QVBoxLayout *layout = MarkingWindowFrame(this, QStringLiteral("Буфер марок, принятых со сканера"), 900, 500, ToolBar);
    ActionOpen = MarkingToolAction(ToolBar, "ActionOpen", QStringLiteral("Открыть"), QStringLiteral("Открыть/Обновить"));
    ActionDel = MarkingToolAction(ToolBar, "ActionDel", QStringLiteral("Удалить"), QStringLiteral("Пометить как удаленный"));
    ActionDel->setShortcut(QKeySequence(Qt::Key_Delete));
    // With the action on the form as well, the Delete key does not depend on the toolbar being
    // visible.
    addAction(ActionDel);

    auto *filterRow = new QWidget(this);
    filterRow->setObjectName(QStringLiteral("Panel1"));
    auto *fl = new QHBoxLayout(filterRow);
    FilterInInvoices = new QComboBox(filterRow);
    FilterInInvoices->setObjectName(QStringLiteral("FilterInInvoices"));
    // The order of the items matters: the index goes straight to MarksBufferListSQL.
    for (const char *item : MarksBufferFilterItems)
        FilterInInvoices->addItem(QString::fromUtf8(item));
    FilterInInvoices->setCurrentIndex(0);
    fl->addWidget(FilterInInvoices);
    fl->addWidget(new QLabel(QStringLiteral("- фильтр по распределению строк из буфера"), filterRow));
    fl->addStretch(1);
    LabCount = new QLabel(filterRow);
    LabCount->setObjectName(QStringLiteral("LabCount"));
    fl->addWidget(LabCount);
    layout->addWidget(filterRow);

    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("DBGrid1"));
    Grid->SetReadOnly(true);
    DS = new DataSource(this);
    Grid->SetDataSource(DS);
    for (int k = 0; k < int(std::size(BuffColumns)); ++k)
        AddGridColumn(Grid, QLatin1String(BuffColumns[k][0]), QString::fromUtf8(BuffColumns[k][1]),
                      k < 2 ? 220 : k == 7 ? 250 : k == 2 || k == 6 ? 140 : 100, k);
    layout->addWidget(Grid, 1);

    Scanner = new ScannerReceiver(this);
    connect(Scanner, &ScannerReceiver::scanned, this, &TMarksBuffForm::scanned);
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer1"));
    Timer->setInterval(1000);
    connect(Timer, &QTimer::timeout, this, [this] { Buffer.Summary(); });

    connect(ActionOpen, &QAction::triggered, this, &TMarksBuffForm::ActionOpenExecute);
    connect(ActionDel, &QAction::triggered, this, &TMarksBuffForm::ActionDelExecute);
    Table.AfterScroll = [this](DataSet &) { updateCount(); };
    // The saved filter is read before its change handler is connected, so restoring it cannot
    // start a load. An ini error is shown as a hint and the window still opens.
    try {
        new TToolbarHelper(ToolBar, true);
        ReadComponent(*GetAppIniFile(), FilterInInvoices);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    connect(FilterInInvoices, &QComboBox::currentIndexChanged, this, [this] {
        if (Table.Active())
            ActionOpenExecute();
    });
}

TMarksBuffForm::~TMarksBuffForm()
{
    // The worker fills Table, a member of this form, so it has to stop before the members are
    // destroyed.
    if (FThread) {
        FThread->Terminate();
        FThread->wait();
        FThread->SetReturnData(nullptr);
        FThread->OnTerminate = nullptr;
    }
    // Table is destroyed before QWidget deletes its children, so DS must let go of it here and no
    // scroll may reach LabCount any more.
    Table.AfterScroll = nullptr;
    DS->SetDataSet(nullptr);
}

void TMarksBuffForm::closeEvent(QCloseEvent *event)
{
    try {
        WriteComponent(*GetAppIniFile(), FilterInInvoices);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    QWidget::closeEvent(event);
}

void TMarksBuffForm::updateCount()
{
    // On the third of 120 rows this reads "3 : 120"; a closed table gives an empty label.
    LabCount->setText(Table.Active() ? QString::number(Table.RecNo()) + QStringLiteral(" : ") + QString::number(Table.RecordCount())
                                     : QString());
}

void TMarksBuffForm::ActionOpenExecute()
{
    if (FThread)
        return;
    FThread = StartMarksListLoad(
        this, ToolBar, DS, Table, QStringLiteral("Сбор данных по буферу марок"),
        QStringLiteral("Ошибка при генерации запроса по буферу марок и штрихкодов"),
        [this](TDBThread &th, const QString &currID) {
            // Closing is possible here because StartMarksListLoad has already read currID from the
            // table.
            Table.Close();
            th.SQLText = MarksBufferListSQL(FilterInInvoices->currentIndex());
            if (!currID.isEmpty())
                th.SetParam(QStringLiteral("ID"), Variant(currID));
            th.SetReturnData(&Table);
            if (FlagFileExists(QStringLiteral("DEBUG")))
                th.SaveSQLToFile(QString::fromLatin1(metaObject()->className()));
        },
        [this](TDBThread *t, const QString &currID) { endLoad(t, currID); });
}

void TMarksBuffForm::endLoad(TDBThread *t, const QString &currID)
{
    FThread = nullptr;
    try {
        EnableChildControls(this, emRestore, true);
        // A failed or interrupted load leaves the table closed, so no partial list is shown.
        if (!t->ExceptionMessage().isEmpty() || t->Terminated())
            Table.Close();
        // Goes back to the row that was current before the reload, or to the first one if there
        // was none or the filter has dropped it.
        if (Table.Active() && (currID.isEmpty() || !Table.Locate(QStringLiteral("ID"), Variant(currID), 0)))
            Table.First();
        DS->SetDataSet(&Table);
        updateCount();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по буферу марок со сканеров"));
    }
}

void TMarksBuffForm::ActionDelExecute()
{
    if (!MarksCheckTable(Table))
        return;
    try {
        // The mark is switched first and the returned value is copied into the loaded row, which
        // saves a reload.
        const Variant deleted = MarksBufferToggleDeleted(Table.FieldByName(QStringLiteral("ID"))->AsLargeInt());
        Table.Edit();
        Table.FieldByName(QStringLiteral("REGDT_DELETED"))->SetValue(deleted);
        Table.Post();
    } catch (const Exception &e) {
        // An error between Edit and Post leaves the row in edit state, so it is cancelled.
        if (Table.State() != dsBrowse)
            Table.Cancel();
        CreateHintE(e.message());
    }
}

void TMarksBuffForm::scanned(QString &code)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the cursor even if Buffer.Scan throws.
    struct Restore { ~Restore() { QApplication::restoreOverrideCursor(); } } restore;
    Buffer.Scan(code);
    Timer->start();
    code.clear();
}
