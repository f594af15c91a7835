// The list tools of the reference list window: the sort box, type-ahead search in the grid,
// the row colours, selecting all rows, clearing the outside codes, printing, merging and the
// search window (declared in p2RefUnit.h).
#include "p2RefUnit.h"

#include "p2AdvFindUnit.h"
#include "p2JoinIDSUnit.h"

#include "AppIniFile.h"
#include "DataModule.h"
#include "Exceptions.h"
#include "FibHelpers.h"
#include "RefListOrder.h"
#include "RepoManagerService.h"
#include "ServiceRegistry.h"
#include "WinColors.h"
#include "zvConfirmUnit.h"
#include "zvControls.h"
#include "zvCursorUnit.h"
#include "zvDB.h"
#include "zvDBGridControl.h"
#include "GridTypeAhead.h"
#include "zvMessageUnit.h"
#include "zvShowHintUnit.h"
#include "zvStringUtils.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QCoreApplication>
#include <QTimer>

namespace {

const QString ListIDField = QStringLiteral("ID");
const QString SortIndexKey = QStringLiteral("Index");
const QString SortUnresolvedText = QStringLiteral("Не удалась сортировка по данному полю");
const QString SortErrorHeader = QStringLiteral("Ошибка при сортировке");
const QString EmptyTableText = QStringLiteral("Таблица пуста");
const QString ClearCodesHeader = QStringLiteral("Очистка внешних кодов");
const QString JoinNoCodeText = QStringLiteral("Не указан код, с которым нужно будет объединять");
const QString JoinUnknownCodeText = QStringLiteral("Указанный код не существует");

// A colour setting that changes something (neither "none" nor 0).
bool colourSet(TColor c) { return c != clNone && c != 0; }

// False means the field is missing from the list or NULL in this row; value then keeps its old
// content, so test the result first.
bool flagValue(const DataSet *ds, const char *name, int &value)
{
    const Field *f = ds->FindField(QString::fromLatin1(name));
    if (!f || f->IsNull())
        return false;
    value = f->AsInteger();
    return true;
}

} // namespace

// Pairs each column's caption with its field name in the grid's present order; the pairs feed both
// the sort box items and the order clause.
std::vector<TRefOrderColumn> Tp2RefForm::sortColumns() const
{
    std::vector<TRefOrderColumn> columns;
    for (int i = 0; i < Grid->Columns().Count(); ++i)
        columns.push_back({Grid->Columns()[i]->Title().Caption, Grid->Columns()[i]->FieldName()});
    return columns;
}

// Fills the sort box and puts the saved order into the query without opening the table.
// FSortBoxReady stays false while the items change and the saved one is restored.
void Tp2RefForm::fillSortBox()
{
    FSortBoxReady = false;
    const std::vector<TRefOrderColumn> columns = sortColumns();
    EditIndexFieldName->clear();
    EditIndexFieldName->addItems(RefListOrderItems(columns));
    const QString savedIndex = GetAppIniFile()->ReadString(settingsSection(), SortIndexKey, QString());
    const int found = EditIndexFieldName->findText(savedIndex);
    // findText gives -1 for an unknown item, which becomes 0, and index 0 sets no order. A saved
    // item found at 3 is selected and turned into a clause below.
    EditIndexFieldName->setCurrentIndex(found > 0 ? found : 0);
    FSortBoxReady = true;
    if (EditIndexFieldName->currentIndex() <= 0)
        return;
    const QString item = EditIndexFieldName->currentText();
    try {
        std::vector<TRefSelectField> fields = Table->ListSelectFields();
        const TRefListOrder order = RefListOrderClause(item, columns, fields, Table->ListQuery().SelectText());
        // FOrderItem is set only once the clause is in the query. An Exception on the way is
        // dropped, so a saved order that cannot be built does not stop the window.
        if (order.Resolved) {
            Table->ListQuery().SetOrderClause(order.Clause);
            FOrderItem = item;
        }
    } catch (const Exception &) {
    }
}


