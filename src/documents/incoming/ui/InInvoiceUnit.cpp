/*
 * Builds and runs the incoming invoice window around one document object that holds the header,
 * rows and totals. Typing and picks go from the controls into the document; headerToControls and
 * ShowSummary copy its state back, and SetCaption calls both and decides what may be edited. The
 * FSyncing flag is up while controls are being filled, so their handlers do not take the filling
 * for user input. Documents are loaded through openDocument, which sets the reason before the
 * rows, and a save ends by closing the document and loading it again. Settings are read at the end
 * of the constructor and written in the destructor.
 */
#include "InInvoiceUnit.h"
#include "InvoiceBadSeriesMenu.h"
#include "InvoiceGridCommands.h"
#include "InInvoicePrintUnit.h"

#include "DocDialogs.h"
#include "GoodsHooks.h"

#include "AdvInfoToolBar.h"
#include "GetAdvPricesInForm.h"
#include "InvoicePricingMenu.h"
#include "InvoiceRegisterMenus.h"
#include "ComboeditClassHelper.h"
#include "p2RefElementDocReasonsUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "AppIniFile.h"
#include "DM.h"
#include "DMQueries.h"
#include "DocNumbering.h"
#include "MyDBIniFile.h"
#include "Rational.h"
#include "DataSource.h"
#include "DocFormTools.h"
#include "DocModelTools.h"
#include "FBUserProgram.h"
#include "Formatting.h"
#include "KnownForms.h"
#include "UibHelpers.h"
#include "zvConfirmUnit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"
#include "ScannerReceiver.h"
#include "KbScanerFilter.h"
#include "DeviceService.h"
#include "zvCursorUnit.h"
#include "p2RefGoodsUnit.h"
#include "DocInterfaces.h"
#include "UiPort.h"
#include <QMdiSubWindow>

#include <QAction>
#include <QSignalBlocker>
#include <QActionGroup>
#include <QMenu>
#include <QSet>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The rights keys of the incoming invoice: key, caption, description (empty: the caption).
const char *const kPolicies[][3] = {
    {"OPER:IN_INVOICES", "Приходная накладная", "Доступ к приходным накладным"},
    {"OPER:IN_INVOICES:EDIT", "Редактирование", "Доступ к редактированию приходных накладных"},
    {"OPER:IN_INVOICES:EDIT:JOIN", "Слияние накладных", "Доступ к слиянию приходных накладных"},
    {"OPER:IN_INVOICES:EDIT:OLD_DATE", "Редактирование", "Доступ к редактированию приходных накладных задним числом"},
    {"OPER:IN_INVOICES:EDIT:HEADER", "Редактирование шапки документа", "Доступ к редактированию шапки приходной накладной"},
    {"OPER:IN_INVOICES:EDIT:BODY", "Редактирование состава документа", "Доступ к редактированию состава приходной накладной"},
    {"OPER:IN_INVOICES:EDIT:BODY:NEWPRICE", "Cмена отпускных цен в других карточках по коду",
     "Доступ к прямому изменению отпускных цен в других карточках по коду без переоценки"},
    {"OPER:IN_INVOICES:EDIT:BODY:OUTJOURNAL", "Журнал продаж по данному контрагенту",
     "Доступ к кнопке \"Журнал продаж по данному контрагенту\""},
    {"OPER:IN_INVOICES:EDIT:BODY:DIVIDEINVOICE", "Дробление накладной по основанию прихода",
     "Доступ к процедуре дробления накладной по основанию прихода"},
    {"OPER:IN_INVOICES:EDIT:BODY:PRICE_IMPORTED",
     "Изменение поля \"Цена\" для накладных, сгенерированных из реестра импортируемых документов", ""},
    {"OPER:IN_INVOICES:EDIT:BODY:PRICE_FIRST_IMPORTED",
     "Изменение поля \"Цена производителя\" для накладных, сгенерированных из реестра импортируемых документов", ""},
    {"OPER:IN_INVOICES:EDIT:BODY:BARCODES", "Редактирование назначенных штрихкодов", "Доступ к редактированию штрихкодов"},
    {"OPER:IN_INVOICES:EDIT:BODY:MANUAL_MARKS_FOR_TZ", "Ручное введение марок в накладные с основанием, используемым в чеках ТЗ",
     "Ручное введение марок в накладные с основанием, используемым в чеках ТЗ"},
    {"OPER:IN_INVOICES:PRINT", "Печать", "Доступ к печати документов из накладной"},
    {"OPER:IN_INVOICES:PRINT:INVOICE", "Печать накладной", "Доступ к печати документа \"Накладная\""},
    {"OPER:IN_INVOICES:PRINT:FACTURA", "Печать счет-фактур", "Доступ к печати документа \"Счет-фактура\""},
    {"OPER:IN_INVOICES:PRINT:PROTOCOL", "Печать протокола", "Доступ к печати документа \"Протокол согласования цен\""},
    {"OPER:IN_INVOICES:PRINT:REGISTRY", "Печать реестров цен", "Доступ к печати документа \"Реестр цен\""},
    {"OPER:IN_INVOICES:PRINT:REGISTRY1", "Печать протокола согласования цен", "Доступ к печати документа \"Протокол согласования цен\""},
    {"OPER:IN_INVOICES:PRINT:SHET", "Печать счета на оплату", "Доступ к печати документа \"Счет на оплату\""},
    {"OPER:IN_INVOICES:PRINT:PRIL", "Печать приложений", "Доступ к печати документа \"Приложение\""},
    {"OPER:IN_INVOICES:PRINT:PAY_CHECK", "Печать товарных чеков", "Доступ к печати документа \"Товарный чек\""},
    {"OPER:IN_INVOICES:PRINT:PRINTPACKET", "Пакетная печать", "Доступ к пакетной печати документов из накладной"},
    {"OPER:IN_INVOICES:PRINT:PRINTPACKET:EDIT", "Редактирование наборов",
     "Доступ к редактированию наборов пакетной печати документов из накладной"},
    {"OPER:IN_INVOICES:CLONECARDS", "Меню работы с повторами серий", "Доступ к кнопке и меню работы с повторами серий"},
    {"OPER:IN_INVOICES:IMPORT", "Меню импорта приходных накладных", "Доступ к кнопке и меню импорта приходных накладных"},
};

// The grid's columns: field and title (none: the field's own caption); the lot's columns
// (series, expiry, producer, country, certificate …) follow the goods and are typed in place,
// except the names chosen from reference books, which are shown only.
const struct
{
    const char *Field, *Title;
    // Concerns the one column; SetCaption locks the grid as a whole when the document's state asks
    // for it.
    bool ReadOnly;
} kColumns[] = {
    {"RecNom", "№", false}, {"CODE_GOODS", "Код", false}, {"NAME", "Наименование", false},
    {"SERIA", nullptr, false}, {"SHELF_LIFE", nullptr, false}, {"QUANTITY_STRING", "Количество единиц", false},
    {"PLACE_CAP", "В упаковке", false}, {"QUANTITY_PLACES", "Мест", false}, {"QUANTITY_SCATTERED_STRING", "Россыпь", false},
    {"PRICE", "Цена", false}, {"NDS", "НДС", false}, {"SUMMARY", "Сумма", false}, {"SUMMARY_NDS", "Сумма НДС", false},
    {"PRICE_OUT", "Цена розн.", false}, {"NDS_OUT", "НДС розн.", false}, {"SUMMARY_OUT", "Сумма розн.", false},
    {"PERCENT", "Наценка, %", false}, {"NAME_PRODUCERS", nullptr, true}, {"NAME_COUNTRIES", nullptr, true},
    {"PRICE_FIRST", nullptr, false}, {"CERTIFICATE", nullptr, false}, {"DATE_CERTIFICATE", nullptr, false},
    {"SHELF_LIFE_CERTIFICATE", nullptr, false}, {"BarCode", nullptr, false}, {"GTIN", "GTIN", false},
    {"BALANCE_STRING", "Остаток", false}, {"GOODS_GROUPS_CODE", "Группы", false},
};

