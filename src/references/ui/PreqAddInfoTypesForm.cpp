/*
 * Shows the rows of one "<stem>_names" table in a read-only grid and hands adding, editing and
 * deleting to the AdvInfo functions. The index of EditTableType is the state everything shares: it
 * chooses the table that load() reads and is the kind passed to insert, update and delete. A
 * change that goes through ends in load(), which rebuilds the select, reopens the table and goes
 * to a row. Errors raised while loading become a hint, so the window stays open; the change
 * functions are called outside that handler.
 */
#include "PreqAddInfoTypesForm.h"

#include "AddInfoTypesUnit.h"
#include "AppIniFile.h"
#include "DataSource.h"
#include "EditAddInfoPreqTypeUnit.h"
#include "Exceptions.h"
#include "Field.h"
#include "RefListColumns.h"
#include "RefListDataSet.h"
#include "zvConfirmUnit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kTableTypeKey = QStringLiteral("tabletype");

// The action goes to the owner as well as to the bar, so its shortcut still works when the bar is
// hidden.
QAction *newAction(QWidget *owner, QToolBar *bar, const char *name, const QString &text, const QKeySequence &key)
{
    auto *a = new QAction(text, owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(key);
    owner->addAction(a);
    bar->addAction(a);
    return a;
}

// FindField gives null for a column the table lacks, and the caller then gets an empty Variant
// instead of an error. The tables of the kinds may therefore differ in their columns.
Variant fieldValue(const DataSet *Set, const char *Name)
{
    const Field *f = Set->FindField(QString::fromLatin1(Name));
    return f ? f->Value() : Variant();
}

} // namespace

TPreqAddInfoTypesForm::TPreqAddInfoTypesForm(QWidget *parent) : QWidget(parent)
{
    setWindowFlag(Qt::Window, true);
    // Closing the window deletes it, which runs the destructor that saves the chosen kind; the
    // form must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Доп. параметры к документу"));
    ShowDialog = [](TEditPreqAddInfoTypeForm &d) { return d.exec() == QDialog::Accepted; };
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    ActionRefresh = newAction(this, bar, "ActionRefresh", QStringLiteral("Обновить"), QKeySequence(Qt::CTRL | Qt::Key_R));
    ActionEdit = newAction(this, bar, "ActionEdit", QStringLiteral("Редактировать"), QKeySequence(Qt::Key_F2));
    ActionAdd = newAction(this, bar, "ActionAdd", QStringLiteral("Добавить"), QKeySequence(Qt::Key_Insert));
    ActionDelete = newAction(this, bar, "ActionDelete", QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete));
    top->addWidget(bar);
    EditTableType = new QComboBox(this);
    EditTableType->setObjectName(QStringLiteral("EditTableType"));
    // The order of the items matters: the index is passed unchanged to AdvInfoKind and the AdvInfo
    // functions and is also what the settings keep.
    for (const TAdvInfoKind &k : AdvInfoKinds())
        EditTableType->addItem(QString::fromUtf8(k.Caption));
    top->addWidget(EditTableType);
    top->addStretch();
    root->addLayout(top);

    Table = new TRefListDataSet(this);
    Table->setObjectName(QStringLiteral("Table"));
    DS = new ::DataSource(this, Table);
    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    Grid->SetDataSource(DS);
    SetRefListColumns(Grid, {{"ID", "Код"},
                             {"NAME", "Наименование"},
                             {"TypeID", "Тип"},
                             {"IsEnabled", "Активен"},
                             {"Format", "Формат"},
                             {"doc_reasons", "Активно в документах с основаниями"}});
    Grid->OnDblClick = [this] { ActionEditExecute(); };
    root->addWidget(Grid, 1);
    // Set on AfterOpen because load() reopens the table with another select each time. Only the
    // displayed text changes: the code that fills the edit dialog reads Value() and still gets the
    // numbers. A null type is shown with the name of type 0.
    Table->AfterOpen = [](DataSet &ds) {
        if (Field *t = ds.FindField(QStringLiteral("TYPEID")))
            t->OnGetText = [](const Field &f, bool) { return AdvInfoTypeName(f.IsNull() ? 0 : f.AsInteger()); };
        if (Field *e = ds.FindField(QStringLiteral("ISENABLED")))
            e->OnGetText = [](const Field &f, bool) { return !f.IsNull() && f.AsInteger() == 1 ? QStringLiteral("Активен") : QString(); };
    };

    connect(ActionRefresh, &QAction::triggered, this, &TPreqAddInfoTypesForm::ActionRefreshExecute);
    connect(ActionEdit, &QAction::triggered, this, &TPreqAddInfoTypesForm::ActionEditExecute);
    connect(ActionAdd, &QAction::triggered, this, &TPreqAddInfoTypesForm::ActionAddExecute);
    connect(ActionDelete, &QAction::triggered, this, &TPreqAddInfoTypesForm::ActionDeleteExecute);

    // metaObject() gives this class in both the constructor and the destructor, so reading and
    // writing use the same section.
    const int kind = GetAppIniFile()->ReadInteger(QString::fromLatin1(metaObject()->className()), kTableTypeKey, 0);
    // A stored index outside the list, such as -1 or one equal to count(), falls back to the first
    // kind.
    EditTableType->setCurrentIndex(kind >= 0 && kind < EditTableType->count() ? kind : 0);
    load();
    // Connected after the index is restored and the list loaded; earlier, restoring a non-zero
    // kind would load the table twice.
    connect(EditTableType, &QComboBox::currentIndexChanged, this, [this] { load(); });
}

