#include "p2RefServiceJobsUnit.h"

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
    connect(radios, &QButtonGroup::buttonClicked, this, [this] { SearchTimer->start(); });

    // The templates below the services.
    auto *root = qobject_cast<QBoxLayout *>(layout());
    const int at = root->indexOf(Grid);
    splitter1 = new QSplitter(Qt::Vertical, this);
    splitter1->setObjectName(kSplitterKey);
    auto *top = new QWidget(splitter1);
    auto *v = new QVBoxLayout(top);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(bar);
    v->addWidget(Grid, 1);
    GridDetail = new TzvDBGrid(splitter1);
    GridDetail->setObjectName(QStringLiteral("GridDetail"));
    GridDetail->SetReadOnly(true);
    GridDetail->SetDataSource(dsDetail);
    SetRefListColumns(GridDetail, {
                                      {"WEEK_DAY_NAME", "День недели"},
                                      {"TIME_START", "Начало"},
                                      {"TIME_END", "Окончание"},
                                      {"DURATION", "Минут"},
                                      {"NAME_PERFORMER", "Исполнитель"},
                                      {"NAME_ORG", "Клиент"},
                                      {"AUTO_JOURNAL", "Авто"},
                                  });
    splitter1->addWidget(top);
    splitter1->addWidget(GridDetail);
    splitter1->setStretchFactor(0, 1);
    root->insertWidget(at, splitter1, 1);
    TableDetail->AfterOpen = [](DataSet &ds) {
        SetFormat(&ds, "TIME_START", "hh:nn");
        SetFormat(&ds, "TIME_END", "hh:nn");
        SetFormat(&ds, "AUTO_JOURNAL", "+;; ;");
        ShowTrimmed(&ds, {QStringLiteral("WEEK_DAY_NAME")});
    };

    PopupDetail = new QMenu(this);
    PopupDetail->setObjectName(QStringLiteral("PopupDetail"));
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
    ActionSelectDetail->setEnabled(IsDialog());
    PopupDetail->setDefaultAction(IsDialog() ? ActionSelectDetail : ActionUpdateDetail);
    GridDetail->OnDblClick = [this] { (IsDialog() ? ActionSelectDetail : ActionUpdateDetail)->trigger(); };

    // With the templates focused the record actions work on them.
    for (QAction *a : {ActionAdd, ActionUpdate, ActionDelete})
        disconnect(a, &QAction::triggered, this, nullptr);
    connect(ActionAdd, &QAction::triggered, this, [this] { detailFocused() ? AddDetailClick() : ActionAddExecute(); });
    connect(ActionUpdate, &QAction::triggered, this, [this] { detailFocused() ? UpdateDetailClick() : ActionUpdateExecute(); });
    connect(ActionDelete, &QAction::triggered, this, [this] { detailFocused() ? DeleteDetailClick() : ActionDeleteExecute(); });
    ActionRefresh->setEnabled(UserProgram()->CheckPolicy(QStringLiteral("REF:SERVICEJOBS")));

    try {
        const int h1 = GetAppIniFile()->ReadInteger(QString::fromLatin1(metaObject()->className()), kSplitterKey, 150);
        splitter1->setSizes({400, std::max(20, h1)});
        BindComboEditToElement(EditServiceJobTypes, RefElementClass<tp2RefElementServiceJobTypes>(), QString(),
                               [this](QObject *) { SearchTimer->start(); });
        connect(EditServiceJobTypes, &TzvComboEdit::textEdited, this, [this] { SearchTimer->start(); });
    } catch (const std::exception &e) {
        CreateHintE(QString::fromUtf8(e.what()));
    }
}

tP2RefServiceJobsForm::~tP2RefServiceJobsForm()
{
    if (splitter1 && splitter1->sizes().value(1) > 0)
        GetAppIniFile()->WriteInteger(QString::fromLatin1(metaObject()->className()), kSplitterKey, splitter1->sizes().value(1));
}

int tP2RefServiceJobsForm::personal() const { return RBIsPersonal->isChecked() ? 1 : RBIsPersonalNot->isChecked() ? 0 : 2; }

