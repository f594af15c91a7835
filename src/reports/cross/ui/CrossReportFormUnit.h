#pragma once
// The base of the cross (pivot) report windows, on the report window frame: the result CDS and
// the one-row totals CDSSummary with GridSum under Splitter1 (PanelBottom's height kept as
// "Splitter"), the page control Pager, the five filter trees with the goods-set editor, the
// storage pin and the storage edit's binding, the rebuild of both grids for a generated-field
// prefix, the per-record hook that runs the thread's step, the display formats and the sort of
// a shown result, the period (the start corrected by the user's earliest visible date and
// written back, the end not) and printing with the totals data set and the common variables.
//
// The lock, the wait window "Сбор данных" with Stop, the DEBUG file and Open(WaitFor) are the
// frame's. A failure while the query is built shows "Ошибка при генерации запроса: " + caption
// and leaves the controls enabled and no result; a failure at completion shows "Ошибка при
// завершении запроса для отчетной формы: " + caption. A stopped or failed run closes both data
// sets (a window may keep a stopped result: ShowsStoppedResult).
//
// Kept controls are listed once (Keep) and read and written under the window class's section,
// one key per control name unless given.
#include "CrossPivot.h"
#include "ReportFormUnit.h"

#include <QString>
#include <functional>
#include <vector>

class CheckTreeView;
class DateEdit;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QSplitter;
class QToolButton;
class TNNVariantsForm;
class TzvComboEdit;
class TzvRefElement;

struct TCrossFormOptions
{
    bool Summary = true;          // CDSSummary and GridSum under the splitter
    int SummaryHeight = 90;       // PanelBottom's designed height
    bool FiveTrees = true;        // the pages of the five trees and "Фильтры по кодам"
    bool StorageEdit = false;     // EditStorage bound to the storages' element
    bool Dates = true;            // EditMinDate / EditMaxDate
    const char *OpenName = "SpButtonOpen";
    const char *PrintName = "SpButtonPrint";
    const char *OpenHint = "Открыть/Обновить";
    const char *ReasonsPage = "Основания";
};

class TCrossReportForm : public TReportForm
{
    Q_OBJECT
public:
    ~TCrossReportForm() override;

    void SpButtonOpenClick() { Open(false); }
    // M8: "Таблица не открыта!" without a result; else the totals, the variables and the dialog.
    void SpButtonPrintClick();
    virtual void SetPrintVariables() { SetCommonVariables(); }
    // The per-record hook (query thread): the thread's own step.
    virtual void DBThreadPostRecord(TDBThread *Thread, DataSet *Row);

    // The reason list: the checked reasons, else every reason of the tree, in tree order.
    std::vector<TCrossReason> ReasonList() const;
    qint64 StorageID() const;
    void SetStorage(qint64 ID);

    QToolButton *SpButtonOpen = nullptr, *SpButtonPrint = nullptr;
    QTabWidget *Pager = nullptr;
    TzvDBGrid *GridSum = nullptr;
    TPanel *PanelBottom = nullptr, *PanelCommon = nullptr;
    QSplitter *Splitter1 = nullptr;
    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr;
    TzvComboEdit *EditStorage = nullptr;
    QLabel *LabSklad = nullptr;
    CheckTreeView *ListStorages = nullptr, *ListParentOrgs = nullptr, *ListDocReasons = nullptr, *ListUsers = nullptr,
                  *ListGoodsGroups = nullptr;
    QWidget *TabSheetNNVariants = nullptr;
    TNNVariantsForm *NNVariants = nullptr;
    MemDataSet *CDS = nullptr, *CDSSummary = nullptr;
    // What "Печать" hands the report manager: the result with its run-time columns again under
    // the fixed names CROSS_COL1..CROSS_COL<CrossPrintColumns> in the grid's order (their titles
    // in VARCROSS_COL1.., their number in VARCROSS_COLS, VARCROSS_NOTE saying when there are more),
    // every field of the result kept.
    MemDataSet *CDSPrint = nullptr;
    static constexpr int CrossPrintColumns = 12;
    DataSource *DSSum = nullptr;

