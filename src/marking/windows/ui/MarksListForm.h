#pragma once
// The frame both marks lists share: the tool bar with the record counter, the pages "Данные"
// (the grid Grid5 with its row selection keyed by ID and the log MemoLog behind a splitter),
// "Общие" (the window's filters) and "Цвета", the popup menu pmMain, the scanner, the
// background load over the list's statement, printing and the remembered settings. A list
// adds its filters, columns, statement and colour order.
#include "MarksListQuery.h"
#include "MarksListRules.h"
#include "MemDataSet.h"
#include "WinColors.h"

#include <QPointer>
#include <vector>
#include <QWidget>

class ColorBox;
class DataSource;
class DateEdit;
class QAction;
class QCheckBox;
class QLineEdit;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QToolBar;
class QVBoxLayout;
class QHBoxLayout;
class QGridLayout;
class ScannerReceiver;
class TDBThread;
class TRepoManager;
class TSelectionRowsHelper;
class TzvComboEdit;
class TzvDBGrid;

// A filter combo box whose index a list remembers (see ReadStoredIndexes).
struct MarksStoredIndex
{
    const char *key;
    QComboBox *combo;
    QCheckBox *fix;
};

class TMarksListForm : public QWidget
{
    Q_OBJECT
public:
    ~TMarksListForm() override;

    MemDataSet Table;
    bool IsRunning() const { return !FThread.isNull(); }
    // The section of the local settings: the window's class name.
    QString IniSection() const;
    // A line of the log ("dd/mm/yy hh:nn:ss: " and the text) and, when asked, a warning
    // ("Внимание") or an error ("Ошибка") alert.
    void AddLog(const QString &Text, bool Warning = false, bool Error = false);
    // The table's checks of the commands: open ("Таблица не открыта") and not empty ("Таблица пуста").
    bool CheckTable(bool NotEmpty = true);
    QString CurrentKey() const;
    // The row selection by key (the helper's header cannot meet the data module's in one unit).
    void SetRowSelected(const QString &Key, bool Value);
    QStringList SelectedKeys() const;

    void ActionRefreshExecute();
    void ActionPrintExecute();

    QToolBar *ToolBar = nullptr;
    QLabel *LabCount = nullptr;
    QAction *ActionRefresh = nullptr, *ActionPrint = nullptr, *ActionInvoice = nullptr, *BtnDvig = nullptr,
            *ToolButton15 = nullptr;
    QTabWidget *PageControl = nullptr;
    QWidget *TabData = nullptr, *TabGeneral = nullptr, *TabColors = nullptr;
    QGridLayout *Filters = nullptr;
    TzvDBGrid *Grid5 = nullptr;
    DataSource *DS = nullptr;
    QSplitter *Splitter = nullptr;
    QPlainTextEdit *MemoLog = nullptr;
    TSelectionRowsHelper *Selection = nullptr;
    ScannerReceiver *Scanner = nullptr;
    QMenu *pmMain = nullptr;
    QAction *NSelectOne = nullptr, *NSelAllPos = nullptr, *NSelNonePos = nullptr, *NSelInvertPos = nullptr, *NSelSSCC = nullptr,
            *ActionMDLPSGTINS = nullptr, *ActionMDLPSGTINPublic = nullptr, *ActionMDLPSSCC = nullptr,
            *ActionMDLPSSCCPublic = nullptr, *NMDLPOpenDoc = nullptr, *NMDLPOpenOriginalDoc = nullptr;
    QAction *BtnChangeAccept = nullptr; // the manual change of the acceptance scheme
    QComboBox *EditMainOrg = nullptr;
    TRepoManager *RepoManager = nullptr;

    // Tests: the clock of the log lines.
    std::function<QDateTime()> Clock;
    // Tests: a failure while the statement is assembled.
    std::function<void()> BeforeStart;

protected:
    TMarksListForm(QWidget *parent, const QString &caption);
    // Called at the end of the derived constructor: restores the settings.
    void FinishCreate();

    virtual MarksQuery BuildQuery() = 0;
    virtual MarksListKind Kind() const = 0;
    virtual QString WaitText() const = 0;
    virtual QString OpenErrorHeader() const = 0;
    virtual QString EndErrorHeader() const = 0;
    virtual void SetPrintVariables() = 0;
    virtual void ReadSettings() = 0;
    virtual void WriteSettings() = 0;
    virtual void SetDisplayFormats();
    // The four-column identifier rule of the outgoing lists; empty for the incoming one.
    virtual bool BadOrgs(const MarksRowValue &row) const { return MarksBadOrgs(row); }

