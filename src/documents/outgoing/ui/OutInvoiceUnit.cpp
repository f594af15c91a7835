/*
 * Builds the outgoing invoice window and keeps its controls in step with the document object FDoc,
 * which holds the invoice's data and rules. User input goes from a control into a document field
 * or method, and headerToControls, SetCaption and ShowSummary carry the document's state back to
 * the fields, the enabled flags and the totals. FSyncing is raised while the form itself writes to
 * the controls, so that these writes are not taken for the user's choices. Opening an invoice
 * closes the current one first, builds the additional-field bands for the new invoice's reason and
 * then loads the data. Saving collects the band values, runs the saver and reopens the stored
 * invoice. Scanned and hand-typed codes share one route, to the organisation or to the rows.
 */
#include "OutInvoiceUnit.h"
#include "InvoiceBadSeriesMenu.h"
#include "InvoiceGridCommands.h"

#include "AddInfoTypesUnit.h"
#include "AdvInfoToolBar.h"
#include "CompHelpersUi.h"
#include "InvoicePricingMenu.h"
#include "InvoiceRegisterMenus.h"
#include "RRClient.h"
#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "CardsForm.h"
#include "DM.h"
#include "RefLookups.h"
#include "DocDialogs.h"
#include "OutInvoicePrintData.h"
#include "DataSource.h"
#include "DocFormTools.h"
#include "DocModelTools.h"
#include "FBUserProgram.h"
#include "KeptReads.h"
#include "Formatting.h"
#include "KnownForms.h"
#include "OrgPickersUnit.h"
#include "OutInvoicePrintUnit.h"
#include "OutInvoiceSaver.h"
#include "QueryDialogs.h"
#include "ScannerReceiver.h"
#include "KbScanerFilter.h"
#include "DeviceService.h"
#include "p2RefGoodsUnit.h"
#include "UibHelpers.h"
#include "p2RefElementDocReasonsUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvdbGridSaver.h"
#include "zvShowHintUnit.h"

#include <QAction>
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

// The rights keys of the outgoing invoice: key, caption, description.
const char *const kPolicies[][3] = {
    {"OPER:OUT_INVOICES", "Расходная накладная", "Доступ к расходным накладным"},
    {"OPER:OUT_INVOICES:EDIT", "Редактирование", "Доступ к редактированию расходных накладных"},
    {"OPER:OUT_INVOICES:EDIT:JOIN", "Слияние накладных", "Доступ к слиянию расходных накладных"},
    {"OPER:OUT_INVOICES:EDIT:OLD_DATE", "Редактирование", "Доступ к редактированию расходных накладных задним числом"},
    {"OPER:OUT_INVOICES:EDIT:HEADER", "Редактирование шапки документа", "Доступ к редактированию шапки расходной накладной"},
    {"OPER:OUT_INVOICES:EDIT:BODY:NEGATIVE_PERCENT", "Нулевая и отрицательная наценка",
     "Разрешить нулевую и отрицательную наценки в накладной"},
    {"OPER:OUT_INVOICES:EDIT:BODY", "Редактирование состава документа", "Доступ к редактированию состава расходной накладной"},
    {"OPER:OUT_INVOICES:EDIT:BODY:NEWPRICE", "Cмена отпускных цен в других карточках по коду",
     "Доступ к прямому изменению отпускных цен в других карточках по коду без переоценки"},
    {"OPER:OUT_INVOICES:EDIT:BODY:CARDS", "Меню доступа к картотеке из накладной",
     "Доступ к кнопке \"Вызвать картотеку товаров\""},
    {"OPER:OUT_INVOICES:EDIT:BODY:DIVIDEINVOICE", "Дробление накладной по основанию прихода",
     "Доступ к процедуре дробления накладной по основанию прихода"},
    {"OPER:OUT_INVOICES:EDIT:BODY:MANUAL_MARKS_FOR_TZ",
     "Ручное введение марок в накладные с основанием, используемым в чеках ТЗ",
     "Ручное введение марок в накладные с основанием, используемым в чеках ТЗ"},
    {"OPER:OUT_INVOICES:PRINT", "Печать", "Доступ к печати документов из накладной"},
    {"OPER:OUT_INVOICES:PRINT:INVOICE", "Печать накладной", "Доступ к печати документа \"Накладная\""},
    {"OPER:OUT_INVOICES:PRINT:FACTURA", "Печать счет-фактур", "Доступ к печати документа \"Счет-фактура\""},
    {"OPER:OUT_INVOICES:PRINT:PROTOCOL", "Печать протокола", "Доступ к печати документа \"Протокол согласования цен\""},
    {"OPER:OUT_INVOICES:PRINT:REGISTRY", "Печать реестров цен", "Доступ к печати документа \"Реестр цен\""},
    {"OPER:OUT_INVOICES:PRINT:REGISTRY1", "Печать протокола согласования цен",
     "Доступ к печати документа \"Протокол согласования цен\""},
    {"OPER:OUT_INVOICES:PRINT:SHET", "Печать счета на оплату", "Доступ к печати документа \"Счет на оплату\""},
    {"OPER:OUT_INVOICES:PRINT:PRIL", "Печать приложений", "Доступ к печати документа \"Приложение\""},
    {"OPER:OUT_INVOICES:PRINT:PAY_CHECK", "Печать товарных чеков", "Доступ к печати документа \"Товарный чек\""},
    {"OPER:OUT_INVOICES:PRINT:PRINTPACKET", "Пакетная печать", "Доступ к пакетной печати документов из накладной"},
    {"OPER:OUT_INVOICES:PRINT:PRINTPACKET:EDIT", "Редактирование наборов",
     "Доступ к редактированию наборов пакетной печати документов из накладной"},
    {"OPER:OUT_INVOICES:EXPORT", "Меню экспорта расходных накладных", "Доступ к кнопке и меню экспорта расходных накладных"},
    {"OPER:OUT_INVOICES:PRINTCASH", "Печать кассового чека",
     "Доступ к кнопке \"печать кассового чека\" в расходной накладной"},
};

// The grid's designed columns in their order: field and title (a title-less one shows its
// field's name). One column per field: the price of a part package ("Цена прод. фасовки")
// stands once, as the layouts find columns by their field. The grid's design version marks
// this list, so that a layout stored under an older list takes the new columns and titles once.
// The outgoing grid's own columns among the rows captions both invoice grids share
// (doctools::RowCaptions): field, caption, and the shared column each follows.
const char *const kOutOwnColumns[][3] = {{"GTIN", "GTIN", "BarCode"}, {"ABC", "ABC", "ISPRECURSOR"}};
const int kOutColumnsDesignVersion = 1;