// The section of the workstation's settings this window keeps.
const QString kSection = QStringLiteral("TInInvoiceForm");

// The totals line under the grid: a caption, then its one or two values.
const struct
{
    const char *Caption;
    // These are object names and also the keys of FTotals. ShowSummary looks the labels up by the
    // same strings without a null test, so a name changed here must be changed there. A null
    // second entry means the group has one value.
    const char *Labels[2];
} kTotalGroups[] = {
    {"Сумма / За товар:", {"LabSumma", "LabSummaTov"}},
    {"Сумма прод. / За товар:", {"LabSummaOut", "LabSummaTovOut"}},
    {"В т.ч.НДС:", {"LabSummaNDS", nullptr}},
    {"Ед. / Мест:", {"LabSummaKol", "LabSummaUpa"}},
    {"Наценка:", {"LabSummaNacen", "LabSummaNacenPerc"}},
};
// Kept apart from the sums because these labels show "0" instead of a blank when there is nothing
// to count.
const char *const kMarkLabels[] = {"LabCntMarking", "LabCntMarks", "LabCNTMarkingRows"};

} // namespace

// The order of the parts matters: the document comes first because the builders and lambdas use
// it, then the bar, header, grid, menus and totals, then the document's callbacks, and then the
// stored settings, which need the menu items. SetCaption runs near the end since it touches nearly
// all of these controls.
TInInvoiceForm::TInInvoiceForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("InInvoiceForm"));
    // Closing the window deletes it, and the destructor is where its settings are written.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Приходная накладная"));
    FDoc = std::make_unique<InInvoiceDocument>(::DM(), this);
    // The right to edit the rows is read once here, so a change of rights reaches windows created
    // afterwards.
    FDoc->CanEditInvoiceBody = UserProgram()->CheckPolicy(QStringLiteral("OPER:IN_INVOICES:EDIT:BODY"));

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBarMain"));
    docform::AddNewSaveActions(bar, ActionNew, ActionSave);
    connect(ActionNew, &QAction::triggered, this, [this] { newInvoice(); });
    connect(ActionSave, &QAction::triggered, this, [this] { actionSave(); });
    ActionCheckQNT = bar->addAction(QStringLiteral("Сверка"));
    ActionCheckQNT->setObjectName(QStringLiteral("ActionCheckQNT"));
    ActionCheckQNT->setCheckable(true);
    // Register is created further down, hence the null test. When it refuses the switch, the tick
    // is put back with signals blocked; otherwise putting it back would run this handler again.
    connect(ActionCheckQNT, &QAction::toggled, this, [this](bool on) {
        if (Register && !Register->CheckQNTToggled(on)) {
            const QSignalBlocker block(ActionCheckQNT);
            ActionCheckQNT->setChecked(!on);
            return;
        }
        FDoc->CheckMode = on;
        SetCaption();
    });
    BtnAutoPeresOstat = new QToolButton(bar);
    BtnAutoPeresOstat->setObjectName(QStringLiteral("BtnAutoPeresOstat"));
    BtnAutoPeresOstat->setText(QStringLiteral("Σ"));
    BtnAutoPeresOstat->setCheckable(true);
    BtnAutoPeresOstat->setChecked(true);
    BtnAutoPeresOstat->setToolTip(QStringLiteral("Включить/выключить автоматический \r\nпересчет сумм в накладной. \r\nЭто дает возможность избежать замедления при работе с \r\nбольшими документами."));
    connect(BtnAutoPeresOstat, &QToolButton::toggled, this, [this](bool on) { SetAutoShowSumma(on); });
    bar->addWidget(BtnAutoPeresOstat);
    // The totals and balances recomputed on demand (also while the automatic run is off).
    auto *refresh = bar->addAction(QStringLiteral("Пересчет"));
    refresh->setObjectName(QStringLiteral("SpButtonRefrOstat"));
    refresh->setToolTip(QStringLiteral("Пересчитать остатки и суммы"));
    connect(refresh, &QAction::triggered, this, [this] {
        if (!FDoc->IsOpened())
            return;
        // Two methods share this name: the document's recomputes the totals, the window's copies
        // them into the labels. Both are needed, in this order.
        FDoc->ShowSummary();
        ShowSummary();
    });
    auto *btnClose = new QToolButton(bar);
    btnClose->setObjectName(QStringLiteral("BtnClose"));
    btnClose->setText(QStringLiteral("Закрыть"));
    connect(btnClose, &QToolButton::clicked, this, [this] {
        // CloseInvoice(false) can refuse, and then the document stays open and the window is left
        // as it is.
        if (FDoc->CloseInvoice(false))
            SetCaption();
    });
    bar->addWidget(btnClose);
    auto *spOpen = bar->addAction(QStringLiteral("Открыть"));
    spOpen->setObjectName(QStringLiteral("SpButtonOpen"));
    connect(spOpen, &QAction::triggered, this, [this] { SpButtonOpenClick(); });
    auto *spCancel = bar->addAction(QStringLiteral("Отменить"));
    spCancel->setObjectName(QStringLiteral("SpButtonCancel"));
    connect(spCancel, &QAction::triggered, this, [this] { SpButtonCancelClick(); });
    auto *checkNumber = bar->addAction(QStringLiteral("?x"));
    checkNumber->setObjectName(QStringLiteral("BtnCheckNumber"));
    checkNumber->setToolTip(QStringLiteral("Проверить номер документа поставщика"));
    connect(checkNumber, &QAction::triggered, this, [this] { BtnCheckNumberClick(); });
    auto *contract = bar->addAction(QStringLiteral("Договор..."));
    contract->setObjectName(QStringLiteral("BtnContracts"));
    connect(contract, &QAction::triggered, this, [this] { EditContractsButtonClick(); });
    auto *barcodes = bar->addAction(QStringLiteral("Сохранить штрихкод(ы) в реестре штрихкодов"));
    barcodes->setObjectName(QStringLiteral("NSaveBarcodeInReestr"));
    connect(barcodes, &QAction::triggered, this, [this] {
        try {
            const auto counts = FDoc->SaveBarcodesInReestr(2);
            CreateHint(InInvoiceDocument::BarcodeCountsText(counts), QString(), -1, mtCustom);
        } catch (const Exception &e) {
            CreateHintE(e.message());
        }
    });
    buildRowSources(bar);
    buildDerivedDocs(bar);
    Pricing = new TInvoicePricingMenu(this, bar, false, [this] { return FDoc->Pricing(); }, [this] { return FDoc->IsOpened(); });
    Pricing->ShowTotals = [this] { ShowSummary(); };
    TInvoiceRegisterHost reg = InvoiceRegisterHostOf(TInvoiceProfile::Incoming, FDoc.get(), [this] { ShowSummary(); });
    // The callbacks read the window's state at each call, so the register menus hold no copy that
    // could go stale.
    reg.CheckMode = [this] { return ActionCheckQNT->isChecked(); };
    // The reason edit is made after the tool bar, so this lambda allows for its being null.
    reg.ReasonText = [this] { return EditDocReason ? EditDocReason->text() : QString(); };
    reg.SelectedRows = [this] { return FDoc->SelectedRows; };
    Register = new TInvoiceRegisterMenus(this, bar, reg);
    layout->addWidget(bar);

    auto *header = new QGridLayout;
    // Each field takes two grid columns, the caption at col * 2 and the edit at col * 2 + 1:
    // column 1 lands in grid columns 2 and 3. Edits made here start read-only, and the number and
    // date are opened for typing just below.
    auto edit = [&](QLineEdit *&e, const char *name, const char *caption, int row, int col) {
        e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        auto *l = new QLabel(QString::fromUtf8(caption), this);
        header->addWidget(l, row, col * 2);
        header->addWidget(e, row, col * 2 + 1);
    };
    edit(EditNumberDoc, "EditNumberDoc", "№: ", 0, 0);
    EditNumberDoc->setReadOnly(false);
    {
        // The number button: the register of incoming invoices for the storage and date.
        auto *pick = EditNumberDoc->addAction(QIcon(), QLineEdit::TrailingPosition);
        pick->setObjectName(QStringLiteral("EditNumberDocButton"));
        pick->setText(QStringLiteral("..."));
        connect(pick, &QAction::triggered, this, [this] {
            const qint64 id = SelectDoc(dtInInvoice, FDoc->ActiveID(), FDoc->DateDoc, FDoc->IDStorage);
            // A zero id means nothing was picked. The current document has to agree to close
            // before the picked one is loaded.
            if (id && FDoc->CloseInvoice(false))
                openDocument(id, 0);
        });
    }
    edit(EditDateDoc, "EditDateDoc", "Дата:", 0, 1);
    EditDateDoc->setReadOnly(false);
    connect(EditDateDoc, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (FSyncing || !FDoc->IsOpened())
            return;
        DateTime value = 0;
        // A date still being typed leaves the document as it was.
        if (!text.trimmed().isEmpty() && !TryStrToDate(text.trimmed(), value))
            return;
        // Emptied text arrives here as 0, which stands for no date.
        FDoc->DateDocChanged(value);
        // Just the due date and the shipping date are shown again. A full headerToControls would
        // also rewrite the date edit and disturb the typing that is still going on in it.
        FSyncing = true;
        setEditText(SROKEdit, FDoc->PayDeadline != 0 ? DateToStr(FDoc->PayDeadline) : QString());
        setEditText(EditDateShipping, FDoc->DateShipping != 0 ? DateToStr(FDoc->DateShipping) : QString());
        FSyncing = false;
    });
    connect(EditNumberDoc, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!FSyncing && FDoc->IsOpened())
            FDoc->NumberDocChanged(text);
    });
    auto *btnAddDay = new QToolButton(this);
    btnAddDay->setObjectName(QStringLiteral("BtnAddDAy"));
    btnAddDay->setText(QStringLiteral("+1"));
    connect(btnAddDay, &QToolButton::clicked, this, [this] {
        if (FDoc->IsOpened()) {
            // A DateTime counts days, so adding 1 gives the next day. The change does not come
            // from typing, so the header and caption are refreshed explicitly.
            FDoc->DateDocChanged(FDoc->DateDoc + 1);
            headerToControls();
            SetCaption();
        }
    });
    header->addWidget(btnAddDay, 0, 4);
    // Reference fields: a bound combo edit each; a pick by the user reaches the document.
    auto ref = [&](TzvComboEdit *&e, TzvRefElement *&el, const char *name, const char *caption, int row, int col,
                   bool orgs, const char *filter, std::function<void()> picked) {
        // The edit and its reference element are returned through the reference parameters. The
        // flag orgs picks the book, organisations or document reasons, and the filter name narrows
        // what can be chosen from it.
        e = new TzvComboEdit(this);
        e->setObjectName(QLatin1String(name));
        header->addWidget(new QLabel(QString::fromUtf8(caption), this), row, col * 2);
        header->addWidget(e, row, col * 2 + 1);
        el = orgs ? BindComboEditToElement(e, RefElementClass<tp2RefElementOrgs>(), QLatin1String(filter))
                  : BindComboEditToElement(e, RefElementClass<tp2RefElementDocReasons>(), QLatin1String(filter));
        // headerToControls fills the elements with FSyncing up, so showing a loaded document does
        // not mark it as changed.
        el->SetOnSetID([this, e, picked](QObject *) {
            // With no document open only the storage may be picked: it is the storage of the
            // next new document.
            if (!FSyncing && (FDoc->IsOpened() || e == EditStorage))
                picked();
        });
    };
    ref(EditOrg, FOrg, "EditOrg", "От Кого: ", 1, 0, true, "FilterIsInOrgsOrStorage", [this] {
        FDoc->IDOrg = FOrg->IDInt();
        FDoc->NameOrg = FOrg->GetNameValue();
        // A new document takes the supplier's manager and, when no due date is set yet, the
        // supplier's payment term: a due date typed or imported stays.
        const int days = FDoc->SupplierChosen(FDoc->IDOrg);
        // A negative number of days means there is no term to apply. With a document dated 10
        // March and a term of 14 days the due date becomes 24 March; a term of 0 makes it the base
        // date itself.
        if (days >= 0 && FDoc->PayDeadline == 0)
            FDoc->PayDeadline = srokBase() + days;
        // The filter is built from the document's supplier, so it has to follow the assignment of
        // IDOrg above.
        consignorFilter();
        FDoc->SetDocIsChanged(true);
        FDoc->SetRecordF(true);
        headerToControls();
    });
    ref(EditStorage, FStorage, "EditStorage", "Кому: ", 1, 1, true, "FilterIsStorage", [this] {
        FDoc->IDStorage = FStorage->IDInt();
        FDoc->StorageChanged();
        // With no document open the pick just sets the storage for the next one, so there is
        // nothing to mark as changed.
        if (FDoc->IsOpened())
            FDoc->SetDocIsChanged(true);
    });
    ref(EditDocReason, FReason, "EditDocReason", "Основание: ", 2, 0, false, "FilterIsInDocReason", [this] {
        // Goes through the window's method because the additional fields depend on the reason and
        // must be rebuilt with it.
        SetIDDocReason(FReason->IDInt());
        FDoc->SetDocIsChanged(true);
    });
    ref(EditManager, FManager, "EditManager", "Менеджер/торг.агент: ", 4, 0, true, "FilterIsAgent", [this] {
        FDoc->IDManager = FManager->IDInt();
        FDoc->SetDocIsChanged(true);
    });
    ref(EditConsignor, FConsignor, "EditConsignor", "Отправитель: ", 4, 1, true, "FilterIsConsign", [this] {
        FDoc->IDConsignor = FConsignor->IDInt();
        FDoc->ConsignorChosen(FDoc->IDConsignor);
        FDoc->SetDocIsChanged(true);
        headerToControls();
    });
    ref(EditFinance, FFinance, "EditFinance", "Источник финанс.: ", 5, 0, true, "FilterIsSourceFinance", [this] {
        FDoc->IDFinance = FFinance->IDInt();
        FDoc->SetDocIsChanged(true);
    });
    CheckAutoParent = new QCheckBox(QStringLiteral("Авто"), this);
    CheckAutoParent->setObjectName(QStringLiteral("CheckAutoParent"));
    header->addWidget(CheckAutoParent, 4, 4);
    // The tick changes which consignors are offered; the consignor already chosen stays.
    connect(CheckAutoParent, &QCheckBox::toggled, this, [this] { consignorFilter(); });
    CheckShipping = new QCheckBox(QStringLiteral("Отгрузка: "), this);
    CheckShipping->setObjectName(QStringLiteral("CheckShipping"));
    header->addWidget(CheckShipping, 2, 2);
    // "Статус отгрузки": cleared, no shipping date; ticked, the document date when none is set
    // (the future balances follow it).
    connect(CheckShipping, &QCheckBox::clicked, this, [this](bool on) {
        // The signal used is clicked, which setChecked does not emit, so headerToControls can set
        // the box without altering the shipping date.
        FDoc->SetInvoiceDateShipping(on ? (FDoc->DateShipping != 0 ? FDoc->DateShipping : FDoc->DateDoc) : 0);
        headerToControls();
        afterRowsChanged();
    });
    LabContracts = new QLabel(this);
    LabContracts->setObjectName(QStringLiteral("EditContracts"));
    header->addWidget(new QLabel(QStringLiteral("Договор:"), this), 3, 0);
    header->addWidget(LabContracts, 3, 1);
    LabUserName = new QLabel(this);
    LabUserName->setObjectName(QStringLiteral("LabUserName"));
    header->addWidget(LabUserName, 3, 3);
    LabWaybillInfoNum = new QLabel(QStringLiteral("-"), this);
    LabWaybillInfoNum->setObjectName(QStringLiteral("LabWaybillInfoNum"));
    LabWayBillInfoDT = new QLabel(QStringLiteral("-"), this);
    LabWayBillInfoDT->setObjectName(QStringLiteral("LabWayBillInfoDT"));
    header->addWidget(LabWaybillInfoNum, 3, 4);
    header->addWidget(LabWayBillInfoDT, 3, 5);
    // The remaining header edits share this grid, and the lists made there are what
    // headerToControls walks later.
    bindHeaderEdits(header);
    layout->addLayout(header);

    // The header bar of the additional fields.
    FAdvBar = docform::AddAdvBar(this, layout, QStringLiteral("ControlBarAdv"), FDoc->PutAdvInfoValue);

    FSource = new DataSource(this, &FDoc->TaThis);
    FGrid = new TzvDBGrid(this);
    FGrid->setObjectName(QStringLiteral("Grid"));
    // Codes are scanned into the grid: a scanner left unset is announced there.
    WatchScanLikeInput(FGrid, [] { return ::DM() && ::DM()->Devices().ScannerNotSet(); });
    for (const auto &c : kColumns) {
        TzvColumn *col = FGrid->Columns().Add();
        col->SetFieldName(QLatin1String(c.Field));
        col->SetTitleCaption(c.Title ? QString::fromUtf8(c.Title) : doctools::RowCaption(QLatin1String(c.Field)));
        col->SetReadOnly(c.ReadOnly);
    }
    // One column per goods-group category after the groups column, at its width.
    for (int i = 0; i < FGrid->Columns().Count(); ++i) {
        if (FGrid->Columns()[i]->FieldName() != QLatin1String("GOODS_GROUPS_CODE"))
            continue;
        int at = i;
        // Add appends a column at the end and Move brings it to its place. With the groups column
        // at index 26, the first category lands at 27 and the second at 28, in the order of the
        // list.
        for (qint64 cat : FDoc->GoodsGroupCategories) {
            TzvColumn *col = FGrid->Columns().Add();
            col->SetFieldName(QStringLiteral("goods_groups_") + QString::number(cat));
            // A category with no name in the table still gets its column, titled with the common
            // part alone.
            const Variant name = uib::UIBQueryValueDB(QStringLiteral("select name from goods_groups_cat where id = :id"), {cat}, FDoc->DB());
            col->SetTitleCaption(QStringLiteral("Группы|") + (name.isNullOrEmpty() ? QString() : name.toString()));
            col->SetWidth(FGrid->Columns()[i]->Width());
            FGrid->Columns().Move(FGrid->Columns().Count() - 1, ++at);
        }
        // The loop has to stop here: the column list has just grown, and the one column it was
        // looking for is done.
        break;
    }
    FGrid->SetDataSource(FSource);
    layout->addWidget(FGrid, 1);
    // The row menu is built first because the derived item and the bad series menu are added to
    // it, and because the stored ticks are put into its items further down.
    buildRowMenu();
    buildDerivedMenu();
    {
        TInvoiceBadSeriesHost bs =
            InvoiceBadSeriesHostOf(TInvoiceProfile::Incoming, FDoc.get(), [this] { return EditDocReason->text(); });
        bs.TypesChanged = [this](const QSet<int> &types) {
            FCommands->BadSeriesTypes = types;
            FCommands->ApplyRowsFilter();
        };
        bs.Scanned = [this](const QString &code) {
            // The scanned code is handed on as a copy, so whatever the handler does to it stays
            // here.
            QString c = code;
            ScannerEvent(c);
        };
        BadSeries = new TInvoiceBadSeriesMenu(this, bar, PopupMenuNaklForm, bs);
    }

    auto *totals = new QHBoxLayout;
    for (const auto &group : kTotalGroups) {
        // The panel is placed just before the markup group, which is recognised by its first
        // label's name.
        if (qstrcmp(group.Labels[0], "LabSummaNacen") == 0) {
            PanelDivInvoice = docform::AddDivInvoicePanel(this, totals);
            totals->addSpacing(12);
        }
        totals->addWidget(new QLabel(QString::fromUtf8(group.Caption), this));
        for (const char *name : group.Labels) {
            if (!name)
                continue;
            auto *l = new QLabel(this);
            l->setObjectName(QLatin1String(name));
            QFont bold = l->font();
            bold.setBold(true);
            l->setFont(bold);
            // ShowSummary finds the label again through this map, so the key must equal the name
            // used there.
            FTotals[QLatin1String(name)] = l;
            totals->addWidget(l);
        }
        totals->addSpacing(12);
    }
    // The marking counters: marked units, marks and marked rows.
    totals->addWidget(new QLabel(QStringLiteral("    Маркировка:    "), this));
    for (const char *name : kMarkLabels) {
        auto *l = new QLabel(QStringLiteral("0"), this);
        l->setObjectName(QLatin1String(name));
        FTotals[QLatin1String(name)] = l;
        totals->addWidget(l);
    }
    layout->addLayout(totals);

    FDoc->BeforeSave = [this] {
        // The additional fields' editors hold the values to store.
        FDoc->AdvInfoValues.clear();
        // The field's id is the tail of the tool bar's object name: "advToolbar__AdvInfo__15"
        // gives 15. Bars with another name are passed over. The values were cleared first, so a
        // field without an editor on the bar leaves no old value behind.
        for (auto *bar : FAdvBar->findChildren<QToolBar *>()) {
            const QString prefix = QStringLiteral("advToolbar__AdvInfo__");
            if (!bar->objectName().startsWith(prefix))
                continue;
            const qint64 id = bar->objectName().mid(prefix.size()).toLongLong();
            Variant value;
            GetAdvInfoValue(FAdvBar, id, value);
            FDoc->AdvInfoValues[id] = value;
        }
    };
    // The state of the document is shown by the colour of the user name label; no text changes
    // here.
    FDoc->OnChanged = [this] { docform::ShowChangedColour(LabUserName, FDoc->IsOpened(), FDoc->DocIsChanged()); };
    FDoc->OnTotals = [this] { ShowSummary(); };
    FDoc->OnShowAgain = [this] { SetCaption(); };
    if (!UserProgram()->CheckPolicy(QStringLiteral("OPER:IN_INVOICES"))) {
        // The window is still built, but SetID and Open return at once and SetCaption keeps the
        // new document action disabled.
        FCanOpen = false;
        CreateHintW(QStringLiteral("Запрещена операция для данной группы пользователей"));
    }
    // The workstation's choices: the default reason and manager, the header bar layout.
    TAppIniFile *ini = GetAppIniFile();
    // A blank or unreadable stored value becomes 0, meaning no reason. The setting can turn the
    // default off altogether.
    if (!DMIni()->InInvoicesNoDefaultDocReason())
        FDoc->IDDocReason = StrToInt64Def(ini->ReadString(kSection, QStringLiteral("LastOsnov"), QString()).trimmed(), 0);
    if (DMIni()->AutoManagers()) {
        try {
            // The manager is kept for each user separately under a key ending in the user's id, so
            // people sharing a workstation do not take over each other's choice. A failure here
            // leaves the manager as it was.
            FDoc->IDManager = StrToInt64Def(
                ini->ReadString(kSection, QStringLiteral("LastManager_") + QString::number(CurrentUserID()), QString()).trimmed(), 0);
        } catch (const Exception &) {
        }
    }
    NInsProducer->setChecked(ini->ReadBool(kSection, QStringLiteral("CheckInsProducer"), false));
    NInsSertif->setChecked(ini->ReadBool(kSection, QStringLiteral("CheckInsSertif"), false));
    NInsAnalize->setChecked(ini->ReadBool(kSection, QStringLiteral("CheckInsAnalize"), false));
    NDefaultStopPR->setChecked(ini->ReadBool(kSection, QStringLiteral("NDefaultStopPR"), false));
    // The fallback is the item's present state and not a fixed value, so the row menu decides the
    // default.
    NAutoFields->setChecked(ini->ReadBool(kSection, QStringLiteral("AutoFields"), NAutoFields->isChecked()));
    setSortedIndex(ini->ReadInteger(kSection, QStringLiteral("SORTEDINDEX"), 0));
    // A storage the document already has wins over the workstation's current one. StorageChanged
    // runs in both cases.
    if (!FDoc->IDStorage)
        FDoc->IDStorage = ini->CurrentStorage();
    FDoc->StorageChanged();
    try {
        // The destructor saves the layout under the same "_0" suffix; the two have to match for
        // the layout to come back.
        RestoreControlBar(FAdvBar, true, {}, QStringLiteral("_0"));
    } catch (const Exception &) {
        CreateHintW(QStringLiteral("Некритическая ошибка при восстановлении панелей"));
    }
    // Needs the default reason read above, since the reason decides which fields are built.
    RefreshAdvInfo();
    SetCaption();
    // The printing looks up the tool bar and the rows' menu by object name, so both have to exist
    // by now.
    InstallInInvoicePrinting(this);
    AdjustFormStyleToInterface(this);
}

