/*
 * Builds and runs a window that compares supplier price lists side by side in one grid. The user's
 * choices on the settings tab and in the two trees are gathered into a parameter set,
 * TPricesCross::Run fills the shared in-memory dataset CDS from it, and the grid columns are then
 * rebuilt to match the fields that came back. While painting, the grid asks for a style per cell,
 * which is computed from the current row of CDS, the colour boxes and the colours stored in the
 * goods group tree. The sort, detail and best-price choices are read when the form is built and
 * written back when it is destroyed. The tree helpers may be null if loading failed, so code that
 * uses them checks first.
 */
#include "PricesCrossUnit.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "DMQueries.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "GridColumnHelpers.h"
#include "KnownForms.h"
#include "MemDataSet.h"
#include "RepoManager.h"
#include "TreeViewHelperRef.h"
#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"
#include "zvMessageUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Key names under which the choices are stored, in a section named after the form's class.
// Renaming a key makes a stored choice fall back to its default.
const QString kSortKey = QStringLiteral("editsort");
const QString kDetailKey = QStringLiteral("detailbyproducer");
const QString kBoldKey = QStringLiteral("minpricebold");
const QString kColorKey = QStringLiteral("minpricecolor");
const QString kBackKey = QStringLiteral("minpricebackground");

// The colour choices of the best price (Windows colour values; the first is "none").
const QList<QPair<const char *, quint32>> kColours = {
    {"нет", CrossNoColour}, {"красный", 0x0000FF}, {"зеленый", 0x008000}, {"синий", 0xFF0000},
    {"желтый", 0x00FFFF}, {"голубой", 0xFFFF00}, {"розовый", 0xCBC0FF},
};

// The colour number travels as the item's data, so the captions can be reworded or reordered
// without touching stored settings.
QComboBox *colourBox(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    for (const auto &[caption, value] : kColours)
        c->addItem(QString::fromUtf8(caption), QVariant::fromValue(value));
    return c;
}

quint32 colourOf(const QComboBox *c) { return c->currentData().toUInt(); }
void setColour(QComboBox *c, quint32 v)
{
    // The value is wrapped as quint32, the same type colourBox stored, so the search compares like
    // with like. A colour that is not in the list selects item 0, "нет".
    const int i = c->findData(QVariant::fromValue(v));
    c->setCurrentIndex(i < 0 ? 0 : i);
}

// Turns a node's address into a text key, so a node at address 4096 becomes "#4096". The lookup in
// styleInput turns the number back into a pointer, so a key is only meaningful while that tree
// node exists.
QString nodeKey(const TTreeNode *n) { return QStringLiteral("#") + QString::number(quintptr(n)); }

} // namespace

