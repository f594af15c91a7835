/*
 * Runs the editor window of one account operation: the header controls, the grid of postings and
 * the actions around the member Doc. Header values pass to Doc in controlsToModel just before a
 * save and come back through modelToControls after Doc opens, saves or deletes an operation, while
 * the grid works directly on Doc.TaThis. Doc reports its state through OnStateChanged, which leads
 * to refreshState. FLoading is raised while code fills the controls, so that their change signals
 * are not taken for the user's edits. Actions that would replace the document first ask about
 * unsaved changes, and accounts are chosen through a dialog opened from a grid cell.
 */
#include "AccOperUnit.h"

#include "AccOperJournalUnit.h"
#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "CustomIniFile.h"
#include "DMQueries.h"
#include "MyDBIniFile.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "Formatting.h"
#include "GetValStringForm.h"
#include "LedgerAccounts.h"
#include "LedgerBooks.h"
#include "LedgerUiCommon.h"
#include "RefElement.h"
#include "RepoManager.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvConfirmUnit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"
#include "zvStringUtils.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kChangedText = QStringLiteral("Документ изменен.\r\nСохранить документ?");
const QString kSaveError = QStringLiteral("Ошибка при сохранении документа");
// The rule names are keys: the constructor registers the colours under them and the cell callback
// looks them up by the same names, so both uses have to go through these constants.
const QString kBlankRule = QStringLiteral("BLANK_STR");
const QString kBadPriceRule = QStringLiteral("BAD_PRICE");

// A missing field, NULL and 0 all count as zero. Because the null pointer is covered here, a
// caller may dereference the field after a false answer, as the price comparison in the grid
// callback does.
bool IsZero(const Field *f) { return !f || f->IsNull() || f->AsCurrency().isZero(); }

// Gives 0 when the combo has no reference element bound to it, the same value that stands for
// "nothing chosen" in the model.
qint64 ComboEditID(TzvComboEdit *edit)
{
    TzvRefElementBase *e = GetRefElementBase(edit, false);
    return e ? e->IDInt() : 0;
}

// Does nothing on a combo without a bound element, so the bindings in the constructor must be made
// before modelToControls can show a storage or an operation type.
void SetComboEditID(TzvComboEdit *edit, qint64 id)
{
    if (TzvRefElementBase *e = GetRefElementBase(edit, false))
        e->SetIDInt(id);
}

// The CODE_ and NAME_ fields of the two account sides are also matched by name in AccountColumn,
// and the price fields in the cell colouring. Renaming one here without changing those places
// would silently turn off the account choice or the colour for that column.
const TLedgerGridColumn kOperColumns[] = {
    {"SUMMARY", "Сумма", 90},
    {"QUANTITY_STRING", "Количество", 70},
    {"PRICE", "Цена", 80},
    {"PRICE_CURRENT", "Цена итого", 80},
    {"CODE_ACCOUNTS_DEBET", "Дебет|Симв.код", 70},
    {"NAME_ACCOUNTS_DEBET", "Дебет|Наименование", 160},
    {"UNITS_ACCOUNTS_DEBET", "Дебет|Ед.изм.", 50},
    {"ID_ACCOUNTS_DEBET", "Дебет|ID", 50},
    {"CODE_ACCOUNTS_KREDIT", "Кредит|Симв.код", 70},
    {"NAME_ACCOUNTS_KREDIT", "Кредит|Наименование", 160},
    {"UNITS_ACCOUNTS_KREDIT", "Кредит|Ед.изм.", 50},
    {"ID_ACCOUNTS_KREDIT", "Кредит|ID", 50},
    {"COMMENTS", "Комментарий", 160},
    {"NAME_ADV_ACCOUNTS_DEBET", "Дебет|Наименование доп.", 120},
    {"NAME_ADV_ACCOUNTS_KREDIT", "Кредит|Наименование доп.", 120},
    {"NAME_DB_USERS", "Пользователь|Имя", 100},
    {"ID_DB_USERS", "Пользователь|ID", 50},
    {"QUANTITY_DNMR", "Знаменатель количества", 50},
};

} // namespace