TInInvoiceForm::~TInInvoiceForm()
{
    // The document is closed further down while the labels are being torn down with the window;
    // without these callbacks it can no longer ask the window to redraw.
    FDoc->OnTotals = nullptr;
    FDoc->OnShowAgain = nullptr;
    try {
        TAppIniFile *ini = GetAppIniFile();
        // Keys here must equal those read in the constructor. Settings, panel layout and the
        // closing of the document have separate try blocks, so a failure in one does not keep the
        // others from running.
        ini->WriteBool(kSection, QStringLiteral("CheckInsProducer"), NInsProducer->isChecked());
        ini->WriteBool(kSection, QStringLiteral("CheckInsSertif"), NInsSertif->isChecked());
        ini->WriteBool(kSection, QStringLiteral("CheckInsAnalize"), NInsAnalize->isChecked());
        ini->WriteBool(kSection, QStringLiteral("NDefaultStopPR"), NDefaultStopPR->isChecked());
        ini->WriteBool(kSection, QStringLiteral("AutoFields"), NAutoFields->isChecked());
        ini->WriteInteger(kSection, QStringLiteral("SORTEDINDEX"), FDoc->SortedIndex());
    } catch (const Exception &) {
    }
    try {
        SaveControlBar(FAdvBar, QStringLiteral("_0"));
    } catch (const Exception &) {
        CreateHintW(QStringLiteral("Некритическая ошибка при сохранении панелей"));
    }
    try {
        // An exception must not leave a destructor, so whatever the closing throws ends here.
        FDoc->CloseInvoice(true);
    } catch (...) {
    }
    // The hooks are dropped before the members are destroyed, so the table cannot call into a
    // window that is going away.
    FDoc->TaThis.BeforeInsert = nullptr;
    FDoc->TaThis.AfterScroll = nullptr;
}

