/*
 * Builds the window of a payment register in code and runs its working cycle. The filter controls
 * are copied into the model, the model builds the query, a background thread loads the dataset,
 * and the finish callback attaches the grid and refreshes the totals and the paid-documents
 * window. A finished edit or deletion takes a shorter synchronous route that reloads one row.
 * FThread marks a running load, and FLoading keeps cursor moves during a load from driving the
 * paid-documents window. The derived class supplies only the editor; the ID it returns decides
 * whether a reload follows.
 */
#include "PaymentJournalForm.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "DBThread.h"
#include "DM.h"
#include "RefLookups.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "GridColumnHelpers.h"
#include "PaymentFormsCommon.h"
#include "RepoManager.h"
#include "SeeOplatNakladUnit.h"
#include "ToolbarHelperUnit.h"
#include "p2RefOrgsUnit.h"
#include "zvConfirmUnit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// The name that ties the colour rule set in the constructor to its lookup in the cell callback;
// both must use the same text.
const QString BadRule = QStringLiteral("PAY_SUMMARY_JOIN_BAD");
const QString kPaymentMoneyFormat = QStringLiteral(",0.00##;; ;");
// The default colours of a bad binding: dark red text on a light pink background.
constexpr quint32 kPaymentBadColor = 0x000000C0u;
// The red component is in the lowest byte: 0x000000C0 is red 192 alone, while 0x00E0E0FF is red
// 255 with green and blue at 224.
constexpr quint32 kPaymentBadColorBG = 0x00E0E0FFu;
} // namespace

