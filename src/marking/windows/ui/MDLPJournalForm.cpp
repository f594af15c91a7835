/*
 * Shows the stored journal of incoming or outgoing documents, with FOut choosing the columns,
 * filters, database table and texts. ActionOpenExecute turns the filter widgets into a query and
 * starts a thread that fills Table; journalLoaded then takes the result back and links it to the
 * grid. The other commands work on the current row of that table, mostly by its ID, and those that
 * change stored documents reload the journal or patch the row. Only one load runs at a time, with
 * FThread as the mark, and the destructor waits for it because the thread writes into the form's
 * own table.
 */
#include "MDLPJournalForm.h"
#include "MdlpPlacePicker.h"

#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "ColorBox.h"
#include "DMQueries.h"
#include "DBThread.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "FBUserProgram.h"
#include "FbOneCall.h"
#include "FileExecute.h"
#include "GridColumnHelpers.h"
#include "KnownForms.h"
#include "MDLPJournalLoad.h"
#include "MDLPJournals.h"
#include "MDLPMarkCodes.h"
#include "MDLPOrgData.h"
#include "MDLPOurOrgsEditHelper.h"
#include "MarkingWindowEntries.h"
#include "MarksListForm.h"
#include "MyDBIniFile.h"
#include "ToolbarHelperUnit.h"
#include "ViewXMLUnit.h"
#include "WorkScope.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvFiles.h"
#include "zvIniComponents.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// Grid columns: field and title; the outgoing window's own in the second list.
const char *const kIncomeColumns[][2] = {
    {"date_mdlp", "Дата/время|Получения"}, {"date_processed_mdlp", "Дата/время|Обработки"}, {"document_id", "ID документа"},
    {"sender", "Отправитель|ID адреса"}, {"sender_sys_id", "Отправитель|ID организации"},
    {"sender_name_orgs", "Отправитель|Наш справочник|Наименование"}, {"sender_id_orgs", "Отправитель|Наш справочник|ID"},
    {"receiver", "Получатель|ID адреса"}, {"receiver_sys_id", "Получатель|ID организации"},
    {"receiver_name_orgs", "Получатель|Наш справочник|Наименование"}, {"receiver_id_orgs", "Получатель|Наш справочник|ID"},
    {"doc_type", "Тип документа|Код"}, {"DOC_TYPE_TEXT", "Тип документа|Наименование"},
    {"doc_status", "Статус документа в МДЛП|Код"}, {"doc_status_text", "Статус документа в МДЛП|Расшифровка"},
    {"file_uploadtype", "Тип загрузки|Код"}, {"file_uploadtype_text", "Тип загрузки|Расшифровка"}, {"doc_version", "Версия"},
    {"request_id", "Сквозной ID документа"}, {"date_mdlp_orig", "Дата/время|Получения (ориг)"},
    {"date_processed_mdlp_orig", "Дата/время|Обработки (ориг)"}, {"regdt", "Дата/вр.|изменения в записи"},
    {"regdt_created", "Дата/вр.|создания записи"}, {"regdt_processed", "Результат обработки|дата/вр."},
    {"result_processed", "Результат обработки|код"}, {"result_processed_name", "Результат обработки|Расшифровка"},
    {"result_processed_txt", "Результат обработки|Текст"}, {"id_orgs", "Организация|ID"}, {"Name_org", "Организация|Наименование"},
    {"ID", ""}};
// Unlike the incoming list, this one has no receiver_sys_id and no result_processed columns. It
// shows the ticket processing time and the processing status instead.
const char *const kOutcomeColumns[][2] = {
    {"date_mdlp", "Дата/время|Получения"}, {"date_processed_mdlp", "Дата/время|Обработки"}, {"document_id", "ID документа"},
    {"sender", "Отправитель|ID адреса"}, {"sender_sys_id", "Отправитель|ID организации"},
    {"sender_name_orgs", "Отправитель|Наш справочник|Наименование"}, {"sender_id_orgs", "Отправитель|Наш справочник|ID"},
    {"receiver", "Получатель|ID адреса или организации"}, {"receiver_name_orgs", "Получатель|Наш справочник|Наименование"},
    {"receiver_id_orgs", "Получатель|Наш справочник|ID"}, {"doc_type", "Тип документа|Код"},
    {"DOC_TYPE_TEXT", "Тип документа|Наименование"}, {"doc_status", "Статус документа|Код"},
    {"doc_status_text", "Статус документа|Расшифровка"}, {"file_uploadtype", "Тип загрузки|Код"},
    {"file_uploadtype_text", "Тип загрузки|Расшифровка"}, {"doc_version", "Версия"}, {"request_id", "Сквозной ID документа"},
    {"date_mdlp_orig", "Дата/время|Получения (ориг)"}, {"date_processed_mdlp_orig", "Дата/время|Обработки (ориг)"},
    {"regdt", "Дата/вр.|изменения в записи"}, {"regdt_created", "Дата/вр.|создания записи"},
    {"regdt_ticket_processed", "Дата/вр.|Обработки тикета"},
    {"processing_doc_status_txt", "Статус обработки документа|Расшифровка"},
    {"processing_doc_status", "Статус обработки документа|Код"}, {"id_orgs", "Организация|ID"},
    {"Name_org", "Организация|Наименование"}, {"ID", ""}};

// The position in these three lists is what the settings and TMDLPJournalFilter carry, so the
// order of the items is part of their meaning. Position 1 is "НЕ обработанные" here but
// "Обработанные" in kTicketItems. The item counts are repeated by hand in the MarksCombo calls of
// buildFilters.
const char *const kProcessedItems[] = {"ВСЕ", "НЕ обработанные", "Обработанные", "Обработанные успешно",
                                       "Обработанные с ошибками"};