// Builds the controls first, then connects the signals, and only then binds the combos and opens
// an empty document, because opening one already writes to the controls and refreshes the actions.
TAccOperForm::TAccOperForm(QWidget *owner) : QWidget(owner)
{
    // Closing the window deletes the object, so it has to be created with new, and a pointer kept
    // by a caller dangles after an accepted close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Операция со счетами"));
    resize(1000, 520);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(ToolBar);
    auto action = [&](const QString &caption, const QString &hint, const char *name, QKeySequence key = {}) {
        return AddLedgerAction(ToolBar, caption, hint, name, key);
    };
    ActionCreateDoc = action(QStringLiteral("Создать"), QStringLiteral("Создать документ"), "ActionCreateDoc", QKeySequence(Qt::CTRL | Qt::Key_F3));
    ActionSaveDoc = action(QStringLiteral("Сохранить"), QStringLiteral("Сохранить документ"), "ActionSaveDoc", QKeySequence(Qt::Key_F3));
    ActionDiscardChanges = action(QStringLiteral("Отменить"), QStringLiteral("Отменить изменения в документе"), "ActionDiscardChanges",
                                  QKeySequence(Qt::ALT | Qt::Key_F3));
    ActionOpenDoc = action(QStringLiteral("Открыть"), QStringLiteral("Открыть ранее сохраненный документ"), "ActionOpenDoc");
    ActionPrint = action(QStringLiteral("Печать"), QStringLiteral("Печать документа"), "ActionPrint");
    ActionDeleteDoc = action(QStringLiteral("Удалить"), QStringLiteral("Удалить документ"), "ActionDeleteDoc");
    ButtonExport = new QToolButton(this);
    ButtonExport->setObjectName(QStringLiteral("ButtonExport"));
    ButtonExport->setText(QStringLiteral("Экспорт"));
    ButtonExport->setToolTip(QStringLiteral("Экспорт документов"));
    ButtonExport->setPopupMode(QToolButton::MenuButtonPopup);
    auto *exportMenu = new QMenu(ButtonExport);
    QAction *autoExport = exportMenu->addAction(QStringLiteral("Автоэкспорт"));
    connect(autoExport, &QAction::triggered, this, [this, autoExport] {
        SetDefaultMenuItem(autoExport);
        CreateHintW(QStringLiteral("Функция пока не реализована!\r\nОбратитесь в техподдержку."), QStringLiteral("Экспорт документа"));
    });
    // The script entries come after a separator, added with them when there are any.
    ButtonExport->setMenu(exportMenu);
    // In MenuButtonPopup mode the arrow opens the menu and the rest of the button emits clicked,
    // which repeats the default entry. With no default the index is -1 and the click does nothing;
    // the upper bound covers an index beyond the current menu.
    connect(ButtonExport, &QToolButton::clicked, this, [this, exportMenu] {
        const int i = GetDefaultMenuItemIndex(exportMenu, false);
        if (i >= 0 && i < exportMenu->actions().size())
            exportMenu->actions().at(i)->trigger();
    });
    ToolBar->addWidget(ButtonExport);

    auto *header = new QGridLayout;
    header->setContentsMargins(6, 4, 6, 4);
    EditDateDoc = new DateEdit(this);
    EditDateDoc->setObjectName(QStringLiteral("EditDateDoc"));
    EditIDDoc = new QLineEdit(this);
    EditIDDoc->setObjectName(QStringLiteral("EditIDDoc"));
    EditOperType = new TzvComboEdit(this);
    EditOperType->setObjectName(QStringLiteral("EditOperType"));
    EditStorage = new TzvComboEdit(this);
    EditStorage->setObjectName(QStringLiteral("EditStorage"));
    EditComment = new QLineEdit(this);
    EditComment->setObjectName(QStringLiteral("EditComment"));
    LabOperType = new QLabel(QStringLiteral("-тип операции "), this);
    header->addWidget(new QLabel(QStringLiteral("-дата "), this), 0, 0);
    header->addWidget(EditDateDoc, 0, 1);
    header->addWidget(new QLabel(QStringLiteral("-идентификатор документа "), this), 0, 2);
    header->addWidget(EditIDDoc, 0, 3);
    header->addWidget(LabOperType, 1, 0);
    header->addWidget(EditOperType, 1, 1, 1, 3);
    header->addWidget(new QLabel(QStringLiteral("-внутреннее предприятие/склад "), this), 2, 0);
    header->addWidget(EditStorage, 2, 1, 1, 3);
    header->addWidget(new QLabel(QStringLiteral("-содержание документа "), this), 3, 0);
    header->addWidget(EditComment, 3, 1, 1, 3);
    header->addWidget(new QLabel(QStringLiteral("сумма:"), this), 0, 4);
    LabSummary = new QLabel(this);
    LabSummary->setObjectName(QStringLiteral("LabSummary"));
    QFont big = LabSummary->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 6);
    LabSummary->setFont(big);
    header->addWidget(LabSummary, 0, 5, 2, 1);
    LabUserName = new QLabel(this);
    LabUserName->setObjectName(QStringLiteral("LabUserName"));
    header->addWidget(LabUserName, 2, 5);
    header->setColumnStretch(3, 1);
    layout->addLayout(header);

    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    // The grid gets the model's own data set, not a copy, so edits of postings are in Doc at once
    // and controlsToModel has no rows to carry.
    DS = new DataSource(this, &Doc.TaThis);
    Grid->SetDataSource(DS);
    AddLedgerColumns(Grid, kOperColumns);
    layout->addWidget(Grid, 1);
    ActionFixRow = new QAction(QStringLiteral("Зафиксировать запись для повтора при вставке"), this);
    ActionFixRow->setObjectName(QStringLiteral("ActionFixRow"));
    ActionFixRow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    ActionUnFixRow = new QAction(QStringLiteral("Убрать фиксацию записи для повтора при вставке"), this);
    ActionUnFixRow->setObjectName(QStringLiteral("ActionUnFixRow"));
    Grid->addAction(ActionFixRow);
    Grid->addAction(ActionUnFixRow);
    // With this policy Qt builds the grid's context menu from the actions added to it, here the
    // two row actions.
    Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Rows without a sum or without both accounts are dim; a price that differs from the sum's
    // price is red.
    Grid->SetShowColumnProperty(kBlankRule, QString(), TColor(GetAppIniFile()->ColorBlankStr()), TColor(GetAppIniFile()->ColorBlankStrBG()),
                                zvUnassigned);
    Grid->SetShowColumnProperty(kBadPriceRule, QString(), TColor(255), TColor(536870911), zvBold);
    // Runs for each painted cell and reads the other fields of the row from the data set's current
    // record. Highlighted cells are left alone so that the selection keeps its look. The blank
    // rule comes first and the price rule second, so on a price cell of an incomplete row the
    // price rule is applied last. With PRICE 10 and PRICE_CURRENT 12.5 both cells are marked; if
    // either is empty or 0 there is nothing to compare and neither is.
    Grid->OnGetCellParams = [this](QObject *, Field *f, CellFont &font, TColor &bg, bool highlight) {
        MemDataSet &t = Doc.TaThis;
        if (highlight || !f || !t.Active() || t.IsEmpty())
            return;
        if (IsZero(t.FieldByName(QStringLiteral("SUMMARY"))) || IsZero(t.FieldByName(QStringLiteral("ID_ACCOUNTS_DEBET")))
            || IsZero(t.FieldByName(QStringLiteral("ID_ACCOUNTS_KREDIT"))))
            Grid->GetShowColumnProperty(kBlankRule, f, font, bg);
        const QString name = f->FieldName().toUpper();
        if (name == QLatin1String("PRICE") || name == QLatin1String("PRICE_CURRENT")) {
            const Field *price = t.FieldByName(QStringLiteral("PRICE"));
            const Field *current = t.FieldByName(QStringLiteral("PRICE_CURRENT"));
            if (!IsZero(price) && !IsZero(current) && price->AsCurrency() != current->AsCurrency())
                Grid->GetShowColumnProperty(kBadPriceRule, f, font, bg);
        }
    };
    Grid->OnEditButtonClick = [this](QObject *) { AccountButtonClick(); };
    // The filter sees key presses before the grid does, which lets eventFilter open the account
    // search instead of the grid's own handling of the key.
    Grid->installEventFilter(this);
    RepoManager = new TRepoManager(this);
    RepoManager->setObjectName(QStringLiteral("RepoManager"));
    RepoManager->GroupName = QStringLiteral("AccOper");
    // Fills the report variables again whenever the report manager asks for them, in addition to
    // the call in ActionPrintExecute.
    RepoManager->OnNeedData = [this](QObject *) { SetPrintVariables(); };

    connect(ActionCreateDoc, &QAction::triggered, this, [this] { ActionCreateDocExecute(); });
    connect(ActionSaveDoc, &QAction::triggered, this, [this] { ActionSaveDocExecute(); });
    connect(ActionDiscardChanges, &QAction::triggered, this, [this] { ActionDiscardChangesExecute(); });
    connect(ActionOpenDoc, &QAction::triggered, this, [this] { ActionOpenDocExecute(); });
    connect(ActionPrint, &QAction::triggered, this, [this] { ActionPrintExecute(); });
    connect(ActionDeleteDoc, &QAction::triggered, this, [this] { ActionDeleteDocExecute(); });
    connect(ActionFixRow, &QAction::triggered, this, [this] { Doc.FixRow(false); });
    connect(ActionUnFixRow, &QAction::triggered, this, [this] { Doc.FixRow(true); });
    // Shared by the header fields. textEdited fires on typing alone, but dateChanged also fires
    // when code sets the date, so without the FLoading check showing a document could mark it as
    // changed.
    auto changed = [this] {
        if (!FLoading)
            Doc.SetChanged(true);
    };
    connect(EditIDDoc, &QLineEdit::textEdited, this, changed);
    connect(EditComment, &QLineEdit::textEdited, this, changed);
    connect(EditDateDoc, &QDateEdit::dateChanged, this, changed);
    // Refreshes only the labels and enabled states, not the header controls: header text that is
    // typed but not yet saved exists in the controls alone and would be overwritten by
    // modelToControls.
    Doc.OnStateChanged = [this] { refreshState(); };

    // An exception from the bindings, the script list or the first document is shown as a hint,
    // and the window still gets constructed.
    try {
        BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"), [this](QObject *) {
            if (!FLoading)
                Doc.SetChanged(true);
        });
        BindComboEditToElement(EditOperType, RefElementClass<tp2RefElementOperTypes>(), QString(), [this](QObject *) { operTypeChosen(); });
        // Script entries are added only when the data module exists; without it the menu keeps
        // just its built-in entry.
        if (CustomIniFile *ini = DM() ? DMIni() : nullptr)
            AddIniMenuItems(*ini, QStringLiteral("export_accoper_scripts"), exportMenu, [this](QAction *a) { exportClick(a); });
        // Has to follow the adding of script entries, since the stored index may point at one of
        // them. The fallback -1 means that no entry is the default.
        SetDefaultMenuItemIndex(exportMenu, GetAppIniFile()->ReadInteger(QStringLiteral("TAccOperForm"), QStringLiteral("defaultExportPopupIndex"), -1),
                                false);
        // Starts with no row fixed for repeating, the same call that the "unfix" action makes.
        Doc.FixRow(true);
        ActionCreateDocExecute();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии редактора операций"));
    } catch (const std::exception &e) {
        CreateHintE(QString::fromUtf8(e.what()), QStringLiteral("Ошибка при открытии редактора операций"));
    }
}

