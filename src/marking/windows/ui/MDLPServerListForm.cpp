/*
 * Lists MDLP documents fetched from the service and downloads the XML or the ticket of the current
 * row. One widget class serves the incoming, outgoing and single-SGTIN lists: FKind decides which
 * actions and filter fields are built, and the later code relies on the pointers of unbuilt ones
 * being null. A search passes the filter fields to the query for that kind, which fills Table; the
 * grid sees Table through FDS, which is detached while the query runs. A download takes
 * document_id from the current row, so it needs an open, non-empty table. Settings are read at the
 * end of construction and written when the window closes.
 */
#include "MDLPServerListForm.h"
#include "MdlpPlacePicker.h"

#include "AppIniFile.h"
#include "DMQueries.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "KnownForms.h"
#include "MDLPDocuments.h"
#include "MDLPMarkCodes.h"
#include "MDLPOurOrgsEditHelper.h"
#include "MDLPServerLists.h"
#include "MarksListForm.h"
#include "MyDBIniFile.h"
#include "ToolbarHelperUnit.h"
#include "ViewXMLUnit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
const QString kCRLF = QStringLiteral("\r\n");

// The titles are narrow literals that the constructor decodes with QString::fromUtf8, so this
// source has to stay in UTF-8. The default branch serves the SGTIN kind.
const char *caption(TMDLPServerListKind k)
{
    switch (k) {
    case TMDLPServerListKind::Income: return "МДЛП - входящие документы (оригинальные данные)";
    case TMDLPServerListKind::Outcome: return "МДЛП - исходящие документы (оригинальные данные с сервера)";
    default: return "Запрос в МДЛП списка документов для SGTIN";
    }
}
} // namespace