// Creates the controls first, then the hooks, then restores the stored settings, because each
// stage uses what the previous one made. No query is started here; the list stays closed until
// Open is called. EditPayment is pure virtual, so it must be reached only through later events and
// not from this body.
TPaymentJournalForm::TPaymentJournalForm(bool IsPayIn, QWidget *parent) : QWidget(parent), Journal(IsPayIn)
{
    // Closing the window also deletes it, so whatever has to be saved from the controls is written
    // in closeEvent.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(IsPayIn ? QStringLiteral("Реестр приходных платежных документов") : QStringLiteral("Реестр расходных платежных документов"));
    resize(1000, 560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(ToolBar);

    // Makes a toolbar action with a stable object name; without a key argument the sequence is
    // empty and no shortcut is set.
    auto action = [&](const QString &caption, const QString &hint, const char *name, QKeySequence key = {}) {
        QAction *a = ToolBar->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };
    ActionOpen = action(QStringLiteral("Открыть"), IsPayIn ? QStringLiteral("Открыть отчет") : QStringLiteral("Открыть/обновить отчет"),
                        "ActionOpen");
    ActionAdd = action(QStringLiteral("Добавить"), QStringLiteral("Добавить документ"), "ActionAdd", QKeySequence(Qt::Key_Insert));
    ActionEdit = action(QStringLiteral("Изменить"), QStringLiteral("Изменить документ"), "ActionEdit", QKeySequence(Qt::Key_F2));
    ActionDel = action(QStringLiteral("Удалить"), QStringLiteral("Удалить документ"), "ActionDel");
    ActionPrint = action(QStringLiteral("Печать"), QStringLiteral("Печать списка"), "ActionPrint");
    // The object name depends on the side, so a lookup by name must use ToolButton7 for incoming
    // and ToolButton8 for outgoing payments.
    ActionSeeNaklad = action(QStringLiteral("Оплачиваемые"), QStringLiteral("Список оплачиваемых документов и услуг"),
                             IsPayIn ? "ToolButton7" : "ToolButton8");
    DBStatusLabel = new QLabel(this);
    DBStatusLabel->setObjectName(QStringLiteral("DBStatusLabel"));
    ToolBar->addWidget(DBStatusLabel);

    auto *period = new QHBoxLayout;
    period->setContentsMargins(4, 0, 4, 0);
    period->addWidget(new QLabel(QStringLiteral("период"), this));
    EditMindate = new DateEdit(this);
    EditMindate->setObjectName(QStringLiteral("EditMindate"));
    EditMindate->setToolTip(QStringLiteral("Начальная дата. \r\nПо-умолчанию  текущая. \r\nМожно зафиксировать с помощью галочки фиксации."));
    CheckFixMindate = new QCheckBox(this);
    CheckFixMindate->setObjectName(QStringLiteral("CheckFixMindate"));
    CheckFixMindate->setToolTip(QStringLiteral("Зафиксировать начальную дату. \r\nБез фиксации выводится текущая дата"));
    EditMaxDate = new DateEdit(this);
    EditMaxDate->setObjectName(QStringLiteral("EditMaxDate"));
    CheckFixMaxDate = new QCheckBox(this);
    CheckFixMaxDate->setObjectName(QStringLiteral("CheckFixMaxDate"));
    // The order of this list is the order on screen: each date is followed by its own fixing box.
    for (QWidget *w : std::initializer_list<QWidget *>{EditMindate, CheckFixMindate, EditMaxDate, CheckFixMaxDate})
        period->addWidget(w);
    period->addStretch(1);
    layout->addLayout(period);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(PageControl, 1);
    TabData = new QWidget(PageControl);
    TabData->setObjectName(QStringLiteral("TabData"));
    auto *data = new QVBoxLayout(TabData);
    data->setContentsMargins(0, 0, 0, 0);
    Grid = new TzvDBGrid(TabData);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    // The source starts without a dataset; openTerminate attaches Journal.CDS once a full load has
    // succeeded, so the grid has nothing to show before that.
    DS = new DataSource(this);
    Grid->SetDataSource(DS);
    data->addWidget(Grid, 1);
    auto *totals = new QHBoxLayout;
    totals->addWidget(new QLabel(QStringLiteral("Итого:"), TabData));
    LabSummary = new QLabel(TabData);
    LabSummary->setObjectName(QStringLiteral("LabSummary"));
    totals->addWidget(LabSummary);
    totals->addSpacing(20);
    totals->addWidget(new QLabel(QStringLiteral("Ошибка привязки:"), TabData));
    LabSummaryBad = new QLabel(TabData);
    LabSummaryBad->setObjectName(QStringLiteral("LabSummaryBad"));
    totals->addWidget(LabSummaryBad);
    totals->addStretch(1);
    data->addLayout(totals);
    PageControl->addTab(TabData, QStringLiteral("Данные"));
    TabSettings = new QWidget(PageControl);
    TabSettings->setObjectName(QStringLiteral("TabSettings"));
    auto *form = new QFormLayout(TabSettings);
    EditFilterType = new QComboBox(TabSettings);
    EditFilterType->setObjectName(QStringLiteral("EditFilterType"));
    // The position of an item is the value the model receives as FilterType, so index 3 means
    // \"Безналичный расчет\". Reordering or inserting items changes what the model is asked for.
    EditFilterType->addItems({QStringLiteral("Любые типы документов"), QStringLiteral("Наличный расчет (касса)"),
                              QStringLiteral("Наличный расчет - приходные ордера"), QStringLiteral("Безналичный расчет"),
                              QStringLiteral("Платежная карта")});
    form->addRow(QStringLiteral("фильтрация по типу документов"), EditFilterType);
    EditOrder = new QComboBox(TabSettings);
    EditOrder->setObjectName(QStringLiteral("EditOrder"));
    // Here too the index is the contract: filtersToModel passes it on as Journal.Order, with 0 for
    // the first entry.
    EditOrder->addItems({QStringLiteral("Дата-Номер"), QStringLiteral("Дата-Номер (по убыванию)"), QStringLiteral("Контрагент")});
    form->addRow(QStringLiteral("сортировка"), EditOrder);
    EditOrg = new TzvComboEdit(TabSettings);
    EditOrg->setObjectName(QStringLiteral("EditOrg"));
    form->addRow(QStringLiteral("покупатель/организация"), EditOrg);
    PageControl->addTab(TabSettings, QStringLiteral("Настройки"));

    // Field names must match those of the register query. The last three columns share the title
    // part before the bar, and the null title marks the one whose ending depends on the side.
    const struct
    {
        const char *field, *title;
        int width;
    } columns[] = {{"ID", "ID", 60},
                   {"TYPE_DOC_NAME", "Тип документа", 140},
                   {"DATE_DOC", "Дата", 80},
                   {"NUMBER_DOC", "Номер", 70},
                   {"NAME_ORG", "Организация", 160},
                   {"SUMMARY", "Сумма", 90},
                   {"COMMENTS", "Комментарии", 120},
                   {"NAME_USER", "Пользователь", 90},
                   {"NAME_STORAGE", "Наше предприятие", 120},
                   {"SUMMARY_PAY", "Привязки к товарам, договорам, услугам|Сумма", 90},
                   {"SUMMARY_BAD", "Привязки к товарам, договорам, услугам|Расхождение", 90},
                   {"NAMES_PAY", nullptr, 260}};
    int pos = 0;
    for (const auto &c : columns) {
        // Titles hold Cyrillic text and need UTF-8 decoding, while the field names are plain ASCII
        // and go through Latin-1.
        const QString title = c.title ? QString::fromUtf8(c.title)
                                      : QStringLiteral("Привязки к товарам, договорам, услугам|")
                                            + (IsPayIn ? QStringLiteral("Оплачены документы, услуги") : QStringLiteral("СуммаОплаченные документы"));
        AddGridColumn(Grid, QLatin1String(c.field), title, c.width, pos++);
    }

    RepoManager = new TRepoManager(this);
    RepoManager->setObjectName(QStringLiteral("RepoManager"));
    // The title differs between incoming and outgoing payments, so each side gets its own group
    // name; changing the title changes the group too.
    RepoManager->GroupName = windowTitle();
    // Lets the report manager ask for current values itself, besides the call made before
    // printing.
    RepoManager->OnNeedData = [this](QObject *) { SetPrintVariables(); };

    connect(ActionOpen, &QAction::triggered, this, &TPaymentJournalForm::ActionOpenExecute);
    connect(ActionAdd, &QAction::triggered, this, &TPaymentJournalForm::ActionAddExecute);
    connect(ActionEdit, &QAction::triggered, this, &TPaymentJournalForm::ActionEditExecute);
    connect(ActionDel, &QAction::triggered, this, &TPaymentJournalForm::ActionDelExecute);
    connect(ActionPrint, &QAction::triggered, this, &TPaymentJournalForm::ActionPrintExecute);
    connect(ActionSeeNaklad, &QAction::triggered, this, &TPaymentJournalForm::SeeNakladClick);
    // Delete removes a payment only from the grid, never from a text being edited.
    ActionDel->setShortcut(QKeySequence(Qt::Key_Delete));
    // With this context the shortcut fires only while a widget holding the action has the focus,
    // which is why the action is also added to the grid.
    ActionDel->setShortcutContext(Qt::WidgetShortcut);
    Grid->addAction(ActionDel);
    // Calls the method and not the action, so a disabled ActionEdit does not stop a double click;
    // the right is checked inside the method.
    Grid->OnDblClick = [this] { ActionEditExecute(); };
    // Applies the bad-binding colours when SUMMARY_BAD is neither null nor zero. A difference of
    // 5.00 or -5.00 triggers the rule; 0.00 leaves the passed font and background as they are.
    Grid->OnGetCellParams = [this](QObject *, Field *f, CellFont &font, TColor &bg, bool) {
        MemDataSet &cds = Journal.CDS;
        if (!cds.Active() || cds.IsEmpty())
            return;
        Field *bad = cds.FindField(QStringLiteral("SUMMARY_BAD"));
        if (bad && !bad->IsNull() && !bad->AsCurrency().isZero())
            Grid->GetShowColumnProperty(BadRule, f, font, bg);
    };
    // Every cursor move updates the position text, while DoSeeNaklad decides for itself whether
    // the move may reach the other window. The destructor clears this hook because it captures the
    // form.
    Journal.CDS.AfterScroll = [this](DataSet &) {
        updateStatus();
        DoSeeNaklad();
    };

    // FormCreate.
    PageControl->setCurrentWidget(TabSettings);
    // An Exception while settings are read is shown as a hint and leaves the remaining controls at
    // their defaults; the form still opens, and the rights below are applied either way.
    try {
        new TToolbarHelper(ToolBar, true);
        BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsOrgs"));
        TAppIniFile &ini = *GetAppIniFile();
        const DateTime today = dt::Date();
        ReadComponent(ini, CheckFixMindate);
        // Today is the default, and the stored date replaces it only when the fixing box is
        // checked. The box therefore has to be read before the date.
        EditMindate->SetDate(today);
        if (CheckFixMindate->isChecked())
            ReadComponent(ini, EditMindate);
        ReadComponent(ini, CheckFixMaxDate);
        EditMaxDate->SetDate(today);
        if (CheckFixMaxDate->isChecked()) {
            ReadComponent(ini, EditMaxDate);
            // Keeps the restored period from ending before it starts. With the end fixed at last
            // week and the start not fixed, the start is today, so the end is raised to today.
            if (EditMaxDate->Date() < EditMindate->Date())
                EditMaxDate->SetDate(EditMindate->Date());
        }
        ReadComponent(ini, EditFilterType);
        ReadComponent(ini, EditOrder);
        // Registers the rule for the two binding columns. The colours come from the settings, with
        // the constants above as fallback.
        Grid->SetShowColumnProperty(BadRule, QStringLiteral("SUMMARY_PAY;SUMMARY_BAD"),
                                    TColor(IniColorValue(QStringLiteral("ColorBadSummaryJoin"), kPaymentBadColor)),
                                    TColor(IniColorValue(QStringLiteral("ColorBadSummaryJoinBG"), kPaymentBadColorBG)), zvUnassigned);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // Disabling an action also silences its shortcut. Add and Edit check the right again, since
    // their methods can be called without going through the action.
    const bool pay = HasPayRight();
    ActionAdd->setEnabled(pay);
    ActionEdit->setEnabled(pay);
    ActionDel->setEnabled(pay);
    ShowSummary();
}

// The query is stopped first because it works on Journal.CDS, a member of this form. The source is
// detached because it is a child object: the QWidget base deletes it only after the members,
// Journal included, are gone.
TPaymentJournalForm::~TPaymentJournalForm()
{
    StopPaymentQuery(FThread.data());
    Journal.CDS.AfterScroll = nullptr;
    DS->SetDataSet(nullptr);
}

// The controls written on closing. The constructor reads the same ones in its own order, because
// the dates depend on the boxes, so a new stored control has to be added in both places. The
// counterparty is not among them and starts empty in a new window.
QList<QObject *> TPaymentJournalForm::storedControls() const
{
    return {CheckFixMindate, EditMindate, CheckFixMaxDate, EditMaxDate, EditFilterType, EditOrder};
}

// Saves the settings before the base class handles the event. An Exception during saving becomes a
// hint, so it cannot keep the window from closing.
void TPaymentJournalForm::closeEvent(QCloseEvent *event)
{
    try {
        TAppIniFile &ini = *GetAppIniFile();
        for (QObject *c : storedControls())
            WriteComponent(ini, c);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    QWidget::closeEvent(event);
}

// Genitive plural, made to stand inside phrases such as \"Просмотр реестра приходных платежных
// документов\".
QString TPaymentJournalForm::sideWord() const { return Journal.IsPayIn ? QStringLiteral("приходных") : QStringLiteral("расходных"); }

// Copies the controls into the model at the start of every accepted Open. A start date of 0 skips
// the correction; a corrected date is written back to the control, so the user sees the limit that
// was applied and closing the window stores it.
void TPaymentJournalForm::filtersToModel()
{
    // The earliest date this user may see.
    if (EditMindate->Date() != 0)
        EditMindate->SetDate(DM()->RefLookups().Reasons.CorrectMinDateSeeDoc(EditMindate->Date()));
    // Read after the correction, so the model gets the date that is shown.
    Journal.MinDate = EditMindate->Date();
    Journal.MaxDate = EditMaxDate->Date();
    Journal.FilterOrg = ComboID(EditOrg);
    // Free text filters only when no counterparty is picked. With ID 15 the text is left empty;
    // with ID 0 and \" abc \" typed, the model gets \"abc\".
    Journal.FilterOrgText = Journal.FilterOrg ? QString() : EditOrg->text().trimmed();
    // A combo box without a selection reports -1, which becomes 0, the first item.
    Journal.FilterType = qMax(0, EditFilterType->currentIndex());
    Journal.Order = qMax(0, EditOrder->currentIndex());
}

// Chooses between the synchronous reload of one row and the threaded load of the list. A call made
// while a load is running returns at once and is not queued, even with WaitFor set.
void TPaymentJournalForm::Open(bool RefreshFull, qint64 ID, bool WaitFor)
{
    if (FThread)
        return;
    filtersToModel();
    // All three conditions are needed for the short route. Adding payment 42 before the list was
    // ever opened gives Open(false, 42) on a closed dataset, so the full load runs and the cursor
    // is then placed on 42.
    if (!RefreshFull && ID != 0 && Journal.CDS.Active()) {
        try {
            // The controls stay disabled only to the end of the try block. The calls after it rely
            // on that, because DoSeeNaklad returns while they are disabled.
            ControlsDisabler off(&Journal.CDS);
            FLoading = true;
            Journal.Open(false, ID);
            FLoading = false;
        } catch (...) {
            // The flag must fall before the error travels on, or DoSeeNaklad would stay switched
            // off.
            FLoading = false;
            throw;
        }
        ShowSummary();
        DoSeeNaklad();
        return;
    }
    // Stays set after this method returns; openTerminate clears it when the query ends.
    FLoading = true;
    // The grid must not read the dataset while the query is working on it.
    DS->SetDataSet(nullptr);
    std::vector<Variant> params;
    QStringList names;
    const QString sql = Journal.BuildSQL(ID, params, &names);
    // The callback runs after Open has returned, so ID is captured by value. The names and params
    // lists come from the same BuildSQL call as the text and belong together.
    FThread = StartPaymentQuery(this, &Journal.CDS, QStringLiteral("Просмотр реестра ") + sideWord() + QStringLiteral(" платежных документов"),
                                sql, names, params,
                                QStringLiteral("Ошибка при генерации запроса по реестру ") + sideWord() + QStringLiteral(" платежных документов"),
                                [this, ID](TDBThread *t) { openTerminate(t, ID); });
    // Without a thread openTerminate will not run, so the flag is cleared here.
    if (!FThread)
        FLoading = false;
    // Waits until FThread becomes null, which openTerminate does as its first step.
    if (WaitFor)
        WaitPaymentQuery([this] { return !FThread.isNull(); });
}

// Finishes a full load: on success it formats, attaches and positions the list, otherwise it
// closes the dataset so that IsShown reports false.
void TPaymentJournalForm::openTerminate(TDBThread *Sender, qint64 ID)
{
    // Cleared before anything that can fail, so that a waiting caller is released and the next
    // Open is accepted whatever happens below.
    FThread = nullptr;
    try {
        FLoading = false;
        if (!PaymentQueryShown(Sender, &Journal.CDS)) {
            Journal.CDS.Close();
            ShowSummary();
            return;
        }
        // Formats are set after each full load and before the grid is attached; a field the query
        // does not return is skipped.
        for (const char *name : {"SUMMARY", "SUMMARY_PAY", "SUMMARY_BAD"})
            if (Field *f = Journal.CDS.FindField(QLatin1String(name)))
                f->DisplayFormat = kPaymentMoneyFormat;
        DS->SetDataSet(&Journal.CDS);
        if (ID != 0)
            Journal.CDS.Locate(QStringLiteral("ID"), Variant(ID));
        ShowSummary();
        DoSeeNaklad();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по ") + sideWord() + QStringLiteral(" платежным документам"));
    }
}

// Lets the model recompute both totals, then shows them. It also works on a closed list, as the
// constructor calls it before any load.
void TPaymentJournalForm::ShowSummary()
{
    {
        ControlsDisabler off(&Journal.CDS);
        // The old value is put back instead of a plain false, because this public method can be
        // called while a background load still holds the flag.
        const bool loading = FLoading;
        FLoading = true;
        Journal.ShowSummary();
        FLoading = loading;
    }
    LabSummary->setText(MoneyText(Journal.Summary));
    LabSummaryBad->setText(MoneyText(Journal.SummaryBad));
    // Both start from the ordinary total's label, not from LabSummaryBad itself, so bold type and
    // colour disappear once the bad total returns to zero.
    QFont f = LabSummary->font();
    QPalette pal = LabSummary->palette();
    if (!Journal.SummaryBad.isZero()) {
        f.setBold(true);
        pal.setColor(QPalette::WindowText, IniColor(QStringLiteral("ColorBadSummaryJoin"), kPaymentBadColor));
    }
    LabSummaryBad->setFont(f);
    LabSummaryBad->setPalette(pal);
    updateStatus();
    Grid->viewport()->update();
}

// Shows position and count, for example \"3 : 120\" on the third of 120 records; a closed list
// shows nothing.
void TPaymentJournalForm::updateStatus()
{
    if (!IsShown()) {
        DBStatusLabel->clear();
        return;
    }
    DBStatusLabel->setText(QString::number(Journal.CDS.RecNo()) + QStringLiteral(" : ") + QString::number(Journal.CDS.RecordCount()));
}

// Returns 0 when there is no current record, so callers must treat 0 as \"none\". The cast is
// there for reading through a const method; nothing is changed.
qint64 TPaymentJournalForm::currentID() const
{
    MemDataSet &cds = const_cast<MemDataSet &>(Journal.CDS);
    if (!cds.Active() || cds.IsEmpty())
        return 0;
    return cds.FieldByName(QStringLiteral("ID"))->AsLargeInt();
}

// Hands the current payment to the paid-documents window if that window exists. It does nothing
// during loads, with disabled controls or on an empty list, so passing cursor moves do not each
// trigger a query there.
void TPaymentJournalForm::DoSeeNaklad()
{
    TSeeOplatNakladForm *f = SeeOplatNakladForm();
    if (!f || !IsShown() || FLoading || Journal.CDS.ControlsDisabled() || Journal.CDS.IsEmpty())
        return;
    MemDataSet &cds = Journal.CDS;
    f->CurrID_Org = cds.FieldByName(QStringLiteral("ID_ORGS"))->AsLargeInt();
    f->CurrID_PAY = cds.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    // The document type is 200 for incoming and 100 for outgoing payments; it is set with the IDs
    // before the window's Open, which comes last.
    f->CurrTYPE_DOC = Journal.IsPayIn ? 200 : 100;
    Field *sum = cds.FieldByName(QStringLiteral("SUMMARY"));
    f->LabSummaryDoc->setText(MoneyText(sum->IsNull() ? Currency() : sum->AsCurrency()));
    f->Open();
}

// The load is not waited for, so the data page comes forward while the query may still be running.
void TPaymentJournalForm::ActionOpenExecute()
{
    Open(true, 0);
    PageControl->setCurrentWidget(TabData);
}

void TPaymentJournalForm::ActionAddExecute()
{
    if (!HasPayRight()) {
        UserProgram()->ShowWarning();
        return;
    }
    // The counterparty chosen as filter is passed on to the editor. A result of 0 means there is
    // nothing to reload.
    const qint64 id = EditPayment(0, ComboID(EditOrg));
    if (id != 0)
        Open(false, id);
}

void TPaymentJournalForm::ActionEditExecute()
{
    if (!HasPayRight()) {
        UserProgram()->ShowWarning();
        return;
    }
    // On a closed or empty list currentID gives 0, which the editor takes as a new payment.
    const qint64 id = EditPayment(currentID(), ComboID(EditOrg));
    if (id != 0)
        Open(false, id);
}

void TPaymentJournalForm::ActionDelExecute()
{
    if (!Journal.IsPayIn && !HasPayRight()) {
        UserProgram()->ShowWarning();
        return;
    }
    // A closed list and an open but empty one are told apart, so that each gets its own message.
    if (!IsShown()) {
        CreateHintW(QStringLiteral("Отчет не открыт"));
        return;
    }
    if (Journal.CDS.IsEmpty()) {
        CreateHintW(QStringLiteral("Отчет пуст, удалять нечего"));
        return;
    }
    if (GetConfirm(QStringLiteral("Вы хотите удалить эту выплату?")) != 1)
        return;
    // Taken before the deletion, since afterwards the cursor stands on another row.
    const qint64 id = currentID();
    if (id == 0)
        return;
    {
        // Both the disabled controls and the flag cover the deletion, and both end before the
        // reload below.
        ControlsDisabler off(&Journal.CDS);
        FLoading = true;
        try {
            Journal.Delete(id);
        } catch (...) {
            FLoading = false;
            throw;
        }
        FLoading = false;
    }
    // The row the cursor reached is reloaded, which refreshes the totals as well. After the only
    // payment is deleted this is 0, and just the totals are recomputed.
    const qint64 landed = currentID();
    if (landed != 0)
        Open(false, landed);
    else
        ShowSummary();
}

// Values come from the controls as they stand now, not from the model. Filters are passed both as
// ID or index and as text; the variable names are what a report refers to, so renaming one breaks
// the reports that use it.
void TPaymentJournalForm::SetPrintVariables()
{
    RepoManager->SetVariable(QStringLiteral("VarMinDate"), Variant::fromDateTime(EditMindate->Date()));
    RepoManager->SetVariable(QStringLiteral("VarMaxDate"), Variant::fromDateTime(EditMaxDate->Date()));
    RepoManager->SetVariable(QStringLiteral("VarFilterOrg"), Variant(ComboID(EditOrg)));
    RepoManager->SetVariable(QStringLiteral("VarFilterOrgName"), Variant(EditOrg->text()));
    RepoManager->SetVariable(QStringLiteral("VarFilterType"), Variant(qint32(EditFilterType->currentIndex())));
    RepoManager->SetVariable(QStringLiteral("VarFilterTypeName"), Variant(EditFilterType->currentText()));
    RepoManager->SetVariable(QStringLiteral("VarOrder"), Variant(qint32(EditOrder->currentIndex())));
    RepoManager->SetVariable(QStringLiteral("VarOrderName"), Variant(EditOrder->currentText()));
}

// Variables and dataset are handed over before Execute, which needs both.
void TPaymentJournalForm::ActionPrintExecute()
{
    SetPrintVariables();
    RepoManager->SetDataSet(&Journal.CDS);
    RepoManager->Execute(0);
}

// The window has to exist first, because DoSeeNaklad returns without one.
void TPaymentJournalForm::SeeNakladClick()
{
    ShowSeeOplatNakladForm();
    DoSeeNaklad();
}