// Creates the remaining header edits, pairs them with document members and connects the typing. A
// null caption adds no label, for edits that stand beside an existing box or need no title.
void TInInvoiceForm::bindHeaderEdits(QGridLayout *header)
{
    auto add = [&](QLineEdit *&e, const char *name, const char *caption, int row, int col) {
        e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        if (caption)
            header->addWidget(new QLabel(QString::fromUtf8(caption), this), row, col * 2);
        header->addWidget(e, row, col * 2 + 1);
    };
    add(EditDateShipping, "EditDateShipping", nullptr, 2, 1);
    add(EditOrgAdv, "EditOrgAdv", nullptr, 6, 0);
    add(EditStorageAdv, "EditStorageAdv", nullptr, 6, 1);
    add(EditDocReasonAdv, "EditDocReasonAdv", nullptr, 6, 2);
    add(EditNumberDocOrg, "EditNumberDocOrg", "№ пост.: ", 7, 0);
    add(EditDatePost, "EditDatePost", "Дата накл. пост-ка: ", 7, 1);
    add(EditInfoPreq, "EditInfoPreq", "Заявка: ", 7, 2);
    add(EditNumberFactOrg, "EditNumberFactOrg", " Cч.факт пост.: ", 8, 0);
    add(EditDateFacturaPost, "EditDateFacturaPost", " сч.ф. :", 8, 1);
    add(SROKEdit, "SROKEdit", "Срок оплаты: ", 9, 0);
    add(editSrokDays, "editSrokDays", nullptr, 9, 1);

    // Each pair serves both directions: typing writes the member, and headerToControls shows it. A
    // further plain field needs an edit and a pair here, and its enabling in SetCaption.
    FTextEdits = {{EditNumberDocOrg, &InInvoiceDocument::NumberDocOrgs}, {EditNumberFactOrg, &InInvoiceDocument::NumberFactOrgs},
                  {EditInfoPreq, &InInvoiceDocument::InfoPreq},          {EditOrgAdv, &InInvoiceDocument::InfoOrg},
                  {EditStorageAdv, &InInvoiceDocument::InfoStorage},      {EditDocReasonAdv, &InInvoiceDocument::InfoReason}};
    // Dates are kept apart because the text has to be parsed, and 0 is shown as an empty edit.
    FDateEdits = {{EditDatePost, &InInvoiceDocument::DateDocOrgs}, {EditDateFacturaPost, &InInvoiceDocument::DateFactOrgs},
                  {SROKEdit, &InInvoiceDocument::PayDeadline},     {EditDateShipping, &InInvoiceDocument::DateShipping}};
    // The capture names its own copy of member, since C++17 does not let a lambda capture a
    // structured binding directly.
    for (const auto &[edit, member] : FTextEdits)
        connect(edit, &QLineEdit::textEdited, this, [this, member = member](const QString &text) {
            if (FSyncing || !FDoc->IsOpened())
                return;
            (*FDoc).*member = text;
            FDoc->SetDocIsChanged(true);
        });
    for (const auto &[edit, member] : FDateEdits)
        connect(edit, &QLineEdit::textEdited, this,
                [this, edit = edit, member = member](const QString &text) { dateEdited(edit, member, text); });
    connect(editSrokDays, &QLineEdit::textEdited, this, [this](const QString &text) { srokDaysEdited(text); });
}