const char *const kTicketItems[] = {"Все", "Обработанные", "Не обработанные"};
const char *const kOrderItems[] = {"Хронология попадания в базу", "Дата-время", "Дата-время последнего изменения "};

// The incoming text comes first and the outgoing one second, although the flag is true for
// outgoing.
QString texts(bool out, const char *in, const char *outText) { return QString::fromUtf8(out ? outText : in); }

} // namespace

// Decoding follows the query inside the same Execute, so the rows are complete before the form is
// told that the load has ended. If the query left no open result, there is nothing to decode and
// the step is skipped.
void TMDLPJournalThread::Execute()
{
    TDBThread::Execute();
    if (ReturnData() && ReturnData()->Active())
        MDLPJournalDecode(*ReturnData(), FOut);
}

// Builds the widgets first, then connects the signals, and reads the settings last, because
// restoreSettings and ApplyColorRules use the filter and colour widgets made by buildFilters and
// buildColours. FOut is set in the initializer list since nearly every step here depends on it.
TMDLPJournalForm::TMDLPJournalForm(bool Out, QWidget *parent) : QWidget(parent), FOut(Out)
{
    QVBoxLayout *layout = MarkingWindowFrame(this, texts(Out, "МДЛП - входящие документы", "МДЛП - исходящие документы"), 1250,
                                             700, ToolBar);
    auto action = [this](const char *name, const QString &caption, const QString &hint) {
        return MarkingToolAction(ToolBar, name, caption, hint);
    };
    ActionOpen = action("ActionOpen", QStringLiteral("Открыть"), QStringLiteral("Произвести поиск в МДЛП"));
    ActionOpen->setShortcut(QKeySequence(Qt::Key_F3));
    // The action is added to the form as well as to the tool bar, so F3 is tied to the form
    // itself.
    addAction(ActionOpen);
    BtnLoadNewDocs = action("BtnLoadNewDocs", QStringLiteral("Новые"),
                            texts(Out, "Обновить журнал входящих документов из МДЛП", "Обновить журнал исходящих документов из МДЛП"));
    ActionSave = action("ActionSave", QStringLiteral("Документ"), QStringLiteral("Открыть(сохранить) документ"));
    MDLPViewChoiceMenu(this, ActionSave, NSaveViewXML, NSaveFile, "NSaveViewXML", "NSaveFile");
    // Only the outgoing window has tickets. ActionTicket and its two menu items are not created
    // for incoming documents, so code that uses them has to test for that, as the connections
    // below do.
    if (Out) {
        ActionTicket = action("ActionTicket", QStringLiteral("Тикет"), QStringLiteral("Скачать тикет документа"));
        MDLPViewChoiceMenu(this, ActionTicket, NTicketViewXML, NTicketFile, "NTicketViewXML", "NTicketFile");
    }
    BtnReloadDoc = action("BtnReloadDoc", QStringLiteral("из МДЛП"),
                          texts(Out, "Обновить входящий документ из МДЛП", "Обновить исходящий документ из МДЛП"));
    BtnParseDoc = action(Out ? "ToolButton4" : "BtnParseDoc", QStringLiteral("Обработать"),
                         texts(Out, "Обработать входящий документ (или обработать заново)", "Обработать тикет исходящего документа"));

    auto *top = new QWidget(this);
    QHBoxLayout *row = MarkingMainOrgRow(top, EditMainOrg);
    LabelRecNo = new QLabel(top);
    LabelRecNo->setObjectName(QStringLiteral("LabelRecNo"));
    row->addStretch(1);
    row->addWidget(LabelRecNo);
    layout->addWidget(top);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl1"));
    TabData = new QWidget;
    TabData->setObjectName(QStringLiteral("TabData"));
    auto *dataLayout = new QVBoxLayout(TabData);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    Grid = new TzvDBGrid(TabData);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    dataLayout->addWidget(Grid);
    FDS = new DataSource(this);
    // The grid is linked to the data source here, while the table is attached to that source only
    // when a load ends, in journalLoaded.
    Grid->SetDataSource(FDS);
    // The running position keeps the grid in the order of the column list, so moving an entry in
    // the list moves the column.
    int position = 0;
    if (Out)
        for (const auto &c : kOutcomeColumns)
            AddGridColumn(Grid, QLatin1String(c[0]), QString::fromUtf8(c[1]), 120, position++);
    else
        for (const auto &c : kIncomeColumns)
            AddGridColumn(Grid, QLatin1String(c[0]), QString::fromUtf8(c[1]), 120, position++);
    TabGeneral = new QWidget;
    TabGeneral->setObjectName(QStringLiteral("TabGeneral"));
    TabMisc = new QWidget;
    TabMisc->setObjectName(QStringLiteral("TabMisc"));
    TabColors = new QWidget;
    TabColors->setObjectName(QStringLiteral("TabColors"));
    PageControl->addTab(TabData, QStringLiteral("Данные"));
    PageControl->addTab(TabGeneral, QStringLiteral("Общие"));
    PageControl->addTab(TabMisc, QStringLiteral("Разное"));
    PageControl->addTab(TabColors, QStringLiteral("Цвета"));
    layout->addWidget(PageControl, 1);
    buildFilters();
    buildColours();

    auto *misc = new QGridLayout(TabMisc);
    EditSaveDir = MarksEdit("EditSaveDir");
    misc->addWidget(EditSaveDir, 0, 0);
    misc->addWidget(new QLabel(QStringLiteral("- каталог для сохранения файлов"), TabMisc), 0, 1);
    misc->setRowStretch(1, 1);

    // The grid's menu; a double click opens it.
    auto *popup = new QMenu(Grid);
    QAction *doc = popup->addAction(QStringLiteral("Документ"));
    doc->setObjectName(QStringLiteral("NDocument"));
    popup->setDefaultAction(doc);
    NIgnore = popup->addAction(QStringLiteral("Пометить документ (или снять метку) как игнорируемый при импорте"));
    NIgnore->setObjectName(QStringLiteral("NIgnore"));
    Grid->SetPopupMenu(popup);
    // The default item of the popup is "Документ", so a double click ends in
    // ActionSaveExecute(false), the same as the tool button.
    Grid->OnDblClick = [this] { Grid->ClickDefaultPopup(); };
    connect(doc, &QAction::triggered, this, [this] { ActionSaveExecute(false); });
    connect(NIgnore, &QAction::triggered, this, &TMDLPJournalForm::IgnoreExecute);

    connect(ActionOpen, &QAction::triggered, this, &TMDLPJournalForm::ActionOpenExecute);
    // The exchange first brings new documents into the database; the grid shows them only after
    // the journal is read again, hence the second call.
    connect(BtnLoadNewDocs, &QAction::triggered, this, [this] {
        if (FOut)
            MDLPLoadOutcomeJournal(odtAllExceptCash);
        else
            MDLPLoadIncomeJournal();
        ActionOpenExecute();
    });
    connect(ActionSave, &QAction::triggered, this, [this] { ActionSaveExecute(false); });
    connect(NSaveViewXML, &QAction::triggered, this, [this] { ActionSaveExecute(false); });
    connect(NSaveFile, &QAction::triggered, this, [this] { ActionSaveExecute(false); });
    if (ActionTicket) {
        connect(ActionTicket, &QAction::triggered, this, [this] { ActionSaveExecute(true); });
        connect(NTicketViewXML, &QAction::triggered, this, [this] { ActionSaveExecute(true); });
        connect(NTicketFile, &QAction::triggered, this, [this] { ActionSaveExecute(true); });
    }
    connect(BtnReloadDoc, &QAction::triggered, this, &TMDLPJournalForm::ReloadDocExecute);
    connect(BtnParseDoc, &QAction::triggered, this, &TMDLPJournalForm::ParseDocExecute);
    // Called for each cell as it is drawn. The rules are applied one after another to the same
    // font and background, so a row can match several: one with regdt_ignore filled and
    // regdt_processed null goes through IGNORED and then NOTPROCESSED.
    Grid->OnGetCellParams = [this](QObject *, Field *f, CellFont &font, TColor &bg, bool) {
        if (!f || !Table.Active() || Table.IsEmpty())
            return;
        // A field that the result does not contain counts as empty, the same as a null one.
        auto empty = [this](const char *name) {
            Field *x = Table.FindField(QLatin1String(name));
            return !x || x->IsNull();
        };
        if (!empty("regdt_ignore"))
            Grid->GetShowColumnProperty(QStringLiteral("IGNORED"), f, font, bg);
        if (empty("regdt_processed"))
            Grid->GetShowColumnProperty(QStringLiteral("NOTPROCESSED"), f, font, bg);
        if (FOut && empty("regdt_ticket_processed"))
            Grid->GetShowColumnProperty(QStringLiteral("NOTPROCESSEDTICKET"), f, font, bg);
    };
    // Moving to another row keeps the "current : total" label up to date. The destructor removes
    // this handler again.
    Table.AfterScroll = [this](DataSet &) { updateCount(); };

    // A failure while reading settings is shown as a hint, so the window still opens with whatever
    // was set up before it.
    try {
        new TToolbarHelper(ToolBar, true);
        new TMDLPOurOrgsEditHelper(EditMainOrg, true);
        // Marking documents as ignored is left to administrators; for other users the menu item
        // stays visible but disabled.
        NIgnore->setEnabled(UserProgram()->IsAdmin());
        restoreSettings();
        // Restoring a colour widget applies the rules only if its value changes, so this call is
        // needed to pass the defaults to the grid when nothing changed.
        ApplyColorRules();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии формы \"") + windowTitle() + QLatin1Char('"'));
    }
    // The window starts on the filters. The data page comes to the front once a load has
    // succeeded.
    PageControl->setCurrentWidget(TabGeneral);
    updateCount();
}

