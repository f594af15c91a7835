/*
 * Extends the base reference list with the price register's own filters, its registration and
 * import actions, and the hand-over of a row to a document. Typing in a filter field or clicking a
 * checkbox restarts the base's SearchTimer; the controls are read through Filter() when
 * ApplyFilters prepares the list query. Each focus change in the program repeats the search for a
 * window that takes rows, and its result switches the selection actions, which Enter and double
 * click on the grid also obey. The checkbox states are kept in the ini file from one window to the
 * next, while the field texts travel in the filter string.
 */
#include "p2RefProducerReestrUnit.h"

#include "AppIniFile.h"
#include "BadSeriesWidgets.h"
#include "CompHelpersUi.h"
#include "DataSource.h"
#include "FBUserProgram.h"
#include "GRLSFindUnit.h"
#include "ImportRegistryTypesUnit.h"
#include "InterfaceProducerReestrRowDestinationUnit.h"
#include "RefListColumns.h"
#include "RefListDataSet.h"
#include "RegistryThread.h"
#include "zvDB.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The constructor reads the checkbox states from this ini section and the destructor writes them
// there, so changing the text makes the saved states unreachable.
const QString ReestrSection = QStringLiteral("tP2RefProducerReestrForm");

// Text of one field in the current row. A closed or empty table and an absent field all give an
// empty string, so a caller that must tell "no row" from "blank value" tests the table first, as
// SelectRow and CopyBarcode do.
QString CurrentText(Tp2RefForm *f, const char *field)
{
    if (!f->Table || !f->Table->Active() || f->Table->IsEmpty())
        return QString();
    ::Field *x = f->Table->FindField(QString::fromLatin1(field));
    return x ? x->AsString() : QString();
}

} // namespace

