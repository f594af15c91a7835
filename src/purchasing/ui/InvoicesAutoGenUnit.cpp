#include "InvoicesAutoGenUnit.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "DMQueries.h"
#include "InterfaceUserProgram.h"
#include "DataSource.h"
#include "EditInvoicesAutoGenAdvUnit.h"
#include "EditInvoicesAutoGenUnit.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "Field.h"
#include "GridColumnHelpers.h"
#include "InvoicesAutoGen.h"
#include "KnownForms.h"
#include "PreqIncomeListUnit.h"
#include "RightsGate.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvConfirmUnit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kAutoGenSection = QStringLiteral("TInvoicesAutoGenForm");
const QString kPlusFormat = QStringLiteral("+; ; ;");

qint64 AutoGenCurrent(const MemDataSet &ds)
{
    return ds.Active() && !ds.IsEmpty() ? ds.FieldByName(QStringLiteral("ID"))->Value().toInt64() : 0;
}

DateTime AutoGenDate(const MemDataSet &ds, const char *name)
{
    const Variant v = ds.FieldByName(QLatin1String(name))->Value();
    return v.isNullOrEmpty() ? DateTime(0) : v.toDateTime();
}

} // namespace

TInvoicesAutoGenForm::TInvoicesAutoGenForm(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Фильтры для автоматического генератора приходных накладных от поставщиков"));
    resize(1100, 500);
    ExecRule = [](TEditInvoicesAutoGenForm &d) { return d.exec() == QDialog::Accepted; };
    ExecTransfer = [](TEditInvoicesAutoGenAdvForm &d) { return d.exec() == QDialog::Accepted; };
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto action = [&](QToolBar *b, const char *name, const QString &caption, QKeySequence key = {}) {
        QAction *a = b->addAction(caption);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };
    ActionOpen = action(bar, "ActionOpen", QStringLiteral("Открыть"));
    ActionInsert = action(bar, "ActionInsert", QStringLiteral("Добавить"), Qt::Key_Insert);
    ActionEdit = action(bar, "ActionEdit", QStringLiteral("Изменить"), Qt::Key_F2);
    ActionDelete = action(bar, "ActionDelete", QStringLiteral("Удалить"), Qt::Key_Delete);
    top->addWidget(bar);
    EditOrder = new QComboBox(this);
    EditOrder->setObjectName(QStringLiteral("EditOrder"));
    EditOrder->addItems(InvAutoGenOrderItems());
    top->addWidget(EditOrder);
    top->addWidget(new QLabel(QStringLiteral("- сортировка"), this));
    EditStorage = new TzvComboEdit(this);
    EditStorage->setObjectName(QStringLiteral("EditStorage"));
    top->addWidget(EditStorage);
    top->addWidget(new QLabel(QStringLiteral("- склад"), this));
    EditOrg = new TzvComboEdit(this);
    EditOrg->setObjectName(QStringLiteral("EditOrg"));
    top->addWidget(EditOrg);
    top->addWidget(new QLabel(QStringLiteral("- организация"), this));
    top->addStretch(1);
    layout->addLayout(top);

    Splitter = new QSplitter(this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Grid = new TzvDBGrid(Splitter);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    const struct { const char *f, *t; int w; } rules[] = {
        {"NAME_ORG", "Организация", 180}, {"NAME_STORAGE", "Склад (внутр.предприятие)", 160}, {"DAY1", "Понедельник", 45},
        {"DAY2", "Вторник", 45}, {"DAY3", "Среда", 45}, {"DAY4", "Четверг", 45}, {"DAY5", "Пятница", 45},
        {"DAY6", "Суббота", 45}, {"DAY7", "Воскресенье", 45}, {"NAME_TEMPLATE", "Шаблон автоматизации накладной", 180}};
    int pos = 0;
    for (const auto &c : rules)
        AddGridColumn(Grid, QLatin1String(c.f), QString::fromUtf8(c.t), c.w, pos++);
    FRules = new DataSource(this, &Rules);
    Grid->SetDataSource(FRules);
    auto *right = new QWidget(Splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *barAdv = new QToolBar(right);
    barAdv->setObjectName(QStringLiteral("ToolBarADV"));
    ActionInsertAdv = action(barAdv, "ActionInsertAdv", QStringLiteral("Добавить"));
    ActionEditAdv = action(barAdv, "ActionEditAdv", QStringLiteral("Изменить"));
    ActionDeleteAdv = action(barAdv, "ActionDeleteAdv", QStringLiteral("Удалить"));
    rightLayout->addWidget(barAdv);
    GridADV = new TzvDBGrid(right);
    GridADV->setObjectName(QStringLiteral("GridADV"));
    GridADV->SetReadOnly(true);
    AddGridColumn(GridADV, QStringLiteral("DATE_TO"), QStringLiteral("ДАТА активации"), 90, 0);
    AddGridColumn(GridADV, QStringLiteral("DATE_FROM"), QStringLiteral("Дата, откуда копируем"), 90, 1);
    AddGridColumn(GridADV, QStringLiteral("ISREPLACE"), QStringLiteral("Замена правил"), 60, 2);
    FTransfers = new DataSource(this, &Transfers);
    GridADV->SetDataSource(FTransfers);
    rightLayout->addWidget(GridADV);
    layout->addWidget(Splitter, 1);

    connect(ActionOpen, &QAction::triggered, this, [this] { OpenData(); });
    connect(ActionInsert, &QAction::triggered, this, [this] { EditRule(true); });
    connect(ActionEdit, &QAction::triggered, this, [this] { EditRule(false); });
    connect(ActionDelete, &QAction::triggered, this, &TInvoicesAutoGenForm::DeleteRule);
    connect(ActionInsertAdv, &QAction::triggered, this, [this] { EditTransfer(true); });
    connect(ActionEditAdv, &QAction::triggered, this, [this] { EditTransfer(false); });
    connect(ActionDeleteAdv, &QAction::triggered, this, &TInvoicesAutoGenForm::DeleteTransfer);
    connect(EditOrder, &QComboBox::currentIndexChanged, this, [this] {
        if (Rules.Active())
            OpenData();
    });
    Grid->OnDblClick = [this] { EditRule(false); };

    try {
        BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
        BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsInOrgs"));
        TAppIniFile &ini = *GetAppIniFile();
        EditOrder->setCurrentIndex(qBound(0, ini.ReadInteger(kAutoGenSection, QStringLiteral("EditOrder"), 0), 1));
        const int width = ini.ReadInteger(kAutoGenSection, QStringLiteral("Splitter"), 320);
        Splitter->setSizes(QList<int>{qMax(100, this->width() - width), width});
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Не могу открыть форму"));
    }
    const auto up = GetUserProgramInterface();
    const bool edit = !up || up->CheckPolicy(QStringLiteral("REF:IN_INVOICES_AUTO_GEN:EDIT"));
    for (QAction *a : {ActionInsert, ActionEdit, ActionDelete, ActionInsertAdv, ActionEditAdv, ActionDeleteAdv})
        a->setEnabled(edit);
}

TInvoicesAutoGenForm::~TInvoicesAutoGenForm()
{
    try {
        TAppIniFile &ini = *GetAppIniFile();
        ini.WriteInteger(kAutoGenSection, QStringLiteral("EditOrder"), EditOrder->currentIndex());
        if (Splitter->sizes().size() == 2)
            ini.WriteInteger(kAutoGenSection, QStringLiteral("Splitter"), Splitter->sizes().at(1));
    } catch (const Exception &) {
    }
    FRules->SetDataSet(nullptr);
    FTransfers->SetDataSet(nullptr);
}

void TInvoicesAutoGenForm::OpenData(qint64 LocateRule, qint64 LocateTransfer)
{
    if (LocateRule == 0)
        LocateRule = AutoGenCurrent(Rules);
    if (LocateTransfer == 0)
        LocateTransfer = AutoGenCurrent(Transfers);
    try {
        TInvAutoGenFilter f;
        f.IdOrg = PurchasingComboID(EditOrg);
        f.OrgText = f.IdOrg ? QString() : EditOrg->text();
        f.IdStorage = PurchasingComboID(EditStorage);
        f.StorageText = f.IdStorage ? QString() : EditStorage->text();
        f.Order = EditOrder->currentIndex();
        LoadInvAutoGenRules(DMDB(), Rules, f);
        for (int i = 0; i < Rules.FieldCount(); ++i)
            if (Rules.Fields(i)->FieldName().startsWith(QLatin1String("DAY"), Qt::CaseInsensitive))
                Rules.Fields(i)->DisplayFormat = kPlusFormat;
        if (LocateRule)
            Rules.Locate(QStringLiteral("ID"), Variant(LocateRule));
        LoadInvAutoGenTransfers(DMDB(), Transfers);
        Transfers.FieldByName(QStringLiteral("ISREPLACE"))->DisplayFormat = kPlusFormat;
        if (LocateTransfer)
            Transfers.Locate(QStringLiteral("ID"), Variant(LocateTransfer));
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Не могу произвести запрос"));
    }
}

void TInvoicesAutoGenForm::EditRule(bool Insert)
{
    TEditInvoicesAutoGenForm d(this);
    TInvAutoGenRule r;
    if (!Insert && AutoGenCurrent(Rules) != 0) {
        r.Id = AutoGenCurrent(Rules);
        r.IdOrg = Rules.FieldByName(QStringLiteral("ID_ORGS"))->Value().isNullOrEmpty() ? 0 : Rules.FieldByName(QStringLiteral("ID_ORGS"))->Value().toInt64();
        r.IdStorage = Rules.FieldByName(QStringLiteral("ID_STORAGE"))->Value().isNullOrEmpty() ? 0 : Rules.FieldByName(QStringLiteral("ID_STORAGE"))->Value().toInt64();
        for (int i = 0; i < 7; ++i)
            r.Days[size_t(i)] = Rules.FieldByName(QStringLiteral("DAY%1").arg(i + 1))->Value().toInt64() == 1;
        r.NameTemplate = Rules.FieldByName(QStringLiteral("NAME_TEMPLATE"))->AsString();
    }
    d.SetRule(r);
    if (!ExecRule(d))
        return;
    try {
        OpenData(SaveInvAutoGenRule(DMDB(), d.Rule()));
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Не могу произвести изменение данных"));
    }
}

void TInvoicesAutoGenForm::DeleteRule()
{
    if (!Rules.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return;
    }
    if (Rules.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return;
    }
    if (GetConfirm(QStringLiteral("Вы хотите удалить запись?")) != mrOk)
        return;
    try {
        DeleteInvAutoGenRule(DMDB(), AutoGenCurrent(Rules));
        OpenData();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Не могу произвести удаление"));
    }
}

void TInvoicesAutoGenForm::EditTransfer(bool Insert)
{
    TEditInvoicesAutoGenAdvForm d(this);
    if (!Insert && AutoGenCurrent(Transfers) != 0) {
        TInvAutoGenTransfer t;
        t.Id = AutoGenCurrent(Transfers);
        t.DateTo = AutoGenDate(Transfers, "DATE_TO");
        t.DateFrom = AutoGenDate(Transfers, "DATE_FROM");
        t.IsReplace = Transfers.FieldByName(QStringLiteral("ISREPLACE"))->Value().toInt64() == 1;
        d.SetTransfer(t);
    }
    // The dialog comes back until it is cancelled or the transfer is saved.
    while (ExecTransfer(d)) {
        try {
            OpenData(0, SaveInvAutoGenTransfer(DMDB(), d.Transfer()));
            return;
        } catch (const EInvAutoGenDuplicate &e) {
            CreateHintE(e.message(), QStringLiteral("Ошибка"));
        } catch (const Exception &e) {
            CreateHintE(e.message(), QStringLiteral("Не могу произвести изменение данных"));
        }
    }
}

void TInvoicesAutoGenForm::DeleteTransfer()
{
    if (!Transfers.Active()) {
        CreateHintW(QStringLiteral("Таблица дополнительных дат не открыта"));
        return;
    }
    if (Transfers.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица дополнительных дат пуста"));
        return;
    }
    if (GetConfirm(QStringLiteral("Вы хотите удалить дополнительную дату?")) != mrOk)
        return;
    try {
        DeleteInvAutoGenTransfer(DMDB(), AutoGenCurrent(Transfers));
        OpenData();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Не могу произвести удаление"));
    }
}

void RegisterInvoicesAutoGenWindows()
{
    RegisterKnownForm<TInvoicesAutoGenForm>();
    RegisterPolicy(QStringLiteral("REF:IN_INVOICES_AUTO_GEN"), QStringLiteral("Автогенерация приходных накладных"),
                   QStringLiteral("Настройки автоматической генерации приходных накладных"), true, false, 1);
    RegisterPolicy(QStringLiteral("REF:IN_INVOICES_AUTO_GEN:EDIT"), QStringLiteral("Автогенерация приходных накладных - редактирование"),
                   QStringLiteral("Редактирование в настройках автоматической генерации приходных накладных"), true, false, 1);
}
