/*
 * Searches the register of our marks by the filters on two pages, shows the result in a grid, and
 * lets the user select rows and act on them. ActionOpenExecute gathers the filters and refills
 * CDS; the selection is kept beside it as row numbers, so it is valid only for the current result
 * and is cleared with each search. Unpacking, the 552 withdrawal and the 705 notice take the
 * selected rows, or the current row when none is selected. The look-ups use the current row alone.
 * Filters are saved on close and restored according to their check boxes.
 */
#include "MDLPSGTINSUnit.h"

#include "AppIniFile.h"
#include "CheckMarksInStoragesUnit.h"
#include "CheckMarksOutExternalUnit.h"
#include "ConfirmMDLPWithdrawalUnit.h"
#include "DM.h"
#include "RefLookups.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "KnownForms.h"
#include "MDLPDocListForSGTINUnit.h"
#include "MDLPOurMarks.h"
#include "MDLPOurMarksRun.h"
#include "MDLPOurOrgsEditHelper.h"
#include "MDLPRegisters.h"
#include "MDLPSuspendedForm.h"
#include "MarkingWindowEntries.h"
#include "MarksListForm.h"
#include "MyDBIniFile.h"
#include "OrgLookups.h"
#include "SelectionRowsHelper.h"
#include "TickStamp.h"
#include "ToolbarHelperUnit.h"
#include "zvConfirmUnit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Pairs of dataset field and column caption, in display order. The list is applied when the form
// is built and again after a search that leaves CDS open, so a column added here appears in both
// cases.
const std::vector<std::pair<const char *, const char *>> kOurMarksGrid = {
    {"SELL_NAME", "Торговое наименование"}, {"PROD_FORM_NAME", "Лекарственная форма"}, {"PROD_D_NAME", "Дозировка"},
    {"PROD_NAME", "Торговая марка (бренд)"}, {"FULL_PROD_NAME", "Полное наименование товара"}, {"GTIN", ""},
    {"SGTIN", "SGTIN (КИЗ)"}, {"PACK3_ID", "SSCC (третичная упаковка)"}, {"BATCH", "Серия"}, {"STATUS", "Статус|Значение"},
    {"STATUS_TEXT", "Статус|Расшифровка"}, {"STATUS_DATE", "Статус|Дата последней смены"},
    {"LAST_TRACING_OP_DATE", "Дата последней операции"}, {"OWNER", "Владелец"}, {"EXPIRATION_DATE", "Срок годности"},
    {"REG_HOLDER", "Держатель рег. удостоверения"}, {"INN", "ИНН владельца"}, {"EMISSION_TYPE", "Тип эмиссии"},
    {"RELEASE_DATE", "Дата изготовления"}, {"EMISSION_OPERATION_DATE", "Дата регистрации"},
    {"FEDERAL_SUBJECT_CODE", "Код субъекта РФ"}, {"FEDERAL_SUBJECT_NAME", "Местонахождение ЛП"}, {"PACK1_DESC", "Содержимое"},
    {"SOURCE_TYPE", "Источник финансирования"}, {"DRUG_CODE", "Внутренний идентификатор лек.препарата в ЕСКЛП"},
    {"OMS_ORDER_ID", "Идентификатор заказа СУЗ"},
    {"PACKING_INN", "Упаковщик во вторичую/третичную упаковку|ИНН/ITIN"},
    {"PACKING_NAME", "Упаковщик во вторичую/третичную упаковку|Наименование"},
    {"PACKING_ID", "Упаковщик во вторичую/третичную упаковку|ID"},
    {"CONTROL_INN", "Производитель стадии выпускающий контроль качества|ИНН/ITIN"},
    {"CONTROL_NAME", "Производитель стадии выпускающий контроль качества|Наименование"},
    {"CONTROL_ID", "Производитель стадии выпускающий контроль качества|ID"}, {"ID", ""},
    {"PACK1_DESC", "Полное наименование товара"}, {"CUSTOMS_POINT_ID", "Идентификатор места нахождения товара в ЗТК"},
    {"BILLING_STATE", "Состояние оплаты SGTIN\tc"}, {"VZN_DRUG", "Признак 7ВЗН"}, {"GNVLP", "ЖНВЛС"},
    {"halt_doc_date", "Решение о приостановке|Дата"}, {"halt_date", "Решение о приостановке|Дата вступления в силу"},
    {"halt_doc_num", "Решение о приостановке|Номер"}, {"halt_id", "Решение о приостановке|ID"},
    {"SYS_ID", "Субъект обращения|ID"}, {"SYS_NAME", "Субъект обращения|Наименования"},
    {"total_sold_part", "Суммарно выбытая доля\tc"}, {"total_withdrawal_part", "Суммарно списанная доля"},
    {"withdrawal_type_text", "Тип вывода из оборота"}, {"IN_INVOICES_TEXT", "Марки в нашей базе|Приходная накладная"},
    {"BALANCE_STRING", "Марки в нашей базе|Текущий остаток в накладной\tc"},
    {"OUT_INVOICES_TEXT", "Марки в нашей базе|Расходная накладная|Параметры"},
    {"OUT_INVOICES_DOC_REASON_NAME", "Марки в нашей базе|Расходная накладная|Основание"},
    {"OUT_INVOICES_DOC_REASON_ISCASH", "Марки в нашей базе|Расходная накладная|Чек ТЗ\tc"},
    {"OUT_INVOICES_DOC_REASON_MDLP_RR", "Марки в нашей базе|Расходная накладная|МДЛП РВ\tc"}};

