/*
 * Builds the window of the goods turnover sheet and turns its controls into the parameters of the
 * statement. The constructor lays out the filter pages and two grids, fills the filter trees, then
 * restores the stored choices and fits the columns to them. For a refresh, CreateThread detaches
 * the totals table and lends it to the worker thread, BuildQuery gathers the controls into one
 * parameter set for that thread, and AfterShow formats the results and attaches the totals again.
 * The totals table and the VAT rate list belong to the form and are shared with the thread by
 * pointer. WriteSettings saves what the constructor reads back, so the two must be changed
 * together.
 */
#include "OborotUnit.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "ComboeditClassHelper.h"
#include "DateEdit.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "MemDataSet.h"
#include "NNVariantsUnit.h"
#include "OborotDBThread.h"
#include "OborotStatement.h"
#include "RefElement.h"
#include "ReportDataModule.h"
#include "TurnoverWindowParts.h"
#include "RepoManager.h"
#include "TreeViewHelperRef.h"
#include "zvComboEdit.h"
#include "zvDB.h"
#include "zvDBGridControl.h"
#include "zvFormSaver.h"
#include "zvIniComponents.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"
#include "p2RefElementOrgsUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Settings section shared by the constructor and WriteSettings; a changed name would lose the
// saved sort order, shipping status and totals height.
const QString Section = QStringLiteral("TOborotForm");
// Returns the same widget with its own type, so a control can be created, named and assigned in
// one expression. Without a hint the tooltip is set to an empty string.
template <class T>
T *named(T *w, const char *name, const QString &hint = QString())
{
    w->setObjectName(QString::fromLatin1(name));
    w->setToolTip(hint);
    return w;
}

// A date field that may be cleared: its earliest date shows empty and reads as 0.
DateEdit *clearableDate(QWidget *parent, const char *name)
{
    auto *d = named(new DateEdit(parent), name);
    // 30 December 1899 is day zero of Delphi-style date numbers, so SetDate(0) below lands exactly
    // on the minimum.
    d->setMinimumDate(QDate(1899, 12, 30));
    // Qt shows this text in place of the date only at the minimum value. An empty string would
    // switch the feature off, hence the single space.
    d->setSpecialValueText(QStringLiteral(" "));
    d->SetDate(0);
    return d;
}

} // namespace

