/*
 * Lets the user narrow the receipt rows by storage, start date, balance, ЖНВЛС and register price,
 * runs the check in a query thread and shows the rows in a read-only grid. The constructor builds
 * the controls, columns and actions in code and binds the storage field to its reference. On a
 * refresh BuildQuery corrects the start date and hands the values collected by Params to
 * PrepareCheckBadFirstCenaThread; AfterShow then sets the display formats on the filled dataset.
 * The current row of that dataset supplies the IDs with which the receipt document is opened.
 */
#include "CheckBadFirstCenaUnit.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "DateEdit.h"
#include "DocInterfaces.h"
#include "DocReasons.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "InterfaceUserProgram.h"
#include "KnownForms.h"
#include "MemDataSet.h"
#include "RepoManager.h"
#include "ServiceRegistry.h"
#include "SummaryStatementWidgets.h"
#include "DataModule.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvControls.h"
#include "zvDB.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QToolBar>

namespace {

// The fixed columns in display order: build numbers them from 0 as they stand here, so moving an
// entry moves its column. Field has to match a field name of the query's result, otherwise the
// column has nothing to show.
const struct
{
    const char *Field, *Title;
} CbColumns[] = {{"DATE_DOC", "Дата накл"},
                 {"NUMBER_DOC", "№ накл"},
                 {"ID_STORAGE", "№ скл."},
                 {"CODE_DOC_REASON", "Осн."},
                 {"CODE_GOODS", "Код"},
                 {"BARCODE_CARDS", "Штрихкод"},
                 {"ID_CARDS", "Карточка"},
                 {"QUANTITY_STRING", "Приход"},
                 {"BALANCE_STRING", "Остаток"},
                 {"PRICE", "Прих.Цена"},
                 {"PRICE_FIRST_CARDS", "Цена Произв."},
                 {"PRICE_OUT", "Прод.Цена"},
                 {"MAXPRICE_OUT", "Макс.цена"},
                 {"MAXPRICE_OUT_REG", "Макс.цена от реестра"},
                 {"PERCENT", "% нац."},
                 {"PERCENT_FIRST", "% нац. произв"},
                 {"PERCENT_REGISTRY", "% нац. по реестру"},
                 {"MAXPERCENT", "Макс.% наценки|Общий"},
                 {"MAXPERCENT_OPT", "Макс.% наценки|Оптовый"},
                 {"NAME_GOODS", "Наим.товара"},
                 {"NAME_STORAGE", "Наим.Склада"},
                 {"NDS", "НДС"},
                 {"NDS_OUT", "НДС Прод."},
                 {"PRICE_RP", "Цена - реестр"},
                 {"PRICE_REGISTRY_CARDS", "ЦЕна реестра (по накл. пост.)"},
                 {"NAME_ORG", "Контрагент"},
                 {"ISLIVENEED_GOODS", "ЖНВЛС"},
                 {"ISNARCOTIC_GOODS", "Наркотические"},
                 {"NAME_PRODUCER", "Производитель"},
                 {"NAME_COUNTRY", "Страна"},
                 {"BOX_TYPE_NAME", "Тип выкладки"},
                 {"BLOCKISENABLED", "Блокировка прихода"},
                 {"DT_CARDS_CHECKED", "Карточка проверена"},
                 {"GOODS_GROUPS_CODE", "Группы|Кодовые"}};

// Gives null when no IDMInterface service is available; BuildQuery turns that into an exception
// before it touches the dates or the thread.
fb::Database *checkDB()
{
    const auto dm = GetService<IDMInterface>();
    return dm ? dm->GetDB() : nullptr;
}

} // namespace

TCheckBadFirstCenaForm::TCheckBadFirstCenaForm(QWidget *parent) : TReportForm(parent) { build(); }

TCheckBadFirstCenaForm::~TCheckBadFirstCenaForm() = default;