// The order matters here: the actions and filter fields must exist before restoreSettings, which
// dereferences them. Building the form runs no query; that waits for ActionOpen or for
// ShowMDLPServerListForm.
TMDLPServerListForm::TMDLPServerListForm(TMDLPServerListKind Kind, QWidget *parent) : QWidget(parent), FKind(Kind)
{
    QVBoxLayout *layout = MarkingWindowFrame(this, QString::fromUtf8(caption(Kind)), 1200, 650, ToolBar);
    ActionOpen = MarkingToolAction(ToolBar, "ActionOpen", QStringLiteral("Открыть"), QStringLiteral("Произвести поиск в МДЛП"));
    ActionOpen->setShortcut(QKeySequence(Qt::Key_F3));
    addAction(ActionOpen);
    ActionLoad = MarkingToolAction(ToolBar, "ActionLoad", QStringLiteral("Скачать"), QStringLiteral("Скачать и открыть файл"));
    MDLPViewChoiceMenu(this, ActionLoad, NLoadViewXML, NLoadFile, "NLoadViewXML", "NLoadFile");
    // The incoming list gets no ticket action, so ActionTicket and its two view choices must not
    // be touched for that kind.
    if (Kind != TMDLPServerListKind::Income) {
        ActionTicket = MarkingToolAction(ToolBar, "ActionTicket", QStringLiteral("Тикет"), QStringLiteral("Скачать тикет документа"));
        MDLPViewChoiceMenu(this, ActionTicket, NTicketViewXML, NTicketFile, "NTicketViewXML", "NTicketFile");
    }

    auto *top = new QWidget(this);
    QHBoxLayout *row = MarkingMainOrgRow(top, EditMainOrg);
    LabelRecNo = new QLabel(top);
    LabelRecNo->setObjectName(QStringLiteral("LabelRecNo"));
    row->addStretch(1);
    row->addWidget(LabelRecNo);
    layout->addWidget(top);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl1"));
    // The pages are created without a parent; addTab places them inside PageControl, which then
    // owns them through the Qt object tree.
    TabData = new QWidget;
    TabData->setObjectName(QStringLiteral("TabData"));
    auto *dl = new QVBoxLayout(TabData);
    dl->setContentsMargins(0, 0, 0, 0);
    Grid = new TzvDBGrid(TabData);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    dl->addWidget(Grid);
    FDS = new DataSource(this);
    Grid->SetDataSource(FDS);
    TabFilters = new QWidget;
    TabFilters->setObjectName(QStringLiteral("TabFilters"));
    TabGeneral = new QWidget;
    TabGeneral->setObjectName(QStringLiteral("TabGeneral"));
    PageControl->addTab(TabData, QStringLiteral("Данные"));
    PageControl->addTab(TabFilters, QStringLiteral("Фильтры"));
    PageControl->addTab(TabGeneral, QStringLiteral("Общие"));
    layout->addWidget(PageControl, 1);
    // Needs FKind and TabFilters set, and fills FixBoxes, which restoreSettings walks through
    // later.
    buildFilters();
    auto *g = new QGridLayout(TabGeneral);
    EditSaveDir = MarksEdit("EditSaveDir");
    g->addWidget(EditSaveDir, 0, 0);
    g->addWidget(new QLabel(QStringLiteral("- каталог для сохранения файлов"), TabGeneral), 0, 1);
    g->setRowStretch(1, 1);

    auto *popup = new QMenu(Grid);
    QAction *load = popup->addAction(QStringLiteral("Скачать"));
    load->setObjectName(QStringLiteral("NLoad"));
    popup->setDefaultAction(load);
    connect(load, &QAction::triggered, this, [this] { FetchExecute(false); });
    // The SGTIN list also has a ticket button on its toolbar, but its context menu offers the
    // document alone.
    if (Kind == TMDLPServerListKind::Outcome) {
        QAction *ticket = popup->addAction(QStringLiteral("Тикет"));
        ticket->setObjectName(QStringLiteral("NTicket"));
        connect(ticket, &QAction::triggered, this, [this] { FetchExecute(true); });
    }
    Grid->SetPopupMenu(popup);
    // A double click goes through the popup's default action, so changing setDefaultAction above
    // also changes what a double click does.
    Grid->OnDblClick = [this] { Grid->ClickDefaultPopup(); };

    connect(ActionOpen, &QAction::triggered, this, &TMDLPServerListForm::ActionOpenExecute);
    // The button and both of its menu entries run the same method; FetchExecute tells them apart
    // through sender().
    for (QAction *a : {ActionLoad, NLoadViewXML, NLoadFile})
        connect(a, &QAction::triggered, this, [this] { FetchExecute(false); });
    if (ActionTicket)
        for (QAction *a : {ActionTicket, NTicketViewXML, NTicketFile})
            connect(a, &QAction::triggered, this, [this] { FetchExecute(true); });
    // Keeps the position label in step as the current row moves. The lambda holds this, hence the
    // reset in the destructor.
    Table.AfterScroll = [this](DataSet &) { updateCount(); };
    // A failure while setting up the organisation field or reading the settings ends in a hint,
    // and the window still opens with whatever was set up by then. OrgID copes with a missing
    // helper by giving 0.
    try {
        new TToolbarHelper(ToolBar, true);
        new TMDLPOurOrgsEditHelper(EditMainOrg, false);
        restoreSettings();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии формы \"") + windowTitle() + QLatin1Char('"'));
    }
    PageControl->setCurrentWidget(TabFilters);
}

// FDS and the label are child objects, deleted by the base destructor after this body has run.
// Both links to Table are cut here, while each end still exists, so that no scroll event or grid
// refresh reaches a half-destroyed form.
TMDLPServerListForm::~TMDLPServerListForm()
{
    Table.AfterScroll = nullptr;
    FDS->SetDataSet(nullptr);
}

// Settings are saved here and not in the destructor, so a form deleted without being closed saves
// nothing.
void TMDLPServerListForm::closeEvent(QCloseEvent *event)
{
    storeSettings();
    QWidget::closeEvent(event);
}

QString TMDLPServerListForm::section() const { return QString::fromLatin1(metaObject()->className()); }

