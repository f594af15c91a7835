#include "MultiPriceUIUnit.h"

#include "AppIniFile.h"
#include "DM.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "GridColumnHelpers.h"
#include "CheckBranchesUnit.h"
#include "CheckTreeView.h"
#include "TreeViewHelperRef.h"
#include "GetVal1Form.h"
#include "KnownForms.h"
#include "MultiPriceOrderTotalUnit.h"
#include "PricesHeadersForm.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QActionGroup>
#include <QToolBar>
#include <QVBoxLayout>
#include <QHBoxLayout>

namespace {

QPointer<TMultiPriceUIForm> &current()
{
    static QPointer<TMultiPriceUIForm> form;
    return form;
}

const QString kSection = QStringLiteral("TMultiPriceUIForm");

struct GridColumn { const char *field; const char *caption; int width; };
const GridColumn kColumns[] = {
    {"NAME", "Наименование", 280},
    {"NAME_PRODUCER", "Производитель", 140},
    {"NAME_ORG", "Поставщик", 130},
    {"PRICE", "Цена", 70},
    {"PRICE_DISCOUNT", "Цена со скидкой", 80},
    {"PERCENT_PLUS", "% к первой", 60},
    {"PRICE_CURRENT", "Наша цена", 70},
    {"SHELF_LIFE", "Срок годности", 80},
    {"SUMM", "Сумма", 80},
};

QString money(Currency c) { return QString::number(double(c.raw()) / Currency::Scale, 'f', 2); }

} // namespace

TMultiPriceUIForm *MultiPriceUIForm() { return current().data(); }

