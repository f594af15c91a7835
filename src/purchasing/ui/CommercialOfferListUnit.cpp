/*
 * Lets the user filter the register of commercial offers, read it in the background and act on the
 * selected row. The filter widgets are gathered into one structure that feeds both the query and
 * the report variables. A load runs in a thread that fills the shared data set; when it ends, the
 * totals are computed and the data tab comes up. The pointer to that thread doubles as the busy
 * flag, and the destructor waits on it before the data set is released. Opening, deleting and
 * printing work on the data set of the last load. The file also registers the offer and bill
 * windows with their rights keys.
 */
#include "CommercialOfferListUnit.h"

#include "AppIniFile.h"
#include "CommercialOfferUnit.h"
#include "CommercialOfferWidgets.h"
#include "DBThread.h"
#include "DMQueries.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "Field.h"
#include "MemDataSet.h"
#include "MyWaitOpening.h"
#include "RefCardForm.h"
#include "RepoManager.h"
#include "ToolbarHelperUnit.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"
#include "zvFormSaver.h"
#include "zvShowHintUnit.h"
#include "KnownForms.h"
#include "NewShetUnit.h"
#include "FBUserProgram.h"
#include "SpShetaUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Both the constructor and the destructor use this section, so renaming it loses the saved filter
// settings.
const QString kOfferListSection = QStringLiteral("TCommercialOfferListForm");
// Each entry is a field name, an equals sign and the column title. The field names have to match
// those the list query returns.
const QStringList kOfferListColumns = {
    QStringLiteral("DATE_DOC=Дата"),           QStringLiteral("DATE_END=Активность|до даты"),
    QStringLiteral("DAYS_END=Активность|дней"), QStringLiteral("DATE_END_CALC=Активность|итого до даты"),
    QStringLiteral("DATE_DISABLED=Активность|отключено"), QStringLiteral("NAME_STORAGE=Внутр.предприятие/склад"),
    QStringLiteral("NAME_ORGS=Покупатель"),     QStringLiteral("NAME_MANAGER=Менеджер"),
    QStringLiteral("SUMMARY=Сумма"),            QStringLiteral("CNT_ROWS=Строк"),
};
} // namespace

