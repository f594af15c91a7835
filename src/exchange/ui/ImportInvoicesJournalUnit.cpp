/*
 * Shows the register of invoices received from suppliers and starts the work on them: loading,
 * marking, deletion, answers, EGAIS import and opening in the import window. The settings page is
 * turned into a filter, a background thread loads the journal's table by it, and loadDone attaches
 * the result to the grid, which stays detached and the window disabled in the meantime. Marks on
 * rows are kept by the selection helper as text IDs and copied to the journal before it acts on
 * them. Colours come from named rules edited on their own page, registered with the grid and
 * looked up for each cell. Settings are read in the constructor and written in the destructor.
 */
#include "ImportInvoicesJournalUnit.h"

#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "DMQueries.h"
#include "DBThread.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "EgaisImport.h"
#include "Exceptions.h"
#include "FileExecute.h"
#include "GridColumnHelpers.h"
#include "ImportInvoiceUnit.h"
#include "EDOAnswerDialogUnit.h"
#include "EgaisAnswerDialogUnit.h"
#include "Formatting.h"
#include "SelectionRowsUnit.h"
#include "ShowSaveJournalUnit.h"
#include "KnownForms.h"
#include "MyWaitOpening.h"
#include "QtColors.h"
#include "RepoManager.h"
#include "SelectionRowsHelper.h"
#include "ShowEGAISDocsUnit.h"
#include "SupplierAnswers.h"
#include "p2RefElementOrgCodesUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvCursorUnit.h"
#include "zvDBGridControl.h"
#include "zvControls.h"
#include "ToolbarHelperUnit.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

// The way a source file is opened; by default it goes to FileExecute with the file's folder. As a
// static std::function it can be replaced for all journal windows at once.
std::function<void(const QString &, const QString &)> TImportInvoicesJournalForm::OpenFile =
    [](const QString &file, const QString &folder) { FileExecute(file, QString(), folder); };

namespace {

const QString kJournalSection = QStringLiteral("TImportInvoicesJournalForm");

// The grid's columns: field and title.
const char *const kJournalColumns[][2] = {
    {"import_dt", "Дата импорта"},
    {"create_invoice_dt", "Дата приема накладной в нашу базу"},
    {"date_deleted", "Удалено"},
    {"date_doc", "Дата накладной"},
    {"number_doc", "Номер документа"},
    {"summary", "Сумма по документу"},
    {"ROWS_CNT", "Строк в документе"},
    {"DUPLICATES_CNT", "Повтор номера накладной"},
    {"name_org", "Поставщик|Наименование"},
    {"ID_ORGS", "Поставщик|Код (внутр.)"},
    {"ID_ORG_EXTERN", "Поставщик|Код внешний"},
    {"name_org_internal", "Поставщик|Наименование (внутр.)"},
    {"ORG_ADV", "Поставщик|дополнительно"},
    {"ID_CONSIGNOR", "Поставщик|Грузоотправитель|Код (внутр.)"},
    {"ID_CONSIGNOR_EXTERN", "Поставщик|Грузоотправитель|Код внешний"},
    {"NAME_CONSIGNOR", "Поставщик|Грузоотправитель|Наименование"},
    {"NAME_CONSIGNOR_INTERNAL", "Поставщик|Грузоотправитель|Наименование (внутр.)"},
    {"name_consignee", "Грузополучатель|Наименование"},
    {"id_consignee_extern", "Грузополучатель|Код внешний"},
    {"id_consignee", "Грузополучатель|ID (внутр.)"},
    {"name_consignee_internal", "Грузополучатель|Наименование (внутр.)"},
    {"STORAGE_ADV", "Грузополучатель|дополнительно"},
    {"DOC_REASON_ADV", "Основание (дополнительно)"},
    {"INFO_PREQ", "Заявка"},
    {"export_main_dt", "Дата приема/передачи в центр. базу"},
    {"EDO_ID", "Эл.документооборот|ID"},
    {"EDO_STATUS", "Эл.документооборот|Статус"},
    {"EDO_REGDT", "Эл.документооборот|Дата/вр."},
    {"answer_dt", "Ответ поставщику|Дата"},
    {"answer_type_txt", "Ответ поставщику|Тип ответа"},
    {"ANSWER_COMMENT", "Ответ поставщику|комментарий"},
    {"ID_EXTERN", "Код внешний"},
    {"date_rejected_org", "Отменено поставщиком"},
    {"SYSTAG", "Сист.метка"},
    {"EGAIS_WBREGID", "ЕГАИС|Регистрация|Код"},
    {"EGAIS_FIXDATE", "ЕГАИС|Регистрация|Дата"},
    {"egais_answer_transportid", "ЕГАИС|Регистрация|Код ответа"},
    {"EGAIS_ANSWER_TICKET1_DT", "ЕГАИС|Тикет 1 по акту к данной накладной|Дата "},
    {"EGAIS_ANSWER_TICKET1_TEXT", "ЕГАИС|Тикет 1 по акту к данной накладной|Текст ответа"},
    {"EGAIS_ANSWER_TICKET2_DT", "ЕГАИС|Тикет 2  по акту к данной накладной|Дата "},
    {"EGAIS_ANSWER_TICKET2_TEXT", "ЕГАИС|Тикет 2  по акту к данной накладной|Текст ответа"},
    {"ID", "ID"},
};

// The lists of the settings page: object name, label, the two choices.
struct ListDef
{
    // The name doubles as the object name and the settings key, so renaming one loses the user's
    // stored choice. The two choices become items 1 and 2 of the list, after "ВСЕ" at 0.
    const char *name, *label, *first, *second;
};
// The order must match the combos array in buildSettings, which is filled by index. The meaning of
// item 1 isn't uniform: for the EDO and order lists it selects the empty value, but for
// ComboStorage it selects rows where the storage is given.
const ListDef kLists[] = {
    {"ComboImportStatus", "-статус импорта в базу", "Не принятые в нашу базу", "Принятые в нашу базу"},
    {"ComboAnswer", "-ответ поставщику", "Не было ответа поставщику", "Был ответ поставщику"},
    {"ComboEdoID", "-ID ЭДО", "Отсутствует", "Назначен"},
    {"ComboEdoStatus", "-статус ЭДО", "Пусто", "НЕ пусто"},
    {"ComboOrders", "-интернет-заказы", "Пусто", "НЕ пусто"},
    {"ComboStorage", "-фильтр по найденному складу (торговой точке)", "Склад указан", "Склад НЕ указан"},
};

// clNone and clDefault carry no colour of their own and give an empty style, which returns a
// button to its normal look. A pure yellow gives "background:#ffff00".
QString colorStyle(TColor c)
{
    return c == clNone || c == clDefault ? QString() : QStringLiteral("background:%1").arg(ColorToQColor(c).name());
}

} // namespace

