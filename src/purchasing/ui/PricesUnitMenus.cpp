// The price-list window's toolbar, menus and registration commands, and its registration with
// the program.
#include "PricesUnit.h"

#include "DBThread.h"
#include "DMQueries.h"
#include "FBUserProgram.h"
#include "FbDataSet.h"
#include "Field.h"
#include "KnownForms.h"
#include "PriceRowsRegistration.h"
#include "RightsGate.h"
#include "p2RefProducerBarcodesUnit.h"
#include "p2RegisterUnit.h"
#include "zvCursorUnit.h"
#include "zvDBGridControl.h"
#include "p2PriceLoaderUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

// Makes a named action owned by owner but adds it to no menu or bar; the caller places it. With an
// empty hint the tooltip is left unset, so Qt derives it from the text.
QAction *pricesAction(QObject *owner, const char *name, const QString &text, const QString &hint = QString())
{
    auto *a = new QAction(text, owner);
    a->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        a->setToolTip(hint);
    return a;
}

// A menu item that forwards to a button's action and takes its enabled state on popup.
QAction *forwardItem(QMenu *menu, const char *name, const QString &text, QAction *target, const QKeySequence &key = {})
{
    QAction *a = pricesAction(menu, name, text);
    // The key belongs to the menu item, not to the target, so the toolbar action can keep a
    // shortcut of its own: SpButtonPlus has F6 while NAddRow has Insert.
    a->setShortcut(key);
    QObject::connect(a, &QAction::triggered, target, &QAction::trigger);
    // The item itself is the connection's context, so the link goes when the item is destroyed.
    // The target is captured as a bare pointer and has to live as long as the item.
    QObject::connect(menu, &QMenu::aboutToShow, a, [a, target] { a->setEnabled(target->isEnabled()); });
    menu->addAction(a);
    return a;
}

// Builds a button by hand where the bar's own addAction is not enough: a button that needs its own
// object name or a drop-down menu. The default action gives the button its text, tooltip and
// enabled state.
QToolButton *toolButton(QToolBar *bar, const char *name, QAction *a, QMenu *menu = nullptr)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setDefaultAction(a);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (menu) {
        b->setMenu(menu);
        // MenuButtonPopup splits the button: the main part triggers the default action, and only
        // the arrow opens the menu.
        b->setPopupMode(QToolButton::MenuButtonPopup);
    }
    bar->addWidget(b);
    return b;
}

} // namespace

