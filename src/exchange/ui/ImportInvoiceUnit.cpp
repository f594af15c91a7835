/*
 * Builds the window in which a supplier's invoice is matched against the program's own reference
 * books and turned into an incoming invoice. The data lives in the TImportInvoice model: an action
 * calls a function over the model, and refresh then rereads the table, header text, storage and
 * button states from it, so the widgets keep no copy of their own. Command failures mostly end as
 * hints instead of leaving the slot. RegisterExchangeWindows has to run before the windows are
 * used, because it registers their classes, the access rights and the callback that finds the
 * target document.
 */
#include "ImportInvoiceUnit.h"

#include "EgaisScripts.h"
#include "EgaisHooks.h"
#include "ShowEgaisDocParamsUnit.h"
#include "RegisterInvoiceExport.h"

#include "AppIniFile.h"
#include "DMQueries.h"
#include "ComboeditClassHelper.h"
#include "DataSource.h"
#include "DocDialogs.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "GridColumnHelpers.h"
#include "ImportInvoice.h"
#include "ImportInvoicesJournalUnit.h"
#include "ImportInvoicesScripts.h"
#include "ImportRegistration.h"
#include "InInvoiceDocument.h"
#include "InInvoiceUnit.h"
#include "InvoiceGeneration.h"
#include "KnownForms.h"
#include "UibHelpers.h"
#include "p2ProdGlossaryUnit.h"
#include "p2RefOrgsUnit.h"
#include "p2RefUnit.h"
#include "zvCursorUnit.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"
#include "zvdbGridSaver.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"

#include <QFileDialog>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Empty until RegisterExchangeWindows installs the search, which is why
// SpButtonImportRegisterClick tests it before calling. It is static, so one callback serves every
// import window.
std::function<InInvoiceDocument *(QWidget *)> TImportInvoiceForm::FindInInvoiceDocument;

