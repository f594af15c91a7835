/*
 * Edits a fixed markup or discount rule: what it applies to on the left, its conditions and its
 * action on the right. SetRule fills the fields from a record and Rule reads them back, while the
 * groups ticked in the tree are fetched separately through CheckedGroups. The storage and group
 * fields are linked with check trees, so a change on one side is passed to the other, and
 * FGroupSync stops the group pair from answering its own updates. The accept button checks the
 * rule together with the number of ticked storages before closing. The storage ticks are saved
 * when the form is destroyed.
 */
#include "EditFixedDiscountsUnit.h"

#include "CheckTreeView.h"
#include "DateEdit.h"
#include "DiscountBookForms.h"
#include "ScannerReceiver.h"
#include "TreeViewHelperRef.h"
#include "p2RefElementDocReasonsUnit.h"
#include "p2RefElementGoodsGroupsUnit.h"
#include "p2RefElementGoodsUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvShowHintUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Makes an hours-and-minutes field tied to a check box that says whether the time counts. The box
// must already exist, because the handler keeps a pointer to it.
QTimeEdit *discountTime(QWidget *owner, const char *name, QCheckBox *box)
{
    auto *t = new QTimeEdit(owner);
    t->setObjectName(QString::fromLatin1(name));
    t->setDisplayFormat(QStringLiteral("hh:mm"));
    t->setTime(QTime(0, 0));
    // A time set to something other than 00:00 ticks its box.
    QObject::connect(t, &QTimeEdit::timeChanged, box, [box](const QTime &v) {
        // Works in one direction only: going back to 00:00 leaves the tick alone, so midnight can
        // still be a chosen time.
        if (v != QTime(0, 0))
            box->setChecked(true);
    });
    return t;
}

QCheckBox *discountCheck(QWidget *owner, const char *name, const QString &caption)
{
    auto *c = new QCheckBox(caption, owner);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// Gives the time as a fraction of a day, without seconds: 06:30 is 6 * 3600 + 30 * 60 = 23400
// seconds, and 23400 / 86400 is about 0.2708.
DateTime timeOf(const QTimeEdit *t) { return (t->time().hour() * 3600 + t->time().minute() * 60) / 86400.0; }
// The reverse of timeOf; any whole days in the value are ignored.
QTime qtimeOf(DateTime v)
{
    // Rounding is needed because most fractions of a day are not exact in binary, and cutting them
    // off could show a minute too few. The remainder turns a fraction that rounds up to 86400
    // seconds into 00:00. For example, 0.75 gives 64800 seconds and so 18:00.
    const int s = int(std::lround((v - std::floor(v)) * 86400.0)) % 86400;
    return QTime(s / 3600, s / 60 % 60);
}

} // namespace