TPricesCrossForm::TPricesCrossForm(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Кросс-отчет по прайс-листам"));
    resize(1000, 640);
    auto *root = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    ActionOpen = bar->addAction(QStringLiteral("Открыть"));
    ActionOpen->setObjectName(QStringLiteral("ActionOpen"));
    ActionOpen->setToolTip(QStringLiteral("Открыть/обновить данные"));
    ActionPrint = bar->addAction(QStringLiteral("Печать"));
    ActionPrint->setObjectName(QStringLiteral("ActionPrint"));
    root->addWidget(bar);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    root->addWidget(PageControl1, 1);
    CDS = new MemDataSet;
    FSource = new DataSource(this);
    FSource->SetDataSet(CDS);
    Grid = new TzvDBGrid(PageControl1);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    Grid->SetDataSource(FSource);
    // Running position for the designed columns, raised by one per entry of the list below.
    int pos = 0;
    for (const auto &[field, title] : QList<QPair<const char *, const char *>>{
             {"name", "Наименование"}, {"name_producer", "Производитель"}, {"name_country", "Страна"}, {"code_group", "Группа"},
             {"code_group_name", "Наименование группы"}, {"Price", "Цена"}, {"Percent_Plus", "%+"}})
        AddGridColumn(Grid, QString::fromLatin1(field), QString::fromUtf8(title), field == QLatin1String("name") ? 260 : 90, pos++);
    // Items 5 and 6 are "Price" and "Percent_Plus" counted from zero in the list above. Inserting
    // or moving an entry there means changing these two indexes as well.
    FPriceTemplate = Grid->Columns().Items(5);
    FPercentTemplate = Grid->Columns().Items(6);
    PageControl1->addTab(Grid, QStringLiteral("Данные"));

    auto *settings = new QWidget(PageControl1);
    auto *form = new QFormLayout(settings);
    EditSort = new QComboBox(settings);
    EditSort->setObjectName(QStringLiteral("EditSort"));
    EditSort->addItems({QStringLiteral("Наименование"), QStringLiteral("Код группы,Наименование")});
    form->addRow(QStringLiteral("Сортировка:"), EditSort);
    EditDetailByProducer = new QCheckBox(QStringLiteral("Детализация по производителям"), settings);
    EditDetailByProducer->setObjectName(QStringLiteral("EditDetailByProducer"));
    EditDetailByProducer->setToolTip(QStringLiteral("Каждый отдельный производительно отдельной строкой. "));
    form->addRow(EditDetailByProducer);
    EditName = new QLineEdit(settings);
    EditName->setObjectName(QStringLiteral("EditName"));
    form->addRow(QStringLiteral("Фильтрация по наименованию:"), EditName);
    CheckMinPriceBold = new QCheckBox(QStringLiteral("Выделить жирным шрифтом"), settings);
    CheckMinPriceBold->setObjectName(QStringLiteral("CheckMinPriceBold"));
    EditMinPriceColor = colourBox(settings, "EditMinPriceColor");
    EditMinPriceBackground = colourBox(settings, "EditMinPriceBackground");
    form->addRow(QStringLiteral("Лучшая цена:"), CheckMinPriceBold);
    form->addRow(QStringLiteral("Цветом:"), EditMinPriceColor);
    form->addRow(QStringLiteral("Фоном:"), EditMinPriceBackground);
    PageControl1->addTab(settings, QStringLiteral("Настройки"));

    TreeOrg = new CheckTreeView(PageControl1);
    TreeOrg->setObjectName(QStringLiteral("TreeOrg"));
    PageControl1->addTab(TreeOrg, QStringLiteral("Поставщики"));
    TreeCodeGroup = new CheckTreeView(PageControl1);
    TreeCodeGroup->setObjectName(QStringLiteral("TreeCodeGroup"));
    PageControl1->addTab(TreeCodeGroup, QStringLiteral("Фильтрация товаров"));
    PageControl1->addTab(new QWidget(PageControl1), QStringLiteral("Разное"));
    // There is no data yet, so the window starts on the settings tab; a successful opening
    // switches to the data tab, index 0.
    PageControl1->setCurrentIndex(1);

    FRepo = new TRepoManager(this);
    FRepo->GroupName = QStringLiteral("Кросс-отчет по прайс-листам");
    try {
        // These category ids are needed later to find a group's node, because that lookup takes a
        // category together with a group id.
        for (const Variant &v : DMQueryValuesRows(QStringLiteral("select id from goods_groups_cat")))
            FCategories << v.toInt64();
        OrgHelper = new TTreeViewHelperPricesHeaders(TreeOrg);
        OrgHelper->GenerateList();
        GroupsHelper = new TTreeViewHelperGoodsGroups(TreeCodeGroup);
        GroupsHelper->GenerateList();
        readSettings();
    } catch (const Exception &e) {
        // A failure while loading the trees is shown as a hint and the window still gets built,
        // possibly with one or both helpers left null.
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии кросс-отчета"));
    }
    // Highlighted cells keep the grid's own colours, and nothing is styled until CDS is open,
    // since the style is computed from its current row.
    Grid->OnGetCellParams = [this](QObject *, Field *f, CellFont &font, TColor &background, bool highlight) {
        if (!f || highlight || !CDS->Active())
            return;
        const TCrossCellStyle s = CellStyle(f->FieldName());
        // Zero counts as "not set" just like CrossNoColour, so a group or setting with colour 0
        // leaves the grid's default in place. The same holds for the font below.
        if (s.Back != CrossNoColour && s.Back != 0)
            background = TColor(s.Back);
        if (s.Font != CrossNoColour && s.Font != 0)
            font.Color = TColor(s.Font);
        if (s.Bold)
            font.Font.setBold(true);
    };
    connect(ActionOpen, &QAction::triggered, this, [this] { ActionOpenExecute(); });
    connect(ActionPrint, &QAction::triggered, this, [this] { ActionPrintExecute(); });
}

TPricesCrossForm::~TPricesCrossForm()
{
    // Must run here, while the child controls still exist: they are destroyed later, by the
    // QWidget base destructor.
    writeSettings();
    // CDS has no Qt parent and is deleted by hand, whereas FSource is a child that outlives this
    // body. Detaching first keeps the source from pointing at a deleted dataset.
    FSource->SetDataSet(nullptr);
    delete CDS;
}