// The day from which the payment term is counted: the document date, or today while there is none.
// Both conversions, days to date and date to days, use it, so the two edits agree.
DateTime TInInvoiceForm::srokBase() const
{
    return FDoc->DateDoc != 0 ? FDoc->DateDoc : FDoc->Today();
}

// Equal text is left alone because QLineEdit::setText moves the cursor to the end and drops the
// selection, even when the text stays the same.
void TInInvoiceForm::setEditText(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text)
        edit->setText(text);
}

// Handles typing in any of the paired date edits. Empty text clears the member to 0, text that is
// not yet a date changes nothing, and the shipping date takes its own path through the document's
// setter.
void TInInvoiceForm::dateEdited(QLineEdit *, DateTime InInvoiceDocument::*member, const QString &text)
{
    if (FSyncing || !FDoc->IsOpened())
        return;
    DateTime value = 0;
    // A date still being typed leaves the document as it was.
    if (!text.trimmed().isEmpty() && !TryStrToDate(text.trimmed(), value))
        return;
    if (member == &InInvoiceDocument::DateShipping) {
        FDoc->SetInvoiceDateShipping(value);
        // The tick follows the flag the document holds after the setter, not the typed text.
        CheckShipping->setChecked(FDoc->CheckShipping);
        return;
    }
    (*FDoc).*member = value;
    // The term in days follows the due date.
    const DateTime due = FDoc->PayDeadline;
    // Done after a change of any of these dates. With a base of 10 March and a due date of 24
    // March the edit shows 14; without a due date it is empty.
    if (due == 0)
        setEditText(editSrokDays, QString());
    else
        setEditText(editSrokDays, QString::number(qRound(due - srokBase())));
    FDoc->SetDocIsChanged(true);
    // With automatic totals switched off the document does not recompute, and the labels are
    // redrawn from the totals it already has.
    if (FDoc->AutoShowSumma())
        FDoc->ShowSummary();
    ShowSummary();
}