// The callback is cleared first because Doc is a member and is destroyed after this body; a state
// change reported during its destruction would otherwise call refreshState on a half-destroyed
// form. The index of the default export entry is then stored for the next window.
TAccOperForm::~TAccOperForm()
{
    Doc.OnStateChanged = nullptr;
    if (QMenu *menu = ButtonExport->menu())
        GetAppIniFile()->WriteInteger(QStringLiteral("TAccOperForm"), QStringLiteral("defaultExportPopupIndex"),
                                      GetDefaultMenuItemIndex(menu, false));
}

// Exports through the script behind a menu entry. The entry becomes the button's default before
// the checks, so it is remembered even if the export is refused. A warning from the model stops
// the export. The script is the part of the tooltip before the first "//": "a.txt // Ctrl+E" gives
// "a.txt", and a tooltip without "//" is used whole.
void TAccOperForm::exportClick(QAction *item)
{
    SetDefaultMenuItem(item);
    const QString warning = Doc.ExportWarning();
    if (!warning.isEmpty()) {
        CreateHintW(warning, QStringLiteral("Экспорт документа"));
        return;
    }
    // The ID of the current posting goes to the script, or 0 when the table is closed or has no
    // rows.
    const qint64 detail = Doc.TaThis.Active() && !Doc.TaThis.IsEmpty() ? Doc.TaThis.FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    // The entry's value is "script // shortcut": the script is its first part.
    const QString script = item->toolTip().section(QStringLiteral("//"), 0, 0).trimmed();
    const QString errors = Doc.RunExportScript(script, item->text(), detail);
    if (!errors.isEmpty())
        CreateHintE(errors, QStringLiteral("Ошибка при выполнении скрипта экспорта документа"));
}