namespace {

// Grid columns: title (a "|" separates the band) and field.
const char *const kColumns[][2] = {
    {"Товар|Наименование", "NAME"},
    {"Товар|Форма выпуска", "Form"},
    {"Товар|ID наш", "ID_GOODS"},
    {"Товар|Наименование наше", "NAME_THIS"},
    {"Производитель|Наименование", "NAME_PRODUCER"},
    {"Производитель|ID", "ID_PRODUCERS"},
    {"Производитель|Наименование наше", "NAME_PRODUCER_THIS"},
    {"Страна|Наименование", "NAME_COUNTRY"},
    {"Страна|ID", "ID_COUNTRIES"},
    {"Страна|КОД страны наш", "code_country"},
    {"Страна|Наименование наше", "NAME_COUNTRY_THIS"},
    {"Орган, выдавший сертификат|Наименование", "NAME_CERTIFICATE"},
    {"Орган, выдавший сертификат|ID", "ID_CERTIFIERS"},
    {"Орган, выдавший сертификат|Наименование наше", "NAME_CERTIFICATE_THIS"},
    {"Орган, выдавший анализ|Наименование", "NAME_ANALIZE"},
    {"Орган, выдавший анализ|ID", "ID_CERTIFIERS_ANALIZE"},
    {"Орган, выдавший анализ|Наименование наше", "NAME_ANALIZE_THIS"},
    {"Цена", "PRICE"},
    {"Цена с налогами", "PRICE_W_NDS"},
    {"Цена без налогов", "PRICE_WO_NDS"},
    {"Цена в реестре (справочная)", "PRICE_RP"},
    {"Количество", "QUANTITY"},
    {"Количество -отказ", "QUANTITY_REFUSED"},
    {"Емкость места", "PLACE_CAP"},
    {"Срок годности", "SHELF_LIFE"},
    {"Срок действия сертификата", "SHELF_LIFE_CERTIFICATE"},
    {"НДС по факту", "NDS"},
    {"НДС (группа)", "NDS_OUT"},
    {"Цена производителя", "PRICE_FIRST"},
    {"Серия", "SERIA"},
    {"Сертификат", "CERTIFICATE"},
    {"№ анализа", "Analize"},
    {"Дата выдачи сертификата", "DATE_CERTIFICATE"},
    {"Дата выдачи анализа", "DATE_ANALIZE"},
    {"Идент. номер", "REG_NUMBER"},
    {"Номер таможенной декларации", "CUSTOMS_DECLARATION"},
    {"Штрих-код", "BARCODE"},
    {"", "GTIN"},
    {"Весовой товар (справочник)", "ISFLOATBARCODE"},
    {"Макс. процент нац. (справочный)", "MaxPERCENT"},
    {"Паспорт", "Passport"},
    {"Дата выдачи паспорта", "DATE_PASSPORT"},
    {"Сорт", "GRADE"},
    {"ГОСТ", "GOST"},
    {"Артикул", "ARTICLE_CARD"},
    {"Цена в списке товаров", "PRICE_GOODS"},
    {"% нац. от произв-ля", "PERCENT_FIRST"},
    {"Цена розницы", "PRICE_OUT"},
    {"Сумма НДС", "SUMMARY_NDS"},
    {"Цена произв-ля С НДС", "PRICE_FIRST_W_NDS"},
    {"Сумма за товар", "SUMMARY_WO_NDS"},
    {"Сумма итоговая", "SUMMARY"},
    {"Цена реестра", "PRICE_REGISTRY"},
    {"Акция поставщика", "action_lab"},
    {"Артикул (товар)", "Article"},
    {"МНН", "MNN"},
    {"МНН в нашем справочнике", "MNN_THIS"},
    {"Объем", "Capacity"},
    {"Общий объем в литрах", "Volume"},
    {"Крепость %", "AlcVolume"},
    {"Дополнительные цены поставщиков", "ADV_PRICES_IN"},
    {"Доп. Цена. Пост.1", "Adv_Price_In1"},
    {"Доп. Цена. Пост.2", "Adv_Price_In2"},
    {"Доп. Цена. Пост.3", "Adv_Price_In3"},
    {"Доп. Цена. Пост.4", "Adv_Price_In4"},
    {"Доп. Цена. Пост.5", "Adv_Price_In5"},
    {"Код вида продукции", "VCode"},
    {"Емкость доп.", "PLACE_CAP1"},
    {"ЕГАИС REGID", "EGAIS_REGID"},
    {"ЕГАИС BREGID", "EGAIS_BREGID"},
    {"ЕГАИС INFORMBREGID", "EGAIS_INFORMBREGID"},
    {"Шапка накладной|Дата накл.", "DATE_DOC"},
    {"Шапка накладной|Срок оплаты", "PAY_DEADLINE"},
    {"Шапка накладной|Номер накл.", "Number_doc"},
    {"Шапка накладной|Номер счет-фактуры", "FACTURA"},
    {"Шапка накладной|Код поставщика", "CODE_ORG_FROM"},
    {"Шапка накладной|Наименование поставщика", "NAME_ORG_FROM"},
    {"Шапка накладной|Код нашего склада", "CODE_STORAGE"},
    {"Шапка накладной|Наименование нашего склада", "NAME_STORAGE"},
    {"Шапка накладной|Код грузоотправителя", "CODE_CONSIGNOR"},
    {"Шапка накладной|Наименование грузоотправителя", "NAME_CONSIGNOR"},
    {"Марки|кол-во", "marks_count"},
    {"Марки|список", "MARKS_BARCODES"},
    {"Марки|маркируется", "IsMarking"},
    {"Дата продажи производителем", "DATE_PRODUCER_OUT"},
};

const QString kSection = QStringLiteral("TImportInvoiceForm");
// One constant serves both the registration in RegisterExchangeWindows and the check in refresh.
// If the two strings differed, the check would ask for a right that was never registered.
const QString kEditRefs = QStringLiteral("OPER:IN_INVOICES:IMPORT_INVOICES:EDIT_REFS");
const QString kChangeNames = QStringLiteral("Внести изменения в наименования товаров, производителей и стран  в нашем справочнике");

// The glossary items: caption and book.
const std::pair<const char *, TGlossaryTypes> kGlossaries[] = {
    {"Глоссарии для справочника товаров", gtGoods},
    {"Глоссарии сертифицирующих органов", gtCertif},
    {"Глоссарии анализирующих органов", gtCertifAnalize},
    {"Глоссарии производителей", gtProducer},
};

} // namespace

