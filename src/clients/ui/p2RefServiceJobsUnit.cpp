/*
 * Builds the window of the services book: a filter bar, the grid of services and, under a
 * splitter, the grid of templates that Rows manages. The filter controls are read into a
 * TServiceJobsFilter in two places: ApplyFilters turns it into macros of the list query, and
 * GetFilterString turns it into text that SetFilterString can put back into the controls. Each
 * opening of the services table passes through TableAfterOpen, which sets the display formats and
 * then opens the template rows. In picker mode the selection hands back a service ID together with
 * a template ID.
 */
#include "p2RefServiceJobsUnit.h"

#include "RefDetailRows.h"

#include "AppIniFile.h"
#include "ClubBooksFilters.h"
#include "ComboeditClassHelper.h"
#include "DataSet.h"
#include "FBUserProgram.h"
#include "RefCardForm.h"
#include "RefFormRegistry.h"
#include "RefListColumns.h"
#include "StaffBooks.h"
#include "p2EditServiceJobTMPLUnit.h"
#include "p2EditServiceJobsUnit.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

const QString kSplitterKey = QStringLiteral("splitter1");

// A field absent from the result is skipped silently, so a select without that column still opens.
// The format is decoded as UTF-8 because some formats contain Cyrillic text.
void SetFormat(DataSet *t, const char *field, const char *format)
{
    if (Field *f = t->FindField(QString::fromLatin1(field)))
        f->DisplayFormat = QString::fromUtf8(format);
}

} // namespace

tP2RefServiceJobsForm::tP2RefServiceJobsForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Услуги"));
    SetRefListColumns(Grid, {
                                {"NAME", "Наименование"},
                                {"NAME_SERVICE_JOB_TYPES", "Тип услуги"},
                                {"IS_PERSONAL", "Перс."},
                                {"ISDISABLED", "Откл."},
                                {"PRICE", "Стоимость"},
                                {"PRICE_MIN", "Мин. стоимость"},
                                {"NAME_PERFORMER", "Исполнитель"},
                                {"PERFORMER_PRICE", "Сумма за участника"},
                                {"PERFORMER_SUMMARY", "Сумма за услугу"},
                                {"ID", "ID"},
                            });
    // The filter bar above the services.
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("PanelFilters"));
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    EditServiceJobTypes = new TzvComboEdit(bar);
    EditServiceJobTypes->setObjectName(QStringLiteral("EditServiceJobTypes"));
    EditServiceJobTypes->setToolTip(QStringLiteral("Фильтр по типу(виду) услуг"));
    h->addWidget(EditServiceJobTypes, 1);
    h->addWidget(new QLabel(QStringLiteral("-тип(вид) услуги"), bar));
    auto *radios = new QButtonGroup(bar);
    // The button pointer is taken by reference, so the call fills the form's own field. Membership
    // in the one group makes the three buttons exclusive.
    auto radio = [&](QRadioButton *&b, const char *name, const QString &caption) {
        b = new QRadioButton(caption, bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QStringLiteral("Фильтр по персонализации"));
        radios->addButton(b);
        h->addWidget(b);
    };
    radio(RBAll, "RBAll", QStringLiteral("Все"));
    radio(RBIsPersonalNot, "RBIsPersonalNot", QStringLiteral("Общие"));
    radio(RBIsPersonal, "RBIsPersonal", QStringLiteral("Персональные"));
    RBAll->setChecked(true);
    // buttonClicked comes from clicks and not from setChecked, so neither the default above nor
    // SetFilterString starts a search through this connection.
    connect(radios, &QButtonGroup::buttonClicked, this, [this] { SearchTimer->start(); });

    // The templates below the services.
    Rows = new TRefDetailRows(this, kSplitterKey, QString(), 150, bar);
    // The splitter and the grid come from Rows, so these pointers are valid only after it is
    // built, and all setup of GridDetail has to follow this point.
    splitter1 = Rows->Splitter;
    GridDetail = Rows->GridDetail;
    SetRefListColumns(GridDetail, {
                                      {"WEEK_DAY_NAME", "День недели"},
                                      {"TIME_START", "Начало"},
                                      {"TIME_END", "Окончание"},
                                      {"DURATION", "Минут"},
                                      {"NAME_PERFORMER", "Исполнитель"},
                                      {"NAME_ORG", "Клиент"},
                                      {"AUTO_JOURNAL", "Авто"},
                                  });
    // The fields are looked up in the data set that has just opened, so the formats are set at
    // every opening. In the times "nn" means minutes.
    TableDetail->AfterOpen = [](DataSet &ds) {
        SetFormat(&ds, "TIME_START", "hh:nn");
        SetFormat(&ds, "TIME_END", "hh:nn");
        SetFormat(&ds, "AUTO_JOURNAL", "+;; ;");
        ShowTrimmed(&ds, {QStringLiteral("WEEK_DAY_NAME")});
    };

    PopupDetail = new QMenu(this);
    PopupDetail->setObjectName(QStringLiteral("PopupDetail"));
    // Takes the action pointer by reference to fill the form's field. The order of the calls below
    // is the order of the menu items.
    auto act = [&](QAction *&a, const char *name, const QString &caption, void (tP2RefServiceJobsForm::*slot)()) {
        a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        PopupDetail->addAction(a);
    };
    act(ActionAddDetail, "ActionAddDetail", QStringLiteral("Добавить"), &tP2RefServiceJobsForm::AddDetailClick);
    act(ActionUpdateDetail, "ActionUpdateDetail", QStringLiteral("Изменить"), &tP2RefServiceJobsForm::UpdateDetailClick);
    act(ActionDeleteDetail, "ActionDeleteDetail", QStringLiteral("Удалить"), &tP2RefServiceJobsForm::DeleteDetailClick);
    act(ActionSelectDetail, "ActionSelectDetail", QStringLiteral("Выбрать"), &tP2RefServiceJobsForm::ActionSelectDetailExecute);
    GridDetail->SetPopupMenu(PopupDetail);
    // Selecting a template makes sense only when the list is a picker; otherwise the default
    // action and the double-click lead to editing.
    ActionSelectDetail->setEnabled(IsDialog());
    PopupDetail->setDefaultAction(IsDialog() ? ActionSelectDetail : ActionUpdateDetail);
    // Going through trigger() keeps the double-click subject to the action's state: a disabled
    // action does nothing.
    GridDetail->OnDblClick = [this] { (IsDialog() ? ActionSelectDetail : ActionUpdateDetail)->trigger(); };

    ActionRefresh->setEnabled(UserProgram()->CheckPolicy(QStringLiteral("REF:SERVICEJOBS")));

    // A failure while binding the type filter is shown as a hint and the window still opens. The
    // textEdited connection is inside the block too, so it is not made if the binding throws.
    try {
        BindComboEditToElement(EditServiceJobTypes, RefElementClass<tp2RefElementServiceJobTypes>(), QString(),
                               [this](QObject *) { SearchTimer->start(); });
        connect(EditServiceJobTypes, &TzvComboEdit::textEdited, this, [this] { SearchTimer->start(); });
    } catch (const std::exception &e) {
        CreateHintE(QString::fromUtf8(e.what()));
    }
}

