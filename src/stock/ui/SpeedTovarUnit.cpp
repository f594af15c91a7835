/*
 * Shows a ready table of sales speeds for one storage and lets the user filter, sort and total it;
 * the speeds themselves are read from a file, not calculated here. The constructor restores the
 * settings into the controls, binds the storage field and calls OpenData, which loads the
 * storage's file into Table, applies FilterState and the sort order, and refreshes the totals.
 * FCalc is shared between the form and the table's fields, so a changed number of days takes
 * effect without reloading. The filter dialog takes a TSpeedFilter and gives back a new one, and
 * the destructor saves the settings and the table.
 */
#include "SpeedTovarUnit.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "ComboeditClassHelper.h"
#include "DM.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "Formatting.h"
#include "GridColumnHelpers.h"
#include "InterfaceIDGoodsUnit.h"
#include "InterfaceIDStorageUnit.h"
#include "InterfaceOpenUnit.h"
#include "KnownForms.h"
#include "MoneyText.h"
#include "MyDBIniFile.h"
#include "RepoManager.h"
#include "TreeViewHelperRef.h"
#include "p2RefElementGoodsUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvConfirmUnit.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The grid takes its columns from this list in this order; a field name must match a field of
// Table.
const struct
{
    const char *field, *title;
    int width;
} kSpeedColumns[] = {
    {"ID", "ID", 60},           {"CODE", "Код", 60},         {"Name", "Наименование", 220},  {"ABC", "ABC", 35},
    {"ABC_OLD", "ABC (тек.)", 50}, {"Days", "Торг.дней", 50},  {"BALANCE_DBL", "Остаток", 60}, {"QUANTITY_DBL", "Расход", 60},
    {"OutSumma", "Сумма расхода", 80}, {"PRICE_AVG", "Ср.цена", 60}, {"Speed", "Скорость", 60}, {"SPEED_OLD", "Текущ. скорость", 60},
    {"DiffSpeedPercent", "Откл., %", 50}, {"NewSpeed", "Будет сохранено", 60}, {"PotrebDays", "Потребность", 60},
    {"coeffdays", "Коэф. дней", 50}, {"BadQUANTITY_DBL", "Отклонение", 60}, {"BadSumma", "Откл. в сумме", 70},
};

// caption of a bound, the filter's check, minimum and maximum
struct BoundDef
{
    // UTF-8 bytes, decoded with fromUtf8 when the check box is made.
    const char *caption;
    // A pointer to the filter's flag, so one loop can set and read the flags of different
    // conditions.
    bool TSpeedFilter::*check;
    // Chooses both the editor's precision and the list that holds the limits: true means two
    // decimals and doubleBounds, false means whole numbers and intBounds.
    bool money;
};
// The order is binding. Rows of one kind must stand in the same sequence as the pairs in
// doubleBounds or intBounds, because kindIndex finds a pair by counting rows. A new row therefore
// needs a new pair at the matching place.
const BoundDef kBounds[] = {
    {"Остаток", &TSpeedFilter::CheckOstat, false},          {"Кол-во торг.дней", &TSpeedFilter::CheckDays, false},
    {"Скорость продаж", &TSpeedFilter::CheckSpeed, false},   {"Текущ. cкорость", &TSpeedFilter::CheckCurrentSpeed, false},
    {"Расход (кол-во)", &TSpeedFilter::CheckKol, false},     {"По сумме", &TSpeedFilter::CheckSumma, true},
    {"По Ср.цене", &TSpeedFilter::CheckCena, true},          {"По отклонению в сумме", &TSpeedFilter::CheckBadSumma, true},
    {"Отклонение", &TSpeedFilter::CheckBadKol, false},
};