// The order of construction matters. The answers object comes before the tool bar, which hangs
// callbacks on it; the tool bar comes before the data page, whose context menu reuses its actions;
// and all pages come before restoreSettings, which writes into their controls.
TImportInvoicesJournalForm::TImportInvoicesJournalForm(QWidget *parent)
    : QDialog(parent), FJournal(std::make_unique<TImportInvoicesJournal>(DM()))
{
    setObjectName(QStringLiteral("ImportInvoicesJournalForm"));
    setWindowTitle(QStringLiteral("Реестр импортируемых накладных"));
    setWindowFlags(Qt::Window);
    resize(1100, 640);
    FAnswers = std::make_unique<TSupplierAnswers>(*FJournal);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    buildToolbar();
    layout->addWidget(ToolBar);
    auto *filters = new QHBoxLayout;
    // A generic lambda, because the row mixes TzvComboEdit and QLineEdit. It places the edit and
    // then its label, so the call order is the order on screen.
    auto filterEdit = [&](auto *edit, const char *name, const QString &hint, const QString &label) {
        edit->setObjectName(QLatin1String(name));
        edit->setToolTip(hint);
        filters->addWidget(edit, 1);
        filters->addWidget(new QLabel(label, this));
    };
    EditOrg = new TzvComboEdit(this);
    filterEdit(EditOrg, "EditOrg", QStringLiteral("Поставщик в импортируемой накладной"), QStringLiteral("-поставщик"));
    EditConsignee = new TzvComboEdit(this);
    filterEdit(EditConsignee, "EditConsignee", QStringLiteral("Грузополучатель в импортируемой накладной"), QStringLiteral("-получатель"));
    EditNumberDoc = new QLineEdit(this);
    filterEdit(EditNumberDoc, "EditNumberDoc", QString(), QStringLiteral("-номер накл."));
    EditEDOStatus = new QLineEdit(this);
    filterEdit(EditEDOStatus, "EditEDOStatus", QString(), QStringLiteral("-статус ЭДО"));
    layout->addLayout(filters);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    buildData();
    buildSettings();
    buildColors();
    layout->addWidget(PageControl, 1);

    // The journal reports its result text here. The memo appears only if there is text and the
    // journal did not flag the last result as empty; otherwise it is hidden and the grid gets its
    // space.
    FJournal->OnResultData = [this](const QString &text, bool lastEmpty) {
        MemoResult->setPlainText(text);
        MemoResult->setVisible(!lastEmpty && !text.isEmpty());
    };
    // textEdited reports typing only, not setText from code, so a search starts only from the
    // user's input.
    connect(EditNumberDoc, &QLineEdit::textEdited, this, [this] { templateEdited(EditNumberDoc, QStringLiteral("number_doc")); });
    connect(EditEDOStatus, &QLineEdit::textEdited, this, [this] { templateEdited(EditEDOStatus, QStringLiteral("edo_status")); });
    // Enter runs the search again for unchanged text, which textEdited would not report.
    for (QLineEdit *e : {EditNumberDoc, EditEDOStatus})
        connect(e, &QLineEdit::returnPressed, this, [this, e] { templateEdited(e, e == EditNumberDoc ? QStringLiteral("number_doc") : QStringLiteral("edo_status")); });
    // If a binding fails, the rest of the block is skipped: FOrg or FConsignee stays null and the
    // controls keep the defaults from buildSettings. Filter and SetSupplier check the pointers for
    // this reason.
    try {
        FOrg = BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsInOrgs"));
        FConsignee = BindComboEditToElement(EditConsignee, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
        // Has to precede defineRules: the stored field lists go only into the edits of the colour
        // page, and defineRules carries them from there to the rules and the grid.
        restoreSettings();
        defineRules();
        PageControl->setCurrentWidget(TabSettings);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии формы ") + QLatin1String(metaObject()->className()));
    }
    // The window starts as an ordinary journal. Code that wants to pick an invoice switches the
    // mode on after construction.
    SetPickerMode(false);
    CheckEditColors();
}

TImportInvoicesJournalForm::~TImportInvoicesJournalForm()
{
    // A load may still be running. The thread is asked to stop and waited for, and only then are
    // its return data and callback cut off, so it isn't changed while it works. All of this
    // precedes the destruction of the journal it loads for.
    if (TDBThread *t = FThread.data()) {
        t->Terminate();
        t->wait();
        t->SetReturnData(nullptr);
        t->OnTerminate = nullptr;
    }
    // An exception leaving a destructor would end the program, so a failure to save the settings
    // is reduced to a hint.
    try {
        saveSettings();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при закрытии формы ") + QLatin1String(metaObject()->className()));
    }
    // FDS is a child object and outlives FJournal, which goes as soon as this body ends. Without
    // the detach it would still point at the journal's destroyed table.
    FDS->SetDataSet(nullptr);
}

void TImportInvoicesJournalForm::buildToolbar()
{
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    new TToolbarHelper(ToolBar, true);
    // Creates a tool bar action and connects it when a slot is given. Commands that need an
    // argument or a preliminary step pass nullptr and connect a lambda of their own. An empty hint
    // falls back to the caption.
    auto act = [&](const char *name, const QString &caption, const QString &hint, void (TImportInvoicesJournalForm::*slot)()) {
        QAction *a = ToolBar->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint.isEmpty() ? caption : hint);
        if (slot)
            connect(a, &QAction::triggered, this, slot);
        return a;
    };
    ActionRefresh = act("ActionRefresh", QStringLiteral("Открыть/обновить"), QStringLiteral("Открыть/обновить данные"), nullptr);
    // Open replaces 0 with the current row's ID, so a refresh keeps the user's place in the list.
    connect(ActionRefresh, &QAction::triggered, this, [this] { Open(0); });
    ActionImportInvoice = act("ActionImportInvoice", QStringLiteral("Просмотр/импорт"), QStringLiteral("Просмотр/импорт документа"),
                              &TImportInvoicesJournalForm::ActionImportInvoiceExecute);
    ActionDel = act("ActionDel", QStringLiteral("Удаление"), QStringLiteral("Поменить/снять пометку об удалении"),
                    &TImportInvoicesJournalForm::ActionDelExecute);
    ActionDel->setShortcut(QKeySequence(Qt::Key_Delete));
    ActionPrint = act("ActionPrint", QStringLiteral("Печать"), QStringLiteral("Печать списка"), &TImportInvoicesJournalForm::ActionPrintExecute);
    ActionOpenSource = act("ActionOpenSource", QStringLiteral("Исходные данные"), QStringLiteral("Посмотреть исходные данные"),
                           &TImportInvoicesJournalForm::ActionOpenSourceExecute);
    ActionSaveJournal = act("ActionSaveJournal", QStringLiteral("Журн.нак."), QStringLiteral("Журнал генератора накладных"),
                            &TImportInvoicesJournalForm::ActionSaveJournalExecute);
    ActionCreateTemplate = act("ActionCreateTemplate", QStringLiteral("Создать шаблон"),
                               QStringLiteral("Создать шаблон для данного поставщика и грузополучателя"),
                               &TImportInvoicesJournalForm::ActionCreateTemplateExecute);
    ActionCheckStorages = act("ActionCheckStorages", QStringLiteral("Проверить склады"), QStringLiteral("Перепроверить склады для накладных"),
                              &TImportInvoicesJournalForm::ActionCheckStoragesExecute);
    ActionEDOConfirm = act("ActionEDOConfirm", QStringLiteral("ЭДО-подтв."), QStringLiteral("ЭДО - подтверждение документа или отказ"), nullptr);
    // Brings the journal's Selected set in line with the grid's marks first, since the answer
    // object works on the journal and knows nothing of the grid.
    connect(ActionEDOConfirm, &QAction::triggered, this, [this] { syncSelection(); FAnswers->ConfirmEDO(); });
    ActionEDODelID = act("ActionEDODelID", QStringLiteral("Удал.ID"), QStringLiteral("Удалить ID ЭДО в выделенном документе"), nullptr);
    connect(ActionEDODelID, &QAction::triggered, this, [this] { FAnswers->ClearEDOID(); });
    ActionEgaisImport = act("ActionEgaisImport", QStringLiteral("Импорт ЕГАИС"), QStringLiteral("Импорт накладных из ЕГАИС"),
                            &TImportInvoicesJournalForm::ActionEgaisImportExecute);
    ActionEgaisAnswer = act("ActionEgaisAnswer", QStringLiteral("Ответ в ЕГАИС"), QStringLiteral("Выгрузка ответа в ЕГАИС по выбранной накладной"), nullptr);
    connect(ActionEgaisAnswer, &QAction::triggered, this, [this] { FAnswers->AnswerEgais(); });
    ActionEgaisDocs = act("ActionEgaisDocs", QStringLiteral("Док-ты в ЕГАИС"), QStringLiteral("Просмотр документов в транспортном модуле ЕГАИС"),
                          &TImportInvoicesJournalForm::ActionEgaisDocsExecute);
    // The organisation-code element is part of the program when its book is registered.
    ActionCreateTemplate->setVisible(true);
    // The answer object asks its questions through these callbacks, so it needs no window of its
    // own. The dialogs fill the arguments by reference, and the returned flag is handed on to the
    // caller.
    FAnswers->AskEgaisAnswer = [this](int &choice, QString &comment) { return AskEgaisAnswerDialog(this, choice, comment); };
    FAnswers->AskEDOAnswer = [this](TEDOAnswerValues &v) { return AskEDOAnswerDialog(this, v); };
}