// Builds the fields first and the tree links after them, since the links need the finished fields
// and lists. The field callbacks can be called before that point, which is why they test Storages
// and Groups first.
TEditFixedDiscountsForm::TEditFixedDiscountsForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Фиксированные надбавки/скидки - редактирование"));
    setMinimumSize(900, 565);
    auto *main = new QVBoxLayout(this);
    auto *cols = new QHBoxLayout;
    main->addLayout(cols, 1);

    // Left: the links and their trees.
    auto *left = new QVBoxLayout;
    cols->addLayout(left, 1);
    auto *lf = new QFormLayout;
    left->addLayout(lf);
    EditGoods = AddBookRef(this, lf, "EditGoods", QStringLiteral("- товар"), RefElementClass<Tp2RefElementGoods>());
    EditGroup = AddBookRef(this, lf, "EditGroup", QStringLiteral("- товарная группа"), RefElementClass<Tp2RefElementGoodsGroups>(), QString(),
                           [this](QObject *) {
                               // Groups stays null until the tree helper is created near the end
                               // of the constructor. The flag skips the call when the field was
                               // changed by the tree itself.
                               if (Groups && !FGroupSync) {
                                   FGroupSync = true;
                                   Groups->SynchronizeFrom(EditGroup);
                                   FGroupSync = false;
                               }
                           });
    EditStorage = AddBookRef(this, lf, "EditStorage", QStringLiteral("- склад"), RefElementClass<tp2RefElementOrgs>(),
                             QStringLiteral("FilterIsStorage"), [this](QObject *) {
                                 // Same reason for the test: the storage link is created only
                                 // after its field, list and restore button.
                                 if (Storages)
                                     Storages->EditChanged();
                             });
    PageTrees = new QTabWidget(this);
    PageTrees->setObjectName(QStringLiteral("PageTrees"));
    auto *storagesPage = new QWidget(PageTrees);
    auto *sl = new QVBoxLayout(storagesPage);
    // Returns the tree and hands the restore button back through the last argument; both are
    // passed to the storage link later.
    ListStorages = AddStorageTree(storagesPage, sl, QString(), &BtnRestoreStorages);
    PageTrees->addTab(storagesPage, QStringLiteral("Склады"));
    ListGroups = new CheckTreeView(PageTrees);
    ListGroups->setObjectName(QStringLiteral("ListGroups"));
    ListGroups->SetColumns({QStringLiteral("Наименование"), QStringLiteral("Код"), QStringLiteral("ID")});
    PageTrees->addTab(ListGroups, QStringLiteral("Товарные группы"));
    left->addWidget(PageTrees, 1);

    // Right: conditions and action.
    auto *right = new QVBoxLayout;
    cols->addLayout(right, 1);
    auto *cond = new QGroupBox(QStringLiteral("Условия активации:"), this);
    auto *cf = new QFormLayout(cond);
    EditBarcode = new QLineEdit(cond);
    EditBarcode->setObjectName(QStringLiteral("EditBarcode"));
    cf->addRow(QStringLiteral("- штрихкод"), EditBarcode);
    // Creates two date fields in one row and stores them through the given pointers, so the
    // members are set before the call returns.
    auto datePair = [&](const char *a, const char *b, const QString &caption, DateEdit **first, DateEdit **last) {
        auto *row = new QHBoxLayout;
        *first = AddBookDate(cond, nullptr, a, QString());
        *last = AddBookDate(cond, nullptr, b, QString());
        row->addWidget(*first);
        row->addWidget(*last);
        cf->addRow(caption, row);
    };
    datePair("EditFirstShelfLife", "EditLastShelfLife", QStringLiteral("- cроки годности"), &EditFirstShelfLife, &EditLastShelfLife);
    datePair("EditFirstDateIn", "EditLastDateIn", QStringLiteral("- даты прихода"), &EditFirstDateIn, &EditLastDateIn);
    EditReasonIn = AddBookRef(cond, cf, "EditReasonIn", QStringLiteral("- приходы с основаниями"), RefElementClass<tp2RefElementDocReasons>());
    auto *hours = new QHBoxLayout;
    // Each box is created before its time field, because discountTime connects the field to it.
    CheckTimeStart = discountCheck(cond, "CheckTimeStart", QString());
    EditTimeStart = discountTime(cond, "EditTimeStart", CheckTimeStart);
    CheckTimeEnd = discountCheck(cond, "CheckTimeEnd", QString());
    EditTimeEnd = discountTime(cond, "EditTimeEnd", CheckTimeEnd);
    // The casts give the braced list a single element type; with mixed pointer types the loop
    // would not compile.
    for (QWidget *w : {static_cast<QWidget *>(CheckTimeStart), static_cast<QWidget *>(EditTimeStart), static_cast<QWidget *>(CheckTimeEnd),
                       static_cast<QWidget *>(EditTimeEnd)})
        hours->addWidget(w);
    cf->addRow(QStringLiteral("- почасовая активность"), hours);
    CheckDrDscOff = discountCheck(cond, "CheckDrDscOff", QStringLiteral("Неактивно на дисконтных программах"));
    cf->addRow(CheckDrDscOff);
    datePair("EditFirstDate", "EditLastDate", QStringLiteral("- период действия"), &EditFirstDate, &EditLastDate);
    CheckDisabledInCash = discountCheck(cond, "CheckDisabledInCash", QStringLiteral("Неактивно в чеках розницы"));
    cf->addRow(CheckDisabledInCash);
    EditReasonOut = AddBookRef(cond, cf, "EditReasonOut", QStringLiteral("- основание в расходной накладной"),
                               RefElementClass<tp2RefElementDocReasons>());
    CheckDisabledWithMarks = discountCheck(cond, "CheckDisabledWithMarks", QStringLiteral("Неактивно на товарах с марками"));
    cf->addRow(CheckDisabledWithMarks);
    right->addWidget(cond);
    auto *act = new QGroupBox(QStringLiteral("Действие:"), this);
    auto *af = new QFormLayout(act);
    EditReason = AddBookRef(act, af, "EditReason", QStringLiteral("- проводить в чеках ТЗ"), RefElementClass<tp2RefElementDocReasons>());
    EditSection = new QSpinBox(act);
    EditSection->setObjectName(QStringLiteral("EditSection"));
    // Also applies to loaded rules: a section outside these limits would be cut to the nearest one
    // by setValue.
    EditSection->setRange(0, 999999);
    af->addRow(QStringLiteral("- отдел"), EditSection);
    EditDiscount = AddBookNumber(act, af, "EditDiscount", QStringLiteral("- надбавка (+)/скидка (-) - %"), 2);
    EditDiscountSummary = AddBookNumber(act, af, "EditDiscountSummary", QStringLiteral("- надбавка (+)/скидка (-) - сумма"), 2);
    right->addWidget(act);
    right->addStretch(1);

    std::tie(BtnOk, BtnCancel) = AddBookButtons(this, main);
    connect(BtnOk, &QPushButton::clicked, this, &TEditFixedDiscountsForm::BtnOkClick);

    Storages = new TStorageTreeLink(this, EditStorage, ListStorages, BtnRestoreStorages, new TTreeViewHelperStorages(ListStorages));
    Groups = new TTreeViewHelperGoodsGroups(ListGroups);
    // The tree is filled before checkChanged is connected, so building the list cannot write into
    // EditGroup through the handler below.
    Groups->GenerateList();
    // The way back, from a tick in the tree to the group field. Without the flag, the changed
    // field would call its own callback and synchronise the tree again in the middle of the user's
    // click.
    connect(Groups->Model(), &TCheckTreeModel::checkChanged, this, [this](TTreeNode *) {
        if (FGroupSync)
            return;
        FGroupSync = true;
        Groups->SynchronizeTo(EditGroup);
        FGroupSync = false;
    });
    PageTrees->setCurrentIndex(0);

    FScanner = new ScannerReceiver(this);
    // The code is copied into the field and the hint before it is cleared, since clearing the
    // reference empties the sender's string too.
    connect(FScanner, &ScannerReceiver::scanned, this, [this](QString &code) {
        EditBarcode->setText(code);
        CreateHintI(QStringLiteral("Штрихкод: ") + code);
        code.clear();
    });
}