// Fills the filter page for the current FKind. Fields that do not belong to the kind are left
// unbuilt, and the other methods test for that or branch on the kind before using them.
void TMDLPServerListForm::buildFilters()
{
    auto *g = new QGridLayout(TabFilters);
    int row = 0;
    // Adds one row: the field in column 0, an optional "keep for the next session" box in column
    // 1, the label in column 2. It captures row by reference and advances it, so the order of
    // calls is the order on screen. The box's object name is the key by which restoreSettings
    // finds it.
    auto line = [&](QWidget *w, const QString &label, const char *fixName = nullptr, const QString &hint = QString()) {
        g->addWidget(w, row, 0);
        if (fixName) {
            QCheckBox *fix = MarksFix(fixName);
            fix->setToolTip(hint);
            FixBoxes << fix;
            g->addWidget(fix, row, 1);
        }
        g->addWidget(new QLabel(label, TabFilters), row, 2);
        ++row;
    };
    if (FKind == TMDLPServerListKind::SGTIN) {
        EditSGTIN = MarksEdit("EditSGTIN");
        line(EditSGTIN, QStringLiteral("- SGTIN"));
        CheckAddArchive = new QCheckBox(QStringLiteral("Включить также архивные документы"), TabFilters);
        CheckAddArchive->setObjectName(QStringLiteral("CheckAddArchive"));
        CheckAddArchive->setChecked(true);
        // EditSGTIN took row 0, so this box spans three columns of row 1 and the stretch below
        // goes to row 2.
        g->addWidget(CheckAddArchive, row++, 0, 1, 3);
        g->setRowStretch(row, 1);
        // Leaves the dates, the combo boxes and FixBoxes unfilled for an SGTIN list. A non-null
        // CheckAddArchive is what restoreSettings and storeSettings later take as the sign of this
        // kind.
        return;
    }
    EditMinDate = new DateEdit(TabFilters);
    EditMinDate->setObjectName(QStringLiteral("EditMinDate"));
    EditMaxDate = new DateEdit(TabFilters);
    EditMaxDate->setObjectName(QStringLiteral("EditMaxDate"));
    // Qt shows the special value text in place of the minimum date, so a field at its minimum
    // looks blank. It has to be a space, because an empty string switches the feature off.
    for (DateEdit *d : {EditMinDate, EditMaxDate})
        d->setSpecialValueText(QStringLiteral(" "));
    line(EditMinDate, QStringLiteral("-период"), "CheckFixMinDate", QStringLiteral("Зафиксировать начальную дату для следующего сеанса"));
    line(EditMaxDate, QStringLiteral("..."), "CheckFixMaxDate", QStringLiteral("Зафиксировать конечную дату для следующего сеанса"));
    EditDocCount = MarksEdit("EditDocCount");
    // The upper limit fits a 32-bit int, so the later toInt cannot overflow. An empty field
    // converts to 0.
    EditDocCount->setValidator(new QIntValidator(0, 1000000000, EditDocCount));
    line(EditDocCount, QStringLiteral("- макс.кол-во документов"), "CheckFixDocCount",
         QStringLiteral("Зафиксировать кол-во документов для следующего сеанса"));
    EditDocType = new QComboBox(TabFilters);
    EditDocType->setObjectName(QStringLiteral("EditDocType"));
    // "ВСЕ" takes index 0, so row 0 of the name table is index 1, and so on. The queries and the
    // settings receive this index, not the code, so reordering a name table changes what a saved
    // index means.
    EditDocType->addItem(QStringLiteral("ВСЕ"));
    if (FKind == TMDLPServerListKind::Outcome)
        for (const TMDLPStatusName &r : MDLPDocTypeNames)
            EditDocType->addItem(QString::fromUtf8(r.Code) + QStringLiteral(" - ") + QString::fromUtf8(r.Name));
    else
        for (const TMDLPStatusName &r : MDLPNoticeTypeNames)
            EditDocType->addItem(QString::fromUtf8(r.Code) + QStringLiteral(" - ") + QString::fromUtf8(r.Name));
    line(EditDocType, QStringLiteral("-тип документа"), "CheckFixDocType", QStringLiteral("Зафиксировать тип документов для следующего сеанса"));
    EditDocStatus = new QComboBox(TabFilters);
    EditDocStatus->setObjectName(QStringLiteral("EditDocStatus"));
    EditDocStatus->addItem(QStringLiteral("ВСЕ"));
    for (const TMDLPStatusText &r : MDLPDocStatusNames)
        EditDocStatus->addItem(QString::fromUtf8(r.Name));
    line(EditDocStatus, QStringLiteral("-статус документов"), "CheckFixDocStatus",
         QStringLiteral("Зафиксировать статус документов для следующего сеанса"));
    // Built for the outgoing list alone; for incoming documents the pointer stays null, which the
    // index lambda and storeSettings check.
    if (FKind == TMDLPServerListKind::Outcome) {
        EditProcessingDocStatus = new QComboBox(TabFilters);
        EditProcessingDocStatus->setObjectName(QStringLiteral("EditProcessingDocStatus"));
        EditProcessingDocStatus->addItem(QStringLiteral("ВСЕ"));
        for (const TMDLPStatusText &r : MDLPProcessingStatusNames)
            EditProcessingDocStatus->addItem(QString::fromUtf8(r.Name));
        line(EditProcessingDocStatus, QStringLiteral("-статус обработки документов"), "CheckFixProcessingDocStatus",
             QStringLiteral("Зафиксировать статус обработки документов для следующего сеанса"));
    }
    EditSenderID = MarksEdit("EditSenderID");
    line(EditSenderID, QStringLiteral("-отправитель"));
    EditReceiverID = MarksEdit("EditReceiverID");
    line(EditReceiverID, QStringLiteral("-получатель"));
    AddMdlpPlacePicker(EditSenderID);
    AddMdlpPlacePicker(EditReceiverID);
    EditDocumentID = MarksEdit("EditDocumentID");
    line(EditDocumentID, QStringLiteral("-ID документа (если несколько, то указать через запятые или пробелы)"));
    g->setColumnStretch(3, 1);
    g->setRowStretch(row, 1);
}