// Creates the actions first, then the menus and the toolbar that show them, and connects the
// handlers last. ToolBar1, GridDetail1 and GridR1 must already exist, because they are
// dereferenced here. It is meant for one call per form: a second call would create a second set of
// actions and overwrite the pointers to the first.
void TPricesForm::buildMenus()
{
    actionRefresh = pricesAction(this, "actionRefresh", QStringLiteral("Открыть"), QStringLiteral("Открыть / Обновить"));
    actionSTopInFunction = pricesAction(this, "actionSTopInFunction", QStringLiteral("Остановить процедуру"));
    BtnAppendReestr = pricesAction(this, "BtnAppendReestr", QStringLiteral("Новый "), QStringLiteral("Создать новый прайс-лист"));
    btnChangeReestr = pricesAction(this, "btnChangeReestr", QStringLiteral("Изменить"), QStringLiteral("Изменить параметры прайс-листа"));
    BtnDeleteReestr = pricesAction(this, "BtnDeleteReestr", QStringLiteral("Удалить"), QStringLiteral("Удалить прайс-лист"));
    BtnClearPrice = pricesAction(this, "BtnClearPrice", QStringLiteral("Очистить"), QStringLiteral("Очистить прайс-лист"));
    SpButtonPlus = pricesAction(this, "SpButtonPlus", QStringLiteral("Нов.товар"), QStringLiteral("Новый товар (F6)"));
    SpButtonPlus->setShortcut(Qt::Key_F6);
    SpButtonChange = pricesAction(this, "SpButtonChange", QStringLiteral("Изм.цену"), QStringLiteral("Изменить цену"));
    // The toolbar shows no button for this action, but the object is still needed: NEditRow in the
    // row menu forwards to it, and ChangeRow() is connected to it.
    SpButtonChange->setVisible(false);
    SpButtonDel = pricesAction(this, "SpButtonDel", QStringLiteral("Удал.товар"), QStringLiteral("Удалить"));
    BtnImport = pricesAction(this, "BtnImport", QStringLiteral("Импорт"), QStringLiteral("Импорт прайс-листа вручную, из внешнего файла"));
    BtnReg = pricesAction(this, "BtnReg", QStringLiteral("Регистрация"), QStringLiteral("Меню регистрации товаров и производителей"));

    pmImport = new QMenu(this);
    pmImport->setObjectName(QStringLiteral("pmImport"));
    ActionImportManual = pricesAction(pmImport, "ActionImportManual", QStringLiteral("Импорт вручную из файла"));
    ActionImportAuto = pricesAction(pmImport, "ActionImportAuto", QStringLiteral("Автоматический импорт из файла"));
    pmImport->addAction(ActionImportManual);
    pmImport->addAction(ActionImportAuto);

    pmPMReg = new QMenu(this);
    pmPMReg->setObjectName(QStringLiteral("pmPMReg"));
    NRegGoods = pricesAction(pmPMReg, "NRegGoods", QStringLiteral("Регистрация товаров"));
    NRegProducers = pricesAction(pmPMReg, "NRegProducers", QStringLiteral("Регистрация производителей"));
    NRegPair = pricesAction(pmPMReg, "NRegPair", QStringLiteral("Регистрация пары товар/производитель"));
    // This action and the next are owned by the form rather than by pmPMReg, since they serve as
    // window-wide commands as well as menu items; see addActions below.
    ActionAutoReReg = pricesAction(this, "ActionAutoReReg", QStringLiteral("Автоматическая перерегистрация (без диалога)"));
    ActionAutoReReg->setShortcut(Qt::Key_F4);
    ActionDelQTAndRegOneGoods = pricesAction(
        this, "ActionDelQTAndRegOneGoods", QStringLiteral("Регистрация товара в данной строке (c отключением внешней регистрации)"));
    ActionDelQTAndRegOneGoods->setShortcut(Qt::Key_F5);
    NRegCurrDS = pricesAction(pmPMReg, "NRegCurrDS", QStringLiteral("Автоматическая регистрация наименований в открытом наборе данных"));
    NReRegGurrDS =
        pricesAction(pmPMReg, "NReRegGurrDS", QStringLiteral("Автоматическая перерегистрация наименований в открытом наборе данных"));
    NRegCurrHeader = pricesAction(pmPMReg, "NRegCurrHeader", QStringLiteral("Автоматическая регистрация всех строк данного прайс-листа"));
    NReRegCurrHeader =
        pricesAction(pmPMReg, "NReRegCurrHeader", QStringLiteral("Автоматическая перерегистрация всех строк данного прайс-листа"));
    NRegAll = pricesAction(pmPMReg, "NRegAll", QStringLiteral("Автоматическая регистрация во всех прайс-листах"));
    NReRegAll = pricesAction(pmPMReg, "NReRegAll", QStringLiteral("Автоматическая перерегистрация во всех прайс-листах"));
    // The order of this list is the order of the items in the menu.
    for (QAction *a : {NRegGoods, NRegProducers, NRegPair, ActionAutoReReg, ActionDelQTAndRegOneGoods, NRegCurrDS, NReRegGurrDS,
                       NRegCurrHeader, NReRegCurrHeader, NRegAll, NReRegAll})
        pmPMReg->addAction(a);

    toolButton(ToolBar1, "SpButtonRefresh", actionRefresh);
    toolButton(ToolBar1, "SpButtonStop", actionSTopInFunction);
    ToolBar1->addSeparator();
    // Plain commands go in through addAction and the bar makes their buttons itself; their
    // visibility then follows the action, which is how SpButtonChange stays hidden.
    for (QAction *a : {BtnAppendReestr, btnChangeReestr, BtnDeleteReestr, BtnClearPrice})
        ToolBar1->addAction(a);
    ToolBar1->addSeparator();
    for (QAction *a : {SpButtonPlus, SpButtonChange, SpButtonDel})
        ToolBar1->addAction(a);
    toolButton(ToolBar1, "BtnImportButton", BtnImport, pmImport);
    toolButton(ToolBar1, "BtnRegButton", BtnReg, pmPMReg);

    // Row grid menu.
    pmDetail = new QMenu(this);
    pmDetail->setObjectName(QStringLiteral("pmDetail"));
    // The same action object is also in pmPMReg, so both menus share one enabled state, one F5
    // shortcut and one handler.
    pmDetail->addAction(ActionDelQTAndRegOneGoods);
    NGlossaries = pricesAction(pmDetail, "NGlossaries", QStringLiteral("Глоссарии к данному коду товара"));
    N10 = pricesAction(pmDetail, "N10", QStringLiteral("Штрихкоды от производителей"));
    pmDetail->addAction(NGlossaries);
    pmDetail->addAction(N10);
    // The three edit items forward to the toolbar actions instead of calling the form's methods,
    // so whatever enables or disables a toolbar command also governs its menu item at the next
    // popup.
    NEditRow = forwardItem(pmDetail, "NEditRow", QStringLiteral("Редактировать"), SpButtonChange, Qt::Key_F2);
    NAddRow = forwardItem(pmDetail, "NAddRow", QStringLiteral("Добавить"), SpButtonPlus, Qt::Key_Insert);
    NDelRow = forwardItem(pmDetail, "NDelRow", QStringLiteral("Удалить"), SpButtonDel, Qt::Key_Delete);
    NRefreshRow = pricesAction(pmDetail, "NRefreshRow", QStringLiteral("Обновить строку"));
    NRefreshRow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    pmDetail->addAction(NRefreshRow);
    // With this policy Qt emits customContextMenuRequested instead of calling the grid's own
    // context menu handler; the connection below depends on it.
    GridDetail1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GridDetail1, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) { pmDetail->popup(GridDetail1->mapToGlobal(p)); });
    // Header grid menu.
    pmMaster = new QMenu(this);
    pmMaster->setObjectName(QStringLiteral("pmMaster"));
    NEditHeader = forwardItem(pmMaster, "NEditHeader", QStringLiteral("Редактировать"), btnChangeReestr);
    NAddHeader = forwardItem(pmMaster, "NAddHeader", QStringLiteral("Добавить"), BtnAppendReestr);
    NDelHeader = forwardItem(pmMaster, "NDelHeader", QStringLiteral("Удалить"), BtnDeleteReestr);
    GridR1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GridR1, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) { pmMaster->popup(GridR1->mapToGlobal(p)); });
    // Qt looks for a shortcut through the widgets an action was added to. Adding these to the form
    // makes F4, F5, F6 and Ctrl+R work in the window while the menus that hold some of them are
    // closed.
    addActions({ActionAutoReReg, ActionDelQTAndRegOneGoods, SpButtonPlus, NRefreshRow});

    // Connects with the form as context, so a handler is dropped together with the form. The
    // handlers take no argument; Qt discards the checked flag that triggered carries.
    auto on = [this](QAction *a, auto fn) { connect(a, &QAction::triggered, this, fn); };
    on(actionRefresh, [this] { OpenDoc(); });
    on(actionSTopInFunction, [this] { StopInFunction(); });
    on(BtnAppendReestr, [this] { NewHeader(); });
    on(btnChangeReestr, [this] { ChangeHeader(); });
    on(BtnDeleteReestr, [this] { DeleteHeader(); });
    on(BtnClearPrice, [this] { ClearHeader(); });
    on(SpButtonPlus, [this] { NewRow(); });
    on(SpButtonChange, [this] { ChangeRow(); });
    on(SpButtonDel, [this] { DeleteRow(); });
    on(ActionImportManual, [this] { ImportManual(); });
    on(ActionImportAuto, [this] { ImportAuto(); });
    // A click on the main part of the import button does the same as the first item of its menu.
    on(BtnImport, [this] { ImportManual(); });
    // The main part of the registration button re-registers the current row, the same command as
    // F4.
    on(BtnReg, [this] { ReRegisterCurrentRow(); });
    on(ActionAutoReReg, [this] { ReRegisterCurrentRow(); });
    on(ActionDelQTAndRegOneGoods, [this] { DelQTAndRegOneGoods(); });
    on(NRegGoods, [this] { RegisterByHand(int(TPriceHandRegKind::Goods)); });
    on(NRegProducers, [this] { RegisterByHand(int(TPriceHandRegKind::Producers)); });
    on(NRegPair, [this] { RegisterByHand(int(TPriceHandRegKind::Pair)); });
    // The first argument selects re-registration, the second the range: 0 for the rows of the open
    // set, 1 for the current price list, 2 for all price lists.
    on(NRegCurrDS, [this] { AutoRegister(false, 0); });
    on(NReRegGurrDS, [this] { AutoRegister(true, 0); });
    on(NRegCurrHeader, [this] { AutoRegister(false, 1); });
    on(NReRegCurrHeader, [this] { AutoRegister(true, 1); });
    on(NRegAll, [this] { AutoRegister(false, 2); });
    on(NReRegAll, [this] { AutoRegister(true, 2); });
    on(NGlossaries, [this] { ShowGlossaries(); });
    on(N10, [this] { ShowProducerBarcodes(); });
    on(NRefreshRow, [this] { RefreshRow(); });
}