void tP2RefServiceJobsForm::ApplyFilters()
{
    Tp2RefForm::ApplyFilters();
    TServiceJobsFilter f;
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
    for (const char *m : {"PRICE", "PRICE_MIN", "PERFORMER_PRICE", "PERFORMER_SUMMARY"})
        SetFormat(Table, m, ",0.00;; ;");
    ActionRefresh->setEnabled(UserProgram()->CheckPolicy(QStringLiteral("REF:SERVICEJOBS")));
    if (!TableDetail->Active() && !TableDetail->ListQuery().SelectText().isEmpty()) {
        const Field *id = Table->FindField(QStringLiteral("ID"));
        TableDetail->ListQuery().SetMacro(QStringLiteral("id_master"), QString::number(id && !id->IsNull() ? id->AsLargeInt() : 0));
        TableDetail->Open();
    }
}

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
    Tp2RefForm::SetFilterString(f.SearchText);
    SetBoundID(EditServiceJobTypes, f.TypeID);
    if (!f.TypeID)
        EditServiceJobTypes->setText(f.TypeText);
    (f.Personal == 1 ? RBIsPersonal : f.Personal == 0 ? RBIsPersonalNot : RBAll)->setChecked(true);
}

bool tP2RefServiceJobsForm::detailFocused() const
{
    return GridDetail->hasFocus() || GridDetail->isAncestorOf(QApplication::focusWidget());
}

QString tP2RefServiceJobsForm::GetIDdetail()
{
    return TableDetail->Active() && !TableDetail->IsEmpty() ? TableDetail->FieldByName(QStringLiteral("ID"))->AsString() : QString();
}

bool tP2RefServiceJobsForm::FindRecdetail(const QString &ID) { return TableDetail->Active() && TableDetail->LocateID(ID.toLongLong()); }

void tP2RefServiceJobsForm::AddDetailClick()
{
    if (!Table->Active() || Table->IsEmpty())
        return;
    Element()->SetID(Table->FieldByName(QStringLiteral("ID"))->AsString());
    Element()->SetIDDetail(QString());
    Element()->ClearValuesDetail();
    if (Element()->InsertDialogdetail()) {
        const QString id = Element()->IDDetail();
        TableAfterScroll();
        FindRecdetail(id);
    }
}

void tP2RefServiceJobsForm::UpdateDetailClick()
{
    if (!Table->Active() || Table->IsEmpty())
        return;
    if (!TableDetail->Active() || TableDetail->IsEmpty())
        return AddDetailClick();
    Element()->SetID(Table->FieldByName(QStringLiteral("ID"))->AsString());
    const QString id = GetIDdetail();
    Element()->SetIDDetail(id);
    if (Element()->UpdateDialogDetail()) {
        TableAfterScroll();
        FindRecdetail(id);
    }
}

void tP2RefServiceJobsForm::DeleteDetailClick()
{
    if (!Table->Active() || Table->IsEmpty() || !TableDetail->Active() || TableDetail->IsEmpty())
        return;
    Element()->SetID(Table->FieldByName(QStringLiteral("ID"))->AsString());
    Element()->DeleteDetail(GetIDdetail());
    ActionRefreshExecute();
}

void tP2RefServiceJobsForm::ActionSelectDetailExecute()
{
    if (Table->Active() && !Table->IsEmpty() && TableDetail->Active() && !TableDetail->IsEmpty()) {
        // The picker's caller learns the service here and the template from GetIDdetail.
        const QString service = Table->FieldByName(QStringLiteral("ID"))->AsString();
        if (TzvRefElement *owner = OwnerElement())
            owner->SetID(service);
        Element()->SetIDDetail(GetIDdetail());
        ActionSelectExecute();
    } else {
        Element()->SetIDDetail(QString());
    }
}

void RegisterServiceJobsBook()
{
    RegisterRefEditFormClass<TEditServiceJobsForm>();
    RegisterRefEditFormClass<TEditServiceJobTmplForm>();
    RegisterRefListFormClass<tP2RefServiceJobsForm>();
}
