/*
 * Edits one commercial offer, with the header widgets and the grid acting as a view over a
 * separate offer model. User input goes into the model through headerToModel and linePosted, while
 * modelToHeader and fillTable rebuild the view from it. The flag FFilling is up during a rebuild,
 * so that the change handlers don't feed half-filled widgets back. Commands that work on lines
 * first copy the grid's position into the model's Current, then change the model, then refill the
 * table and the total. Opening, replacing and closing a document go through CloseDoc, which may
 * refuse and leave everything in place.
 */
#include "CommercialOfferUnit.h"

#include "AppIniFile.h"
#include "CommercialOfferWidgets.h"
#include "DMQueries.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "Field.h"
#include "KnownForms.h"
#include "MemDataSet.h"
#include "RefCardForm.h"
#include "RepoManager.h"
#include "SelectPricePercentUnit.h"
#include "ToolbarHelperUnit.h"
#include "p2RefUnit.h"
#include "zvComboEdit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Holds the ticks of the search menu and the last report chosen for each sender.
const QString kOfferSection = QStringLiteral("TCommercialOfferForm");

// The grid's fields: name, type, size.
struct OfferField
{
    const char *name;
    DataType type;
    // Given for the string fields; the other types carry 0.
    int size;
};
// IDPRIMARY ties a grid row to its model line. It has no grid column, and neither do GTIN, ID and
// SELECTED, but reports can reach them because they read the same table.
const OfferField kOfferFields[] = {
    {"IDPRIMARY", ftLargeint, 0},   {"RECN", ftInteger, 0},        {"MNN", ftString, 300},
    {"NAME", ftString, 300},        {"FORM", ftString, 300},       {"NAME_PRODUCER", ftString, 300},
    {"NAME_COUNTRY", ftString, 300}, {"ADDRESS_PRODUCER", ftString, 300}, {"UNITS", ftString, 50},
    {"QUANTITY_STRING", ftString, 100}, {"PRICE", ftCurrency, 0},  {"NDS", ftInteger, 0},
    {"SUMMARY", ftCurrency, 0},     {"BARCODE", ftString, 100},    {"PRICE_FIRST", ftCurrency, 0},
    {"REG_NUMBER", ftString, 100},  {"GTIN", ftString, 50},        {"ID", ftLargeint, 0},
    {"SELECTED", ftInteger, 0},
};
// The part before the equals sign has to name a field of kOfferFields; the rest is the column
// title.
const QStringList kOfferColumns = {
    QStringLiteral("RECN=№"),           QStringLiteral("MNN=МНН"),
    QStringLiteral("NAME=Наименование"), QStringLiteral("FORM=Форма выпуска"),
    QStringLiteral("NAME_PRODUCER=Производитель"), QStringLiteral("NAME_COUNTRY=Страна"),
    QStringLiteral("ADDRESS_PRODUCER=Производитель -адрес"), QStringLiteral("UNITS=Ед.изм."),
    QStringLiteral("QUANTITY_STRING=Кол-во"), QStringLiteral("PRICE=Цена"),
    QStringLiteral("NDS=НДС"),          QStringLiteral("SUMMARY=На сумму"),
    QStringLiteral("BARCODE=Штрихкод"), QStringLiteral("PRICE_FIRST=Цена производителя"),
    QStringLiteral("REG_NUMBER=№РУ (рег.номер)"),
};
// The typed text fields and their line members.
const std::pair<const char *, QString TOfferLine::*> kOfferTexts[] = {
    {"MNN", &TOfferLine::MNN},         {"NAME", &TOfferLine::NAME},
    {"FORM", &TOfferLine::FORM},       {"NAME_PRODUCER", &TOfferLine::NAME_PRODUCER},
    {"NAME_COUNTRY", &TOfferLine::NAME_COUNTRY}, {"ADDRESS_PRODUCER", &TOfferLine::ADDRESS_PRODUCER},
    {"UNITS", &TOfferLine::UNITS},     {"BARCODE", &TOfferLine::BARCODE},
    {"REG_NUMBER", &TOfferLine::REG_NUMBER}, {"GTIN", &TOfferLine::GTIN},
};