// Re-registers the current row without a dialog: the registration object gets nullptr where
// DelQTAndRegOneGoods() and RegisterByHand() pass a TxpRegister. An exception from ReRegisterRow
// leaves the method at once, so the success hint appears only after a completed call.
void TPricesForm::ReRegisterCurrentRow()
{
    if (!QueryPRices->Active()) {
        CreateHintW(QStringLiteral("Не открыты прайс-листы"));
        return;
    }
    const qint64 row = CurrentRowID();
    // CurrentRowID() answering 0 is taken as "no current row", so 0 must never reach
    // ReRegisterRow.
    if (row == 0) {
        CreateHintW(QStringLiteral("Таблица прайс-листов пуста, невозможно определить нужную строку"));
        return;
    }
    {
        // The inner block ends the wait cursor object before the row is refreshed and the hint is
        // shown.
        TWaitCursor cursor;
        TPriceRowsRegistration(DMDB(), nullptr).ReRegisterRow(row);
    }
    RefreshRow();
    CreateHint(PriceRowReRegisteredText);
}

// Copies the current row into a plain record and hands it to DelQTAndRegister together with a
// dialog object. The record is filled completely before the call, so it does not depend on the
// data set staying on the same row.
void TPricesForm::DelQTAndRegOneGoods()
{
    if (!QueryPRices->Active()) {
        CreateHintE(QStringLiteral("Таблица не открыта"));
        return;
    }
    if (QueryPRices->IsEmpty()) {
        CreateHintE(QStringLiteral("Таблица пуста"));
        return;
    }
    // A missing field and a null value both give 0, so a query without one of these columns does
    // not fail here.
    auto id = [this](const char *n) {
        const Field *f = QueryPRices->FindField(QLatin1String(n));
        return f && !f->IsNull() ? f->AsLargeInt() : 0;
    };
    // A missing field gives an empty string, which cannot be told from an empty value.
    auto text = [this](const char *n) {
        const Field *f = QueryPRices->FindField(QLatin1String(n));
        return f ? f->AsString() : QString();
    };
    TPriceRowRegistration r;
    r.ID = CurrentRowID();
    r.ID_GOODS = id("ID_GOODS");
    r.ID_GOODS_QT = id("ID_GOODS_QT");
    r.ID_GOODS_QT_TAG = int(id("ID_GOODS_QT_TAG"));
    r.NAME_ORIGINAL = text("NAME_ORIGINAL");
    r.NDS = text("NDS");
    r.PLACE_CAP = text("PLACE_CAP");
    r.PRICE = text("PRICE");
    r.BARCODE = text("BARCODE");
    TxpRegister reg(this);
    // The row is read again for every result except AlreadyRegistered. The dialog object is a
    // local passed by address and lives until the method returns.
    if (TPriceRowsRegistration(DMDB(), &reg).DelQTAndRegister(r) != TDelQTResult::AlreadyRegistered)
        RefreshRow();
}