// The model is created in the initializer list because the lambdas and slots wired below
// dereference FModel. The widgets follow, then the bindings, and refresh comes last since it
// touches the grid's data source, the tool bar buttons, the header text and the storage element.
TImportInvoiceForm::TImportInvoiceForm(QWidget *parent) : QWidget(parent), FModel(std::make_unique<TImportInvoice>(DM()))
{
    setObjectName(QStringLiteral("ImportInvoiceForm"));
    FModel->WaitParent = this;
    setWindowTitle(QStringLiteral("Импорт приходной накладной"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolButton4 = ToolBar->addAction(QStringLiteral("Пакет"));
    ToolButton4->setObjectName(QStringLiteral("ToolButton4"));
    ToolButton4->setToolTip(QStringLiteral("Импорт из пакета в формате Пелорияа"));
    // Called between the two addAction calls so that the analysis, renaming and glossary buttons
    // stand between the packet button and the generation button. It needs ToolBar to exist
    // already.
    buildRegistrationMenus();
    SpButtonImportRegister = ToolBar->addAction(QStringLiteral("Прием данных в накладную\r\n(не сопоставленные строки пропускаются) "));
    SpButtonImportRegister->setObjectName(QStringLiteral("SpButtonImportRegister"));
    top->addWidget(ToolBar, 1);
    EditStorage = new TzvComboEdit(this);
    EditStorage->setObjectName(QStringLiteral("EditStorage"));
    EditStorage->setToolTip(QStringLiteral("Склад в импортируемой накладной"));
    LabelStorage = new QLabel(QStringLiteral("-склад в накладной"), this);
    top->addWidget(EditStorage);
    top->addWidget(LabelStorage);
    layout->addLayout(top);
    // When the settings restrict work to the current storage, the field stays visible but can't be
    // edited. refresh still writes the model's storage into it.
    if (GetAppIniFile()->UseOnlyCurrentStorage()) {
        EditStorage->setEnabled(false);
        LabelStorage->setEnabled(false);
    }

    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    DS = new DataSource(this);
    Grid->SetDataSource(DS);
    // The position grows with the table row, so the order of kColumns is the default order of the
    // grid. A pair there holds the title first and the field second, hence c[1] is passed as the
    // field and c[0] as the caption.
    int pos = 0;
    for (const auto &c : kColumns)
        AddGridColumn(Grid, QLatin1String(c[1]), QString::fromUtf8(c[0]), 110, pos++);
    layout->addWidget(Grid, 1);
    GridMenu = new QMenu(Grid);
    GridMenu->setObjectName(QStringLiteral("GridMenu"));
    NAddBarcode = GridMenu->addAction(QStringLiteral("Сохранить штрихкод в реестре штрихкодов от производителей"));
    NAddBarcode->setObjectName(QStringLiteral("NAddBarcode"));
    NAddGTIN = GridMenu->addAction(QStringLiteral("Сохранить GTIN в реестре штрихкодов от производителей"));
    NAddGTIN->setObjectName(QStringLiteral("NAddGTIN"));
    N7 = GridMenu->addAction(QStringLiteral("Удалить штрихкод и GTIN  из реестра штрихкодов"));
    N7->setObjectName(QStringLiteral("N7"));
    // Qt emits customContextMenuRequested only under this policy. The signal carries a point local
    // to the widget, while popup expects screen coordinates, hence mapToGlobal.
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) { GridMenu->popup(Grid->mapToGlobal(p)); });
    // Wraps a barcode command in a slot: an exception turns into a hint, and refresh runs on both
    // outcomes. The inner lambda captures this and c by value because barcodeCommand and its
    // argument are gone by the time the user clicks.
    auto barcodeCommand = [this](std::function<void()> c) {
        return [this, c] {
            try {
                c();
            } catch (const Exception &e) {
                CreateHintE(e.message());
            }
            refresh();
        };
    };
    // The flag picks the source column of the same command: false stores the barcode, true the
    // GTIN.
    connect(NAddBarcode, &QAction::triggered, this, barcodeCommand([this] { NAddBarcodeClick(*FModel, false); }));
    connect(NAddGTIN, &QAction::triggered, this, barcodeCommand([this] { NAddBarcodeClick(*FModel, true); }));
    connect(N7, &QAction::triggered, this, barcodeCommand([this] { N7Click(*FModel); }));
    HeaderText = new QPlainTextEdit(this);
    HeaderText->setObjectName(QStringLiteral("HeaderText"));
    HeaderText->setReadOnly(true);
    HeaderText->setMaximumHeight(110);
    layout->addWidget(HeaderText);

    // A failed binding leaves FStorageElement null and the window still opens, so refresh checks
    // the pointer. On success the callback copies the chosen ID to the model; the opposite
    // direction, from model to field, is handled in refresh.
    try {
        FStorageElement = BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"),
                                                 [this](QObject *) { FModel->IDStorage = FStorageElement->IDInt(); });
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    connect(ToolButton4, &QAction::triggered, this, &TImportInvoiceForm::ImportInvoiceFromPeloriaPackage);
    connect(SpButtonImportRegister, &QAction::triggered, this, &TImportInvoiceForm::SpButtonImportRegisterClick);
    connect(FModel.get(), &TImportInvoice::DataChanged, this, &TImportInvoiceForm::refresh);
    // The default answer is Qt's file dialog, which returns an empty string on cancel.
    // ImportInvoiceFromPeloriaPackage takes an empty name as "do nothing", so a replacement has to
    // follow the same convention.
    AskOpenFile = [this](const QString &caption, const QString &folder, const QString &filter) {
        return QFileDialog::getOpenFileName(this, caption, folder, filter);
    };
    glossaryFollowsRow();
    buildRowCommands(layout);
    // The user's saved layout; one stored before the header, analysis, EGAIS and extra price
    // columns were designed takes them in.
    Grid->Saver()->SetDesignVersion(1);
    Grid->Loaded();
    refresh();
}

