/*
 * Lays out the invoice generation dialog and keeps its fields enabled to match the chosen shipment
 * variant. The constructor creates the widgets, binds each combo edit to a reference element and
 * lets the two radio buttons and the outgoing reason trigger CheckControls. The caller fills the
 * storage list with AddStorage, then reads the ticks through CheckedStorages and the rest through
 * the element accessors and the public widgets. Accepting the dialog only closes it with a result;
 * no value is stored or tested here.
 */
#include "GetParamsToGenInvoicesFromPreqUnit.h"

#include "ComboeditClassHelper.h"
#include "DM.h"
#include "RefLookups.h"
#include "p2RefElementDocReasonsUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvRefElementUnit.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TGetParamsForGenInvoicesFromPreqForm::TGetParamsForGenInvoicesFromPreqForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GetParamsForGenInvoicesFromPreqForm"));
    setWindowTitle(QStringLiteral("Укажите параметры генерации накладных:"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Выберите склады:"), this));
    ListStorages = new QListWidget(this);
    ListStorages->setObjectName(QStringLiteral("ListStorages"));
    layout->addWidget(ListStorages);
    auto *grid = new QGridLayout;
    int row = 0;
    // Adds one captioned combo edit on the next grid row. The row counter is captured by
    // reference, so fields, radio buttons and the percent row share one numbering. The label is
    // handed back only where CheckControls must disable it together with its field.
    auto field = [&](const char *name, const QString &caption, QLabel **label) {
        auto *l = new QLabel(caption, this);
        auto *e = new TzvComboEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        grid->addWidget(l, row, 0);
        grid->addWidget(e, row, 1);
        ++row;
        if (label)
            *label = l;
        return e;
    };
    EditOrg = field("EditOrg", QStringLiteral("- покупатель"), nullptr);
    EditConsignee = field("EditConsignee", QStringLiteral("- грузополучатель"), nullptr);
    EditReason = field("EditReason", QStringLiteral("- основание"), nullptr);
    RadioBVar1 = new QRadioButton(QStringLiteral("Прямая отгрузка со сладов "), this);
    RadioBVar1->setObjectName(QStringLiteral("RadioBVar1"));
    RadioBVar2 = new QRadioButton(QStringLiteral("Предварительная аккумуляция товаров на складе: "), this);
    RadioBVar2->setObjectName(QStringLiteral("RadioBVar2"));
    // Checked before the signals are connected; the call at the end of the constructor brings the
    // fields in line with it.
    RadioBVar1->setChecked(true);
    grid->addWidget(RadioBVar1, row++, 0, 1, 2);
    grid->addWidget(RadioBVar2, row++, 0, 1, 2);
    EditPrimaryStorage = field("EditPrimaryStorage", QStringLiteral("- cбор на складе"), &LabPrimaryStorage);
    EditReasonOut = field("EditReasonOut", QStringLiteral("- oснование\nдля расхода"), &LabReasonOut);
    EditREasonIn = field("EditREasonIn", QStringLiteral("- oснование \nдля прихода"), &LabReasonIn);
    EditSupplier = field("EditSupplier", QStringLiteral("- поставщик \nв приходе"), &LabSupplier);
    LabPercent = new QLabel(QStringLiteral("- надбавка/скидка\nв расходе"), this);
    EditPercent = new QDoubleSpinBox(this);
    EditPercent->setObjectName(QStringLiteral("EditPercent"));
    // The decimals come before the range because the spin box rounds its limits to the current
    // number of decimals.
    EditPercent->setDecimals(2);
    EditPercent->setRange(-100, 100000);
    // The spin box shows this text instead of the number when the value equals the minimum, here
    // -100. It is a space because an empty text would switch the feature off.
    EditPercent->setSpecialValueText(QStringLiteral(" "));
    grid->addWidget(LabPercent, row, 0);
    grid->addWidget(EditPercent, row++, 1);
    layout->addLayout(grid);
    CheckCloseInvoices = new QCheckBox(QStringLiteral("Закрыть промежуточные накладные после генерации"), this);
    CheckCloseInvoices->setObjectName(QStringLiteral("CheckCloseInvoices"));
    CheckCloseInvoices->setChecked(true);
    CheckIncludeMarks = new QCheckBox(QStringLiteral("Включить марки в накладную"), this);
    CheckIncludeMarks->setObjectName(QStringLiteral("CheckIncludeMarks"));
    CheckIncludeMarks->setToolTip(QStringLiteral("Если предполагается переброс на другой склад, \r\nи все марки склад-получатель "
                                                 "сканирует в приход, \r\nто эта опция не требуется."));
    layout->addWidget(CheckCloseInvoices);
    layout->addWidget(CheckIncludeMarks);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    Button1 = new QPushButton(QStringLiteral("Принять"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    FOrg = BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsOutOrgs"));
    FConsignee = BindComboEditToElement(EditConsignee, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsConsign"));
    FReason = BindComboEditToElement(EditReason, RefElementClass<tp2RefElementDocReasons>(), QStringLiteral("FilterIsOutDocReason"));
    FPrimary = BindComboEditToElement(EditPrimaryStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
    // The outgoing reason is the one element with a change callback, as its value decides whether
    // the incoming side is enabled.
    FReasonOut = BindComboEditToElement(EditReasonOut, RefElementClass<tp2RefElementDocReasons>(), QStringLiteral("FilterIsOutDocReason"),
                                        [this](QObject *) { CheckControls(); });
    FReasonIn = BindComboEditToElement(EditREasonIn, RefElementClass<tp2RefElementDocReasons>(), QStringLiteral("FilterIsInDocReason"));
    FSupplier = BindComboEditToElement(EditSupplier, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsSupplier"));
    // One switch toggles both buttons and so runs CheckControls twice; it derives everything from
    // the current state, so the repeat does no harm.
    connect(RadioBVar1, &QRadioButton::toggled, this, [this] { CheckControls(); });
    connect(RadioBVar2, &QRadioButton::toggled, this, [this] { CheckControls(); });
    CheckControls();
}

void TGetParamsForGenInvoicesFromPreqForm::AddStorage(qint64 id, const QString &name, bool checked)
{
    // Passing the list as parent appends the item and gives the list its ownership.
    auto *item = new QListWidgetItem(name, ListStorages);
    item->setData(Qt::UserRole, QVariant::fromValue(id));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

QList<qint64> TGetParamsForGenInvoicesFromPreqForm::CheckedStorages() const
{
    // Keeps the order in which the storages were added; the result is empty when nothing is
    // ticked.
    QList<qint64> r;
    for (int i = 0; i < ListStorages->count(); ++i)
        if (ListStorages->item(i)->checkState() == Qt::Checked)
            r << ListStorages->item(i)->data(Qt::UserRole).toLongLong();
    return r;
}

void TGetParamsForGenInvoicesFromPreqForm::CheckControls()
{
    // Everything follows from RadioBVar2 and the outgoing reason. Disabled fields keep their
    // values, so a reader has to look at the variant before using them.
    const bool v2 = RadioBVar2->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(EditPrimaryStorage), static_cast<QWidget *>(LabPrimaryStorage),
                       static_cast<QWidget *>(EditReasonOut), static_cast<QWidget *>(LabReasonOut),
                       static_cast<QWidget *>(CheckCloseInvoices)})
        w->setEnabled(v2);
    const qint64 reasonOut = FReasonOut ? FReasonOut->IDInt() : 0;
    // The tests run left to right, so the reasons lookup is reached only with a chosen reason and
    // an existing data module. For example, the second variant with a return as the reason enables
    // the gathering storage but leaves the incoming reason, supplier and percent disabled.
    const bool incoming = v2 && reasonOut != 0 && DM() && !DM()->RefLookups().Reasons.IsReturnOrTransfer(reasonOut);
    for (QWidget *w : {static_cast<QWidget *>(EditREasonIn), static_cast<QWidget *>(LabReasonIn),
                       static_cast<QWidget *>(EditSupplier), static_cast<QWidget *>(LabSupplier),
                       static_cast<QWidget *>(EditPercent), static_cast<QWidget *>(LabPercent)})
        w->setEnabled(incoming);
}

void TGetParamsForGenInvoicesFromPreqForm::showEvent(QShowEvent *e)
{
    // The caller can change the radio buttons and elements between construction and display, so
    // the state is derived again before the form appears.
    CheckControls();
    QDialog::showEvent(e);
}