// Copies the header from the model to the controls with FLoading raised, so the handlers of the
// date and the two combos ignore the changes. It replaces whatever was typed, so it belongs after
// a completed model operation. refreshState comes last and brings the sum, the user name and the
// actions into line.
void TAccOperForm::modelToControls()
{
    FLoading = true;
    EditDateDoc->SetDate(Doc.DateDoc);
    EditIDDoc->setText(Doc.IDDoc);
    EditComment->setText(Doc.Comments);
    SetComboEditID(EditStorage, Doc.IDStorage);
    SetComboEditID(EditOperType, Doc.OperTypeID);
    FLoading = false;
    refreshState();
}

// The operation type is not copied here, because operTypeChosen has already handed it to the model
// when it was picked. The other header edits only raise the changed flag, so their values are
// stale in Doc until this runs.
void TAccOperForm::controlsToModel()
{
    Doc.DateDoc = EditDateDoc->Date();
    Doc.IDDoc = EditIDDoc->text();
    Doc.Comments = EditComment->text();
    Doc.IDStorage = ComboEditID(EditStorage);
}

// Shows the state of Doc without touching the editable header values. The user name is red while
// there are unsaved changes, navy when there are none, and in the window's normal text colour when
// the postings table is closed. Which actions are enabled is decided by the model, not here.
void TAccOperForm::refreshState()
{
    LabSummary->setText(FormatCurr(QStringLiteral(",0.00##"), Doc.Summary));
    LabUserName->setText(Doc.UserName);
    QPalette p = LabUserName->palette();
    p.setColor(QPalette::WindowText, !Doc.TaThis.Active() ? palette().color(QPalette::WindowText)
                                     : Doc.DocIsChanged   ? QColor(Qt::red)
                                                          : QColor(0, 0, 128));
    LabUserName->setPalette(p);
    ActionPrint->setEnabled(Doc.PrintEnabled());
    ButtonExport->setEnabled(Doc.PrintEnabled());
    ActionDiscardChanges->setEnabled(Doc.DiscardEnabled());
    ActionSaveDoc->setEnabled(Doc.SaveEnabled());
    ActionDeleteDoc->setEnabled(Doc.DeleteEnabled());
    EditOperType->setEnabled(Doc.OperTypeEnabled());
    LabOperType->setEnabled(Doc.OperTypeEnabled());
}

