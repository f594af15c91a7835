/*
 * Builds the incoming goods journal window on top of the shared journal form. A kind record hands
 * the base form its texts, rights, field names and columns, and the constructor then adds this
 * journal's own edits, trees and the block action. When a query is needed, Filter collects the
 * state of these controls and buildStatement passes it on to become a statement. The remaining
 * overrides supply cell highlighting, the contract line and the variables for scripts and
 * printing. Reference and tree helpers are created after the widgets they serve and stay null if
 * that step fails, so later code tests them before use.
 */
#include "InJournalGoodsUnit.h"

#include "AppIniFile.h"
#include "Balances.h"
#include "CheckTreeView.h"
#include "FieldTreeSync.h"
#include "ComboeditClassHelper.h"
#include "DM.h"
#include "DataSource.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "Field.h"
#include "GoodsHooks.h"
#include "KnownForms.h"
#include "MemDataSet.h"
#include "MyDBIniFile.h"
#include "RepoManager.h"
#include "RightsGate.h"
#include "TreeViewHelperRef.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "zvComboEdit.h"
#include "zvConfirmUnit.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"
#include "p2RefElementOrgsUnit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

namespace {

// Pairs of field name and column title. Titles that contain a bar share the part before it with
// related columns, as the three price columns do with "Цена". The array has static storage, so the
// kind record can go on referring to it after inJournalKind returns.
const char *const InJournalColumns[][2] = {
    {"CODE_GOODS", "Код"}, {"ID_CARDS", "№ Карт."}, {"DATE_DOC_II", "Дата"}, {"TIME_DOC_II", "Время"},
    {"NUMBER_DOC_II", "№ Накл."}, {"NUMBER_DOC_ORGS_II_SUP", "№ накл. поставщика"}, {"NAME_GOODS", "Наименование"},
    {"QUANTITY_STRING", "Кол-во"}, {"PRICE", "Цена|Учетная"}, {"PRICE_OUT", "Цена|Продажи"}, {"PRICE_CARDS", "Цена|Закупки"},
    {"NAME_STORAGE", "СКЛАД (торг.точка)|Наименование"}, {"ID_STORAGE_II", "СКЛАД (торг.точка)|ID"},
    {"NAME_ORG", "Контрагент|Наименование"}, {"ID_ORGS_II", "Контрагент|ID"}, {"SUMMARY_PRICE", "На сумму|Учетная"},
    {"SUMMARY_PRICE_OUT", "На сумму|Продажи"}, {"SUMMARY_SUP", "На сумму|Закупки"}, {"NAME_DOC_REASON", "Основание"},
    {"SERIA_CARDS", "Серия"}, {"NAME_USER", "Пользователь"}, {"SHELF_LIFE_CARDS", "Срок годн."}, {"NDS", "НДС%|Учет."},
    {"NDS_OUT", "НДС%|Продажи"}, {"NDS_CARDS", "НДС%|Закуп."}, {"NAME_PRODUCER", "Производитель"}, {"ARTICLE_GOODS", "Артикул"},
    {"NAME_BSL", "Забраковка|Письмо"}, {"PARAM_BS", "Забраковка|Основание"}, {"DATE_DOC_BSL", "Забраковка|Дата"},
    {"NAME_BS", "Забраковка|Наим. в забракованных"}, {"TYPENAME_BS", "Забраковка|Тип поиска"},
    {"SERIA_BS", "Забраковка|Серия в браке"}, {"abc", "ABC"}, {"abc_storage", "ABC - склад"},
    {"NAME_CONSIGNOR", "Грузоотправитель"}, {"isliveneed_GOODS", "ЖНВЛС"}, {"IsNarcotic_GOODS", "Наркотические"},
    {"IsRECEPTED_GOODS", "Рецептурные"}, {"ISFLOATBARCODE_GOODS", "Весовые"}, {"DATE_DOC_CARDS", "Дата поставки"},
    {"PRICE_RP", "Цена реестра"}, {"PRICE_REGISTRY_CARDS", "Цена реестра в накл.пост."},
    {"PERCENT_FIRST", "% наценки от произв."}, {"MAXPRICE_OUT", "Макс. цена"}, {"MAXPRICE_OUT_REG", "Макс.цена от реестра"},
    {"INFO_ORG_II", "Кому (дополнительно)"}, {"MNN_GOODS", "Международное наименование"}, {"GOODS_GROUPS_CODE", "Кодовые группы"},
    {"NAME_ORG_II_SUP", "Поставщик"}, {"INFO_REASON_II", "Основание (дополнительно)"},
    {"INFO_REASON_II_SUP", "Основание поставщика (дополнительно)"}, {"VCODE_GOODS", "Код вида продукции"},
    {"info_preq_ii", "Заявка|Данный документ"}, {"info_preq_ii_sup", "Заявка|первичный документ"},
    {"IN_CONTRACT_TEXT", "Договор с поставщиком"}, {"BlockIsEnabled", "Блокировка (карантин)"},
    {"BARCODE_CARDS", "Штрихкод в карточке"}, {"GTIN_CARDS", "GTIN в карточке"},
};

TGoodsJournalKind inJournalKind()
{
    TGoodsJournalKind k;
    k.Sales = false;
    k.Caption = QStringLiteral("Журнал регистрации приходов");
    k.WaitText = QStringLiteral("Просмотр журнала приходов");
    k.GenErrorHeader = QStringLiteral("Ошибка при генерации запроса по журналу приходов");
    k.DocClass = QStringLiteral("TInInvoiceForm");
    k.DocRight = QStringLiteral("OPER:IN_INVOICES");
    k.DocIDField = QStringLiteral("ID_IN_INVOICES");
    k.ShippingField = QStringLiteral("DATE_SHIPPING_II");
    k.ScriptsSection = QStringLiteral("export_journalinput_scripts");
    k.SupplierField = QStringLiteral("ID_ORGS_II_SUP");
    k.ReportNotOpened = QStringLiteral("Таблица не открыта");
    k.OrderItems = InJournalGoodsOrderItems();
    k.Columns = InJournalColumns;
    // Taken from the array itself, so adding or removing a pair above needs no second edit here.
    k.ColumnCount = int(std::size(InJournalColumns));
    return k;
}

bool inJournalPolicy(const QString &key) { return RefCheckPolicy(key); }

} // namespace