// Relies on what the base constructor has already made: the layout, SearchTimer, Grid, ToolBar1
// and MainPopup are used here without a check.
tP2RefProducerReestrForm::tP2RefProducerReestrForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Реестр цен ЖНВЛС"));
    SearchFieldIndexed = QStringLiteral("NAME");
    // The cast gives null for any other kind of layout and root is used unchecked, so the base has
    // to keep a QVBoxLayout.
    auto *root = qobject_cast<QVBoxLayout *>(layout());
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PanelFilters"));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(2, 0, 2, 0);
    const QString likeHint = QStringLiteral("Выкл: точное совпадение, Вкл: поиск похожих");
    int row = 0;
    auto filter = [&](const char *name, const char *likeName, const QString &caption, QCheckBox *&like) {
        auto *e = new QLineEdit(panel);
        e->setObjectName(QString::fromLatin1(name));
        like = new QCheckBox(QStringLiteral("Похожее"), panel);
        like->setObjectName(QString::fromLatin1(likeName));
        like->setToolTip(likeHint);
        grid->addWidget(e, row / 2, (row % 2) * 3);
        grid->addWidget(new QLabel(caption, panel), row / 2, (row % 2) * 3 + 1);
        grid->addWidget(like, row / 2, (row % 2) * 3 + 2);
        ++row;
        // Every edit restarts the timer's interval, so quick typing leads to one search after the
        // last key. textEdited does not come from setText, which is why SetFilterString starts the
        // timer itself.
        connect(e, &QLineEdit::textEdited, SearchTimer, qOverload<>(&QTimer::start));
        // Lets eventFilter catch Enter in the field.
        e->installEventFilter(this);
        return e;
    };
    EditBarCode = filter("EditBarCode", "CheckBarcodeLike", QStringLiteral("-штрих-код"), CheckBarcodeLike);
    EditMNN = filter("EditMNN", "CheckMNNLike", QStringLiteral("-МНН"), CheckMNNLike);
    EditProducer = filter("EditProducer", "CheckProducerLike", QStringLiteral("-Производитель"), CheckProducerLike);
    EditREgNumber = filter("EditREgNumber", "CheckRegNumberLike", QStringLiteral("-рег.номер"), CheckRegNumberLike);
    CheckOnlyLastBarcodes = new QCheckBox(QStringLiteral("Только последние цены"), panel);
    CheckOnlyLastBarcodes->setObjectName(QStringLiteral("CheckOnlyLastBarcodes"));
    CheckOnlyLastBarcodes->setToolTip(QStringLiteral("Отобразить только штрихкоды с последними ценами"));
    grid->addWidget(CheckOnlyLastBarcodes, 2, 0, 1, 3);
    root->insertWidget(1, panel);
    // The five checkboxes must exist by now, as checks() returns the member pointers as they are.
    // The signal is clicked, not toggled, so restoring the states with setChecked further down
    // starts no search.
    for (QCheckBox *c : checks())
        connect(c, &QCheckBox::clicked, this, [this] {
            // With a closed table the click only changes the state, which Filter() reads when it
            // is next called.
            if (Table && Table->Active())
                SearchTimer->start();
        });

    auto act = [this](const char *name, const QString &caption, const QString &hint, int key = 0) {
        return MakeNamedAction(this, name, caption, hint, key ? QKeySequence(key) : QKeySequence());
    };
    ActionImport = act("ActionImport", QStringLiteral("Импорт"), QStringLiteral("Принять новый реестр цен"));
    ActionAutoReg = act("ActionAutoReg", QStringLiteral("Автокоды по всем справочникам"), QString());
    ActionReReg = act("ActionReReg", QStringLiteral("Автокоды по всем справочникам с перерегистрацией"), QString());
    ActionManualGoods = act("ActionManualGoods", QStringLiteral("Ручная регистрация товаров"),
                            QStringLiteral("Согласование справочников по наименованиям товаров"));
    ActionManualProducers = act("ActionManualProducers", QStringLiteral("Ручная регистрация производителей"),
                                QStringLiteral("Согласование справочников по наименованиям производителей"));
    ActionManualGoods->setEnabled(false);
    ActionManualProducers->setEnabled(false);
    ActionGRLS = act("ActionGRLS", QStringLiteral("Реестр ЛС"),
                     QStringLiteral("Перейти в реестр ЛС, отфильтровав его по выбранному №РУ (рег.номеру)"));
    ActionEnter = act("ActionEnter", QStringLiteral("Выбрать"), QStringLiteral("Добавить товар из реестра в новую строку документа"));
    ActionEnter1 = act("ActionEnter1", QStringLiteral("Выбрать в текущую строку"),
                       QStringLiteral("Выбрать товар из реестра в текущую строку документа"));
    ActionCopyBarcodes = act("ActionCopyBarcodes", QStringLiteral("Скопировать штрихкоды в буфер обмена"), QString());
    ActionCopyBarcodes->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    // Ctrl+B works only while the focus is in a widget that holds the action or in a child of it,
    // so other windows can use the same keys.
    ActionCopyBarcodes->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    MainPopup->addAction(ActionCopyBarcodes);

    ToolBar1->addAction(ActionImport);
    auto *regButton = new QToolButton(ToolBar1);
    regButton->setObjectName(QStringLiteral("ButtonRegistry"));
    regButton->setText(QStringLiteral("Регистрация"));
    regButton->setToolTip(QStringLiteral("Регистрация справочников"));
    // The button has no action of its own, so a press opens the menu at once.
    regButton->setPopupMode(QToolButton::InstantPopup);
    auto *regMenu = new QMenu(regButton);
    regMenu->addActions({ActionAutoReg, ActionReReg});
    regMenu->addSeparator();
    regMenu->addActions({ActionManualGoods, ActionManualProducers});
    regButton->setMenu(regMenu);
    ToolBar1->addWidget(regButton);
    ToolBar1->addAction(ActionGRLS);

    PanelDocSelect = new QWidget(this);
    PanelDocSelect->setObjectName(QStringLiteral("PanelDocSelect"));
    auto *sel = new QHBoxLayout(PanelDocSelect);
    sel->setContentsMargins(2, 0, 2, 0);
    sel->addWidget(new QLabel(QStringLiteral("Выбрать в документ:"), PanelDocSelect));
    for (QAction *a : {ActionEnter, ActionEnter1}) {
        auto *b = new QToolButton(PanelDocSelect);
        // The button takes its text, hint and enabled state from the action, so UpdateDestination
        // has to switch only the actions.
        b->setDefaultAction(a);
        sel->addWidget(b);
    }
    sel->addStretch(1);
    // Position 2 puts the panel right under the filter panel, which was inserted at 1.
    root->insertWidget(2, PanelDocSelect);

    // The list is read again only after LoadRegistry returns true; a missing right or an
    // unfinished import leaves it as it is.
    connect(ActionImport, &QAction::triggered, this, [this] {
        if (LoadRegistry(this))
            ActionRefreshExecute();
    });
    connect(ActionAutoReg, &QAction::triggered, this, [this] { AutoRegister(false); });
    connect(ActionReReg, &QAction::triggered, this, [this] { AutoRegister(true); });
    connect(ActionGRLS, &QAction::triggered, this, [this] { OpenGRLS(); });
    connect(ActionEnter, &QAction::triggered, this, [this] { SelectRow(true); });
    connect(ActionEnter1, &QAction::triggered, this, [this] { SelectRow(false); });
    connect(ActionCopyBarcodes, &QAction::triggered, this, [this] { CopyBarcode(); });
    // Document windows open and close without telling this one, and the focus change that goes
    // with it serves as the signal. With this form as the context object, the connection ends when
    // the form is destroyed.
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateDestination(); });
    // Key presses reach the grid itself but mouse events reach its viewport, so both are watched.
    Grid->installEventFilter(this);
    if (Grid->viewport())
        Grid->viewport()->installEventFilter(this);

    SetRefListColumns(Grid, {
                                {"barcode", "Штрихкод"},
                                {"name", "Наименование товара"},
                                {"form", "Форма выпуска"},
                                {"mnn", "Международное название"},
                                {"Price", "Цена"},
                                {"name_producer", "Производитель"},
                                {"NAME_PRODUCER_COUNTRY", "Производитель -страна"},
                                {"REG_DATE", "Дата регистрации"},
                                {"NAME_SOURCE", "Источник"},
                                {"NAME_OWNER", "Владелец РУ"},
                                {"NAME_OWNER_COUNTRY", "Владелец РУ -страна"},
                                {"name_PACKER", "Упаковщик"},
                                {"NAME_PACKER_COUNTRY", "Упаковщик -страна"},
                                {"REG_NUMBER", "№ РУ"},
                                {"ORDER_NUMBER", "№ решения"},
                                {"ATX", "АТХ"},
                                {"PLACE_CAP", "Кол-во в потреб. упак"},
                                {"ISPRIMARY_PACK", "Цена указана для первич. упаковки"},
                                {"max_reg_date", "Последняя дата в реестре"},
                                {"NAME_PRODUCER_FULL", "Полное название производителя"},
                                {"NAME_ISSUING_CONTROL", "Выпускающий контроль"},
                                {"NAME_ISSUING_CONTROL_COUNTRY", "Вып.контроль -страна"},
                                {"date_start", "Дата начала действия"},
                            });
    CustomIniFile *ini = GetAppIniFile();
    // The key is the checkbox's object name, so renaming the object drops its saved state. Without
    // a saved value the box is off, which for the "Похожее" boxes means an exact match.
    for (QCheckBox *c : checks())
        c->setChecked(ini->ReadBool(ReestrSection, c->objectName(), false));
    // The import and the registration follow the register's own rights keys.
    ActionImport->setEnabled(UserProgram()->CheckPolicy(QStringLiteral("REF:PRODUCERREESTR:Импорт")));
    // One right governs both kinds of registration.
    const bool registration = UserProgram()->CheckPolicy(QStringLiteral("REF:PRODUCERREESTR:Регистрация"));
    ActionAutoReg->setEnabled(registration);
    ActionReReg->setEnabled(registration);
    // Sets the first state of the hand-over panel, which would otherwise stay visible until the
    // focus moves.
    UpdateDestination();
}