// The bounds of the filter in the order of kBounds.
std::vector<std::pair<double *, double *>> doubleBounds(TSpeedFilter &f)
{
    // The pointers lead into the filter passed in, so they are usable only while that object
    // lives, and writing through them changes it.
    return {{&f.MinSumma, &f.MaxSumma}, {&f.MinCena, &f.MaxCena}, {&f.MinBadSumma, &f.MaxBadSumma}};
}
std::vector<std::pair<int *, int *>> intBounds(TSpeedFilter &f)
{
    // Whole-number limits, in the sequence of the non-money rows of kBounds.
    return {{&f.MinOstat, &f.MaxOstat}, {&f.MinDays, &f.MaxDays}, {&f.MinSpeed, &f.MaxSpeed},
            {&f.MinCurrentSpeed, &f.MaxCurrentSpeed}, {&f.MinKol, &f.MaxKol}, {&f.MinBadKol, &f.MaxBadKol}};
}
// Position of bound i among its kind.
int kindIndex(int i)
{
    // Counts the earlier rows of the same kind. Row 7 is a money row with rows 5 and 6 before it,
    // giving 2, the MinBadSumma pair; row 8 is a whole-number row with rows 0 to 4 before it,
    // giving 5, the MinBadKol pair.
    int n = 0;
    for (int k = 0; k < i; ++k)
        n += kBounds[k].money == kBounds[i].money ? 1 : 0;
    return n;
}

// Returns the widget with its own type, so that creating, naming and assigning fit in one
// expression.
template <class W>
W *named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

// Builds one row of check box, minimum and maximum for each entry of kBounds; SetFilter must be
// called to fill them.
TConfirmFilterSpeedForm::TConfirmFilterSpeedForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConfirmFilterSpeedForm"));
    setWindowTitle(QStringLiteral("Условия отображения списка"));
    auto *l = new QGridLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Товар:"), this), 0, 0);
    EditFilterNN = named(new TzvComboEdit(this), "EditFilterNN");
    l->addWidget(EditFilterNN, 0, 1, 1, 2);
    FGoods = BindComboEditToElement(EditFilterNN, RefElementClass<Tp2RefElementGoods>());
    l->addWidget(new QLabel(QStringLiteral("Не меньше:"), this), 1, 1);
    l->addWidget(new QLabel(QStringLiteral("Не больше:"), this), 1, 2);
    // Rows 0 and 1 hold the goods field and the headings. The object names use row - 1, so the
    // nine bounds are numbered from CheckFilter1 to CheckFilter9.
    int row = 2;
    for (const BoundDef &b : kBounds) {
        auto *c = new QCheckBox(QString::fromUtf8(b.caption), this);
        auto *mn = new QDoubleSpinBox(this), *mx = new QDoubleSpinBox(this);
        for (QDoubleSpinBox *s : {mn, mx}) {
            // A new QDoubleSpinBox accepts only 0 to 99.99, and setValue clamps to the range.
            // Without this a stored -1 would come back as 0.
            s->setRange(-1e12, 1e12);
            // With no decimals the editor holds whole numbers, so Filter loses no fraction when it
            // converts them to int.
            s->setDecimals(b.money ? 2 : 0);
        }
        c->setObjectName(QStringLiteral("CheckFilter%1").arg(row - 1));
        mn->setObjectName(QStringLiteral("EditMin%1").arg(row - 1));
        mx->setObjectName(QStringLiteral("EditMax%1").arg(row - 1));
        l->addWidget(c, row, 0);
        l->addWidget(mn, row, 1);
        l->addWidget(mx, row, 2);
        // Added in the order of kBounds, so one index serves both lists.
        FBounds.push_back({c, mn, mx});
        ++row;
    }
    l->addWidget(new QLabel(QStringLiteral("по умолчанию  - \"-1\"  - т.е. без фильтра"), this), row++, 2);
    auto *box = new QDialogButtonBox(this);
    auto *apply = box->addButton(QStringLiteral("Применить"), QDialogButtonBox::AcceptRole);
    apply->setObjectName(QStringLiteral("BtnApply"));
    box->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    l->addWidget(box, row, 0, 1, 3);
}

