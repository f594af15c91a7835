#include "DiscountBookForms.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "ComboeditClassHelper.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "Field.h"
#include "MemDataSet.h"
#include "RefCardForm.h"
#include "TreeViewHelper.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvConfirmUnit.h"
#include "zvCursorUnit.h"
#include "zvDBGridControl.h"
#include "zvFormSaver.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace {
const char *const OrderKey = "order";
}

TDiscountBookListForm::TDiscountBookListForm(QWidget *parent, const QString &Caption, const QString &EditKey)
    : QWidget(parent), FEditKey(EditKey)
{
    setWindowFlag(Qt::Window, true);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Caption);
    auto *saver = new TzvFormSaver(this);
    saver->setObjectName(QStringLiteral("FormSaver"));
    saver->CheckMDI = true;

    Root = new QVBoxLayout(this);
    Root->setContentsMargins(0, 0, 0, 0);
    TopPanel = new QWidget(this);
    TopPanel->setObjectName(QStringLiteral("PanelTop"));
    auto *tl = new QHBoxLayout(TopPanel);
    tl->setContentsMargins(2, 2, 2, 2);
    ToolBar = new QToolBar(TopPanel);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    tl->addWidget(ToolBar);
    Root->addWidget(TopPanel);
    LabelNeeds = new QLabel(this);
    LabelNeeds->setObjectName(QStringLiteral("LabelNeeds"));
    LabelNeeds->setWordWrap(true);
    LabelNeeds->setStyleSheet(QStringLiteral("QLabel { color: #a00000; padding: 2px 4px; }"));
    LabelNeeds->hide();
    Root->addWidget(LabelNeeds);

    FTable = std::make_unique<MemDataSet>();
    Table = FTable.get();
    DS = new ::DataSource(this, Table);
    DS->setObjectName(QStringLiteral("DS"));
    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    Grid->SetDataSource(DS);
    LabelStatus = new QLabel(this);
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
    tl->addStretch(1);
    tl->addWidget(LabelStatus);
    Table->AfterScroll = [this](DataSet &) { updateStatus(); };
}

TDiscountBookListForm::~TDiscountBookListForm()
{
    Grid->SetDataSource(nullptr);
    if (!EditOrder)
        return;
    try {
        GetAppIniFile()->WriteInteger(QString::fromLatin1(metaObject()->className()), QString::fromLatin1(OrderKey), EditOrder->currentIndex());
    } catch (const Exception &) {
        // the window goes all the same
    }
}

QAction *TDiscountBookListForm::addBookAction(const char *Name, const QString &Caption, const QKeySequence &Key, const QKeySequence &Key2)
{
    auto *a = new QAction(Caption, this);
    a->setObjectName(QString::fromLatin1(Name));
    QList<QKeySequence> keys{Key};
    if (!Key2.isEmpty())
        keys << Key2;
    a->setShortcuts(keys);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
    ToolBar->addAction(a);
    return a;
}

QComboBox *TDiscountBookListForm::addOrderBox(QBoxLayout *Into, const QString &Label, const QStringList &Items)
{
    Into->addWidget(new QLabel(Label, this));
    EditOrder = new QComboBox(this);
    EditOrder->setObjectName(QStringLiteral("EditOrder"));
    EditOrder->addItems(Items);
    Into->addWidget(EditOrder);
    return EditOrder;
}

void TDiscountBookListForm::finishCreation()
{
    if (EditOrder) {
        const int order = GetAppIniFile()->ReadInteger(QString::fromLatin1(metaObject()->className()), QString::fromLatin1(OrderKey), 0);
        const QSignalBlocker block(EditOrder);
        EditOrder->setCurrentIndex(order >= 0 && order < EditOrder->count() ? order : 0);
    }
    const bool edit = RefCheckPolicy(FEditKey);
    for (QAction *a : {ActionInsert, ActionEdit, ActionDelete})
        if (a)
            a->setEnabled(edit);
}