// The checkboxes can still be read here: child widgets are deleted by the QWidget destructor,
// which runs after this body.
tP2RefProducerReestrForm::~tP2RefProducerReestrForm()
{
    CustomIniFile *ini = GetAppIniFile();
    for (QCheckBox *c : checks())
        ini->WriteBool(ReestrSection, c->objectName(), c->isChecked());
}

// The one list behind connecting, restoring and saving the checkboxes. A new checkbox added here
// gets all three, but Filter() needs its own line for it.
QList<QCheckBox *> tP2RefProducerReestrForm::checks() const
{
    return {CheckBarcodeLike, CheckMNNLike, CheckProducerLike, CheckOnlyLastBarcodes, CheckRegNumberLike};
}

// Takes a snapshot of the controls, with the texts exactly as typed, not trimmed.
TProducerReestrFilter tP2RefProducerReestrForm::Filter() const
{
    TProducerReestrFilter f;
    f.Barcode = EditBarCode->text();
    f.MNN = EditMNN->text();
    f.Producer = EditProducer->text();
    f.RegNumber = EditREgNumber->text();
    f.BarcodeLike = CheckBarcodeLike->isChecked();
    f.MNNLike = CheckMNNLike->isChecked();
    f.ProducerLike = CheckProducerLike->isChecked();
    f.RegNumberLike = CheckRegNumberLike->isChecked();
    f.OnlyLastBarcodes = CheckOnlyLastBarcodes->isChecked();
    return f;
}

