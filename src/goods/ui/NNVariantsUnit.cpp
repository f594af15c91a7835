/*
 * Edits sets of goods entries in an in-memory dataset shown in a grid. Change handlers on the
 * entry fields keep one kind of entry per row, and the handler before posting looks up the name
 * shown beside it. The combo box carries each set's ID as item data; choosing an item makes
 * loadRows refill the dataset through the store, and saving writes the rows back. FChanging is
 * shared by fieldChanged and loadRows to hold the change handlers still. The form can sit on a
 * report's tab page or open as a single separate window.
 */
#include "NNVariantsUnit.h"

#include "DataModule.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "GoodsSets.h"
#include "MemDataSet.h"
#include "QueryDialogs.h"
#include "ServiceRegistry.h"
#include "p2RefElementGoodsUnit.h"
#include "zvDBGridControl.h"
#include "zvControls.h"
#include "zvFormSaver.h"
#include "zvMessageUnit.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shown in place of a goods name when the code is a pattern and so stands for no single item.
const QString CodeTemplate = QStringLiteral("<Шаблон>");

// Gives null when the data module service is absent, so rows can still be posted, just without a
// found name.
Variant query(const QString &sql, const Variant &param)
{
    const auto dm = GetService<IDMInterface>();
    return dm ? dm->QueryValue(sql, {param}, nullptr) : Variant::null();
}

// Unlike query, raises an exception without the data module, since stored sets cannot be read or
// written without a database.
TGoodsSetStore store()
{
    const auto dm = GetService<IDMInterface>();
    if (!dm)
        throw Exception(QStringLiteral("Не найден главный модуль TDM в приложении"));
    return TGoodsSetStore(dm->GetDB());
}

const QString AskName = QStringLiteral("Укажите имя варианта");

// Turns null by itself when the window is deleted, which lets ShowNNVariantsForm tell a living
// window from a closed one.
QPointer<TNNVariantsForm> StandAlone;

} // namespace