// Runs registration with dialogs over the open rows, starting at the current one. Kind is a
// TPriceHandRegKind carried as int. FInFunction is true for the whole run and doubles as the stop
// signal: StopInFunction() clears it, and the predicate passed below then answers true.
void TPricesForm::RegisterByHand(int Kind)
{
    if (!QueryPRices->Active()) {
        CreateHintW(QStringLiteral("Данные не открыты"));
        return;
    }
    // The flag is set before CheckButtons() so that the buttons are recalculated for a running
    // procedure; at the end it is cleared before the second call for the same reason.
    FInFunction = true;
    CheckButtons();
    GridDetail1->setUpdatesEnabled(false);
    // Taken before the cursor moves. qMax turns a record number of 0 or less into 1; on row 7 the
    // value stays 7.
    const int start = qMax(QueryPRices->RecNo(), 1);
    try {
        TxpRegister reg(this);
        TMyWait wait(QStringLiteral("Идет проверка кодов справочников"), this, this, true);
        QueryPRices->DisableControls();
        // Goes to the end of the set and then back to the remembered row, so the registration
        // receives the set standing where the user was. Controls are already disabled, which keeps
        // the grid from following these jumps.
        QueryPRices->Last();
        QueryPRices->SetRecNo(start);
        TPriceRowsRegistration(DMDB(), &reg)
            .RegisterByHand(TPriceHandRegKind(Kind), *QueryPRices, &wait, [this] { return !FInFunction; });
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // From here on the steps run after a normal end and after a caught Exception alike: they undo
    // DisableControls and the frozen grid, clear the flag and reload the lists.
    QueryPRices->EnableControls();
    GridDetail1->setUpdatesEnabled(true);
    FInFunction = false;
    CheckButtons();
    OpenDoc();
}

// Stops nothing by itself. It only clears the flag, and the running procedure ends when it next
// asks its predicate, so the click must be delivered while that procedure is still working.
void TPricesForm::StopInFunction()
{
    FInFunction = false;
    CreateHintI(QStringLiteral("Остановка процедуры"));
    CheckButtons();
}

// Turns the chosen range into arguments for StartAutoRegisterPriceRows. Scope 0 collects row IDs,
// scope 1 finds the header ID, and scope 2 needs neither and has no check for open data.
void TPricesForm::AutoRegister(bool Total, int Scope)
{
    QList<qint64> ids;
    qint64 header = 0;
    if (Scope == 0) {
        if (!QueryPRices->Active()) {
            CreateHintW(QStringLiteral("Данные не открыты"));
            return;
        }
        TMyWait wait(QStringLiteral("Собираем список открытых строк"), this, this);
        QueryPRices->DisableControls();
        // CurrentRowID() reads the current record, so collecting the IDs has to move the real
        // cursor. The bookmark brings it back, and controls are enabled only afterwards, so the
        // grid does not show the walk.
        const Bookmark mark = QueryPRices->GetBookmark();
        for (QueryPRices->First(); !QueryPRices->Eof(); QueryPRices->Next())
            ids << CurrentRowID();
        QueryPRices->GotoBookmark(mark);
        QueryPRices->EnableControls();
    } else if (Scope == 1) {
        if (!QueryHeaders->Active()) {
            CreateHintW(QStringLiteral("Данные не открыты"));
            return;
        }
        header = CurrentHeaderID();
        // A header of 0 must stop here: scope 2 sends the same call with header 0 and no list, so
        // passing it on would turn a request for one price list into a request for all.
        if (header == 0) {
            CreateHintW(QStringLiteral("Список прайс-листов пуст"));
            return;
        }
    }
    // Only scope 0 passes a list; an empty open set gives an empty list, not nullptr. For example,
    // NReRegCurrHeader on header 15 calls AutoRegister(true, 1) and arrives here as (1, nullptr,
    // 50, 0, 15, this).
    StartAutoRegisterPriceRows(Total ? 1 : 0, Scope == 0 ? &ids : nullptr, 50, 0, header, this);
}

// Looks up the current row's barcode in the producers' barcode list and shows that list only if
// the code is found there.
void TPricesForm::ShowProducerBarcodes()
{
    if (!QueryPRices->Active()) {
        CreateHintW(QStringLiteral("Не открыта таблица"));
        return;
    }
    // An empty set gives a null field pointer, so an empty set, a missing column and a blank
    // barcode all end in the same hint.
    const Field *b = QueryPRices->IsEmpty() ? nullptr : QueryPRices->FindField(QStringLiteral("BARCODE"));
    if (!b || b->AsString().trimmed().isEmpty()) {
        CreateHintW(QStringLiteral("В данной строке штрихкод не определен,\rПоиск в справочнике штрихкодов невозможен"));
        return;
    }
    tp2RefProducerBarcodesForm *list = nullptr;
    // Reuses a list window that already exists. topLevelWidgets() also returns hidden windows; if
    // several match, the last one found is taken.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<tp2RefProducerBarcodesForm *>(w))
            list = f;
    // Created without a parent, so it is a top-level window and the search above can find it on a
    // later call, even if it was never shown.
    if (!list)
        list = new tp2RefProducerBarcodesForm();
    list->Open();
    // The barcode is trimmed exactly as in the check above, so spaces around the value do not
    // spoil the search.
    if (list->Table && list->Table->Locate(QStringLiteral("BARCODE"), Variant(b->AsString().trimmed()))) {
        list->show();
        list->raise();
    } else {
        CreateHintW(QStringLiteral("Данный штрихкод не найден в справочнике штрихкодов от производителей"));
    }
}

// The same request as AutoRegister(false, 2), but with no owner window, so it can start while no
// price-list window is open.
void ActionAutoRegisterPricesIn() { StartAutoRegisterPriceRows(0, nullptr, 50, 0, 0, nullptr); }

void RegisterPricesWindows()
{
    RegisterKnownForm<TPricesForm>();
    RegisterPolicy(QStringLiteral("PRICESIN:AUTOREGISTERPRICESIN"), QStringLiteral("Сводный прайс-лист"),
                   QStringLiteral("Доступ к меню авторегистрации прайс-листов поставщиков"), true, true, -100);
    // The handler captures nothing and therefore does not depend on an existing form.
    RegisterActionHandler(QStringLiteral("ActionAutoRegisterPricesIn"), [] { ActionAutoRegisterPricesIn(); });
    RegisterPriceRowsScripts();
    RegisterPriceLoaderScripts();
}