// The base puts its conditions on the list query first, then the register's own filters are
// applied to the same query. Table must exist by then.
void tP2RefProducerReestrForm::ApplyFilters()
{
    Tp2RefForm::ApplyFilters();
    ApplyProducerReestrFilters(Table->ListQuery(), Filter());
}

QString tP2RefProducerReestrForm::GetFilterString() { return ProducerReestrFilterString(Tp2RefForm::GetFilterString(), Filter()); }

// Restores the texts from the lines of the filter string: the first belongs to the base's search
// field, the next four to this form's fields. The lines are indexed without a check, so
// ProducerReestrFilterLines has to return at least five for any Value. The checkboxes keep their
// state.
void tP2RefProducerReestrForm::SetFilterString(const QString &Value)
{
    const QStringList lines = ProducerReestrFilterLines(Value);
    EditSubText->setText(lines[0]);
    EditBarCode->setText(lines[1]);
    EditMNN->setText(lines[2]);
    EditProducer->setText(lines[3]);
    EditREgNumber->setText(lines[4]);
    // setText does not trigger the connection made for typing, so an open list has to be told to
    // search again.
    if (Table && Table->Active())
        SearchTimer->start();
}

// The formats are set on the fields of the opened table, which is why this waits for the opening.
void tP2RefProducerReestrForm::TableAfterOpen()
{
    Tp2RefForm::TableAfterOpen();
    SetFieldsDisplayFormat(Table, QStringLiteral("V; ; ;"), QStringLiteral("isprimary_pack"));
    SetFieldsDisplayFormat(Table, QStringLiteral(",0.00##;; ;"), QStringLiteral("price"));
}

// Windows are tried from front to back, so with several suitable documents the one nearest the
// front wins; a window whose IsOpened() is false is passed over. The pointer is borrowed and may
// go stale when windows close, so callers look it up each time and do not keep it.
IInterfaceProducerReestrRowDestination *tP2RefProducerReestrForm::FindDestination()
{
    for (QWidget *w : OpenFormsFrontToBack())
        if (auto *d = dynamic_cast<IInterfaceProducerReestrRowDestination *>(w))
            if (d->IsOpened())
                return d;
    return nullptr;
}

// eventFilter asks whether the actions are enabled, so this also decides whether Enter and double
// click on the grid select a row.
void tP2RefProducerReestrForm::UpdateDestination()
{
    const bool on = FindDestination() != nullptr;
    PanelDocSelect->setVisible(on);
    ActionEnter->setEnabled(on);
    ActionEnter1->setEnabled(on);
}

// Hands over only the barcode, and the receiving window has to find the rest by it. NewRow asks
// for a new document row, false for the current one.
void tP2RefProducerReestrForm::SelectRow(bool NewRow)
{
    if (!Table || !Table->Active() || Table->IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица в реестре цен не открыта или пуста"));
        return;
    }
    const QString barcode = CurrentText(this, "BARCODE");
    if (barcode.isEmpty()) {
        CreateHintW(QStringLiteral("Штрихкод пуст!"));
        return;
    }
    // Looked up afresh, since the window may have closed after the last UpdateDestination; without
    // a destination nothing happens.
    if (IInterfaceProducerReestrRowDestination *d = FindDestination())
        d->SetRowFromProducerReestr(NewRow, barcode);
}