// All controls and fixed columns are made before anything is loaded, because restoring a stored
// choice can run ApplyColumnVisibility, which reads the boxes, both column choices and the grid.
TOborotForm::TOborotForm(QWidget *parent) : TReportForm(parent)
{
    setObjectName(QStringLiteral("OborotForm"));
    setWindowTitle(QStringLiteral("Оборотная ведомость по товарам"));
    setMinimumSize(600, 400);
    RepoManager->GroupName = QStringLiteral("СуммарнаяОборотнаяВедомостьТоваровПоСкладам");
    PanelTop->hide();
    // The form owns the totals table; the data source, the worker thread and the print report get
    // plain pointers to it. RepoNeedData also passes its name to the report, so the name must stay
    // set.
    CDS_SUMMARY = std::make_unique<MemDataSet>();
    CDS_SUMMARY->Name = QStringLiteral("CDS_SUMMARY");
    DSSummary = new DataSource(this);

    auto *split = new QSplitter(Qt::Vertical, TabData);
    split->setObjectName(QStringLiteral("Splitter"));
    // The splitter takes the grid's place in the layout before the grid moves into the splitter.
    // Moved first, the grid would already have left the layout and there would be nothing to
    // replace.
    TabData->layout()->replaceWidget(Grid, split);
    split->addWidget(Grid);
    GridSummary = named(new TzvDBGrid(split), "GridSummary");
    GridSummary->SetDataSource(DSSummary);
    split->addWidget(GridSummary);
    ColourTurnoverTotals(GridSummary, CDS_SUMMARY.get());

    // "Общие".
    QWidget *common = TurnoverPage(PageControl, QStringLiteral("Общие"));
    auto *g = new QGridLayout;
    // QLayout itself has no addLayout, hence the cast. It is unchecked and relies on TurnoverPage
    // giving the page a QVBoxLayout.
    static_cast<QVBoxLayout *>(common->layout())->addLayout(g);
    // The expanding spacer takes up the spare height, so the rows stay together at the top of the
    // page.
    common->layout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    int row = 0;
    // Adds one row: the control in column 0, an optional second one in column 1 and the caption in
    // column 2, so captions line up whether or not there is a second control. The row number moves
    // on only with the caption, which is added last.
    auto line = [&](QWidget *w, const QString &label, QWidget *w2 = nullptr) {
        g->addWidget(w, row, 0);
        if (w2)
            g->addWidget(w2, row, 1);
        g->addWidget(new QLabel(label, common), row++, 2);
    };
    EditMinDate = named(new DateEdit(common), "EditMinDate", QStringLiteral("Фильтр по минимальной дате расходных документов"));
    EditMaxDate = named(new DateEdit(common), "EditMaxDate", QStringLiteral("Фильтр по максимальной дате расходных документов"));
    line(EditMinDate, QStringLiteral("- диапазон дат"), EditMaxDate);
    CheckNotSuspendCleanData = named(new QCheckBox(QStringLiteral("Не отображать товары с пустыми данными"), common), "CheckNotSuspendCleanData");
    g->addWidget(CheckNotSuspendCleanData, row++, 0, 1, 3);
    EditOrder = named(new QComboBox(common), "EditOrder");
    // The position in this list is what gets saved in the settings and passed on as the sort
    // order. Inserting or reordering items changes the meaning of values already saved, as well as
    // what BuildOborotStatement receives.
    EditOrder->addItems({QStringLiteral("Код товара"), QStringLiteral("Наименование товара"), QStringLiteral("Номер партии (карточка)"),
                         QStringLiteral("Серия"), QStringLiteral("МНН")});
    line(EditOrder, QStringLiteral("- сортировка"));
    EditFinance = named(new TzvComboEdit(common), "EditFinance");
    line(EditFinance, QStringLiteral("- источник финансирования"));
    EditStatus = named(new QComboBox(common), "EditStatus");
    EditStatus->addItems({QStringLiteral("Все накладные"), QStringLiteral("Только отгруженные"), QStringLiteral("Только не отгруженные")});
    line(EditStatus, QStringLiteral("- cтатус отгрузки"));
    EditFiltNDS = named(new QLineEdit(common), "EditFiltNDS");
    line(EditFiltNDS, QStringLiteral("-НДС фактический"));
    EditFiltNDSIn = named(new QLineEdit(common), "EditFiltNDSIn");
    line(EditFiltNDSIn, QStringLiteral("-НДС закупочный"));
    EditFiltNDSOut = named(new QLineEdit(common), "EditFiltNDSOut");
    line(EditFiltNDSOut, QStringLiteral("-НДС продажи"));
    EditMinDateIn = clearableDate(common, "EditMinDateIn");
    EditMaxDateIn = clearableDate(common, "EditMaxDateIn");
    line(EditMinDateIn, QStringLiteral("- фильтр по товарам, поступившим в период"), EditMaxDateIn);
    g->addWidget(new QLabel(QStringLiteral("Детализация:"), common), row++, 0, 1, 3);
    // Makes a detail box on a row of its own. Toggling it changes the visible columns at once,
    // while the data is regrouped only when the next statement is built.
    auto box = [&](const char *name, const char *caption) {
        auto *b = named(new QCheckBox(QString::fromUtf8(caption), common), name);
        g->addWidget(b, row++, 0, 1, 3);
        connect(b, &QCheckBox::toggled, this, [this] { ApplyColumnVisibility(); });
        return b;
    };
    EditDetailKart = box("EditDetailKart", "По партии (стеллажная карточка)");
    EditDetailCena = box("EditDetailCena", "По закупочным ценам");
    EditDetailRS_cena = box("EditDetailRS_cena", "По ценам продажи");
    EditDetailSklad = box("EditDetailSklad", "По складам");
    EditDetailPost = box("EditDetailPost", "По поставщикам");
    EditDetailProducer = box("EditDetailProducer", "По производителям");
    EditShowNDS = named(new QComboBox(common), "EditShowNDS");
    // Index 0 shows and index 1 hides; ApplyColumnVisibility tests for 1, here and in the margin
    // list below.
    EditShowNDS->addItems({QStringLiteral("Показать"), QStringLiteral("Скрыть")});
    line(EditShowNDS, QStringLiteral("- колонки с НДС"));
    EditShowMargin = named(new QComboBox(common), "EditShowMargin");
    EditShowMargin->addItems({QStringLiteral("Показать"), QStringLiteral("Скрыть")});
    line(EditShowMargin, QStringLiteral("- колонки с наценками и надбавками/скидками"));
    g->setColumnStretch(3, 1);

    QWidget *storages = TurnoverPage(PageControl, QStringLiteral("Склады"));
    EditStorage = named(new TzvComboEdit(storages), "EditStorage");
    storages->layout()->addWidget(EditStorage);
    CheckTreeView *listStorages = TurnoverTree(storages, "ListStorages");
    CheckTreeView *listParents = TurnoverTree(TurnoverPage(PageControl, QStringLiteral("Головные предприятия")), "ListParentOrgs");
    CheckTreeView *listStorageGroups = TurnoverTree(TurnoverPage(PageControl, QStringLiteral("Группы складов")), "ListStorageGroups");
    QWidget *suppliers = TurnoverPage(PageControl, QStringLiteral("Поставщики"));
    EditSupplier = named(new TzvComboEdit(suppliers), "EditSupplier", QStringLiteral("Фильтрация по поставщику отпущенного товара"));
    suppliers->layout()->addWidget(EditSupplier);
    CheckTreeView *listSuppliers = TurnoverTree(suppliers, "ListSuppliers");
    CheckTreeView *listOrgGroups = TurnoverTree(TurnoverPage(PageControl, QStringLiteral("Группы поставщиков")), "ListOrgGroups");
    CheckTreeView *listReasons = TurnoverTree(TurnoverPage(PageControl, QStringLiteral("Доп.основания - расход")), "ListDocReasons");
    listReasons->setToolTip(QStringLiteral("Список оснований"));
    CheckTreeView *listGoodsGroups = TurnoverTree(TurnoverPage(PageControl, QStringLiteral("Фильтры (товарные группы)")), "ListGoodsGroups");
    QWidget *codes = TurnoverPage(PageControl, QStringLiteral("Фильтры по кодам"));

    // Grid columns.
    int pos = 0;
    // Appends a column to the main grid; pos is the next free position, so the order of the calls
    // is the order on screen.
    auto col = [&](const QString &field, const QString &title, int width, TAlignment align = taLeftJustify) {
        TzvColumn *c = AddGridColumn(Grid, field, title, width, pos++);
        c->SetAlignment(align);
        return c;
    };
    col(QStringLiteral("ID"), QStringLiteral("Товар|№"), 60);
    col(QStringLiteral("NAME"), QStringLiteral("Товар|Наименование"), 250);
    col(QStringLiteral("MNN"), QStringLiteral("Товар|МНН"), 120);
    col(QStringLiteral("CODE"), QStringLiteral("Товар|Симв.код"), 70);
    col(QStringLiteral("NAME_SUPPLIER"), QStringLiteral("Поставщик"), 150);
    col(QStringLiteral("NAME_STORAGE"), QStringLiteral("Склад"), 150);
    col(QStringLiteral("ID_CARDS"), QStringLiteral("Партия (карточка)"), 70);
    col(QStringLiteral("SERIA"), QStringLiteral("Серия"), 70);
    col(QStringLiteral("PRICE_OUT"), QStringLiteral("Цена|Продажная"), 70, taRightJustify);
    col(QStringLiteral("PRICE_SUP"), QStringLiteral("Цена|Закупочная"), 70, taRightJustify);
    static const struct
    {
        const char *prefix, *title;
    } blocks[] = {{"BAL1", "Остаток входящий"},  {"BAL2", "Остаток исходящий"},  {"IN_ALL", "Приходы итого"},
                  {"IN", "Первичные приходы"}, {"IN_TR", "Приходы-перебросы"}, {"IN_RET", "Приходы-возвраты"},
                  {"OUT_ALL", "Расходы итого"},  {"OUT", "Расходы внешние"},   {"OUT_TR", "Расходы-перебросы"},
                  {"OUT_RET", "Расходы-возвраты"}, {"OUT_ADV", "Расходы дополнительно"}};
    // Field names are the block prefix plus a fixed suffix, and must match the fields of the
    // result. Every block gets nine columns, issue blocks add two for the surcharge, and transfers
    // and returns among the issues add VAT in accounting prices. So BAL1 has 9, OUT_ALL 11 and
    // OUT_TR 12, and the eleven blocks make 111 columns. ApplyColumnVisibility later finds the
    // VAT, margin and surcharge columns by parts of these names.
    for (const auto &b : blocks) {
        const QString p = QString::fromLatin1(b.prefix), t = QString::fromUtf8(b.title) + QLatin1Char('|');
        // True for OUT_ALL, OUT, OUT_TR, OUT_RET and OUT_ADV; the balance and receipt prefixes
        // start differently.
        const bool issue = p.startsWith(QLatin1String("OUT"));
        col(p + QStringLiteral("_QUANTITY_DBL"), t + QStringLiteral("Количество"), 60, taCenter);
        col(p + QStringLiteral("_PRICE_OUT"), t + QStringLiteral("Ср.Цена|Продажная"), 70, taRightJustify);
        col(p + QStringLiteral("_PRICE_SUP"), t + QStringLiteral("Ср.Цена|Закупочная"), 70, taRightJustify);
        col(p + QStringLiteral("_SUMMARY_OUT"), t + QStringLiteral("На сумму|В ценах продажи"), 80, taRightJustify);
        col(p + QStringLiteral("_SUMMARY_SUP"), t + QStringLiteral("На сумму|В ценах закупки"), 80, taRightJustify);
        col(p + QStringLiteral("_SUMMARY_MARGIN"), t + QStringLiteral("Наценка|Сумма"), 80, taRightJustify);
        col(p + QStringLiteral("_PERCENT_MARGIN"), t + QStringLiteral("Наценка|%"), 50, taCenter);
        col(p + QStringLiteral("_SUMMARY_NDS_OUT"), t + QStringLiteral("НДС|В ценах продажи"), 80, taRightJustify);
        col(p + QStringLiteral("_SUMMARY_NDS_SUP"), t + QStringLiteral("НДС|В ценах закупки"), 80, taRightJustify);
        if (p == QLatin1String("OUT_TR") || p == QLatin1String("OUT_RET"))
            col(p + QStringLiteral("_SUMMARY_NDS_IN"), t + QStringLiteral("НДС|В учетных ценах"), 80, taRightJustify);
        if (issue) {
            const QString s = p == QLatin1String("OUT_RET") || p == QLatin1String("OUT_ADV") ? QStringLiteral("Надбавка-скидка")
                                                                                              : QStringLiteral("Надбавка/скидка");
            col(p + QStringLiteral("_SUMMARY_SURCHARGE"), t + s + QStringLiteral("|Сумма"), 80, taRightJustify);
            col(p + QStringLiteral("_PERCENT_SURCHARGE"), t + s + QStringLiteral("|%"), 50, taCenter);
        }
    }
    col(QStringLiteral("DATE_DOC"), QStringLiteral("Приходная накладная|Дата"), 70);
    col(QStringLiteral("NUMBER_DOC"), QStringLiteral("Приходная накладная|Номер"), 50);
    col(QStringLiteral("GOODS_GROUPS_CODE"), QStringLiteral("Кодовые группы"), 120);
    col(QStringLiteral("NAME_PRODUCER"), QStringLiteral("Производитель|Наименование"), 150);
    col(QStringLiteral("NAME_COUNTRY"), QStringLiteral("Производитель|Страна"), 150);
    static const struct
    {
        const char *field, *title;
    } totals[] = {{"NAME", "Параметр"},
                  {"SUMMARY_OUT", "На сумму|В ценах продажи"},
                  {"SUMMARY_SUP", "На сумму|В ценах закупки"},
                  {"SUMMARY_MARGIN", "Наценка|Сумма"},
                  {"PERCENT_MARGIN", "Наценка|%"},
                  {"SUMMARY_IN", "На сумму|В учетных ценах"},
                  {"SUMMARY_NDS_OUT", "НДС|В ценах продажи"},
                  {"SUMMARY_NDS_SUP", "НДС|В ценах закупки"},
                  {"SUMMARY_NDS_IN", "НДС|В учетных ценах"},
                  {"OUT_SUMMARY_SURCHARGE", "Надбавка/скидка в расходах|Сумма"},
                  {"OUT_PERCENT_SURCHARGE", "Надбавка/скидка в расходах|%"},
                  {"SUMMARY_OUT1", "Надбавка/скидка в расходах|Сумма без скидки"}};
    // Positions start again from zero for the second grid.
    pos = 0;
    for (const auto &t : totals) {
        // The first column holds the row's name and is wider, with the default alignment; the rest
        // hold figures. pos must still be the current position here, as it moves on in the test
        // below.
        TzvColumn *c = AddGridColumn(GridSummary, QString::fromLatin1(t.field), QString::fromUtf8(t.title), pos == 0 ? 200 : 100, pos);
        if (pos++ > 0)
            c->SetAlignment(taRightJustify);
    }

    QAction *refresh = ToolBar->addAction(QStringLiteral("Открыть"), this, [this] { Open(false); });
    refresh->setObjectName(QStringLiteral("SpButtonRefresh"));
    refresh->setToolTip(QStringLiteral("Открыть / Обновить"));
    ActionPrint = ToolBar->addAction(QStringLiteral("Печать"), this, &TOborotForm::SpButtonPrintClick);
    ActionPrint->setObjectName(QStringLiteral("SpButtonPrint"));
    ActionPrint->setToolTip(QStringLiteral("Печать"));
    auto *saver = new TzvFormSaver(this);
    saver->CheckMDI = true;

    // Loading can fail with an Exception. The window then stays open with a hint, but the
    // remaining steps of this block are skipped, so helpers not reached stay null and the stored
    // choices may not be restored.
    try {
        BindTurnoverPicker(EditSupplier, listSuppliers, QStringLiteral("FilterInOrgs"));
        BindTurnoverPicker(EditStorage, listStorages, QStringLiteral("FilterIsStorage"));
        BindComboEditToElement(EditFinance, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsSourceFinance"));
        TAppIniFile &ini = *GetAppIniFile();
        // The stored height is raised to at least 100, so the totals cannot come back squeezed to
        // nothing: a saved 60 gives 100, and with no saved value 272 is used.
        const int h = qMax(100, ini.ReadInteger(Section, QStringLiteral("SUMMARY_HEIGHT"), 272));
        // QSplitter spreads its real height according to these numbers, so they act as proportions
        // and need not add up to it.
        split->setSizes({400, h});

        // Each helper is set up in the same order: options such as UseNull, then GenerateList,
        // then the restoring calls where there are any. Only the additional reasons call
        // RestoreCheckedList, the counterpart of SaveCheckedList in WriteSettings.
        Storages = new TTreeViewHelperStorages(listStorages);
        Storages->GenerateList();
        Storages->RestoreGrid();
        ParentOrgs = new TTreeViewHelperParentOrgs(listParents);
        ParentOrgs->UseNull = true;
        ParentOrgs->GenerateList();
        ParentOrgs->RestoreGrid();
        StorageGroups = new TTreeViewHelperStorageGroups(listStorageGroups);
        StorageGroups->UseNull = true;
        StorageGroups->GenerateList();
        Suppliers = new TTreeViewHelperSuppliers(listSuppliers);
        Suppliers->GenerateList();
        Suppliers->RestoreGrid();
        OrgGroups = new TTreeViewHelperORGGroups(listOrgGroups);
        OrgGroups->UseNull = true;
        OrgGroups->GenerateList();
        DocReasons = new TTreeViewHelperDocReasons(listReasons, true, true);
        DocReasons->UseNull = true;
        DocReasons->GenerateList();
        DocReasons->RestoreGrid();
        DocReasons->RestoreCheckedList();
        GoodsGroups = new TTreeViewHelperGoodsGroups(listGoodsGroups);
        GoodsGroups->GenerateList();
        // When work is limited to the current storage, it is checked once its tree has been
        // generated, and both storage trees are disabled so the check cannot be changed through
        // them.
        if (ini.UseOnlyCurrentStorage()) {
            Storages->SetSingleCheck(ini.CurrentStorage());
            listStorages->setEnabled(false);
            listStorageGroups->setEnabled(false);
        }
        NNVariants = EmbedNNVariantsForm(codes);
        PageControl->setCurrentIndex(1);

        const DateTime today = dt::DateOf(dt::Now());
        int y = 0, m = 0, d = 0;
        dt::DecodeDate(today, y, m, d);
        // The period starts as the current month to date: opened on 17 May, it runs from 1 to 17
        // May. The dates are not saved in WriteSettings, so each new window starts this way.
        EditMinDate->SetDate(dt::EncodeDate(y, m, 1));
        EditMaxDate->SetDate(today);
        // With nothing saved, the sort is by goods name (index 1) and all invoices are taken
        // (index 0).
        EditOrder->setCurrentIndex(ini.ReadInteger(Section, QStringLiteral("EditOrder"), 1));
        EditStatus->setCurrentIndex(ini.ReadInteger(Section, QStringLiteral("Status"), 0));
        for (QObject *c : storedControls())
            ReadComponent(ini, c);
        // The rates are read once per window, so the statement and the thread work from the same
        // list.
        NDSArr = ReportNDSRates();
        // Needed even after the restore: a box whose stored state equals its initial one sends no
        // signal, and the two column lists are not connected yet.
        ApplyColumnVisibility();
        // One column per goods-group category after the code groups, with their width.
        if (TzvColumn *codeGroups = FindGridColumn(Grid, QStringLiteral("goods_groups_code"))) {
            // The new columns go directly after the code groups. That column stands at index 123,
            // after 10 goods and price columns, 111 block columns and 2 invoice columns, so the
            // first category gets 124, the next 125, and the producer columns move right.
            int at = FindGridColumnIndex(Grid, QStringLiteral("goods_groups_code"));
            // The category ID ends the field name, for example goods_groups_7 for ID 7. BuildQuery
            // passes IDs from the same source, which keeps the columns and the statement in step.
            for (const auto &[id, name] : ReportGoodsGroupCategories())
                AddGridColumn(Grid, QStringLiteral("goods_groups_") + QString::number(id), QStringLiteral("Группы|") + name,
                              codeGroups->Width(), ++at);
        }
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // Connected after the restore, so stored indexes do not trigger it, and outside the try, so
    // the lists still work if loading failed.
    connect(EditShowNDS, &QComboBox::currentIndexChanged, this, [this] { ApplyColumnVisibility(); });
    connect(EditShowMargin, &QComboBox::currentIndexChanged, this, [this] { ApplyColumnVisibility(); });
    InitFrame();
    PageControl->setCurrentIndex(1);
}

// Defined here, where MemDataSet is a complete type, as unique_ptr needs that to delete the totals
// table.
TOborotForm::~TOborotForm() = default;

// One list serves both reading and writing, so a control added here is saved and restored without
// further code. The sort order and shipping status are missing because they are stored under keys
// of their own.
QList<QObject *> TOborotForm::storedControls() const
{
    return {CheckNotSuspendCleanData, EditDetailKart, EditDetailCena, EditDetailRS_cena, EditDetailSklad,
            EditDetailPost,           EditDetailProducer, EditShowNDS, EditShowMargin};
}

// Shows or hides the main grid's columns according to the boxes and lists; the totals grid is not
// touched. Lot detail implies supplier, storage and producer, so those columns appear whatever
// their boxes say. It is safe to call repeatedly, as it works only from the current state of the
// controls.
void TOborotForm::ApplyColumnVisibility()
{
    const bool kart = EditDetailKart->isChecked();
    // With lot detail on, the other boxes are disabled but keep their checks, so the earlier
    // choice returns when it is switched off.
    for (QCheckBox *b : {EditDetailCena, EditDetailRS_cena, EditDetailSklad, EditDetailPost, EditDetailProducer})
        b->setEnabled(!kart);
    // The given width is only a fallback for a column that becomes visible with zero width; a
    // width already set is kept.
    auto show = [](TzvColumn *c, bool visible, int width) {
        c->SetVisible(visible);
        if (visible && c->Width() == 0)
            c->SetWidth(width);
    };
    const bool hideNDS = EditShowNDS->currentIndex() == 1, hideMargin = EditShowMargin->currentIndex() == 1;
    for (int i = 0; i < Grid->Columns().Count(); ++i) {
        TzvColumn *c = Grid->Columns().Items(i);
        // Field names are compared in upper case, so their spelling in the column definitions does
        // not matter.
        const QString f = c->FieldName().toUpper();
        if (f == QLatin1String("NAME_SUPPLIER"))
            show(c, kart || EditDetailPost->isChecked(), 150);
        else if (f == QLatin1String("NAME_STORAGE"))
            show(c, kart || EditDetailSklad->isChecked(), 150);
        else if (f == QLatin1String("NAME_PRODUCER") || f == QLatin1String("NAME_COUNTRY"))
            show(c, kart || EditDetailProducer->isChecked(), 150);
        else if (f == QLatin1String("ID_CARDS") || f == QLatin1String("SERIA") || f == QLatin1String("DATE_DOC"))
            show(c, kart, 70);
        else if (f == QLatin1String("NUMBER_DOC"))
            show(c, kart, 50);
        else if (f == QLatin1String("PRICE_OUT"))
            show(c, EditDetailRS_cena->isChecked(), 70);
        else if (f == QLatin1String("PRICE_SUP"))
            show(c, EditDetailCena->isChecked(), 70);
        // These tests are separate from the chain above because they go by a part of the name and
        // cover every block, such as BAL1_SUMMARY_NDS_OUT and OUT_TR_SUMMARY_NDS_IN.
        if (f.contains(QLatin1String("NDS")))
            show(c, !hideNDS, 80);
        // Sums get 80 and percentages 50 when a width is needed: IN_SUMMARY_MARGIN falls under the
        // first, IN_PERCENT_MARGIN under the second.
        if (f.contains(QLatin1String("MARGIN")) || f.contains(QLatin1String("SURCHARGE")))
            show(c, !hideMargin, f.contains(QLatin1String("SUMMARY")) ? 80 : 50);
    }
}

TDBThread *TOborotForm::CreateThread()
{
    // The totals grid lets go of the table before the thread receives it, so it does not read rows
    // that are being replaced. AfterShow attaches it again.
    DSSummary->SetDataSet(nullptr);
    auto *t = new TOborotDBThread(true, enUIB);
    // The thread gets the addresses of the form's own rate list and totals table, so both must
    // outlive its use of them.
    t->NDSArr = &NDSArr;
    t->CDS_SUMMARY = CDS_SUMMARY.get();
    // The current goods, found again when the new result is shown.
    MemDataSet *ds = ResultDataSet();
    // Before the first opening, or after an empty result, there is no current row to read, and the
    // ID parameter is left unset.
    if (ds->Active() && !ds->IsEmpty())
        t->SetParam(QStringLiteral("ID"), Variant(ds->FieldByName(QStringLiteral("ID"))->AsLargeInt()));
    return t;
}

// Gathers the whole state of the filters at the moment of the call. The tree helpers go in as
// pointers, so their checks are read by the builder and not here.
void TOborotForm::BuildQuery(TDBThread *Thread)
{
    OborotParams p;
    p.MinDate = EditMinDate->Date();
    p.MaxDate = EditMaxDate->Date();
    // A cleared arrival date comes through as 0, unlike the main period, whose fields are filled
    // on opening.
    p.MinDateIn = EditMinDateIn->Date();
    p.MaxDateIn = EditMaxDateIn->Date();
    // The names do not run parallel: EditFiltNDS, captioned as the actual VAT, fills NDSIn, while
    // EditFiltNDSIn, captioned as the purchase VAT, fills NDSSup.
    p.NDSIn = EditFiltNDS->text();
    p.NDSOut = EditFiltNDSOut->text();
    p.NDSSup = EditFiltNDSIn->text();
    // For each picker both the picked ID and the visible text are handed over, leaving the builder
    // to decide between them.
    p.StorageID = TurnoverPickedID(EditStorage);
    p.StorageText = EditStorage->text();
    p.SupplierID = TurnoverPickedID(EditSupplier);
    p.SupplierText = EditSupplier->text();
    p.FinanceID = TurnoverPickedID(EditFinance);
    p.FinanceText = EditFinance->text();
    p.Storages = Storages;
    p.ParentOrgs = ParentOrgs;
    p.StorageGroups = StorageGroups;
    p.Suppliers = Suppliers;
    p.OrgGroups = OrgGroups;
    p.AdvReasons = DocReasons;
    p.GoodsGroups = GoodsGroups;
    // The goods sets page is embedded near the end of loading; if that was not reached, null is
    // passed instead of a data set.
    p.GoodsSets = NNVariants ? GetNNVarsDataset(this) : nullptr;
    p.DetailKart = EditDetailKart->isChecked();
    p.DetailCena = EditDetailCena->isChecked();
    p.DetailRSCena = EditDetailRS_cena->isChecked();
    p.DetailSklad = EditDetailSklad->isChecked();
    p.DetailPost = EditDetailPost->isChecked();
    p.DetailProducer = EditDetailProducer->isChecked();
    // The list position is the code itself: 0 for all invoices, 1 for shipped only, 2 for not
    // shipped only.
    p.ShippingStatus = EditStatus->currentIndex();
    p.Order = EditOrder->currentIndex();
    p.HideEmpty = CheckNotSuspendCleanData->isChecked();
    p.NDSArr = NDSArr;
    for (const auto &c : ReportGoodsGroupCategories())
        p.Categories.push_back(c.first);
    BuildOborotStatement(*Thread, p);
}

void TOborotForm::AfterShow(TDBThread *)
{
    try {
        MemDataSet *ds = ResultDataSet();
        // The formats have sections for positive, negative and zero values. The empty second one
        // makes negatives use the first, and the blank third one leaves zeros empty, so the wide
        // sheet shows only real figures.
        SetFieldsDisplayFormat(ds, QStringLiteral(",0.00;; ;"), QStringLiteral("%SUMMA%;%PRICE%"), true);
        SetFieldsDisplayFormat(ds, QStringLiteral(",0.#;; ;"), QStringLiteral("%PERCENT%"), true);
        SetFieldsDisplayFormat(ds, QStringLiteral(",0.###;; ;"), QStringLiteral("%QUANTITY%"), true);
        SetFieldsDisplayFormat(ds, QStringLiteral(",0.#;; ;"), QStringLiteral("%COEFF%"), true);
        SetFieldsDisplayFormat(CDS_SUMMARY.get(), QStringLiteral(",0.00;; ;"), QStringLiteral("%SUMMA%;%PRICE%"), true);
        SetFieldsDisplayFormat(CDS_SUMMARY.get(), QStringLiteral(",0.#;; ;"), QStringLiteral("%PERCENT%"), true);
        // Attached last, so the grid first sees the totals with their formats set. If formatting
        // throws, the totals grid stays detached and the hint explains why.
        DSSummary->SetDataSet(CDS_SUMMARY.get());
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по оборотной ведомости по товарам"));
    }
}

void TOborotForm::SpButtonPrintClick() { TReportForm::SpButtonPrintClick(); }

void TOborotForm::RepoNeedData()
{
    // Print templates look the values up by these exact names, so an unusual spelling such as
    // VarMinDAte has to be kept.
    auto set = [this](const char *name, const Variant &v) { RepoManager->SetVariable(QString::fromLatin1(name), v); };
    set("VarMinDAte", Variant::fromDateTime(EditMinDate->Date()));
    set("VarMaxDAte", Variant::fromDateTime(EditMaxDate->Date()));
    set("VarSupplier", Variant(TurnoverPickedID(EditSupplier)));
    set("VarSupplierName", Variant(EditSupplier->text()));
    set("VarStorageList", Variant(Storages->GetCheckedIDsAsString()));
    set("VarReasonList", Variant(DocReasons->GetCheckedIDsAsString()));
    set("VarSort", Variant(EditOrder->currentText()));
    set("VARFinance", Variant(TurnoverPickedID(EditFinance)));
    set("VARFinanceName", Variant(EditFinance->text().trimmed()));
    // The report receives the totals table itself and, in the variable below, the name to find it
    // by.
    RepoManager->AddDataset(CDS_SUMMARY.get());
    set("VARCDS_SUMMARY", Variant(CDS_SUMMARY->Name));
}

void TOborotForm::WriteSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    ini.WriteInteger(Section, QStringLiteral("EditOrder"), EditOrder->currentIndex());
    ini.WriteInteger(Section, QStringLiteral("Status"), EditStatus->currentIndex());
    // The actual height is saved, after any dragging of the splitter; the lower limit is applied
    // on reading.
    ini.WriteInteger(Section, QStringLiteral("SUMMARY_HEIGHT"), GridSummary->height());
    for (QObject *c : storedControls())
        WriteComponent(ini, c);
    DocReasons->SaveCheckedList();
}

// Highlighted cells keep the font they came with; in the others the colour depends on the field.
// The background is left alone.
void TOborotForm::CellParams(Field *field, CellFont &font, TColor &, bool highlight)
{
    if (!highlight)
        TurnoverColumnColour(field, font);
}