bool Tp2RefForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Grid && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Shift is not tested, so capitals still reach the type-ahead search, while combinations
        // with Ctrl, Alt and Meta go past it. A key the search has used is kept from the grid.
        const bool plain = !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && k->text().size() == 1 && GridKeyPress(k->text().at(0)))
            return true;
    }
    if (watched == Grid && event->type() == QEvent::KeyRelease) {
        auto *k = static_cast<QKeyEvent *>(event);
        // A held key sends repeated releases; just the real one is passed on.
        if (!k->isAutoRepeat())
            GridKeyUp(k->key(), k->text());
    }
    if (watched == Image1 && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        EditIndexFieldName->setFocus();
        return true;
    }
    if (watched == EditSubText && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            ActionRefreshExecute();
            Grid->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Enter confirms the current row. ActionOk goes first and ActionSelect has its turn only when
// ActionOk is disabled; without a row neither fires, and false says the key was not used.
bool Tp2RefForm::handleGridKey(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    const bool hasRow = Table && Table->Active() && !Table->IsEmpty();
    if (ActionOk->isEnabled() && hasRow) {
        ActionOk->trigger();
        return true;
    }
    if (ActionSelect->isEnabled() && hasRow) {
        ActionSelect->trigger();
        return true;
    }
    return false;
}


// ---- list tools

void Tp2RefForm::EditIndexFieldNameChange()
{
    if (!FConstructed || !Table)
        return;
    const QString item = EditIndexFieldName->currentText();
    try {
        const TRefListOrder order = RefListOrderClause(item, sortColumns(), Table->ListSelectFields(), Table->ListQuery().SelectText());
        if (!order.Resolved) {
            CreateHintW(SortUnresolvedText);
            return;
        }
        // The item is remembered even when its clause equals the one in force, a case that needs
        // no reopening.
        FOrderItem = item;
        if (order.Clause == Table->ListQuery().OrderClause())
            return;
        Table->ListQuery().SetOrderClause(order.Clause);
        if (Table->Active()) {
            TWaitCursor wait;
            // The ID has to be read before Close, while the row is still there; LocateID then
            // returns to the same record in the new order. 0 means there is no record to return
            // to.
            qint64 id = 0;
            if (const Field *f = Table->FindField(ListIDField); f && !f->IsNull())
                id = f->AsLargeInt();
            // Declared before Close and in force until the end of the block, so the closing, the
            // opening and the jump to the record all happen with the controls disabled.
            ControlsDisabler off(Table);
            Table->CommitRead();
            Table->Close();
            openTable();
            if (id != 0)
                Table->LocateID(id);
        }
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        CreateHintE(e.message(), SortErrorHeader);
    }
}

// Without a type-ahead object the key counts as unused, and eventFilter lets it go on to the grid.
bool Tp2RefForm::GridKeyPress(QChar Key) { return FTypeAhead && FTypeAhead->KeyPress(Key); }

void Tp2RefForm::GridKeyUp(int QtKey, const QString &Text)
{
    if (FTypeAhead)
        FTypeAhead->KeyUp(QtKey, Text);
}

void Tp2RefForm::GridGetCellParams(QObject *, Field *, CellFont &AFont, TColor &, bool)
{
    if (!Table || !Table->Active() || Table->IsEmpty())
        return;
    TAppIniFile *ini = GetAppIniFile();
    auto paint = [&AFont](TColor c) {
        if (colourSet(c))
            AFont.Color = c;
    };
    // Each later match overwrites the colour of an earlier one, so the order of the tests is their
    // priority. A row with CAN_USE 0 and isbad 1 ends in ColorBadCode; if that setting is clNone
    // or 0, the disabled colour stays.
    int v = 0;
    if ((flagValue(Table, "isDisabled", v) && v != 0) || (flagValue(Table, "isEnabled", v) && v == 0)
        || (flagValue(Table, "CAN_USE", v) && v == 0))
        paint(ini->ColorDisabledCode());
    // Here NULL is itself the signal, so flagValue, which returns false for NULL, cannot be used.
    // A list without this field is not coloured by it.
    if (const Field *z = Table->FindField(QStringLiteral("zentar_id")); z && z->IsNull())
        paint(ini->ColorNullcode());
    if (flagValue(Table, "zentar_ismissed", v) && v == 1)
        paint(ini->ColorMissTovar());
    if (flagValue(Table, "isbad", v) && v != 0)
        paint(ini->ColorBadCode());
}

void Tp2RefForm::ActionSelectALLExecute()
{
    if (!Table || !Table->Active())
        return;
    // Multiple selection is turned on when it is off and remains on afterwards.
    if (!Grid->HasOption(dgMultiSelect))
        Grid->SetOption(dgMultiSelect, true);
    Grid->SelectAll();
}

void Tp2RefForm::EnableClearExternalCodes()
{
    // Recorded ahead of the early return, so the wish is kept even when the window or its element
    // is not ready yet.
    FClearCodesWanted = true;
    if (!FConstructed || !FElement)
        return;
    bool exists = false;
    try {
        // If the check fails with an Exception, exists stays false and the action is hidden, as
        // for a book without a codes table.
        exists = FElement->HasCodesTable();
    } catch (const Exception &) {
    }
    ActionClearExternalCodes->setEnabled(exists);
    ActionClearExternalCodes->setVisible(exists);
    ActionAddUpdate();
}

void Tp2RefForm::ActionClearExternalCodesExecute()
{
    if (!FElement || !ActionClearExternalCodes->isEnabled())
        return;
    if (!Table->Active() || Table->IsEmpty()) {
        zvMessage(EmptyTableText, QStringLiteral("!"));
        return;
    }
    const QString table = FElement->TableName();
    // A table name cannot be a bound parameter and goes into the SQL text itself, so it must first
    // pass as an identifier. The ID is bound.
    fib::CheckIdentifier(table, QStringLiteral("таблицы"));
    const qint64 id = Table->FieldByName(ListIDField)->AsLargeInt();
    const Field *name = Table->FindField(QStringLiteral("NAME"));
    // For a table GOODS the link is id_GOODS, and the statement sets id_GOODS to null in
    // GOODS_codes wherever it equals the current ID. The code rows remain and lose just their
    // link.
    const QString link = QStringLiteral("id_") + table;
    std::shared_ptr<IDMFibInterface> dm = GetService<IDMFibInterface>();
    if (!dm)
        throw EDatabaseError(QStringLiteral("Нет подключения к базе данных"));
    dm->ExecSQL(QStringLiteral("update ") + table + QStringLiteral("_codes set ") + link + QStringLiteral(" = null where ") + link
                    + QStringLiteral(" = :") + link,
                {Variant(id)}, nullptr);
    CreateHintC(QStringLiteral("Данные по коду %1 (%2) обнулены.").arg(id).arg(name ? name->AsString() : QString()),
                ClearCodesHeader);
}

void Tp2RefForm::ActionPrintExecute()
{
    if (!Table)
        return;
    std::unique_ptr<IRepoManager> m = GetRepoManagerFactory()->create(this);
    // The report receives the tables themselves and, as variables, the filter and order in force;
    // all of it must be set before Execute.
    m->SetGroupName(PrintGroupName.isEmpty() ? settingsSection() : PrintGroupName);
    m->SetDataSet(Table);
    m->SetSubDataSet(TableDetail);
    m->SetVariable(QStringLiteral("VarFilters"), Variant(GetFilterString()));
    m->SetVariable(QStringLiteral("VarOrder"), Variant(qint32(EditIndexFieldName->currentIndex())));
    m->SetVariable(QStringLiteral("VarOrderName"), Variant(EditIndexFieldName->currentText()));
    m->SetVariable(QStringLiteral("VarMainFilterCheked"), Variant(ActionFilterButton->isChecked()));
    m->SetVariable(QStringLiteral("VarMainFilter"), Variant(Table->ListQuery().FilterConditionApplied()));
    SetPrintVariables(*m);
    m->Execute(0);
}

// ---- merging and the search window

void Tp2RefForm::ActionJoinExecute()
{
    if (!FElement || !ActionJoin->isEnabled() || !Table->Active() || Table->IsEmpty())
        return;
    const QString oldID = Table->FieldByName(ListIDField)->AsString();
    TJoinIDsForm dialog(FElement, GetElementClass(), this);
    dialog.EditID->setText(oldID);
    QCoreApplication::processEvents();
    // An empty or unknown code and a failed merge bring the dialog back. The loop ends when the
    // merge succeeds, the user cancels or an EAbort arrives.
    while (dialog.exec() == QDialog::Accepted) {
        const QString newID = dialog.EditNewID->text().trimmed();
        if (newID.isEmpty()) {
            zvMessageWarning(JoinNoCodeText, QStringLiteral("!"));
            continue;
        }
        try {
            if (!FElement->IsValidID(newID)) {
                zvMessageWarning(JoinUnknownCodeText, QStringLiteral("!"));
                continue;
            }
            // The element is set to the old record on each pass, because JoinWithID works from its
            // current ID. After the refresh the cursor goes to the record merged into.
            FElement->SetID(oldID);
            FElement->JoinWithID(newID);
            ActionRefreshExecute();
            Table->LocateID(newID.toLongLong());
            return;
        } catch (const EAbort &) {
            return;
        } catch (const Exception &e) {
            zvMessageError(QStringLiteral("Ошибка : ") + e.message());
        }
    }
}

void Tp2RefForm::ActionAdvSearchExecute()
{
    TAdvFindForm *f = GetAdvFindForm();
    // show does not block; raise and activateWindow bring the window forward if it is already open
    // behind others.
    f->show();
    f->raise();
    f->activateWindow();
}