// Creates the analysis menu, the hidden F5 action, the renaming button and the glossary menu, in
// tool bar order. The local lambdas run and item exist only during this call; what they leave
// connected holds its own copies, so nothing refers back to this stack frame.
void TImportInvoiceForm::buildRegistrationMenus()
{
    // A command over the model: errors become the alert, the window shows the result.
    auto run = [this](std::function<void(TImportInvoice &)> command) {
        // Captures the command by value because the closure outlives run. refresh stands after the
        // try block, so passes that stopped halfway also show what they managed to change in the
        // model.
        return [this, command] {
            try {
                command(*FModel);
            } catch (const Exception &e) {
                CreateHintE(e.message(), QStringLiteral("Регистрация"));
            }
            refresh();
        };
    };
    // The action parameter is a reference to a pointer member, so a single call creates the menu
    // entry, names it, connects it and fills the member, for example NRegTovar.
    auto item = [&](QMenu *menu, QAction *&action, const char *name, const QString &caption, std::function<void(TImportInvoice &)> command) {
        action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, run(std::move(command)));
    };

    SpeedButtonNN = new QToolButton(this);
    SpeedButtonNN->setObjectName(QStringLiteral("SpeedButtonNN"));
    SpeedButtonNN->setText(QStringLiteral("Анализ наименований товаров"));
    SpeedButtonNN->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(SpeedButtonNN);
    menu->setObjectName(QStringLiteral("PopupMenuNN"));
    item(menu, NRegAll, "NRegAll", QStringLiteral("Анализ всех справочников последовательно"), NRegAllClick);
    NRegAll->setShortcut(QKeySequence(Qt::Key_F5));
    menu->addSeparator();
    item(menu, NRegTovar, "NRegTovar", QStringLiteral("Анализ наименований товаров"), NRegTovarClick);
    item(menu, NRegProducer, "NRegProducer", QStringLiteral("Анализ наименований производителей"), NRegProducerClick);
    item(menu, NRegSertif, "NRegSertif", QStringLiteral("Анализ сертиф. органов"), NRegSertifClick);
    menu->addSeparator();
    item(menu, ActionRegArticles, "ActionRegArticles", QStringLiteral("Регистрация товаров по артикулу"), ActionRegArticlesExecute);
    menu->addSeparator();
    item(menu, NRegAllWithoutDialog, "NRegAllWithoutDialog",
         QStringLiteral("Регистрация кодов в справочниках без диалога (остальные будут пропущены)"), NRegAllWithoutDialogClick);
    NRegAllWithoutDialog->setToolTip(QStringLiteral("Все коды регистрируются, диалог пропускается"));
    item(menu, NNewCodes, "NNewCodes", QStringLiteral("Создать новые коды всех справочников автоматически"), NNewCodesClick);
    NNewCodes->setToolTip(QStringLiteral("Создать новые коды справочников автоматически, без диалога"));
    menu->setToolTipsVisible(true);
    SpeedButtonNN->setMenu(menu);
    ToolBar->addWidget(SpeedButtonNN);

    // F5 runs every pass while the analysis button is enabled.
    ActionNotVisibleRegAll = new QAction(this);
    ActionNotVisibleRegAll->setObjectName(QStringLiteral("ActionNotVisibleRegAll"));
    ActionNotVisibleRegAll->setShortcut(QKeySequence(Qt::Key_F5));
    // The action has no visible place, so it must be added to the window itself for its shortcut
    // to work. With this context F5 fires only while the focus is in this window or one of its
    // children, so another open window doesn't react.
    ActionNotVisibleRegAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(ActionNotVisibleRegAll);
    // Takes back the F5 given to the menu entry above. Two active actions with the same key are
    // ambiguous to Qt, which then triggers neither of them; the hidden action stays the sole owner
    // of the key.
    NRegAll->setShortcut(QKeySequence());
    // The button's state is set in refresh from Table.Active(), so with no invoice loaded F5 does
    // nothing. The command is the one wrapped by run, so errors and the refresh are handled as for
    // the menu entry.
    connect(ActionNotVisibleRegAll, &QAction::triggered, this, [this, all = run(NRegAllClick)] {
        if (SpeedButtonNN->isEnabled())
            all();
    });

    BtnChangeNames = ToolBar->addAction(QStringLiteral("Названия"));
    BtnChangeNames->setObjectName(QStringLiteral("BtnChangeNames"));
    BtnChangeNames->setText(kChangeNames);
    BtnChangeNames->setToolTip(kChangeNames);
    connect(BtnChangeNames, &QAction::triggered, this, run([](TImportInvoice &m) { BtnChangeNamesClick(m); }));

    SpeedButton4 = new QToolButton(this);
    SpeedButton4->setObjectName(QStringLiteral("SpeedButton4"));
    SpeedButton4->setText(QStringLiteral("Глосаррий по списку товаров"));
    SpeedButton4->setPopupMode(QToolButton::InstantPopup);
    auto *glossaries = new QMenu(SpeedButton4);
    // These two arrays and kGlossaries are parallel, and the index is also the Book number passed
    // to NGlossGoodsClick. For example, index 2 is NGlossAnalize, type gtCertifAnalize and, in
    // glossaryFollowsRow, the field ID_CERTIFIERS_ANALIZE. Reordering one list means reordering
    // all three.
    QAction **glossaryItems[] = {&NGlossGoods, &NGlossSertif, &NGlossAnalize, &NGlossProducer};
    const char *glossaryNames[] = {"NGlossGoods", "NGlossSertif", "NGlossAnalize", "NGlossProducer"};
    for (int i = 0; i < 4; ++i) {
        QAction *a = glossaries->addAction(QString::fromUtf8(kGlossaries[i].first));
        a->setObjectName(QLatin1String(glossaryNames[i]));
        // Captures i by value: the loop variable no longer exists when the entry is clicked.
        connect(a, &QAction::triggered, this, [this, i] { NGlossGoodsClick(i); });
        *glossaryItems[i] = a;
    }
    NProducerBarcodesReg = glossaries->addAction(QStringLiteral("Штрихкод в реестре штрихкодов от производителей"));
    NProducerBarcodesReg->setObjectName(QStringLiteral("NProducerBarcodesReg"));
    // Hides the entry when no such form is registered. This is decided once, while the window is
    // built, so a form registered later shows up only in import windows opened after that.
    NProducerBarcodesReg->setVisible(!FindKnownForm(QStringLiteral("tp2RefProducerBarcodesForm")).isEmpty());
    connect(NProducerBarcodesReg, &QAction::triggered, this, &TImportInvoiceForm::NProducerBarcodesRegClick);
    SpeedButton4->setMenu(glossaries);
    ToolBar->addWidget(SpeedButton4);
}