TMDLPJournalForm::~TMDLPJournalForm()
{
    // A load still going stops and ends before the table it fills goes away.
    if (TDBThread *t = FThread.data()) {
        // The callback is removed before the stop is requested, so journalLoaded cannot be called
        // on a form that is being destroyed. wait() then blocks until the thread has left Execute,
        // and only after that is its pointer to the table cleared.
        t->OnTerminate = nullptr;
        t->Terminate();
        t->wait();
        t->SetReturnData(nullptr);
    }
    // The scroll handler and the data source link are cut before the table is torn down, so that
    // its closing cannot call updateCount or reach the grid.
    Table.AfterScroll = nullptr;
    FDS->SetDataSet(nullptr);
}

// Settings are written when the window is closed, not in the destructor, so a form deleted without
// a close event does not write them.
void TMDLPJournalForm::closeEvent(QCloseEvent *event)
{
    storeSettings();
    QWidget::closeEvent(event);
}

QString TMDLPJournalForm::section() const { return QString::fromLatin1(metaObject()->className()); }

// Fills the "Общие" page. Some widgets exist in one direction only: the ticket and processing
// document status lists for outgoing, EditProcessedStatus for incoming. Filter, restoreSettings
// and storeSettings have to respect this split.
void TMDLPJournalForm::buildFilters()
{
    auto *g = new QGridLayout(TabGeneral);
    int row = 0;
    // Adds one row: the editor in column 0, an optional "keep" check box in column 1 and the label
    // in column 2. It advances row by reference, so the order of the calls is the order on the
    // page.
    auto line = [&](QWidget *w, const QString &label, QCheckBox *fix = nullptr, const QString &hint = QString()) {
        g->addWidget(w, row, 0);
        if (fix) {
            fix->setToolTip(hint);
            g->addWidget(fix, row, 1);
        }
        g->addWidget(new QLabel(label, TabGeneral), row, 2);
        ++row;
    };
    // Both dates and their check boxes share one cell through a layout of their own, which is why
    // line() gets no check box for the period.
    auto *period = new QWidget(TabGeneral);
    auto *p = new QHBoxLayout(period);
    p->setContentsMargins(0, 0, 0, 0);
    EditMinDate = new DateEdit(period);
    EditMinDate->setObjectName(QStringLiteral("EditMinDate"));
    EditMaxDate = new DateEdit(period);
    EditMaxDate->setObjectName(QStringLiteral("EditMaxDate"));
    CheckFixMinDate = MarksFix("CheckFixMinDate");
    CheckFixMinDate->setToolTip(QStringLiteral("Зафиксировать начальную дату для следующего сеанса"));
    CheckFixMaxDate = MarksFix("CheckFixMaxDate");
    CheckFixMaxDate->setToolTip(QStringLiteral("Зафиксировать конечную дату для следующего сеанса"));
    for (DateEdit *d : {EditMinDate, EditMaxDate})
        d->setSpecialValueText(QStringLiteral(" ")); // the zero date reads as empty
    p->addWidget(CheckFixMinDate);
    p->addWidget(EditMinDate);
    p->addWidget(new QLabel(QStringLiteral("..."), period));
    p->addWidget(CheckFixMaxDate);
    p->addWidget(EditMaxDate);
    line(period, QStringLiteral("-период"));
    if (FOut) {
        // "ВСЕ" takes position 0 and shifts the table by one: position 3 stands for
        // MDLPProcessingStatusNames[2]. The status and type lists below are built in the same way.
        QStringList items{QStringLiteral("ВСЕ")};
        for (const TMDLPStatusText &r : MDLPProcessingStatusNames)
            items << QString::fromUtf8(r.Name);
        EditProcessingDocStatus = new QComboBox(TabGeneral);
        EditProcessingDocStatus->setObjectName(QStringLiteral("EditProcessingDocStatus"));
        EditProcessingDocStatus->addItems(items);
        CheckFixStatus = MarksFix("CheckFixProcessingDocStatus");
        line(EditProcessingDocStatus, QStringLiteral("-статус обработки \r\nдокументов в МДЛП"), CheckFixStatus,
             QStringLiteral("Зафиксировать статус обработки документов для следующего сеанса"));
        EditTicketProcessed = MarksCombo("EditTicketProcessed", kTicketItems, 3);
        CheckFixTicket = MarksFix("CheckFixTicketProcessed");
        line(EditTicketProcessed, QStringLiteral("-статус обработки \r\nтикета в нашей базе"), CheckFixTicket,
             QStringLiteral("Зафиксировать статус обработки тикетов для следующего сеанса"));
    } else {
        EditProcessedStatus = MarksCombo("EditProcessedStatus", kProcessedItems, 5);
        // CheckFixStatus is one member for both directions, guarding a different list in each. Its
        // object name differs accordingly.
        CheckFixStatus = MarksFix("CheckFixProcessedStatus");
        line(EditProcessedStatus, QStringLiteral("-статус обработки \r\nдокументов в нашей базе"), CheckFixStatus,
             QStringLiteral("Зафиксировать статус обработки документов для следующего сеанса"));
    }
    EditDocStatus = new QComboBox(TabGeneral);
    EditDocStatus->setObjectName(QStringLiteral("EditDocStatus"));
    CheckFixDocStatus = MarksFix("CheckFixDocStatus");
    line(EditDocStatus, QStringLiteral("-статус документов"), CheckFixDocStatus,
         QStringLiteral("Зафиксировать статус документов для следующего сеанса"));
    EditDocType = new QComboBox(TabGeneral);
    EditDocType->setObjectName(QStringLiteral("EditDocType"));
    CheckFixDocType = MarksFix("CheckFixDocType");
    line(EditDocType, QStringLiteral("-тип документа"), CheckFixDocType,
         QStringLiteral("Зафиксировать тип документов для следующего сеанса"));
    // The status and type lists are filled in separate try blocks, so an error in one still lets
    // the other fill and the rest of the page be built.
    try {
        EditDocStatus->addItem(QStringLiteral("ВСЕ"));
        for (const TMDLPStatusText &r : MDLPDocStatusNames)
            EditDocStatus->addItem(QString::fromUtf8(r.Name));
    } catch (const Exception &e) {
        CreateHintW(e.message(), QStringLiteral("Ошибка при инициализации списка статусов документов"));
    }
    try {
        EditDocType->addItem(QStringLiteral("ВСЕ"));
        // The rows come as a bare pointer without a length, so the count passed in must not exceed
        // the size of the table.
        auto addTypes = [this](const TMDLPStatusName *rows, int n) {
            for (int i = 0; i < n; ++i)
                EditDocType->addItem(QString::fromUtf8(rows[i].Code) + QStringLiteral(" - ") + QString::fromUtf8(rows[i].Name));
        };
        // Outgoing documents are listed by document type and incoming ones by notice type. The
        // same position therefore means different types in the two windows.
        if (FOut)
            addTypes(MDLPDocTypeNames, 75);
        else
            addTypes(MDLPNoticeTypeNames, 22);
    } catch (const Exception &e) {
        CreateHintW(e.message(), QStringLiteral("Ошибка при инициализации списка типа документов"));
    }
    EditDocumentID = MarksEdit("EditDocumentID");
    line(EditDocumentID, QStringLiteral("-ID документа"));
    EditDocText = MarksEdit("EditDocText");
    line(EditDocText, QStringLiteral("-фильтр по содержимому документа"));
    EditSenderID = MarksEdit("EditSenderID");
    line(EditSenderID, QStringLiteral("-отправитель"));
    EditReceiverID = MarksEdit("EditReceiverID");
    line(EditReceiverID, QStringLiteral("-получатель"));
    AddMdlpPlacePicker(EditSenderID);
    AddMdlpPlacePicker(EditReceiverID);
    EditOrder = MarksCombo("EditOrder", kOrderItems, 3);
    line(EditOrder, QStringLiteral("-сортировка"));
    // The spare column and the row after the last one take the free space, keeping the editors
    // packed in the top left corner.
    g->setColumnStretch(3, 1);
    g->setRowStretch(row, 1);
}