// Builds the list page: the grid, the result memo below it, the total, the picker buttons and the
// context menu. It expects PageControl and the tool bar actions to exist already.
void TImportInvoicesJournalForm::buildData()
{
    TabData = new QWidget(PageControl);
    TabData->setObjectName(QStringLiteral("TabData"));
    auto *l = new QVBoxLayout(TabData);
    Splitter = new QSplitter(Qt::Vertical, TabData);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Grid4 = new TzvDBGrid(Splitter);
    Grid4->setObjectName(QStringLiteral("Grid4"));
    Grid4->SetReadOnly(true);
    FDS = new DataSource(this);
    Grid4->SetDataSource(FDS);
    int pos = 0;
    // Here the pairs hold the field first and the title second, the reverse of the table in the
    // import window. A title may have several bands, as in "Поставщик|Грузоотправитель|Код
    // (внутр.)".
    for (const auto &c : kJournalColumns)
        AddGridColumn(Grid4, QLatin1String(c[0]), QString::fromUtf8(c[1]), 100, pos++);
    // The user's saved layout of the list (written by the grid when the window goes).
    Grid4->Loaded();
    MemoResult = new QPlainTextEdit(Splitter);
    MemoResult->setObjectName(QStringLiteral("MemoResult"));
    MemoResult->setReadOnly(true);
    MemoResult->setVisible(false);
    l->addWidget(Splitter, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Итого на сумму:"), TabData));
    LabelSummary = new QLabel(TabData);
    LabelSummary->setObjectName(QStringLiteral("LabelSummary"));
    bottom->addWidget(LabelSummary);
    bottom->addStretch(1);
    PanelPicker = new QWidget(TabData);
    auto *pl = new QHBoxLayout(PanelPicker);
    BtnOK = new QPushButton(QStringLiteral("Принять"), PanelPicker);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnCancel = new QPushButton(QStringLiteral("Отмена"), PanelPicker);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    pl->addWidget(BtnOK);
    pl->addWidget(BtnCancel);
    // These set the dialog result that a caller in picker mode waits for. The panel holding both
    // buttons is hidden in the ordinary mode.
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(PanelPicker);
    l->addLayout(bottom);
    PageControl->addTab(TabData, QStringLiteral("Данные"));

    Selection = new TSelectionRowsHelper(Grid4, 50);
    auto *menu = new QMenu(Grid4);
    // These are the same QAction objects as on the tool bar, so state, captions and handlers are
    // shared between the two places.
    menu->addAction(ActionImportInvoice);
    menu->addAction(ActionOpenSource);
    menu->addAction(ActionDel);
    NSelectOne = menu->addAction(QStringLiteral("Выделить позицию"), this, &TImportInvoicesJournalForm::ToggleSelection);
    NSelectOne->setObjectName(QStringLiteral("NSelectOne"));
    NSelectOne->setShortcut(QKeySequence(Qt::ALT | Qt::Key_S));
    NSelectAll = menu->addAction(QStringLiteral("Выделить все"), this, &TImportInvoicesJournalForm::SelectAll);
    NSelectAll->setObjectName(QStringLiteral("NSelectAll"));
    NSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    NSelectNone = menu->addAction(QStringLiteral("Снять пометки с выделенных"), this, &TImportInvoicesJournalForm::ClearSelection);
    NSelectNone->setObjectName(QStringLiteral("NSelectNone"));
    Grid4->SetPopupMenu(menu);
    // Goes through the same command as the tool bar, so in picker mode a double click accepts the
    // row instead of opening the import window.
    Grid4->OnDblClick = [this] { ActionImportInvoiceExecute(); };
    // Space flips the mark of the current row. The key is a reference, and setting it to 0 leaves
    // the grid nothing further to act on.
    Grid4->OnKeyDown = [this](int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Space) {
            ToggleSelection();
            key = 0;
        }
    };
    // Chooses the colours of one cell while the grid paints. A highlighted cell keeps the colours
    // it came with, and a closed or empty table has no row to judge. This runs for each painted
    // cell, so it must stay light and leave the table's position alone.
    Grid4->OnGetCellParams = [this](QObject *, Field *field, CellFont &font, TColor &bg, bool highlight) {
        MemDataSet &t = FJournal->Table;
        if (highlight || !t.Active() || t.IsEmpty())
            return;
        // Collects what the rules need besides the row itself. It holds both the template typed
        // now and the one the journal has recorded as checked, so JournalRowRules can compare
        // them; a change in either edit therefore calls for a repaint, which templateEdited does.
        TJournalColorState st;
        const Field *id = t.FindField(QStringLiteral("ID"));
        st.Selected = id && Selection->IsSelected(id->AsString());
        st.NumberTemplate = EditNumberDoc->text();
        st.CheckedNumberDoc = FJournal->CheckedNumberDoc;
        st.EdoTemplate = EditEDOStatus->text();
        st.CheckedEDOStatus = FJournal->CheckedEDOStatus;
        // The names must be the ones defineRules registered with the grid. The rules are applied
        // in the order returned, all to the same font and background.
        for (const QString &rule : JournalRowRules(t, st))
            Grid4->GetShowColumnProperty(rule, field, font, bg);
    };
}

