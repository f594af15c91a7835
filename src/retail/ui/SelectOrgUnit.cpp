/*
 * Searches clients by one of three fields and hands back the ID of the chosen one.
 * ActionENTERExecute serves both steps and tells them apart by the focus: in a field it fills
 * Query and moves the focus to the grid, in the grid it stores SelectedID and accepts. Pressing
 * Enter twice therefore takes the first match. ScanCode enters the same path with the barcode
 * field focused, and runDialog wraps the dialog for both public functions.
 */
#include "SelectOrgUnit.h"

#include "AppIniFile.h"
#include "DataSetModel.h"
#include "DataSource.h"
#include "DiscountPercentsEngineUnit.h"
#include "Exceptions.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString kSelectOrgSection = QStringLiteral("TSelectDiscountOrgForm");
}

TSelectDiscountOrgForm::TSelectDiscountOrgForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectDiscountOrgForm"));
    setWindowTitle(QStringLiteral("Поиск по параметрам карточки:"));
    auto *form = new QFormLayout;
    EditBarcode = new QLineEdit(this);
    EditBarcode->setObjectName(QStringLiteral("EditBarcode"));
    EditCode = new QLineEdit(this);
    EditCode->setObjectName(QStringLiteral("EditCode"));
    // Typing is limited to whole numbers up to 2147483647; the edit owns the validator.
    EditCode->setValidator(new QIntValidator(0, INT_MAX, EditCode));
    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    form->addRow(QStringLiteral("Штрихкод\r\n(карта):"), EditBarcode);
    form->addRow(QStringLiteral("Номер:"), EditCode);
    form->addRow(QStringLiteral("Имя:"), EditName);
    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    FModel = new DataSetModel(this);
    Grid->setModel(FModel);
    auto *box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addWidget(Grid);
    ActionENTER = new QAction(QStringLiteral("Выбрать"), this);
    ActionENTER->setObjectName(QStringLiteral("ActionENTER"));
    ActionENTER->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    connect(ActionENTER, &QAction::triggered, this, &TSelectDiscountOrgForm::ActionENTERExecute);
    ActionESC = new QAction(this);
    ActionESC->setObjectName(QStringLiteral("ActionESC"));
    ActionESC->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(ActionESC, &QAction::triggered, this, &QDialog::reject);
    addAction(ActionENTER);
    addAction(ActionESC);
    TAppIniFile *app = GetAppIniFile();
    // 0 is the barcode, 1 the number, and other values lead to the name; the destructor writes the
    // same codes.
    const int last = app ? app->ReadInteger(kSelectOrgSection, QStringLiteral("LastControl"), 0) : 0;
    (last == 0 ? EditBarcode : last == 1 ? EditCode : EditName)->setFocus();
}

TSelectDiscountOrgForm::~TSelectDiscountOrgForm()
{
    // Goes by which field holds text, not by focus, with the name before the number: number "15"
    // with an empty name stores 1, and all empty stores 0.
    if (TAppIniFile *app = GetAppIniFile())
        app->WriteInteger(kSelectOrgSection, QStringLiteral("LastControl"),
                          !EditName->text().isEmpty() ? 2 : !EditCode->text().isEmpty() ? 1 : 0);
}

void TSelectDiscountOrgForm::SetOnlyDiscount(bool Value)
{
    FOnlyDiscount = Value;
    setWindowTitle(Value ? QStringLiteral("Выбор клиента дисконтной программы") : QStringLiteral("Выбор контрагента"));
}

void TSelectDiscountOrgForm::ActionENTERExecute()
{
    QWidget *focus = focusWidget();
    if (focus == Grid) {
        // FOpened stays false until a search has succeeded, which separates "not searched yet"
        // from "nothing found".
        if (!FOpened)
            CreateHintI(QStringLiteral("Укажите параметры поиска"));
        else if (Query.IsEmpty())
            CreateHintI(QStringLiteral("Нечего выбирать, укажите верные параметры поиска"));
        else {
            const QModelIndex i = Grid->currentIndex();
            // Records count from 1 and model rows from 0, so row 4 is record 5; without a current
            // cell the first record is taken. The move must precede reading ID, which comes from
            // the current record.
            Query.SetRecNo(i.isValid() ? i.row() + 1 : 1);
            SelectedID = Query.FieldByName(QStringLiteral("ID"))->AsLargeInt();
            accept();
        }
        return;
    }
    // Focus outside the barcode and number fields counts as a search by name.
    const int by = focus == EditBarcode ? 0 : focus == EditCode ? 1 : 2;
    const QString text = by == 0 ? EditBarcode->text() : by == 1 ? EditCode->text() : EditName->text();
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The model is detached while Query is refilled, so the grid does not read rows that are
        // being replaced.
        FModel->SetDataSet(nullptr);
        FindDiscountOrgs(&Query, FOnlyDiscount, by, text);
        FModel->SetDataSet(&Query);
        FOpened = true;
        QApplication::restoreOverrideCursor();
    } catch (const Exception &e) {
        // Override cursors are stacked, so the one set above has to be taken off here as well.
        QApplication::restoreOverrideCursor();
        CreateHintE(e.message());
        return;
    }
    // With no match the focus stays in the field, ready for another try.
    if (!Query.IsEmpty()) {
        Grid->setFocus();
        Grid->setCurrentIndex(FModel->index(0, 0));
    }
}

void TSelectDiscountOrgForm::ScanCode(const QString &Code)
{
    if (Code.isEmpty())
        return;
    EditBarcode->setText(Code);
    // Must precede the call below, which picks the search field by focus.
    EditBarcode->setFocus();
    ActionENTERExecute();
}

namespace {
qint64 runDialog(bool onlyDiscount)
{
    TSelectDiscountOrgForm f(QApplication::activeWindow());
    f.SetOnlyDiscount(onlyDiscount);
    f.exec();
    // SelectedID is set only just before accept, so a cancelled dialog answers 0 and the result of
    // exec need not be checked.
    return f.SelectedID;
}
} // namespace

qint64 SelectDiscountOrg() { return runDialog(true); }
qint64 SelectAnyOrg() { return runDialog(false); }