// Runs however the dialog was closed, so the ticks are saved after a cancel as well. The child
// widgets still exist here, as QObject deletes them only after this body has finished.
TEditFixedDiscountsForm::~TEditFixedDiscountsForm() { Storages->SaveChecked(); }

// Fills the form from a rule. For an existing rule the storage link and the group tree are
// disabled, which leaves only the single reference fields for changing its links.
void TEditFixedDiscountsForm::SetRule(const TFixedDiscountRule &Rule, bool Existing)
{
    SetBookRefID(EditGoods, Rule.IDGoods);
    SetBookRefID(EditGroup, Rule.IDGoodsGroups);
    SetBookRefID(EditStorage, Rule.IDStorage);
    EditBarcode->setText(Rule.Barcode);
    EditFirstShelfLife->SetDate(Rule.FirstShelfLife);
    EditLastShelfLife->SetDate(Rule.LastShelfLife);
    EditFirstDateIn->SetDate(Rule.FirstDateIn);
    EditLastDateIn->SetDate(Rule.LastDateIn);
    EditFirstDate->SetDate(Rule.FirstDate);
    EditLastDate->SetDate(Rule.LastDate);
    SetBookRefID(EditReasonIn, Rule.IDDocReasonsIn);
    SetBookRefID(EditReasonOut, Rule.IDDocReasonsOut);
    SetBookRefID(EditReason, Rule.IDDocReasons);
    // The time has to be set before its box. Setting 08:00 ticks the box through the handler, and
    // the setChecked call that follows has the last word. It also ticks the box for an active time
    // of 00:00, which the handler passes over, and clears a tick left from an earlier rule.
    EditTimeStart->setTime(Rule.TimeStartOn ? qtimeOf(Rule.TimeStart) : QTime(0, 0));
    CheckTimeStart->setChecked(Rule.TimeStartOn);
    EditTimeEnd->setTime(Rule.TimeEndOn ? qtimeOf(Rule.TimeEnd) : QTime(0, 0));
    CheckTimeEnd->setChecked(Rule.TimeEndOn);
    CheckDrDscOff->setChecked(Rule.DrDscOff);
    CheckDisabledInCash->setChecked(Rule.DisabledInCashform);
    CheckDisabledWithMarks->setChecked(Rule.DisabledWithMarks);
    EditSection->setValue(Rule.Section);
    EditDiscount->setValue(Rule.Discount);
    EditDiscountSummary->setValue(Rule.DiscountSummary);
    Storages->SetEnabled(!Existing);
    ListGroups->setEnabled(!Existing);
}