// Builds the filter page. Indexes and check marks set here are also the fallback for a first
// start, because restoreSettings uses the same sort index and the boxes' own state as defaults.
void TImportInvoicesJournalForm::buildSettings()
{
    TabSettings = new QWidget(PageControl);
    TabSettings->setObjectName(QStringLiteral("TabSettings"));
    auto *g = new QGridLayout(TabSettings);
    EditMinDate = new DateEdit(TabSettings);
    EditMinDate->setObjectName(QStringLiteral("EditMinDate"));
    EditMaxDate = new DateEdit(TabSettings);
    EditMaxDate->setObjectName(QStringLiteral("EditMaxDate"));
    CheckFixMinDate = new QCheckBox(QStringLiteral("Зафиксировать начальную дату"), TabSettings);
    CheckFixMinDate->setObjectName(QStringLiteral("CheckFixMinDate"));
    g->addWidget(EditMinDate, 0, 0);
    g->addWidget(EditMaxDate, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("-период\r\n(даты накладных)"), TabSettings), 0, 2);
    g->addWidget(CheckFixMinDate, 1, 0, 1, 2);
    ComboSort = new QComboBox(TabSettings);
    ComboSort->setObjectName(QStringLiteral("ComboSort"));
    ComboSort->addItems({QStringLiteral("Хронология прихода"), QStringLiteral("Хронология прихода (обратный порядок)"),
                         QStringLiteral("Даты накладных"), QStringLiteral("Даты накладных (обратный порядок)")});
    ComboSort->setCurrentIndex(1);
    g->addWidget(ComboSort, 2, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("-сортировка"), TabSettings), 2, 2);
    // Pointers to the members, in the order of kLists, so the loop can fill the named fields. Both
    // lists need the same length, since the loop is bounded by kLists only.
    QComboBox **combos[] = {&ComboImportStatus, &ComboAnswer, &ComboEdoID, &ComboEdoStatus, &ComboOrders, &ComboStorage};
    // The counter runs on through the page. The six lists take rows 3 to 8, the three boxes 9 to
    // 11, and row 12 gets the stretch that keeps everything at the top.
    int row = 3;
    for (size_t i = 0; i < std::size(kLists); ++i, ++row) {
        auto *c = new QComboBox(TabSettings);
        c->setObjectName(QLatin1String(kLists[i].name));
        c->addItems({QStringLiteral("ВСЕ"), QString::fromUtf8(kLists[i].first), QString::fromUtf8(kLists[i].second)});
        *combos[i] = c;
        g->addWidget(c, row, 0, 1, 2);
        g->addWidget(new QLabel(QString::fromUtf8(kLists[i].label), TabSettings), row, 2);
    }
    // Takes the member by reference and places the box on the next row. The last argument is the
    // default state, used until a stored value is found.
    auto check = [&](QCheckBox *&box, const char *name, const QString &caption, bool on) {
        box = new QCheckBox(caption, TabSettings);
        box->setObjectName(QLatin1String(name));
        box->setChecked(on);
        g->addWidget(box, row++, 0, 1, 3);
    };
    check(CheckHideDeleted, "CheckHideDeleted", QStringLiteral("Не отображать документы, помеченные как удаленные"), true);
    check(CheckHideRejected, "CheckHideRejected", QStringLiteral("Не отображать документы, помеченные как отмененные поставщиком"), false);
    check(CheckHideDuplicates, "CheckHideDuplicates", QStringLiteral("Не отображать документы, помеченные как дубликаты"), false);
    g->setRowStretch(row, 1);
    g->setColumnStretch(3, 1);
    PageControl->addTab(TabSettings, QStringLiteral("Общие настройки"));
}

