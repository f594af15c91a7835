/*
 * Shows the cards of one goods item in a grid and lets the user pick one to link. The rows, the
 * filtering, the cell colours and the texts come from a TJoinKartList; the dialog passes it the
 * goods ID and the balance filter, then refreshes the title, the balance label and the grid.
 * Accepting only closes the dialog with its result, and the list stands on the chosen row for the
 * caller. Both filter positions are read from the workstation's settings on opening and written
 * back on destruction.
 */
#include "GetJOinKartUnit.h"

#include "AppIniFile.h"
#include "DMQueries.h"
#include "DataSource.h"
#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"
#include "zvFormSaver.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("TGetJoinKartForm");

struct ColumnSpec
{
    // Field is converted as Latin-1 and Title as UTF-8, so only the titles may hold Cyrillic
    // letters.
    const char *Name, *Field, *Title;
    bool Bold;
};
// The declared columns and the list column each shows; columns without a value stay empty.
const ColumnSpec kColumns[] = {
    {"Kol", "QUANTITY_STRING", "Приход", false}, {"Ostat", "BALANCE_STRING", "Остаток", true},
    {"FreeOstat", "BALANCE_FREE", "Свободно", false}, {"BarCode", "BARCODE", "Штрих-код", false},
    {"NN", "CODE_GOODS", "Код", false}, {"kart", "ID_CARDS", "№ Карточки", false},
    {"RS_Cena", "PRICE_OUT", "Цена", true}, {"cena", "PRICE_CARDS", "Прих.Цена", false},
    {"FirstCena", "PRICE_FIRST_CARDS", "Цена произв.", false}, {"Sertif", "CERTIFICATE_CARDS", "Сертификат", false},
    {"seria", "SERIA_CARDS", "Серия", false}, {"Srok", "SHELF_LIFE_CARDS", "Срок до..", false},
    {"FirstProc", "PERCENT_FIRST", "% Нац.Произв.", false}, {"ThProc", "PERCENT", "% Нац.", false},
    {"NotOtgrus", "BALANCE_NSH_STRING", "Не отгружено", false}, {"Kurs", "", "Курс $", false},
    {"CenaRUB", "", "Цена (rub)", false}, {"rs_cenaRUB", "", "Прод.цена (RUB)", false},
    {"FirstCenaRUB", "", "Цена произв.(RUB)", false}, {"EM", "PLACE_CAP", "Емкость", false}, {"UPA", "", "Мест", false},
    {"ROSN", "", "+Штук", false}, {"NDS", "NDS", "НДС", false}, {"Nalog5", "", "Налог 5%", false},
    {"SKLAD", "NAME_STORAGE", "Склад", false}, {"Analize", "ANALIZE_CARDS", "№ анализа", false},
    {"PostName", "NAME_ORG", "Поставщик", false}, {"postnomer", "NUMBER_DOC_II", "номер прих.", false},
    {"postdata", "DATE_DOC_II", "Дата прих.", false}, {"postID_doc", "NUMBER_DOC_ORGS_II", "Код док. прих.", false},
    {"regn", "REG_NUMBER_CARDS", "Идент. номер", false}, {"producername", "NAME_PRODUCER", "Производитель", false},
};

} // namespace

