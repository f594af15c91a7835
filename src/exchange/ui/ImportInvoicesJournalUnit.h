#pragma once
// "Реестр импортируемых накладных": the window over the import register, a thin shell over
// TImportInvoicesJournal. The filter bar and the "Общие настройки" page make the filter, the
// background load fills the grid, the "Цвета" page edits the colouring rules; the toolbar and
// the grid's menu run the journal's commands and the supplier answers. As a picker (SetPickerMode)
// "Просмотр/импорт" accepts the dialog instead of opening the entry.
//
// Settings (local, section "TImportInvoicesJournalForm"): the fixed start date, the order, the
// six lists, the three boxes, the colours and fields of every rule but "NULLEGAISREG" (which
// starts from its defaults each time) and the result memo's height.
#include "ImportInvoicesJournal.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class DataSource;
class DateEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolBar;
class TSelectionRowsHelper;
class TSupplierAnswers;
class TzvComboEdit;
class TzvDBGrid;
class TzvRefElement;

class TImportInvoicesJournalForm : public QDialog
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TImportInvoicesJournalForm(QWidget *parent = nullptr);
    ~TImportInvoicesJournalForm() override;

    TImportInvoicesJournal &Journal() { return *FJournal; }
    TSupplierAnswers &Answers() { return *FAnswers; }

    // Loads the list in the background and then stands on the entry (0: the current one).
    void Open(qint64 ID = 0);
    bool IsRunning() const { return !FThread.isNull(); }
    bool LocatePartial(const QString &FieldName, const QString &Text);
    void CheckStorages(int Variant) { syncSelection(); FJournal->CheckStorages(Variant); }
    void CheckEditColors();
    QString ResultData() const;
    void SetResultData(const QString &Text) { FJournal->SetResultData(Text); }
    void AddResultData(const QString &Line) { FJournal->AddResultData(Line); }
    // The picker panel ("Принять"/"Отмена") and "Просмотр/импорт" accepting.
    void SetPickerMode(bool picker);
    bool PickerMode() const { return FPicker; }
    // Sets the supplier field to an organisation.
    void SetSupplier(qint64 ID);
    // The filter the controls describe.
    ImportInvoicesJournalFilter Filter() const;

    // Commands (the actions call them).
    void ActionImportInvoiceExecute();
    void ActionDelExecute();
    void ActionOpenSourceExecute();
    void ActionPrintExecute();
    void ActionSaveJournalExecute();
    void ActionCreateTemplateExecute();
    void ActionCheckStoragesExecute();
    void ActionEgaisImportExecute();
    void ActionEgaisDocsExecute();
    // The current row's selection mark, every row's, none.
    void ToggleSelection();
    void SelectAll();
    void ClearSelection();

    // How the packet file is opened (tests replace it).
    static std::function<void(const QString &file, const QString &folder)> OpenFile;
    // The choice of the storage check (tests answer it): 1..3, 0 for none, -1 cancelled.
    std::function<int()> AskCheckVariant;

    QToolBar *ToolBar = nullptr;
    QAction *ActionRefresh = nullptr, *ActionImportInvoice = nullptr, *ActionDel = nullptr, *ActionPrint = nullptr,
            *ActionOpenSource = nullptr, *ActionSaveJournal = nullptr, *ActionCreateTemplate = nullptr,
            *ActionCheckStorages = nullptr, *ActionEDOConfirm = nullptr, *ActionEDODelID = nullptr,
            *ActionEgaisImport = nullptr, *ActionEgaisAnswer = nullptr, *ActionEgaisDocs = nullptr;
    QAction *NSelectOne = nullptr, *NSelectAll = nullptr, *NSelectNone = nullptr;
    TzvComboEdit *EditOrg = nullptr, *EditConsignee = nullptr;
    QLineEdit *EditNumberDoc = nullptr, *EditEDOStatus = nullptr;
    QTabWidget *PageControl = nullptr;
    QWidget *TabData = nullptr, *TabSettings = nullptr, *TabColors = nullptr;
    TzvDBGrid *Grid4 = nullptr;
    QPlainTextEdit *MemoResult = nullptr;
    QSplitter *Splitter = nullptr;
    QLabel *LabelSummary = nullptr;
    QWidget *PanelPicker = nullptr;
    QPushButton *BtnOK = nullptr, *BtnCancel = nullptr;
    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr;
    QCheckBox *CheckFixMinDate = nullptr;
    QComboBox *ComboSort = nullptr;
    QComboBox *ComboImportStatus = nullptr, *ComboAnswer = nullptr, *ComboEdoID = nullptr, *ComboEdoStatus = nullptr,
              *ComboOrders = nullptr, *ComboStorage = nullptr;
    QCheckBox *CheckHideDeleted = nullptr, *CheckHideRejected = nullptr, *CheckHideDuplicates = nullptr;
    TSelectionRowsHelper *Selection = nullptr;
    // The colour rules as the "Цвета" page holds them.
    std::vector<TJournalColorRule> Rules;

private:
    std::unique_ptr<TImportInvoicesJournal> FJournal;
    std::unique_ptr<TSupplierAnswers> FAnswers;
    DataSource *FDS = nullptr;
    TzvRefElement *FOrg = nullptr, *FConsignee = nullptr;
    QPointer<TDBImportInvoicesJournalThread> FThread;
    bool FPicker = false;
    std::vector<QLineEdit *> FRuleFields;
    std::vector<std::pair<QPushButton *, QPushButton *>> FRuleColors;

    void buildToolbar();
    void buildData();
    void buildSettings();
    void buildColors();
    void restoreSettings();
    void saveSettings();
    void defineRules();
    void readRulesFromPage();
    void syncSelection();
    void templateEdited(QLineEdit *edit, const QString &field);
    void loadDone(TDBImportInvoicesJournalThread *thread, qint64 ID);
};

// Opens the journal (or shows the open one) filtered by a supplier and loads it.
TImportInvoicesJournalForm *ShowImportInvoicesJournal(qint64 IDOrg = 0);