// Makes one line of editors for each colour rule and records them in FRules, from which
// ApplyColorRules, restoreSettings and storeSettings work. A new rule needs an entry here and a
// matching condition in the grid's OnGetCellParams.
void TMDLPJournalForm::buildColours()
{
    auto *g = new QGridLayout(TabColors);
    g->addWidget(new QLabel(QStringLiteral("Шрифт:"), TabColors), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Фон:"), TabColors), 0, 2);
    struct Def
    {
        // Name is the key under which the grid keeps the rule, so it must equal the string passed
        // to GetShowColumnProperty. It also forms the object names: IGNORED gives
        // EditColorIGNORED, EditColorIGNORED_BG, CheckBoldIGNORED and EditFieldsIGNORED.
        const char *Name, *Label;
        TColor Font, Background;
    };
    // Unprocessed incoming documents are navy by default. Outgoing ones get no colour from this
    // rule, as the blue ticket rule added below marks them instead.
    std::vector<Def> defs{{"IGNORED", "-игнорируемые документы", clNone, clBtnFace},
                          {"NOTPROCESSED", "-не обработанные документы", FOut ? clNone : clNavy, clNone}};
    if (FOut)
        defs.push_back({"NOTPROCESSEDTICKET", "-не обработанные тикеты", clBlue, clNone});
    // Row 0 holds the headings for font and background.
    int row = 1;
    for (const Def &d : defs) {
        const QString n = QLatin1String(d.Name);
        ColourRule r{n, new ColorBox(TabColors), new ColorBox(TabColors), new QCheckBox(QStringLiteral("жирн."), TabColors),
                     new QLineEdit(TabColors)};
        r.Font->setObjectName(QStringLiteral("EditColor") + n);
        r.Font->SetSelected(d.Font);
        r.Background->setObjectName(QStringLiteral("EditColor") + n + QStringLiteral("_BG"));
        r.Background->SetSelected(d.Background);
        r.Bold->setObjectName(QStringLiteral("CheckBold") + n);
        r.Fields->setObjectName(QStringLiteral("EditFields") + n);
        g->addWidget(new QLabel(QString::fromUtf8(d.Label), TabColors), row, 0);
        g->addWidget(r.Font, row, 1);
        g->addWidget(r.Background, row, 2);
        g->addWidget(r.Bold, row, 3);
        g->addWidget(r.Fields, row, 4);
        g->addWidget(new QLabel(QStringLiteral("-поля в таблице"), TabColors), row, 5);
        // Connected after the defaults are set, so setting them does not trigger the handler. The
        // lambdas capture only the form, because r is a local of this loop pass, and any change
        // passes the whole set of rules to the grid again.
        connect(r.Font, &QComboBox::currentIndexChanged, this, [this] { ApplyColorRules(); });
        connect(r.Background, &QComboBox::currentIndexChanged, this, [this] { ApplyColorRules(); });
        connect(r.Bold, &QCheckBox::toggled, this, [this] { ApplyColorRules(); });
        connect(r.Fields, &QLineEdit::textChanged, this, [this] { ApplyColorRules(); });
        // FRules keeps a copy of the pointers only; the widgets belong to TabColors as their
        // parent.
        FRules.push_back(r);
        ++row;
    }
    g->setColumnStretch(6, 1);
    g->setRowStretch(row, 1);
}

// Passes the current state of the editors to the grid under the rule names. The explicit repaint
// makes rows already on screen take the new colours at once.
void TMDLPJournalForm::ApplyColorRules()
{
    for (const ColourRule &r : FRules)
        Grid->SetShowColumnProperty(r.Name, r.Fields->text(), r.Font->Selected(), r.Background->Selected(), r.Bold->isChecked());
    Grid->viewport()->update();
}

// Reads the check boxes before anything else, since they decide whether the saved dates and list
// positions are used at all. Colours and sorting are read without such a condition.
void TMDLPJournalForm::restoreSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    const QString s = section();
    QList<QObject *> stored{CheckFixMinDate, CheckFixMaxDate, CheckFixStatus, CheckFixDocStatus, CheckFixDocType, EditOrder};
    if (CheckFixTicket)
        stored << CheckFixTicket;
    for (const ColourRule &r : FRules)
        stored << r.Font << r.Background << r.Bold << r.Fields;
    for (QObject *o : stored)
        ReadComponent(ini, o);
    // Without a fixed date the period starts today and has an open end, because the zero date is
    // shown as empty.
    EditMinDate->SetDate(dt::Date());
    EditMaxDate->SetDate(0);
    if (CheckFixMinDate->isChecked())
        ReadComponent(ini, EditMinDate);
    if (CheckFixMaxDate->isChecked())
        ReadComponent(ini, EditMaxDate);
    // Skips a list that this direction does not have. The stored position is clamped to the list:
    // with five items, 9 becomes 4 and -2 becomes 0, so a list that has become shorter still gets
    // a valid selection.
    auto index = [&](QComboBox *c, QCheckBox *fix, const char *key) {
        if (c && fix && fix->isChecked())
            c->setCurrentIndex(qBound(0, ini.ReadInteger(s, QLatin1String(key), 0), c->count() - 1));
    };
    index(EditProcessedStatus, CheckFixStatus, "ProcessedStatus");
    index(EditProcessingDocStatus, CheckFixStatus, "ProcessingDocStatus");
    index(EditTicketProcessed, CheckFixTicket, "TicketProcessed");
    index(EditDocStatus, CheckFixDocStatus, "DocStatus");
    index(EditDocType, CheckFixDocType, "DocType");
    EditSaveDir->setText(ini.ReadString(s, QStringLiteral("SaveDir"), QString()));
    const bool view = ini.ReadBool(s, QStringLiteral("SaveVar"), true);
    // The two items are opposite states of one stored flag, and viewing is the choice when nothing
    // has been stored.
    NSaveViewXML->setChecked(view);
    NSaveFile->setChecked(!view);
    // A storage place set in the database settings is put on our own side of the exchange: the
    // sender for outgoing documents, the receiver for incoming ones. A blank value leaves the
    // field as it is.
    if (DM() && DMIni()) {
        const QString place = DMIni()->MDLPFilterStorageID().trimmed();
        if (!place.isEmpty())
            (FOut ? EditSenderID : EditReceiverID)->setText(place);
    }
}