// Fills the dialog from a filter; Filter is the reverse, and both must treat a bound in the same
// way.
void TConfirmFilterSpeedForm::SetFilter(const TSpeedFilter &F)
{
    // The bound helpers need a filter they may point into and change, so a local copy stands in
    // for the constant argument.
    TSpeedFilter f = F;
    // A chosen item is shown by its ID, with the text taken from the reference. Without an ID the
    // field holds the free text of the name condition.
    if (f.ID_GOODS != 0) {
        FGoods->SetIDInt(f.ID_GOODS);
        RefreshComboEditText(EditFilterNN);
    } else {
        EditFilterNN->setText(f.Name);
    }
    const auto ints = intBounds(f);
    const auto dbls = doubleBounds(f);
    for (int i = 0; i < int(FBounds.size()); ++i) {
        FBounds[size_t(i)].Check->setChecked(f.*(kBounds[i].check));
        // Index i selects the row of the dialog, while k selects the pair among limits of the same
        // kind; the two differ as soon as both kinds have appeared.
        const int k = kindIndex(i);
        FBounds[size_t(i)].Min->setValue(kBounds[i].money ? *dbls[size_t(k)].first : *ints[size_t(k)].first);
        FBounds[size_t(i)].Max->setValue(kBounds[i].money ? *dbls[size_t(k)].second : *ints[size_t(k)].second);
    }
}

TSpeedFilter TConfirmFilterSpeedForm::Filter() const
{
    TSpeedFilter f;
    f.ID_GOODS = FGoods->IDInt();
    // Only one of the two goods conditions is returned: with an ID set the name stays empty, even
    // though the field shows the item's text.
    f.Name = f.ID_GOODS != 0 ? QString() : EditFilterNN->text();
    // These point into the local f, so the assignments in the loop fill the very object that is
    // returned.
    const auto ints = intBounds(f);
    const auto dbls = doubleBounds(f);
    for (int i = 0; i < int(FBounds.size()); ++i) {
        f.*(kBounds[i].check) = FBounds[size_t(i)].Check->isChecked();
        const int k = kindIndex(i);
        if (kBounds[i].money) {
            *dbls[size_t(k)].first = FBounds[size_t(i)].Min->value();
            *dbls[size_t(k)].second = FBounds[size_t(i)].Max->value();
        } else {
            *ints[size_t(k)].first = int(FBounds[size_t(i)].Min->value());
            *ints[size_t(k)].second = int(FBounds[size_t(i)].Max->value());
        }
    }
    return f;
}