// Passes a type picked by the user to the model at once instead of waiting for the save. If the
// model refuses it with an exception, the controls are filled from Doc again, so the combo shows
// the type the model really holds.
void TAccOperForm::operTypeChosen()
{
    if (FLoading)
        return;
    try {
        Doc.ApplyOperType(ComboEditID(EditOperType));
    } catch (const Exception &e) {
        CreateHintE(e.message());
        modelToControls();
    }
}

// Returns true when the caller may go on. Answer 1 saves and goes on only if the save succeeded,
// answer 2 goes on without saving, and any other answer stops. Answer 2 does not drop the changes
// itself: they stay in Doc until the caller opens something else.
bool TAccOperForm::askSave()
{
    if (!Doc.DocIsChanged)
        return true;
    const int answer = GetConfirm(kChangedText, QStringLiteral("Отмена"), QStringLiteral("Сохранить и продолжить"),
                                  QStringLiteral("Не сохранять и  продолжить"));
    if (answer == 1)
        return ActionSaveDocExecute();
    return answer == 2;
}

void TAccOperForm::SetID(qint64 Value) { OpenDoc(Value, 0); }

void TAccOperForm::OpenDoc(qint64 ID, qint64 ID_ROW)
{
    Doc.OpenDoc(ID, ID_ROW);
    modelToControls();
}

// Opens an empty document that keeps the operation type of the previous one, which makes entering
// a series of similar operations quicker. The type has to be read before OpenDoc(0) replaces the
// document, and is applied again only if it is not 0.
void TAccOperForm::ActionCreateDocExecute()
{
    if (!askSave())
        return;
    const qint64 type = Doc.OperTypeID;
    Doc.OpenDoc(0);
    if (type != 0)
        Doc.ApplyOperType(type);
    modelToControls();
}