// Writes dates and list positions whether or not their check boxes are set, since the boxes are
// consulted only when reading. Errors are shown and not passed on, so closeEvent can go on to
// close the window.
void TMDLPJournalForm::storeSettings()
{
    try {
        TAppIniFile &ini = *GetAppIniFile();
        const QString s = section();
        ini.WriteInteger(s, QStringLiteral("DocStatus"), EditDocStatus->currentIndex());
        ini.WriteInteger(s, QStringLiteral("DocType"), EditDocType->currentIndex());
        if (FOut) {
            ini.WriteInteger(s, QStringLiteral("ProcessingDocStatus"), EditProcessingDocStatus->currentIndex());
            ini.WriteInteger(s, QStringLiteral("TicketProcessed"), EditTicketProcessed->currentIndex());
        } else {
            ini.WriteInteger(s, QStringLiteral("ProcessedStatus"), EditProcessedStatus->currentIndex());
        }
        ini.WriteString(s, QStringLiteral("SaveDir"), EditSaveDir->text());
        ini.WriteBool(s, QStringLiteral("SaveVar"), NSaveViewXML->isChecked());
        QList<QObject *> stored{CheckFixMinDate, CheckFixMaxDate, CheckFixStatus, CheckFixDocStatus,
                                CheckFixDocType, EditOrder, EditMinDate, EditMaxDate};
        if (CheckFixTicket)
            stored << CheckFixTicket;
        for (const ColourRule &r : FRules)
            stored << r.Font << r.Background << r.Bold << r.Fields;
        for (QObject *o : stored)
            WriteComponent(ini, o);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

// Copies the widgets into a plain structure for MDLPJournalQuery. List fields are positions, not
// codes, with 0 for "ВСЕ", and the fields belonging to the other direction keep their defaults.
TMDLPJournalFilter TMDLPJournalForm::Filter() const
{
    TMDLPJournalFilter f;
    f.Out = FOut;
    f.MinDate = EditMinDate->Date();
    f.MaxDate = EditMaxDate->Date();
    if (FOut) {
        f.ProcessingDocStatus = EditProcessingDocStatus->currentIndex();
        f.TicketProcessed = EditTicketProcessed->currentIndex();
    } else {
        f.ProcessedStatus = EditProcessedStatus->currentIndex();
    }
    f.DocStatus = EditDocStatus->currentIndex();
    f.DocType = EditDocType->currentIndex();
    f.DocumentID = EditDocumentID->text();
    f.DocText = EditDocText->text();
    f.SenderID = EditSenderID->text();
    f.ReceiverID = EditReceiverID->text();
    auto *h = TMDLPOurOrgsEditHelper::GetHelper(EditMainOrg, false);
    // Zero stands for no organisation selected, also when the edit has no helper attached.
    f.IdOrg = h ? h->ID() : 0;
    f.Order = EditOrder->currentIndex();
    return f;
}

// Shows, for example, "5 : 120" for the fifth of 120 records, and nothing while the table is
// closed.
void TMDLPJournalForm::updateCount()
{
    LabelRecNo->setText(Table.Active() ? QString::number(Table.RecNo()) + QStringLiteral(" : ") + QString::number(Table.RecordCount())
                                       : QString());
}

void TMDLPJournalForm::ActionOpenExecute()
{
    // A load already in progress makes a further request do nothing, so two threads never fill
    // Table together. journalLoaded clears the mark.
    if (FThread)
        return;
    const bool out = FOut;
    FThread = StartMarksListLoad(
        this, ToolBar, FDS, Table,
        texts(out, "Просмотр реестра входящих документов", "Просмотр реестра исходящих документов"),
        texts(out, "Ошибка при открытии реестра входящих документов МДЛП", "Ошибка при открытии реестра исходящих документов МДЛП"),
        [this](TDBThread &th, const QString &currID) {
            // The earlier result and its index are dropped before the thread is given the table to
            // fill again.
            Table.Close();
            Table.SetIndexName(QString());
            // The SQL text and its parameters come from the same query object, so the names bound
            // below agree with the placeholders in the text. Filter() is read anew for each load.
            const TMDLPJournalQuery q = MDLPJournalQuery(Filter());
            th.SQLText = q.SQL();
            for (const auto &p : q.Params)
                th.SetParam(p.first, p.second);
            // Bound only if there was a current row before the reload; journalLoaded uses the same
            // ID to return to it.
            if (!currID.isEmpty())
                th.SetParam(QStringLiteral("CurrID"), Variant(currID));
            // The thread writes straight into the form's table, which is why the destructor has to
            // wait for the thread before the table goes.
            th.SetReturnData(&Table);
            // With the DEBUG flag file present, the query is also saved to a file named after the
            // class.
            if (FlagFileExists(QStringLiteral("DEBUG")))
                th.SaveSQLToFile(section());
        },
        [this](TDBThread *t, const QString &currID) { journalLoaded(t, currID); },
        [this]() { return MakeThread(); });
}

void TMDLPJournalForm::journalLoaded(TDBThread *t, const QString &currID)
{
    // Cleared before anything that can throw; otherwise an error below would block every later
    // ActionOpenExecute.
    FThread = nullptr;
    try {
        EnableChildControls(this, emRestore, true);
        // After an error or a stop the table is closed, so a partly filled result is not shown as
        // a complete journal.
        if (!t->ExceptionMessage().isEmpty() || t->Terminated())
            Table.Close();
        if (Table.Active()) {
            PageControl->setCurrentWidget(TabData);
            Table.First();
            // Returns to the row that was current before the reload. If it no longer fits the
            // filter or was deleted, the first row is taken.
            if (!currID.isEmpty() && !Table.Locate(QStringLiteral("ID"), Variant(currID.toLongLong()), {}))
                Table.First();
        }
        // Attached after the row has been found and also when the table is closed, in which case
        // the grid has no rows to show.
        FDS->SetDataSet(&Table);
        if (Table.Active())
            Grid->setFocus();
        updateCount();
    } catch (const Exception &e) {
        CreateHintE(e.message(),
                    texts(FOut, "Ошибка вывода реестра входящих документов МДЛП", "Ошибка вывода реестра исходящих документов МДЛП"));
    }
}

// Common guard of the row commands, which read the current record and need one to exist. The flag
// only chooses between an error and a warning hint; the result is the same.
bool TMDLPJournalForm::checkTable(bool errors)
{
    auto fail = [errors](const QString &text) {
        if (errors)
            CreateHintE(text);
        else
            CreateHintW(text);
        return false;
    };
    if (!Table.Active())
        return fail(QStringLiteral("Таблица не открыта"));
    if (Table.IsEmpty())
        return fail(QStringLiteral("Таблица пуста"));
    return true;
}

// Gives 0 if the cell is empty or not a number, which callers can test as "no ID".
qint64 TMDLPJournalForm::currentID() { return MarksCell(Table, QStringLiteral("ID")).toLongLong(); }

// Shows or saves the XML of the current row, either the document or, for outgoing documents, its
// ticket. The text is read from the database by ID, as the journal table serves only to identify
// the record.
void TMDLPJournalForm::ActionSaveExecute(bool Ticket)
{
    if (!checkTable(true))
        return;
    try {
        if (FOut && MarksCell(Table, QStringLiteral("document_id")).isEmpty()) {
            CreateHintE(QStringLiteral("Не указан ID документа в выбранной строке"));
            return;
        }
        // The two choice items of the menu also lead here. The clicked one is left checked, so
        // that the view-or-file flag read further down matches the click.
        if (auto *a = qobject_cast<QAction *>(sender()); a && a->isCheckable())
            a->setChecked(true);
        const qint64 id = currentID();
        const QString table = FOut ? QStringLiteral("mdlp_outcome_docs") : QStringLiteral("mdlp_income_docs");
        // The read sits in a lambda that is called at once, so the WorkScope ends before any hint
        // or XML window appears and is not held while the user reads.
        const fb::VarArr row = [&] {
            fb::WorkScope read(MDLPCallingThreadDatabase(), false);
            return fb::QueryValues(read.transaction(),
                                   QStringLiteral("select id, ") + (Ticket ? QStringLiteral("ticket_data") : QStringLiteral("document_data"))
                                       + QStringLiteral(" from ") + table + QStringLiteral(" where id = ") + QString::number(id),
                                   {});
        }();
        // The journal is a copy made at load time, so the record may have been deleted since.
        if (row.empty()) {
            CreateHintW(QStringLiteral("Не найдена запись с ID = ") + QString::number(id)
                        + (FOut ? QStringLiteral(" в таблице исходящих документов!") : QStringLiteral(" в таблице входящих документов!"))
                        + kCRLF + QStringLiteral("Возможно, документ удален"));
            return;
        }
        // Index 0 is the ID and index 1 the XML. Null and empty text are treated alike and lead to
        // the warning.
        const QString text = row[1].isNull() ? QString() : row[1].toString();
        if (text.isEmpty()) {
            CreateHintW(QStringLiteral("Документ пуст! Необходимо скачать документ из МДЛП заново."));
            return;
        }
        MDLPShowOrSaveXML(text, Ticket ? NTicketViewXML->isChecked() : NSaveViewXML->isChecked(), EditSaveDir->text(),
                          QStringLiteral("incomedoc"));
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

// Asks МДЛП for the current document again and reloads the journal only if the stored record was
// added or changed.
void TMDLPJournalForm::ReloadDocExecute()
{
    if (!checkTable(true))
        return;
    const QString doc = MarksCell(Table, QStringLiteral("document_id"));
    if (doc.isEmpty()) {
        CreateHintW(QStringLiteral("Не указан ID документа в МДЛП в данной записи"));
        return;
    }
    try {
        TDOCSAVEREC r;
        {
            // The inner block closes the wait window before the journal is reloaded and the result
            // is shown. The request also receives the window by pointer.
            TMyWait wait(QStringLiteral("Идет запрос документа в МДЛП"), this, this, true);
            wait.SHOW();
            auto *h = TMDLPOurOrgsEditHelper::GetHelper(EditMainOrg, false);
            // The organisation chosen at the top wins; otherwise the row's own is used. With none
            // chosen and id_orgs equal to 12, the request goes out for 12.
            const qint64 org = h && h->ID() != 0 ? h->ID() : MarksCell(Table, QStringLiteral("id_orgs")).toLongLong();
            r = FOut ? MDLPGetOutcomeDocRec(doc, true, &wait, org) : MDLPGetIncomeDocRec(doc, true, &wait, org);
        }
        // Action 1 means the document was added and 2 that it was changed. Any other value is
        // reported as no difference, and the grid is left alone.
        if (r.Action == 1) {
            ActionOpenExecute();
            CreateHint(QStringLiteral("Добавлен документ"), {}, -1, mtCustom);
        } else if (r.Action == 2) {
            ActionOpenExecute();
            CreateHintI(QStringLiteral("Изменено"));
        } else {
            CreateHintI(QStringLiteral("Данные в МДЛП не отличаются от сохраненных в базе"));
        }
    } catch (const EAbort &e) {
        // Stopping by the user is reported as a warning, apart from real errors.
        CreateHintW(e.message(), QStringLiteral("Остановлено пользователем"));
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка"));
    }
}

void TMDLPJournalForm::ParseDocExecute()
{
    if (!checkTable(true))
        return;
    const qint64 id = currentID();
    if (id == 0) {
        CreateHintE(QStringLiteral("Пустой ID в документе в таблице"));
        return;
    }
    // The handlers are registered from outside and may be empty in a program that does not include
    // the processing, so the one needed is tested before the call.
    const auto &parse = FOut ? MarkingEntries().ParseOutcomeTicket : MarkingEntries().ParseIncomeDoc;
    if (!parse) {
        CreateHintW(QStringLiteral("Функция недоступна в данном проекте."));
        return;
    }
    try {
        int result = 0;
        {
            TMyWait wait(QStringLiteral("Идет обработка документа"), this, this, false);
            wait.SHOW();
            result = parse(id);
        }
        // 1 is success, 0 or less means not processed, and 2 or more means processed with an
        // error. The journal is reloaded in all three cases, since the record may have a new
        // state.
        if (result == 1)
            CreateHintI(QStringLiteral("Документ обработан успешно"));
        else if (result <= 0)
            CreateHintW(QStringLiteral("Документ не обработан"));
        else
            CreateHintW(QStringLiteral("Документ обработан с ошибкой"));
        ActionOpenExecute();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при обработке документа"));
    }
}

// Switches the ignore mark of the current document in the database and then in the loaded table,
// without a new load.
void TMDLPJournalForm::IgnoreExecute()
{
    if (!checkTable(false))
        return;
    const qint64 id = currentID();
    if (id == 0) {
        CreateHintW(QStringLiteral("ID пуст! Обратитесь в техподдержку."));
        return;
    }
    try {
        fb::WorkScope work(MDLPCallingThreadDatabase(), true);
        // One statement does the switch: an empty regdt_ignore becomes the current time, a filled
        // one becomes null. The returned row tells both whether the record exists and which state
        // it now has, so no separate read is needed.
        const fb::VarArr row = fb::QueryValues(
            work.transaction(),
            QStringLiteral("update ") + (FOut ? QStringLiteral("mdlp_outcome_docs") : QStringLiteral("mdlp_income_docs"))
                + QStringLiteral(" set regdt_ignore = iif(regdt_ignore is null, cast(:now as timestamp), null) where id = :id "
                                 "returning id, regdt_ignore"),
            {Variant::fromDateTime(dt::Now()), Variant(id)});
        if (row.empty() || row[0].isNull()) {
            CreateHintW(QStringLiteral("Не найден документ с ID = ") + QString::number(id));
            return;
        }
        // The new value is put into the local copy, so the IGNORED colour follows without a reload
        // and the current row and filters stay as they are.
        Table.Edit();
        Table.FieldByName(QStringLiteral("regdt_ignore"))->SetValue(row[1]);
        Table.Post();
        CreateHint(row[1].isNull() ? QStringLiteral("Документ убран из списка игнорируемых")
                                   : QStringLiteral("Документ добавлен в список игнорируемых"),
                   {}, -1, mtCustom);
        // Reached only if the local table was updated too; an exception above skips the commit.
        work.Commit();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

// Opens the journal for one organisation and document, reusing an open window of the same class
// unless a new one is asked for. The class name is the key for both searching and creating, so it
// must match the name under which the form is registered.
void ShowMDLPJournalForm(bool Out, qint64 IdOrg, bool NewWindow, const QString &DocumentID)
{
    const QString name = Out ? QStringLiteral("TMDLPOutcomeForm") : QStringLiteral("TMDLPIncomeForm");
    QWidget *w = NewWindow ? nullptr : FindFormByClassName(name, nullptr, true);
    if (!w)
        w = CreateFormWithWaitCursor([&](QWidget *owner) { return CreateKnownForm(name, owner); });
    // A window that is not a journal form, or none at all, ends the call without a message.
    auto *f = qobject_cast<TMDLPJournalForm *>(w);
    if (!f)
        return;
    if (auto *h = TMDLPOurOrgsEditHelper::GetHelper(f->EditMainOrg, false))
        h->SetID(IdOrg);
    // Also clears an ID left in a reused window when an empty one is passed.
    f->EditDocumentID->setText(DocumentID);
    // Both dates are emptied because the constructor starts the period at today, which would hide
    // an older document that is looked up by its ID.
    f->EditMinDate->SetDate(0);
    f->EditMaxDate->SetDate(0);
    f->show();
    f->ActionOpenExecute();
}