// Reads the keep boxes first, because they decide which saved values are applied. A field whose
// box is off gets its default even though storeSettings wrote a value for it.
void TMDLPServerListForm::restoreSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    const QString s = section();
    for (QCheckBox *fix : FixBoxes)
        ReadComponent(ini, fix);
    EditSaveDir->setText(ini.ReadString(s, QStringLiteral("SaveDir"), QString()));
    const bool view = ini.ReadBool(s, QStringLiteral("SaveVar"), true);
    NLoadViewXML->setChecked(view);
    NLoadFile->setChecked(!view);
    // An SGTIN list has no period, count or combo boxes, so it must return before the code below
    // dereferences them. The archive box defaults to checked when nothing is saved.
    if (CheckAddArchive) {
        ReadComponent(ini, CheckAddArchive, Variant(true));
        const bool ticketView = ini.ReadBool(s, QStringLiteral("SaveVar1"), true);
        NTicketViewXML->setChecked(ticketView);
        NTicketFile->setChecked(!ticketView);
        return;
    }
    // Gives false for a box that was not built, so a misspelt name silently turns restoring off
    // for that field.
    auto fixed = [this](const char *name) {
        for (QCheckBox *fix : FixBoxes)
            if (fix->objectName() == QLatin1String(name))
                return fix->isChecked();
        return false;
    };
    // The defaults are set before the saved values: the period starts today and the end date is 0.
    // The reads below overwrite them where the keep box is on.
    EditMinDate->SetDate(dt::Date());
    EditMaxDate->SetDate(0);
    if (fixed("CheckFixMinDate"))
        ReadComponent(ini, EditMinDate);
    if (fixed("CheckFixMaxDate"))
        ReadComponent(ini, EditMaxDate);
    if (fixed("CheckFixDocCount")) {
        const int n = ini.ReadInteger(s, QStringLiteral("DocCount"), 0);
        // A saved count of zero or less becomes an empty field, which ActionOpenExecute turns back
        // into 0.
        EditDocCount->setText(n > 0 ? QString::number(n) : QString());
    }
    auto index = [&](QComboBox *c, const char *fix, const char *key) {
        // The saved index is clamped to the present list, since the name tables may have changed
        // in length. With 5 items a saved 9 selects index 4, and a saved -1 selects 0.
        if (c && fixed(fix))
            c->setCurrentIndex(qBound(0, ini.ReadInteger(s, QLatin1String(key), 0), c->count() - 1));
    };
    index(EditDocType, "CheckFixDocType", "DocType");
    index(EditDocStatus, "CheckFixDocStatus", "DocStatus");
    index(EditProcessingDocStatus, "CheckFixProcessingDocStatus", "ProcessingDocStatus");
    if (DM() && DMIni()) {
        const QString place = DMIni()->MDLPFilterStorageID().trimmed();
        // The configured place goes to the sender filter of the outgoing list and to the receiver
        // filter of the incoming one. An empty setting leaves the field alone.
        if (!place.isEmpty())
            (FKind == TMDLPServerListKind::Outcome ? EditSenderID : EditReceiverID)->setText(place);
    }
}

