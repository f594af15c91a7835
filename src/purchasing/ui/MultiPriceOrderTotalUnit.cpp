/*
 * Shows order totals in two grids, branches above and supplier orders below, and lets the user
 * tick orders, comment on them or drop them before accepting. The figures live in FModel, which
 * owns both data sets; the dialog passes each change to it and then calls ShowSummary to copy the
 * two sums into the labels. Building the dialog calculates nothing, so CalcTotals has to be called
 * to fill it. GetCommentText supplies the small modal prompt used for both kinds of comment. The
 * splitter position and the branch filter are kept in the ini file between uses.
 */
#include "MultiPriceOrderTotalUnit.h"
#include "Formatting.h"

#include "AppIniFile.h"
#include "DataSource.h"
#include "GridColumnHelpers.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("TMultiPriceOrderTotalForm");
// Height of the branch grid when nothing is saved, and the value stored if the splitter reports no
// sizes.
constexpr int kTopHeight = 110;

QString money(Currency c) { return FormatCurr(QStringLiteral(",0.00"), c); }

// Check cells: a mark for every value but 0.
void showAsCheck(Field *f)
{
    // Changes just the displayed text. The field still holds its integer, which ToggleCell and the
    // row colouring read.
    f->OnGetText = [](const Field &field, bool) { return field.AsInteger() != 0 ? QStringLiteral("✔") : QString(); };
}

} // namespace

