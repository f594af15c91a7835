/*
 * Shared base for cross reports with time intervals down the side and document reasons across.
 * Descendants supply the direction and the worker thread; this class turns the controls into a
 * query, rebuilds the columns of the main and totals grids from the list the query builder
 * returns, and passes fetched rows to the thread's own post-processing. It also hands the storage
 * and the all-values choice to printing, and draws the opened result as a line chart.
 */
#include "CrossDatesAndDocReasonsBase.h"

#include "CrossDocReasonDatesDBThread.h"
#include "DataSetLoading.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "InterfaceGraphUnit.h"
#include "KnownForms.h"
#include "RepoManager.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QToolBar>
#include <QToolButton>

TCrossDatesAndDocReasonsBase::TCrossDatesAndDocReasonsBase(QWidget *parent, const QString &Caption)
    : TCrossReportForm(parent, Caption, [] {
          TCrossFormOptions o;
          o.StorageEdit = true;
          return o;
      }())
{
    SpButtonGraph = new QToolButton(ToolBar);
    SpButtonGraph->setObjectName(QStringLiteral("SpButtonGraph"));
    SpButtonGraph->setText(QStringLiteral("График"));
    SpButtonGraph->setToolTip(QStringLiteral("График"));
    ToolBar->addWidget(SpButtonGraph);
    connect(SpButtonGraph, &QToolButton::clicked, this, [this] { NGraphClick(); });
    // The chart window comes with its own subsystem; until it is registered the button waits.
    SpButtonGraph->setEnabled(!FindKnownForm(QStringLiteral("TLineGraphForm")).isEmpty());

    AddGridColumnAligned(Grid, QStringLiteral("NAME"), QStringLiteral("Интервал"), 104, -1, taLeftJustify);
    AddGridColumnAligned(Grid, QStringLiteral("SUMMARYALL"), QStringLiteral("Итого"), 108, -1, taRightJustify);
    Grid->SetFixedCols(1);
    AddGridColumnAligned(GridSum, QStringLiteral("SUMMARYALL"), QStringLiteral("Итого"), 116, -1, taRightJustify);

    // The position of an item is its value: BuildCrossQuery passes the index on, so 0 means "Час",
    // 1 "День" and 4 "Год". Inserting or reordering items changes the query unless the SQL builder
    // is changed too.
    EditDetail = AddCombo("EditDetail", {QStringLiteral("Час"), QStringLiteral("День"), QStringLiteral("Месяц"), QStringLiteral("Квартал"),
                                         QStringLiteral("Год")},
                          QStringLiteral("- детализация"), 1);
    CheckAllValues = AddCheck(
        "CheckAllValues",
        QStringLiteral("В результирующую таблицу  поместить все значения из интервала (значения с отсутствующими суммами не будут пропущены)"));
    RepoManager->GroupName = QStringLiteral("КроссОтчетДатыИОснованияВРасходныхДокументах");
}

TDBThread *TCrossDatesAndDocReasonsBase::CreateThread()
{
    // The thread must be a TCrossDocReasonDatesDBThread or a descendant, because BuildCrossQuery
    // casts to that type without a check.
    TCrossDocReasonDatesDBThread *t = CreateReasonThread();
    t->DisconnectAfterExecute = true;
    return t;
}

void TCrossDatesAndDocReasonsBase::BuildCrossQuery(TDBThread *Thread)
{
    auto *th = static_cast<TCrossDocReasonDatesDBThread *>(Thread);
    TCrossDatesReasonsQuery q;
    q.Dir = Direction();
    q.Detail = EditDetail->currentIndex();
    q.CheckAllValues = CheckAllValues->isChecked();
    q.Reasons = ReasonList();
    q.Filter = CrossFilter();
    // The builder fills the thread and returns the column list, so it has to run before the two
    // grids are rebuilt from LastColumns.
    LastColumns = BuildCrossDatesReasonsSQL(q, *th, CDSSummary);
    RebuildGeneratedColumns(Grid, QStringLiteral("SUMMARY"), LastColumns);
    RebuildGeneratedColumns(GridSum, QStringLiteral("SUMMARY"), LastColumns);
}

void TCrossDatesAndDocReasonsBase::DBThreadPostRecord(TDBThread *Thread, DataSet *Row)
{
    // Rows arriving from a thread of another type are left as they are.
    if (auto *t = dynamic_cast<TCrossDocReasonDatesDBThread *>(Thread))
        t->PostRecordStep(Row);
}

void TCrossDatesAndDocReasonsBase::SetPrintVariables()
{
    RepoManager->SetVariable(QStringLiteral("VarStorageID"), Variant(StorageID()));
    RepoManager->SetVariable(QStringLiteral("VarStorageName"), Variant(EditStorage->text()));
    SetCommonVariables([this] { RepoManager->SetVariable(QStringLiteral("VarAllValues"), Variant(CheckAllValues->isChecked())); });
}

void TCrossDatesAndDocReasonsBase::NGraphClick()
{
    // The chart is drawn from the rows already in CDS, so without an open result the user gets a
    // hint and no window is created.
    if (!CDS->Active()) {
        CreateHintW(QStringLiteral("Не открыта таблица!"));
        return;
    }
    try {
        LastChart = CrossDatesReasonsChart(windowTitle(), ReasonList());
        // A line chart owned by this window: "ИТОГО", then one line per reason. Qt Charts draws
        // flat, so the elevation and the orthogonal view of the chart stay unused.
        QWidget *w = CreateKnownForm(QStringLiteral("TLineGraphForm"), this, true);
        // A window that doesn't offer the graph interface ends the click quietly.
        IInterfaceGraph *g = GetIInterfaceGraph(w);
        if (!g)
            return;
        // The chart's table is filled first, since the series below refer to its fields by name.
        ReadDataSet(g->Table(), CDS);
        g->SetTitle(LastChart.Title);
        for (size_t i = 0; i < LastChart.Series.size(); ++i) {
            const TCrossChartSeries &s = LastChart.Series[i];
            const TChartBinding b{TChartKind::Line, s.Title, s.LabelsField, s.XField, s.YField};
            // The first series goes through BindSeries and the later ones are added to it. With
            // two reasons, "ИТОГО" is bound at i = 0 and the reasons are added at i = 1 and i = 2.
            if (i == 0)
                g->BindSeries(b);
            else
                g->AddSeries(b);
        }
        g->ShowChart();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}