// An open window of the class, else a new one; shown (null when the class is unknown).
QWidget *showOfferNeighbour(const QString &className)
{
    // Hidden top-level windows are in this list too, so a window that was merely hidden is shown
    // again and no second one is created. Letter case in the class name is ignored.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (QString::fromLatin1(w->metaObject()->className()).compare(className, Qt::CaseInsensitive) == 0) {
            w->show();
            w->raise();
            return w;
        }
    QWidget *w = CreateKnownForm(className);
    if (w)
        w->show();
    return w;
}

} // namespace

TCommercialOfferForm::TCommercialOfferForm(QWidget *parent)
    : QWidget(parent), FOffer(std::make_unique<TCommercialOffer>(DMDB())), FTaThis(std::make_unique<MemDataSet>())
{
    setObjectName(QStringLiteral("CommercialOfferForm"));
    setWindowTitle(QStringLiteral("Коммерческое предложение"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *root = new QVBoxLayout(this);
    // The control bar: its bands' layout is kept per window class.
    ControlBar = new QWidget(this);
    ControlBar->setObjectName(QStringLiteral("ControlBar1"));
    auto *bands = new QHBoxLayout(ControlBar);
    bands->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(ControlBar);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    bands->addWidget(ToolBar, 1);
    root->addWidget(ControlBar);
    // The order matters: the tool bar has to exist before buildActions puts buttons on it, and the
    // grid below takes its pop-up commands from the actions made here.
    buildActions();
    buildHeader(root);
    FSource = new DataSource(this, FTaThis.get());
    Grid = OfferGrid(this, "Grid", FSource, kOfferColumns);
    // The grid can be typed into; a posted row reaches the model through the AfterPost handler set
    // below.
    Grid->SetReadOnly(false);
    Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (QAction *a : {ActionSelectAll, ActionMark, ActionClearMarks, ActionInvert, ActionFilter})
        Grid->addAction(a);
    root->addWidget(Grid, 1);
    LabelSummary = new QLabel(this);
    LabelSummary->setObjectName(QStringLiteral("LabelSummary"));
    root->addWidget(LabelSummary);

    RepoManager = new TRepoManager(this);
    RepoManager->GroupName = QStringLiteral("КоммерческоеПредложение");
    RepoManager->CurrentReportType = rtFR;
    // Reports read the grid's own table, so while the marked-lines filter is on they get only the
    // visible lines.
    RepoManager->SetDataSet(FTaThis.get());

    FTaThis->AfterPost = [this](DataSet &ds) { linePosted(ds); };
    RestoreControlBar(ControlBar, true);
    // Every window starts with a new, empty offer, and SetID or CopyTo replaces it later. The call
    // comes last because it fills widgets created above.
    Open(0, 0);
}

// Each dimension takes the larger value: a layout hint of 1200 by 500 becomes 1200 by 640.
QSize TCommercialOfferForm::sizeHint() const { return QWidget::sizeHint().expandedTo(QSize(1000, 640)); }

TCommercialOfferForm::~TCommercialOfferForm()
{
    // The keys have to match those item() reads in buildActions, which are the lower-case action
    // names.
    for (QAction *a : {SearchByName, SearchByMNN, SearchByProducer, SearchByRegNumber})
        GetAppIniFile()->WriteBool(kOfferSection, a->objectName().toLower(), a->isChecked());
    try {
        // Errors are caught here because an exception leaving a destructor would end the program.
        SaveControlBar(ControlBar);
    } catch (const Exception &) {
        // the layout is not worth an error while the window goes
    }
    // The handler holds a pointer to this window, so it is detached before the members are
    // destroyed.
    FTaThis->AfterPost = nullptr;
}

void TCommercialOfferForm::buildActions()
{
    ActionSave = OfferAction(this, "ActionSave", QStringLiteral("Сохранить"), QStringLiteral("Сохранить документ"));
    ActionCancel = OfferAction(this, "ActionCancel", QStringLiteral("Отменить"), QStringLiteral("Отменить изменения в накладной"));
    ActionNew = OfferAction(this, "ActionNew", QStringLiteral("Создать"), QStringLiteral("Создать новый документ"));
    ActionOpen = OfferAction(this, "ActionOpen", QStringLiteral("Открыть"));
    ActionOpen->setEnabled(false);
    ActionClose = OfferAction(this, "ActionClose", QStringLiteral("Закрыть"), QStringLiteral("Закрыть документ"));
    ActionPrint = OfferAction(this, "ActionPrint", QStringLiteral("Печать"));
    ActionReprice = OfferAction(this, "ActionReprice", QStringLiteral("Переоценить"), QStringLiteral("Изменить цены во всем документе"));
    ActionExport = OfferAction(this, "ActionExport", QStringLiteral("Экспорт"));
    ActionExport->setEnabled(false);
    ActionGRLS = OfferAction(this, "ActionGRLS", QStringLiteral("С сайта"),
                             QStringLiteral("Поиск в государственном реестре лекарственных средств (сайт grls)"));
    ActionGRLS->setShortcut(Qt::Key_F7);
    ActionReestr = OfferAction(this, "ActionReestr", QStringLiteral("Реестр"), QStringLiteral("Поиск в реестре цен по МНН или наименованию"));
    ActionReestr->setShortcut(Qt::Key_F8);
    ActionCopy = OfferAction(this, "ActionCopy", QStringLiteral("Копия"), QStringLiteral("Создать и открыть копию документа"));
    ActionSelectAll = OfferAction(this, "ActionSelectAll", QStringLiteral("Выделить всё"));
    ActionSelectAll->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    ActionMark = OfferAction(this, "ActionMark", QStringLiteral("Отметить позицию"));
    ActionMark->setShortcut(QKeySequence(QStringLiteral("Alt+S")));
    ActionClearMarks = OfferAction(this, "ActionClearMarks", QStringLiteral("Снять все отметки"));
    ActionInvert = OfferAction(this, "ActionInvert", QStringLiteral("Инвертировать выделение"));
    ActionFilter = OfferAction(this, "ActionFilter", QStringLiteral("Фильтровать таблицу"));
    ActionFilter->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    ActionFilter->setCheckable(true);

    for (QAction *a : {ActionSave, ActionCancel})
        OfferToolButton(ToolBar, a);
    ToolBar->addSeparator();
    for (QAction *a : {ActionNew, ActionOpen, ActionClose})
        OfferToolButton(ToolBar, a);
    ToolBar->addSeparator();
    OfferToolButton(ToolBar, ActionPrint);
    ToolBar->addSeparator();
    OfferToolButton(ToolBar, ActionReprice);
    ToolBar->addSeparator();
    OfferToolButton(ToolBar, ActionExport);
    ToolBar->addSeparator();
    OfferToolButton(ToolBar, ActionGRLS);
    OfferToolButton(ToolBar, ActionReestr);
    auto *searchMenu = new QMenu(this);
    searchMenu->setObjectName(QStringLiteral("PopupMenuReestr"));
    auto item = [&](const char *name, const QString &caption, bool byDefault) {
        QAction *a = OfferAction(this, name, caption);
        a->setCheckable(true);
        // The default applies until a value has been saved: the search by name starts ticked, the
        // other three don't.
        a->setChecked(GetAppIniFile()->ReadBool(kOfferSection, QString::fromLatin1(name).toLower(), byDefault));
        searchMenu->addAction(a);
        return a;
    };
    // These four ticks choose which fields of the current line FillReestrSearch passes to the
    // register window.
    SearchByName = item("searchbyname", QStringLiteral("Поиск по наименованию"), true);
    SearchByMNN = item("searchbymnn", QStringLiteral("Поиск по МНН"), false);
    SearchByProducer = item("searchbyproducer", QStringLiteral("Поиск по производителю"), false);
    SearchByRegNumber = item("searchbyregnumber", QStringLiteral("Поиск по № РУ (рег.номеру)"), false);
    ActionReestr->setMenu(searchMenu);
    ToolBar->addSeparator();
    OfferToolButton(ToolBar, ActionCopy);
    new TToolbarHelper(ToolBar, true);
    // The register windows come with the registers subsystem; until it registers them the two
    // commands stay hidden.
    ActionGRLS->setVisible(!FindKnownForm(QStringLiteral("TGRLSFindForm")).isEmpty());
    // Availability is tested once per window, so an offer window built before the registration
    // keeps the command hidden.
    ActionReestr->setVisible(!FindKnownForm(QStringLiteral("tP2RefProducerReestrForm")).isEmpty());

    connect(ActionSave, &QAction::triggered, this, [this] { SaveDoc(); });
    // Both commands go through CloseDoc; cancelling passes true to close without saving.
    connect(ActionCancel, &QAction::triggered, this, [this] { CloseDoc(true); });
    connect(ActionClose, &QAction::triggered, this, [this] { CloseDoc(false); });
    connect(ActionNew, &QAction::triggered, this, [this] { newDoc(); });
    connect(ActionPrint, &QAction::triggered, this, [this] { print(); });
    connect(ActionReprice, &QAction::triggered, this, [this] { reprice(); });
    connect(ActionCopy, &QAction::triggered, this, [this] { copy(); });
    connect(ActionGRLS, &QAction::triggered, this, [] { showOfferNeighbour(QStringLiteral("TGRLSFindForm")); });
    connect(ActionReestr, &QAction::triggered, this, [this] { ShowReestr(); });
    // Shared frame for the marking commands. The grid's row goes into the model first, because
    // fillTable later places the cursor by FOffer->Current, which the action itself may move.
    auto marks = [this](const std::function<void()> &act) {
        FOffer->Current = currentLine();
        act();
        fillTable();
        ShowSummary();
    };
    // The slot captures marks by value. It is a local of buildActions, so a reference to it would
    // dangle by the time the command is used.
    connect(ActionSelectAll, &QAction::triggered, this, [=, this] { marks([this] { FOffer->MarkAll(true); }); });
    connect(ActionClearMarks, &QAction::triggered, this, [=, this] { marks([this] { FOffer->MarkAll(false); }); });
    connect(ActionInvert, &QAction::triggered, this, [=, this] { marks([this] { FOffer->InvertMarks(); }); });
    connect(ActionMark, &QAction::triggered, this, [=, this] {
        // With no rows in the grid and no current line in the model the index is negative, and
        // there is nothing to mark.
        if (currentLine() >= 0)
            marks([this] { FOffer->ToggleMark(currentLine()); });
    });
    // Connected to toggled and not to triggered, so that Open(), which unticks the action in code,
    // also resets the filter in the model.
    connect(ActionFilter, &QAction::toggled, this, [=, this](bool on) {
        if (!FOffer->IsOpened())
            return;
        marks([this, on] { FOffer->FilterMarked = on; });
    });
}

void TCommercialOfferForm::buildHeader(QVBoxLayout *root)
{
    auto *row1 = new QHBoxLayout;
    CheckActive = new QCheckBox(QStringLiteral("Активен"), this);
    CheckActive->setObjectName(QStringLiteral("CheckActive"));
    CheckActive->setChecked(true);
    EditDateDoc = new DateEdit(this);
    EditDateDoc->setObjectName(QStringLiteral("EditDateDoc"));
    EditDateEnd = new DateEdit(this);
    EditDateEnd->setObjectName(QStringLiteral("EditDateEnd"));
    EditDateEnd->setSpecialValueText(QStringLiteral(" "));
    EditDaysEnd = new QLineEdit(this);
    EditDaysEnd->setObjectName(QStringLiteral("EditDaysEnd"));
    EditDaysEnd->setMaximumWidth(60);
    row1->addWidget(CheckActive);
    row1->addWidget(new QLabel(QStringLiteral("Дата:"), this));
    row1->addWidget(EditDateDoc);
    row1->addWidget(new QLabel(QStringLiteral("Действует до:  "), this));
    row1->addWidget(EditDateEnd);
    row1->addWidget(EditDaysEnd);
    row1->addStretch(1);
    root->addLayout(row1);
    auto *row2 = new QHBoxLayout;
    EditStorage = OfferOrgEdit(this, "EditStorage", QStringLiteral("FilterIsStorage"));
    EditStorage->setToolTip(QStringLiteral("Наша организация. Не обязательно."));
    EditORG = OfferOrgEdit(this, "EditORG", QStringLiteral("FilterIsOutOrgs"));
    EditORG->setToolTip(QStringLiteral("Клиент"));
    EditManager = OfferOrgEdit(this, "EditManager", QStringLiteral("FilterIsAgent"));
    for (auto [label, edit] : {std::pair{QStringLiteral("От Кого: "), EditStorage}, std::pair{QStringLiteral("Кому: "), EditORG},
                               std::pair{QStringLiteral("Менеджер: "), EditManager}}) {
        row2->addWidget(new QLabel(label, this));
        row2->addWidget(edit, 1);
    }
    root->addLayout(row2);
    auto changed = [this] {
        // Without this guard the first SetDate in modelToHeader would call headerToModel, and the
        // widgets not yet filled would overwrite the new header with the previous document's
        // values.
        if (FFilling)
            return;
        // The model receives the new values before it is told of the change, so HeaderChanged
        // works with the current header.
        headerToModel();
        FOffer->HeaderChanged();
    };
    connect(EditDateDoc, &DateEdit::dateChanged, this, changed);
    connect(EditDateEnd, &DateEdit::dateChanged, this, changed);
    // textEdited fires only for typing. The organisation fields below use textChanged, which also
    // reports text set by code, such as a pick from a list, and so depend on the FFilling guard.
    connect(EditDaysEnd, &QLineEdit::textEdited, this, changed);
    for (TzvComboEdit *e : {EditStorage, EditORG, EditManager})
        connect(e, &QLineEdit::textChanged, this, changed);
    connect(CheckActive, &QCheckBox::toggled, this, [this](bool on) {
        if (!FFilling)
            FOffer->Header.Active = on;
    });
}

void TCommercialOfferForm::headerToModel()
{
    TOfferHeader &h = FOffer->Header;
    h.DateDoc = EditDateDoc->Date();
    h.DateEnd = EditDateEnd->Date();
    // Text that isn't a whole number becomes 0: " 14 " gives 14, while an empty field or "abc"
    // gives 0. modelToHeader shows that 0 as an empty field again.
    h.DaysEnd = EditDaysEnd->text().trimmed().toInt();
    h.IDStorage = BoundID(EditStorage);
    h.IDOrgs = BoundID(EditORG);
    h.IDManager = BoundID(EditManager);
    h.StorageText = EditStorage->text();
    h.Active = CheckActive->isChecked();
}

void TCommercialOfferForm::modelToHeader()
{
    // Raised for the whole refill, since each setter below can fire a change signal.
    FFilling = true;
    const TOfferHeader &h = FOffer->Header;
    EditDateDoc->SetDate(h.DateDoc);
    EditDateEnd->SetDate(h.DateEnd);
    EditDaysEnd->setText(h.DaysEnd == 0 ? QString() : QString::number(h.DaysEnd));
    SetBoundID(EditStorage, h.IDStorage);
    SetBoundID(EditORG, h.IDOrgs);
    SetBoundID(EditManager, h.IDManager);
    CheckActive->setChecked(h.Active);
    FFilling = false;
    // Done after the ids are set, because the sender's text comes from the edit that SetBoundID
    // has just updated.
    FOffer->Header.StorageText = EditStorage->text();
}

void TCommercialOfferForm::fillTable()
{
    // Each Post below calls linePosted through AfterPost; the flag keeps those rows from being
    // written back into the model.
    FFilling = true;
    // The model's current line (which its operations move) becomes the grid's.
    const int at = FOffer->Current;
    const qint64 current = at >= 0 && at < int(FOffer->Lines.size()) ? FOffer->Lines[size_t(at)].IDPRIMARY : 0;
    // The table is rebuilt from its field definitions each time. A closed document therefore ends
    // up with an empty but open table, which the grid and the row checks can still use.
    FTaThis->Close();
    FTaThis->GetFieldDefs().Clear();
    for (const OfferField &f : kOfferFields)
        FTaThis->GetFieldDefs().Add(QLatin1String(f.name), f.type, f.size);
    FTaThis->CreateDataSet();
    if (FOffer->IsOpened()) {
        int n = 0;
        // VisibleLines gives indexes into Lines, so a filtered view still reads the right lines.
        for (int i : FOffer->VisibleLines()) {
            const TOfferLine &l = FOffer->Lines[size_t(i)];
            FTaThis->Append();
            FTaThis->FieldByName(QStringLiteral("IDPRIMARY"))->SetAsLargeInt(l.IDPRIMARY);
            FTaThis->FieldByName(QStringLiteral("RECN"))->SetAsInteger(++n);
            for (const auto &[name, member] : kOfferTexts)
                FTaThis->FieldByName(QLatin1String(name))->SetAsString(l.*member);
            FTaThis->FieldByName(QStringLiteral("QUANTITY_STRING"))->SetAsString(l.QUANTITY_STRING);
            // Price, tax and first price are copied as variants, so an empty value stays null and
            // doesn't turn into 0.
            FTaThis->FieldByName(QStringLiteral("PRICE"))->SetValue(l.PRICE);
            FTaThis->FieldByName(QStringLiteral("NDS"))->SetValue(l.NDS);
            // Calculated from the line on every refill. linePosted doesn't read this field back,
            // so a sum typed into the grid has no effect.
            FTaThis->FieldByName(QStringLiteral("SUMMARY"))->SetAsCurrency(l.Summary());
            FTaThis->FieldByName(QStringLiteral("PRICE_FIRST"))->SetValue(l.PRICE_FIRST);
            FTaThis->FieldByName(QStringLiteral("ID"))->SetValue(l.ID == 0 ? Variant::null() : Variant(l.ID));
            FTaThis->FieldByName(QStringLiteral("SELECTED"))->SetAsInteger(l.Selected ? 1 : 0);
            FTaThis->Post();
        }
        // If the filter hides the remembered line, Locate fails and the cursor goes to the first
        // row.
        if (current == 0 || !FTaThis->Locate(QStringLiteral("IDPRIMARY"), Variant(current)))
            FTaThis->First();
    }
    // The flag is cleared outright and not restored to its earlier value, here and in
    // modelToHeader. Calling one of them inside the other would lift the guard too early.
    FFilling = false;
}

int TCommercialOfferForm::currentLine() const
{
    // Without a grid row the model's own position is used, which can be negative, so callers that
    // index Lines have to check the result.
    if (!FTaThis->Active() || FTaThis->RecordCount() == 0)
        return FOffer->Current;
    // The row is matched to its line by key, because row numbers and line indexes differ under the
    // filter.
    const qint64 primary = FTaThis->FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt();
    for (size_t i = 0; i < FOffer->Lines.size(); ++i)
        if (FOffer->Lines[i].IDPRIMARY == primary)
            return int(i);
    return FOffer->Current;
}

void TCommercialOfferForm::linePosted(DataSet &ds)
{
    if (FFilling)
        return;
    // A line typed into the grid: the new one joins the model, a changed one updates it.
    const Field *primary = ds.FieldByName(QStringLiteral("IDPRIMARY"));
    // Stays -1 when the row has no key or its key isn't in the model; both cases are treated as a
    // new line.
    int i = -1;
    for (size_t k = 0; k < FOffer->Lines.size(); ++k)
        if (!primary->IsNull() && FOffer->Lines[k].IDPRIMARY == primary->AsLargeInt())
            i = int(k);
    if (i < 0) {
        FOffer->AppendLine();
        // AppendLine makes the new line current, so its index is read from there.
        i = FOffer->Current;
    }
    // Taken after the append, since growing the list may move its elements.
    TOfferLine &l = FOffer->Lines[size_t(i)];
    for (const auto &[name, member] : kOfferTexts)
        l.*member = ds.FieldByName(QLatin1String(name))->AsString();
    const QString qnt = ds.FieldByName(QStringLiteral("QUANTITY_STRING"))->AsString();
    // SetQuantityString is called only for changed text, so posting another column leaves the
    // quantity alone.
    if (qnt != l.QUANTITY_STRING)
        l.SetQuantityString(qnt);
    // Passed on as variants, so a cleared cell reaches the model as null and not as 0.
    l.PRICE = ds.FieldByName(QStringLiteral("PRICE"))->Value();
    l.NDS = ds.FieldByName(QStringLiteral("NDS"))->Value();
    FOffer->Current = i;
    FOffer->Store(i);
    // The grid shows the looked-up values after the post has finished.
    QTimer::singleShot(0, this, [this] {
        // fillTable closes and recreates the data set whose AfterPost is still running, so it has
        // to wait for the event loop. With this window as its context, the timer is dropped if the
        // window goes first.
        fillTable();
        ShowSummary();
    });
}

void TCommercialOfferForm::ShowSummary()
{
    LabelSummary->setText(QStringLiteral("Итого: ") + FOffer->ShowSummary().toPlainString());
    QPalette p = LabelSummary->palette();
    // A blue total tells the user that the marked-lines filter is on; black means it is off.
    p.setColor(QPalette::WindowText, FOffer->FilterMarked ? QColor(Qt::blue) : QColor(Qt::black));
    LabelSummary->setPalette(p);
}

void TCommercialOfferForm::Open(qint64 ID, qint64 IDRow)
{
    FOffer->Open(ID, IDRow);
    modelToHeader();
    // Reset after the header is filled, so that loading a document doesn't count as a change to
    // it.
    FOffer->FDocIschanged = 0;
    // If the filter was on, this fires toggled and clears it in the model. It comes before
    // fillTable so that the new document is listed in full.
    ActionFilter->setChecked(false);
    fillTable();
    ShowSummary();
}

void TCommercialOfferForm::SetID(qint64 Value)
{
    // If the current document refuses to close, it stays open and the requested one isn't loaded.
    if (!CloseDoc(false))
        return;
    FOffer->FActiveID = Value;
    Open(Value, 0);
}

bool TCommercialOfferForm::SaveDoc()
{
    // Takes the header straight from the widgets, so the model is saved with what the user sees.
    headerToModel();
    bool ok = false;
    try {
        ok = FOffer->SaveDoc();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при сохранении документа"));
    }
    // The view is refilled after a failure too, so it shows what the model holds at that point.
    // The result is then false, because the exception skips the assignment to ok.
    modelToHeader();
    fillTable();
    ShowSummary();
    return ok;
}

bool TCommercialOfferForm::CloseDoc(bool WithoutSave)
{
    // The header is copied first, so that the model decides about closing with the current field
    // values.
    headerToModel();
    const bool closed = FOffer->CloseDoc(WithoutSave);
    // On a refusal the widgets and the table are left alone, and the user can go on editing.
    if (closed) {
        modelToHeader();
        EditDateDoc->SetDate(0);
        fillTable();
        ShowSummary();
    }
    return closed;
}

void TCommercialOfferForm::newDoc()
{
    if (!CloseDoc(false))
        return;
    // A successful close isn't taken for granted: if the model still reports an open document, no
    // new one is started.
    if (FOffer->IsOpened()) {
        CreateHintW(QStringLiteral("Не могу создать новый документ"));
        return;
    }
    FOffer->FActiveID = 0;
    Open(0, 0);
}

void TCommercialOfferForm::reprice()
{
    if (!FOffer->IsOpened() || FOffer->Lines.empty()) {
        FOffer->Reprice(0, 0, rsAll); // shows the refusal
        return;
    }
    FOffer->Current = currentLine();
    // Asks again until the model accepts the values or the user cancels. The variables are
    // declared inside the loop, so each round starts from zeros and not from the rejected input.
    for (;;) {
        double percent = 0;
        int rounding = 0, scope = 0;
        // AskReprice, when set, takes the place of the dialog and has to fill the same three
        // values.
        const bool ok = AskReprice ? AskReprice(percent, rounding, scope) : TSelectPricePercentForm::Ask(this, percent, rounding, scope);
        if (!ok)
            return;
        // The scope arrives as a plain number and is cast, so the numbers the dialog returns have
        // to match the order of TRepriceScope.
        if (FOffer->Reprice(percent, rounding, TRepriceScope(scope)))
            break;
    }
    fillTable();
    ShowSummary();
}

void TCommercialOfferForm::copy()
{
    headerToModel();
    if (!FOffer->CanCopy())
        return;
    // The copy opens in a second window with the same parent, and the source document stays open.
    // The new window deletes itself on close.
    auto *dest = new TCommercialOfferForm(parentWidget());
    FOffer->CopyTo(dest->Offer());
    // CopyTo changes only the model of the new window, so its header, table and total have to be
    // refreshed by hand.
    dest->modelToHeader();
    dest->fillTable();
    dest->ShowSummary();
    dest->show();
}

void TCommercialOfferForm::print()
{
    headerToModel();
    if (!FOffer->CanPrint())
        return;
    auto *ini = GetAppIniFile();
    // The report choice is kept per sender, with the sender's name as part of the key: "Склад 1"
    // uses "currentreportСклад 1". The text is read once, so loading and saving use the same key.
    const QString from = EditStorage->text();
    RepoManager->CurrentReportName = ini->ReadString(kOfferSection, QStringLiteral("currentreport") + from, QString());
    RepoManager->CurrentReportType =
        TReportTypes(ini->ReadInteger(kOfferSection, QStringLiteral("currentreporttype") + from, int(rtFR)));
    const TOfferHeader &h = FOffer->Header;
    auto date = [](DateTime d) { return d == 0 ? Variant::null() : Variant::fromDateTime(d); };
    RepoManager->SetVariable(QStringLiteral("VarID"), Variant(FOffer->FActiveID));
    RepoManager->SetVariable(QStringLiteral("VarDateDoc"), date(h.DateDoc));
    RepoManager->SetVariable(QStringLiteral("VarDateEnd"), date(h.DateEnd));
    RepoManager->SetVariable(QStringLiteral("VarDaysEnd"), Variant(h.DaysEnd));
    RepoManager->SetVariable(QStringLiteral("VarID_STORAGE"), Variant(h.IDStorage));
    RepoManager->SetVariable(QStringLiteral("VarNAME_STORAGE"), Variant(EditStorage->text()));
    RepoManager->SetVariable(QStringLiteral("VarID_ORG"), Variant(h.IDOrgs));
    RepoManager->SetVariable(QStringLiteral("VarNAME_ORG"), Variant(EditORG->text()));
    RepoManager->Execute(0);
    // Written after Execute, so a report chosen while it ran becomes the default for this sender
    // next time.
    ini->WriteString(kOfferSection, QStringLiteral("currentreport") + from, RepoManager->CurrentReportName);
    ini->WriteInteger(kOfferSection, QStringLiteral("currentreporttype") + from, int(RepoManager->CurrentReportType));
}

void TCommercialOfferForm::AddRowFromGRLS(const QString &pName, const QString &pForm, bool NewRow,
                                          const QString &pNameProducer, const QString &pNameCountry,
                                          const QString &pAddressProducer, const QString &pMNN, const QString &pRegNumber)
{
    // Copies the grid's position into the model, so that with NewRow false the call works from the
    // row the user has selected. The same step opens SetRowFromProducerReestr.
    FOffer->Current = currentLine();
    FOffer->AddRowFromGRLS(pName, pForm, NewRow, pNameProducer, pNameCountry, pAddressProducer, pMNN, pRegNumber);
    fillTable();
    ShowSummary();
}

void TCommercialOfferForm::SetRowFromProducerReestr(bool NewRow, const QString &pBarcode)
{
    FOffer->Current = currentLine();
    FOffer->SetRowFromProducerReestr(NewRow, pBarcode);
    // The call changes only the model, so the table and the total are rebuilt to show the result.
    fillTable();
    ShowSummary();
}

void TCommercialOfferForm::closeEvent(QCloseEvent *e)
{
    // A document that refuses to close keeps the window open. An accepted event leads to the
    // window's deletion through WA_DeleteOnClose.
    if (!CloseDoc(false))
        e->ignore();
    else
        e->accept();
}

QWidget *TCommercialOfferForm::ShowReestr()
{
    QWidget *w = showOfferNeighbour(QStringLiteral("tP2RefProducerReestrForm"));
    // The cast gives null when the window couldn't be created or is of another class, and
    // FillReestrSearch then does nothing. The caller still gets the window, or null.
    FillReestrSearch(qobject_cast<Tp2RefForm *>(w));
    return w;
}

void TCommercialOfferForm::FillReestrSearch(Tp2RefForm *Reestr)
{
    const int at = currentLine();
    // Without a register window, an open document or a current line there is nothing to search
    // for, and the register's filters stay as they were.
    if (!Reestr || !FOffer->IsOpened() || at < 0)
        return;
    TReestrSearchItems items;
    items.ByName = SearchByName->isChecked();
    items.ByMNN = SearchByMNN->isChecked();
    items.ByProducer = SearchByProducer->isChecked();
    items.ByRegNumber = SearchByRegNumber->isChecked();
    // Each pair holds the number of a filter line in the register window and the text to put
    // there; the ticks in items decide which fields of the offer line take part.
    for (const auto &[n, text] : ReestrSearchLines(FOffer->Lines[size_t(at)], items))
        Reestr->SetFilterStringLine(n, text);
}