const QString kOmHeader = QStringLiteral("Поиск в реестре наших КИЗ");
const QString kOmStatusHint = QStringLiteral("Зафиксировать статус для следующего сеанса");

// Starts at date 0. The special value text is a single space because Qt treats an empty string as
// having no special text at all.
DateEdit *omDate(const char *name)
{
    auto *d = new DateEdit;
    d->setObjectName(QString::fromLatin1(name));
    d->setSpecialValueText(QStringLiteral(" "));
    d->SetDate(0);
    return d;
}
QComboBox *omCombo(const char *name, const QStringList &items)
{
    auto *c = new QComboBox;
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    return c;
}
// The tooltip is set only when a hint is given; otherwise Qt derives it from the caption. The
// action belongs to the owner passed in and is not yet placed in any menu or toolbar.
QAction *omAction(QObject *owner, const char *name, const QString &caption, const QString &hint = QString())
{
    auto *a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        a->setToolTip(hint);
    return a;
}

} // namespace

// The order matters: the grid and the pages come first, then the fields and actions that live on
// them, and only then the helpers and the saved settings, which work on those widgets.
TMDLPSGTINSForm::TMDLPSGTINSForm(QWidget *parent) : QWidget(parent)
{
    QVBoxLayout *layout = MarkingWindowFrame(this, QStringLiteral("МДЛП - реестр наших КИЗ"), 1200, 700, ToolBar);
    auto *top = new QWidget(this);
    QHBoxLayout *row = MarkingMainOrgRow(top, EditMainOrg);
    LabelRecNo = new QLabel(top);
    LabelRecNo->setObjectName(QStringLiteral("LabelRecNo"));
    row->addStretch(1);
    row->addWidget(LabelRecNo);
    layout->addWidget(top);
    Pager = new QTabWidget(this);
    Pager->setObjectName(QStringLiteral("Pager"));
    TabData = new QWidget;
    TabData->setObjectName(QStringLiteral("TabData"));
    auto *dl = new QVBoxLayout(TabData);
    dl->setContentsMargins(0, 0, 0, 0);
    Grid3 = new TzvDBGrid(TabData);
    Grid3->setObjectName(QStringLiteral("Grid3"));
    Grid3->SetReadOnly(true);
    FDS = new DataSource(this);
    Grid3->SetDataSource(FDS);
    dl->addWidget(Grid3);
    MDLPSetGridColumns(Grid3, kOurMarksGrid);
    TabGeneral = new QWidget;
    TabGeneral->setObjectName(QStringLiteral("TabGeneral"));
    TabOur = new QWidget;
    TabOur->setObjectName(QStringLiteral("TabOur"));
    Pager->addTab(TabData, QStringLiteral("Данные"));
    Pager->addTab(TabGeneral, QStringLiteral("Общие"));
    Pager->addTab(TabOur, QStringLiteral("Марки в нашей базе"));
    layout->addWidget(Pager, 1);
    buildGeneral();
    buildOur();
    buildActions();
    // Shows position and size, such as "5 : 120" for the fifth of 120 rows, and clears the label
    // when the table is closed.
    CDS.AfterScroll = [this](DataSet &) {
        LabelRecNo->setText(CDS.Active() ? QString::number(CDS.RecNo()) + QStringLiteral(" : ") + QString::number(CDS.RecordCount())
                                         : QString());
    };
    // A failure in the helpers or in the saved settings is reported, but the window still opens
    // with whatever has been set up by then.
    try {
        new TToolbarHelper(ToolBar, true);
        new TMDLPOurOrgsEditHelper(EditMainOrg, false);
        // Created before the settings are read, so an error there cannot leave the form without a
        // selection.
        Selection = new TSelectionRowsHelper(Grid3, 50);
        restoreSettings();
        Grid3->SetShowColumnProperty(QStringLiteral("SELECTED"), QString(), clNone, TColor(GetAppIniFile()->ColorSelected()),
                                     zvUnassigned);
        Grid3->OnGetCellParams = [this](QObject *, Field *f, CellFont &font, TColor &bg, bool) {
            // The selection is keyed by record number written as text, so row 17 is looked up as
            // "17". Selected rows take the font and background registered above under the name
            // SELECTED.
            if (f && CDS.Active() && !CDS.IsEmpty() && Selection->IsSelected(QString::number(CDS.RecNo())))
                Grid3->GetShowColumnProperty(QStringLiteral("SELECTED"), f, font, bg);
        };
    } catch (const Exception &e) {
        // Reached with a null Selection when one of the earlier helpers threw. The other methods
        // use the pointer without a test, so it has to exist in any case.
        if (!Selection)
            Selection = new TSelectionRowsHelper(Grid3, 50);
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии формы \"") + windowTitle() + QLatin1Char('"'));
    }
    // The data page comes first in the tab order, but the window opens on the filters, as there is
    // nothing to show before a search.
    Pager->setCurrentWidget(TabGeneral);
}