void TPricesCrossForm::readSettings()
{
    const QString section = QString::fromLatin1(metaObject()->className());
    TAppIniFile *ini = GetAppIniFile();
    const int sort = ini->ReadInteger(section, kSortKey, 0);
    // A stored index outside the list, for example 5 with two items, falls back to 0.
    EditSort->setCurrentIndex(sort >= 0 && sort < EditSort->count() ? sort : 0);
    EditDetailByProducer->setChecked(ini->ReadBool(section, kDetailKey, false));
    CheckMinPriceBold->setChecked(ini->ReadBool(section, kBoldKey, true));
    // Colours are stored as signed integers and cast back to quint32, which restores the same 32
    // bits.
    setColour(EditMinPriceColor, quint32(ini->ReadInteger(section, kColorKey, int(CrossNoColour))));
    setColour(EditMinPriceBackground, quint32(ini->ReadInteger(section, kBackKey, int(CrossNoColour))));
}

void TPricesCrossForm::writeSettings()
{
    const QString section = QString::fromLatin1(metaObject()->className());
    TAppIniFile *ini = GetAppIniFile();
    ini->WriteInteger(section, kSortKey, EditSort->currentIndex());
    ini->WriteBool(section, kDetailKey, EditDetailByProducer->isChecked());
    ini->WriteBool(section, kBoldKey, CheckMinPriceBold->isChecked());
    ini->WriteInteger(section, kColorKey, int(colourOf(EditMinPriceColor)));
    ini->WriteInteger(section, kBackKey, int(colourOf(EditMinPriceBackground)));
}

QList<qint64> TPricesCrossForm::CheckedHeaders() const
{
    QList<qint64> out;
    // Entries with id 0 are dropped, so only real list ids reach the report. Without a helper the
    // result is empty.
    if (OrgHelper)
        for (qint64 id : OrgHelper->GetCheckedIDsArr())
            if (id != 0)
                out << id;
    return out;
}

void TPricesCrossForm::SetCheckedHeaders(const QList<qint64> &IDs)
{
    if (!OrgHelper)
        return;
    // Clearing first makes the given ids replace the earlier choice instead of adding to it.
    OrgHelper->SetCheckedAll(mctUncheck);
    for (qint64 id : IDs)
        OrgHelper->SetChecked(id, csCheckedNormal);
}

// Collects the parameters, runs the report and rebuilds the columns. Both the warning and the
// error path reattach the dataset and fall through to the end, where painting and the form are
// enabled again.
bool TPricesCrossForm::ActionOpenExecute()
{
    bool ok = false;
    // With the form disabled, its controls cannot start a second run or change the settings before
    // buildColumns reads them.
    setEnabled(false);
    Grid->setUpdatesEnabled(false);
    try {
        TMyWait wait(QStringLiteral("Сбор данных.."), this, this, true);
        TPricesCrossParams p;
        p.Headers = CheckedHeaders();
        // One call yields two results: the SQL condition is returned and the ids are written into
        // p.GroupIDs through the pointer.
        if (GroupsHelper)
            p.GroupCondition = GroupsHelper->GenCheckedSQL(QStringLiteral("tx.id"), QStringLiteral("tx.code"), &p.GroupIDs);
        p.Progress = true;
        p.DetailByProducer = EditDetailByProducer->isChecked();
        p.NameFilter = EditName->text().trimmed();
        p.Sort = EditSort->currentIndex();
        // The grid is detached while Run refills CDS, so it does not follow a dataset whose fields
        // are changing. Every path out of the try block has to attach it again.
        FSource->SetDataSet(nullptr);
        ok = TPricesCross::Run(CDS, p, &wait);
        FSource->SetDataSet(CDS);
        // The test is whether the dataset is open, not the value of ok, because buildColumns needs
        // the fields of an open dataset.
        if (CDS->Active()) {
            buildColumns();
            PageControl1->setCurrentIndex(0);
        }
    } catch (const EPricesCrossWarning &e) {
        FSource->SetDataSet(CDS);
        CreateHintW(e.message());
    } catch (const Exception &e) {
        FSource->SetDataSet(CDS);
        CreateHintE(e.message());
    }
    Grid->setUpdatesEnabled(true);
    setEnabled(true);
    return ok;
}