// Builds both grids, the context menu and the buttons, then restores the saved settings. The data
// sets are members of FModel, so their addresses stay valid for the life of the dialog.
TMultiPriceOrderTotalForm::TMultiPriceOrderTotalForm(TMultiPrice *owner, QWidget *parent) : QDialog(parent), FModel(owner)
{
    setObjectName(QStringLiteral("MultiPriceOrderTotalForm"));
    setWindowTitle(QStringLiteral("Итого заказов:"));
    auto *layout = new QVBoxLayout(this);
    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));

    GridTop = new TzvDBGrid(Splitter);
    GridTop->setObjectName(QStringLiteral("GridTop"));
    GridTop->SetReadOnly(true);
    FDSTop = new DataSource(this);
    GridTop->SetDataSource(FDSTop);
    int pos = 0;
    AddGridColumn(GridTop, QStringLiteral("NAME"), QStringLiteral("Филиал"), 220, pos++);
    AddGridColumn(GridTop, QStringLiteral("SUMM"), QStringLiteral("На сумму"), 100, pos++);
    AddGridColumn(GridTop, QStringLiteral("SUMMCHECKED"), QStringLiteral("На сумму выбрано"), 110, pos++);
    AddGridColumn(GridTop, QStringLiteral("COMMENT"), QStringLiteral("Комментарий"), 250, pos++);
    // A branch is grey while its ticked orders do not cover its whole sum: 1500 in total with 900
    // ticked is grey, 1500 with 1500 keeps the normal colour.
    GridTop->OnGetCellParams = [this](QObject *, Field *, CellFont &font, TColor &, bool) {
        if (!FModel.CDSTotal.Active() || FModel.CDSTotal.IsEmpty())
            return;
        if (FModel.CDSTotal.FieldByName(QStringLiteral("SUMM"))->AsCurrency()
            != FModel.CDSTotal.FieldByName(QStringLiteral("SUMMCHECKED"))->AsCurrency())
            font.Color = clGray;
    };
    GridTop->OnEditButtonClick = [this](QObject *) { EditBranchComment(); };
    GridTop->OnDblClick = [this] {
        if (Field *f = GridTop->SelectedField(); f && f->FieldName() == QStringLiteral("COMMENT"))
            EditBranchComment();
    };

    Grid = new TzvDBGrid(Splitter);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    FDS = new DataSource(this);
    Grid->SetDataSource(FDS);
    pos = 0;
    AddGridColumn(Grid, QStringLiteral("CHECKED"), QStringLiteral("Отметить"), 60, pos++);
    AddGridColumn(Grid, QStringLiteral("NAME_ORG"), QStringLiteral("Поставщик"), 200, pos++);
    AddGridColumn(Grid, QStringLiteral("NAME_BRANCH"), QStringLiteral("Филиал"), 150, pos++);
    AddGridColumn(Grid, QStringLiteral("CODE_PRICES_HEADERS"), QStringLiteral("Прайс"), 80, pos++);
    AddGridColumn(Grid, QStringLiteral("STATUS_ORG"), QStringLiteral("Статус подписчика"), 90, pos++);
    AddGridColumn(Grid, QStringLiteral("POSITIONS"), QStringLiteral("Позиций"), 60, pos++);
    TzvColumn *summ = AddGridColumn(Grid, QStringLiteral("SUMM"), QStringLiteral("Сумма"), 90, pos++);
    QFont bold = font();
    bold.setBold(true);
    summ->SetFont(bold);
    AddGridColumn(Grid, QStringLiteral("CAN_USE"), QStringLiteral("Готова к отправке"), 80, pos++);
    AddGridColumn(Grid, QStringLiteral("COMMENT"), QStringLiteral("Комментарий"), 200, pos++);
    FDSTop->SetDataSet(&FModel.CDSTotal);
    FDS->SetDataSet(&FModel.CDS);
    // The fields are looked up before any totals are calculated, so the model has to define them
    // as soon as it is constructed.
    showAsCheck(FModel.CDS.FieldByName(QStringLiteral("CHECKED")));
    showAsCheck(FModel.CDS.FieldByName(QStringLiteral("CAN_USE")));
    // A null status is tested first and gives red, so it is not taken for a status of 0. Otherwise
    // a status of 0 or an unticked order gives grey: status 1 with CHECKED 0 is grey, status 1
    // with CHECKED 1 is left as it is.
    Grid->OnGetCellParams = [this](QObject *, Field *, CellFont &font, TColor &, bool) {
        if (!FModel.CDS.Active() || FModel.CDS.IsEmpty())
            return;
        Field *st = FModel.CDS.FieldByName(QStringLiteral("STATUS_ORG"));
        if (st->IsNull())
            font.Color = clRed;
        else if (st->AsInteger() == 0 || FModel.CDS.FieldByName(QStringLiteral("CHECKED"))->AsInteger() == 0)
            font.Color = clGray;
    };
    // A click on any cell comes here; ToggleCell ignores columns other than the two check columns.
    connect(Grid, &QAbstractItemView::clicked, this, [this] {
        if (Field *f = Grid->SelectedField())
            ToggleCell(f->FieldName());
    });
    Grid->OnKeyDown = [this](int &key, Qt::KeyboardModifiers) {
        // Typing on a check cell moves away from it.
        Field *f = Grid->SelectedField();
        // Space does the same as a click on a check cell. The key is then cleared, as it has been
        // dealt with.
        if (f && (f->FieldName() == QStringLiteral("CHECKED") || f->FieldName() == QStringLiteral("CAN_USE")) && key == Qt::Key_Space) {
            ToggleCell(f->FieldName());
            key = 0;
        }
    };
    Grid->OnDblClick = [this] {
        Field *f = Grid->SelectedField();
        if (!f || f->FieldName() != QStringLiteral("COMMENT") || FModel.CDS.IsEmpty())
            return;
        // A working copy: on cancel it is not passed on, and the order keeps its comment.
        QString text = f->AsString();
        if (GetCommentText(text, this))
            FModel.SetComment(text);
        ShowSummary();
    };
    auto *menu = new QMenu(Grid);
    ActionRefuse = menu->addAction(QStringLiteral("Отказаться от заявки по этому поставщику (удалить)"), this, [this] {
        FModel.RefuseCurrent();
        ShowSummary();
    });
    ActionRefuse->setObjectName(QStringLiteral("ActionRefuse"));
    ActionDuplicateComment = menu->addAction(QStringLiteral("Продублировать комментарий для всех остальных"), this, [this] {
        FModel.DuplicateComment();
        ShowSummary();
    });
    ActionDuplicateComment->setObjectName(QStringLiteral("ActionDuplicateComment"));
    // F5 has two meanings here. With the focus on the grid it copies the comment to the other
    // orders; elsewhere the key reaches keyPressEvent and closes the dialog. The widget-only
    // context keeps the two apart.
    ActionDuplicateComment->setShortcut(QKeySequence(Qt::Key_F5));
    ActionDuplicateComment->setShortcutContext(Qt::WidgetShortcut);
    // The shortcut is tied to widgets that carry the action and have the focus. Being in the
    // pop-up menu is not enough, so the grid needs the action itself.
    Grid->addAction(ActionDuplicateComment);
    Grid->SetPopupMenu(menu);
    layout->addWidget(Splitter, 1);

    auto *bottom = new QHBoxLayout;
    CheckFilterBranches = new QCheckBox(QStringLiteral("Фильтровать выбранный филиал"), this);
    CheckFilterBranches->setObjectName(QStringLiteral("CheckFilterBranches"));
    bottom->addWidget(CheckFilterBranches);
    bottom->addStretch(1);
    LabSumma = new QLabel(QStringLiteral("Итого:"), this);
    LabSumma->setObjectName(QStringLiteral("LabSumma"));
    LabSumma->setToolTip(QStringLiteral("Всего на сумму"));
    LabSummaChecked = new QLabel(QStringLiteral("Выбрано:"), this);
    LabSummaChecked->setObjectName(QStringLiteral("LabSummaChecked"));
    LabSummaChecked->setToolTip(QStringLiteral("Выбрано"));
    bottom->addWidget(LabSumma);
    bottom->addSpacing(20);
    bottom->addWidget(LabSummaChecked);
    bottom->addSpacing(20);
    auto *ok = new QPushButton(QStringLiteral("Принять"), this);
    ok->setObjectName(QStringLiteral("ButtonOk"));
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);

    const auto ini = GetAppIniFile();
    // At least 40, so the branch grid does not come back collapsed: a saved 0 becomes 40, a saved
    // 200 stays 200.
    const int top = std::max(40, ini->ReadInteger(kSection, QStringLiteral("splitter"), kTopHeight));
    Splitter->setSizes({top, 300});
    // Restored before the signal is connected, so the filter is not applied to data that have not
    // been calculated yet. The model's flag is therefore set by hand on the next line.
    CheckFilterBranches->setChecked(ini->ReadBool(kSection, QStringLiteral("filterbranches"), false));
    FModel.FilterBranches = CheckFilterBranches->isChecked();
    connect(CheckFilterBranches, &QCheckBox::toggled, this, [this](bool on) {
        FModel.FilterBranches = on;
        FModel.ApplyBranchFilter();
    });
    resize(980, 520);
}