// The reverse of dateEdited: a typed number of days sets the due date. Empty text removes it, and
// text that is not a whole number, such as a lone minus sign, is ignored.
void TInInvoiceForm::srokDaysEdited(const QString &text)
{
    if (FSyncing || !FDoc->IsOpened())
        return;
    const QString t = text.trimmed();
    DateTime due = FDoc->PayDeadline;
    if (t.isEmpty()) {
        due = 0;
    } else {
        bool ok = false;
        const int days = t.toInt(&ok);
        if (!ok)
            return;
        // The date moves only when the rounded term really differs. With base 45000 and due
        // 45014.25, typing 14 keeps the date with its fraction, while typing 30 gives 45030.
        if (due == 0 || qRound(due - srokBase()) != days)
            due = srokBase() + days;
    }
    // Nothing new was entered, so the document is not marked as changed.
    if (due == FDoc->PayDeadline)
        return;
    FDoc->PayDeadline = due;
    // The days edit itself is not rewritten, as the user is typing in it.
    setEditText(SROKEdit, due != 0 ? DateToStr(due) : QString());
    FDoc->SetDocIsChanged(true);
    if (FDoc->AutoShowSumma())
        FDoc->ShowSummary();
    ShowSummary();
}

// Copies the whole header from the document to the controls. It can be called at any time, with or
// without an open document, and does not mark the document as changed.
void TInInvoiceForm::headerToControls()
{
    // These two are set outside FSyncing; their handlers listen to textEdited, which setText does
    // not emit.
    EditNumberDoc->setText(FDoc->NumberDoc);
    EditDateDoc->setText(FDoc->DateDoc != 0 ? DateToStr(FDoc->DateDoc) : QString());
    FSyncing = true;
    const std::pair<TzvRefElement *, qint64> refs[] = {{FOrg, FDoc->IDOrg},           {FStorage, FDoc->IDStorage},
                                                      {FReason, FDoc->IDDocReason},  {FManager, FDoc->IDManager},
                                                      {FConsignor, FDoc->IDConsignor}, {FFinance, FDoc->IDFinance}};
    // An element that already has the right id is not set again; the texts of all six edits are
    // refreshed afterwards either way.
    for (const auto &[el, id] : refs)
        if (el->IDInt() != id)
            el->SetIDInt(id);
    for (TzvComboEdit *e : {EditOrg, EditStorage, EditDocReason, EditManager, EditConsignor, EditFinance})
        RefreshComboEditText(e);
    FSyncing = false;
    // The supplier filter is asked from the document each time, because it can depend on the
    // header just loaded.
    FOrg->SetDefaultSelectFilterAction(FDoc->SupplierFilterName());
    consignorFilter();
    CheckShipping->setChecked(FDoc->CheckShipping);
    FSyncing = true;
    for (const auto &[edit, member] : FTextEdits)
        setEditText(edit, (*FDoc).*member);
    for (const auto &[edit, member] : FDateEdits)
        setEditText(edit, (*FDoc).*member != 0 ? DateToStr((*FDoc).*member) : QString());
    setEditText(editSrokDays, FDoc->PayDeadline != 0 ? QString::number(qRound(FDoc->PayDeadline - srokBase())) : QString());
    FSyncing = false;
    LabContracts->setText(FDoc->ContractText);
    LabUserName->setText(FDoc->LabUserName);
}

// Limits the consignor's choice by the supplier while "Авто" is ticked. An empty string is set
// when the box is clear or no supplier is chosen, which replaces any earlier limit.
void TInInvoiceForm::consignorFilter()
{
    FConsignor->SetFilterStringLine(2, CheckAutoParent->isChecked() && FDoc->IDOrg ? QString::number(FDoc->IDOrg) : QString());
}

// The one place that brings the window in line with the document: title, header, enabled controls,
// columns and totals. Call it after a document is opened, closed or created; without it the
// controls would still follow the previous state.
void TInInvoiceForm::SetCaption()
{
    const InInvoiceCaptionState s = FDoc->SetCaption();
    setWindowTitle(s.Caption);
    headerToControls();
    const bool open = s.DocumentOpen;
    // Number and date stay usable with no document open, because SpButtonOpenClick searches for a
    // document by them. In an open document the header's own lock decides.
    for (QWidget *w : {static_cast<QWidget *>(EditDateDoc), static_cast<QWidget *>(EditNumberDoc)})
        w->setEnabled(!open || s.HeaderEnabled);
    for (QWidget *w : {static_cast<QWidget *>(EditManager), static_cast<QWidget *>(EditConsignor),
                       static_cast<QWidget *>(EditFinance)})
        w->setEnabled(open && s.HeaderEnabled);
    for (QLineEdit *e : {EditNumberDocOrg, EditNumberFactOrg, EditInfoPreq, EditDatePost, EditDateFacturaPost, SROKEdit,
                         editSrokDays, EditDateShipping})
        e->setEnabled(open && s.HeaderEnabled);
    // These free texts need just an open document, so they remain editable when the rest of the
    // header is locked.
    for (QLineEdit *e : {EditOrgAdv, EditStorageAdv, EditDocReasonAdv})
        e->setEnabled(open);
    EditOrg->setEnabled(open && s.ReasonOrgEnabled);
    EditDocReason->setEnabled(open && s.ReasonOrgEnabled);
    // The storage has a flag of its own, since it may also be picked with no document open.
    EditStorage->setEnabled(s.StorageEnabled);
    CheckShipping->setEnabled(open);
    FGrid->SetReadOnly(s.GridReadOnly);
    ActionNew->setEnabled(FCanOpen);
    ActionCheckQNT->setEnabled(open);
    // The register menus are told of the state here and are not asked for it, so each path that
    // opens or closes a document has to end in SetCaption.
    Register->DocumentOpened(open);
    for (QWidget *w : {static_cast<QWidget *>(Pricing->NacenkaButton), static_cast<QWidget *>(Pricing->NacenkaZakupButton),
                       static_cast<QWidget *>(Pricing->SpButtonSetReestrCens)})
        w->setEnabled(open && s.BodyEnabled);
    ActionSave->setEnabled(open && s.SaveEnabled);
    LabWaybillInfoNum->setText(s.LabWaybillInfoNum);
    LabWayBillInfoDT->setText(s.LabWayBillInfoDT);
    if (FCanOpen)
        ActionNew->setEnabled(true);
    checkColumn();
    FCommands->RowsOpened();
    ShowSummary();
}