TInJournalGoodsForm::TInJournalGoodsForm(QWidget *parent) : TGoodsJournalForm(inJournalKind(), parent)
{
    setObjectName(QStringLiteral("InJournalGoodsForm"));
    // The edit is taken by reference to the pointer, so the member itself is assigned, not a local
    // copy. TabCommon becomes the parent and deletes the edit.
    auto ref = [this](TzvComboEdit *&e, const char *name, const QString &caption) {
        e = new TzvComboEdit(TabCommon);
        e->setObjectName(QString::fromLatin1(name));
        addCommonLine(caption, {e});
    };
    ref(EditSupplier, "EditSupplier", QStringLiteral("-поставщик"));
    ref(EditConsignor, "EditConsignor", QStringLiteral("-грузоотправитель"));
    // Called between the organisation edits and the contract line, so the shared lines are added
    // at this point of the page.
    buildCommonTail();
    EditInContract = new QLineEdit(TabCommon);
    EditInContract->setObjectName(QStringLiteral("EditInContract"));
    EditInContract->setReadOnly(true);
    // The edit is read-only, so its text comes from showContractText alone, and this trailing
    // action is the way to pick a contract from inside it.
    EditInContractButton = EditInContract->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    EditInContractButton->setObjectName(QStringLiteral("EditInContractButton"));
    connect(EditInContractButton, &QAction::triggered, this, [this] { contractButtonClick(); });
    // The base form's pointer is set to the same widget, so shared code and this class work on one
    // contract edit.
    EditContract = EditInContract;
    addCommonLine(QStringLiteral("-договор"), {EditInContract});
    // The order of the choices matters because Filter passes on the bare index: 0 is all goods, 1
    // only marked goods, 2 all except marked ones. Inserting a choice in the middle would shift
    // the meaning of the later ones.
    EditFilterIsMarking = addChoice("EditFilterIsMarking", QStringLiteral("-фильтрация маркируемых"),
                                    {QStringLiteral("ВСЕ"), QStringLiteral("Маркируемые"), QStringLiteral("ВСЕ, кроме маркируемых")});
    buildTreePages(false);
    addTreePage(QStringLiteral("Контрагенты"), ListOrgs, "ListOrgs");
    addTreePage(QStringLiteral("Поставщики"), ListSuppliers, "ListSuppliers");
    ActionInInvoicesRowsBlock = new QAction(QStringLiteral("Заблокировать/снять блок (Карантин)"), this);
    ActionInInvoicesRowsBlock->setObjectName(QStringLiteral("ActionInInvoicesRowsBlock"));
    connect(ActionInInvoicesRowsBlock, &QAction::triggered, this, [this] { ActionInInvoicesRowsBlockExecute(); });
    PopupMenuMain->insertAction(N3, ActionInInvoicesRowsBlock);
    addAction(ActionInInvoicesRowsBlock);
    // An exception in this block is shown as a hint and the window still opens. Helpers not yet
    // created at that moment keep their null initial value, which is why the methods below check
    // them.
    try {
        FOrgs = new TTreeViewHelperSuppliers(ListOrgs);
        FSuppliers = new TTreeViewHelperSuppliers(ListSuppliers);
        for (TTreeViewHelper *t : {FOrgs, FSuppliers}) {
            t->GenerateList();
            keepTreeLayout(t);
        }
        const auto orgs = RefElementClass<tp2RefElementOrgs>();
        // The handler captures this and reads FOrg when it is called, so it sees the element
        // assigned here and not the value from before the binding. The consignor has no tree, so
        // its binding below gets no handler.
        FOrg = BindComboEditToElement(EditOrg, orgs, QStringLiteral("FilterIsInOrgs"),
                                      [this](QObject *) { bindTree(FOrgs, EditOrg, FOrg); });
        FSupplier = BindComboEditToElement(EditSupplier, orgs, QStringLiteral("FilterIsInOrgs"),
                                           [this](QObject *) { bindTree(FSuppliers, EditSupplier, FSupplier); });
        FConsignor = BindComboEditToElement(EditConsignor, orgs, QStringLiteral("FilterIsInOrgs"));
        // The opposite direction of the link made by the handlers above: tree choices go to the
        // edits. FSyncing is the flag shared with the base form for this exchange.
        WriteTreesToFields(FSyncing, this, {{FOrgs, EditOrg}, {FSuppliers, EditSupplier}});
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при создании формы"));
    }
    // Stands outside the try block, so the steps are created even when the helpers could not be.
    createSteps();
    EditInContractButton->setVisible(bool(GoodsJournalDialogs().GetContractIn));
    // The right is read once, when the window is created; a right changed later takes effect only
    // in a new window.
    ActionInInvoicesRowsBlock->setEnabled(inJournalPolicy(QStringLiteral("REPORTS:ININVOICESROWSBLOCK:EDIT")));
    // A tab widget selects only its own pages, and TabCommon lies two parents below its page,
    // hence the climb.
    PageControl->setCurrentWidget(TabCommon->parentWidget()->parentWidget());
}