// Writes the values whether or not their keep boxes are checked; the boxes matter on reading.
// Exceptions end here as a hint, so a failed write does not stop the window from closing.
void TMDLPServerListForm::storeSettings()
{
    try {
        TAppIniFile &ini = *GetAppIniFile();
        const QString s = section();
        for (QCheckBox *fix : FixBoxes)
            WriteComponent(ini, fix);
        ini.WriteString(s, QStringLiteral("SaveDir"), EditSaveDir->text());
        ini.WriteBool(s, QStringLiteral("SaveVar"), NLoadViewXML->isChecked());
        if (CheckAddArchive) {
            WriteComponent(ini, CheckAddArchive);
            ini.WriteBool(s, QStringLiteral("SaveVar1"), NTicketViewXML->isChecked());
            return;
        }
        WriteComponent(ini, EditMinDate);
        WriteComponent(ini, EditMaxDate);
        ini.WriteInteger(s, QStringLiteral("DocCount"), EditDocCount->text().toInt());
        ini.WriteInteger(s, QStringLiteral("DocType"), EditDocType->currentIndex());
        ini.WriteInteger(s, QStringLiteral("DocStatus"), EditDocStatus->currentIndex());
        if (EditProcessingDocStatus)
            ini.WriteInteger(s, QStringLiteral("ProcessingDocStatus"), EditProcessingDocStatus->currentIndex());
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

// Gives 0 when the organisation field has no helper, as after a failed setup in the constructor.
qint64 TMDLPServerListForm::OrgID() const
{
    auto *h = TMDLPOurOrgsEditHelper::GetHelper(EditMainOrg, false);
    return h ? h->ID() : 0;
}

// Shows the current row and the total, for example "3 : 40", and clears the label while the table
// is closed.
void TMDLPServerListForm::updateCount()
{
    LabelRecNo->setText(Table.Active() ? QString::number(Table.RecNo()) + QStringLiteral(" : ") + QString::number(Table.RecordCount())
                                       : QString());
}

// Runs the query for FKind with the filters as they stand and puts the cursor back on the document
// that was current before. The table may hold rows even after a stop or an error, so both handlers
// show the grid's data again and report the row count, except for an error in the SGTIN list.
void TMDLPServerListForm::ActionOpenExecute()
{
    auto shown = [this] { return QStringLiteral("Выведено позиций: ") + QString::number(Table.Active() ? Table.RecordCount() : 0); };
    // Taken before the query, which refills Table and loses the current row.
    const QString remembered = Table.Active() && !Table.IsEmpty() ? MarksCell(Table, QStringLiteral("document_id")) : QString();
    // Detaches the grid so that it does not follow the table while it is being refilled. Every way
    // out of the inner try must attach it again.
    FDS->SetDataSet(nullptr);
    int loaded = 0, total = 0;
    try {
        TMyWait wait(QStringLiteral("Идет поиск данных в МДЛП"), this, this, true, true);
        wait.SHOW();
        try {
            switch (FKind) {
            case TMDLPServerListKind::Income:
                MDLPGetIncomeDocs(EditDocumentID->text(), EditSenderID->text(), EditReceiverID->text(), OrgID(),
                                  EditMinDate->Date(), EditMaxDate->Date(), EditDocStatus->currentIndex(),
                                  EditDocType->currentIndex(), EditDocCount->text().toInt(), &Table, loaded, total, &wait);
                break;
            case TMDLPServerListKind::Outcome:
                MDLPGetOutcomeDocs(EditDocumentID->text(), EditSenderID->text(), EditReceiverID->text(), OrgID(),
                                   EditMinDate->Date(), EditMaxDate->Date(), EditDocStatus->currentIndex(),
                                   EditDocType->currentIndex(), EditDocCount->text().toInt(),
                                   EditProcessingDocStatus->currentIndex(), &Table, loaded, total, &wait);
                break;
            case TMDLPServerListKind::SGTIN:
                MDLPGetSGTINDocs(EditSGTIN->text(), CheckAddArchive->isChecked(), &Table, OrgID(), loaded, total, &wait);
                break;
            }
            if (Table.Active()) {
                Table.First();
                // When the remembered document is not in the new result, the cursor goes to the
                // first row.
                if (!remembered.isEmpty() && !Table.Locate(QStringLiteral("DOCUMENT_ID"), Variant(remembered)))
                    Table.First();
            }
            PageControl->setCurrentWidget(TabData);
        } catch (...) {
            FDS->SetDataSet(Table.Active() ? &Table : nullptr);
            throw;
        }
        FDS->SetDataSet(Table.Active() ? &Table : nullptr);
    } catch (const EAbort &) {
        CreateHintW(QStringLiteral("Операция остановлена пользователем") + kCRLF + shown());
        if (Table.Active())
            PageControl->setCurrentWidget(TabData);
    } catch (const Exception &e) {
        const QString header = FKind == TMDLPServerListKind::Income
                                   ? QStringLiteral("Ошибка в запросе реестра входящих документов в МДЛП")
                               : FKind == TMDLPServerListKind::Outcome
                                   ? QStringLiteral("Ошибка в запросе реестра исходящих документов в МДЛП")
                                   : QString();
        CreateHintE(e.message() + (FKind == TMDLPServerListKind::SGTIN ? QString() : kCRLF + shown()), header);
    }
    // Called directly because a query that fails or leaves the table closed may cause no scroll
    // event to refresh the label.
    updateCount();
}

// Fetches the document, or its ticket, for the current row, then shows or saves it as the ticked
// menu choice says. Ticket is never true for the incoming list, as nothing there is connected with
// it; the ticket choices would be null.
void TMDLPServerListForm::FetchExecute(bool Ticket)
{
    if (!Table.Active()) {
        CreateHintE(QStringLiteral("Таблица не открыта"));
        return;
    }
    if (Table.IsEmpty()) {
        CreateHintE(QStringLiteral("Таблица пуста"));
        return;
    }
    const QString doc = MarksCell(Table, QStringLiteral("document_id"));
    if (doc.isEmpty()) {
        CreateHintE(QStringLiteral("Не указан ID документа в выбранной строке"));
        return;
    }
    // A choice entry picked from the menu becomes the current choice, and this must happen before
    // the choice is read below. A click toggles a checkable action, so setting it again keeps an
    // entry ticked when it is picked twice. Senders that are not checkable leave the choice as it
    // was.
    if (auto *a = qobject_cast<QAction *>(sender()); a && a->isCheckable())
        a->setChecked(true);
    try {
        QString text;
        {
            TMyWait wait(QStringLiteral("Идет запрос документа в МДЛП"), this, this, true);
            wait.SHOW();
            text = Ticket ? MDLPGetTicket(doc, &wait, 0, false, OrgID()) : MDLPGetDocument(doc, &wait, 0, OrgID());
        }
        const bool view = Ticket ? NTicketViewXML->isChecked() : NLoadViewXML->isChecked();
        // The file prefix follows the kind: an incoming list gives "incomedoc" and an outgoing one
        // "outcomedoc". In an SGTIN list a document gives "incomedoc" and its ticket "outcomedoc".
        const bool incomePrefix = FKind == TMDLPServerListKind::Income || (FKind == TMDLPServerListKind::SGTIN && !Ticket);
        MDLPShowOrSaveXML(text, view, EditSaveDir->text(), incomePrefix ? QStringLiteral("incomedoc") : QStringLiteral("outcomedoc"));
    } catch (const EAbort &e) {
        CreateHintW(e.message(), QStringLiteral("Остановлено пользователем"));
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка"));
    }
}

// Opens a list on one document and queries it at once. Without NewWindow an open window of that
// class is reused, and its organisation, period and document ID are overwritten.
void ShowMDLPServerListForm(bool Out, qint64 IdOrg, bool NewWindow, const QString &DocumentID)
{
    const QString name = Out ? QStringLiteral("TMDLPOutcomeOriginalForm") : QStringLiteral("TMDLPIncomeOriginalForm");
    QWidget *w = NewWindow ? nullptr : FindFormByClassName(name, nullptr, true);
    if (!w)
        w = CreateFormWithWaitCursor([&](QWidget *owner) { return CreateKnownForm(name, owner); });
    auto *f = qobject_cast<TMDLPServerListForm *>(w);
    if (!f)
        return;
    if (auto *h = TMDLPOurOrgsEditHelper::GetHelper(f->EditMainOrg, false))
        h->SetID(IdOrg);
    f->EditDocumentID->setText(DocumentID);
    // Clears the period, since the constructor's default start of today would hide older
    // documents. The type, status, count and place filters keep their values and still narrow the
    // search.
    f->EditMinDate->SetDate(0);
    f->EditMaxDate->SetDate(0);
    f->show();
    f->ActionOpenExecute();
}