void TCheckBadFirstCenaForm::build()
{
    using namespace summary_ui;
    setWindowTitle(QStringLiteral("Проверка максимальных цен продажи"));
    RepoManager->GroupName = QStringLiteral("ПроверкаМаксЦенПродажи");

    auto *g = new QGridLayout;
    PanelTop->setLayout(g);
    int row = 0;
    // Puts a control and its label side by side. Only the second addWidget advances the row, so
    // both land on the same one; the check boxes below span the two columns and advance the row
    // themselves.
    auto line = [&](QWidget *w, QLabel *label) {
        g->addWidget(w, row, 0);
        g->addWidget(label, row++, 1);
    };
    EditSklad = Named(new TzvComboEdit(PanelTop), "EditSklad");
    LabSklad = Named(new QLabel(QStringLiteral("- склад"), PanelTop), "LabSklad");
    line(EditSklad, LabSklad);
    EditMinDate = Date(PanelTop, "EditMinDate");
    line(EditMinDate, new QLabel(QStringLiteral("- начиная с даты"), PanelTop));
    EditNotNullOstat = Named(new QCheckBox(QStringLiteral("Показать только ненулевые остатки"), PanelTop), "EditNotNullOstat");
    // Non-zero balances only is the starting state; ReadSettings replaces it with the user's kept
    // choice.
    EditNotNullOstat->setChecked(true);
    g->addWidget(EditNotNullOstat, row++, 0, 1, 2);
    // The order of the items matters, because Params passes the bare index on: 0 for all goods, 1
    // for ЖНВЛС only, 2 for the others.
    CheckFilterGNVLS =
        List(PanelTop, "CheckFilterGNVLS", {QStringLiteral("Все"), QStringLiteral("Только ЖНВЛС"), QStringLiteral("НЕ ЖНВЛС")});
    line(CheckFilterGNVLS, new QLabel(QStringLiteral("- фильтр ЖНВЛС"), PanelTop));
    CheckOnlyMoreThanMaxPriceReg =
        Named(new QCheckBox(QStringLiteral("Учесть также превышение от цены реестра"), PanelTop), "CheckOnlyMoreThanMaxPriceReg");
    g->addWidget(CheckOnlyMoreThanMaxPriceReg, row++, 0, 1, 2);
    EditSort = List(PanelTop, "EditSort", CheckBadFirstCenaSortItems());
    line(EditSort, new QLabel(QStringLiteral("-сортировка"), PanelTop));
    // The empty third column takes the spare width, so the controls stay together on the left.
    g->setColumnStretch(2, 1);

    int pos = 0;
    // Field names are plain ASCII, but the titles hold Cyrillic and have to be decoded as UTF-8.
    for (const auto &c : CbColumns)
        AddGridColumn(Grid, QString::fromLatin1(c.Field), QString::fromUtf8(c.Title), 85, pos++);
    Grid->SetReadOnly(true);

    SpButtonOpen = ToolBar->addAction(QStringLiteral("Открыть"), this, [this] { Open(false); });
    SpButtonOpen->setObjectName(QStringLiteral("SpButtonOpen"));
    SpButtonOpen->setToolTip(QStringLiteral("Открыть/Обновить"));
    ActionOpenInvoice = new QAction(QStringLiteral("Открыть приходную накладную"), this);
    ActionOpenInvoice->setObjectName(QStringLiteral("ActionOpenInvoice"));
    connect(ActionOpenInvoice, &QAction::triggered, this, [this] { ActionOpenInvoiceExecute(); });
    ToolBar->addAction(ActionOpenInvoice);
    SpButtonPrint = ToolBar->addAction(QStringLiteral("Печать"), this, [this] { SpButtonPrintClick(); });
    SpButtonPrint->setObjectName(QStringLiteral("SpButtonPrint"));

    // The grid's menu: the receipt document, then select all / none.
    QAction *nNaklad = new QAction(ActionOpenInvoice->text(), PMGrid);
    nNaklad->setObjectName(QStringLiteral("NNaklad"));
    connect(nNaklad, &QAction::triggered, ActionOpenInvoice, &QAction::trigger);
    // Keeps the menu item in step with the tool bar action. The connection is made before the
    // right is checked below, so disabling the action there greys the menu item too.
    connect(ActionOpenInvoice, &QAction::changed, nNaklad, [nNaklad, this] { nNaklad->setEnabled(ActionOpenInvoice->isEnabled()); });
    // On an empty menu value(0) gives null, and insertAction then appends the item.
    PMGrid->insertAction(PMGrid->actions().value(0), nNaklad);
    for (QAction *a : PMGrid->actions()) {
        if (a->objectName() == QLatin1String("NSelAll"))
            a->setText(QStringLiteral("Выделить все"));
        else if (a->objectName() == QLatin1String("NUnselAll"))
            a->setText(QStringLiteral("Снять все выделения"));
        else if (a != nNaklad)
            a->setVisible(false);
    }

    // Without a user program interface there is no policy to ask, and the action stays enabled.
    const auto up = GetUserProgramInterface();
    ActionOpenInvoice->setEnabled(!up || up->CheckPolicy(QStringLiteral("OPER:IN_INVOICES")));
    // An Exception while binding or pinning the storage becomes a hint, and the form still goes on
    // to the steps after the block. Binding comes first because the current storage is set through
    // the element it returns.
    try {
        FStorage = BindComboEditToElement(EditSklad, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
        if (GetAppIniFile()->UseOnlyCurrentStorage()) {
            FStorage->SetIDInt(GetAppIniFile()->CurrentStorage());
            EditSklad->setEnabled(false);
            LabSklad->setEnabled(false);
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии формы"));
    }
    AddGoodsGroupColumns();
    InitFrame();
}

void TCheckBadFirstCenaForm::ReadSettings()
{
    // The same list as in WriteSettings; a control added to one belongs in the other. The storage
    // and the ЖНВЛС filter are left out, so they are not carried over to the next session.
    ReadComponents(*GetAppIniFile(), {EditMinDate, EditNotNullOstat, CheckOnlyMoreThanMaxPriceReg, EditSort});
}

void TCheckBadFirstCenaForm::WriteSettings()
{
    Writecomponents(*GetAppIniFile(), {EditMinDate, EditNotNullOstat, CheckOnlyMoreThanMaxPriceReg, EditSort});
}

TCheckBadFirstCenaParams TCheckBadFirstCenaForm::Params() const
{
    TCheckBadFirstCenaParams p;
    // The typed text counts only when no storage is picked: with ID 12 the text is sent empty,
    // with ID 0 the contents of the field go along instead.
    p.StorageID = summary_ui::ElementID(FStorage);
    p.StorageText = p.StorageID ? QString() : EditSklad->text();
    p.MinDate = EditMinDate->Date();
    p.NotNullBalance = EditNotNullOstat->isChecked();
    p.LiveNeed = CheckFilterGNVLS->currentIndex();
    p.WithRegistry = CheckOnlyMoreThanMaxPriceReg->isChecked();
    p.Sort = EditSort->currentIndex();
    return p;
}

void TCheckBadFirstCenaForm::BuildQuery(TDBThread *Thread)
{
    fb::Database *db = checkDB();
    if (!db)
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    // The corrected date is written back into the field before Params reads it, so the query and
    // the user see the same start date. With the two steps swapped the thread would get the
    // uncorrected one.
    EditMinDate->SetDate(TDocReasons(db).CorrectMinDateSeeDoc(EditMinDate->Date()));
    PrepareCheckBadFirstCenaThread(Params(), *Thread, db);
}

void TCheckBadFirstCenaForm::AfterShow(TDBThread *)
{
    MemDataSet *ds = ResultDataSet();
    // The third section of these formats is for zero, so the blank there keeps zero prices and
    // percents empty. 12.5 shows with two decimals in a price column and with one in a percent
    // column.
    SetFieldsDisplayFormat(ds, QStringLiteral(",0.00;; ;"), QStringLiteral("%SUMMA%;%PRICE%"), true);
    SetFieldsDisplayFormat(ds, QStringLiteral(",0.#;; ;"), QStringLiteral("%PERCENT%"), true);
    // Flags are numbers shown as a mark: 1 gives the text of the first section and 0 a blank.
    SetFieldsDisplayFormat(ds, QStringLiteral("ЖВ;; ;"), QStringLiteral("%ISLIVENEED%"), true);
    SetFieldsDisplayFormat(ds, QStringLiteral("V;; ;"), QStringLiteral("%ISNARCOTIC%;BLOCKISENABLED"), true);
}

void TCheckBadFirstCenaForm::ActionOpenInvoiceExecute()
{
    if (!IsShown()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return;
    }
    MemDataSet *ds = ResultDataSet();
    // ID_IN_INVOICES is the document and ID the receipt row in it; both are read from the current
    // row of the grid's dataset.
    const qint64 doc = ds->FieldByName(QStringLiteral("ID_IN_INVOICES"))->AsLargeInt();
    const qint64 row = ds->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    OpenKnownDocumentForm(QStringLiteral("TInInvoiceForm"), doc, row);
}