TMDLPSGTINSForm::~TMDLPSGTINSForm()
{
    // The scroll handler reads CDS and writes to the label, so it is removed before the table is
    // detached and destroyed. The grid is a child widget and outlives CDS, which is why the data
    // source must let go of it here.
    CDS.AfterScroll = nullptr;
    FDS->SetDataSet(nullptr);
}

// The name of the class at run time serves as the settings section, so renaming the class makes
// the stored values unreachable.
QString TMDLPSGTINSForm::section() const { return QString::fromLatin1(metaObject()->className()); }

// Fills the page row by row through the local helper, so the order of the calls is the order on
// screen. The members are assigned inside the call arguments, which keeps each field next to its
// label and check box.
void TMDLPSGTINSForm::buildGeneral()
{
    auto *g = new QGridLayout(TabGeneral);
    int row = 0;
    // Lays out one row: the field in column 0, an optional second field in column 1, an optional
    // check box in column 2 and the label in column 3. The label column stays aligned because
    // missing parts leave their cells empty. Widgets created without a parent are adopted by the
    // page here.
    auto line = [&](QWidget *w, const QString &label, QCheckBox *fix = nullptr, QWidget *second = nullptr) {
        w->setParent(TabGeneral);
        g->addWidget(w, row, 0);
        if (second) {
            second->setParent(TabGeneral);
            g->addWidget(second, row, 1);
        }
        if (fix) {
            fix->setParent(TabGeneral);
            g->addWidget(fix, row, 2);
        }
        g->addWidget(new QLabel(label, TabGeneral), row, 3);
        ++row;
    };
    const QString dateHint = QStringLiteral("Зафиксировать начальную дату для следующего сеанса");
    CheckLast_Tracing_op_date_from = MarksFix("CheckLast_Tracing_op_date_from");
    CheckLast_Tracing_op_date_from->setToolTip(dateHint);
    line(EditLast_Tracing_op_date_from = omDate("EditLast_Tracing_op_date_from"), QStringLiteral("-последняя операция"),
         CheckLast_Tracing_op_date_from, EditLast_Tracing_op_date_to = omDate("EditLast_Tracing_op_date_to"));
    CheckEmission_operation_date_from = MarksFix("CheckEmission_operation_date_from");
    CheckEmission_operation_date_from->setToolTip(dateHint);
    line(EditEmission_operation_date_from = omDate("EditEmission_operation_date_from"), QStringLiteral("-даты регистрации"),
         CheckEmission_operation_date_from, EditEmission_operation_date_to = omDate("EditEmission_operation_date_to"));
    line(EditSell_Name = MarksEdit("EditSell_Name"), QStringLiteral("-торговое наименование"));
    line(EditProd_Name = MarksEdit("EditProd_Name"), QStringLiteral("-торговая марка (бренд)"));
    line(EditBatch = MarksEdit("EditBatch"), QStringLiteral("-производственная\r\n серия"));
    line(EditGTIN = MarksEdit("EditGTIN"), QStringLiteral("-GTIN (штрихкод)"));
    line(EditSGTIN = MarksEdit("EditSGTIN"), QStringLiteral("-SGTIN (КИЗ)"));
    line(EditSSCC = MarksEdit("EditSSCC"), QStringLiteral("-код третичной \r\n упаковки (SSCC)"));
    CheckFixSysID = MarksFix("CheckFixSysID");
    CheckFixSysID->setToolTip(QStringLiteral("Зафиксировать SysID организации или ID склада"));
    EditSysID = MarksEdit("EditSysID");
    QAction *pick = EditSysID->addAction(QIcon(), QLineEdit::TrailingPosition);
    pick->setText(QStringLiteral("..."));
    pick->setObjectName(QStringLiteral("EditSysIDPick"));
    connect(pick, &QAction::triggered, this, [this] {
        // Without a data module the button does nothing. An empty answer from the picker also
        // leaves the typed identifier untouched.
        if (TDM *dm = DM()) {
            const QString id = MDLPPickPlaceOrOrgID(dm, [dm] { return dm->RefLookups().Orgs.SelectOrg(atStorage, QString(), 0, QString(), QString()); });
            if (!id.isEmpty())
                EditSysID->setText(id);
        }
    });
    line(EditSysID, QStringLiteral("-идентификатор \r\n организации или склада"), CheckFixSysID);
    line(EditINN = MarksEdit("EditINN"), QStringLiteral("-ИНН владельца"));
    CheckFixStatus = MarksFix("CheckFixStatus");
    CheckFixWithdrawalType = MarksFix("CheckFixWithdrawalType");
    CheckFixSource = MarksFix("CheckFixSource");
    for (QCheckBox *c : {CheckFixStatus, CheckFixWithdrawalType, CheckFixSource})
        c->setToolTip(kOmStatusHint);
    // This list and the withdrawal types are created empty and filled in restoreSettings, where a
    // failure to get the items is caught. The sources, by contrast, are filled right away.
    line(EditStatus = omCombo("EditStatus", {}), QStringLiteral("-статус КИЗ"), CheckFixStatus);
    line(EditWithdrawalType = omCombo("EditWithdrawalType", {}), QStringLiteral("-тип вывода из оборота"), CheckFixWithdrawalType);
    line(EditSource = omCombo("EditSource", MDLPSourceItems()), QStringLiteral("-источник данных"), CheckFixSource);
    g->setColumnStretch(4, 1);
    // The row after the last one takes all spare height, which keeps the fields together at the
    // top.
    g->setRowStretch(row, 1);
}

