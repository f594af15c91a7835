#pragma once
// The list window of every reference book, and its modal picker.
//
// A book derives its list form from Tp2RefForm and names its element class (GetElementClass);
// the form brings the grid over the book's table, the search box with starting / containing
// search, the filter drop-down, add, change, delete, refresh, fetch-all and, as a picker, the
// buttons "Выбор", "Без выбора" and "Закрыть".
//
// Two roles by owner:
// - created without owner, or with a widget as owner: a window (in the main window's MDI area
//   when there is one), freed when closed;
// - created with a reference element as owner: a picker (IsDialog); the element's dialog host
//   shows it modally and frees it; "Выбор" / "Без выбора" close it with OK, "Закрыть" with Cancel.
//
// Creation runs in two steps: the constructor builds the controls; AfterConstruction (run by
// CreateRefForm, by the registration helpers and, at the latest, on the first show or the
// first call through IzvRefControlInterface) makes the element of the book's class and runs the
// creation steps: layout, list query, the first open, the preselected filter item. Errors of the
// opening steps are shown as an error alert "Ошибка при открытии формы"; the form still opens.
//
// Fetching: the grid fetches the rows it has room to show at open and more as the user scrolls
// or moves down, whatever AutoFetch says. Idle fetching: while the workstation's AutoFetch is
// on, the list also fetches all its rows in steps of 100 whenever the program is idle, then
// commits its read transaction and calls AfterAllFetched.
#include "RefListDataSet.h"
#include "ShowColumnProperties.h"
#include "zvRefElementUnit.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QActionGroup;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class TGridTypeAhead;
class QToolBar;
class IRepoManager;
class QToolButton;
class DataSource;
class TzvDBGrid;

class Tp2RefForm : public QWidget, public IzvRefControlInterface
{
    Q_OBJECT
public:
    // aOwner: a reference element (picker), a widget (parent of a window) or null.
    explicit Tp2RefForm(QObject *aOwner = nullptr);
    ~Tp2RefForm() override;

    // Makes the element and runs the creation steps; once only.
    void AfterConstruction();
    bool Constructed() const { return FConstructed; }

    // ---- what a book gives
    virtual TzvRefElementClass GetElementClass() const = 0;
    virtual void FilterItemClick(QObject *Sender);
    virtual void AfterAllFetched() {}
    virtual void ApplyFilters();
    virtual void BeforeInsertDialog() {}
    virtual void BeforeUpdateDialog() {}
    // The list's before-open, after-open and after-scroll steps.
    virtual void TableBeforeOpen();
    virtual void TableAfterOpen();
    virtual void TableAfterScroll();

    // ---- IzvRefControlInterface
    QString GetID() override;
    void SetID(const QString &Value) override;
    qint64 GetIDInt() override;
    void SetIDInt(qint64 Value) override;
    void Open() override;
    bool FindRec(const QString &ID) override;
    void CheckSetIDEvent() override {}
    QString GetElementClassName() override;
    qint64 GetMultiSelectIDCount() override;
    QString GetMultiSelectID(qint64 Index) override;
    // The base: the search box text; books with filter fields of their own join and split
    // CR LF lines (line 1 the search text).
    QString GetFilterString() override;
    void SetFilterString(const QString &Value) override;
    void SetFilterStringLine(int N, const QString &Text);

    // ---- state
    bool IsDialog() const { return !FOwnerElement.isNull(); }
    TzvRefElement *OwnerElement() const { return FOwnerElement; }
    TzvRefElement *Element() const { return FElement; }
    QString SearchField = QStringLiteral("NAME");
    QString SearchFieldIndexed = QStringLiteral("NAME_NORM");
    QString ThSearchBuffer() const;
    void SetThSearchBuffer(const QString &Value);
    // The list select of the window itself; empty: the element's (set before AfterConstruction).
    QString OwnSelectText;
    // Picker result: 1 OK, 2 Cancel, 0 while open.
    int ModalResult() const { return FModalResult; }

    // ---- the actions, as their handlers
    void ActionRefreshExecute();
    void ActionAddExecute();
    void ActionUpdateExecute();
    void ActionDeleteExecute();
    void ActionSelectExecute();
    void ActionNOViborExecute();
    void ActionCancelExecute();
    void ActionFetchALLExecute();
    void ActionFilterButtonExecute();
    void NotVisibleActionChangeSearchOptExecute();
    // Merging the current record into another one of the book (the merge dialog).
    void ActionJoinExecute();
    // Shows the search window over the topmost list; a book may open its own.
    virtual void ActionAdvSearchExecute();