// Called from this destructor because virtual calls still reach this class's overrides here; in
// the base destructor they no longer would.
TInJournalGoodsForm::~TInJournalGoodsForm() { saveState(); }

// Fills the shared part of the filter first, then adds what only this journal has.
TInJournalGoodsFilter TInJournalGoodsForm::Filter()
{
    TInJournalGoodsFilter f;
    fillCommon(f);
    f.FilterIsMarking = EditFilterIsMarking->currentIndex();
    // Without a data module or its settings the field keeps the default that the filter record
    // gives it.
    if (TDM *dm = DM())
        if (TMyDBIniFile *ini = dm->Ini())
            f.MDLPIsMarkingIfHasMarks = ini->MDLPIsMarkingIfHasMarks();
    f.Supplier = refOf(FSupplier, EditSupplier);
    f.Consignor = refOf(FConsignor, EditConsignor);
    f.Orgs = treeOf(FOrgs);
    f.Suppliers = treeOf(FSuppliers);
    return f;
}

// The controls are read anew on each call, so the statement reflects what is selected at that
// moment.
TGoodsJournalStatement TInJournalGoodsForm::buildStatement() { return BuildInJournalGoodsStatement(DM()->GetDB(), Filter()); }

void TInJournalGoodsForm::extraCellParams(Field *field, CellFont &font, TColor &background)
{
    // The rule applies only to the value 1: a missing field, a null and 0 all leave the cell as it
    // was.
    if (Field *b = FResult->FindField(QStringLiteral("BLOCKISENABLED")); b && !b->IsNull() && b->AsInteger() == 1)
        applyRule("ININVOICESROWSBLOCK", field, font, background);
}

