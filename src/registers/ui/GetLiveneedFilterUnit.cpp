/*
 * Collects the conditions for marking report rows in a modal dialog: two dates, either of which
 * may stay blank, and a tree of incoming document reasons. The constructor builds the widgets and
 * lets a helper fill the tree; afterwards the caller shows the dialog with Run() and reads the
 * date editors and CheckedReasons(). The helper's pointer also tells whether reasons can be asked
 * for at all.
 */
#include "GetLiveneedFilterUnit.h"

#include "CheckTreeView.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "TreeViewHelperRef.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Empty by default, so Run() falls through to exec(); once set, its return value stands in for the
// dialog's result.
std::function<int(TGetLiveneedFilterForm *)> TGetLiveneedFilterForm::ExecHook;

TGetLiveneedFilterForm::TGetLiveneedFilterForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GetLiveneedFilterForm"));
    setWindowTitle(QStringLiteral("Фильтр по условию"));
    auto *l = new QVBoxLayout(this);
    auto *dates = new QHBoxLayout();
    l->addLayout(dates);
    dates->addWidget(new QLabel(QStringLiteral("- даты приходов"), this));
    EditDateFrom = new DateEdit(this);
    EditDateFrom->setObjectName(QStringLiteral("EditDateFrom"));
    EditDateTo = new DateEdit(this);
    EditDateTo->setObjectName(QStringLiteral("EditDateTo"));
    for (DateEdit *d : {EditDateFrom, EditDateTo}) {
        // Qt shows this text at the minimum date; it is a space because an empty text would switch
        // the feature off.
        d->setSpecialValueText(QStringLiteral(" "));
        d->SetDate(0);
        dates->addWidget(d);
    }
    l->addWidget(new QLabel(QStringLiteral("Основания приходов:"), this));
    ListReasons = new CheckTreeView(this);
    ListReasons->setObjectName(QStringLiteral("ListReasons"));
    l->addWidget(ListReasons, 1);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Принять"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    l->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    try {
        // If this construction throws, FReasons stays null, which CheckedReasons() allows for.
        FReasons = new TTreeViewHelperInDocReasons(ListReasons, true, false);
        FReasons->GenerateList();
        FReasons->RestoreGrid();
    } catch (const Exception &) {
        // Without reasons the dialog still marks by dates.
    }
    setFixedSize(420, 380);
}

TGetLiveneedFilterForm::~TGetLiveneedFilterForm() = default;

QList<qint64> TGetLiveneedFilterForm::CheckedReasons() const
{
    // No helper gives the same empty list as nothing ticked, so callers can't tell the two apart.
    return FReasons ? FReasons->GetCheckedIDsArr() : QList<qint64>();
}