TNNVariantsForm::TNNVariantsForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NNVariantsForm"));
    setWindowTitle(QStringLiteral("Редактор наборов кодов для фильтрации в отчетах"));
    // Created without a parent, so the destructor has to delete it. The fields configured below
    // exist only after CreateDataSet.
    FCDS = new MemDataSet;
    FieldDefs &defs = FCDS->GetFieldDefs();
    defs.Add(QStringLiteral("ID"), ftLargeint);
    defs.Add(QStringLiteral("CODE"), ftString, 30);
    defs.Add(QStringLiteral("NAME"), ftString, 200);
    defs.Add(QStringLiteral("ID_GOODS"), ftLargeint);
    defs.Add(QStringLiteral("NAME_CURRENT"), ftString, 1000);
    FCDS->CreateDataSet();
    FCDS->FieldByName(QStringLiteral("ID"))->Visible = false;
    const struct
    {
        const char *field, *title;
    } titles[] = {{"CODE", "Код симв."}, {"NAME", "Наименование"}, {"ID_GOODS", "ID товара"},
                  {"NAME_CURRENT", "Наименование по справочнику"}};
    for (const auto &t : titles)
        FCDS->FieldByName(QString::fromLatin1(t.field))->SetDisplayLabel(QString::fromUtf8(t.title));
    FCDS->FieldByName(QStringLiteral("NAME_CURRENT"))->ReadOnly = true;
    for (const char *f : {"CODE", "NAME", "ID_GOODS"}) {
        const QString name = QString::fromLatin1(f);
        // The name is captured by value because the loop variable is gone by the time the handler
        // runs.
        FCDS->FieldByName(name)->OnChange = [this, name](Field &) { fieldChanged(name); };
    }
    FCDS->BeforePost = [](DataSet &ds) {
        Field *current = ds.FieldByName(QStringLiteral("NAME_CURRENT"));
        // Shown only: the editor alone writes it.
        current->ReadOnly = false;
        const QString code = ds.FieldByName(QStringLiteral("CODE"))->AsString();
        const qint64 goods = ds.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
        // The goods ID is tried first, then the code. A row with only a name has neither, so the
        // found name is cleared. A code such as "12%" gets the template text, while a plain "12"
        // gets the names of all goods with that code joined into one string.
        if (goods != 0)
            current->SetAsVariant(query(QStringLiteral("select name from goods where id = ?"), Variant(goods)));
        else if (code.isEmpty())
            current->Clear();
        else if (code.contains(QLatin1Char('%')) || code.contains(QLatin1Char('*')))
            current->SetAsString(CodeTemplate);
        else
            current->SetAsVariant(query(QStringLiteral("select list(name) from goods where code = ?"), Variant(code)));
        current->ReadOnly = true;
    };

    FDS = new DataSource(this, FCDS);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("Вариант:"), this);
    EditNNVariants = new QComboBox(this);
    EditNNVariants->setObjectName(QStringLiteral("EditNNVariants"));
    EditNNVariants->setMinimumWidth(200);
    label->setBuddy(EditNNVariants);
    panel->addWidget(label);
    panel->addWidget(EditNNVariants);
    auto button = [this, panel](const char *name, const QString &text, const QString &hint, void (TNNVariantsForm::*slot)()) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        connect(b, &QToolButton::clicked, this, slot);
        panel->addWidget(b);
        return b;
    };
    BtnNewNNVars = button("BtnNewNNVars", QStringLiteral("Новый вариант"), QStringLiteral("Создать новый вариант набора кодов"),
                          &TNNVariantsForm::BtnNewNNVarsClick);
    BtnRestoreNNVars = button("BtnRestoreNNVars", QStringLiteral("Восстановить"), QStringLiteral("Восстановить вариант набора кодов"),
                              &TNNVariantsForm::BtnRestoreNNVarsClick);
    BtnSaveNNVars = button("BtnSaveNNVars", QStringLiteral("Сохранить"), QStringLiteral("Сохранить вариант набора кодов"),
                           &TNNVariantsForm::BtnSaveNNVarsClick);
    BtnDelNNVars = button("BtnDelNNVars", QStringLiteral("Удалить"), QStringLiteral("Удалить вариант"),
                          &TNNVariantsForm::BtnDelNNVarsClick);
    panel->addStretch(1);
    layout->addLayout(panel);
    LabelHint = new QLabel(QStringLiteral("Для указания группы кодов или наименований используйте знак \"%\" (например "
                                          "\"АСПИРИН%\" - все, что начинается на АСПИРИН), для отрицания - знак \"!\" в "
                                          "начале (например \"!АСПИРИН%\")."),
                           this);
    LabelHint->setObjectName(QStringLiteral("LabelHint"));
    LabelHint->setWordWrap(true);
    layout->addWidget(LabelHint);
    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("GridNNVars"));
    Grid->SetDataSource(FDS);
    layout->addWidget(Grid);

    auto *menu = new QMenu(this);
    NAddGoods = menu->addAction(QStringLiteral("Добавить код из справочника товаров"), this, &TNNVariantsForm::NAddGoodsClick);
    NAddGoods->setObjectName(QStringLiteral("NAddGoods"));
    NAddGoods->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    NDelete = menu->addAction(QStringLiteral("Удалить"), this, &TNNVariantsForm::NDeleteClick);
    NDelete->setObjectName(QStringLiteral("NDelete"));
    NDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    NClear = menu->addAction(QStringLiteral("Очистить список"), this, &TNNVariantsForm::NClearClick);
    NClear->setObjectName(QStringLiteral("NClear"));
    // Limits the shortcuts to focus inside this editor, so Delete and Ctrl+Insert elsewhere in an
    // embedding window are not caught here.
    for (QAction *a : menu->actions())
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The actions are also added to the form, so their shortcuts work while the menu is closed.
    addActions(menu->actions());
    Grid->SetPopupMenu(menu);
    Grid->OnEditButtonClick = [this](QObject *) { GridEditButtonClick(); };

    try {
        LoadVariants(0);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка открытия формы TNNVariantsForm"));
    }
    // Connected after the first load, which has already filled the rows itself, and outside the
    // try block, so it is made even if that load failed.
    connect(EditNNVariants, &QComboBox::currentIndexChanged, this, &TNNVariantsForm::variantChanged);
}

TNNVariantsForm::~TNNVariantsForm()
{
    // The data source is a child of the form and outlives this destructor body, so it is detached
    // before the dataset it points to is deleted.
    FDS->SetDataSet(nullptr);
    delete FCDS;
}

// Keeps a row to one kind of entry. Its own writes fire the change handlers again, and FChanging
// makes those nested calls return at once.
void TNNVariantsForm::fieldChanged(const QString &name)
{
    if (FChanging)
        return;
    FChanging = true;
    Field *f = FCDS->FieldByName(name);
    // Emptying a field leaves the other two alone; only a real value pushes them out. In a row
    // with the code "12", entering the name "аспирин" stores "АСПИРИН" and clears CODE and
    // ID_GOODS.
    if (!f->IsNull()) {
        if (name != QLatin1String("ID_GOODS")) {
            const QString upper = f->AsString().toUpper();
            if (upper != f->AsString())
                f->SetAsString(upper);
        }
        for (const char *other : {"CODE", "NAME", "ID_GOODS"})
            if (name != QLatin1String(other))
                FCDS->FieldByName(QString::fromLatin1(other))->Clear();
    }
    FChanging = false;
}