// The check box asks the search to add what our database knows about each mark, and the list below
// it limits the result by the mark's status there. Both are handed to MDLPGetSGTINS separately
// from the filter structure.
void TMDLPSGTINSForm::buildOur()
{
    auto *g = new QGridLayout(TabOur);
    CheckAddOurInfo = new QCheckBox(QStringLiteral("Включить информацию о марке в нашей базе"), TabOur);
    CheckAddOurInfo->setObjectName(QStringLiteral("CheckAddOurInfo"));
    g->addWidget(CheckAddOurInfo, 0, 0, 1, 3);
    EditOurStatus = omCombo("EditOurStatus", MDLPOurStatusItems());
    EditOurStatus->setParent(TabOur);
    CheckFixOurStatus = MarksFix("CheckFixOurStatus");
    CheckFixOurStatus->setParent(TabOur);
    CheckFixOurStatus->setToolTip(kOmStatusHint);
    g->addWidget(EditOurStatus, 1, 0);
    g->addWidget(CheckFixOurStatus, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("-статус КИЗ в нашей базе"), TabOur), 1, 2);
    g->setColumnStretch(3, 1);
    g->setRowStretch(2, 1);
}

// Creates the actions, places them on the toolbar and in the grid's menu, and connects them. It
// needs ToolBar and Grid3 to exist. Related actions share one handler that receives a flag, a rule
// number or the action itself.
void TMDLPSGTINSForm::buildActions()
{
    ActionOpen = MarkingToolAction(ToolBar, "ActionOpen", QStringLiteral("Открыть"), QStringLiteral("Произвести поиск в МДЛП"));
    ActionOpen->setShortcut(QKeySequence(Qt::Key_F3));
    // Adding the action to the form as well ties F3 to the whole window and not only to the
    // toolbar.
    addAction(ActionOpen);
    ActionUNPACKSSCC = omAction(this, "ActionUNPACKSSCC", QStringLiteral("Разобрать SSCC (полная разагрегация)"),
                                QStringLiteral("Полная разагрегация SSCC по 912 схеме"));
    ActionUNPACKSSCCDT = omAction(this, "ActionUNPACKSSCCDT", QStringLiteral("Разобрать SSCC (полная разагрегация) с указанием даты"),
                                  QStringLiteral("Полная разагрегация SSCC по 912 схеме с указанием даты"));
    auto *unpackMenu = new QMenu(this);
    unpackMenu->addAction(ActionUNPACKSSCC);
    unpackMenu->addAction(ActionUNPACKSSCCDT);
    unpackMenu->setDefaultAction(ActionUNPACKSSCC);
    ToolButton1 = new QToolButton(ToolBar);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolButton1->setText(QStringLiteral("Разобрать"));
    ToolButton1->setToolTip(QStringLiteral("Полная разагрегация SSCC по 912 схеме"));
    ToolButton1->setMenu(unpackMenu);
    // The button has two parts: the arrow opens the menu with both variants, and the button itself
    // runs the variant without a date through the connection below.
    ToolButton1->setPopupMode(QToolButton::MenuButtonPopup);
    ToolBar->addWidget(ToolButton1);
    connect(ToolButton1, &QToolButton::clicked, ActionUNPACKSSCC, &QAction::trigger);
    Btn552 = MarkingToolAction(ToolBar, "Btn552", QStringLiteral("Списание"), QStringLiteral("Отправить на списание все выделенные позиции"));
    Btn705 = MarkingToolAction(ToolBar, "Btn705", QStringLiteral("705"),
                               QStringLiteral("Регистрация в ИС МДЛП сведений об отсутствии лекарственных препаратов на балансе"));
    ActionEnter = omAction(this, "ActionEnter", QStringLiteral("Выбрать"), QStringLiteral("Выбрать организацию"));
    ActionEnter->setEnabled(false);
    ActionEnter->setVisible(false);

    ActionMDLPSSCCPublic = omAction(this, "ActionMDLPSSCCPublic", QStringLiteral("Поиск SSCC в МДЛП по общедоступному реестру"));
    ActionMDLPSGTINPublic = omAction(this, "ActionMDLPSGTINPublic", QStringLiteral("Поиск SGTIN в МДЛП по общедоступному реестру"));
    ActionMDLPSSCC = omAction(this, "ActionMDLPSSCC", QStringLiteral("Анализ SSCC (наш реестр)"));
    ActionMDLPDocListForSgtin = omAction(this, "ActionMDLPDocListForSgtin", QStringLiteral("Запрос в МДЛП списка документов для SGTIN"));
    ActionCheckMarksInStorages =
        omAction(this, "ActionCheckMarksInStorages", QStringLiteral("Найти марку в отчете \"Марки в приходных накладных\""));
    ActionCheckMarksOutStorages =
        omAction(this, "ActionCheckMarksOutStorages", QStringLiteral("Найти марку в отчете \"Марки в расходных накладных\""));
    NSelectOne = omAction(this, "NSelectOne", QStringLiteral("Выделить позицию"));
    NSelectOne->setShortcut(QKeySequence(Qt::ALT | Qt::Key_S));
    NSelAllPos = omAction(this, "NSelAllPos", QStringLiteral("Выделить всё"));
    NSelAllPos->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    NSelNonePos = omAction(this, "NSelNonePos", QStringLiteral("Снять пометки с выделенных"));
    NSelInvertPos = omAction(this, "NSelInvertPos", QStringLiteral("Инвертировать выделенные"));
    NSelectOutDocReasonsTZ = omAction(this, "NSelectOutDocReasonsTZ", QStringLiteral("Выделить все, которые отгружены как чеки ТЗ"));
    NSelectExpiredDate = omAction(this, "NSelectExpiredDate", QStringLiteral("Выделить марки с истекшим сроком годности"));
    NSelectSSCC = omAction(this, "NSelectSSCC", QStringLiteral("Выделить все, которые внутри SSCC"));
    NSelectSSCCFirst =
        omAction(this, "NSelectSSCCFirst", QStringLiteral("Выделить все, которые внутри SSCC (только первые SGTIN внутри одной SSCC)"));

    PopupMenuMain = new QMenu(Grid3);
    PopupMenuMain->setObjectName(QStringLiteral("PopupMenuMain"));
    for (QAction *a : {ActionMDLPSSCCPublic, ActionMDLPSGTINPublic, ActionMDLPSSCC, ActionMDLPDocListForSgtin,
                       ActionCheckMarksInStorages, ActionCheckMarksOutStorages})
        PopupMenuMain->addAction(a);
    PopupMenuMain->addSeparator();
    // A separate item is used because its caption differs from the toolbar action; it only
    // triggers that action, so the work stays in one place.
    QAction *unpackItem = PopupMenuMain->addAction(QStringLiteral("Разобрать SSCC (Разагрегация)"));
    unpackItem->setObjectName(QStringLiteral("NUnpackSSCC"));
    connect(unpackItem, &QAction::triggered, ActionUNPACKSSCC, &QAction::trigger);
    PopupMenuMain->addSeparator();
    for (QAction *a : {NSelectOne, NSelAllPos, NSelNonePos, NSelInvertPos, NSelectOutDocReasonsTZ, NSelectExpiredDate, NSelectSSCC,
                       NSelectSSCCFirst})
        PopupMenuMain->addAction(a);
    PopupMenuMain->setDefaultAction(NSelectOne);
    Grid3->SetPopupMenu(PopupMenuMain);
    // Actions that sit only in a popup menu do not react to their shortcuts while the menu is
    // closed. Adding them to the grid makes Alt+S and Ctrl+A work there.
    Grid3->addActions({NSelectOne, NSelAllPos});
    // A double click runs the menu's default item, set above to NSelectOne, and so toggles the
    // selection of the row.
    Grid3->OnDblClick = [this] { Grid3->ClickDefaultPopup(); };

    connect(ActionOpen, &QAction::triggered, this, &TMDLPSGTINSForm::ActionOpenExecute);
    connect(ActionUNPACKSSCC, &QAction::triggered, this, [this] { unpack(false); });
    connect(ActionUNPACKSSCCDT, &QAction::triggered, this, [this] { unpack(true); });
    connect(Btn552, &QAction::triggered, this, [this] { send(false); });
    connect(Btn705, &QAction::triggered, this, [this] { send(true); });
    // The action is captured by value and passed on, and lookup tells the cases apart by comparing
    // the pointer with the members.
    for (QAction *a : {ActionMDLPSSCCPublic, ActionMDLPSGTINPublic, ActionMDLPSSCC, ActionMDLPDocListForSgtin,
                       ActionCheckMarksInStorages, ActionCheckMarksOutStorages})
        connect(a, &QAction::triggered, this, [this, a] { lookup(a); });
    connect(NSelectOne, &QAction::triggered, this, [this] {
        if (CDS.Active() && !CDS.IsEmpty())
            Selection->InvertSelection(QString::number(CDS.RecNo()));
    });
    // Copied into each of the three handlers below, so it does not depend on this function still
    // running. With a closed table there are no rows to mark, and the call is skipped.
    auto all = [this](TSelectionType t) {
        if (CDS.Active())
            Selection->SetSelectionAll(t, QString());
    };
    connect(NSelAllPos, &QAction::triggered, this, [all] { all(TSelectionType::stAll); });
    connect(NSelNonePos, &QAction::triggered, this, [all] { all(TSelectionType::stNone); });
    connect(NSelInvertPos, &QAction::triggered, this, [all] { all(TSelectionType::stInvert); });
    // Numbers the actions from 0 in list order, so NSelectSSCC gets 2 and NSelectSSCCFirst gets 3.
    // SelectByRule casts the number to TMDLPSelectRule, so this list and that enumeration must
    // keep the same order. The number is copied into each handler as it is created.
    int rule = 0;
    for (QAction *a : {NSelectOutDocReasonsTZ, NSelectExpiredDate, NSelectSSCC, NSelectSSCCFirst})
        connect(a, &QAction::triggered, this, [this, r = rule++] { SelectByRule(r); });
}