// The data sources are children of the dialog and are deleted by the base class, after the member
// FModel is gone. They must let go of its data sets here, while those still exist.
TMultiPriceOrderTotalForm::~TMultiPriceOrderTotalForm()
{
    FDS->SetDataSet(nullptr);
    FDSTop->SetDataSet(nullptr);
    // An exception leaving a destructor would end the program, so a failure to save these settings
    // is swallowed and the old values stay.
    try {
        const auto ini = GetAppIniFile();
        ini->WriteInteger(kSection, QStringLiteral("splitter"), Splitter->sizes().value(0, kTopHeight));
        ini->WriteBool(kSection, QStringLiteral("filterbranches"), CheckFilterBranches->isChecked());
    } catch (...) {
    }
}

// Calculates the totals under a wait cursor. Qt stacks override cursors, so each one set needs
// exactly one restore, on the failing path too. An error goes on to the caller and the labels keep
// their old text.
void TMultiPriceOrderTotalForm::CalcTotals()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        FModel.CalcTotals();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    ShowSummary();
}

// Copies the sums from the model without calculating, so it belongs after the model call that
// changed them.
void TMultiPriceOrderTotalForm::ShowSummary()
{
    LabSumma->setText(QStringLiteral("Итого: ") + money(FModel.Summa));
    LabSummaChecked->setText(QStringLiteral("Выбрано: ") + money(FModel.SummaChecked));
}

// Flips a check cell of the current order: 0 becomes on, any other value becomes off. The empty
// check comes first because a grid without rows has no value to read. For other columns it returns
// before moving the selection, so ordinary clicks leave the cursor where it is.
void TMultiPriceOrderTotalForm::ToggleCell(const QString &fieldName)
{
    if (FModel.CDS.IsEmpty())
        return;
    const bool on = FModel.CDS.FieldByName(fieldName)->AsInteger() == 0;
    if (fieldName == QStringLiteral("CHECKED"))
        FModel.SetChecked(on);
    else if (fieldName == QStringLiteral("CAN_USE"))
        FModel.SetCanUse(on);
    else
        return;
    // The selection moves to the supplier's name.
    for (int i = 0; i < Grid->Columns().Count(); ++i)
        if (Grid->Columns()[i]->FieldName() == QStringLiteral("NAME_ORG"))
            Grid->SetSelectedIndex(i);
    ShowSummary();
}

// Edits the comment of the current branch, starting from its present text. Cancelling returns
// before the model is touched.
void TMultiPriceOrderTotalForm::EditBranchComment()
{
    if (FModel.CDSTotal.IsEmpty())
        return;
    QString text = FModel.CDSTotal.FieldByName(QStringLiteral("COMMENT"))->AsString();
    if (!GetCommentText(text, this))
        return;
    FModel.SetBranchComment(text);
    ShowSummary();
}

// F5 and Escape both close the dialog as cancelled. Other keys go to QDialog, which among other
// things lets Enter press the default button.
void TMultiPriceOrderTotalForm::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F5 || e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

TGetCommentForm::TGetCommentForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GetCommentForm"));
    setWindowTitle(QStringLiteral("Выбор комментария"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Укажите общий для всех комментарий:"), this));
    EditComment = new QLineEdit(this);
    EditComment->setObjectName(QStringLiteral("EditComment"));
    // QLineEdit also cuts text set from code to this length, so a 230-character comment opens with
    // its first 200 characters.
    EditComment->setMaxLength(200);
    layout->addWidget(EditComment);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(380, 110);
}

// Asks for a comment in a modal prompt. The text parameter is both the starting value and the
// result, and it changes only if the user accepts. An emptied line still counts as accepted: the
// result is true with an empty text, which callers pass on as the new comment.
bool GetCommentText(QString &text, QWidget *parent)
{
    TGetCommentForm f(parent);
    f.EditComment->setText(text);
    // With everything selected, typing replaces the old comment at once.
    f.EditComment->selectAll();
    if (f.exec() != QDialog::Accepted)
        return false;
    text = f.EditComment->text();
    return true;
}