// Fits the grid to the lists just read. With three lists of one price and one percent field each,
// the first pair takes the two template columns and four more columns are added; the next run
// deletes those four and starts again from the templates.
void TPricesCrossForm::buildColumns()
{
    TzvDBGridColumns &cols = Grid->Columns();
    const bool detail = EditDetailByProducer->isChecked();
    // Runs backwards because deleting column i shifts the later ones down, which would make a
    // forward loop skip a column.
    for (int i = cols.Count() - 1; i >= 0; --i) {
        TzvColumn *c = cols.Items(i);
        const QString name = c->FieldName();
        if (name.compare(QLatin1String("name_producer"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("name_country"), Qt::CaseInsensitive) == 0)
            c->SetVisible(detail);
        const bool priceLike = name.startsWith(QLatin1String("PRICE"), Qt::CaseInsensitive)
                               || name.startsWith(QLatin1String("PERCENT_PLUS"), Qt::CaseInsensitive);
        // The templates must survive, as the form keeps pointers to them and reuses them on each
        // run.
        if (priceLike && c != FPriceTemplate && c != FPercentTemplate)
            cols.Delete(i);
    }
    // Unbinds the templates from the previous run, so they do not keep an old field name if no
    // list column claims them below.
    FPriceTemplate->SetFieldName(QString());
    FPercentTemplate->SetFieldName(QString());
    bool firstPrice = true, firstPercent = true;
    for (const TPricesCrossColumn &pc : PricesCrossColumns(*CDS, [](qint64 id) { return PricesCrossListCaption(id); })) {
        TzvColumn *c = nullptr;
        // A reference, so clearing it below marks the template as taken for this kind of column
        // only; prices and percents are tracked separately.
        bool &first = pc.IsPrice ? firstPrice : firstPercent;
        if (first) {
            c = pc.IsPrice ? FPriceTemplate : FPercentTemplate;
            first = false;
        } else {
            c = cols.Add();
            c->SetWidth(90);
        }
        c->SetFieldName(pc.FieldName);
        c->SetTitleCaption(pc.Title);
    }
    // Formats belong to the dataset's fields, not to the grid columns, so they are applied after
    // each opening.
    for (int i = 0; i < CDS->FieldCount(); ++i) {
        Field *f = CDS->Fields(i);
        if (f->FieldName().startsWith(QLatin1String("PERCENT_PLUS"), Qt::CaseInsensitive))
            f->DisplayFormat = QStringLiteral("#.#;;;");
        else if (f->FieldName().startsWith(QLatin1String("PRICE"), Qt::CaseInsensitive))
            f->DisplayFormat = QStringLiteral(",0.00;;;");
    }
}

TCrossStyleInput TPricesCrossForm::styleInput() const
{
    TCrossStyleInput in;
    in.Categories = FCategories;
    in.MinPriceBold = CheckMinPriceBold->isChecked();
    in.MinPriceColor = colourOf(EditMinPriceColor);
    in.MinPriceBackground = colourOf(EditMinPriceBackground);
    // Finds a group's colours by key, in one of three forms: "code:" plus a group code, "group:"
    // plus a numeric id, or the "#" key made by nodeKey. The lambda captures this, so the result
    // must not outlive the form.
    in.Node = [this](const QString &key) -> const TCrossGroupNode * {
        if (!GroupsHelper)
            return nullptr;
        const TTreeNode *n = nullptr;
        if (key.startsWith(QLatin1String("code:"))) {
            // mid(5) cuts off the prefix, so "code:A12" searches for "A12".
            n = GroupsHelper->FindNode(0, 0, key.mid(5));
        } else if (key.startsWith(QLatin1String("group:"))) {
            const qint64 id = key.mid(6).toLongLong();
            // A group id is tried under each known category in turn, and the first node found
            // wins.
            for (qint64 cat : FCategories)
                if ((n = GroupsHelper->FindNode(cat, id, QString())))
                    break;
        } else if (key.startsWith(QLatin1Char('#'))) {
            n = reinterpret_cast<const TTreeNode *>(quintptr(key.mid(1).toULongLong()));
        }
        if (!n)
            return nullptr;
        TCrossGroupNode g;
        // The parent's key lets the receiver climb the tree by asking again; an empty key marks a
        // root.
        g.Parent = n->Parent ? nodeKey(n->Parent) : QString();
        // The tree and the report mark "no colour" with different values, so clNone is translated
        // here.
        g.Font = n->Data.FontColor == clNone ? CrossNoColour : quint32(n->Data.FontColor);
        g.Back = n->Data.BGColor == clNone ? CrossNoColour : quint32(n->Data.BGColor);
        FNodes.emplace_back(key, g);
        if (FNodes.size() > 64)
            FNodes.erase(FNodes.begin());
        return &FNodes.back().second;
    };
    return in;
}

TCrossCellStyle TPricesCrossForm::CellStyle(const QString &FieldName) const
{
    // The input is built afresh for each cell, so a changed colour box takes effect at the next
    // repaint without reopening the report.
    return PricesCrossCellStyle(*CDS, FieldName, styleInput());
}

void TPricesCrossForm::ActionPrintExecute()
{
    // Printing works on the rows already read and does not run the report itself, so the data has
    // to be opened first.
    if (!CDS->Active()) {
        CreateHintW(QStringLiteral("Датасет не открыт"));
        return;
    }
    FRepo->SetDataSet(CDS);
    FRepo->Execute(0);
}

void RegisterPricesCrossWindow() { RegisterKnownForm<TPricesCrossForm>(); }