// The order matters: widgets and handlers first, then the calculation parameters and table fields,
// then the settings, and only after them the storage and the data, which depend on everything
// before.
TSpeedTovarForm::TSpeedTovarForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SpeedTovarForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Скорость продаж товара по номенклатуре"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = named(new QToolBar(this), "ToolBar");
    layout->addWidget(bar);
    // Actions are attached to the form itself and not to the toolbar, because NFilter and NDvig
    // appear only in the grid's menu.
    auto act = [this](const QString &text, const char *name) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(text);
        addAction(a);
        return a;
    };
    SpButtonNew = act(QStringLiteral("Произвести перерасчет скорости продаж"), "SpButtonNew");
    SpButtonFilter = act(QStringLiteral("Условия отображения"), "SpButtonFilter");
    NDvigNN = act(QStringLiteral("Движение по коду"), "NDvigNN");
    BtnSave = act(QStringLiteral("Внести скорость продаж в список товаров"), "BtnSave");
    SpButtonPrint = act(QStringLiteral("Печать"), "SpButtonPrint");
    NFilter = act(QStringLiteral("Фильтры"), "NFilter");
    NDvig = act(QStringLiteral("Движение"), "NDvig");
    for (QAction *a : {SpButtonNew, SpButtonFilter, NDvigNN, BtnSave, SpButtonPrint})
        bar->addAction(a);
    // disabled by design: the grid menu and the script functions do their work
    for (QAction *a : {SpButtonFilter, NDvigNN, BtnSave, SpButtonPrint})
        a->setEnabled(false);

    PageControl = named(new QTabWidget(this), "PageControl");
    layout->addWidget(PageControl, 1);
    auto *common = named(new QWidget(PageControl), "TabSheetCommon");
    PageControl->addTab(common, QStringLiteral("Общие настройки"));
    auto *f = new QFormLayout(common);
    auto spin = [common](const char *name, int max) {
        auto *s = named(new QSpinBox(common), name);
        s->setRange(0, max);
        return s;
    };
    EditStorage = named(new TzvComboEdit(common), "EditStorage");
    EditPeriodDays = spin("EditPeriodDays", 10000);
    EditMaxDateInterval = spin("EditMaxDateInterval", 10000);
    EditSpeedFormula = named(new QComboBox(common), "EditSpeedFormula");
    // The index of the chosen item is what gets stored as SpeedFormula, and likewise CheckPost
    // below, so reordering the items would change the meaning of saved settings.
    EditSpeedFormula->addItems({QStringLiteral("Считать в торговых днях"), QStringLiteral("Считать в календарных днях")});
    EditCheckPost = named(new QComboBox(common), "EditCheckPost");
    EditCheckPost->addItems({QStringLiteral("Цена в перебросах"), QStringLiteral("Закупочная стоимость")});
    EditMinOstat = named(new QDoubleSpinBox(common), "EditMinOstat");
    EditMinOstat->setRange(0, 1e9);
    EditMinDays = spin("EditMinDays", 10000);
    EditMinRetailCount = spin("EditMinRetailCount", 1000000);
    EditMaxPercentChange = named(new QLineEdit(common), "EditMaxPercentChange");
    ListDocReasons = named(new CheckTreeView(common), "ListDocReasons");
    f->addRow(QStringLiteral("Склад:"), EditStorage);
    f->addRow(QStringLiteral("Расcчитать движение за: (дней)"), EditPeriodDays);
    f->addRow(QStringLiteral("Конечная дата - \r\nотступить от сегодня :"), EditMaxDateInterval);
    f->addRow(QStringLiteral("Скорость:"), EditSpeedFormula);
    f->addRow(QStringLiteral("Закупка:"), EditCheckPost);
    f->addRow(QStringLiteral("Минимальный значимый остаток (штук):"), EditMinOstat);
    f->addRow(QStringLiteral("Миним. значимое кол-во дней в торговле:"), EditMinDays);
    f->addRow(QStringLiteral("Миним. значимое кол-во чеков розницы:"), EditMinRetailCount);
    f->addRow(QStringLiteral("Максимально возможное отклонение результата расчета от текущего при сохранении: (%)"),
              EditMaxPercentChange);
    f->addRow(ListDocReasons);

    auto *data = named(new QWidget(PageControl), "TabSheetData");
    PageControl->addTab(data, QStringLiteral("Данные"));
    auto *dl = new QVBoxLayout(data);
    auto *top = new QHBoxLayout;
    EditOrder = named(new QComboBox(data), "EditOrder");
    // The position in this list is both the saved order and the argument of ApplySpeedOrder, so it
    // must stay in step with SpeedOrderItems.
    for (const char *o : SpeedOrderItems)
        EditOrder->addItem(QString::fromUtf8(o));
    EditDays = named(new QSpinBox(data), "EditDays");
    // The same limits are used to clamp the restored value further down.
    EditDays->setRange(1, 100);
    EditDays->setValue(5);
    top->addWidget(new QLabel(QStringLiteral("Сортировка:"), data));
    top->addWidget(EditOrder);
    top->addWidget(new QLabel(QStringLiteral("Потребность на (дней):"), data));
    top->addWidget(EditDays);
    top->addStretch(1);
    dl->addLayout(top);
    GridV2 = named(new TzvDBGrid(data), "GridV2");
    dl->addWidget(GridV2, 1);
    DS = new DataSource(this);
    GridV2->SetDataSource(DS);
    int pos = 0;
    for (const auto &c : kSpeedColumns)
        AddGridColumn(GridV2, QLatin1String(c.field), QString::fromUtf8(c.title), c.width, pos++);
    auto *menu = named(new QMenu(this), "PopupMenuGrid");
    menu->addActions({NFilter, NDvig});
    GridV2->SetPopupMenu(menu);
    auto *sum = new QGridLayout;
    auto lab = [data, sum](const QString &caption, int r, int c, const char *name) {
        sum->addWidget(new QLabel(caption, data), r, c);
        auto *l = named(new QLabel(data), name);
        sum->addWidget(l, r, c + 1);
        return l;
    };
    LabBad = lab(QStringLiteral("Отклонение:"), 0, 0, "LabBad");
    LabBadPlus = lab(QStringLiteral("Нов.>Стар."), 0, 2, "LabBadPlus");
    LabBadMinus = lab(QStringLiteral("Нов.<Стар."), 0, 4, "LabBadMinus");
    LabBadSum = lab(QStringLiteral("На сумму:"), 1, 0, "LabBadSum");
    LabBadPlusSum = lab(QStringLiteral("На сумму:"), 1, 2, "LabBadPlusSum");
    LabBadMinusSum = lab(QStringLiteral("На сумму:"), 1, 4, "LabBadMinusSum");
    LabAll = lab(QStringLiteral("Записей:"), 0, 6, "LabAll");
    LabVisible = lab(QStringLiteral("Доступно:"), 1, 6, "LabVisible");
    lab(QStringLiteral("Дней:"), 0, 8, "LabDays");
    lab(QStringLiteral("Торг.Дней"), 1, 8, "LabTradeDays");
    dl->addLayout(sum);

    RepoManager = new TRepoManager(this);
    RepoManager->setObjectName(QStringLiteral("RepoManager"));
    RepoManager->GroupName = QStringLiteral("Скорость продаж");
    // The variables are filled when the report asks for them, so it gets the values the controls
    // have at that moment.
    RepoManager->OnNeedData = [this](QObject *) {
        RepoManager->SetVariable(QStringLiteral("VARStorage"), Variant(StorageID()));
        RepoManager->SetVariable(QStringLiteral("VARStorageName"), Variant(EditStorage->text()));
        RepoManager->SetVariable(QStringLiteral("VARSORTIndex"), Variant(EditOrder->currentIndex()));
        RepoManager->SetVariable(QStringLiteral("VARSORTName"), Variant(EditOrder->currentText()));
        RepoManager->SetVariable(QStringLiteral("VARPERIODDAYS"), Variant(EditPeriodDays->value()));
        RepoManager->SetVariable(QStringLiteral("VARMAXDATEINTERVAL"), Variant(EditMaxDateInterval->text()));
        RepoManager->SetVariable(QStringLiteral("VARMinOstat"), Variant(EditMinOstat->text()));
        RepoManager->SetVariable(QStringLiteral("VARDOC_REASONS_ID_LIST"), Variant(DocReasons->GetCheckedIDsAsString()));
        RepoManager->SetVariable(QStringLiteral("VARDOC_REASONS_NAME_LIST"), Variant(DocReasons->GetCheckedNamesAsString()));
    };
    // Colours the cells of three columns by the row's ABC class. Highlighted cells keep their own
    // colours, so the selection remains visible.
    GridV2->OnGetCellParams = [this](QObject *, Field *field, CellFont &font, TColor &bg, bool highlight) {
        if (highlight || !field || !Table.Active())
            return;
        const QString n = field->FieldName().toUpper();
        if (n != QLatin1String("NAME") && n != QLatin1String("ID") && n != QLatin1String("ABC"))
            return;
        // The class is read from the current record of Table, so the row being drawn has to be the
        // current one. Spaces and case are ignored: " a " is looked up as "A". A row without a
        // class keeps the normal colours.
        const QString abc = Table.FieldByName(QStringLiteral("ABC"))->AsString().trimmed().toUpper();
        if (abc.isEmpty())
            return;
        // The present colours go in together with the class, and the returned pair replaces them.
        const TColorPoint p = GetAppIniFile()->GetABCColors(abc, quint32(font.Color), quint32(bg));
        font.Color = TColor(p.PColor);
        bg = TColor(p.PBackground);
    };

    connect(SpButtonNew, &QAction::triggered, this, &TSpeedTovarForm::Recalc);
    connect(NFilter, &QAction::triggered, this, &TSpeedTovarForm::EditFilter);
    connect(NDvig, &QAction::triggered, this, &TSpeedTovarForm::Dvig);
    connect(SpButtonPrint, &QAction::triggered, this, [this] {
        RepoManager->SetDataSet(&Table);
        RepoManager->Execute(0);
    });
    // The activated signal comes only from a user's choice, so restoring the saved order below
    // does not sort by itself; OpenData does that.
    connect(EditOrder, qOverload<int>(&QComboBox::activated), this, [this](int item) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ApplySpeedOrder(Table, item);
        QApplication::restoreOverrideCursor();
    });
    // Unlike activated, this signal also follows setValue. The handler uses FCalc, which is
    // created only below, so EditDays must not change before then. Repainting is enough to show
    // the new need, with no reload.
    connect(EditDays, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
        FCalc->NeedDays = v;
        GridV2->viewport()->update();
    });

    // ---- creation
    FCalc = std::make_shared<TSpeedCalcParams>();
    // The fields receive the same shared FCalc that the form later changes. They must be defined
    // before OpenData loads the first table.
    DefineSpeedFields(Table, FCalc);
    try {
        TAppIniFile &ini = *GetAppIniFile();
        FilterState.Read(ini);
        // Both sources fill the same object and the database comes second, so a value it sets
        // replaces the local one. Without a data module only the local settings apply.
        TSpeedSettings s;
        s.ReadLocal(ini);
        if (TDM *dm = DM())
            s.ReadDB(*dm->Ini());
        EditPeriodDays->setValue(s.PeriodDays);
        EditMaxDateInterval->setValue(s.MaxDateInterval);
        EditSpeedFormula->setCurrentIndex(s.SpeedFormula);
        EditCheckPost->setCurrentIndex(s.CheckPost);
        EditMinOstat->setValue(s.MinOstat);
        EditMinDays->setValue(s.MinDaysCnt);
        EditMinRetailCount->setValue(s.MinRetailCnt);
        EditMaxPercentChange->setText(s.MaxPercentChange);
        EditOrder->setCurrentIndex(s.Order);
        // A stored value outside the editor's limits is pulled in: 0 becomes 1 and 250 becomes
        // 100.
        EditDays->setValue(std::clamp(s.NeedDays, 1, 100));
        DocReasons = new TTreeViewHelperDocReasons(ListDocReasons, true, true);
        DocReasons->UseNull = true;
        // The list has to exist before marks can be set, so it is generated first. Everything is
        // then unchecked, so that the marks come only from the saved IDs.
        DocReasons->GenerateList();
        DocReasons->RestoreGrid();
        DocReasons->SetCheckedAll(mctUncheck);
        // Empty parts and spaces are tolerated: "3, 7," checks 3 and 7. SaveParams writes the same
        // comma-separated form.
        for (const QString &id : s.DocReasonsOut.split(QLatin1Char(','), Qt::SkipEmptyParts))
            DocReasons->SetChecked(id.trimmed().toLongLong(), csCheckedNormal);
        // Only hides the menu item; Dvig checks the same policy again before it acts.
        NDvig->setVisible(UserProgram()->CheckPolicy(QStringLiteral("REPORTS:DVIGNN")));
        // Bound only now, when the other controls hold their restored values, because the callback
        // runs OpenData, which reads them.
        FStorage = BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"),
                                          [this](QObject *) { OpenData(); });
        // When work is limited to the current storage, it replaces the saved choice and the field
        // is locked.
        if (ini.UseOnlyCurrentStorage()) {
            SetStorageID(ini.CurrentStorage());
            EditStorage->setEnabled(false);
        } else {
            SetStorageID(s.Sklad);
        }
        OpenData();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка открытия формы"));
    }
    // OpenData switches to the data page, so this brings the form back to the common settings when
    // it opens.
    PageControl->setCurrentIndex(0);
    resize(1000, 600);
}