// The clipboard keeps its content when there is no row or the row has no barcode.
void tP2RefProducerReestrForm::CopyBarcode()
{
    if (!Table || !Table->Active() || Table->IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица не открыта или пуста"));
        return;
    }
    const QString barcode = CurrentText(this, "BARCODE");
    if (barcode.isEmpty()) {
        CreateHintW(QStringLiteral("Штрихкод в этой строке пуст"));
        return;
    }
    QApplication::clipboard()->setText(barcode);
    CreateHint(QStringLiteral("Штрихкод ") + barcode + QStringLiteral(" сохранен в буфере обмена"), QString(), -1, mtCustom);
}

// Works on every row of the list as filtered now, not on the current one. The ids are collected
// here first, then a thread does the registration while this method returns.
void tP2RefProducerReestrForm::AutoRegister(bool ReReg)
{
    if (!Table || !Table->Active()) {
        CreateHintE(QStringLiteral("Не открыты данные"));
        return;
    }
    // Rows not yet fetched would be missing from the ids.
    Table->FetchAll();
    QList<qint64> ids;
    if (!Table->IsEmpty()) {
        // The bookmark is taken before the walk moves the current row, and the controls are off so
        // that the grid does not follow each step. Going back comes before EnableControls, so the
        // grid wakes up on the user's own row.
        const auto mark = Table->GetBookmark();
        Table->DisableControls();
        for (Table->First(); !Table->Eof(); Table->Next())
            ids << Table->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        Table->GotoBookmark(mark);
        Table->EnableControls();
    }
    // ReReg both selects the registration SQL and is passed on to the thread. An open but empty
    // table gives an empty id list, and the thread is started all the same.
    auto *th = new TMyRegistryThread(ids, TMyRegistryThread::ProducerReestrDeleteSQL(),
                                     TMyRegistryThread::ProducerReestrRegisterSQL(ReReg), ReReg);
    auto *wait = new TMyWait(QStringLiteral("Идет авторегистрация"), this, this, true, true);
    wait->SetAdvancedText(QStringLiteral("Копирование данных"));
    // The wait window and its flag are set before start(), because from then on the thread runs
    // alongside this code.
    th->SetWaitForm(wait);
    th->FreeWaitForm = true;
    th->start();
}

void tP2RefProducerReestrForm::OpenGRLS()
{
    TGRLSFindForm *f = TGRLSFindForm::FindOrCreate();
    f->show();
    f->raise();
    // Lets the search window finish showing itself before a search begins. The row is read after
    // this, so it is the one current once the pending events are done.
    QApplication::processEvents();
    const QString reg = CurrentText(this, "REG_NUMBER");
    if (!reg.isEmpty())
        f->SearchByRegNumber(reg);
}

// Static, so it can be called without this window and its disabled import action; that is why it
// checks the right itself.
bool tP2RefProducerReestrForm::LoadRegistry(QWidget *Owner)
{
    if (!UserProgram()->CheckPolicy(QStringLiteral("REF:PRODUCERREESTR:Импорт"))) {
        UserProgram()->ShowWarning();
        return false;
    }
    return RunImportRegistryTypes(Owner);
}

// Enter in a filter field searches at once, and Enter or a double click on the grid selects the
// row. Returning true stops the event there.
bool tP2RefProducerReestrForm::eventFilter(QObject *watched, QEvent *event)
{
    const bool grid = watched == Grid || (Grid && watched == Grid->viewport());
    // Tells whether a selection action ran. With no destination it gives false, and the double
    // click or Enter goes on to the base as usual.
    auto runSelect = [this] {
        if (ActionEnter->isEnabled())
            ActionEnter->trigger();
        else if (ActionEnter1->isEnabled())
            ActionEnter1->trigger();
        else
            return false;
        return true;
    };
    if (grid && event->type() == QEvent::MouseButtonDblClick && runSelect())
        return true;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return is the main key and Enter the one on the number pad.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (grid && runSelect())
                return true;
            // The base's own search field is left to the base's eventFilter.
            if (qobject_cast<QLineEdit *>(watched) && watched != EditSubText) {
                ActionRefreshExecute();
                // With the focus on the grid, the next Enter can select the found row.
                Grid->setFocus();
                return true;
            }
        }
    }
    return Tp2RefForm::eventFilter(watched, event);
}