TPreqAddInfoTypesForm::~TPreqAddInfoTypesForm()
{
    GetAppIniFile()->WriteInteger(QString::fromLatin1(metaObject()->className()), kTableTypeKey, EditTableType->currentIndex());
    // The grid lets go of the source before the table closes, so it does not react to the closing
    // while the window is being destroyed.
    Grid->SetDataSource(nullptr);
    Table->Close();
}

// 0 means there is no current row. load() then looks for no row, editing turns into adding, and
// deleting does nothing.
qint64 TPreqAddInfoTypesForm::currentID() const
{
    if (!Table->Active() || Table->IsEmpty())
        return 0;
    const Variant id = fieldValue(Table, "ID");
    return id.isNullOrEmpty() ? 0 : id.toInt64();
}

// GoTo is the row to stand on afterwards; 0 keeps the current one. After an insert that returned
// 15 the list goes to 15, while a refresh on row 7 returns to 7.
void TPreqAddInfoTypesForm::load(qint64 GoTo)
{
    try {
        ControlsDisabler off(Table);
        // Must be read before Close(), because currentID() gives 0 for a closed table.
        const qint64 here = GoTo ? GoTo : currentID();
        Table->CommitRead();
        Table->Close();
        Table->ListQuery().SetSelectText(QStringLiteral("select * from ") + QString::fromLatin1(AdvInfoKind(EditTableType->currentIndex()).Stem) +
                                         QStringLiteral("_names"));
        Table->Open();
        if (here)
            Table->LocateID(here);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка"));
    }
}

void TPreqAddInfoTypesForm::ActionRefreshExecute() { load(); }

void TPreqAddInfoTypesForm::ActionAddExecute()
{
    TEditPreqAddInfoTypeForm dialog(this);
    if (!ShowDialog(dialog))
        return;
    // The insert returns the ID of the new row, and load() moves to it.
    load(InsertAdvInfoDefinition(EditTableType->currentIndex(), dialog.Definition(), RefListMainDatabase()));
}

void TPreqAddInfoTypesForm::ActionEditExecute()
{
    if (!currentID())
        return ActionAddExecute();
    TAdvInfoDefinition d;
    // The dialog is filled from the current grid row without another query, so it shows the values
    // as of the last load. Null numbers and colours become 0.
    d.ID = currentID();
    d.Name = fieldValue(Table, "NAME").toString();
    const Variant type = fieldValue(Table, "TYPEID");
    d.TypeID = type.isNullOrEmpty() ? 0 : type.toInt();
    const Variant enabled = fieldValue(Table, "ISENABLED");
    d.IsEnabled = !enabled.isNullOrEmpty() && enabled.toInt() != 0;
    d.Format = fieldValue(Table, "FORMAT").toString();
    auto colour = [this](const char *name) {
        const Variant v = fieldValue(Table, name);
        return v.isNullOrEmpty() ? 0 : v.toInt();
    };
    d.Color1 = colour("COLOR1");
    d.Color1Bg = colour("COLOR1BG");
    d.Color2 = colour("COLOR2");
    d.Color2Bg = colour("COLOR2BG");
    d.DocReasons = fieldValue(Table, "DOC_REASONS").toString();
    TEditPreqAddInfoTypeForm dialog(this);
    dialog.SetDefinition(d);
    if (!ShowDialog(dialog))
        return;
    const TAdvInfoDefinition changed = dialog.Definition();
    UpdateAdvInfoDefinition(EditTableType->currentIndex(), changed, RefListMainDatabase());
    // The ID comes back from the dialog, so the dialog has to carry the one given in SetDefinition
    // through to Definition(); both the update and the return to the row depend on it.
    load(changed.ID);
}

void TPreqAddInfoTypesForm::ActionDeleteExecute()
{
    const qint64 id = currentID();
    // Without a current row the question is not asked at all.
    if (!id || GetConfirm(QStringLiteral("Удалить запись?")) != 1)
        return;
    // The list is reloaded only when the function reports that the row was deleted; otherwise it
    // stays as it was.
    if (DeleteAdvInfoDefinition(EditTableType->currentIndex(), id, RefListMainDatabase()))
        load();
}