TCommercialOfferListForm::TCommercialOfferListForm(QWidget *parent) : QWidget(parent), FCDS(std::make_unique<MemDataSet>())
{
    setObjectName(QStringLiteral("CommercialOfferListForm"));
    setWindowTitle(QStringLiteral("Реестр коммерческих предложений"));
    // Closing the window destroys it, which is what runs the destructor and saves the settings.
    // The window therefore has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    // The window's bounds are kept between sessions.
    FormSaver = new TzvFormSaver(this);
    auto *root = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    root->addWidget(bar);
    ActionOpen = OfferAction(this, "ActionOpen", QStringLiteral("Открыть"), QStringLiteral("Открыть/обновить"));
    ActionNew = OfferAction(this, "ActionNew", QStringLiteral("Новый"), QStringLiteral("Создать новый документ"));
    ActionDoc = OfferAction(this, "ActionDoc", QStringLiteral("Документ"), QStringLiteral("Открыть документ"));
    ActionDelete = OfferAction(this, "ActionDelete", QStringLiteral("Удалить"), QStringLiteral("Удалить документ"));
    ActionPrint = OfferAction(this, "ActionPrint", QStringLiteral("Печать"), QStringLiteral("Печать списка"));
    OfferToolButton(bar, ActionOpen);
    bar->addSeparator();
    for (QAction *a : {ActionNew, ActionDoc, ActionDelete})
        OfferToolButton(bar, a);
    bar->addSeparator();
    OfferToolButton(bar, ActionPrint);
    new TToolbarHelper(bar, true);

    Pager = new QTabWidget(this);
    Pager->setObjectName(QStringLiteral("Pager"));
    root->addWidget(Pager, 1);
    auto *common = new QWidget(Pager);
    common->setObjectName(QStringLiteral("TabCommon"));
    auto *form = new QFormLayout(common);
    EditOrg = OfferOrgEdit(common, "EditOrg", QStringLiteral("FilterIsOutOrgs"));
    form->addRow(QStringLiteral("- покупатель"), EditOrg);
    EditStorage = OfferOrgEdit(common, "EditStorage", QStringLiteral("FilterIsStorage"));
    form->addRow(QStringLiteral("- наше предприятие"), EditStorage);
    EditMinDate = new DateEdit(common);
    EditMinDate->setObjectName(QStringLiteral("EditMinDate"));
    EditMinDate->setSpecialValueText(QStringLiteral(" "));
    // Zero stands for no date: print() sends such a bound to the report as null.
    EditMinDate->SetDate(0);
    EditMaxDate = new DateEdit(common);
    EditMaxDate->setObjectName(QStringLiteral("EditMaxDate"));
    EditMaxDate->setSpecialValueText(QStringLiteral(" "));
    EditMaxDate->SetDate(0);
    CheckFixMindate = new QCheckBox(common);
    CheckFixMindate->setObjectName(QStringLiteral("CheckFixMindate"));
    auto *period = new QHBoxLayout;
    period->addWidget(EditMinDate);
    period->addWidget(EditMaxDate);
    period->addWidget(CheckFixMindate);
    form->addRow(QStringLiteral("период"), period);
    EditFilterActive = OfferCombo(common, "EditFilterActive", CommercialOfferActiveItems());
    form->addRow(QStringLiteral("- фильтр активных предложений"), EditFilterActive);
    EditOrder = OfferCombo(common, "EditOrder", CommercialOfferOrderItems());
    form->addRow(QStringLiteral("сортировка"), EditOrder);
    Pager->addTab(common, QStringLiteral("Общие"));
    auto *data = new QWidget(Pager);
    data->setObjectName(QStringLiteral("TabData"));
    auto *dl = new QVBoxLayout(data);
    // The source ties the grid to FCDS. The load is given the same source and data set, so the
    // grid shows what the thread has read.
    FSource = new DataSource(this, FCDS.get());
    Grid = OfferGrid(data, "Grid", FSource, kOfferListColumns);
    dl->addWidget(Grid, 1);
    LabelSummary = new QLabel(QStringLiteral("Итого на сумму:"), data);
    LabelSummary->setObjectName(QStringLiteral("LabelSummary"));
    dl->addWidget(LabelSummary);
    Pager->addTab(data, QStringLiteral("Данные"));

    RepoManager = new TRepoManager(this);
    RepoManager->GroupName = QStringLiteral("РеестрКоммерческихПредложений");
    RepoManager->SetDataSet(FCDS.get());

    auto *ini = GetAppIniFile();
    // The start date comes back only if the box was ticked when the window last closed; otherwise
    // it stays empty. The end date isn't kept between sessions.
    CheckFixMindate->setChecked(ini->ReadBool(kOfferListSection, QStringLiteral("CheckFixMindate"), false));
    if (CheckFixMindate->isChecked())
        EditMinDate->SetDate(ini->ReadInteger(kOfferListSection, QStringLiteral("EditMinDate"), 0));
    // The saved index is clamped, so a stored 7 becomes 1 here and 3 for the sort order. The upper
    // bounds are fixed numbers: if a combo gains items, its bound has to grow too, or the new
    // choice is cut back on the next start.
    EditFilterActive->setCurrentIndex(qBound(0, ini->ReadInteger(kOfferListSection, QStringLiteral("EditFilterActive"), 0), 1));
    EditOrder->setCurrentIndex(qBound(0, ini->ReadInteger(kOfferListSection, QStringLiteral("EditOrder"), 0), 3));

    connect(ActionOpen, &QAction::triggered, this, [this] { load(); });
    connect(ActionNew, &QAction::triggered, this, [this] { openDoc(true); });
    connect(ActionDoc, &QAction::triggered, this, [this] { openDoc(false); });
    // A double click takes the same path as ActionDoc, including its checks for a closed or empty
    // table.
    connect(Grid, &QAbstractItemView::doubleClicked, this, [this] { openDoc(false); });
    connect(ActionDelete, &QAction::triggered, this, [this] { deleteDoc(); });
    connect(ActionPrint, &QAction::triggered, this, [this] { print(); });
}

