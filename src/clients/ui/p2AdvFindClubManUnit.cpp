/*
 * Adds a telephone field with its own history to the common search window of the reference lists.
 * The base class drives the search and calls the overrides here: HasSearchText() accepts a
 * telephone alone, RunSearch() builds the statement from both fields, and AfterFound() records the
 * number. The history is loaded in the constructor and saved in the destructor.
 */
#include "p2AdvFindClubManUnit.h"

#include "ClubBooksFilters.h"
#include "RefListColumns.h"
#include "p2RefUnit.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

QPointer<TAdvFindClubManForm> gInstance;

} // namespace

TAdvFindClubManForm::TAdvFindClubManForm(QWidget *parent) : TAdvFindForm(parent)
{
    setWindowTitle(QStringLiteral("Поиск в списке клиентов"));
    TelephoneHistory.BaseName = QStringLiteral("FindOptions1.ini");
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("телефон"), this));
    EditTelephone = new QComboBox(this);
    EditTelephone->setObjectName(QStringLiteral("EditTelephone"));
    EditTelephone->setEditable(true);
    EditTelephone->setInsertPolicy(QComboBox::NoInsert);
    row->addWidget(EditTelephone, 1);
    // Index 1 puts the telephone row right after the first item of the base window's layout.
    if (auto *root = qobject_cast<QBoxLayout *>(layout()))
        root->insertLayout(1, row);
    connect(EditTelephone->lineEdit(), &QLineEdit::returnPressed, this, [this] { BitBtnFindClick(); });
    TelephoneHistory.Load();
    EditTelephone->addItems(TelephoneHistory.Items);
    // Filling an empty combo box selects its first item. Without this reset the last number
    // searched would count as search text in a new window.
    EditTelephone->setCurrentIndex(-1);
    EditTelephone->setEditText(QString());
}

TAdvFindClubManForm::~TAdvFindClubManForm() { TelephoneHistory.Save(); }

TAdvFindClubManForm *TAdvFindClubManForm::Instance() { return gInstance; }

TAdvFindClubManForm *TAdvFindClubManForm::ShowInstance()
{
    if (!gInstance) {
        gInstance = new TAdvFindClubManForm;
        // Called after construction, when virtual calls already reach the overrides of this class.
        gInstance->FormCreate();
    }
    gInstance->show();
    gInstance->raise();
    gInstance->activateWindow();
    return gInstance;
}

void TAdvFindClubManForm::SetColumns()
{
    SetRefListColumns(Grid, {{"Name", "Наименование"},
                             {"telephone", "Телефон"},
                             {"telephone_home", "Телефон дом."},
                             {"Telephone_mobile", "Телефон моб."}});
}

bool TAdvFindClubManForm::HasSearchText() const
{
    return TAdvFindForm::HasSearchText() || !EditTelephone->currentText().trimmed().isEmpty();
}

int TAdvFindClubManForm::RunSearch(Tp2RefForm *List, const QString &Text)
{
    TAdvFindClubMan s;
    s.Table = List->Element()->TableName();
    s.Name = Text;
    // Blanks alone count as no telephone, but a real entry is passed as typed, with its outer
    // spaces.
    s.Telephone = EditTelephone->currentText().trimmed().isEmpty() ? QString() : EditTelephone->currentText();
    s.Containing = BtnDoContaining->isChecked();
    return Search().SearchWith(s.Table, s.SQL(), s.Params());
}

void TAdvFindClubManForm::AfterFound()
{
    const QString phone = EditTelephone->currentText();
    if (phone.trimmed().isEmpty() || !TelephoneHistory.Add(phone))
        return;
    // Signals are blocked while the list changes. Resetting the index clears the edit line, so the
    // number is put back last.
    const QSignalBlocker block(EditTelephone);
    EditTelephone->insertItem(0, phone);
    EditTelephone->setCurrentIndex(-1);
    EditTelephone->setEditText(phone);
}