// Opens the glossary on the chosen book. Book indexes kGlossaries without a range check and must
// be 0 to 3. The type is set before the scroll handler is called by hand, because the handler
// picks the ID field from it; that call fills the glossary for the current row without moving the
// cursor.
void TImportInvoiceForm::NGlossGoodsClick(int Book)
{
    TGlossaryForm *g = CreateGlossaryForm();
    g->SetGlossaryType(kGlossaries[Book].second);
    glossaryFollowsRow();
    if (FModel->Table.AfterScroll)
        FModel->Table.AfterScroll(FModel->Table);
    g->show();
}

// Installs a scroll handler on the model's table that passes the current row's ID to the glossary.
// A handler already present is kept, so the repeated call from NGlossGoodsClick changes nothing
// while one is set.
void TImportInvoiceForm::glossaryFollowsRow()
{
    MemDataSet &t = FModel->Table;
    if (t.AfterScroll)
        return;
    t.AfterScroll = [this](DataSet &ds) {
        // The glossary is looked up on each scroll instead of being remembered, so no pointer to a
        // closed window is kept, and without a glossary the handler ends here.
        TGlossaryForm *g = GlossaryForm();
        if (!g)
            return;
        const char *field = nullptr;
        switch (g->GlossaryType()) {
        case gtGoods: field = "ID_GOODS"; break;
        case gtProducer: field = "ID_PRODUCERS"; break;
        case gtCertif: field = "ID_CERTIFIERS"; break;
        case gtCertifAnalize: field = "ID_CERTIFIERS_ANALIZE"; break;
        default: return;
        }
        // Without a row the glossary gets an empty ID instead of the previous row's. With type
        // gtGoods and ID_GOODS equal to 512, it gets "512".
        g->SetID(ds.Active() && !ds.IsEmpty() ? ds.FieldByName(QLatin1String(field))->AsString() : QString());
        g->show();
    };
}