TCommercialOfferListForm::~TCommercialOfferListForm()
{
    if (FThread) {
        // The read fills this window's list: it ends before the list goes.
        FThread->OnTerminate = nullptr;
        // This blocks until the read has finished. OnTerminate is cleared beforehand, so the end
        // of the thread doesn't call loadEnded on a window that is being destroyed.
        FThread->wait();
    }
    auto *ini = GetAppIniFile();
    ini->WriteBool(kOfferListSection, QStringLiteral("CheckFixMindate"), CheckFixMindate->isChecked());
    // The date is written whether or not the box is ticked; the tick decides at the next start if
    // it is used.
    ini->WriteInteger(kOfferListSection, QStringLiteral("EditMinDate"), int(EditMinDate->Date()));
    ini->WriteInteger(kOfferListSection, QStringLiteral("EditFilterActive"), EditFilterActive->currentIndex());
    ini->WriteInteger(kOfferListSection, QStringLiteral("EditOrder"), EditOrder->currentIndex());
}

TCommercialOfferListFilter TCommercialOfferListForm::Filter() const
{
    TCommercialOfferListFilter f;
    // A picked organisation is filtered by its id, and the typed text counts only when no id is
    // bound. Typing "Аптека" without picking gives IDOrgs 0 and NameOrgs "Аптека"; after a pick
    // NameOrgs stays empty. The storage below follows the same rule.
    f.IDOrgs = BoundID(EditOrg);
    if (f.IDOrgs == 0)
        f.NameOrgs = EditOrg->text().trimmed();
    f.IDStorage = BoundID(EditStorage);
    if (f.IDStorage == 0)
        f.NameStorage = EditStorage->text().trimmed();
    f.MinDate = EditMinDate->Date();
    f.MaxDate = EditMaxDate->Date();
    f.FilterActive = EditFilterActive->currentIndex();
    f.Order = EditOrder->currentIndex();
    return f;
}

void TCommercialOfferListForm::load()
{
    // One read at a time: a second press is ignored until loadEnded clears FThread, because both
    // reads would fill the same data set.
    if (Loading())
        return;
    // The first callback reads the filter widgets through Filter(), so it has to run in the GUI
    // thread. The second one hands the finished thread to loadEnded.
    FThread = OfferStartListLoad(
        this, FCDS.get(), FSource, QStringLiteral("Сбор данных.."), QStringLiteral("Ошибка при генерации запроса по движению товара"),
        [this](TDBThread &t) { SetupCommercialOfferListThread(t, Filter()); }, [this](TDBThread *t) { loadEnded(t); });
}