    // The print variables both lists give alike: the period, the storage and the organisation.
    void SetPlacePrintVariables(DateEdit *min, DateEdit *max, TzvComboEdit *storage, TzvComboEdit *org);
    // Filter combo boxes whose index is remembered under a key of the window's section and
    // restored only while its remember box is ticked.
    void ReadStoredIndexes(const std::vector<MarksStoredIndex> &items);
    void WriteStoredIndexes(const std::vector<MarksStoredIndex> &items);

    // The grid's columns: (field, title) pairs; the code columns wide, IDs and names medium.
    void AddColumns(const char *const (*columns)[2], int count);
    // The period's two date fields (empty: no bound) on one row of the filters.
    void AddPeriod(const QString &label, DateEdit *&min, DateEdit *&max, QCheckBox *fix);
    // Choosing a head organisation limits the storage picker to its storages (line 2 of its filter).
    void LinkMainOrgToStorages(TzvComboEdit *storage);
    // A colour box of the page "Цвета" (column 1 font, 2 background) on the row of a text;
    // a change redefines the rules through Recolour.
    ColorBox *AddColourBox(const char *name, TColor def, int row, int column, const QString &text = QString());
    virtual void Recolour() {}
    // The four colour boxes of the reason rules ("ReturnReasons", "TransferReasons") on the page
    // "Цвета", and the rules defined from them.
    void AddReasonColourBoxes(ColorBox *&ret, ColorBox *&retBG, ColorBox *&transfer, ColorBox *&transferBG);
    void SetReasonColours(ColorBox *ret, ColorBox *retBG, ColorBox *transfer, ColorBox *transferBG);
    // After every load: the commands' states.
    virtual void UpdateActions() {}
    QList<ColorBox *> ColourBoxes;
    // The tool bar's button of the scheme change, on the current row.
    void AddChangeAccept(const QString &caption, const QString &hint);
    // A labelled row of the page "Общие".
    void AddFilter(const QString &label, QWidget *control, QWidget *fix = nullptr);
    void closeEvent(QCloseEvent *event) override;

private:
    void endLoad(TDBThread *t, const QString &currID);
    void updateCount();
    void scanned(QString &code);
    void selectSSCC();
    void popupShowing();
    QPointer<TDBThread> FThread;
    int FFilterRow = 0;
};

// The start of a list's background load: the window's controls disabled except its tool bar,
// the grid detached, the current ID remembered; Prepare sets the thread up (an exception there
// restores the window and shows an error alert under ErrorHeader); a wait window with Stop
// shows while it runs; End gets the thread and the remembered ID on the main thread while the
// window lives; Make gives the window's own thread class (a plain TDBThread when empty). The
// running thread, null when it did not start.
QPointer<TDBThread> StartMarksListLoad(QWidget *Form, QToolBar *Bar, DataSource *DS, MemDataSet &Table, const QString &WaitText,
                                       const QString &ErrorHeader, const std::function<void(TDBThread &, const QString &)> &Prepare,
                                       const std::function<void(TDBThread *, const QString &)> &End,
                                       const std::function<TDBThread *()> &Make = {});

// The frame of a marking window: freed on close, its caption and size, a vertical layout
// without margins and the tool bar "ToolBar1" (captions beside the icons) at its top.
QVBoxLayout *MarkingWindowFrame(QWidget *Form, const QString &Caption, int Width, int Height, QToolBar *&Bar);
// A row on Top: the chooser of our organisation "EditMainOrg" and its label "- наша организация".
QHBoxLayout *MarkingMainOrgRow(QWidget *Top, QComboBox *&MainOrg);
// The height of a splitter's lower pane, kept under the splitter's object name in the section
// named after the window's class (at least 50); Store shows an error alert of a failed write.
void MarkingRestoreSplitter(QWidget *Form, QSplitter *Splitter, int Default);
void MarkingStoreSplitter(QWidget *Form, QSplitter *Splitter);
// A command of a tool bar by object name, with its hint (the caption when empty).
QAction *MarkingToolAction(QToolBar *Bar, const char *Name, const QString &Caption, const QString &Hint);

// The checks and cell reading the windows' commands share: an open table ("Таблица не
// открыта") and, when asked, one not empty ("Таблица пуста"), as warnings.
bool MarksCheckTable(DataSet &Table, bool NotEmpty = true);
QString MarksCell(DataSet &Table, const QString &Column);
// The filter controls of the lists: a combo box over its items, a text field, a remember box.
QComboBox *MarksCombo(const char *name, const char *const *items, int count);
QLineEdit *MarksEdit(const char *name);
QCheckBox *MarksFix(const char *name);
// The ID chosen in a bound organisation field (0 when none).
qint64 MarksComboID(TzvComboEdit *edit);