// Shows or hides the counted quantity. The column is created the first time check mode is on and
// afterwards just switched in visibility, so a width or place it was given is not lost.
void TInInvoiceForm::checkColumn()
{
    TzvDBGridColumns &cols = FGrid->Columns();
    int check = -1, quantity = -1;
    for (int i = 0; i < cols.Count(); ++i) {
        if (cols[i]->FieldName() == QLatin1String("QUANTITY_CHECK_STRING"))
            check = i;
        else if (cols[i]->FieldName() == QLatin1String("QUANTITY_STRING"))
            quantity = i;
    }
    const bool on = ActionCheckQNT->isChecked();
    if (check < 0) {
        if (!on)
            return;
        TzvColumn *c = cols.Add();
        c->SetFieldName(QStringLiteral("QUANTITY_CHECK_STRING"));
        c->SetTitleCaption(QStringLiteral("Количество (сверка)"));
        QFont bold = FGrid->font();
        bold.setBold(true);
        c->Title().Font = bold;
        c->Title().Alignment = taCenter;
        c->SetAlignment(taCenter);
        // Add puts the column last; with the quantity at index 5 it is moved to 6, right beside
        // the figure it is compared with, and takes the same width. Without a quantity column it
        // stays last.
        if (quantity >= 0) {
            c->SetWidth(cols[quantity]->Width());
            cols.Move(cols.Count() - 1, quantity + 1);
        }
        return;
    }
    cols[check]->SetVisible(on);
}

void TInInvoiceForm::ShowSummary()
{
    const InInvoiceTotals &t = FDoc->Totals;
    const std::pair<const char *, QString> values[] = {
        {"LabSummaKol", t.LabSummaKol}, {"LabSummaUpa", t.LabSummaUpa}, {"LabSumma", t.LabSumma},
        {"LabSummaNDS", t.LabSummaNDS}, {"LabSummaTov", t.LabSummaTov}, {"LabSummaOut", t.LabSummaOut},
        {"LabSummaTovOut", t.LabSummaTovOut}, {"LabSummaNacen", t.LabSummaNacen}, {"LabSummaNacenPerc", t.LabSummaNacenPerc}};
    // With no document open the sums are blanked, so the previous document's totals do not linger.
    for (const auto &[name, value] : values)
        FTotals[QLatin1String(name)]->setText(FDoc->IsOpened() ? value : QString());
    const std::pair<const char *, QString> marks[] = {
        {"LabCntMarking", t.LabCntMarking}, {"LabCntMarks", t.LabCntMarks}, {"LabCNTMarkingRows", t.LabCNTMarkingRows}};
    // The counters show "0" both with no document open and when the document gives an empty value.
    for (const auto &[name, value] : marks)
        FTotals[QLatin1String(name)]->setText(FDoc->IsOpened() && !value.isEmpty() ? value : QStringLiteral("0"));
    // Needs both conditions: the document's flag alone could still be set from a document that is
    // no longer open.
    docform::ShowDivInvoice(PanelDivInvoice, FDoc->IsOpened() && t.PanelDivInvoiceVisible, t.LabSumDivInvoice);
}

// An error from the document becomes a warning, so the caller sees no exception. The totals are
// redrawn in either case.
void TInInvoiceForm::SetIDGoods(qint64 Value)
{
    try {
        FDoc->SetIDGoods(Value);
    } catch (const Exception &e) {
        CreateHintW(e.message());
    }
    ShowSummary();
}

void TInInvoiceForm::SetCODEGoods(const QString &Value)
{
    try {
        FDoc->SetCODEGoods(Value);
    } catch (const Exception &e) {
        CreateHintW(e.message());
    }
    ShowSummary();
}