    // Today for the period (the program's clock unless replaced).
    std::function<DateTime()> Today;
    // The generated columns of the last Open.
    std::vector<TCrossColumn> LastColumns;
    // The period of the last Open (M7.1).
    DateTime StartDate = 0, EndDate = 0;

protected:
    TCrossReportForm(QWidget *parent, const QString &Caption, const TCrossFormOptions &Options = {});

    // ---- per-window choices
    // Writes the statement into the thread (the period is in StartDate / EndDate).
    virtual void BuildCrossQuery(TDBThread *Thread) = 0;
    // The sort of a shown result.
    virtual void ApplySort() {}
    virtual void ApplyFormats();
    // Whether rows run the thread's step through DBThreadPostRecord.
    virtual bool UsesRowHook() const { return true; }

    // The checked IDs of a tree joined as text (empty without its helper).
    static Variant CheckedIDs(QObject *Tree);
    // The common print variables; AfterDetail sets a window's own between the detail and the dates.
    void SetCommonVariables(const std::function<void()> &AfterDetail = {});

    // ---- the skeleton
    // Restores the splitter, the kept controls and the trees, pins the storage and embeds the
    // goods-set editor; subclasses call it last in their constructor.
    void FormCreate();
    // A control kept under Key (its object name when empty) with its default.
    void Keep(QWidget *Control, const Variant &Default = Variant(), const QString &Key = QString());
    // A row of the page "Общие": the control, then its label.
    QLabel *AddCommonRow(QWidget *Control, const QString &Label, int Span = 2);
    QComboBox *AddCombo(const char *Name, const QStringList &Items, const QString &Label, int Default = 0);
    QCheckBox *AddCheck(const char *Name, const QString &Caption, bool Default = false);
    CheckTreeView *AddTreePage(const QString &Caption, const char *Name);
    QWidget *AddPage(const QString &Caption, const char *Name);
    // The filter of the trees (M2) over the current checks.
    TCrossFilter CrossFilter() const;
    TCrossTreeFilter TreeFilter(QObject *Tree, bool TestAll) const;
    // M6.1: finds or adds the SUMMARYALL column (WithRowTotal), deletes every other column of
    // Prefix and appends the generated columns with SUMMARYALL's width and alignment (or the
    // given ones).
    void RebuildGeneratedColumns(TzvDBGrid *Grid, const QString &Prefix, const std::vector<TCrossColumn> &Columns,
                                 bool WithRowTotal = true, int Width = 0, int Alignment = -1);
    // Adds, removes or keeps a detail column by a check box; returns whether it stands.
    bool ToggleColumn(TzvDBGrid *Grid, bool On, const QString &Field, const QString &Caption, int Width, int &Position,
                      bool Advance);

    // ---- the frame's virtuals
    QString Subject() const override { return windowTitle(); }
    QString BuildErrorHeader() const override { return QStringLiteral("Ошибка при генерации запроса: ") + windowTitle(); }
    QString DoneErrorHeader() const override
    {
        return QStringLiteral("Ошибка при завершении запроса для отчетной формы: ") + windowTitle();
    }
    TDBThread *CreateThread() override;
    void BuildQuery(TDBThread *Thread) final;
    bool HasSelection() const override { return false; }
    void AfterShow(TDBThread *Thread) override;
    void DropResults(TDBThread *Thread) override;
    void ReadSettings() override;
    void WriteSettings() override;

    TCrossFormOptions FOptions;
    QGridLayout *FCommon = nullptr;
    int FCommonRow = 0;

private:
    struct KeptControl
    {
        QWidget *Control;
        Variant Default;
        QString Key;
    };
    std::vector<KeptControl> FKept;
    TzvRefElement *FStorage = nullptr;
    bool FSyncing = false;
};
