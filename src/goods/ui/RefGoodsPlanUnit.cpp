#include "RefGoodsPlanUnit.h"

#include "AppIniFile.h"
#include "BookQueries.h"
#include "BookWindowParts.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "GoodsPlanRows.h"
#include "GoodsPlanScriptsMenu.h"
#include "KnownForms.h"
#include "p2RefElementOrgsUnit.h"
#include "RefGoodsPlanDetailUnit.h"
#include "RefListDataSet.h"
#include "zvConfirmUnit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QPointer<TRefGoodsPlanForm> gPlanLists[2];

int kindIndex(TGoodsPlanKind k) { return k == TGoodsPlanKind::Out ? 0 : 1; }

} // namespace

TRefGoodsPlanForm::TRefGoodsPlanForm(QWidget *parent, TGoodsPlanKind Kind) : QWidget(parent), FKind(Kind)
{
    const TGoodsPlanTexts &t = GoodsPlanTexts(Kind);
    gPlanLists[kindIndex(Kind)] = this;
    setObjectName(t.ListClass.mid(1));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(t.ListCaption);
    ExecDialog = [](QDialog &d) { return d.exec() == QDialog::Accepted; };
    auto *layout = new QVBoxLayout(this);
    const TBookTopPanel top = AddBookTopPanel(this, layout, QStringLiteral("-сортировка"),
                                              {QStringLiteral("Дата начала, внутр.предприятие"), QStringLiteral("Внутр.предприятие, дата начала")});
    QToolBar *bar = top.Bar;
    EditOrder = top.EditOrder;
    LabelCount = top.LabelCount;
    ActionOpen = AddBookAction(this, bar, "ActionOpen", QStringLiteral("Открыть"), {});
    ActionAddPlan = AddBookAction(this, bar, "ActionAddPlan", QStringLiteral("Доб.план"), {QKeySequence(Qt::Key_Insert)});
    ActionEditPlan = AddBookAction(this, bar, "ActionEditPlan", QStringLiteral("Ред.план"), {QKeySequence(Qt::Key_F2)});
    ActionDelPlan = AddBookAction(this, bar, "ActionDelPlan", QStringLiteral("Удал.план"), {QKeySequence(Qt::Key_Delete)});
    ActionEdit = AddBookAction(this, bar, "ActionEdit", QStringLiteral("Ред.состав"), {QKeySequence(Qt::Key_F3)});
    Scripts = new TGoodsPlanScriptsMenu(this, t.ScriptsSection, [this](QAction *item) { runScript(item); });
    bar->addWidget(Scripts->BtnScripts);
    FSource = new DataSource(this, &Data);
    GridHeader = new TzvDBGrid(this);
    GridHeader->setObjectName(QStringLiteral("GridHeader"));
    SetBookColumns(GridHeader, {{"DATE_START", "Сроки действия плана|Начало"},
                                {"MONTHS_COUNT", "Сроки действия плана|Месяцев"},
                                {"DATE_END", "Сроки действия плана|Окончание"},
                                {"NAME_ORG", "Контрагент|Наименование"},
                                {"ID_ORGS", "Контрагент|ID"},
                                {"ID", "ID"},
                                {"CNT", "СТРОК"}});
    GridHeader->SetReadOnly(true);
    GridHeader->SetDataSource(FSource);
    GridHeader->setContextMenuPolicy(Qt::ActionsContextMenu);
    const QList<std::pair<QAction *, const char *>> menu{{ActionAddPlan, "Добавить план"},
                                                         {ActionEditPlan, "Редактировать план"},
                                                         {ActionDelPlan, "Удалить план"},
                                                         {ActionEdit, "Редактировать состав"}};
    for (const auto &m : menu) {
        auto *item = new QAction(QString::fromUtf8(m.second), GridHeader);
        connect(item, &QAction::triggered, m.first, &QAction::trigger);
        connect(m.first, &QAction::changed, item, [item, a = m.first] { item->setEnabled(a->isEnabled()); });
        GridHeader->addAction(item);
    }
    layout->addWidget(GridHeader, 1);
    Data.AfterScroll = [this](DataSet &) { UpdateRecordLabel(LabelCount, Data); };
    connect(GridHeader, &QAbstractItemView::doubleClicked, ActionEdit, &QAction::trigger);
    connect(ActionOpen, &QAction::triggered, this, [this] { Open(0); });
    connect(ActionAddPlan, &QAction::triggered, this, [this] { EditPlan(true); });
    connect(ActionEditPlan, &QAction::triggered, this, [this] { EditPlan(false); });
    connect(ActionDelPlan, &QAction::triggered, this, [this] { DeletePlan(); });
    connect(ActionEdit, &QAction::triggered, this, [this] { EditRows(); });
    const bool rights = RefCheckPolicy(t.RightsKey);
    // The header dialog lives in the reports; without it plans are not added or edited here.
    const bool dialog = !FindKnownForm(t.HeaderDialogClass).isEmpty();
    ActionEdit->setEnabled(rights);
    ActionDelPlan->setEnabled(rights);
    ActionAddPlan->setEnabled(rights && dialog);
    ActionEditPlan->setEnabled(rights && dialog);
    resize(760, 440);
    try {
        ReadComponent(*GetAppIniFile(), EditOrder, Variant(qint32(0)));
        Scripts->Fill();
    } catch (const Exception &e) {
        CreateHintE(e.message(), t.OpenErrorHeader);
    }
    connect(EditOrder, &QComboBox::currentIndexChanged, this, [this] {
        if (Data.Active())
            Open(0);
    });
}