TSpeedTovarForm::~TSpeedTovarForm()
{
    // An exception leaving a destructor would end the program, so a failed save is swallowed here
    // without a message.
    try {
        SaveParams();
        // The file name follows the storage chosen now. A table that was never opened is not
        // written, so it cannot replace an existing file.
        if (Table.Active())
            Table.SaveToFile(GetSpeedTableName(StorageID()));
    } catch (const Exception &) {
    }
    // DS is a child object that outlives the form's own members, since QWidget deletes it later;
    // it must not keep pointing at the table.
    DS->SetDataSet(nullptr);
}

// Gives 0 until the storage field is bound, and 0 is also treated as no storage chosen.
qint64 TSpeedTovarForm::StorageID() const { return FStorage ? FStorage->IDInt() : 0; }

// Does nothing before the field is bound. The visible text is refreshed in a separate step after
// the ID changes.
void TSpeedTovarForm::SetStorageID(qint64 ID)
{
    if (!FStorage)
        return;
    FStorage->SetIDInt(ID);
    RefreshComboEditText(EditStorage);
}

// The counterpart of the restoring part of the constructor: a setting added there must be written
// here too, or it is lost when the form closes.
void TSpeedTovarForm::SaveParams()
{
    TAppIniFile &ini = *GetAppIniFile();
    FilterState.Write(ini);
    TSpeedSettings s;
    s.PeriodDays = EditPeriodDays->value();
    s.MaxDateInterval = EditMaxDateInterval->value();
    s.SpeedFormula = EditSpeedFormula->currentIndex();
    s.CheckPost = EditCheckPost->currentIndex();
    s.MinOstat = EditMinOstat->value();
    s.MinDaysCnt = EditMinDays->value();
    s.MinRetailCnt = EditMinRetailCount->value();
    s.MaxPercentChange = EditMaxPercentChange->text();
    // Gives an empty string when the list was never created or nothing is checked; otherwise the
    // IDs are joined, such as "3,7".
    s.DocReasonsOut = DocReasons ? DocReasons->GetCheckedIDsArr().isEmpty() ? QString() : [this] {
        QStringList ids;
        for (qint64 id : DocReasons->GetCheckedIDsArr())
            ids << QString::number(id);
        return ids.join(QLatin1Char(','));
    }() : QString();
    s.Sklad = StorageID();
    s.Order = EditOrder->currentIndex();
    s.NeedDays = EditDays->value();
    s.WriteLocal(ini);
    if (TDM *dm = DM())
        s.WriteDB(*dm->Ini());
}