TMultiPriceUIForm::TMultiPriceUIForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MultiPriceUIForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Сводный прайс-лист"));
    current() = this;
    FModel = std::make_unique<TMultiPrice>(::DM()->GetDB(), ::DM()->CurrentUserID());
    const auto ini = GetAppIniFile();
    FModel->Settings.DefaultSort = ini->ReadInteger(kSection, QStringLiteral("DefaultSort"), 1);
    FModel->Settings.MaxPercent = ini->ReadInteger(kSection, QStringLiteral("MaxPercent"), 0);
    FModel->SetBranchesList(ini->ReadString(kSection, QStringLiteral("brancheslist"), QStringLiteral("0")));
    StyleChoicePreq = ini->ReadInteger(kSection, QStringLiteral("stylechoicepreq"), 1);
    FModel->DebugSQLName = kSection;
    FPreqWidth = std::max(10, ini->ReadInteger(kSection, QStringLiteral("PREQWIDTH"), 50));
    FModel->FilterOnServer = ini->ReadBool(kSection, QStringLiteral("downfirst1"), false);
    FModel->PreqReady = DM()->Ini()->ReadBool(QStringLiteral("RTL"), QStringLiteral("PreqReady"), true);
    FModel->AddToEditablePreq = ini->ReadBool(QStringLiteral("RTL"), QStringLiteral("AddToEditablePreq"), true);
    FModel->RequestToSendAfterPreq = ini->ReadBool(QStringLiteral("RTL"), QStringLiteral("RequestToSendAfterPreq"), false);

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    ActionCreateNew = bar->addAction(QStringLiteral("Новая"), this, [this] {
        FModel->CreateNew();
        Rebind();
    });
    ActionCreateNew->setObjectName(QStringLiteral("ActionCreateNew"));
    ActionOpen = bar->addAction(QStringLiteral("Продолжить"), this, [this] { OpenMultiPrice(true, false); });
    ActionOpen->setObjectName(QStringLiteral("ActionOpen"));
    ActionShowSummary = bar->addAction(QStringLiteral("Суммы"), this, [this] { ShowSummary(); });
    ActionShowSummary->setObjectName(QStringLiteral("ActionShowSummary"));
    ActionShowSummary->setShortcut(QKeySequence(Qt::Key_F5));
    ActionMakePreqs = bar->addAction(QStringLiteral("Оформить"), this, [this] { MakePreqs(); });
    ActionMakePreqs->setObjectName(QStringLiteral("ActionMakePreqs"));
    ActionMakePreqs->setToolTip(QStringLiteral("Оформить заявки"));
    ActionMakePreqs->setEnabled(UserProgram()->CheckPolicy(QStringLiteral("REPORTS:PREQLIST"))
                                && UserProgram()->CheckPolicy(QStringLiteral("PRICESIN:MULTIPRICE:Генерация заявок")));
    ActionBranches = bar->addAction(QStringLiteral("Филиалы"), this, [this] { EditBranches(); });
    ActionBranches->setObjectName(QStringLiteral("ActionBranches"));
    ActionBranches->setToolTip(QStringLiteral("Список наших филиалов"));
    ActionFilterPreq = bar->addAction(QStringLiteral("Заказанные"), this, [this](bool on) {
        FModel->FFilterPreq = on;
        FModel->ApplyClientFilter();
    });
    ActionFilterPreq->setObjectName(QStringLiteral("ActionFilterPreq"));
    ActionFilterPreq->setCheckable(true);
    ActionFilterPreq->setToolTip(QStringLiteral("Показать только заказанные строки"));
    ActionDiscount = bar->addAction(QStringLiteral("Скидки"), this, [] {
        if (QWidget *w = CreateKnownForm(QStringLiteral("TPricesHeadersForm")))
            w->show();
    });
    ActionDiscount->setObjectName(QStringLiteral("ActionDiscount"));
    ActionDiscount->setEnabled(UserProgram()->CheckPolicy(QStringLiteral("PRICESIN:MULTIPRICE:Скидки")));
    ActionShowPreqs = bar->addAction(QStringLiteral("Заявки"));
    ActionShowPreqs->setObjectName(QStringLiteral("ActionShowPreqs"));
    ActionShowPreqs->setVisible(!FindKnownForm(QStringLiteral("Tp2RefPReqsForm")).isEmpty());
    ActionDispatchMail = bar->addAction(QStringLiteral("Отправить"));
    ActionDispatchMail->setObjectName(QStringLiteral("ActionDispatchMail"));
    ActionDispatchMail->setVisible(false);
    ActionDispatchMail->setEnabled(false);
    EditSubText = new QLineEdit(bar);
    EditSubText->setObjectName(QStringLiteral("EditSubText"));
    EditSubText->setMaxLength(200);
    EditSubText->setPlaceholderText(QStringLiteral("Поиск по наименованию"));
    SearchTimer = new QTimer(this);
    SearchTimer->setObjectName(QStringLiteral("SearchTimer"));
    SearchTimer->setSingleShot(true);
    SearchTimer->setInterval(1000);
    connect(SearchTimer, &QTimer::timeout, this, [this] { ApplyNameFilter(); });
    connect(EditSubText, &QLineEdit::textEdited, SearchTimer, qOverload<>(&QTimer::start));
    connect(EditSubText, &QLineEdit::returnPressed, this, [this] {
        SearchTimer->stop();
        ApplyNameFilter();
        GridMain3->setFocus();
    });
    bar->addWidget(EditSubText);
    auto *modes = new QActionGroup(this);
    btnFilter1 = bar->addAction(QStringLiteral("На сервере"));
    btnFilter1->setObjectName(QStringLiteral("btnFilter1"));
    btnFilter1->setToolTip(QStringLiteral("Фильтр по наименованию при сборе списка"));
    btnFilter2 = bar->addAction(QStringLiteral("В списке"));
    btnFilter2->setObjectName(QStringLiteral("btnFilter2"));
    btnFilter2->setToolTip(QStringLiteral("Фильтр по наименованию или форме в собранном списке"));
    for (QAction *a : {btnFilter1, btnFilter2}) {
        a->setCheckable(true);
        modes->addAction(a);
    }
    (FModel->FilterOnServer ? btnFilter1 : btnFilter2)->setChecked(true);
    connect(btnFilter1, &QAction::toggled, this, [this](bool on) { FModel->FilterOnServer = on; });
    ActionFilterMNN = bar->addAction(QStringLiteral("МНН"));
    ActionFilterMNN->setObjectName(QStringLiteral("ActionFilterMNN"));
    ActionFilterMNN->setCheckable(true);
    ActionFilterMNN->setShortcut(QKeySequence(Qt::Key_F6));
    ActionFilterMNN->setText(QStringLiteral("Фильтр по МНН"));
    ActionFilterMNN->setToolTip(QStringLiteral("Фильтровать только позиции с этим МНН (по нашему справочнику  товаров, либо по реестру цен)"));
    connect(ActionFilterMNN, &QAction::triggered, this, [this](bool on) {
        if (!FModel->SetFilterMNN(on)) {
            const QSignalBlocker block(ActionFilterMNN);
            ActionFilterMNN->setChecked(false);
        }
    });
    layout->addWidget(bar);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    TabData = new QWidget(PageControl);
    TabData->setObjectName(QStringLiteral("TabData"));
    auto *dataLayout = new QVBoxLayout(TabData);
    GridMain3 = new TzvDBGrid(TabData);
    GridMain3->setObjectName(QStringLiteral("GridMain3"));
    GridMain3->SetReadOnly(true);
    FDS = new DataSource(this);
    GridMain3->SetDataSource(FDS);
    GridMain3->OnKeyDown = [this](int &Key, Qt::KeyboardModifiers) { GridKey(Key); };
    dataLayout->addWidget(GridMain3, 1);
    LabSumma = new QLabel(QStringLiteral("Итого:"), TabData);
    LabSumma->setObjectName(QStringLiteral("LabSumma"));
    LabMNN = new QLabel(TabData);
    LabMNN->setObjectName(QStringLiteral("LabMNN"));
    LabMNN->setToolTip(QStringLiteral("МНН в нашем справочнике / МНН в реестре цен"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(LabSumma);
    bottom->addStretch(1);
    bottom->addWidget(LabMNN);
    dataLayout->addLayout(bottom);
    FModel->MainDS.AfterScroll = [this](DataSet &ds) {
        LabMNN->setText(ds.Active() && !ds.IsEmpty() ? TMultiPrice::MNNLabel(ds) : QString());
    };
    TabSettings = new QWidget(PageControl);
    TabSettings->setObjectName(QStringLiteral("TabSettings"));
    TabSettings->setEnabled(UserProgram()->CheckPolicy(QStringLiteral("PRICESIN:MULTIPRICE:Настройки")));
    auto *settings = new QFormLayout(TabSettings);
    EditDefaultSort = new QComboBox(TabSettings);
    EditDefaultSort->setObjectName(QStringLiteral("EditDefaultSort"));
    EditDefaultSort->addItems({QStringLiteral("Наименование, производитель, цена"), QStringLiteral("Наименование, цена"),
                               QStringLiteral("Наименование, цена со скидкой"),
                               QStringLiteral("Товарная группа, наименование, цена со ск.")});
    EditDefaultSort->setCurrentIndex(std::clamp(FModel->Settings.DefaultSort, 0, 3));
    settings->addRow(QStringLiteral("Сортировка по умолчанию:"), EditDefaultSort);
    EditMaxPercent = new QSpinBox(TabSettings);
    EditMaxPercent->setObjectName(QStringLiteral("EditMaxPercent"));
    EditMaxPercent->setRange(0, 100000);
    EditMaxPercent->setValue(int(FModel->Settings.MaxPercent));
    settings->addRow(QStringLiteral("отфильтровать строки с отклонением от лучшей цены не выше указанного процента"), EditMaxPercent);
    CheckStyleChoicePREQ = new QComboBox(TabSettings);
    CheckStyleChoicePREQ->setObjectName(QStringLiteral("CheckStyleChoicePREQ"));
    CheckStyleChoicePREQ->addItems({QStringLiteral("Выбор по клавише Enter"),
                                    QStringLiteral("Выбор по цифре, если находимся в колонке \"заказ\"")});
    CheckStyleChoicePREQ->setCurrentIndex(std::clamp(StyleChoicePreq, 0, 1));
    settings->addRow(QStringLiteral("Ввод заказа:"), CheckStyleChoicePREQ);
    // The sort collects at once; the percent bound and the entry style when the tab is left.
    connect(EditDefaultSort, &QComboBox::currentIndexChanged, this, [this](int i) {
        FModel->Settings.DefaultSort = i;
        ReOpenMultiPrice();
    });
    connect(EditMaxPercent, &QSpinBox::valueChanged, this, [this](int v) {
        FModel->Settings.MaxPercent = v;
        FCheckedChanged = true;
    });
    connect(CheckStyleChoicePREQ, &QComboBox::currentIndexChanged, this, [this](int i) {
        StyleChoicePreq = i;
        FCheckedChanged = true;
    });
    TabOrgs = new QWidget(PageControl);
    TabOrgs->setObjectName(QStringLiteral("TabOrgs"));
    auto *orgsLayout = new QVBoxLayout(TabOrgs);
    TreeOrg = new CheckTreeView(TabOrgs);
    TreeOrg->setObjectName(QStringLiteral("TreeOrg"));
    orgsLayout->addWidget(TreeOrg, 1);
    ActionRefreshOrgs = new QAction(QStringLiteral("Обновить список"), TreeOrg);
    ActionRefreshOrgs->setObjectName(QStringLiteral("ActionRefreshOrgs"));
    ActionRefreshOrgs->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    ActionRefreshOrgs->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(ActionRefreshOrgs, &QAction::triggered, this, [this] {
        try {
            TreeOrgHelper->GenerateList();
            CreateHintI(QStringLiteral("Список обновлен"));
        } catch (const Exception &e) {
            CreateHintE(e.message());
        }
    });
    TreeOrg->addAction(ActionRefreshOrgs);
    try {
        TreeOrgHelper = new TTreeViewHelperPricesHeaders(TreeOrg);
        TreeOrgHelper->GenerateList();
        TreeOrgHelper->RestoreCheckedList();
        FModel->Settings.CheckedHeaders = CheckedHeaders();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии сводного прайс-листа"));
    }
    PageControl->addTab(TabData, QStringLiteral("Данные"));
    PageControl->addTab(TabOrgs, QStringLiteral("Прайс-листы"));
    PageControl->addTab(TabSettings, QStringLiteral("Настройки"));
    // Leaving a page that chooses what is collected collects again when something changed.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int i) {
        QWidget *left = PageControl->widget(FLastPage);
        FLastPage = i;
        if (left == TabOrgs) {
            const std::vector<qint64> checked = CheckedHeaders();
            if (checked != FModel->Settings.CheckedHeaders) {
                FModel->Settings.CheckedHeaders = checked;
                FCheckedChanged = true;
            }
        }
        if ((left == TabOrgs || left == TabSettings) && FCheckedChanged) {
            FCheckedChanged = false;
            ReOpenMultiPrice();
        }
    });
    layout->addWidget(PageControl, 1);
    resize(1100, 600);
}