// Builds one line per colour rule with a font button, a background button and the list of fields.
// The tab holds the scroll area, not TabColors itself, so a check for the current page has to
// compare with the scroll area.
void TImportInvoicesJournalForm::buildColors()
{
    TabColors = new QWidget(PageControl);
    TabColors->setObjectName(QStringLiteral("TabColors"));
    auto *scroll = new QScrollArea(PageControl);
    scroll->setWidgetResizable(true);
    scroll->setWidget(TabColors);
    auto *g = new QGridLayout(TabColors);
    Rules = JournalColorRules();
    int row = 0;
    // Rule 0 has no line here because defineRules takes its colour from the shared settings. The
    // control lists therefore lag by one: the controls of Rules[3] are FRuleFields[2] and
    // FRuleColors[2].
    for (size_t i = 1; i < Rules.size(); ++i, ++row) {
        TJournalColorRule &r = Rules[i];
        g->addWidget(new QLabel(r.Caption, TabColors), row, 0);
        auto *font = new QPushButton(QStringLiteral("Шрифт"), TabColors);
        font->setObjectName(QStringLiteral("ColorFont_") + r.Name);
        auto *back = new QPushButton(QStringLiteral("Фон"), TabColors);
        back->setObjectName(QStringLiteral("ColorBack_") + r.Name);
        auto *fields = new QLineEdit(r.Fields, TabColors);
        fields->setObjectName(QStringLiteral("Fields_") + r.Name);
        g->addWidget(font, row, 1);
        g->addWidget(back, row, 2);
        g->addWidget(fields, row, 3);
        FRuleColors.emplace_back(font, back);
        FRuleFields.push_back(fields);
        for (bool isFont : {true, false})
            connect(isFont ? font : back, &QPushButton::clicked, this, [this, i, isFont] {
                // Reaches the rule by index at click time instead of keeping the reference r,
                // which would dangle if the vector were ever refilled.
                TColor &c = isFont ? Rules[i].Font : Rules[i].Back;
                // A rule without a colour starts the dialog at white. Cancelling returns an
                // invalid colour and leaves the rule as it was.
                const QColor picked = QColorDialog::getColor(c == clNone || c == clDefault ? Qt::white : ColorToQColor(c), this);
                if (picked.isValid())
                    c = RGBToColor(picked.red(), picked.green(), picked.blue());
                readRulesFromPage();
            });
    }
    g->setRowStretch(row, 1);
    PageControl->addTab(scroll, QStringLiteral("Цвета"));
    // Leaving the page redefines the rules from its controls.
    connect(PageControl, &QTabWidget::currentChanged, this, [this, scroll](int) {
        // The signal also comes when switching between the other two pages, where the same rules
        // are simply registered again. Until the user leaves the colour page the grid keeps its
        // old colours.
        if (PageControl->currentWidget() != scroll)
            defineRules();
    });
}

// Data goes two ways here: the field lists from the edits into the rules, and the colours from the
// rules onto the buttons. Rules[i].Fields is overwritten, so text meant to last has to be put into
// the edit.
void TImportInvoicesJournalForm::readRulesFromPage()
{
    for (size_t i = 1; i < Rules.size(); ++i) {
        Rules[i].Fields = FRuleFields[i - 1]->text();
        FRuleColors[i - 1].first->setStyleSheet(colorStyle(Rules[i].Font));
        FRuleColors[i - 1].second->setStyleSheet(colorStyle(Rules[i].Back));
    }
}

// Gathers the rules from the page and registers each under its name with the grid, then repaints.
// The grid has its own copy of the settings to draw from, so a change in Rules shows only after
// this call.
void TImportInvoicesJournalForm::defineRules()
{
    readRulesFromPage();
    // Read anew each time from the "common" section, with yellow as the default, so a changed
    // shared colour is taken up the next time the rules are defined.
    Rules[0].Back = GetAppIniFile()->ReadInteger(QStringLiteral("common"), QStringLiteral("ColorSelected"), clYellow);
    for (const TJournalColorRule &r : Rules)
        Grid4->SetShowColumnProperty(r.Name, r.Fields, r.Font, r.Back, false);
    Grid4->viewport()->update();
}