// Label name and caption, in display order; a null caption puts the label straight after the one
// before it. The constructor places the first nine entries on the upper line and the rest on the
// lower one, so inserting or moving an entry shifts that split. ShowSummary finds the labels by
// these names.
const char *const kTotalLabels[][2] = {
    {"LabSummaKol", "Ед. / Мест:"}, {"LabSummaUpa", nullptr}, {"LabSumma", "Сумма / За товар:"}, {"LabSummaTov", nullptr},
    {"LabSummaIn", "Сумма закуп. / За товар:"}, {"LabSummaTovIn", nullptr}, {"LabSummaNDS", "В т.ч.НДС:"},
    {"LabSummaNacen", "Наценка:"}, {"LabSummaNacenPerc", nullptr}, {"LabCntMarking", "    Маркировка:    "},
    {"LabCntMarks", nullptr}, {"LabCNTMarkingRows", nullptr}, {"LabSentTypeInvoice", " Акцепт:"},
};

// The settings section from which the constructor reads the last used reason.
const QString kOutSection = QStringLiteral("TOutInvoiceForm");

} // namespace

// The order of construction matters: the document comes first because nearly everything below
// refers to it, and the closing SetCaption call touches the menus, fields, grid and totals labels,
// so these must all exist by then.
TOutInvoiceForm::TOutInvoiceForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OutInvoiceForm"));
    // Closing the window deletes the form, so a pointer kept elsewhere is dead after an accepted
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Расходная накладная"));
    FDoc = std::make_unique<OutInvoiceDocument>(::DM(), this);
    // Lets the document save through the form, which adds the additional-field values before the
    // saver runs.
    FDoc->SaveInvoice = [this] { return SaveInvoice(); };

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBarButtons"));
    docform::AddNewSaveActions(bar, ActionNew, ActionSave);
    connect(ActionNew, &QAction::triggered, this, [this] { newInvoice(); });
    connect(ActionSave, &QAction::triggered, this, [this] { SaveInvoice(); });
    auto button = [&](QToolButton *&b, const char *name, const QString &text) {
        b = new QToolButton(bar);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        bar->addWidget(b);
    };
    button(SpButtonOpen, "SpButtonOpen", QStringLiteral("Найти"));
    connect(SpButtonOpen, &QToolButton::clicked, this, [this] {
        bool ok = false;
        // Text that is not a whole number makes the search use 0 as the number; the date likewise
        // starts from 0.
        const int n = EditNumberDoc->text().trimmed().toInt(&ok);
        DateTime d = 0;
        TryStrToDate(EditDateDoc->text(), d);
        if (FDoc->FindInvoice(d, ok ? n : 0, FDoc->IDStorage, FDoc->IDDocReason))
            refreshAdvInfo();
        // Runs whether or not an invoice was found, so the fields go back to what the document
        // holds.
        SetCaption();
    });
    button(SpButtonCancel, "SpButtonCancel", QStringLiteral("Отменить"));
    connect(SpButtonCancel, &QToolButton::clicked, this, [this] {
        FDoc->CancelInvoice();
        SetCaption();
    });
    button(BtnClose, "BtnClose", QStringLiteral("Закрыть"));
    connect(BtnClose, &QToolButton::clicked, this, [this] {
        // A refused close leaves the document and the controls as they are.
        if (FDoc->CloseInvoice(false))
            SetCaption();
    });
    BtnAutoPeresOstat = new QToolButton(bar);
    BtnAutoPeresOstat->setObjectName(QStringLiteral("BtnAutoPeresOstat"));
    BtnAutoPeresOstat->setText(QStringLiteral("Σ"));
    BtnAutoPeresOstat->setCheckable(true);
    // Checked before the toggled signal is connected. Connected earlier, it would call
    // SetAutoShowSumma and then ShowSummary, which writes to totals labels that are not built yet.
    BtnAutoPeresOstat->setChecked(true);
    BtnAutoPeresOstat->setToolTip(QStringLiteral("Включить/выключить автоматический \r\nпересчет сумм в накладной."));
    connect(BtnAutoPeresOstat, &QToolButton::toggled, this, [this](bool on) { SetAutoShowSumma(on); });
    bar->addWidget(BtnAutoPeresOstat);
    Pricing = new TInvoicePricingMenu(
        this, bar, true,
        [this] { return FDoc->Pricing(); },
        [this] { return FDoc->IsOpened(); });
    Pricing->ShowTotals = [this] { ShowSummary(); };
    TInvoiceRegisterHost reg = InvoiceRegisterHostOf(TInvoiceProfile::Outgoing, FDoc.get(), [this] { ShowSummary(); });
    reg.Consignee = [this] { return FDoc->IDConsignee; };
    reg.CheckMode = [] { return false; };
    reg.SendToRR = [](const QList<qint64> &ids, TMyWait *wait) { SendMarksToRR(ids, wait); };
    // The register menus are built before the reason field, hence the null test.
    reg.ReasonText = [this] { return EditDocReason ? EditDocReason->text() : QString(); };
    Register = new TInvoiceRegisterMenus(this, bar, reg);
    buildDerivedDocs(bar);
    layout->addWidget(bar);

    auto *header = new QGridLayout;
    // A text edit with its caption; a caption-less one stands right of the field before it.
    auto line = [&](QLineEdit *&e, const char *name, const char *caption, int row, int col, bool bound = true) {
        e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        if (caption)
            header->addWidget(new QLabel(QString::fromUtf8(caption), this), row, col * 3);
        // Each field group takes three grid columns: caption, field, extra. With col 1, SROKEdit
        // has a caption in column 3 and its field in column 4, while the caption-less editSrokDays
        // in the same row lands in column 5.
        header->addWidget(e, row, col * 3 + (caption ? 1 : 2));
        // The textEdited signal comes from typing and not from setText, so filling a field from
        // the document does not come back through this handler. Fields created with bound set to
        // false never write to the document this way.
        if (bound)
            connect(e, &QLineEdit::textEdited, this, [this, e](const QString &t) { textEdited(e, t); });
    };
    auto ref = [&](TzvComboEdit *&e, TzvRefElement *&el, const char *name, const char *caption, int row, int col, bool orgs,
                   const char *filter, std::function<void(qint64)> picked) {
        // Makes a combo edit and binds it to a reference element, of organisations or of document
        // reasons, narrowed by the named filter. The picked callback receives the new ID when the
        // user makes a choice.
        e = new TzvComboEdit(this);
        e->setObjectName(QLatin1String(name));
        header->addWidget(new QLabel(QString::fromUtf8(caption), this), row, col * 3);
        header->addWidget(e, row, col * 3 + 1);
        el = orgs ? BindComboEditToElement(e, RefElementClass<tp2RefElementOrgs>(), QLatin1String(filter))
                  : BindComboEditToElement(e, RefElementClass<tp2RefElementDocReasons>(), QLatin1String(filter));
        // A plain copy of the pointer, so that the callback holds the element itself and not the
        // reference parameter.
        TzvRefElement *element = el;
        el->SetOnSetID([this, picked, element](QObject *) {
            // headerToControls sets the same elements from the document; without this test its own
            // writes would run the choice handlers again.
            if (!FSyncing)
                picked(element->IDInt());
        });
    };
    // The ID is stored before OnStorageChosen, so that the document's handler already sees the new
    // storage. The other choice handlers keep the same order.
    ref(EditStorage, FStorage, "EditStorage", "От Кого: ", 0, 0, true, "FilterIsStorage", [this](qint64 id) {
        FDoc->IDStorage = id;
        FDoc->OnStorageChosen();
    });
    line(EditStorageAdv, "EditStorageAdv", nullptr, 0, 0, true);
    // The header is written back at the end because the choice can affect other fields, among them
    // the filters that headerToControls passes to the recipient and the consignee.
    ref(EditOrg, FOrg, "EditOrg", "Кому: ", 1, 0, true, "FilterIsOutOrgsOrStorage", [this](qint64 id) {
        FDoc->IDOrg = id;
        FDoc->NameOrg = FOrg->GetNameValue();
        FDoc->OnOrgChosen();
        headerToControls();
    });
    // A name typed without choosing an organisation is the private buyer's (NAME_ORG).
    connect(EditOrg, &QLineEdit::textEdited, this, [this](const QString &text) {
        // With an organisation chosen, the typed text is not taken as a buyer's name; the document
        // keeps the organisation's ID and name until another one is picked.
        if (FSyncing || !FDoc->IsOpened() || FDoc->IDOrg)
            return;
        FDoc->NameOrg = text;
        FDoc->SetInvoiceChanged();
    });
    line(EditOrgAdv, "EditOrgAdv", nullptr, 1, 0, true);
    // The band layout is saved before refreshAdvInfo rebuilds the bands for the new reason, since
    // afterwards the old arrangement is gone. A failed save gives a hint and does not stop the
    // change of reason.
    ref(EditDocReason, FReason, "EditDocReason", "Основание: ", 2, 0, false, "FilterIsOutDocReason", [this](qint64 id) {
        FDoc->IDDocReason = id;
        FDoc->OnDocReasonChanged();
        try {
            SaveControlBar(FAdvBar, QStringLiteral("_1"));
        } catch (const Exception &) {
            CreateHintW(QStringLiteral("Некритическая ошибка при сохранении панелей"));
        }
        refreshAdvInfo();
        headerToControls();
    });
    line(EditDocReasonAdv, "EditDocReasonAdv", nullptr, 2, 0, true);
    ref(EditManager, FManager, "EditManager", "Менеджер/торг.агент: ", 3, 0, true, "FilterIsAgent", [this](qint64 id) {
        FDoc->IDManager = id;
        FDoc->OnManagerChosen();
    });
    ref(EditConsignee, FConsignee, "EditConsignee", "Получатель: ", 4, 0, true, "FilterIsConsign", [this](qint64 id) {
        FDoc->IDConsignee = id;
        FDoc->OnConsigneeChosen();
        headerToControls();
    });
    CheckAutoParent = new QCheckBox(QStringLiteral("Авто"), this);
    CheckAutoParent->setObjectName(QStringLiteral("CheckAutoParent"));
    CheckAutoParent->setToolTip(
        QStringLiteral("Автоматически фильтровать грузополучателя по головному предприятию,\r\nуказанному в покупателе"));
    header->addWidget(CheckAutoParent, 4, 2);
    connect(CheckAutoParent, &QCheckBox::toggled, this, [this](bool on) {
        FDoc->CheckAutoParent = on;
        FDoc->ConsigneeFilterLine2 = on && FDoc->IDOrg ? QString::number(FDoc->IDOrg) : QString();
        FConsignee->SetFilterStringLine(2, FDoc->ConsigneeFilterLine2);
    });
    line(EditNumberDoc, "EditNumberDoc", "№: ", 0, 1);
    line(EditDateDoc, "EditDateDoc", "Дата:", 1, 1);
    line(SROKEdit, "SROKEdit", "Срок оплаты: ", 2, 1);
    line(editSrokDays, "editSrokDays", nullptr, 2, 1);
    line(EditDateShipping, "EditDateShipping", nullptr, 3, 1);
    CheckShipping = new QCheckBox(QStringLiteral("Отгрузка: "), this);
    CheckShipping->setObjectName(QStringLiteral("CheckShipping"));
    header->addWidget(CheckShipping, 3, 4, Qt::AlignRight);
    // Uses clicked rather than toggled, so setChecked calls from the form do not change the date.
    // Ticking keeps a shipping date already present and otherwise takes the document's date;
    // unticking passes 0, which stands for no date.
    connect(CheckShipping, &QCheckBox::clicked, this, [this](bool on) {
        FDoc->SetInvoiceDateShipping(on ? (FDoc->DateShipping != 0 ? FDoc->DateShipping : FDoc->DateDoc) : 0);
        headerToControls();
        ShowSummary();
    });
    line(EditNumberDocExt, "EditNumberDocExt", "Код: ", 4, 1);
    line(EditNumberFact, "EditNumberFact", "№ счет- фактуры: ", 0, 2);
    // The buttons beside the date, the additional code and the tax-invoice number.
    auto beside = [&](QToolButton *&b, const char *name, const QString &text, const QString &hint, int row, int col,
                      void (TOutInvoiceForm::*click)()) {
        b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        if (!hint.isEmpty())
            b->setToolTip(hint);
        // Here col is the grid column itself, not a group number as in the helpers above: 5 is the
        // extra column of the second group and 8 that of the third.
        header->addWidget(b, row, col);
        connect(b, &QToolButton::clicked, this, click);
    };
    beside(BtnAddDAy, "BtnAddDAy", QStringLiteral("+1"), QString(), 1, 5, &TOutInvoiceForm::BtnAddDAyClick);
    beside(BtnCheckNumber, "BtnCheckNumber", QStringLiteral("?x"), QString(), 4, 5, &TOutInvoiceForm::BtnCheckNumberClick);
    beside(SpButtonPlusFactura, "SpButtonPlusFactura", QStringLiteral("+"),
           QStringLiteral("Создать новый номер для счет-фактуры"), 0, 8, &TOutInvoiceForm::SpButtonPlusFacturaClick);
    line(EditInfoPreq, "EditInfoPreq", "Заявка: ", 1, 2);
    // Contract and account are chosen through the buttons beside them, so these two fields are
    // read-only, unbound, and show text the document supplies.
    line(EditContracts, "EditContracts", "Договор:", 2, 2, false);
    EditContracts->setReadOnly(true);
    line(EditOrgsAccounts, "EditOrgsAccounts", "Счет в банке:", 3, 2, false);
    EditOrgsAccounts->setReadOnly(true);
    BtnContracts = new QToolButton(this);
    BtnContracts->setObjectName(QStringLiteral("BtnContracts"));
    BtnContracts->setText(QStringLiteral("..."));
    header->addWidget(BtnContracts, 2, 8);
    // The pickers are kept in members and tested at each click, so they can be replaced, and an
    // empty one makes its button do nothing.
    PickContract = [](qint64 contract, qint64 org) { return GetContractOut(false, contract, org); };
    PickAccount = [](qint64 account, qint64 org) { return GetOrgAccount(account, org); };
    connect(BtnContracts, &QToolButton::clicked, this, [this] {
        // The fields are refreshed only when the document reports that it took a choice.
        if (PickContract && FDoc->EditContractsButtonClick(PickContract))
            headerToControls();
    });
    BtnAccounts = new QToolButton(this);
    BtnAccounts->setObjectName(QStringLiteral("BtnAccounts"));
    BtnAccounts->setText(QStringLiteral("..."));
    header->addWidget(BtnAccounts, 3, 8);
    connect(BtnAccounts, &QToolButton::clicked, this, [this] {
        if (PickAccount && FDoc->EditOrgsAccountsButtonClick(PickAccount))
            headerToControls();
    });
    layout->addLayout(header);

    FAdvBar = docform::AddAdvBar(this, layout, QStringLiteral("ControlBar"), FDoc->PutAdvInfoValue);

    FSource = new DataSource(this, &FDoc->TaThis);
    FGrid = new TzvDBGrid(this);
    FGrid->setObjectName(QStringLiteral("Grid"));
    auto addColumn = [this](const char *field, const char *caption) {
        TzvColumn *col = FGrid->Columns().Add();
        col->SetFieldName(QLatin1String(field));
        col->SetTitleCaption(QString::fromUtf8(caption));
        // The goods name is the widest text of a row.
        if (qstrcmp(field, "NAME") == 0)
            col->SetWidth(300);
        // The VAT rates offered; another rate may still be typed.
        if (qstrcmp(field, "NDS") == 0)
            col->SetPickList({QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("18"), QStringLiteral("20")});
    };
    // Adds the shared columns in their order and puts each own column right behind the one it
    // follows, so GTIN comes after BarCode and ABC after ISPRECURSOR. The names are compared
    // case-sensitively, and an own column whose leading field is not in the shared list is not
    // added at all.
    for (const auto &c : doctools::RowCaptions()) {
        addColumn(c.Field, c.Caption);
        for (const auto &own : kOutOwnColumns)
            if (qstrcmp(own[2], c.Field) == 0)
                addColumn(own[0], own[1]);
    }
    FGrid->Saver()->SetDesignVersion(kOutColumnsDesignVersion);
    FGrid->SetDataSource(FSource);
    layout->addWidget(FGrid, 1);

    // Row entry: the goods book (F6), deleting rows (Del), a code typed by hand, the scanner.
    OpenGoodsBook = [](qint64 storage) { OpenRefGoods(storage); };
    ActionSpTovar = new QAction(QStringLiteral("Справочник товаров"), this);
    ActionSpTovar->setObjectName(QStringLiteral("ActionSpTovar"));
    ActionSpTovar->setShortcut(QKeySequence(Qt::Key_F6));
    // The right is read once, while the window is built; a later change of rights does not reach
    // this action in an open window.
    ActionSpTovar->setEnabled(UserProgram()->CheckPolicy(QStringLiteral("REF:GOODS")));
    connect(ActionSpTovar, &QAction::triggered, this, [this] {
        if (OpenGoodsBook)
            OpenGoodsBook(FDoc->IDStorage);
    });
    ActionKart = new QAction(QStringLiteral("Картотека"), this);
    ActionKart->setObjectName(QStringLiteral("ActionKart"));
    ActionKart->setToolTip(QStringLiteral("Вызвать картотеку товаров"));
    ActionKart->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F6));
    // Limits the shortcut to the time when the focus is inside this form. Such a context needs the
    // action to belong to the form itself, which is why addAction follows.
    ActionKart->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(ActionKart);
    connect(ActionKart, &QAction::triggered, this, [this] { ActionKartExecute(); });
    // Gives the document a way to move the grid to its first column without knowing the grid.
    FDoc->SelectFirstColumn = [this] { FGrid->SetSelectedIndex(0); };
    // The row menu, the marks on the rows (by IDPRIMARY, kept by the document), Del, the
    // colours and the cell editor.
    buildGridCommands();
    buildDerivedMenu();
    // The commands object comes from buildGridCommands, so that call has to precede anything that
    // makes the document report its rows.
    FDoc->RowsOpened = [this] { FCommands->RowsOpened(); };
    {
        TInvoiceBadSeriesHost bs =
            InvoiceBadSeriesHostOf(TInvoiceProfile::Outgoing, FDoc.get(), [this] { return EditDocReason->text(); });
        // The chosen types are stored first and the filter applied after, because ApplyRowsFilter
        // has only the stored set to go by.
        bs.TypesChanged = [this](const QSet<int> &types) {
            FCommands->BadSeriesTypes = types;
            FCommands->ApplyRowsFilter();
        };
        // Needs the row popup menu that buildGridCommands has just created, and the toolbar.
        BadSeries = new TInvoiceBadSeriesMenu(this, bar, PopupMenuNaklForm, bs);
    }
    NScan = PopupMenuNaklForm->addAction(QStringLiteral("Ввести марку или штрихкод вручную"));
    NScan->setObjectName(QStringLiteral("NScan"));
    connect(NScan, &QAction::triggered, this, [this] { NScanClick(); });
    bar->addAction(ActionSpTovar);
    bar->addAction(ActionKart);
    // The toolbar creates the button when the action is added, so it can be looked up and named
    // only after addAction.
    if (QWidget *b = bar->widgetForAction(ActionKart))
        b->setObjectName(QStringLiteral("BtnKart"));
    FScanner = new ScannerReceiver(this);
    connect(FScanner, &ScannerReceiver::scanned, this, [this](QString &code) { ScannerEvent(code); });
    // The condition is a callback, evaluated when needed, so it follows the current device
    // settings; without a data module it gives false.
    WatchScanLikeInput(FGrid, [] { return ::DM() && ::DM()->Devices().ScannerNotSet(); });

    // Two lines under the grid: the sums, then marking, acceptance, route sheet and author.
    auto *sums = new QHBoxLayout;
    auto *totals = new QHBoxLayout;
    int n = 0;
    for (const auto &t : kTotalLabels) {
        // The counter sends entries 0 to 8 to the upper line, ending with LabSummaNacenPerc, and
        // LabCntMarking and those after it to the lower one.
        QHBoxLayout *at = n++ < 9 ? sums : totals;
        // Inserted before the caption and label of LabSummaNacen are added, so the panel stands
        // between the VAT sum and the markup.
        if (qstrcmp(t[0], "LabSummaNacen") == 0)
            PanelDivInvoice = docform::AddDivInvoicePanel(this, at);
        if (t[1])
            at->addWidget(new QLabel(QString::fromUtf8(t[1]), this));
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(t[0]));
        l->setStyleSheet(QStringLiteral("font-weight: bold"));
        // ShowSummary writes through this map without testing the pointers, so each name it uses
        // must be entered here.
        FTotals[QLatin1String(t[0])] = l;
        at->addWidget(l);
    }
    sums->addStretch();
    layout->addLayout(sums);
    // These labels are outside the table because ShowSummary does not fill them: the acceptance
    // type and the author come from headerToControls, the route sheet from SetCaption.
    LabSentTypeORG = new QLabel(QStringLiteral("-"), this);
    LabSentTypeORG->setObjectName(QStringLiteral("LabSentTypeORG"));
    LabSentTypeORG->setToolTip(QStringLiteral("Тип акцепта в МДЛП,\r\nприменяемый контрагентом в накладной"));
    totals->addWidget(LabSentTypeORG);
    totals->addWidget(new QLabel(QStringLiteral("  Путевой лист:  "), this));
    LabWaybillInfoNum = new QLabel(QStringLiteral("-"), this);
    LabWaybillInfoNum->setObjectName(QStringLiteral("LabWaybillInfoNum"));
    LabWayBillInfoDT = new QLabel(QStringLiteral("-"), this);
    LabWayBillInfoDT->setObjectName(QStringLiteral("LabWayBillInfoDT"));
    totals->addWidget(LabWaybillInfoNum);
    totals->addWidget(LabWayBillInfoDT);
    LabUserName = new QLabel(this);
    LabUserName->setObjectName(QStringLiteral("LabUserName"));
    totals->addWidget(LabUserName);
    layout->addLayout(totals);

    // The author's label doubles as the sign of unsaved changes, coloured according to whether a
    // document is open and changed.
    FDoc->OnChanged = [this] { docform::ShowChangedColour(LabUserName, FDoc->IsOpened(), FDoc->DocIsChanged()); };
    // The labels under the grid follow every recalculation of the totals, as rows come and go.
    FDoc->OnTotals = [this] { ShowSummary(); };
    // The print commands, the receipt order and the cash receipt.
    InstallOutInvoicePrinting(this);
    if (!UserProgram()->CheckPolicy(QStringLiteral("OPER:OUT_INVOICES"))) {
        // The window is still built in full. The flag makes SetID and Open return at once and
        // keeps the New and Find buttons disabled when SetCaption runs.
        FCanOpen = false;
        CreateHintW(QStringLiteral("Запрещена операция для данной группы пользователей"));
    }
    TAppIniFile *ini = GetAppIniFile();
    // The last used reason is offered unless the settings switch this off; a missing or
    // non-numeric entry gives 0, meaning no reason.
    if (!::DM()->Ini()->OutInvoicesNoDefaultDocReason())
        FDoc->IDDocReason = StrToInt64Def(ini->ReadString(kOutSection, QStringLiteral("LastOsnov"), QString()).trimmed(), 0);
    // The current storage is a fallback for a document that has none yet.
    if (!FDoc->IDStorage)
        FDoc->IDStorage = ini->CurrentStorage();
    // The document works out what follows from the storage and the reason before the bands are
    // built and the controls filled, so that SetCaption shows the final state.
    FDoc->OnStorageChosen();
    FDoc->SetOrgType();
    refreshAdvInfo();
    SetCaption();
    AdjustFormStyleToInterface(this);
}