// Loads or reloads the table of the chosen storage. It is called on opening, from the storage
// field's callback and by Recalc, so it takes all its parameters from the controls each time.
void TSpeedTovarForm::OpenData()
{
    try {
        // Remembers the row's position, not its ID; 0 means there is nothing to return to.
        const int recNo = Table.Active() ? Table.RecNo() : 0;
        // The grid is detached while the table is replaced and filtered, and attached again once
        // the rows are ready.
        DS->SetDataSet(nullptr);
        // The parameters are refreshed before loading, so that the fields sharing FCalc do not
        // work with values from the previous opening.
        FCalc->NeedDays = EditDays->value();
        FCalc->PeriodDays = EditPeriodDays->value();
        FCalc->MaxPercentChange = StrToFloatProtected(EditMaxPercentChange->text(), 0);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The old index is dropped before the reload; the chosen order is applied again near the
        // end.
        Table.SetIndexName(QString());
        OpenSpeedTable(Table, GetSpeedTableName(StorageID()));
        QApplication::restoreOverrideCursor();
        ApplySpeedFilter(Table, FilterState);
        DS->SetDataSet(&Table);
        // The new table may be shorter: position 40 is skipped when only 25 records are left.
        if (recNo > 0 && recNo <= Table.RecordCount())
            Table.SetRecNo(recNo);
        ApplySpeedOrder(Table, EditOrder->currentIndex());
        // Comes after the filter, because the totals include the number of visible records.
        ShowSumma();
        PageControl->setCurrentIndex(1);
    } catch (const Exception &e) {
        // The error may come before the wait cursor was set or after it was restored, so it is
        // restored only if one is still active.
        if (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        CreateHintE(e.message(), QStringLiteral("Открытие данных"));
    }
}

// Has to be called after each change of the filter or the data, as OpenData and EditFilter do; the
// labels do not follow the table by themselves.
void TSpeedTovarForm::ShowSumma()
{
    const TSpeedTotals t = SpeedTotals(Table);
    // Quantities show up to three decimals, sums two with thousands grouped.
    const QString f3 = QStringLiteral("0.###"), m = QStringLiteral(",0.00");
    LabBad->setText(FormatFloat(f3, t.Bad));
    LabBadPlus->setText(FormatFloat(f3, t.BadPlus));
    LabBadMinus->setText(FormatFloat(f3, t.BadMinus));
    LabBadSum->setText(FormatCurr(m, t.BadSum));
    LabBadPlusSum->setText(FormatCurr(m, t.BadPlusSum));
    LabBadMinusSum->setText(FormatCurr(m, t.BadMinusSum));
    LabAll->setText(QString::number(t.All));
    LabVisible->setText(QString::number(t.Visible));
}

void TSpeedTovarForm::Recalc()
{
    // Saved before the question, so the settings are kept even if the user declines.
    SaveParams();
    // The question is asked only if a table is already open and NeedConfirmForRebuild is set; any
    // answer other than 1 leaves the shown data as it is.
    if (Table.Active() && NeedConfirmForRebuild &&
        GetConfirm(QStringLiteral("Вы хотите сформировать новые данные по скорости продаж?")) != 1)
        return;
    // CheckSpeedInfo: the calculation is outside the program; the file is read as it is
    OpenData();
}

void TSpeedTovarForm::EditFilter()
{
    TConfirmFilterSpeedForm dlg(this);
    // The dialog works on its own values, so cancelling leaves FilterState and the table
    // untouched.
    dlg.SetFilter(FilterState);
    if (dlg.exec() != QDialog::Accepted)
        return;
    FilterState = dlg.Filter();
    // With no table open the new filter is only remembered, and OpenData applies it at the next
    // load.
    if (Table.Active()) {
        ApplySpeedFilter(Table, FilterState);
        ShowSumma();
    }
    // Made checkable first, because an action shows a check mark only then. The mark follows the
    // table's real state, not whether the dialog was accepted.
    SpButtonFilter->setCheckable(true);
    SpButtonFilter->setChecked(Table.Filtered());
}

// Opens the goods movement form for the current row and hands over the item and the storage.
void TSpeedTovarForm::Dvig()
{
    if (!Table.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта!"));
        return;
    }
    if (!UserProgram()->CheckPolicy(QStringLiteral("REPORTS:DVIGNN")))
        return;
    // The form is created by its registered name, so this code does not depend on its class. No
    // form means there is nothing to open.
    QWidget *w = CreateKnownForm(QStringLiteral("TDvigNNForm"));
    if (!w)
        return;
    // Each value is passed only if the form implements the matching interface; one that does not
    // is still shown, just without that value.
    if (auto *g = dynamic_cast<IInterfaceIDGoods *>(w))
        g->SetIDGoods(Table.FieldByName(QStringLiteral("ID"))->AsLargeInt());
    // Storage 0 means none is chosen, so the form keeps its own setting.
    if (auto *s = dynamic_cast<IInterfaceIDStorage *>(w); s && StorageID() != 0)
        s->SetIDStorage(StorageID());
    // Opening comes after the item and the storage are set, so the form already has them when it
    // loads. Without automatic opening the user is told to check the parameters and start it by
    // hand.
    if (GetAppIniFile()->AutoOpenDvig()) {
        if (auto *o = dynamic_cast<IInterfaceOpen *>(w))
            o->Open(0, 0);
    } else {
        CreateHintI(QStringLiteral("Уточните параметры и нажмите кнопку \"открыть/обновить\""));
    }
    w->show();
}