// The model reports a failed save by an exception, which is turned into a hint and false; askSave
// and closeEvent rely on that result to keep the document open. The controls are refilled only
// after SaveDoc has returned, so after a failure the user's input is still there to correct.
bool TAccOperForm::ActionSaveDocExecute()
{
    try {
        controlsToModel();
        Doc.SaveDoc();
        modelToControls();
        CreateHint(QStringLiteral("Документ сохранен"));
        return true;
    } catch (const Exception &e) {
        CreateHintE(e.message(), kSaveError);
    } catch (const std::exception &e) {
        CreateHintE(QString::fromUtf8(e.what()), kSaveError);
    }
    return false;
}

void TAccOperForm::ActionDiscardChangesExecute()
{
    // The question is asked only when there is something to lose; an unchanged document is simply
    // opened again.
    if (Doc.DocIsChanged && GetConfirm(QStringLiteral("Вы хотите отменить изменения в документе")) != 1)
        return;
    // Discarding means opening the same ID anew. For a document that was never saved the ID is 0,
    // which gives an empty one.
    Doc.OpenDoc(Doc.ID);
    modelToControls();
    CreateHint(QStringLiteral("Изменения отменены"));
}

void TAccOperForm::ActionOpenDocExecute()
{
    // The prompt comes before the chooser. If the chooser is then closed without a choice it
    // returns 0, and the current document stays as it was, including changes the user declined to
    // save.
    if (!askSave())
        return;
    const qint64 id = TAccOperJournalForm::SelectAccOper(this);
    if (id != 0)
        SetID(id);
}

