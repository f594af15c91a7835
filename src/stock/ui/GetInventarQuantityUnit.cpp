/*
 * Lets the user type a real balance for rows that answer to the same barcode, then accept or
 * cancel. The grid shows the caller's rows through a DataSource and is itself read-only; a digit
 * key opens a small editor over the cell, and its text goes through EnterCount to the scanner's
 * posting routine. Refused text comes back for correction. The caller must keep the row set alive
 * as long as the dialog exists.
 */
#include "GetInventarQuantityUnit.h"

#include "DataSource.h"
#include "Exceptions.h"
#include "GetValStringForm.h"
#include "GridColumnHelpers.h"
#include "InventarUnit.h"
#include "InventoryScan.h"
#include "zvDBGridControl.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct AltColumn { const char *field; const char *caption; int width; };
const AltColumn kAltColumns[] = {
    {"SERIA", "Серия", 80},           {"ID_GOODS", "Код", 60},          {"CODE_GOODS", "Симв.код", 70},
    {"ID_CARDS", "Карточка", 60},     {"DATE_DOC", "Дата прихода", 80}, {"NAME", "Наименование", 220},
    {"QUANTITY_IN_STRING", "Приход", 60}, {"QUANTITY_OUT_STRING", "Расход", 60}, {"BALANCE_STRING", "Остаток", 60},
    {"BALANCE_REAL_STRING", "Ост.Реально", 80}, {"PRICE", "Цена", 70}, {"NUMBER_DOC", "Номер накл.", 60},
    {"PLACE_CAP", "Емк.", 40},        {"NDS", "НДС %", 40},             {"BARCODE", "Штрих-код", 100},
    {"BOX", "Ящик", 50},              {"DNMR", "Расфасовка", 50},       {"MARK", "Марка", 160},
    {"SGTIN", "SGTIN", 160},          {"BOXNUMBER", "SSCC", 120},
};

} // namespace

TGetInventarQuantityForm::TGetInventarQuantityForm(QWidget *owner, TInventoryScanner *, MemDataSet *rows)
    : QDialog(owner), FRows(rows)
{
    // The cast also gives null for a null owner, so a missing and a wrong owner both raise here,
    // before Sheet() is touched or a widget is built.
    auto *inv = qobject_cast<TInventarForm *>(owner);
    if (!inv)
        throw Exception(QStringLiteral("Родителем этой формы должна быть инвентарка"));
    if (!inv->Sheet().Table.Active())
        throw Exception(QStringLiteral("Таблица в форме-родителе не открыта"));
    setObjectName(QStringLiteral("GetInventarQuantityForm"));
    setWindowTitle(QStringLiteral("Выбор из альтернативных вариантов"));
    auto *layout = new QVBoxLayout(this);
    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    FDS = new DataSource(this);
    int pos = 0;
    for (const AltColumn &c : kAltColumns) {
        TzvColumn *col = AddGridColumn(Grid, QString::fromLatin1(c.field), QString::fromUtf8(c.caption), c.width, pos++);
        if (qstrcmp(c.field, "BALANCE_REAL_STRING") == 0) {
            QFont f = Grid->font();
            f.setBold(true);
            col->SetFont(f);
        }
    }
    FDS->SetDataSet(FRows);
    Grid->SetDataSource(FDS);
    Grid->OnKeyDown = [this](int &Key, Qt::KeyboardModifiers) {
        // Other keys keep their normal handling. Key_0 to Key_9 have the codes of the characters
        // '0' to '9', so QChar(Key) below yields the digit itself; zeroing Key then marks the
        // press as used.
        if (Key < Qt::Key_0 || Key > Qt::Key_9)
            return;
        const QString first = QString(QChar(Key));
        Key = 0;
        QString value = first;
        // Refused text goes back into a fresh editor as it was typed, not reset to the first
        // digit. Cancelling leaves the handler without posting.
        for (;;) {
            TGetValStringForm d(this);
            d.SetCoord(Grid->viewport(), Grid->SelectedCoord(), true, true);
            d.EditText->setText(value);
            if (TInventarForm::ExecDialog()(&d) != QDialog::Accepted)
                return;
            value = d.EditText->text();
            if (EnterCount(value))
                return;
        }
    };
    layout->addWidget(Grid, 1);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ButtonOk"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ok, &QPushButton::clicked, this, [this] {
        FRows->CheckBrowseMode();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(900, 360);
}

// The rows belong to the caller and stay after the dialog, so the source lets go of them before it
// is deleted as a child.
TGetInventarQuantityForm::~TGetInventarQuantityForm() { FDS->SetDataSet(nullptr); }

bool TGetInventarQuantityForm::EnterCount(const QString &text) { return TInventoryScanner::PostAlternativeText(*FRows, text); }