// Collects the fields without checking them. The times are filled in even when their boxes are
// clear, so a reader must look at TimeStartOn and TimeEndOn before using them.
TFixedDiscountRule TEditFixedDiscountsForm::Rule() const
{
    TFixedDiscountRule r;
    r.IDGoods = BookRefID(EditGoods);
    r.IDGoodsGroups = BookRefID(EditGroup);
    r.IDStorage = BookRefID(EditStorage);
    r.Barcode = EditBarcode->text();
    r.FirstShelfLife = EditFirstShelfLife->Date();
    r.LastShelfLife = EditLastShelfLife->Date();
    r.FirstDateIn = EditFirstDateIn->Date();
    r.LastDateIn = EditLastDateIn->Date();
    r.FirstDate = EditFirstDate->Date();
    r.LastDate = EditLastDate->Date();
    r.IDDocReasonsIn = BookRefID(EditReasonIn);
    r.IDDocReasonsOut = BookRefID(EditReasonOut);
    r.IDDocReasons = BookRefID(EditReason);
    r.TimeStartOn = CheckTimeStart->isChecked();
    r.TimeStart = timeOf(EditTimeStart);
    r.TimeEndOn = CheckTimeEnd->isChecked();
    r.TimeEnd = timeOf(EditTimeEnd);
    r.DrDscOff = CheckDrDscOff->isChecked();
    r.DisabledInCashform = CheckDisabledInCash->isChecked();
    r.DisabledWithMarks = CheckDisabledWithMarks->isChecked();
    r.Section = EditSection->value();
    r.Discount = EditDiscount->value();
    r.DiscountSummary = EditDiscountSummary->value();
    return r;
}

// The groups ticked in the tree, as opposed to the single IDGoodsGroups that Rule takes from the
// field.
QList<qint64> TEditFixedDiscountsForm::CheckedGroups() const { return Groups->GetCheckedIDsArr(); }

void TEditFixedDiscountsForm::BtnOkClick()
{
    // An empty reference field with the focus opens its selection instead.
    for (TzvComboEdit *e : {EditGoods, EditGroup, EditStorage, EditReasonIn, EditReasonOut, EditReason})
        if (e->hasFocus() && BookRefID(e) == 0) {
            // The field can still have the focus when the button is triggered from the keyboard,
            // as by Enter in a dialog with a default button. The press is used up by the
            // selection, so the user has to accept again afterwards.
            e->DoClick();
            return;
        }
    // The storage count is passed separately because the record holds only the one storage of the
    // field, not the ticks in the tree.
    const QString warning = FixedDiscountAcceptWarning(Rule(), int(Storages->Checked().size()));
    if (!warning.isEmpty()) {
        CreateHintW(warning);
        return;
    }
    accept();
}