TRefGoodsPlanForm::~TRefGoodsPlanForm()
{
    Data.AfterScroll = nullptr;
    FSource->SetDataSet(nullptr);
    try {
        WriteComponent(*GetAppIniFile(), EditOrder);
    } catch (const Exception &) {
    }
    Scripts->SaveDefault();
}

void TRefGoodsPlanForm::Open(qint64 ID)
{
    TMyWait wait(GoodsPlanTexts(FKind).ListWaitText, this);
    GridHeader->setEnabled(false);
    struct Restore
    {
        QWidget *w;
        ~Restore() { w->setEnabled(true); }
    } restore{GridHeader};
    OpenGoodsPlanList(RefListMainDatabase(), FKind, Data, EditOrder->currentIndex(), ID);
    UpdateRecordLabel(LabelCount, Data);
}

void TRefGoodsPlanForm::EditPlan(bool Insert)
{
    if (!Insert) {
        if (!Data.Active()) {
            CreateHintW(QStringLiteral("Не открыт список планов, редактирование невозможно."));
            return;
        }
        if (Data.IsEmpty())
            Insert = true;
    }
    QWidget *w = CreateKnownForm(GoodsPlanTexts(FKind).HeaderDialogClass, this, true);
    auto *dialog = qobject_cast<QDialog *>(w);
    if (!dialog) {
        delete w;
        return;
    }
    std::unique_ptr<QDialog> own(dialog);
    dialog->setProperty("ID", QVariant::fromValue<qint64>(Insert ? 0 : BookCurrentID(Data)));
    if (!ExecDialog(*dialog))
        return;
    Open(dialog->property("ID").toLongLong());
}

void TRefGoodsPlanForm::DeletePlan()
{
    try {
        if (!Data.Active()) {
            CreateHintW(QStringLiteral("Не открыт список планов, удаление невозможно."));
            return;
        }
        if (Data.IsEmpty()) {
            CreateHintW(QStringLiteral("Список планов пуст, удаление невозможно."));
            return;
        }
        if (GetConfirm(QStringLiteral("Вы хотите удалить план для контрагента: ") + Data.FieldByName(QStringLiteral("NAME_ORG"))->AsString() +
                       QStringLiteral("?")) != 1)
            return;
        const qint64 id = BookCurrentID(Data);
        if (TRefGoodsPlanDetailForm *d = FindDetail(id)) {
            d->close();
            delete d;
        }
        DeleteGoodsPlan(RefListMainDatabase(), FKind, id);
        Data.Delete();
        UpdateRecordLabel(LabelCount, Data);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

TRefGoodsPlanDetailForm *TRefGoodsPlanForm::FindDetail(qint64 PlanID) const
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *d = qobject_cast<TRefGoodsPlanDetailForm *>(w); d && d->Kind() == FKind && d->PlanID() == PlanID)
            return d;
    return nullptr;
}

TRefGoodsPlanDetailForm *TRefGoodsPlanForm::EditRows()
{
    if (!Data.Active()) {
        CreateHintW(QStringLiteral("Не открыт список планов, редактирование состава невозможно."));
        return nullptr;
    }
    if (Data.IsEmpty()) {
        CreateHintW(QStringLiteral("Список планов пуст, редактирование состава невозможно."));
        return nullptr;
    }
    const qint64 id = BookCurrentID(Data);
    TRefGoodsPlanDetailForm *d = FindDetail(id);
    if (!d) {
        const TGoodsPlanKind kind = FKind;
        d = static_cast<TRefGoodsPlanDetailForm *>(CreateFormWithWaitCursor(
            [kind](QWidget *owner) -> QWidget * {
                if (kind == TGoodsPlanKind::Out)
                    return new TRefGoodsOutPlanDetailForm(owner);
                return new TRefGoodsInPlanDetailForm(owner);
            },
            nullptr, false));
        d->SetPlanID(id);
    }
    d->Open(0);
    d->ShowForm();
    return d;
}

void TRefGoodsPlanForm::runScript(QAction *Item)
{
    if (!Data.Active()) {
        CreateHintW(QStringLiteral("Список не открыт."));
        return;
    }
    TGoodsPlanScriptRun run;
    run.VarID = BookCurrentID(Data);
    run.Dataset = &Data;
    if (RunGoodsPlanScript(Item->statusTip(), Item->text(), run))
        Open(0);
}

TRefGoodsPlanForm *ShowGoodsPlanList(TGoodsPlanKind Kind)
{
    TRefGoodsPlanForm *f = gPlanLists[kindIndex(Kind)].data();
    if (!f)
        f = static_cast<TRefGoodsPlanForm *>(CreateFormWithWaitCursor([Kind](QWidget *owner) -> QWidget * {
            if (Kind == TGoodsPlanKind::Out)
                return new TRefGoodsOutPlanForm(owner);
            return new TRefGoodsInPlanForm(owner);
        }));
    f->show();
    f->raise();
    f->Open(0);
    return f;
}