void TImportInvoicesJournalForm::restoreSettings()
{
    auto *ini = GetAppIniFile();
    // Read first because it decides the start date: the stored date counts only when it is fixed,
    // otherwise the period begins today.
    CheckFixMinDate->setChecked(ini->ReadBool(kJournalSection, QStringLiteral("FixMinDate"), false));
    // The whole part of the value is the day and the fraction is the time, so floor turns 45000.75
    // into 45000, the start of that day.
    const DateTime today = std::floor(dt::Now());
    EditMinDate->SetDate(CheckFixMinDate->isChecked() ? ini->ReadDate(kJournalSection, QStringLiteral("MinDate"), today) : today);
    EditMaxDate->SetDate(0);
    ComboSort->setCurrentIndex(ini->ReadInteger(kJournalSection, QStringLiteral("Sort"), 1));
    // Each list has items 0 to 2, and a stored value outside that range is pulled to the nearest
    // end: 5 becomes 2 and -1 becomes 0.
    for (QComboBox *c : {ComboImportStatus, ComboAnswer, ComboEdoID, ComboEdoStatus, ComboOrders, ComboStorage})
        c->setCurrentIndex(qBound(0, ini->ReadInteger(kJournalSection, c->objectName(), 0), 2));
    // The box's present state is the default, so without a stored value deleted documents stay
    // hidden while rejected ones and duplicates are shown.
    for (QCheckBox *c : {CheckHideDeleted, CheckHideRejected, CheckHideDuplicates})
        c->setChecked(ini->ReadBool(kJournalSection, c->objectName(), c->isChecked()));
    for (size_t i = 1; i < Rules.size(); ++i) {
        TJournalColorRule &r = Rules[i];
        // saveSettings leaves this rule out too, so it starts with its built-in colours in each
        // window, and a change made on the page lasts only as long as the window.
        if (r.Name == QLatin1String("NULLEGAISREG"))
            continue;
        r.Font = ini->ReadInteger(kJournalSection, r.Name + QStringLiteral("_Font"), r.Font);
        r.Back = ini->ReadInteger(kJournalSection, r.Name + QStringLiteral("_Back"), r.Back);
        // Goes to the edit and not to r.Fields, since readRulesFromPage would overwrite the rule
        // with the edit's text anyway.
        FRuleFields[i - 1]->setText(ini->ReadString(kJournalSection, r.Name + QStringLiteral("_Fields"), r.Fields));
    }
    const int h = ini->ReadInteger(QLatin1String(metaObject()->className()), QStringLiteral("splitter"), 120);
    // The memo's height is kept between 30 and 120, so a stored 200 comes back as 120 and a stored
    // 10 as 30. QSplitter treats the numbers as proportions when they don't add up to its real
    // height.
    Splitter->setSizes({400, qBound(30, h, 120)});
}

// Writes what restoreSettings reads, under the same keys. The upper date isn't stored, because
// restoreSettings sets it to 0 at each start.
void TImportInvoicesJournalForm::saveSettings()
{
    auto *ini = GetAppIniFile();
    ini->WriteBool(kJournalSection, QStringLiteral("FixMinDate"), CheckFixMinDate->isChecked());
    // Written even when the date isn't fixed. That does no harm to the next start, because the
    // value is read only together with the FixMinDate flag.
    ini->WriteDate(kJournalSection, QStringLiteral("MinDate"), EditMinDate->Date());
    ini->WriteInteger(kJournalSection, QStringLiteral("Sort"), ComboSort->currentIndex());
    for (QComboBox *c : {ComboImportStatus, ComboAnswer, ComboEdoID, ComboEdoStatus, ComboOrders, ComboStorage})
        ini->WriteInteger(kJournalSection, c->objectName(), c->currentIndex());
    for (QCheckBox *c : {CheckHideDeleted, CheckHideRejected, CheckHideDuplicates})
        ini->WriteBool(kJournalSection, c->objectName(), c->isChecked());
    // Needed when the window goes while the colour page is still open: the last typed field lists
    // have not reached the rules by then.
    readRulesFromPage();
    for (const TJournalColorRule &r : Rules) {
        // The colour of marked rows comes from the shared "common" section and must not get a
        // second copy here.
        if (r.Name == QLatin1String("NULLEGAISREG") || r.Name == QLatin1String("SELECTED"))
            continue;
        ini->WriteInteger(kJournalSection, r.Name + QStringLiteral("_Font"), r.Font);
        ini->WriteInteger(kJournalSection, r.Name + QStringLiteral("_Back"), r.Back);
        ini->WriteString(kJournalSection, r.Name + QStringLiteral("_Fields"), r.Fields);
    }
    if (MemoResult->isVisible())
        ini->WriteInteger(QLatin1String(metaObject()->className()), QStringLiteral("splitter"), MemoResult->height());
}

// Takes a snapshot of the controls as plain values, so the load doesn't depend on widgets that may
// change later. For the list controls the index itself is the code, with 0 standing for all rows.
ImportInvoicesJournalFilter TImportInvoicesJournalForm::Filter() const
{
    ImportInvoicesJournalFilter f;
    f.IDOrg = FOrg ? FOrg->IDInt() : 0;
    // A chosen organisation wins over the text: with ID 42 the text is left empty, and only with
    // ID 0 is the typed, trimmed text passed for the search. The consignee follows the same rule.
    f.OrgText = f.IDOrg ? QString() : EditOrg->text().trimmed();
    f.IDConsignee = FConsignee ? FConsignee->IDInt() : 0;
    f.ConsigneeText = f.IDConsignee ? QString() : EditConsignee->text().trimmed();
    f.MinDate = EditMinDate->Date();
    f.MaxDate = EditMaxDate->Date();
    f.ImportStatus = ComboImportStatus->currentIndex();
    f.Answer = ComboAnswer->currentIndex();
    f.EdoID = ComboEdoID->currentIndex();
    f.EdoStatus = ComboEdoStatus->currentIndex();
    f.Orders = ComboOrders->currentIndex();
    f.StorageFound = ComboStorage->currentIndex();
    f.HideDeleted = CheckHideDeleted->isChecked();
    f.HideRejected = CheckHideRejected->isChecked();
    f.HideDuplicates = CheckHideDuplicates->isChecked();
    f.NumberDoc = EditNumberDoc->text();
    f.EdoStatusTemplate = EditEDOStatus->text();
    f.Sort = ComboSort->currentIndex();
    return f;
}

void TImportInvoicesJournalForm::SetSupplier(qint64 ID)
{
    // FOrg is null if the binding failed in the constructor, and the call then does nothing. An ID
    // of 0 clears the supplier.
    if (FOrg)
        FOrg->SetID(ID ? QString::number(ID) : QString());
}