void TDiscountBookListForm::paintDisabled(const QString &FieldName, int FlagValue)
{
    TAppIniFile *ini = GetAppIniFile();
    Grid->SetShowColumnProperty(QStringLiteral("DISABLED"), QString(), ini->ColorDisabledCode(), ini->ColorDisabledCodeBG(), zvUnassigned);
    Grid->OnGetCellParams = [this, FieldName, FlagValue](QObject *, Field *field, CellFont &font, TColor &background, bool highlight) {
        if (highlight || !field || !Table->Active() || Table->IsEmpty())
            return;
        const Field *flag = Table->FindField(FieldName);
        if (flag && !flag->IsNull() && flag->AsInteger() == FlagValue)
            Grid->GetShowColumnProperty(QStringLiteral("DISABLED"), field, font, background);
    };
}

qint64 TDiscountBookListForm::CurrentID() const
{
    if (!Table->Active() || Table->IsEmpty())
        return 0;
    const Field *f = Table->FindField(QStringLiteral("ID"));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

void TDiscountBookListForm::refreshNeeds()
{
    QString text;
    try {
        if (NeedsText)
            text = NeedsText();
    } catch (const Exception &) {
        text.clear();
    }
    LabelNeeds->setText(text);
    LabelNeeds->setVisible(!text.isEmpty());
}

void TDiscountBookListForm::updateStatus()
{
    LabelStatus->setText(Table->Active() ? QString::number(Table->IsEmpty() ? 0 : Table->RecNo()) + QStringLiteral(" / ")
                                               + QString::number(Table->RecordCount())
                                         : QString());
}

void TDiscountBookListForm::connectBookActions(const std::function<void(qint64)> &Edit, const std::function<void()> &Delete)
{
    connect(ActionOpen, &QAction::triggered, this, [this] { Open(0); });
    connect(ActionInsert, &QAction::triggered, this, [Edit] { Edit(0); });
    connect(ActionEdit, &QAction::triggered, this, [this, Edit] { Edit(CurrentID()); });
    connect(ActionDelete, &QAction::triggered, this, Delete);
    Grid->OnDblClick = [this] {
        if (ActionEdit->isEnabled())
            ActionEdit->trigger();
    };
}

void TDiscountBookListForm::deleteCurrentRow(const QString &Question, const std::function<void(qint64)> &Delete, const QString &Done)
{
    const qint64 id = CurrentID();
    if (id == 0 || GetConfirm(Question) != 1)
        return;
    try {
        Delete(id);
        Table->Delete();
        updateStatus();
        if (!Done.isEmpty())
            CreateHintI(Done);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TDiscountBookListForm::reread(qint64 ID, const std::function<void()> &Read)
{
    if (ID == 0)
        ID = CurrentID();
    TWaitCursor wait;
    {
        ControlsDisabler off(Table);
        Read();
        if (!Table->Active())
            Table->Open();
        if (EditOrder && EditOrder->currentIndex() >= 0 && EditOrder->currentIndex() < OrderIndexes.size())
            Table->SetIndexFieldNames(OrderIndexes[EditOrder->currentIndex()]);
        if (ID == 0 || Table->IsEmpty() || !Table->Locate(QStringLiteral("ID"), Variant(ID)))
            Table->First();
    }
    refreshNeeds();
    updateStatus();
}

// ---- the storage tree ----

TStorageTreeLink::TStorageTreeLink(QWidget *Owner, TzvComboEdit *Edit, CheckTreeView *Tree, QToolButton *Restore, TTreeViewHelper *Helper)
    : QObject(Owner), FEdit(Edit), FTree(Tree), FRestore(Restore), FHelper(Helper)
{
    FHelper->GenerateList();
    connect(FHelper->Model(), &TCheckTreeModel::checkChanged, this, [this](TTreeNode *) {
        if (FSyncing)
            return;
        FSyncing = true;
        FHelper->SynchronizeTo(FEdit);
        FSyncing = false;
    });
    if (FRestore)
        connect(FRestore, &QToolButton::clicked, this, [this] {
            FHelper->RestoreCheckedList();
            FSyncing = true;
            FHelper->SynchronizeTo(FEdit);
            FSyncing = false;
            CreateHintI(QStringLiteral("Предыдущие настройки восстановлены"));
        });
}

void TStorageTreeLink::EditChanged()
{
    if (FSyncing)
        return;
    FSyncing = true;
    FHelper->SynchronizeFrom(FEdit);
    FSyncing = false;
}

QList<qint64> TStorageTreeLink::Checked() const { return FHelper->GetCheckedIDsArr(); }

int TStorageTreeLink::AllCount() const { return int(FHelper->GetIDsArr(nullptr, false, false).size()); }

void TStorageTreeLink::SetEnabled(bool Enabled)
{
    FTree->setEnabled(Enabled);
    if (FRestore)
        FRestore->setEnabled(Enabled);
}

void TStorageTreeLink::SaveChecked() { FHelper->SaveCheckedList(); }

// ---- editor parts ----

TzvComboEdit *AddBookRef(QWidget *Owner, QFormLayout *Form, const char *Name, const QString &Caption, const TzvRefElementClass &Class,
                         const QString &Filter, TNotifyEvent OnSetID)
{
    auto *e = new TzvComboEdit(Owner);
    e->setObjectName(QString::fromLatin1(Name));
    BindComboEditToElement(e, Class, Filter, std::move(OnSetID));
    if (Filter == QLatin1String("FilterIsStorage"))
        e->setToolTip(QStringLiteral("Контрагентов можно выбирать из списка!"));
    Form->addRow(Caption, e);
    return e;
}

DateEdit *AddBookDate(QWidget *Owner, QFormLayout *Form, const char *Name, const QString &Caption)
{
    auto *d = new DateEdit(Owner);
    d->setObjectName(QString::fromLatin1(Name));
    d->setSpecialValueText(QStringLiteral(" ")); // the first date (0) is "no date"
    d->SetDate(0);
    if (Form)
        Form->addRow(Caption, d);
    return d;
}

QDoubleSpinBox *AddBookNumber(QWidget *Owner, QFormLayout *Form, const char *Name, const QString &Caption, int Decimals)
{
    auto *e = new QDoubleSpinBox(Owner);
    e->setObjectName(QString::fromLatin1(Name));
    e->setDecimals(Decimals);
    e->setRange(-1e12, 1e12);
    if (Form)
        Form->addRow(Caption, e);
    return e;
}

CheckTreeView *AddStorageTree(QWidget *Owner, QBoxLayout *Into, const QString &Caption, QToolButton **Restore)
{
    auto *box = new QGroupBox(Caption, Owner);
    auto *l = new QVBoxLayout(box);
    *Restore = new QToolButton(box);
    (*Restore)->setObjectName(QStringLiteral("BtnRestoreStorages"));
    (*Restore)->setText(QStringLiteral("Восстановить последний список складов"));
    (*Restore)->setToolTip(QStringLiteral("Восстановить последний список складов"));
    l->addWidget(*Restore, 0, Qt::AlignLeft);
    auto *tree = new CheckTreeView(box);
    tree->setObjectName(QStringLiteral("ListStorages"));
    tree->SetColumns({QStringLiteral("Наименование"), QStringLiteral("Код"), QStringLiteral("ID")});
    l->addWidget(tree, 1);
    Into->addWidget(box, 1);
    return tree;
}

std::pair<QPushButton *, QPushButton *> AddBookButtons(QDialog *Owner, QBoxLayout *Into)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *ok = new QPushButton(QStringLiteral("Принять"), Owner);
    ok->setObjectName(QStringLiteral("BtnOk"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), Owner);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    QObject::connect(cancel, &QPushButton::clicked, Owner, &QDialog::reject);
    row->addWidget(ok);
    row->addWidget(cancel);
    Into->addLayout(row);
    return {ok, cancel};
}

qint64 BookRefID(TzvComboEdit *Edit) { return BoundID(Edit); }

void SetBookRefID(TzvComboEdit *Edit, qint64 ID) { SetBoundID(Edit, ID); }