void TCommercialOfferListForm::loadEnded(TDBThread *thread)
{
    // Cleared before anything else, so Loading() is already false when the handlers of loaded()
    // run and they can start another read. The thread is still reached below through the
    // parameter.
    FThread = nullptr;
    try {
        // After a failed read the old total and the current tab stay as they are.
        if (thread->ExceptionMessage().isEmpty() && FCDS->Active()) {
            Currency total;
            Field *s = FCDS->FieldByName(QStringLiteral("SUMMARY"));
            s->DisplayFormat = QStringLiteral(",0.00##");
            // Null sums are skipped: rows of 100.50, null and 20 add up to 120.50.
            for (FCDS->First(); !FCDS->Eof(); FCDS->Next())
                if (!s->IsNull())
                    total += s->AsCurrency();
            // The loop leaves the cursor past the last row. Opening and deleting use the current
            // record, so it goes back to the first one.
            FCDS->First();
            LabelSummary->setText(QStringLiteral("Итого на сумму: ") + total.toPlainString());
            Pager->setCurrentIndex(1);
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по картотеке"));
    }
    // Sent after a success, a failed read and an error while totalling alike, so a listener can't
    // take it as proof that data arrived.
    emit loaded();
}

void TCommercialOfferListForm::openDoc(bool create)
{
    // Zero means a new offer. The form's constructor already opens an empty one, so SetID is
    // called only for an existing document.
    qint64 id = 0;
    if (!create) {
        if (!FCDS->Active()) {
            CreateHintW(QStringLiteral("Таблица не открыта"));
            return;
        }
        if (FCDS->RecordCount() == 0) {
            CreateHintW(QStringLiteral("Таблица пуста"));
            return;
        }
        id = FCDS->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    }
    // The document gets the register's own parent, not the register, so closing the register
    // doesn't take open documents with it. The form deletes itself on close.
    auto *doc = new TCommercialOfferForm(parentWidget());
    if (id != 0)
        doc->SetID(id);
    doc->show();
}

void TCommercialOfferListForm::deleteDoc()
{
    if (!FCDS->Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return;
    }
    if (FCDS->RecordCount() == 0) {
        CreateHintW(QStringLiteral("Таблица пуста!"));
        return;
    }
    // Only the stored document is deleted. FCDS keeps its row until the next load, which is why
    // the hint asks for a refresh.
    DeleteCommercialOffer(DMDB(), FCDS->FieldByName(QStringLiteral("ID"))->AsLargeInt());
    CreateHintI(QStringLiteral("Документ удален.\r\nОбновите набор данных, чтобы изменения отразились в отчете."));
}

void TCommercialOfferListForm::print()
{
    // An open table without rows passes this check and can be printed.
    if (!FCDS->Active()) {
        CreateHintW(QStringLiteral("Данные не открыты"));
        return;
    }
    const TCommercialOfferListFilter f = Filter();
    // An unset date goes out as null, so a report can tell an open bound from a real date.
    auto date = [](DateTime d) { return d == 0 ? Variant::null() : Variant::fromDateTime(d); };
    RepoManager->SetVariable(QStringLiteral("VARID_STORAGE"), Variant(f.IDStorage));
    // The names come from the edits and not from the filter structure, because Filter() leaves its
    // name fields empty when an id is bound.
    RepoManager->SetVariable(QStringLiteral("VARNAME_STORAGE"), Variant(EditStorage->text()));
    RepoManager->SetVariable(QStringLiteral("VARID_ORGS"), Variant(f.IDOrgs));
    RepoManager->SetVariable(QStringLiteral("VARNAME_ORGS"), Variant(EditOrg->text()));
    RepoManager->SetVariable(QStringLiteral("VARMIN_DATE"), date(f.MinDate));
    RepoManager->SetVariable(QStringLiteral("VARMAX_DATE"), date(f.MaxDate));
    RepoManager->SetVariable(QStringLiteral("VARFILTER_ACTIVE_INDEX"), Variant(f.FilterActive));
    RepoManager->SetVariable(QStringLiteral("VARFILTER_ACTIVE_NAME"), Variant(EditFilterActive->currentText()));
    RepoManager->SetVariable(QStringLiteral("VARORDER_INDEX"), Variant(f.Order));
    RepoManager->SetVariable(QStringLiteral("VARORDER_NAME"), Variant(EditOrder->currentText()));
    // Runs last, since the report needs every variable above to be set.
    RepoManager->Execute(0);
}

void RegisterCommercialOfferWindows()
{
    // Registration by class lets CreateKnownForm build a window from its class name, so this has
    // to run before such a request is made.
    RegisterKnownForm<TCommercialOfferForm>();
    RegisterKnownForm<TCommercialOfferListForm>();
    RegisterKnownForm<TSpShetaForm>();
    RegisterKnownForm<TNewShetForm>();
    RegisterPolicy(QStringLiteral("JOURNAL:COMMERCIALOFFERLIST"), QStringLiteral("Реестр коммерческих предложений"),
                   QStringLiteral("Реестр коммерческих предложений покупателям"), true, true, 0);
    RegisterPolicy(QStringLiteral("OPER:NEWSHET"), QStringLiteral("Счет на оплату"), QStringLiteral("Доступ к счетам на оплату"),
                   true, true, 0);
    // The key extends OPER:NEWSHET with a further part, which keeps the right to edit bills apart
    // from the right to open them.
    RegisterPolicy(QStringLiteral("OPER:NEWSHET:EDIT"), QStringLiteral("Редактирование"),
                   QStringLiteral("Доступ к редактированию счетов на оплату"), true, true, 0);
    RegisterPolicy(QStringLiteral("JOURNAL:SPSHET"), QStringLiteral("Реестр счетов"), QStringLiteral("Доступ к реестру счетов"),
                   true, true, 0);
}