// Clears the totals callback first, so that closing the document does not write to labels of a
// form being destroyed. Then it saves the band layout and closes the invoice; exceptions from the
// close are swallowed because one leaving a destructor would end the program.
TOutInvoiceForm::~TOutInvoiceForm()
{
    FDoc->OnTotals = nullptr;
    try {
        SaveControlBar(FAdvBar, QStringLiteral("_1"));
    } catch (const Exception &) {
        CreateHintW(QStringLiteral("Некритическая ошибка при сохранении панелей"));
    }
    try {
        FDoc->CloseInvoice(true);
    } catch (...) {
    }
}

// Rebuilds the additional-field bands for the document's current reason, so IDDocReason has to be
// set before the call. The stored layout is restored afterwards, under the same "_1" suffix it is
// saved with, and a failure there only gives a hint.
void TOutInvoiceForm::refreshAdvInfo()
{
    CreateAdvInfoToolBars(FAdvBar, QStringLiteral("out_invoices_adv_names"), FDoc->IDDocReason, FDoc->DB());
    try {
        RestoreControlBar(FAdvBar, true, {}, QStringLiteral("_1"));
    } catch (const Exception &) {
        CreateHintW(QStringLiteral("Некритическая ошибка при восстановлении панелей"));
    }
}

// A typed header text reaches the document.
void TOutInvoiceForm::textEdited(QLineEdit *edit, const QString &text)
{
    // Without an open document the fields are search criteria, read by the Find button, and typing
    // in them must not change the document.
    if (FSyncing || !FDoc->IsOpened())
        return;
    // Gives 0 for text that is not a date. The document's date ignores that 0, while the payment
    // deadline and the shipping date take it, so emptying either of those fields clears its date.
    auto date = [&text] {
        DateTime d = 0;
        return TryStrToDate(text, d) ? d : DateTime(0);
    };
    if (edit == EditNumberDoc)
        FDoc->NumberDoc = text;
    else if (edit == EditDateDoc) {
        // A date still being typed leaves the document as it was.
        if (const DateTime d = date())
            dateDocChanged(d);
        // Branches that call a document method return here and leave the consequences to that
        // method; the plain field assignments go on to SetInvoiceChanged at the end.
        return;
    } else if (edit == EditNumberDocExt)
        FDoc->NumberDocExt = text;
    else if (edit == EditNumberFact)
        FDoc->NumberFact = text;
    else if (edit == EditInfoPreq)
        FDoc->InfoPreq = text;
    else if (edit == EditOrgAdv)
        FDoc->InfoOrg = text;
    else if (edit == EditStorageAdv)
        FDoc->InfoStorage = text;
    else if (edit == EditDocReasonAdv)
        FDoc->InfoReason = text;
    else if (edit == SROKEdit) {
        // The deadline and the number of days describe the same thing, so typing one rewrites the
        // other field from the document. The field being typed in is left alone, which keeps the
        // cursor and the unfinished text.
        FDoc->SetPayDeadline(date());
        FSyncing = true;
        editSrokDays->setText(FDoc->SrokDays ? QString::number(FDoc->SrokDays) : QString());
        FSyncing = false;
        return;
    } else if (edit == editSrokDays) {
        // Text that is not a number counts as 0 days, and the deadline is then shown as the
        // document works it out.
        FDoc->SetSrokDays(text.trimmed().toInt());
        FSyncing = true;
        SROKEdit->setText(FDoc->PayDeadline != 0 ? DateToStr(FDoc->PayDeadline) : QString());
        FSyncing = false;
        return;
    } else if (edit == EditDateShipping) {
        // The tick follows the date, as the document decides; setChecked does not raise clicked,
        // so the checkbox handler is not run.
        FDoc->SetInvoiceDateShipping(date());
        CheckShipping->setChecked(FDoc->CheckShipping);
        ShowSummary();
        return;
    }
    FDoc->SetInvoiceChanged();
}