// Has two uses: with a document open it reloads that document from the database, and with none
// open it searches by the header fields already filled in.
void TInInvoiceForm::SpButtonOpenClick()
{
    try {
        if (FDoc->IsOpened()) {
            // The id is taken before closing, while the document still has it. A refusal to close
            // ends the command.
            const qint64 id = FDoc->ActiveID();
            if (!FDoc->CloseInvoice(false))
                return;
            // An id of 0 belongs to a document not yet saved; there is nothing to load again, so
            // the window is just brought to its closed state.
            if (id)
                openDocument(id, 0);
            else
                SetCaption();
            return;
        }
        const qint64 id = FDoc->FindByNumber();
        if (id) {
            openDocument(id, 0);
            return;
        }
        // The words about the reason are added only when one is set, so the message names what was
        // searched by.
        CreateHintW(QStringLiteral("Не найден документ с указанными датой,номером, складом")
                    + (FDoc->IDDocReason ? QStringLiteral(", основанием") : QString()));
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TInInvoiceForm::SpButtonCancelClick()
{
    if (!FDoc->IsOpened()) {
        CreateHintW(QStringLiteral("Накладная не открыта"));
        return;
    }
    // Any answer other than 1 leaves the document as it was.
    if (GetConfirm(QStringLiteral("Отменить изменения в накладной?")) != 1)
        return;
    const qint64 id = FDoc->ActiveID();
    // A stored document is read back from the database, which discards the edits. The id is kept
    // in a local variable because the document is closed in between.
    if (id) {
        FDoc->CloseInvoice(true);
        openDocument(id, 0);
        return;
    }
    // A new document starts again for the same supplier.
    FDoc->SetDocIsChanged(false);
    // The additional fields are rebuilt and emptied just when the new document did open; a failed
    // start leaves them as they are.
    if (FDoc->NewOpen()) {
        RefreshAdvInfo();
        ClearAdvInfoValues(FAdvBar);
    }
    SetCaption();
}

void TInInvoiceForm::BtnCheckNumberClick()
{
    if (FDoc->NumberDocOrgs.isEmpty()) {
        CreateHint(QStringLiteral("Номер не указан"), QString(), -1, mtInformation);
        return;
    }
    try {
        // The supplier goes along with the number, and the document's own id too.
        CheckDuplicateNumberDoc(true, FDoc->NumberDocOrgs, FDoc->ActiveID(), FDoc->IDOrg);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при проверке номера документа"));
    }
}

void TInInvoiceForm::EditContractsButtonClick()
{
    if (!FDoc->IsOpened())
        return;
    if (!FDoc->IDOrg) {
        CreateHintW(QStringLiteral("Не указан контрагент"));
        return;
    }
    // The dialog starts from the present contract. The old text is emptied before CheckContracts
    // runs, so the label cannot keep the text of the contract that was replaced.
    FDoc->FID_CONTRACTS = GetContractIn(false, FDoc->IDOrg, FDoc->FID_CONTRACTS);
    FDoc->ContractText.clear();
    FDoc->CheckContracts();
    headerToControls();
}

// Saves the document and loads it afresh on the same row. SaveInvoice can refuse, and then the
// document stays open with its edits.
void TInInvoiceForm::actionSave()
{
    // The state of the action is tested here as well, so a direct call obeys the same rule as the
    // button.
    if (!FDoc->IsOpened() || !ActionSave->isEnabled())
        return;
    if (ActionCheckQNT->isEnabled() && ActionCheckQNT->isChecked()) {
        CreateHintE(QStringLiteral("Вы находитесь в режиме сверки количества и штрихкодов, сохранение невозможно. "
                                   "Необходимо выйти из режима сверки"),
                    QStringLiteral("Сохранение невозможно"), 5);
        return;
    }
    // The row is remembered by IDPRIMARY, its key in the loaded table; 0 stands for a document
    // with no rows.
    const qint64 idRow = FDoc->TaThis.RecordCount() ? FDoc->TaThis.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt() : 0;
    if (!FDoc->SaveInvoice())
        return;
    if (ActionCheckQNT->isChecked())
        ActionCheckQNT->setChecked(false);
    if (FDoc->ActiveID() == 0) {
        // Deleted: a new document without the question.
        FDoc->SetDocIsChanged(false);
        newInvoice();
        return;
    }
    // Reopened from the database, on the same row.
    const qint64 id = FDoc->ActiveID();
    qint64 rowId = 0;
    // The ID is read after the save, because the reload looks for the row by it and a row just
    // added may have received it during the save. If the row is gone, 0 is passed on.
    if (idRow && FDoc->TaThis.Locate(QStringLiteral("IDPRIMARY"), idRow))
        rowId = FDoc->TaThis.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    // Everything has been stored by now, so the closing is forced.
    FDoc->CloseInvoice(true);
    openDocument(id, rowId);
    CreateHint(QStringLiteral("Накладная сохранена"), QStringLiteral("Приходная накладная"), 5, mtInformation);
}

void TInInvoiceForm::newInvoice()
{
    if (!ActionNew->isEnabled())
        return;
    // When the document does not start a new one, the additional fields keep their values, and the
    // caption is refreshed all the same.
    if (FDoc->NewInvoice()) {
        RefreshAdvInfo();
        ClearAdvInfoValues(FAdvBar);
    }
    SetCaption();
}

// Builds the editors for the document's current reason, so call it after each change of
// IDDocReason. It does not fill in values.
void TInInvoiceForm::RefreshAdvInfo()
{
    CreateAdvInfoToolBars(FAdvBar, QStringLiteral("in_invoices_adv_names"), FDoc->IDDocReason, FDoc->DB());
}

// The document takes the reason first, as the field editors are built from it, and the header is
// shown last.
void TInInvoiceForm::SetIDDocReason(qint64 Value)
{
    FDoc->SetIDDocReason(Value);
    RefreshAdvInfo();
    headerToControls();
}

void TInInvoiceForm::SetAutoShowSumma(bool Value)
{
    FDoc->SetAutoShowSumma(Value);
    // setChecked emits toggled, which calls this method again. By then the button already has the
    // value, so the test ends the second call there.
    if (BtnAutoPeresOstat->isChecked() != Value)
        BtnAutoPeresOstat->setChecked(Value);
    ShowSummary();
}

// Switches the window to another document; 0 closes the current one and opens nothing.
void TInInvoiceForm::SetID(qint64 Value)
{
    if (!FCanOpen)
        return;
    if (!FDoc->CloseInvoice(false))
        return;
    if (Value != 0)
        openDocument(Value, 0);
    else
        SetCaption();
}

// Loads a document and places it on the given row, where 0 asks for no particular row. It tests
// neither FCanOpen nor unsaved changes itself; SetID and Open do both before they call it.
void TInInvoiceForm::openDocument(qint64 ID, qint64 IDRow)
{
    // The fields of the document's reason first, so that its values find their editors.
    if (ID != 0) {
        const Variant reason = uib::UIBQueryValueDB(QStringLiteral("select id_doc_reasons from in_invoices where id = :id"), {ID}, FDoc->DB());
        // A document without a reason sets 0, so the reason of the one shown before does not
        // remain.
        FDoc->IDDocReason = reason.isNullOrEmpty() ? 0 : reason.toInt64();
    }
    RefreshAdvInfo();
    ClearAdvInfoValues(FAdvBar);
    // The editors must be built and empty by now; values loaded before them would be lost in the
    // rebuild.
    FDoc->OpenInvoice(ID, IDRow);
    SetCaption();
}

// Differs from SetID in passing the row on and in sending an ID of 0 to openDocument as well,
// where SetID would just close.
void TInInvoiceForm::Open(qint64 ID, qint64 IDRow)
{
    if (!FCanOpen)
        return;
    if (!FDoc->CloseInvoice(false))
        return;
    openDocument(ID, IDRow);
}

void TInInvoiceForm::SetNumberDoc(int Value)
{
    FDoc->SetNumberDoc(Value);
    headerToControls();
}

// Sets the date directly, without DateDocChanged and without marking the document as changed,
// unlike typing in the date edit.
void TInInvoiceForm::SetDateDoc(DateTime Value)
{
    FDoc->DateDoc = Value;
    headerToControls();
}

void TInInvoiceForm::SetIDStorage(qint64 Value)
{
    FDoc->IDStorage = Value;
    // Has to follow the assignment, so that the document reacts to the new storage and not to the
    // old one.
    FDoc->StorageChanged();
    headerToControls();
}

// Two things can keep the window open: check mode, which has to be left first, and a document that
// refuses to close. An ignored event leaves the window in place; an accepted one leads to its
// deletion.
void TInInvoiceForm::closeEvent(QCloseEvent *event)
{
    if (ActionCheckQNT->isEnabled() && ActionCheckQNT->isChecked()) {
        CreateHintE(QStringLiteral("Вы находитесь в режиме сверки количества и штрихкодов. Выйдите из режима сверки и закройте окно накладной"),
                    QStringLiteral("Сохранение невозможно"), 5);
        event->ignore();
        return;
    }
    if (!FDoc->CloseInvoice(false)) {
        event->ignore();
        return;
    }
    event->accept();
}

// Call it once at start, before a window is requested by its class name or the goods journals are
// used.
void RegisterInInvoiceUnit()
{
    RegisterKnownForm<TInInvoiceForm>();
    // The goods journals ask for a quantity and a supplier contract through these dialogs.
    TGoodsJournalDialogs dialogs;
    // The journals get these as callbacks, so they can ask for values without depending on the
    // dialogs themselves.
    dialogs.GetQuantityRational = [](TRational Initial, TRational Max, bool CanZeroValue) {
        return GetQuantityRational(Initial, Max, CanZeroValue);
    };
    dialogs.GetContractIn = [](bool OrgEditable, qint64 OrgID, qint64 ContractID) {
        return GetContractIn(OrgEditable, OrgID, ContractID);
    };
    SetGoodsJournalDialogs(std::move(dialogs));
    for (const auto &p : kPolicies) {
        const QString caption = QString::fromUtf8(p[1]);
        // An empty description is replaced by the caption, as for the key
        // "OPER:IN_INVOICES:EDIT:BODY:PRICE_IMPORTED".
        const QString hint = QString::fromUtf8(p[2]);
        RegisterPolicy(QString::fromUtf8(p[0]), caption, hint.isEmpty() ? caption : hint, true, true, 0);
    }
}

// Edits the supplier's extra prices of the current row as one string: the dialog is loaded from
// the field and its result is written back. A cancelled dialog leaves the row untouched and out of
// edit mode.
void TInInvoiceForm::EditAdvPricesIn()
{
    if (!FDoc->IsOpened() || FDoc->TaThis.IsEmpty())
        return;
    Field *f = FDoc->TaThis.FieldByName(QStringLiteral("AdvPricesIn"));
    TGetAdvPricesInForm dialog(this);
    dialog.SetPrices(f->AsString());
    if (!Pricing->ExecDialog(dialog))
        return;
    // A field can be written only in edit or insert state. Edit is called just when neither holds,
    // so an edit already under way goes on. The row is not posted here, so the value stays part of
    // that edit.
    if (FDoc->TaThis.State() != dsEdit && FDoc->TaThis.State() != dsInsert)
        FDoc->TaThis.Edit();
    f->SetAsString(dialog.Prices());
}