TMultiPriceUIForm::~TMultiPriceUIForm()
{
    FModel->MainDS.AfterScroll = nullptr;
    FDS->SetDataSet(nullptr);
    try {
        const auto ini = GetAppIniFile();
        ini->WriteInteger(kSection, QStringLiteral("DefaultSort"), FModel->Settings.DefaultSort);
        QStringList branches;
        for (qint64 b : FModel->BranchesList)
            branches << QString::number(b);
        ini->WriteString(kSection, QStringLiteral("brancheslist"), branches.join(QLatin1Char(',')));
        ini->WriteInteger(kSection, QStringLiteral("stylechoicepreq"), StyleChoicePreq);
        ini->WriteInteger(kSection, QStringLiteral("MaxPercent"), int(FModel->Settings.MaxPercent));
        if (TreeOrgHelper)
            TreeOrgHelper->SaveCheckedList();
        for (int i = 0; i < GridMain3->Columns().Count(); ++i)
            if (GridMain3->Columns()[i]->FieldName().startsWith(QStringLiteral("PREQ_FLD"))) {
                ini->WriteInteger(kSection, QStringLiteral("PREQWIDTH"), GridMain3->Columns()[i]->Width());
                break;
            }
        ini->WriteBool(kSection, QStringLiteral("downfirst1"), FModel->FilterOnServer);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    if (current() == this)
        current() = nullptr;
}

std::vector<qint64> TMultiPriceUIForm::CheckedHeaders() const
{
    if (!TreeOrgHelper || TreeOrgHelper->CheckedAll())
        return {};
    const TInt64DynArray ids = TreeOrgHelper->GetIDsArr(nullptr, false, true);
    return std::vector<qint64>(ids.begin(), ids.end());
}

void TMultiPriceUIForm::SetHeaderChecked(qint64 id, bool on)
{
    if (TreeOrgHelper)
        TreeOrgHelper->SetChecked(id, on ? csCheckedNormal : csUncheckedNormal);
}

void TMultiPriceUIForm::Rebind()
{
    FDS->SetDataSet(nullptr);
    GridMain3->Columns().Clear();
    int pos = 0;
    for (qint64 b : FModel->BranchesList) {
        QString caption = QStringLiteral("Заказ");
        if (b != 0)
            caption += QLatin1Char(' ') + DM()->QueryValue(QStringLiteral("select smallname from orgs where id = :id"), {b}).toString();
        AddGridColumn(GridMain3, TMultiPrice::GetPreqFieldName(b), caption, FPreqWidth, pos++);
    }
    for (const GridColumn &c : kColumns)
        AddGridColumn(GridMain3, QString::fromLatin1(c.field), QString::fromUtf8(c.caption), c.width, pos++);
    if (FModel->MainDS.Active())
        FDS->SetDataSet(&FModel->MainDS);
    SetSumLblCaption();
}

void TMultiPriceUIForm::ApplyNameFilter()
{
    FDS->SetDataSet(nullptr);
    try {
        FModel->ApplyNameFilter(EditSubText->text());
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    Rebind();
}

void TMultiPriceUIForm::OpenMultiPrice(bool CheckPrevious, bool Confirm)
{
    FDS->SetDataSet(nullptr);
    {
        const QSignalBlocker block(ActionFilterMNN);
        ActionFilterMNN->setChecked(false);
    }
    OldPREQField.clear();
    try {
        FModel->OpenMultiPrice(CheckPrevious, Confirm);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    Rebind();
}

void TMultiPriceUIForm::SetSumLblCaption()
{
    LabSumma->setText(QStringLiteral("Итого: ") + money(FModel->OrderBufferTotal(-1)));
}

void TMultiPriceUIForm::SetCurrentOrder(int qty, qint64 idBranch)
{
    if (!FModel->MainDS.Active() || FModel->MainDS.IsEmpty())
        return;
    const qint64 id = FModel->MainDS.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    try {
        FModel->AddPReqToCDS(false, id, qty, idBranch);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    FModel->MainDS.Locate(QStringLiteral("ID"), Variant(id));
    SetSumLblCaption();
}

bool TMultiPriceUIForm::RunTotalsDialog()
{
    TMultiPriceOrderTotalForm dialog(FModel.get(), this);
    try {
        dialog.CalcTotals();
    } catch (const Exception &e) {
        CreateHintE(e.message());
        return false;
    }
    const bool ok = dialog.exec() == QDialog::Accepted;
    // Whatever the answer, the ticks, ready marks and comments are kept.
    FModel->SummCDS = dialog.Model().Totals();
    SetSumLblCaption();
    return ok;
}

std::vector<TPreqTotal> TMultiPriceUIForm::ShowSummary()
{
    RunTotalsDialog();
    return FModel->SummCDS;
}

int TMultiPriceUIForm::MakePreqs()
{
    if (!ActionMakePreqs->isEnabled() || !RunTotalsDialog())
        return 0;
    int n = 0;
    setEnabled(false);
    try {
        n = FModel->MakePreqs(FModel->SummCDS, dt::Now());
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    setEnabled(true);
    Rebind();
    if (FModel->SendAfterPreqs && ActionDispatchMail->isEnabled())
        ActionDispatchMail->trigger();
    return n;
}

void TMultiPriceUIForm::GridKey(int &Key)
{
    if (!FModel->MainDS.Active() || FModel->MainDS.IsEmpty())
        return;
    Field *f = GridMain3->SelectedField();
    const QString name = f ? f->FieldName() : QString();
    const bool orderColumn = name.startsWith(QStringLiteral("PREQ_FLD"));
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        Key = 0;
        if (orderColumn)
            OldPREQField = name;
        if (!OldPREQField.isEmpty() && FModel->cdsMultiPricePreq.FindField(OldPREQField)) {
            const int q = FModel->OrderQuantity(FModel->MainDS.FieldByName(QStringLiteral("ID"))->AsLargeInt(),
                                                TMultiPrice::GetID_BranchFromFieldName(OldPREQField));
            EditPreq(q > 0 ? QString::number(q) : QString(), true);
        } else {
            EditPreq(QString(), false);
        }
    } else if (Key >= Qt::Key_0 && Key <= Qt::Key_9 && StyleChoicePreq == 1 && orderColumn) {
        const QString digit = QString(QChar(Key));
        Key = 0;
        OldPREQField = name;
        EditPreq(digit, false);
    } else if (Key == Qt::Key_Delete) {
        Key = 0;
        SetCurrentOrder(0, orderColumn ? TMultiPrice::GetID_BranchFromFieldName(name) : 0);
    }
}

void TMultiPriceUIForm::EditPreq(const QString &Key, bool ReplaceTxt)
{
    MemDataSet &ds = FModel->MainDS;
    if (!ds.Active() || ds.IsEmpty())
        return;
    if (OldPREQField.isEmpty() || !ds.FindField(OldPREQField)) {
        OldPREQField.clear();
        for (qint64 b : FModel->BranchesList)
            if (ds.FindField(TMultiPrice::GetPreqFieldName(b))) {
                OldPREQField = TMultiPrice::GetPreqFieldName(b);
                break;
            }
        if (OldPREQField.isEmpty())
            return;
    }
    for (int i = 0; i < GridMain3->Columns().Count(); ++i)
        if (GridMain3->Columns()[i]->FieldName() == OldPREQField)
            GridMain3->SetSelectedIndex(i);
    TGetVal1Form box(this);
    box.SetCoord(GridMain3->viewport(), GridMain3->SelectedCoord(), true, true);
    box.SetValue(Key.toInt());
    box.seltext = ReplaceTxt;
    if (box.exec() != QDialog::Accepted)
        return;
    SetCurrentOrder(int(box.Value()), TMultiPrice::GetID_BranchFromFieldName(OldPREQField));
    if (box.LastKey == VK_DOWN)
        ds.Next();
    else if (box.LastKey == VK_UP)
        ds.Prior();
    GridMain3->viewport()->update();
}

bool TMultiPriceUIForm::EditBranches()
{
    std::vector<qint64> list = FModel->BranchesList;
    if (!EditBranchesList(list, this))
        return false;
    FModel->BranchesList = list;
    OpenMultiPrice(true, false);
    return true;
}

TMultiPriceUIForm *ShowMultiPrice()
{
    if (TMultiPriceUIForm *f = MultiPriceUIForm()) {
        f->show();
        f->raise();
        return f;
    }
    QWidget *w = CreateFormWithWaitCursor([](QWidget *owner) { return new TMultiPriceUIForm(owner); }, nullptr, false);
    auto *form = qobject_cast<TMultiPriceUIForm *>(w);
    if (!form)
        return nullptr;
    AdjustFormStyleToInterface(form);
    form->show();
    form->OpenMultiPrice(true, true);
    return form;
}