// The codes are 1 for personal, 0 for general and 2 for no restriction. SetFilterString maps them
// back and treats values other than 0 and 1 as "all".
int tP2RefServiceJobsForm::personal() const { return RBIsPersonal->isChecked() ? 1 : RBIsPersonalNot->isChecked() ? 0 : 2; }

void tP2RefServiceJobsForm::ApplyFilters()
{
    Tp2RefForm::ApplyFilters();
    TServiceJobsFilter f;
    // Both the ID of a chosen type and the text in the box are passed on, because the user may
    // have typed only a part of a name.
    f.TypeID = BoundID(EditServiceJobTypes);
    f.TypeText = EditServiceJobTypes->text();
    f.Personal = personal();
    ApplyListMacros(Table->ListQuery(), f.Macros());
}

void tP2RefServiceJobsForm::TableAfterOpen()
{
    Tp2RefForm::TableAfterOpen();
    SetFormat(Table, "IS_PERSONAL", "Перс.;; ;");
    SetFormat(Table, "ISDISABLED", "Откл.;; ;");
    // The sums get a thousand separator and two decimals; the last sections leave a zero blank
    // instead of showing "0,00".
    for (const char *m : {"PRICE", "PRICE_MIN", "PERFORMER_PRICE", "PERFORMER_SUMMARY"})
        SetFormat(Table, m, ",0.00;; ;");
    // The policy is asked again after the base class has handled the opening, so the action ends
    // up in the state this book requires.
    ActionRefresh->setEnabled(UserProgram()->CheckPolicy(QStringLiteral("REF:SERVICEJOBS")));
    Rows->OpenRows();
}

// Packs the search text of the base class together with the type and the radio choice. A new
// filter has to be added here, in SetFilterString and in ApplyFilters alike.
QString tP2RefServiceJobsForm::GetFilterString()
{
    TServiceJobsFilter f;
    f.SearchText = Tp2RefForm::GetFilterString();
    f.TypeID = BoundID(EditServiceJobTypes);
    f.TypeText = EditServiceJobTypes->text();
    f.Personal = personal();
    return f.FilterString();
}

void tP2RefServiceJobsForm::SetFilterString(const QString &Value)
{
    const TServiceJobsFilter f = TServiceJobsFilter::Parse(Value);
    // The base class receives only its own part of the parsed string, the search text.
    Tp2RefForm::SetFilterString(f.SearchText);
    SetBoundID(EditServiceJobTypes, f.TypeID);
    // The typed text is restored only when no type ID was saved; with an ID the box has already
    // been filled by SetBoundID.
    if (!f.TypeID)
        EditServiceJobTypes->setText(f.TypeText);
    (f.Personal == 1 ? RBIsPersonal : f.Personal == 0 ? RBIsPersonalNot : RBAll)->setChecked(true);
}

void tP2RefServiceJobsForm::AddDetailClick() { Rows->Add(); }

void tP2RefServiceJobsForm::UpdateDetailClick() { Rows->Update(); }

void tP2RefServiceJobsForm::DeleteDetailClick() { Rows->Delete(); }

void tP2RefServiceJobsForm::ActionSelectDetailExecute()
{
    // Both tables must be open and hold a row, since the result is a pair of IDs.
    if (Table->Active() && !Table->IsEmpty() && TableDetail->Active() && !TableDetail->IsEmpty()) {
        // The picker's caller learns the service here and the template from GetIDdetail.
        const QString service = Table->FieldByName(QStringLiteral("ID"))->AsString();
        if (TzvRefElement *owner = OwnerElement())
            owner->SetID(service);
        // Both IDs are set before ActionSelectExecute, which completes the selection, so the
        // caller finds them in place.
        Element()->SetIDDetail(GetIDdetail());
        ActionSelectExecute();
    } else {
        // Without a template the detail ID is cleared, so that an earlier choice is not taken for
        // the current one, and the selection is not completed.
        Element()->SetIDDetail(QString());
    }
}

// Registers the two edit forms and the list by class; it has to run before the registry is asked
// for any of them.
void RegisterServiceJobsBook()
{
    RegisterRefEditFormClass<TEditServiceJobsForm>();
    RegisterRefEditFormClass<TEditServiceJobTmplForm>();
    RegisterRefListFormClass<tP2RefServiceJobsForm>();
}