// Reads the check boxes first, because they decide which of the other stored values are used.
// Fields whose box is clear keep the state the build methods gave them.
void TMDLPSGTINSForm::restoreSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    const QString s = section();
    for (QCheckBox *c : {CheckLast_Tracing_op_date_from, CheckEmission_operation_date_from, CheckFixSysID, CheckFixStatus,
                         CheckFixWithdrawalType, CheckFixSource, CheckFixOurStatus, CheckAddOurInfo})
        ReadComponent(ini, c);
    // One check box governs both ends of the period, although its tooltip speaks of the starting
    // date only.
    if (CheckLast_Tracing_op_date_from->isChecked())
        for (DateEdit *d : {EditLast_Tracing_op_date_from, EditLast_Tracing_op_date_to})
            ReadComponent(ini, d);
    if (CheckEmission_operation_date_from->isChecked())
        for (DateEdit *d : {EditEmission_operation_date_from, EditEmission_operation_date_to})
            ReadComponent(ini, d);
    // A storage identifier from the database settings takes precedence over the one remembered
    // from the last session, whatever the check box says. The remembered one is read only when
    // there is none, including the case of no data module.
    const QString place = DM() && DM()->Ini() ? DM()->Ini()->MDLPFilterStorageID().trimmed() : QString();
    if (!place.isEmpty())
        EditSysID->setText(place);
    else if (CheckFixSysID->isChecked())
        EditSysID->setText(ini.ReadString(s, QStringLiteral("SysID"), QString()));
    if (CheckFixOurStatus->isChecked())
        ReadComponent(ini, EditOurStatus, Variant(0));
    if (CheckFixSource->isChecked())
        ReadComponent(ini, EditSource, Variant(0));
    // Has its own handler, so a failure to get the lists costs only these two filters and is
    // reported as a hint, while the constructor carries on with the grid's colours.
    try {
        EditStatus->addItems(MDLPStatusItems());
        EditStatus->setCurrentIndex(0);
        // The index can be restored only after the items are in. It is clamped because the list
        // may have become shorter: with 12 items a stored 20 selects the last one, index 11.
        if (CheckFixStatus->isChecked())
            EditStatus->setCurrentIndex(qBound(0, ini.ReadInteger(s, QStringLiteral("Status"), 0), EditStatus->count() - 1));
        EditWithdrawalType->addItems(MDLPWithdrawalTypeItems());
        EditWithdrawalType->setCurrentIndex(0);
        if (CheckFixWithdrawalType->isChecked())
            ReadComponent(ini, EditWithdrawalType, Variant(0));
    } catch (const Exception &e) {
        CreateHintW(e.message(), QStringLiteral("Ошибка при инициализации списка статусов"));
    }
}