void TImportInvoiceForm::NProducerBarcodesRegClick()
{
    TWaitCursor cursor;
    QWidget *w = CreateKnownForm(QStringLiteral("tp2RefProducerBarcodesForm"));
    auto *list = qobject_cast<Tp2RefForm *>(w);
    // Covers both a form that couldn't be created and one of another class; qobject_cast gives
    // null for either, and the command ends without a message.
    if (!list)
        return;
    const MemDataSet &t = FModel->Table;
    // Sets the filter before the list is shown. A closed or empty import table gives an empty
    // filter string, because there is no row to read the barcode from.
    list->SetFilterStringLine(1, t.Active() && !t.IsEmpty() ? t.FieldByName(QStringLiteral("BARCODE"))->AsString() : QString());
    list->show();
}

// FModel, and the table inside it, is destroyed right after this body, while DS is a child object
// that lives until the QWidget base destructor. Detaching the table here keeps the data source
// from pointing at a dead dataset in between.
TImportInvoiceForm::~TImportInvoiceForm()
{
    DS->SetDataSet(nullptr);
}

// Brings the whole window in line with the model. It runs after commands and on the model's
// DataChanged signal, so it must stay cheap to repeat and must not start model work itself.
void TImportInvoiceForm::refresh()
{
    DS->SetDataSet(&FModel->Table);
    const bool open = FModel->Table.Active();
    SpButtonImportRegister->setEnabled(open);
    SpeedButtonNN->setEnabled(open);
    // Needs both an open table and the user's right. The other two buttons depend on the table
    // alone.
    BtnChangeNames->setEnabled(open && UserProgram()->CheckPolicy(kEditRefs));
    HeaderText->setPlainText(FModel->FHeader.Text().trimmed());
    ShowSummary();
    // Writes the storage back only when the field differs from the model, so a refresh caused by
    // the field's own change doesn't set it again. Storage 0 means none chosen and is passed as an
    // empty string, not as "0".
    if (FStorageElement && FStorageElement->IDInt() != FModel->IDStorage) {
        const qint64 storage = FModel->IDStorage;
        FStorageElement->SetID(storage ? QString::number(storage) : QString());
    }
}