// Starts loading the list in a background thread and returns at once; loadDone finishes the work.
// ID is the row to stand on afterwards, and 0 keeps the current one. A call during a running load
// is ignored.
void TImportInvoicesJournalForm::Open(qint64 ID)
{
    if (IsRunning())
        return;
    // Has to be read before the load begins, while the old rows and the current position still
    // exist.
    if (ID == 0)
        ID = FJournal->CurrentID();
    try {
        // The grid lets go of the table before the thread refills it, so nothing is painted from
        // rows that are changing.
        FDS->SetDataSet(nullptr);
        TDBImportInvoicesJournalThread *th = FJournal->NewLoadThread(Filter());
        auto *wait = new TMyWaitOpening(QStringLiteral("Идет сбор данных"), this, this, true, false, wpDefault, true, true);
        th->SetWaitForm(wait);
        th->FreeWaitForm = true;
        // The window may be gone when the thread ends. QPointer turns null in that case, and the
        // callback does nothing instead of calling into a destroyed object.
        QPointer<TImportInvoicesJournalForm> alive(this);
        th->OnTerminate = [alive, ID](TDBThread *t) {
            if (alive)
                alive->loadDone(static_cast<TDBImportInvoicesJournalThread *>(t), ID);
        };
        if (FlagFileExists(QStringLiteral("DEBUG")))
            th->SaveSQLToFile(QLatin1String(metaObject()->className()));
        // Blocks further commands while the table is being filled. loadDone lifts this, or the
        // catch block below if the thread never got going.
        setEnabled(false);
        // Stored before start so that the destructor can find and stop the thread from its first
        // moment. start itself comes last, when the callback and wait form are in place.
        FThread = th;
        CheckEditColors();
        th->start();
    } catch (const Exception &e) {
        setEnabled(true);
        CreateHintE(e.message(), QStringLiteral("Ошибка при генерации запроса по реестру импортируемых приодных накладных"));
    }
}