// Writes the values whether or not their boxes are checked, since the boxes are consulted when
// reading. Names, series, GTIN, SGTIN, SSCC and INN are not stored, so those fields start empty in
// a new window. Errors are shown and swallowed here, which lets the window close.
void TMDLPSGTINSForm::storeSettings()
{
    try {
        TAppIniFile &ini = *GetAppIniFile();
        for (QObject *c : std::initializer_list<QObject *>{
                 CheckLast_Tracing_op_date_from, CheckEmission_operation_date_from, CheckFixSysID, CheckFixStatus,
                 CheckFixWithdrawalType, CheckFixSource, CheckFixOurStatus, EditLast_Tracing_op_date_from,
                 EditLast_Tracing_op_date_to, EditEmission_operation_date_from, EditEmission_operation_date_to, EditOurStatus,
                 CheckAddOurInfo, EditSource, EditWithdrawalType})
            WriteComponent(ini, c);
        // The status and the identifier are written under explicit keys, and restoreSettings must
        // read the same "Status" and "SysID" names.
        ini.WriteInteger(section(), QStringLiteral("Status"), EditStatus->currentIndex());
        ini.WriteString(section(), QStringLiteral("SysID"), EditSysID->text());
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TMDLPSGTINSForm::closeEvent(QCloseEvent *event)
{
    storeSettings();
    QWidget::closeEvent(event);
}

// Gives 0 when the edit has no helper, which can happen if the constructor failed before creating
// it.
qint64 TMDLPSGTINSForm::OrgID() const
{
    auto *h = TMDLPOurOrgsEditHelper::GetHelper(EditMainOrg, false);
    return h ? h->ID() : 0;
}

void TMDLPSGTINSForm::SetOrgID(qint64 Id)
{
    if (auto *h = TMDLPOurOrgsEditHelper::GetHelper(EditMainOrg, false))
        h->SetID(Id);
}

// Runs the search: collects the filters, clears the selection, refills CDS under a wait window,
// reports the counts and switches to the data page. After a stop or an error, rows already in an
// open CDS are still shown.
void TMDLPSGTINSForm::ActionOpenExecute()
{
    const qint64 started = GetTickCount64();
    TMDLPOurMarksFilter f;
    f.SysID = EditSysID->text();
    f.INN = EditINN->text();
    f.ProdName = EditProd_Name->text();
    f.SellName = EditSell_Name->text();
    f.Batch = EditBatch->text();
    f.GTIN = EditGTIN->text();
    f.SGTIN = EditSGTIN->text();
    f.SSCC = EditSSCC->text();
    f.LastTracingFrom = EditLast_Tracing_op_date_from->Date();
    f.LastTracingTo = EditLast_Tracing_op_date_to->Date();
    f.EmissionFrom = EditEmission_operation_date_from->Date();
    f.EmissionTo = EditEmission_operation_date_to->Date();
    // Source and status are passed as list positions, not as texts, so the order of the items in
    // these lists has a meaning for the filter.
    f.Source = EditSource->currentIndex();
    f.Status = EditStatus->currentIndex();
    int total = 0, kept = 0, loaded = 0;
    // Captures by reference and is evaluated only when a message is built, so it reports the
    // counters and the time at that moment, also after a stop. Whole seconds are shown: 4900
    // milliseconds give 4.
    auto counts = [&] {
        return QStringLiteral("Выведено позиций: %1 из %2, время: %3 сек.").arg(kept).arg(total).arg((GetTickCount64() - started) / 1000);
    };
    // The selection holds row numbers, and after a new search the same numbers would point at
    // different marks. Clearing it first keeps a later withdrawal from picking up wrong rows.
    Selection->Clear();
    // The grid stays detached while CDS is closed and filled, and is attached again below only if
    // the table is open.
    FDS->SetDataSet(nullptr);
    try {
        TMyWait wait(QStringLiteral("Идет поиск SGTIN в МДЛП"), this, this, true, true);
        wait.SHOW();
        CDS.Close();
        MDLPGetSGTINS(MDLPOurMarksFilterMembers(f), EditWithdrawalType->currentIndex(), CheckAddOurInfo->isChecked(), &wait, total,
                      kept, loaded, nullptr, &CDS, EditOurStatus->currentIndex(), OrgID());
        CreateHintI(counts(), kOmHeader, 86400);
    } catch (const EAbort &) {
        CreateHintW(QStringLiteral("Операция остановлена пользователем\r\n") + counts(), kOmHeader, 86400);
    } catch (const Exception &e) {
        CreateHintE(e.message() + QStringLiteral("\r\n") + counts(), QStringLiteral("Ошибка поиска в реестре наших КИЗ"), 86400);
    }
    if (CDS.Active()) {
        FDS->SetDataSet(&CDS);
        // The columns are set again after each attach, so the captions and their order hold for
        // the new table too.
        MDLPSetGridColumns(Grid3, kOurMarksGrid);
        CDS.First();
    }
    Pager->setCurrentWidget(TabData);
}

// Turns the text keys into numbers and sorts them, so the rows come out in table order: the keys
// "10" and "9" give 9, 10. An empty selection gives an empty list.
std::vector<int> TMDLPSGTINSForm::SelectedRows() const
{
    std::vector<int> out;
    for (const QString &k : Selection->GetSelectionIDArray())
        out.push_back(k.toInt());
    std::sort(out.begin(), out.end());
    return out;
}

// Adds the rows that match a rule to the selection and never removes any, so several rules can be
// combined. Today's date is passed along for the rule on expired marks.
void TMDLPSGTINSForm::SelectByRule(int Rule)
{
    if (!CDS.Active() || !Selection->Enabled())
        return;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const std::vector<int> rows = MDLPSelectByRule(CDS, TMDLPSelectRule(Rule), Today());
        // Counts only rows that were not selected before: if the rule returns 5 rows and 2 of them
        // are already marked, the message says 3.
        int added = 0;
        for (int n : rows)
            if (!Selection->IsSelected(QString::number(n))) {
                Selection->SetSelected(QString::number(n), true);
                ++added;
            }
        QApplication::restoreOverrideCursor();
        CreateHintI(QStringLiteral("Найдено позиций: ") + QString::number(added));
    } catch (const Exception &e) {
        // Qt keeps override cursors on a stack, so each set needs its own restore. The normal path
        // restores before its message, and this one does it after an error.
        QApplication::restoreOverrideCursor();
        CreateHintE(e.message());
    }
}

// Falls back to the current row when nothing is selected. The callers check the table first,
// because a closed or empty one has no current row to offer.
std::vector<TMDLPMarkRow> TMDLPSGTINSForm::rowsToSend()
{
    const std::vector<int> selected = SelectedRows();
    return MDLPReadMarkRows(CDS, selected.empty() ? std::vector<int>{CDS.RecNo()} : selected);
}

void TMDLPSGTINSForm::unpack(bool AskDate)
{
    if (!MarksCheckTable(CDS))
        return;
    // Records whether the user marked rows, since rowsToSend returns a list in both cases and the
    // sender could not tell a single marked row from the fallback to the current one.
    const bool fromSelection = Selection->SelectionCount() > 0;
    TMDLPOurMarksSender sender(OrgID());
    // The search is repeated only when Unpack returns true. That also clears the selection, whose
    // row numbers no longer apply.
    if (sender.Unpack(rowsToSend(), fromSelection, AskDate))
        ActionOpenExecute();
}

// Notice chooses between two ways: true sends the rows by scheme 705 after a plain confirmation,
// false asks for a withdrawal type in a dialog and sends them by scheme 552. The table is not
// searched again after either, so the selection stays as it was.
void TMDLPSGTINSForm::send(bool Notice)
{
    if (!MarksCheckTable(CDS))
        return;
    TMDLPOurMarksSender sender(OrgID());
    if (Notice) {
        if (GetConfirm(QStringLiteral("Отправить выделенные позиции схемой 705?")) != 1)
            return;
        sender.Send705(rowsToSend());
        return;
    }
    TConfirmMDLPWithdrawalForm dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString type = dialog.GetCurrWithdrawalType();
    // The dialog can be accepted without a type, and in that case nothing is sent.
    if (type.isEmpty()) {
        CreateHintW(QStringLiteral("Не указан тип списания"));
        return;
    }
    sender.Send552(rowsToSend(), type);
}

// Opens another window for the current row, ignoring the selection. The SSCC actions are handled
// first and need only the SSCC; everything after them needs the SGTIN.
void TMDLPSGTINSForm::lookup(QAction *Which)
{
    if (!MarksCheckTable(CDS))
        return;
    const QString sgtin = MarksCell(CDS, QStringLiteral("sgtin")), sscc = MarksCell(CDS, QStringLiteral("pack3_id"));
    MarkingWindowEntries &e = MarkingEntries();
    if (Which == ActionMDLPSSCCPublic || Which == ActionMDLPSSCC) {
        if (sscc.isEmpty()) {
            CreateHintW(QStringLiteral("SSCC пуст в этой таблице"));
            return;
        }
        // Picks the entry by reference and calls it only if it has been set, so an unset entry
        // makes the menu item do nothing. Note the argument order: organisation first, then the
        // code.
        auto &entry = Which == ActionMDLPSSCC ? e.ShowMDLPQuerySSCCForm : e.ShowMDLPQuerySSCCPublicForm;
        if (entry)
            entry(OrgID(), sscc);
        return;
    }
    if (Which == ActionMDLPSGTINPublic) {
        if (sgtin.isEmpty())
            CreateHintW(QStringLiteral("SSGTIN пуст в этой таблице"));
        else if (e.ShowMDLPQuerySGTINPublicForm)
            e.ShowMDLPQuerySGTINPublicForm(OrgID(), sgtin);
        return;
    }
    // Guards the three remaining actions together: the document list and both invoice reports
    // start from the SGTIN.
    if (sgtin.isEmpty()) {
        CreateHintW(QStringLiteral("Не указан SGTIN в данной записи"));
        return;
    }
    const qint64 org = OrgID();
    if (Which == ActionMDLPDocListForSgtin) {
        auto *w = qobject_cast<TMDLPDOCListForSGTINForm *>(
            CreateFormWithWaitCursor([](QWidget *owner) { return CreateKnownForm(QStringLiteral("TMDLPDOCListForSGTINForm"), owner); }));
        // The cast gives null both when no form was created and when it is of another class, and
        // either way there is nothing to fill in.
        if (!w)
            return;
        w->show();
        // The organisation and the SGTIN must both be in place before Open starts the request, or
        // it would run with the window's own initial values.
        if (auto *h = TMDLPOurOrgsEditHelper::GetHelper(w->EditMainOrg, false))
            h->SetID(org);
        w->EditSGTIN->setText(sgtin);
        w->Open();
        return;
    }
    // Only the two invoice reports are left here, so an action that is not the incoming one is
    // taken as the outgoing one. A new look-up action needs its own branch above.
    const QString name = Which == ActionCheckMarksInStorages ? QStringLiteral("TCheckMarksInStoragesForm")
                                                             : QStringLiteral("TCheckMarksOutExternalForm");
    auto *w = qobject_cast<TMarksListForm *>(CreateFormWithWaitCursor([&](QWidget *owner) { return CreateKnownForm(name, owner); }));
    if (!w)
        return;
    w->show();
    // The shared base class is enough to show and refresh the report, but the SGTIN field is
    // reached through the concrete class, hence the second cast.
    if (auto *in = qobject_cast<TCheckMarksInStoragesForm *>(w))
        in->EditSGTIN->setText(sgtin);
    else if (auto *out = qobject_cast<TCheckMarksOutExternalForm *>(w))
        out->EditSGTIN->setText(sgtin);
    if (auto *h = TMDLPOurOrgsEditHelper::GetHelper(w->EditMainOrg, false))
        h->SetID(org);
    w->ActionRefreshExecute();
}

// Opens the register and searches for one SGTIN at once; returns null when the form could not be
// created. Filters restored from the last session, such as a fixed status or period, stay in force
// and can narrow this search too.
TMDLPSGTINSForm *ShowOurMarksRegister(qint64 IdOrg, const QString &SGTIN)
{
    auto *w = qobject_cast<TMDLPSGTINSForm *>(
        CreateFormWithWaitCursor([](QWidget *owner) { return CreateKnownForm(QStringLiteral("TMDLPSGTINSForm"), owner); }));
    if (!w)
        return nullptr;
    // Organisation and SGTIN are set after the constructor has restored its settings and before
    // the search reads them.
    w->SetOrgID(IdOrg);
    w->show();
    w->EditSGTIN->setText(SGTIN);
    w->ActionOpenExecute();
    return w;
}