    // ---- list tools
    // The sort box's choice becomes the list's order; the list reopens when the order changed.
    void EditIndexFieldNameChange();
    // A character typed into the grid: extends the type-ahead buffer and moves to the first row
    // whose value of the current column starts with it; whether the character was used.
    bool GridKeyPress(QChar Key);
    // A key released in the grid: anything but a text key empties the buffer.
    void GridKeyUp(int QtKey, const QString &Text);
    // The colours of inactive, unmatched, missed and rejected rows (the settings' colours).
    virtual void GridGetCellParams(QObject *Sender, Field *AField, CellFont &AFont, TColor &Background, bool Highlight);
    void ActionSelectALLExecute();
    void ActionClearExternalCodesExecute();
    void ActionPrintExecute();
    // A list's own print variables, set after the common ones (VarFilters, VarOrder, ...).
    virtual void SetPrintVariables(IRepoManager &Manager) { (void)Manager; }
    // A book whose table has a companion table of outside codes offers their clearing; shown
    // only while that table exists in the database.
    void EnableClearExternalCodes();
    // The print group; empty: the form's class name.
    QString PrintGroupName;
    // Enabling of the record actions by the element's edit form.
    void ActionAddUpdate();
    // Books with outside names: BtnGlossary shown and enabled for that glossary type (an ordinal
    // of TGlossaryTypes); a click shows the current record's names in the glossary window, and
    // while that window is open every scroll of the list clicks it again.
    void SetGlossaryButton(int GlossaryType);
    virtual void BtnGlossaryClick();
    // The picker / window switch of the buttons and the default popup item.
    void ActiveFormChange();
    // One pass of idle fetching; false once there is nothing more to do.
    bool IdleFetch();

    // Components (object names as the window's).
    TRefListDataSet *Table = nullptr;
    TRefListDataSet *TableDetail = nullptr;
    ::DataSource *DS = nullptr;
    ::DataSource *dsDetail = nullptr;
    TzvDBGrid *Grid = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QToolButton *ButtonChange = nullptr, *ButtonAdd = nullptr, *ButtonDelete = nullptr, *ButtonRefresh = nullptr;
    QToolButton *ToolButton1 = nullptr, *ToolButton2 = nullptr, *BtnAdvFind = nullptr, *BtnPrint = nullptr;
    QToolButton *BtnGlossary = nullptr, *ToolButtonFilter = nullptr;
    QWidget *PanelOrderFields = nullptr;
    QLabel *Image1 = nullptr;
    QComboBox *EditIndexFieldName = nullptr;
    QWidget *PanelEdits = nullptr;
    QToolButton *BtnDoStarting = nullptr, *BtnDoContaining = nullptr;
    QLineEdit *EditSubText = nullptr;
    QWidget *PanelStatus = nullptr;
    QLabel *LabFetched = nullptr, *DBStatusLabel1 = nullptr;
    QWidget *PanelBottom = nullptr;
    QLabel *BufferText = nullptr;
    QWidget *PanelSelect = nullptr;
    QPushButton *Button2 = nullptr, *btnNoVibor = nullptr, *BitBtnCancel = nullptr;
    QTimer *SearchTimer = nullptr, *ClearSearchTimer = nullptr, *JvAppEvents123 = nullptr;
    QMenu *FilterPopup = nullptr;
    QMenu *MainPopup = nullptr;
    QActionGroup *FilterGroup = nullptr;
    QAction *ActionAdd = nullptr, *ActionDelete = nullptr, *ActionRefresh = nullptr, *ActionUpdate = nullptr;
    QAction *ActionSelect = nullptr, *ActionCancel = nullptr, *ActionNOVibor = nullptr, *ActionFetchALL = nullptr;
    QAction *ActionJoin = nullptr, *ActionAdvSearch = nullptr, *NotVisibleActionChangeSearchOpt = nullptr;
    QAction *ActionSelectALL = nullptr, *ActionClearExternalCodes = nullptr, *ActionFilterButton = nullptr;
    QAction *ActionPrint = nullptr, *ActionOk = nullptr;
    QAction *NOk = nullptr, *NSelect = nullptr, *NUpdate = nullptr;

signals:
    // The list was opened again (a refresh, a book's reopen).
    void tableOpened();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<TzvRefElement> FOwnerElement;
    TzvRefElement *FElement = nullptr;
    bool FConstructed = false;
    bool FDestroying = false;
    int FModalResult = 0;
    TGridTypeAhead *FTypeAhead = nullptr;
    QString FSection;
    int FGlossaryType = -1;

    void buildControls();
    void formCreate();
    void formDestroy();
    QString settingsSection() const;
    void openTable();
    void addFilterItems();
    void updateStatus();
    void restartIdleFetching();
    void closeModal(int result);
    bool handleGridKey(int key);
    QString FOrderItem;           // the sort item in force
    bool FSortBoxReady = false;   // the sort box is filled (changes apply)
    bool FClearCodesWanted = false;
    void fillSortBox();
    std::vector<TRefOrderColumn> sortColumns() const;
};

// The first reference list window in the order windows are found (the MDI area's forms from
// the front, then the top-level windows; hidden ones left out); null when none.
Tp2RefForm *Getp2RefForm();

// A list form of class T made and constructed.
template <class T>
T *CreateRefForm(QObject *Owner)
{
    T *f = new T(Owner);
    f->AfterConstruction();
    return f;
}

// Registers a book's list form by its class name both as a known form (menus) and as the list
// form its elements' SelectDialog opens.
void RegisterRefListFormClass(const QString &ClassName, const std::function<Tp2RefForm *(QObject *Owner)> &Create);
template <class T>
void RegisterRefListFormClass()
{
    RegisterRefListFormClass(QString::fromLatin1(T::staticMetaObject.className()),
                             [](QObject *Owner) -> Tp2RefForm * { return new T(Owner); });
}