// Ignores 0, which stands for no goods item. Setting the ID goes through fieldChanged, and Post
// runs the lookup that fills the found name.
void TNNVariantsForm::AddGoods(qint64 IDGoods)
{
    if (IDGoods == 0)
        return;
    FCDS->CheckBrowseMode();
    FCDS->Append();
    FCDS->FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(IDGoods);
    FCDS->Post();
}

void TNNVariantsForm::NAddGoodsClick()
{
    // Settles a pending edit before the dialog opens, so the new row does not start from a
    // half-edited one.
    FCDS->CheckBrowseMode();
    Tp2RefElementGoods e;
    if (e.SelectDialog())
        AddGoods(e.IDInt());
}

void TNNVariantsForm::GridEditButtonClick()
{
    const Field *column = Grid->SelectedField();
    // Only these two columns open the goods book; in any other the button does nothing.
    if (!column || (column->FieldName().compare(QStringLiteral("ID_GOODS"), Qt::CaseInsensitive) != 0
                    && column->FieldName().compare(QStringLiteral("NAME_CURRENT"), Qt::CaseInsensitive) != 0))
        return;
    Tp2RefElementGoods e;
    if (!e.SelectDialog() || e.IDInt() == 0)
        return;
    // An empty dataset has no row to edit, so the choice is appended instead. Otherwise setting
    // the ID on the current row clears its code and name through fieldChanged.
    if (FCDS->IsEmpty()) {
        AddGoods(e.IDInt());
        return;
    }
    FCDS->Edit();
    FCDS->FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(e.IDInt());
    FCDS->Post();
}

void TNNVariantsForm::NDeleteClick()
{
    if (!FCDS->IsEmpty())
        FCDS->Delete();
}

// Empties the rows in memory only; the stored set keeps its rows until the set is saved.
void TNNVariantsForm::NClearClick() { FCDS->EmptyDataSet(); }

// ---- the stored sets ----------------------------------------------------------------------

void TNNVariantsForm::LoadVariants(qint64 SelectID)
{
    // Clearing and filling the box would otherwise signal index changes and reload the rows
    // midway. With signals blocked, loadRows has to be called explicitly at the end.
    const QSignalBlocker block(EditNNVariants);
    EditNNVariants->clear();
    // Item 0 is the empty choice with ID 0. Saving relies on this position to know that a name
    // must be asked for.
    EditNNVariants->addItem(QString(), QVariant::fromValue<qint64>(0));
    if (GetService<IDMInterface>())
        for (const auto &set : store().Sets())
            EditNNVariants->addItem(set.first, QVariant::fromValue<qint64>(set.second));
    // An ID that is not in the list leaves index 0, so the empty item is selected. The search
    // starts at 1 to pass over that item.
    int index = 0;
    for (int i = 1; i < EditNNVariants->count() && SelectID != 0; ++i)
        if (EditNNVariants->itemData(i).toLongLong() == SelectID)
            index = i;
    EditNNVariants->setCurrentIndex(index);
    loadRows();
}

qint64 TNNVariantsForm::CurrentSetID() const
{
    return EditNNVariants->currentIndex() < 0 ? 0 : EditNNVariants->currentData().toLongLong();
}

void TNNVariantsForm::variantChanged() { loadRows(); }

void TNNVariantsForm::loadRows()
{
    // Loaded values must arrive as stored; with the handlers active, setting one field would clear
    // the others. The flag is reset on the error path too, or later edits would no longer be
    // normalised.
    FChanging = true;
    try {
        if (CurrentSetID() == 0)
            FCDS->EmptyDataSet();
        else
            store().LoadRows(CurrentSetID(), *FCDS);
    } catch (...) {
        FChanging = false;
        throw;
    }
    FChanging = false;
    // The names found for the rows.
    FCDS->DisableControls();
    // Nothing is altered in the rows: posting each one only triggers the handler that looks up its
    // name. Controls are disabled so the grid does not follow the walk.
    for (FCDS->First(); !FCDS->Eof(); FCDS->Next()) {
        FCDS->Edit();
        FCDS->Post();
    }
    FCDS->First();
    FCDS->EnableControls();
}