void TAccOperForm::ActionDeleteDocExecute()
{
    // An ID of 0 marks a document that has not been stored yet, so there is nothing to delete.
    if (Doc.ID == 0) {
        CreateHintW(QStringLiteral("Удалить можно только существующий документ"));
        return;
    }
    if (GetConfirm(QStringLiteral("Вы хотите удалить данный документ?")) != 1)
        return;
    try {
        Doc.DeleteDoc();
        modelToControls();
        CreateHint(QStringLiteral("Документ удален"));
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TAccOperForm::ActionPrintExecute()
{
    if (!Doc.TaThis.Active()) {
        CreateHintW(QStringLiteral("Таблица с данными не открыта"));
        return;
    }
    // The report is given the document's ID and the values held by Doc. Requiring a stored,
    // unchanged document means that the ID is not 0 and that no header edit is waiting in the
    // controls only.
    if (Doc.ID == 0 || Doc.DocIsChanged) {
        CreateHintW(QStringLiteral("Документ необходимо сначала сохранить"));
        return;
    }
    SetPrintVariables();
    RepoManager->SetDataSet(&Doc.TaThis);
    RepoManager->Execute(0);
}

// Takes the values from Doc rather than from the controls. VarID_DETAIL is the ID of the posting
// under the cursor, or 0 when there is none, so a report has to accept 0 there.
void TAccOperForm::SetPrintVariables()
{
    const MemDataSet &t = Doc.TaThis;
    const qint64 detail = t.Active() && !t.IsEmpty() ? t.FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    RepoManager->SetVariable(QStringLiteral("VarID"), Variant(Doc.ID));
    RepoManager->SetVariable(QStringLiteral("VarID_DETAIL"), Variant(detail));
    RepoManager->SetVariable(QStringLiteral("VarID_OPER_TYPE"), Variant(Doc.OperTypeID));
    RepoManager->SetVariable(QStringLiteral("VarDATE_DOC"), Variant::fromDateTime(Doc.DateDoc));
    RepoManager->SetVariable(QStringLiteral("VarID_STORAGE"), Variant(Doc.IDStorage));
    RepoManager->SetVariable(QStringLiteral("VarCOMMENTS"), Variant(Doc.Comments));
    RepoManager->SetVariable(QStringLiteral("VarSUMMARY"), Variant(Doc.Summary));
}

// Compares whole field names, so NAME_ADV_ACCOUNTS_DEBET, for one, is not an account column.
// NAME_ACCOUNTS_KREDIT gives Debet false and ByName true. When the result is false neither output
// is written, so callers initialise both and must not use them then.
bool TAccOperForm::AccountColumn(const Field *f, bool &Debet, bool &ByName)
{
    if (!f)
        return false;
    const QString name = f->FieldName().toUpper();
    if (name == QLatin1String("CODE_ACCOUNTS_DEBET") || name == QLatin1String("NAME_ACCOUNTS_DEBET"))
        Debet = true;
    else if (name == QLatin1String("CODE_ACCOUNTS_KREDIT") || name == QLatin1String("NAME_ACCOUNTS_KREDIT"))
        Debet = false;
    else
        return false;
    ByName = name.startsWith(QLatin1String("NAME_"));
    return true;
}

// Searches by name or by code, by putting Text into the first or the second argument of
// FilterString and leaving the other empty. A cancelled dialog or an ID of 0 returns false and
// leaves the row untouched. The row is changed but not posted here; that is up to the caller.
// Exceptions pass through, so both callers catch them.
bool TAccOperForm::PickAccount(bool Debet, bool ByName, const QString &Text)
{
    if (!Doc.TaThis.Active())
        return false;
    tp2RefElementAccounts accounts;
    accounts.SetFilterString(ByName ? TAccountsChart::FilterString(Text, QString(), 0) : TAccountsChart::FilterString(QString(), Text, 0));
    if (!accounts.SelectDialog() || accounts.IDInt() == 0)
        return false;
    Doc.SetRowAccount(Debet, accounts.IDInt());
    return true;
}

void TAccOperForm::AccountButtonClick()
{
    bool debet = false, byName = false;
    const Field *f = Grid->SelectedField();
    if (!AccountColumn(f, debet, byName))
        return;
    try {
        // From a name column the current name is searched; from a code column the current code
        // filters the list.
        PickAccount(debet, byName, f->IsNull() ? QString() : f->AsString());
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

// Collects the search text in a small dialog placed over the current cell, so the letter that
// started it is not lost. Cancelling either this dialog or the account dialog leaves the row as it
// was.
void TAccOperForm::AccountTyped(const QString &Seed)
{
    bool debet = false, byName = false;
    if (!AccountColumn(Grid->SelectedField(), debet, byName))
        return;
    TGetValStringForm d(this);
    d.SetCoord(Grid->viewport(), Grid->SelectedCoord(), true, true);
    d.SetButtonVisible(false);
    d.EditText->setText(Seed);
    if (d.exec() != QDialog::Accepted)
        return;
    try {
        // Post follows only a real choice. The edit button's path does not post, so there the row
        // is left as SetRowAccount leaves it.
        if (PickAccount(debet, byName, d.EditText->text()))
            Doc.TaThis.Post();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

// Turns typing in an account cell into an account search. It steps aside while a cell editor is
// open, so that ordinary editing gets its keys, and for Ctrl and Alt combinations, so that
// shortcuts such as Ctrl+C for fixing a row still work; Shift is let through for capital letters.
// Returning true swallows the key, otherwise the grid would handle it as well.
bool TAccOperForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Grid && event->type() == QEvent::KeyPress && !Grid->IsEditing()) {
        auto *key = static_cast<QKeyEvent *>(event);
        bool debet = false, byName = false;
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && AccountColumn(Grid->SelectedField(), debet, byName)) {
            const QString text = key->text();
            // Backspace is tested by its key code, ahead of the text check, and starts the search
            // with an empty string.
            if (key->key() == Qt::Key_Backspace) {
                AccountTyped(QString());
                return true;
            }
            // Keys such as arrows or F3 give no text, so the size check keeps them out and also
            // guards the at(0) call.
            if (text.size() == 1 && IsAlphaDigit(text.at(0))) {
                AccountTyped(text);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The close is refused on answer 5, the cancel, and on a save that failed, so input is not lost
// with the window. Any other answer lets it close without saving, and the accepted event then
// leads to deletion of the form.
void TAccOperForm::closeEvent(QCloseEvent *event)
{
    if (Doc.DocIsChanged) {
        const int answer = GetConfirm(kChangedText, QStringLiteral("Отмена"), QStringLiteral("Сохранить и выйти"), QStringLiteral("Не сохранять"));
        if (answer == 5 || (answer == 1 && !ActionSaveDocExecute())) {
            event->ignore();
            return;
        }
    }
    event->accept();
}