void TImportInvoicesJournalForm::loadDone(TDBImportInvoicesJournalThread *thread, qint64 ID)
{
    // The thread is forgotten and the window enabled before anything that may fail, so an error
    // further down can't leave the window locked.
    FThread = nullptr;
    setEnabled(true);
    try {
        MemDataSet &t = FJournal->Table;
        // The result is used only if the table opened, no error was recorded and the load wasn't
        // stopped. In the other cases the grid stays detached, as Open left it.
        if (t.Active() && thread->ExceptionMessage().isEmpty() && !thread->Terminated()) {
            // Loaded comes first, as the total shown two lines below is read from the journal
            // afterwards. The marks are cleared because they belong to the previous list.
            FJournal->Loaded(thread, ID);
            Selection->Clear();
            LabelSummary->setText(FormatFloat(QStringLiteral(",0.00"), FJournal->Summary.toDouble()));
            PageControl->setCurrentWidget(TabData);
            // The table is attached only after the journal has finished with it, so the grid
            // doesn't follow the intermediate steps. The focus goes to the grid last, when its
            // page is in front.
            FDS->SetDataSet(&t);
            Grid4->setFocus();
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по остаткам"));
    }
}

// Reacts to typing in the number or EDO status edit. The cells take their colours from the edits'
// text, so the grid is repainted even if no search follows; the search itself needs an open table
// and some text other than spaces.
void TImportInvoicesJournalForm::templateEdited(QLineEdit *edit, const QString &field)
{
    CheckEditColors();
    Grid4->viewport()->update();
    if (FJournal->Table.Active() && !edit->text().trimmed().isEmpty())
        FJournal->LocatePartial(field, edit->text().trimmed());
}

bool TImportInvoicesJournalForm::LocatePartial(const QString &FieldName, const QString &Text)
{
    return FJournal->LocatePartial(FieldName, Text);
}

void TImportInvoicesJournalForm::CheckEditColors()
{
    const TJournalColorRule &r = Rules.size() > 1 ? Rules[1] : JournalColorRules()[1];
    // Gives the number edit the colours of rule 1 while JournalTemplateLive holds for the typed
    // text against the one recorded by the journal. The status edit is not coloured here.
    if (JournalTemplateLive(EditNumberDoc->text(), FJournal->CheckedNumberDoc)) {
        QString style;
        // Only colours that are really set go into the style. A red font without a background
        // gives "color:#ff0000;" and leaves the background as it is.
        if (r.Font != clNone && r.Font != clDefault)
            style += QStringLiteral("color:%1;").arg(ColorToQColor(r.Font).name());
        if (r.Back != clNone && r.Back != clDefault)
            style += QStringLiteral("background:%1;").arg(ColorToQColor(r.Back).name());
        EditNumberDoc->setStyleSheet(style);
    } else {
        EditNumberDoc->setStyleSheet(QString());
    }
}

QString TImportInvoicesJournalForm::ResultData() const { return FJournal->ResultData(); }

// Besides showing the two buttons, the flag changes what opening a row means:
// ActionImportInvoiceExecute then accepts the dialog.
void TImportInvoicesJournalForm::SetPickerMode(bool picker)
{
    FPicker = picker;
    PanelPicker->setVisible(picker);
}

// Rebuilds the journal's set from the grid's marks instead of adding to it, so rows that lost
// their mark drop out. The helper stores IDs as text and the journal as numbers, so "17" becomes
// 17.
void TImportInvoicesJournalForm::syncSelection()
{
    FJournal->Selected.clear();
    for (const QString &k : Selection->GetSelectionIDArray())
        FJournal->Selected.insert(k.toLongLong());
}

void TImportInvoicesJournalForm::ToggleSelection()
{
    MemDataSet &t = FJournal->Table;
    // Without an open table and a current row there is no ID to mark, and the helper may have
    // marking switched off.
    if (!t.Active() || t.IsEmpty() || !Selection->Enabled())
        return;
    Selection->InvertSelection(t.FieldByName(QStringLiteral("ID"))->AsString());
    syncSelection();
}

void TImportInvoicesJournalForm::SelectAll()
{
    if (!FJournal->Table.Active() || !Selection->Enabled())
        return;
    Selection->SetSelectionAll(TSelectionType::stAll, QStringLiteral("ID"));
    syncSelection();
}

void TImportInvoicesJournalForm::ClearSelection()
{
    Selection->Clear();
    syncSelection();
}

void TImportInvoicesJournalForm::ActionImportInvoiceExecute()
{
    // In picker mode opening a row means choosing it. The click goes through the button, so the
    // dialog is accepted in the same way as by hand.
    if (FPicker) {
        BtnOK->click();
        return;
    }
    MemDataSet &t = FJournal->Table;
    // These hints only explain the situation and don't leave the method; the check for a zero ID
    // below is what ends the command.
    if (!t.Active())
        CreateHintW(QStringLiteral("Таблица не открыта\r\nОткройте список накладных, выберите необходимую"));
    else if (t.IsEmpty())
        CreateHintW(QStringLiteral("Список накладных пуст, открывать нечего"));
    const qint64 id = FJournal->CurrentID();
    if (id == 0) {
        CreateHintW(QStringLiteral("Не выбрана накладная"));
        return;
    }
    TImportInvoiceForm *w = nullptr;
    // Takes the first visible import window instead of opening another, so at most one new window
    // is created, and only when none is visible.
    for (QWidget *x : QApplication::allWidgets())
        if (auto *f = qobject_cast<TImportInvoiceForm *>(x); f && f->isVisible()) {
            w = f;
            break;
        }
    if (!w) {
        w = qobject_cast<TImportInvoiceForm *>(CreateKnownForm(QStringLiteral("TImportInvoiceForm")));
        if (!w)
            return;
        w->show();
    }
    w->ImportInvoiceFromJournal(id);
}

void TImportInvoicesJournalForm::ActionDelExecute()
{
    // The marks are copied first because ToggleDeleted works on the journal's own state. The
    // repaint at the end runs after an error as well, so the row colours follow the data in either
    // case.
    syncSelection();
    TWaitCursor wc;
    try {
        FJournal->ToggleDeleted();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    Grid4->viewport()->update();
}

void TImportInvoicesJournalForm::ActionOpenSourceExecute()
{
    try {
        const QString file = FJournal->WriteSourceData();
        // An empty name means that the journal wrote no file, so there is nothing to open.
        if (!file.isEmpty())
            OpenFile(file, QFileInfo(file).absolutePath());
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TImportInvoicesJournalForm::ActionPrintExecute()
{
    auto *rm = new TRepoManager(this);
    rm->GroupName = QStringLiteral("Список импортируемых накладных");
    rm->SetDataSet(&FJournal->Table);
    try {
        rm->Execute(0);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // Reached after an error as well, since the catch block falls through. deleteLater frees the
    // manager from the event loop, once the calls in progress have returned.
    rm->deleteLater();
}

void TImportInvoicesJournalForm::ActionSaveJournalExecute()
{
    if (!FJournal->Table.Active())
        return;
    ShowSaveJournal(FJournal->CurrentID());
}

void TImportInvoicesJournalForm::ActionCreateTemplateExecute()
{
    TImportInvoicesJournal::TOrgCodeTemplate t;
    // False means there is nothing to build a code from, and the command ends without a dialog.
    if (!FJournal->SupplierCodeTemplate(t))
        return;
    try {
        tp2RefElementOrgCodes element(this);
        // Old values are cleared so the dialog starts with just the three set below.
        element.ClearValues();
        // An ID of 0 stands for an unknown organisation and is passed as null, so the dialog shows
        // an empty field instead of a reference to a record 0.
        element.SetValue(QStringLiteral("id_orgs_external"), t.IDOrgsExternal ? Variant(t.IDOrgsExternal) : Variant::null());
        element.SetValue(QStringLiteral("id_orgs_internal"), t.IDOrgsInternal ? Variant(t.IDOrgsInternal) : Variant::null());
        element.SetValue(QStringLiteral("code"), Variant(t.Code));
        element.InsertDialog();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TImportInvoicesJournalForm::ActionCheckStoragesExecute()
{
    MemDataSet &t = FJournal->Table;
    if (!t.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return;
    }
    if (t.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return;
    }
    // The answer has three meanings: a negative number is a cancelled choice and ends silently, 0
    // means that no variant was ticked and gets a hint, and a positive number goes to
    // CheckStorages.
    const int choice = AskCheckVariant ? AskCheckVariant() : SelectRows(this);
    if (choice < 0)
        return;
    if (choice == 0) {
        CreateHintW(QStringLiteral("Не выбрано ни одного варианта!"));
        return;
    }
    CheckStorages(choice);
}

void TImportInvoicesJournalForm::ActionEgaisImportExecute()
{
    TMyWait wait(QStringLiteral("Идет импорт накладных из транспортного модуля ЕГАИС"));
    wait.SHOW();
    try {
        QString result;
        ImportEgaisDocuments(result);
        SetResultData(result);
        // Hidden before Open, which puts up a wait window of its own for the load. The reload is
        // needed because the imported invoices aren't in the table yet.
        wait.HIDE();
        Open(0);
    } catch (const Exception &e) {
        wait.HIDE();
        // The error text replaces the result, so it stays readable in the journal after the hint
        // is gone.
        SetResultData(QStringLiteral("Ошибка при получении накладных из ТТМ ЕГАИС:\r") + e.message());
        CreateHintE(ResultData());
    }
}

void TImportInvoicesJournalForm::ActionEgaisDocsExecute() { ShowEGAISDocs(); }

// Opens the journal, or reuses a visible one, and starts a load at once. Returns null if the form
// can't be created. The window deletes itself on closing when it was made here, so a caller must
// not keep the pointer beyond that.
TImportInvoicesJournalForm *ShowImportInvoicesJournal(qint64 IDOrg)
{
    TImportInvoicesJournalForm *w = nullptr;
    for (QWidget *x : QApplication::allWidgets())
        if (auto *f = qobject_cast<TImportInvoicesJournalForm *>(x); f && f->isVisible()) {
            w = f;
            break;
        }
    if (!w) {
        TWaitCursor wc;
        w = qobject_cast<TImportInvoicesJournalForm *>(CreateKnownForm(QStringLiteral("TImportInvoicesJournalForm")));
        if (!w)
            return nullptr;
        // Set here and not in the constructor, so code that creates the dialog in another way, for
        // instance to pick an invoice, decides on its lifetime itself.
        w->setAttribute(Qt::WA_DeleteOnClose);
        AdjustFormStyleToInterface(w);
        w->show();
    }
    // An ID of 0 leaves the supplier filter of a reused window as the user set it. The supplier
    // has to be in place before Open, which reads the filter right away.
    if (IDOrg != 0)
        w->SetSupplier(IDOrg);
    w->Open(0);
    return w;
}