// Applies a new date and refreshes the payment and shipping dates that may follow from it. It does
// not rewrite EditDateDoc, because the user may be typing there; a caller that changes the date
// itself must call headerToControls too.
void TOutInvoiceForm::dateDocChanged(DateTime value)
{
    FDoc->EditDateDocChange(value);
    FSyncing = true;
    SROKEdit->setText(FDoc->PayDeadline != 0 ? DateToStr(FDoc->PayDeadline) : QString());
    EditDateShipping->setText(FDoc->DateShipping != 0 ? DateToStr(FDoc->DateShipping) : QString());
    FSyncing = false;
}

void TOutInvoiceForm::BtnAddDAyClick()
{
    // With no document open the date is moved directly, without the document's date rules. If no
    // date is set, counting starts from today, so the first click gives tomorrow.
    if (!FDoc->IsOpened()) {
        // The date the document is searched by.
        FDoc->DateDoc = (FDoc->DateDoc != 0 ? FDoc->DateDoc : FDoc->Today()) + 1;
        headerToControls();
        return;
    }
    dateDocChanged(FDoc->DateDoc + 1);
    headerToControls();
}

void TOutInvoiceForm::BtnCheckNumberClick()
{
    const QString code = FDoc->NumberDocExt.trimmed();
    if (code.isEmpty()) {
        CreateHint(QStringLiteral("Номер не указан"), QString(), -1, mtInformation);
        return;
    }
    try {
        // The current invoice's ID and its organisation go with the code, and whatever the check
        // throws is shown as an error hint instead of leaving the click handler.
        CheckDuplicateNumberDoc(false, code, FDoc->ActiveID(), FDoc->IDOrg);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при проверке номера документа"));
    }
}

