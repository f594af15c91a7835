/*
 * Builds the edit cards and list windows for the ranks, performers, managers, service job types
 * and contact types books, and registers them for the reference framework. A card constructor runs
 * StaffCard, adds its own rows, then StaffCardEnd and finally AddButtons; since these calls append
 * to layouts, their order is the order on screen. A list constructor sets the title and grid
 * columns and, except for service job types, ties the record actions to the book's edit right.
 * Loading and saving are left to the base classes.
 */
#include "StaffBooksUnit.h"

#include "DateEdit.h"

#include "DataSet.h"
#include "RefFormRegistry.h"
#include "RefListColumns.h"
#include "RefListRights.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// The name, ID and "Активен" rows every staff card has; the form layout for the rest.
QFormLayout *StaffCard(TRefCardForm *f, QVBoxLayout *&main, const QString &title, const QString &nameCaption)
{
    // The caller gets two layouts: main, through the reference, stacks whole blocks, and the
    // returned form takes captioned rows. The form is added to main first, so whatever goes into
    // main later stands below all the rows, even rows added to the form afterwards.
    f->setWindowTitle(title);
    main = new QVBoxLayout(f);
    auto *form = new QFormLayout;
    main->addLayout(form);
    auto *name = new QLineEdit(f);
    // The widget is not kept in a member, so its object name is what identifies it later; renaming
    // it is not a local change. The same holds for EditID and CheckIsEnabled.
    name->setObjectName(QStringLiteral("EditName"));
    form->addRow(nameCaption, name);
    return form;
}

// Closes the card begun by StaffCard: ID becomes the last captioned row so far, and the check box
// goes into main under the form. Rows meant to stand above ID must be added before this call.
void StaffCardEnd(TRefCardForm *f, QVBoxLayout *main, QFormLayout *form)
{
    auto *id = new QLineEdit(f);
    id->setObjectName(QStringLiteral("EditID"));
    // The pattern must match the whole text, so "120" and an empty field pass while "12a" is
    // refused. The validator is owned by the edit it serves.
    id->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), id));
    form->addRow(QStringLiteral("ID:"), id);
    auto *active = new QCheckBox(QStringLiteral("Активен"), f);
    active->setObjectName(QStringLiteral("CheckIsEnabled"));
    main->addWidget(active);
}

// Shortens the card registrations in RegisterStaffBooks; the card type is given only as a template
// argument.
template <class TForm>
void EditForm()
{
    RegisterRefEditFormClass<TForm>();
}

} // namespace

TEditRanksForm::TEditRanksForm(QWidget *parent) : TRefCardForm(parent)
{
    QVBoxLayout *main = nullptr;
    QFormLayout *f = StaffCard(this, main, QStringLiteral("Разряд"), QStringLiteral("Название:"));
    // Added between the two helpers, so the position stands between the name and the ID.
    AddEdit(f, "EditOrder", QStringLiteral("позиция в списке"), true);
    StaffCardEnd(this, main, f);
    AddButtons(main);
}

TEditPerformersForm::TEditPerformersForm(QWidget *parent) : TRefCardForm(parent)
{
    QVBoxLayout *main = nullptr;
    QFormLayout *f = StaffCard(this, main, QStringLiteral("Исполнитель"), QStringLiteral("ФИО:"));
    // The picker uses the same element class as tp2RefRanksForm, so a performer's rank is chosen
    // from the ranks book.
    AddRef(f, "EditRank", QStringLiteral("разряд"), RefElementClass<tp2RefElementRanks>());
    // The row has no caption, so the tool tip is the only text telling what the date means.
    AddDate(f, "EditDateDisabled", QString())->setToolTip(QStringLiteral("Дата активации/дезактивации"));
    StaffCardEnd(this, main, f);
    // Added to main after StaffCardEnd, which places it under "Активен" and above the buttons.
    AddCheck(main, "CheckIsCurator", QStringLiteral("Куратор"));
    AddButtons(main);
}