void TNNVariantsForm::BtnNewNNVarsClick()
{
    QString name;
    if (!QueryString(name, AskName, true) || name.trimmed().isEmpty())
        return;
    // A name already stored is refused before an item is added.
    if (store().FindSet(name) != 0) {
        CreateHintE(GoodsSetExistsText());
        return;
    }
    const QSignalBlocker block(EditNNVariants);
    // The new item carries ID 0, so nothing is stored yet, and loadRows empties the grid for it.
    // The store is first written on saving.
    EditNNVariants->addItem(name, QVariant::fromValue<qint64>(0));
    EditNNVariants->setCurrentIndex(EditNNVariants->count() - 1);
    loadRows();
}

// Reads the stored rows again and drops edits since the last save; for a set not yet saved this
// empties the list.
void TNNVariantsForm::BtnRestoreNNVarsClick() { loadRows(); }

void TNNVariantsForm::BtnSaveNNVarsClick()
{
    FCDS->CheckBrowseMode();
    // Tests the position and not the ID: a set just made with the new button also has ID 0, but it
    // already has a name and is not asked for one.
    const bool fromEmpty = EditNNVariants->currentIndex() <= 0;
    qint64 id = 0;
    QString name;
    if (fromEmpty) {
        if (!QueryString(name, AskName, true) || name.trimmed().isEmpty())
            return;
    } else {
        id = CurrentSetID();
        name = EditNNVariants->currentText();
    }
    const TGoodsSetStore::SaveResult r = store().Save(id, name, *FCDS);
    if (fromEmpty) {
        LoadVariants(r.SetID);
    } else {
        // Puts the returned ID into the item. If a new set at index 3 with ID 0 is saved as 57,
        // the item then holds 57, and the next save or delete addresses that set.
        EditNNVariants->setItemData(EditNNVariants->currentIndex(), QVariant::fromValue<qint64>(r.SetID));
    }
    CreateHintI(QStringLiteral("Вариант ") + name + QStringLiteral(" сохранен."));
}

void TNNVariantsForm::BtnDelNNVarsClick()
{
    const qint64 id = CurrentSetID();
    // ID 0 means the empty item or a set never saved, so there is nothing stored to delete.
    if (id == 0) {
        zvMessageWarning(QStringLiteral("Для удаления необходимо выбрать сохраненный вариант"));
        return;
    }
    // Read before the item is removed, because the box then shows another item's text.
    const QString name = EditNNVariants->currentText();
    store().Delete(id);
    CreateHintI(QStringLiteral("Вариант ") + name + QStringLiteral(" удален."));
    // Signals are not blocked here on purpose of the flow: removing the current item moves the
    // selection, and variantChanged loads the rows of the item that takes its place.
    EditNNVariants->removeItem(EditNNVariants->currentIndex());
}

TNNVariantsForm *EmbedNNVariantsForm(QWidget *Tab)
{
    auto *f = new TNNVariantsForm(Tab);
    // A page without a layout gets one first, since the editor is placed through it. The page is
    // the parent and deletes the editor.
    if (!Tab->layout())
        new QVBoxLayout(Tab);
    Tab->layout()->addWidget(f);
    f->setVisible(true);
    return f;
}

MemDataSet *GetNNVarsDataset(QWidget *Form)
{
    // Searches all levels below the form, and a null form ends in the same exception as a form
    // without an editor. The returned dataset still belongs to the editor, so callers must not
    // delete it or keep it longer.
    auto *f = Form ? Form->findChild<TNNVariantsForm *>() : nullptr;
    if (!f)
        throw Exception(QStringLiteral("Не найден компонент TNNVariantsForm в функции GetNNVarsDataset"));
    return f->CDS();
}

TNNVariantsForm *ShowNNVariantsForm()
{
    if (!StandAlone) {
        StandAlone = new TNNVariantsForm(nullptr);
        // Closing deletes the window and resets StandAlone, so the next call builds a new one.
        // While it is open, a call only brings it to the front.
        StandAlone->setAttribute(Qt::WA_DeleteOnClose);
        StandAlone->setWindowFlag(Qt::Window);
        StandAlone->resize(700, 450);
        AdjustFormStyleToInterface(StandAlone);
        (new TzvFormSaver(StandAlone))->CheckMDI = true;
    }
    StandAlone->show();
    StandAlone->raise();
    StandAlone->activateWindow();
    return StandAlone;
}