// Toggles the block on the current row: reads the present state, asks for confirmation, changes
// the database in a transaction, then repeats the change in the shown result without running the
// query again.
void TInJournalGoodsForm::ActionInInvoicesRowsBlockExecute()
{
    if (!resultReady(QStringLiteral("Таблица не открыта")))
        return;
    if (FResult->IsEmpty()) {
        CreateHint(QStringLiteral("Таблица пуста"));
        return;
    }
    Field *block = FResult->FieldByName(QStringLiteral("BLOCKISENABLED"));
    // A null counts as not blocked. Any other value than 0 or 1 ends the method, since 1 - old
    // below makes sense only for these two.
    const int old = block->IsNull() ? 0 : block->AsInteger();
    if (old != 0 && old != 1)
        return;
    if (GetConfirm(old == 1 ? QStringLiteral("Снять с блокировки?") : QStringLiteral("Установить блокировку для указанного товара?")) != 1)
        return;
    try {
        {
            // The inner braces end the scope before the shown row is touched. If the change or the
            // commit throws, control goes straight to the handler and the row edit is skipped.
            fb::WorkScope scope(DM()->GetDB(), true);
            ChangeInInvoicesRowsBlock(scope.transaction(), FResult->FieldByName(QStringLiteral("ID"))->AsLargeInt(), -1);
            scope.Commit();
        }
        FResult->Edit();
        // Flips the state: 1 becomes 0, while 0 or null becomes 1. The time set next is this
        // program's clock, not a value read back from the database.
        block->SetAsInteger(1 - old);
        FResult->FieldByName(QStringLiteral("BLOCK_REGDT"))->SetValue(Variant::fromDateTime(dt::Now()));
        FResult->Post();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TInJournalGoodsForm::contractButtonClick()
{
    // The picker gets the chosen organisation, or 0 without a helper, and the present contract ID.
    // What it returns goes through SetID_Contracts.
    if (GoodsJournalDialogs().GetContractIn)
        SetID_Contracts(GoodsJournalDialogs().GetContractIn(true, FOrg ? FOrg->IDInt() : 0, FIDContracts));
}

void TInJournalGoodsForm::showContractText()
{
    // Cleared first, so every early return below leaves the line empty and not showing an earlier
    // contract.
    EditInContract->clear();
    if (FIDContracts == 0 || !DM())
        return;
    const auto row = DM()->QueryValues(QStringLiteral("select a.date_doc, a.number_doc, a.comments from in_orgs_contracts a\r\n"
                                                         "where id = :id"),
                                          {FIDContracts});
    // A row shorter than three values cannot be shown. Otherwise the line stays empty only when
    // date and number are both missing; one of them is enough to show it.
    if (row.size() < 3 || row[0].isNullOrEmpty() && row[1].isNullOrEmpty())
        return;
    QString text = QStringLiteral("Дата: ") + row[0].toString() + QStringLiteral(", Номер: ") + row[1].toString();
    // Comments are added in brackets only when present: number 15 with the comment "доп" ends the
    // text with "Номер: 15 (доп)".
    if (!row[2].toString().isEmpty())
        text += QStringLiteral(" (") + row[2].toString() + QLatin1Char(')');
    EditInContract->setText(text);
}

void TInJournalGoodsForm::addScriptVariables(QList<std::tuple<QString, QString, Variant>> &Vars)
{
    // One consignor ID, 0 if the helper is missing, is published under two names, VarAgent2 and
    // VarConsignor. Keep both pairs equal when changing either.
    const qint64 consignor = FConsignor ? FConsignor->IDInt() : 0;
    Vars.append({QStringLiteral("VarAgent2"), QStringLiteral("int64"), Variant(consignor)});
    Vars.append({QStringLiteral("VarAgent2Name"), QStringLiteral("string"), Variant(EditConsignor->text())});
    Vars.append({QStringLiteral("VarConsignor"), QStringLiteral("int64"), Variant(consignor)});
    Vars.append({QStringLiteral("VarConsignorName"), QStringLiteral("string"), Variant(EditConsignor->text())});
}

void TInJournalGoodsForm::addPrintVariables(TRepoManager &Repo)
{
    // Every helper is tested, and a missing one gives 0 or an empty string, so each variable is
    // set in all cases. The edits need no test because the constructor creates them before its try
    // block.
    Repo.SetVariable(QStringLiteral("VARORGLIST"), Variant(FOrgs ? FOrgs->GetCheckedIDsAsString() : QString()));
    Repo.SetVariable(QStringLiteral("VARORGNameList"), Variant(FOrgs ? FOrgs->GetCheckedNamesAsString() : QString()));
    Repo.SetVariable(QStringLiteral("VARSUPPLIER"), Variant(FSupplier ? FSupplier->IDInt() : qint64(0)));
    Repo.SetVariable(QStringLiteral("VARSUPPLIER_NAME"), Variant(EditSupplier->text()));
    Repo.SetVariable(QStringLiteral("VARSUPPLIERLIST"), Variant(FSuppliers ? FSuppliers->GetCheckedIDsAsString() : QString()));
    Repo.SetVariable(QStringLiteral("VARSUPPLIERNameList"), Variant(FSuppliers ? FSuppliers->GetCheckedNamesAsString() : QString()));
    Repo.SetVariable(QStringLiteral("VARCONSIGNOR"), Variant(FConsignor ? FConsignor->IDInt() : qint64(0)));
    Repo.SetVariable(QStringLiteral("VARCONSIGNOR_NAME"), Variant(EditConsignor->text()));
    Repo.SetVariable(QStringLiteral("VARParentOrgList"), Variant(FParentOrgs ? FParentOrgs->GetCheckedIDsAsString() : QString()));
    Repo.SetVariable(QStringLiteral("VARParentORgNameList"),
                     Variant(FParentOrgs ? FParentOrgs->GetCheckedNamesAsString() : QString()));
}

// Makes the window known by type and registers separate rights for opening and for printing. The
// right that enables the block action is read in the constructor but not registered here.
void RegisterInJournalGoods()
{
    RegisterKnownForm<TInJournalGoodsForm>();
    RegisterPolicy(QStringLiteral("REPORTS:INJOURNALGOODS"), QStringLiteral("Журнал приходов"),
                   QStringLiteral("Доступ к аналитической форме \"Журнал приходов\""), true, true, 0);
    RegisterPolicy(QStringLiteral("REPORTS:INJOURNALGOODS:PRINT"), QStringLiteral("Журнал приходов: печать"),
                   QStringLiteral("Доступ к печати из формы \"Журнал приходов\""), true, true, 0);
}