// Loads an invoice chosen in the journal window. After a failure the hint is shown and refresh
// still runs, so the window shows the state the model was left in.
void TImportInvoiceForm::ImportInvoiceFromJournal(qint64 ID)
{
    try {
        FModel->ImportInvoiceFromJournal(ID);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    refresh();
}

void TImportInvoiceForm::ImportInvoiceFromPeloriaPackage()
{
    // The model's session name is part of the key, so models with different names remember
    // different folders.
    const QString key = QStringLiteral("Importfrompeloria") + FModel->SessionVarName;
    const QString folder = GetAppIniFile()->ReadString(kSection, key, QString());
    const QString file = AskOpenFile ? AskOpenFile(QStringLiteral("Укажите пакет с накладной"), folder,
                                                   QStringLiteral("Пакеты с накладными (*.zip);;Все (*.*)"))
                                     : QString();
    if (file.isEmpty())
        return;
    // Saved before the import starts, so the folder is remembered even if reading the packet
    // fails. A cancelled dialog has already returned above and leaves the stored folder alone.
    GetAppIniFile()->WriteString(kSection, key, QFileInfo(file).absolutePath());
    FModel->ImportInvoiceFromPeloriaPackage(file);
    refresh();
}

void TImportInvoiceForm::SpButtonImportRegisterClick()
{
    // A document already tied to the model wins; the installed search is asked only when there is
    // none. If both give nothing, the user gets a hint and the model stays unchanged.
    InInvoiceDocument *doc = FModel->InInvoiceForm();
    if (!doc && FindInInvoiceDocument)
        doc = FindInInvoiceDocument(this);
    if (!doc) {
        CreateHintE(QStringLiteral("Не найдено окно приходной накладной"), QStringLiteral("Генерация накладной"));
        return;
    }
    FModel->SetInInvoiceForm(doc);
    try {
        TInvoiceGeneration gen(*FModel);
        // A false result means the generation did not go through, so the window stays open with
        // its rows for another attempt. An exception does the same but adds a hint.
        if (!gen.SpButtonImportRegisterClick(doc))
            return;
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Генерация накладной"));
        return;
    }
    // With a filter on, the rest of the rows may go into another document; otherwise the
    // window's work is done.
    if (FModel->Table.Filtered() || FModel->FNoDialog)
        return;
    // Inside an MDI area the parent is the sub window, and closing that takes the frame along with
    // the form. A free-standing form closes itself. Either way WA_DeleteOnClose ends the form and
    // its model, so nothing may be done with them after this.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

// Connects the exchange windows to the rest of the program: export, scripts, hooks, rights, known
// forms and the static callbacks. It has to come before a window is created by name, since
// CreateKnownForm works from this registration.
void RegisterExchangeWindows()
{
    RegisterInvoiceExport();
    RegisterEgaisScripts();
    InstallEgaisHooks();
    {
        // The setter returns the hooks in force, so passing an empty set takes them out for
        // editing. Only ShowDocParams is replaced and the rest go back as they were; assigning a
        // fresh set would drop them.
        TEgaisDocumentHooks hooks = SetEgaisDocumentHooks({});
        hooks.ShowDocParams = ShowEgaisDocParamsWindow;
        SetEgaisDocumentHooks(std::move(hooks));
    }
    RegisterImportInvoicesScripts();
    RegisterPolicy(QStringLiteral("OPER:IN_INVOICES:IMPORT_INVOICES"), QStringLiteral("Импорт приходной накладной"),
                   QStringLiteral("Доступ к процедуре импорта приходных накладных"), true, true, 0);
    RegisterPolicy(kEditRefs, QStringLiteral("Доступ к кнопке \"") + kChangeNames + QStringLiteral("\""),
                   QStringLiteral("Возможность пользоваться кнопкой \"") + kChangeNames + QStringLiteral("\""), true, true, 0);
    RegisterPolicy(QStringLiteral("IMPORTINVOICES"), QStringLiteral("Импортируемые приходные накладные"),
                   QStringLiteral("Доступ к работе с импортируемыми от поставщиков приходными накладными"), true, false, 1);
    // The name is looked up first so that a form registered earlier under it isn't registered
    // twice. The journal below is treated the same way.
    if (FindKnownForm(QStringLiteral("TImportInvoiceForm")).isEmpty())
        RegisterKnownForm<TImportInvoiceForm>();
    if (FindKnownForm(QStringLiteral("TImportInvoicesJournalForm")).isEmpty())
        RegisterKnownForm<TImportInvoicesJournalForm>();
    TInvoiceGeneration::CheckDuplicateNumberDoc = [](const QString &number, qint64 excludeID, qint64 orgID) {
        CheckDuplicateNumberDoc(true, number, excludeID, orgID);
    };
    // The generation's target: the first visible incoming-invoice window without a saved
    // document, else a new one.
    TImportInvoiceForm::FindInInvoiceDocument = [](QWidget *) -> InInvoiceDocument * {
        for (QWidget *w : QApplication::allWidgets())
            if (auto *f = qobject_cast<TInInvoiceForm *>(w); f && f->isVisible()) {
                // An open document with a nonzero ID ends the search with null, and the import
                // window then reports that it found no target. A new window is created only when
                // no incoming-invoice window is visible.
                if (f->Document().IsOpened() && f->Document().ActiveID() != 0)
                    return nullptr;
                // The pointer leads into the form, which owns the document, so it is valid only as
                // long as that window exists.
                return &f->Document();
            }
        auto *f = qobject_cast<TInInvoiceForm *>(CreateKnownForm(QStringLiteral("TInInvoiceForm")));
        if (!f)
            return nullptr;
        f->show();
        return &f->Document();
    };
}
