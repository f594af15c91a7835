/*
 * Keeps an in-memory list of goods criteria for report filters, where a row is meant to hold a
 * code, a name or a goods ID. An edit passes through fieldChanged, which clears the other two
 * criteria, and posting the row then looks up the current goods name through the data module. Rows
 * come from typing in the grid or from AddGoods, which posts at once. A report tab gets the editor
 * from EmbedNNVariantsForm and reads the rows through GetNNVarsDataset, which searches the tab's
 * children for the form.
 */
#include "NNVariantsUnit.h"

#include "DataModule.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "MemDataSet.h"
#include "ServiceRegistry.h"
#include "p2RefElementGoodsUnit.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

namespace {

const QString CodeTemplate = QStringLiteral("<Шаблон>");

Variant query(const QString &sql, const Variant &param)
{
    // Without the data module the result is Null, so the row still posts and just shows no current
    // name.
    const auto dm = GetService<IDMInterface>();
    return dm ? dm->QueryValue(sql, {param}, nullptr) : Variant::null();
}

} // namespace

TNNVariantsForm::TNNVariantsForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NNVariantsForm"));
    setWindowTitle(QStringLiteral("Редактор наборов кодов для фильтрации в отчетах"));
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
        // The name is captured by value because the handler runs long after the loop variable is
        // gone.
        FCDS->FieldByName(name)->OnChange = [this, name](Field &) { fieldChanged(name); };
    }
    FCDS->BeforePost = [](DataSet &ds) {
        Field *current = ds.FieldByName(QStringLiteral("NAME_CURRENT"));
        // Shown only: the editor alone writes it.
        current->ReadOnly = false;
        const QString code = ds.FieldByName(QStringLiteral("CODE"))->AsString();
        const qint64 goods = ds.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
        // The ID wins over the code. ID_GOODS 15 shows the name of goods 15; CODE "AB%" is a
        // pattern and shows the template text; CODE "AB1" shows the joined names of all goods with
        // that code. A row with a NAME alone has an empty code and shows nothing.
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
    // The shortcuts work while the focus is inside this editor, so Delete pressed in another
    // filter field of the window does not remove a row here.
    for (QAction *a : menu->actions())
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addActions(menu->actions());
    Grid->SetPopupMenu(menu);
}

TNNVariantsForm::~TNNVariantsForm()
{
    // The source is a child of the form and outlives this body, so it must let go of the dataset
    // before the dataset is deleted.
    FDS->SetDataSet(nullptr);
    delete FCDS;
}

void TNNVariantsForm::fieldChanged(const QString &name)
{
    // The Clear and SetAsString calls below change fields that carry this same handler; the flag
    // stops them from clearing the value just typed.
    if (FChanging)
        return;
    FChanging = true;
    Field *f = FCDS->FieldByName(name);
    // Emptying a field leaves the others alone; a new value is what displaces them.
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

void TNNVariantsForm::AddGoods(qint64 IDGoods)
{
    if (IDGoods == 0)
        return;
    // Finishes an edit still open in the grid before a new row is appended.
    FCDS->CheckBrowseMode();
    FCDS->Append();
    // Setting the ID runs fieldChanged, and Post runs the name lookup.
    FCDS->FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(IDGoods);
    FCDS->Post();
}

void TNNVariantsForm::NAddGoodsClick()
{
    FCDS->CheckBrowseMode();
    Tp2RefElementGoods e;
    if (e.SelectDialog())
        AddGoods(e.IDInt());
}

void TNNVariantsForm::NDeleteClick()
{
    if (!FCDS->IsEmpty())
        FCDS->Delete();
}

void TNNVariantsForm::NClearClick() { FCDS->EmptyDataSet(); }

TNNVariantsForm *EmbedNNVariantsForm(QWidget *Tab)
{
    auto *f = new TNNVariantsForm(Tab);
    // A tab that already has a layout keeps it, and the editor is added after its widgets.
    if (!Tab->layout())
        new QVBoxLayout(Tab);
    Tab->layout()->addWidget(f);
    f->setVisible(true);
    return f;
}

MemDataSet *GetNNVarsDataset(QWidget *Form)
{
    // A null Form and a tab without the editor end in the same exception, so callers get a dataset
    // or an error and need no null check.
    auto *f = Form ? Form->findChild<TNNVariantsForm *>() : nullptr;
    if (!f)
        throw Exception(QStringLiteral("Не найден компонент TNNVariantsForm в функции GetNNVarsDataset"));
    return f->CDS();
}