// The list is created before the body runs, because the data source below takes the address of its
// dataset.
TGetJoinKartForm::TGetJoinKartForm(QWidget *parent) : QDialog(parent), FList(std::make_unique<TJoinKartList>(::DM()))
{
    setObjectName(QStringLiteral("GetJoinKartForm"));
    setWindowTitle(QStringLiteral("Карточки товара:"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(this);
    FSource = new DataSource(this, &FList->TaThis);
    DBGrid = new TzvDBGrid(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    for (const ColumnSpec &c : kColumns) {
        TzvColumn *col = DBGrid->Columns().Add();
        col->SetFieldName(QString::fromLatin1(c.Field));
        col->SetTitleCaption(QString::fromUtf8(c.Title));
        col->SetReadOnly(true);
        if (c.Bold) {
            QFont f = DBGrid->font();
            f.setBold(true);
            col->SetFont(f);
        }
    }
    DBGrid->OnGetCellParams = [this](QObject *, Field *field, CellFont &font, TColor &background, bool highlight) {
        // Highlighted cells keep the grid's selection colours, and there is nothing to colour
        // without a field or an open dataset.
        if (!field || highlight || !FList->TaThis.Active())
            return;
        const TJoinKartList::CellParams p = FList->CellColours(field->FieldName());
        // Each part is applied only when the list gives it, so the grid's own font and background
        // remain otherwise.
        if (p.HasFont)
            font.Color = TColor(p.Font);
        if (p.Bold)
            font.Font.setBold(true);
        if (p.HasBackground)
            background = TColor(p.Background);
    };
    layout->addWidget(DBGrid, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Фильтр остатков:"), this));
    EditFilterOstat = new QComboBox(this);
    EditFilterOstat->setObjectName(QStringLiteral("EditFilterOstat"));
    EditFilterOstat->addItems(TJoinKartList::FilterOstatItems());
    bottom->addWidget(EditFilterOstat);
    bottom->addWidget(new QLabel(QStringLiteral("Выбор карточек:"), this));
    EditFilterChoiceOstat = new QComboBox(this);
    EditFilterChoiceOstat->setObjectName(QStringLiteral("EditFilterChoiceOstat"));
    EditFilterChoiceOstat->addItems(TJoinKartList::FilterChoiceOstatItems());
    bottom->addWidget(EditFilterChoiceOstat);
    bottom->addWidget(new QLabel(QStringLiteral("Остаток:"), this));
    LabKol = new QLabel(QStringLiteral("0"), this);
    LabKol->setObjectName(QStringLiteral("LabKol"));
    bottom->addWidget(LabKol);
    bottom->addStretch();
    BitBtnOk = new QPushButton(QStringLiteral("Связать"), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnOk->setDefault(true);
    bottom->addWidget(BitBtnOk);
    layout->addLayout(bottom);

    ActionJoin = new QAction(QStringLiteral("Связать"), this);
    ActionJoin->setObjectName(QStringLiteral("ActionJoin"));
    // Qt treats the main Enter key and the keypad's as two different keys, so both are listed.
    ActionJoin->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    ActionJoin->setShortcutContext(Qt::WindowShortcut);
    connect(ActionJoin, &QAction::triggered, this, &QDialog::accept);
    // The button triggers the action instead of accepting by itself, so button, keys and context
    // menu all take the same path.
    connect(BitBtnOk, &QPushButton::clicked, ActionJoin, &QAction::trigger);
    ActionCancel = new QAction(this);
    ActionCancel->setObjectName(QStringLiteral("ActionCancel"));
    ActionCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    ActionCancel->setShortcutContext(Qt::WindowShortcut);
    connect(ActionCancel, &QAction::triggered, this, &QDialog::reject);
    addAction(ActionJoin);
    addAction(ActionCancel);
    // With ActionsContextMenu the grid's menu consists of the actions added to the grid itself, so
    // adding the action to the dialog alone would not show it there.
    DBGrid->addAction(ActionJoin);
    DBGrid->setContextMenuPolicy(Qt::ActionsContextMenu);

    TAppIniFile *app = GetAppIniFile();
    // Each combo box has the positions 0 and 1, so a stored value outside them is brought to the
    // nearer one: 5 becomes 1 and -3 becomes 0. Without a stored value the balance filter starts
    // at 0 and the choice filter at 1.
    EditFilterOstat->setCurrentIndex(qBound(0, app->ReadInteger(kSection, QStringLiteral("filterostat"), 0), 1));
    EditFilterChoiceOstat->setCurrentIndex(qBound(0, app->ReadInteger(kSection, QStringLiteral("filterchoiceostat"), 1), 1));
    // Set as a plain field, before the signal is connected, so that nothing is filtered or
    // refreshed while no goods item has been given.
    FList->FilterOstat = EditFilterOstat->currentIndex();
    connect(EditFilterOstat, &QComboBox::currentIndexChanged, this, [this](int i) {
        // A combo box reports -1 when nothing is selected; that is taken as the first filter.
        FList->SetFilterOstat(qMax(i, 0));
        refresh();
    });
    DBGrid->SetDataSource(FSource);
    // Not a leak: the dialog is its parent and deletes it.
    new TzvFormSaver(this);
    resize(1000, 420);
}

TGetJoinKartForm::~TGetJoinKartForm()
{
    // An exception leaving a destructor ends the program, so a failure to store the filters is
    // swallowed.
    try {
        TAppIniFile *app = GetAppIniFile();
        app->WriteInteger(kSection, QStringLiteral("filterostat"), EditFilterOstat->currentIndex());
        app->WriteInteger(kSection, QStringLiteral("filterchoiceostat"), EditFilterChoiceOstat->currentIndex());
    } catch (...) {
    }
    // The grid is a child widget, deleted by the base class after FList is gone. It is detached
    // first, so that it does not reach for the rows while they are closed and destroyed.
    DBGrid->SetDataSource(nullptr);
    FList->TaThis.Close();
}

void TGetJoinKartForm::SetThID_GOODS(qint64 ID)
{
    // The list must take the new ID before refresh, which only shows what the list has already
    // worked out.
    FList->SetThID_GOODS(ID);
    refresh();
}

void TGetJoinKartForm::refresh()
{
    setWindowTitle(FList->Caption);
    LabKol->setText(FList->LabKol);
    // The source is taken off and put back so that the grid binds afresh to the reloaded rows.
    DBGrid->SetDataSource(nullptr);
    DBGrid->SetDataSource(FSource);
    DBGrid->SetSelectedIndex(0);
}

void TGetJoinKartForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Gives the grid the keyboard on each showing, so the arrow keys move through the cards at
    // once and not through a filter box.
    DBGrid->setFocus();
}