TEditManagersForm::TEditManagersForm(QWidget *parent) : TRefCardForm(parent)
{
    QVBoxLayout *main = nullptr;
    QFormLayout *f = StaffCard(this, main, QStringLiteral("Менеджер"), QStringLiteral("ФИО:"));
    AddDate(f, "EditDateDisabled", QString())->setToolTip(QStringLiteral("Дата активации/дезактивации"));
    StaffCardEnd(this, main, f);
    AddButtons(main);
}

// The shortest form of a card: name, ID and "Активен", with nothing between the helpers.
// TEditContactTypesForm has the same shape.
TEditServiceJobTypesForm::TEditServiceJobTypesForm(QWidget *parent) : TRefCardForm(parent)
{
    QVBoxLayout *main = nullptr;
    QFormLayout *f = StaffCard(this, main, QStringLiteral("Тип услуги"), QStringLiteral("Название:"));
    StaffCardEnd(this, main, f);
    AddButtons(main);
}

tp2RefRanksForm::tp2RefRanksForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Разряды"));
    SetRefListColumns(Grid, {{"name", "Наименование"}, {"rank_order", "Позиция"}});
    KeepRecordActionsByPolicy(this, {ActionAdd, ActionUpdate, ActionDelete, ActionJoin}, "REF:RANKS:EDIT", true);
}

tp2RefPerformersForm::tp2RefPerformersForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Исполнители"));
    // The field is_curator is named both as a column and in the list after the columns, and again
    // in TableAfterOpen; a change of the field name has to reach all three.
    SetRefListColumns(Grid, {
                                {"name", "Наименование"},
                                {"ID", "ID"},
                                {"date_disabled", "Дата активации/ дезактивации"},
                                {"name_rank", "Классность/Разряд"},
                                {"is_curator", "Куратор"},
                            },
                      {QStringLiteral("is_curator")});
    KeepRecordActionsByPolicy(this, {ActionAdd, ActionUpdate, ActionDelete, ActionJoin}, "REF:PERFORMERS:EDIT", true);
}

// The base handler runs first, then the curator flag's display is set. This belongs to opening
// rather than to the constructor because it works on the opened Table.
void tp2RefPerformersForm::TableAfterOpen()
{
    Tp2RefForm::TableAfterOpen();
    ShowFlagsAsV(Table, {QStringLiteral("is_curator")});
}

// There is no policy call here, unlike in the other list constructors of this unit, so the record
// actions stay as the base form sets them.
tp2RefServiceJobTypesForm::tp2RefServiceJobTypesForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Виды услуг"));
    SetRefListColumns(Grid, {{"name", "Наименование"}, {"ID", "ID"}});
}

TEditContactTypesForm::TEditContactTypesForm(QWidget *parent) : TRefCardForm(parent)
{
    QVBoxLayout *main = nullptr;
    QFormLayout *f = StaffCard(this, main, QStringLiteral("Тип контактов"), QStringLiteral("Название:"));
    StaffCardEnd(this, main, f);
    AddButtons(main);
}

tp2RefContactTypesForm::tp2RefContactTypesForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Типы контактов"));
    SetRefListColumns(Grid, {{"name", "Наименование"}, {"ID", "ID"}});
    KeepRecordActionsByPolicy(this, {ActionAdd, ActionUpdate, ActionDelete, ActionJoin}, "REF:CONTACTTYPES:EDIT", true);
}

// A book with both windows here needs two calls, EditForm for the card and
// RegisterRefListFormClass for the list. Managers get only the card.
void RegisterStaffBooks()
{
    EditForm<TEditContactTypesForm>();
    RegisterRefListFormClass<tp2RefContactTypesForm>();
    EditForm<TEditRanksForm>();
    EditForm<TEditPerformersForm>();
    EditForm<TEditManagersForm>();
    EditForm<TEditServiceJobTypesForm>();
    RegisterRefListFormClass<tp2RefRanksForm>();
    RegisterRefListFormClass<tp2RefPerformersForm>();
    RegisterRefListFormClass<tp2RefServiceJobTypesForm>();
}