void TOutInvoiceForm::SpButtonPlusFacturaClick()
{
    if (!FDoc->IsOpened())
        return;
    try {
        GetNewFactura(*FDoc);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // Runs after a failure as well, so the number field shows what the document really holds.
    headerToControls();
}

// Opens the lots window for the invoice's storage, reusing one window between calls. The list is
// reloaded only when the storage or the organisation restriction no longer fits the invoice.
void TOutInvoiceForm::ActionKartExecute()
{
    // Tests the action's enabled state itself, so a direct call obeys the same rule as the menu
    // and the shortcut.
    if (!ActionKart->isEnabled() || !FDoc->IsOpened())
        return;
    const bool isReturn = FDoc->IDDocReason && FDoc->DM()->RefLookups().Reasons.IsReturn(FDoc->IDDocReason);
    // A return is limited to one organisation's lots, so without an organisation there is nothing
    // to limit by and the window is not opened.
    if (isReturn && !FDoc->IDOrg) {
        CreateHintE(QStringLiteral("Не указан контрагент!"));
        return;
    }
    if (!ThCardsForm) {
        ThCardsForm = new TCardsForm;
        AdjustFormStyleToInterface(ThCardsForm);
        ThCardsForm->NViborNaklDec->setVisible(true);
        ThCardsForm->ActionViborNakl->setVisible(true);
        ThCardsForm->ActionViborNakl->setEnabled(true);
    }
    TCardsForm *cards = ThCardsForm;
    // The kept list fits when it is open for the same storage and has the same restriction. For
    // example, a list of storage 3 with no organisation locked fits an ordinary invoice of storage
    // 3, but a return from organisation 7 needs it reopened with that lock.
    const bool same = cards->IsOpened() && cards->GetIDStorage() == FDoc->IDStorage
                      && (isReturn ? cards->OrgFirstLocked() && cards->GetIDOrgFirst() == FDoc->IDOrg : !cards->OrgFirstLocked());
    // The old list is closed before the locks change, so no rows loaded under the former
    // restriction stay on show. A window that is still running is left untouched.
    if (!same && !cards->IsRunning()) {
        if (cards->MainDS())
            cards->MainDS()->Close();
        cards->LockStorage(FDoc->IDStorage);
        // A return offers only the lots received from the document's organisation.
        cards->LockOrgFirst(isReturn ? FDoc->IDOrg : 0);
    }
    cards->show();
    cards->raise();
    cards->activateWindow();
    // Loading starts after the window has been shown, so the user sees it appear before a long
    // read.
    if (!same && !cards->IsRunning()) {
        cards->update();
        cards->Open(0, 0);
    }
}

// Copies the document's header to the controls and writes nothing back. FSyncing stays raised to
// the end, so the reference elements' callbacks do not treat the new IDs as choices.
void TOutInvoiceForm::headerToControls()
{
    FSyncing = true;
    EditNumberDoc->setText(FDoc->NumberDoc);
    EditDateDoc->setText(FDoc->DateDoc != 0 ? FormatDateTime(QStringLiteral("dd.mm.yy"), FDoc->DateDoc) : QString());
    // An element is set only when its ID differs, which spares setting again a reference that has
    // not changed.
    const std::pair<TzvRefElement *, qint64> refs[] = {{FOrg, FDoc->IDOrg}, {FStorage, FDoc->IDStorage},
                                                      {FReason, FDoc->IDDocReason}, {FManager, FDoc->IDManager},
                                                      {FConsignee, FDoc->IDConsignee}};
    for (const auto &[el, id] : refs)
        if (el->IDInt() != id)
            el->SetIDInt(id);
    // Done even for unchanged IDs, because text typed without choosing would otherwise remain in
    // the field. The private buyer's name has to be written after this step, or the refresh would
    // overwrite it.
    for (TzvComboEdit *e : {EditOrg, EditStorage, EditDocReason, EditManager, EditConsignee})
        RefreshComboEditText(e);
    // A private buyer: the typed name stands in the recipient field.
    if (!FDoc->IDOrg && !FDoc->NameOrg.isEmpty())
        EditOrg->setText(FDoc->NameOrg);
    // The filters depend on the document's reason and buyer, so they are renewed together with the
    // values.
    FOrg->SetDefaultSelectFilterAction(FDoc->OrgFilterName);
    FConsignee->SetFilterStringLine(2, FDoc->ConsigneeFilterLine2);
    EditNumberDocExt->setText(FDoc->NumberDocExt);
    EditNumberFact->setText(FDoc->NumberFact);
    EditInfoPreq->setText(FDoc->InfoPreq);
    EditOrgAdv->setText(FDoc->InfoOrg);
    EditStorageAdv->setText(FDoc->InfoStorage);
    EditDocReasonAdv->setText(FDoc->InfoReason);
    SROKEdit->setText(FDoc->PayDeadline != 0 ? DateToStr(FDoc->PayDeadline) : QString());
    editSrokDays->setText(FDoc->SrokDays ? QString::number(FDoc->SrokDays) : QString());
    EditDateShipping->setText(FDoc->DateShipping != 0 ? DateToStr(FDoc->DateShipping) : QString());
    CheckShipping->setChecked(FDoc->CheckShipping);
    EditContracts->setText(FDoc->ContractText);
    EditOrgsAccounts->setText(FDoc->AccountText);
    LabUserName->setText(FDoc->LabUserName);
    LabSentTypeORG->setText(FDoc->LabSentTypeORG);
    FSyncing = false;
}

// Brings the whole window in line with the document and is called after opening, closing,
// cancelling or saving. The document decides what is allowed, and this method applies those flags
// to the controls.
void TOutInvoiceForm::SetCaption()
{
    // The kept lots window's list is closed: the rows it offered may have changed.
    if (ThCardsForm && !ThCardsForm->IsRunning() && ThCardsForm->MainDS())
        ThCardsForm->MainDS()->Close();
    const OutInvoiceCaptionState s = FDoc->SetCaption();
    setWindowTitle(s.Caption);
    // Follows the document's SetCaption call, so that any header value it settles is shown as
    // well.
    headerToControls();
    const bool open = s.DocumentOpen;
    FGrid->setEnabled(s.GridEnabled);
    FGrid->SetReadOnly(s.GridReadOnly);
    EditStorage->setEnabled(s.StorageEnabled);
    // Flags joined with open apply to an open invoice alone. The storage, date and number fields
    // take their flags as they are, because they also serve as search criteria when no invoice is
    // open.
    EditOrg->setEnabled(open && s.OrgReasonEnabled);
    EditDocReason->setEnabled(open && s.OrgReasonEnabled);
    EditDateDoc->setEnabled(s.DateNumberEnabled);
    EditNumberDoc->setEnabled(s.DateNumberEnabled);
    BtnAddDAy->setEnabled(open && s.AddDayEnabled);
    BtnCheckNumber->setEnabled(open && s.CheckNumberEnabled);
    SpButtonPlusFactura->setEnabled(open && s.PlusFacturaEnabled);
    for (QWidget *w : {static_cast<QWidget *>(EditConsignee), static_cast<QWidget *>(EditManager),
                       static_cast<QWidget *>(EditNumberDocExt), static_cast<QWidget *>(EditNumberFact),
                       static_cast<QWidget *>(EditInfoPreq), static_cast<QWidget *>(EditContracts),
                       static_cast<QWidget *>(EditOrgsAccounts), static_cast<QWidget *>(SROKEdit),
                       static_cast<QWidget *>(editSrokDays), static_cast<QWidget *>(EditDateShipping),
                       static_cast<QWidget *>(BtnContracts), static_cast<QWidget *>(BtnAccounts)})
        w->setEnabled(open && s.HeaderEnabled);
    CheckShipping->setEnabled(s.CheckShippingEnabled);
    EditDocReasonAdv->setEnabled(open);
    Register->DocumentOpened(open);
    // SaveInvoice reads this enabled state as its permission, so the flag governs calls from the
    // document as well as clicks.
    ActionSave->setEnabled(s.SaveEnabled);
    SpButtonCancel->setEnabled(s.DocButtonsEnabled);
    Pricing->NacenkaButton->setEnabled(s.BodyEnabled);
    BtnClose->setEnabled(s.DocButtonsEnabled);
    ActionKart->setEnabled(open && s.KartEnabled);
    // Depends on the user's right to the invoices and not on the document's state.
    ActionNew->setEnabled(FCanOpen);
    SpButtonOpen->setEnabled(FCanOpen);
    LabWaybillInfoNum->setText(s.LabWaybillInfoNum);
    LabWayBillInfoDT->setText(s.LabWayBillInfoDT);
    // With no invoice open, the values of the last one must not linger in the additional fields.
    if (!open)
        ClearAdvInfoValues(FAdvBar);
    ShowSummary();
}

// Shows the totals the document has already formatted and calculates nothing. It is called by the
// document's OnTotals and after the form's own changes, and it needs the labels to be built.
void TOutInvoiceForm::ShowSummary()
{
    const OutInvoiceTotals &t = FDoc->Totals;
    const std::pair<const char *, QString> values[] = {
        {"LabSummaKol", t.LabSummaKol},   {"LabSummaUpa", t.LabSummaUpa},     {"LabSumma", t.LabSumma},
        {"LabSummaTov", t.LabSummaTov},   {"LabSummaIn", t.LabSummaIn},       {"LabSummaTovIn", t.LabSummaTovIn},
        {"LabSummaNDS", t.LabSummaNDS},   {"LabSummaNacen", t.LabSummaNacen}, {"LabSummaNacenPerc", t.LabSummaNacenPerc},
        {"LabCntMarking", t.LabCntMarking}, {"LabCntMarks", t.LabCntMarks},   {"LabCNTMarkingRows", t.LabCNTMarkingRows},
        {"LabSentTypeInvoice", t.LabSentTypeInvoice}};
    // Each name here needs an entry from kTotalLabels: a missing one would yield a null pointer
    // from the map and be dereferenced.
    for (const auto &[name, value] : values)
        FTotals[QLatin1String(name)]->setText(value);
    // The panel needs an open document as well as its own flag, so it disappears once the invoice
    // is closed.
    docform::ShowDivInvoice(PanelDivInvoice, FDoc->IsOpened() && t.PanelDivInvoiceVisible, t.LabSumDivInvoice);
}

// Returns true once the saver has succeeded, and false when saving is not allowed, no document is
// open or the saver declines. The document calls it through its SaveInvoice callback and can tell
// from the result whether to go on.
bool TOutInvoiceForm::SaveInvoice()
{
    if (!ActionSave->isEnabled() || !FDoc->IsOpened())
        return false;
    // The values of the additional-field bands go with the document.
    ArrAdvInfoTypes types;
    GetAdvInfoTypes(QStringLiteral("out_invoices_adv_names"), true, types, FDoc->DB());
    // The bands hold these values until now, so they are copied into the document by field type ID
    // before the saver reads it.
    for (const TAdvInfoTypes &t : types) {
        Variant v;
        GetAdvInfoValue(FAdvBar, t.ID, v);
        FDoc->AdvInfoValues[t.ID] = v;
    }
    OutInvoiceSaver saver(*FDoc);
    if (!saver.SaveInvoice())
        return false;
    if (FDoc->ActiveID()) {
        // The stored invoice is read back, so the window shows what the database holds.
        // AfterSaveGenerate comes after this and therefore works on the reopened document.
        openDocument(FDoc->ActiveID(), 0);
        CreateHint(QStringLiteral("Накладная сохранена"), QStringLiteral("Расходная накладная"), 5, mtInformation);
        AfterSaveGenerate();
    } else {
        // Without an active ID there is nothing to reopen, and only the controls are brought up to
        // date.
        SetCaption();
    }
    return true;
}

void TOutInvoiceForm::newInvoice()
{
    if (!ActionNew->isEnabled())
        return;
    // A new invoice can carry another reason, so the bands are rebuilt for it; a refused one
    // leaves them as they are.
    if (FDoc->NewInvoice())
        refreshAdvInfo();
    SetCaption();
}

void TOutInvoiceForm::SetAutoShowSumma(bool Value)
{
    FDoc->SetAutoShowSumma(Value);
    // setChecked raises toggled, which calls this method again. Turning off with the button
    // checked, the inner call finds the button already unchecked, skips this step and returns, so
    // the recursion ends after one round.
    if (BtnAutoPeresOstat->isChecked() != Value)
        BtnAutoPeresOstat->setChecked(Value);
    ShowSummary();
}

// Closes the current invoice and opens the one given; 0 just closes. If the close is refused, for
// example because the user wants to keep editing, nothing changes.
void TOutInvoiceForm::SetID(qint64 Value)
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

// Loads an invoice without closing the current one, which SetID and Open do beforehand;
// SaveInvoice calls it directly because its changes are already stored. IDRow is handed to the
// document's OpenInvoice.
void TOutInvoiceForm::openDocument(qint64 ID, qint64 IDRow)
{
    // The fields of the document's reason first, so that its values find their editors.
    if (ID != 0) {
        // Read on every open (a packet run opens invoice after invoice): a statement kept prepared
        // on the database's read-committed reading transaction, which sees the committed header.
        Variant reason = Variant::null();
        fb::ReadKept(FDoc->DB(), QStringLiteral("select id_doc_reasons from out_invoices where id = :id"), {ID},
                     [&](fb::Statement &q) { reason = fb::RowValue(q, false); });
        // A null reason, or no header with this ID, counts as 0, so the bands are never built for
        // the previous invoice's reason.
        FDoc->IDDocReason = reason.isNullOrEmpty() ? 0 : reason.toInt64();
    }
    refreshAdvInfo();
    // Emptied before loading, since a field for which the new invoice has no value would otherwise
    // keep the old one.
    ClearAdvInfoValues(FAdvBar);
    FDoc->OpenInvoice(ID, IDRow);
    SetCaption();
}

// Unlike SetID, an ID of 0 is passed on to openDocument here and does not merely close the
// invoice.
void TOutInvoiceForm::Open(qint64 ID, qint64 IDRow)
{
    if (!FCanOpen)
        return;
    if (!FDoc->CloseInvoice(false))
        return;
    openDocument(ID, IDRow);
}

// The number is text in the document: " 12 " gives 12, while "12/A" or an empty number gives 0.
int TOutInvoiceForm::GetNumberDoc()
{
    bool ok = false;
    const int n = FDoc->NumberDoc.trimmed().toInt(&ok);
    return ok ? n : 0;
}

void TOutInvoiceForm::SetNumberDoc(int Value)
{
    FDoc->SetNumberDoc(Value);
    headerToControls();
}

// Sets the date directly, without EditDateDocChange, so this call by itself does not recalculate
// the payment or shipping date.
void TOutInvoiceForm::SetDateDoc(DateTime Value)
{
    FDoc->DateDoc = Value;
    headerToControls();
}

// The ID goes in before OnOrgChosen so that the document works with the new organisation.
// headerToControls then shows the result under FSyncing, which keeps the field's own choice
// handler from running a second time.
void TOutInvoiceForm::SetIDORG(qint64 Value)
{
    FDoc->IDOrg = Value;
    FDoc->OnOrgChosen();
    headerToControls();
}

void TOutInvoiceForm::ShowForm()
{
    ShowFormInFront(this);
}

// The focus moves to the grid first, away from a header field, so the user can go on in the rows
// after a scan.
void TOutInvoiceForm::SetBarcode(const QString &Value)
{
    if (FGrid)
        FGrid->setFocus();
    FDoc->SetBarcode(Value);
    ShowSummary();
}

// Handles a scanned or hand-typed code: first as an organisation's barcode, then as one for the
// rows. The caller's string is copied and emptied once it is taken, and stays as it was when no
// document is open. Warnings and errors become hints and do not reach the caller.
void TOutInvoiceForm::ScannerEvent(QString &code)
{
    if (!FDoc->IsOpened())
        return;
    const QString scanned = code;
    code.clear();
    try {
        // A code wider than the organisations' barcode column (50) is no organisation's: a
        // marking code goes on to the rows rather than failing on the look-up.
        const TidTypeRec org = scanned.size() <= 50 ? ::DM()->RefLookups().Barcodes.GetIDByBarcode(scanned, idtOrg)
                                                    : TidTypeRec{idtOrg, 0};
        // An ID of 0 means that no organisation has this code, either because the look-up found
        // none or because the code was too long to try.
        if (org.ID != 0 && org.IDType == idtOrg)
            SetIDORG(org.ID);
        else
            SetBarcode(scanned);
    } catch (const ExceptionWarning &e) {
        CreateHintW(e.message());
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TOutInvoiceForm::NScanClick()
{
    QString code;
    if (!QueryString(code, QStringLiteral("Ввести марку или штрихкод вручную"), true))
        return;
    // Takes the scanner's route, so a typed code is handled exactly like a scanned one; a
    // cancelled dialog ends before this.
    ScannerEvent(code);
}

void TOutInvoiceForm::SetIDStorage(qint64 Value)
{
    FDoc->IDStorage = Value;
    FDoc->OnStorageChosen();
    headerToControls();
}

// Gives false without an open document and does not touch the rows in that case.
bool TOutInvoiceForm::FindRecord(const QString &FName, const QString &FValue)
{
    return FDoc->IsOpened() && FDoc->TaThis.Locate(FName, Variant(FValue));
}

// The document may refuse to close, and then the window stays open. After an accepted close the
// form is deleted, and its destructor calls CloseInvoice again, this time with true.
void TOutInvoiceForm::closeEvent(QCloseEvent *event)
{
    if (!FDoc->CloseInvoice(false)) {
        event->ignore();
        return;
    }
    event->accept();
}

// Makes the window known to the program and registers its rights. The constructor checks the first
// of these keys, so its spelling there has to match the table.
void RegisterOutInvoiceUnit()
{
    RegisterKnownForm<TOutInvoiceForm>();
    for (const auto &p : kPolicies)
        RegisterPolicy(QString::fromUtf8(p[0]), QString::fromUtf8(p[1]), QString::fromUtf8(p[2]), true, true, 0);
}
