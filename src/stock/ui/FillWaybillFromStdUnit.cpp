/*
 * Lets the user pick documents for a route sheet from a list loaded in the background for a
 * standard route. The controls are turned into a filter value by Filter(), Open() hands it to a
 * worker thread that fills Candidates.List, and OpenDone() attaches the result to the grid. While
 * the load runs the list is detached from the grid and the controls are disabled, so the window
 * and the thread do not use it together. Marking rows goes through Candidates, after which the
 * totals and the grid are redrawn. FillWayBillFromStd() drives the whole sequence and copies the
 * chosen rows into the sheet.
 */
#include "FillWaybillFromStdUnit.h"

#include "AppIniFile.h"
#include "BackgroundListLoad.h"
#include "DBThread.h"
#include "DMQueries.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "GridColumnHelpers.h"
#include "MyDBIniFile.h"
#include "SelectStdWaybillUnit.h"
#include "StdWaybills.h"
#include "WayBill.h"
#include "WayBillUnit.h"
#include "WinColors.h"
#include "zvComboEdit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

namespace {

const char *const kFillSection = "common_components";
// Field name and caption, in display order. The names have to match the fields of Candidates.List,
// and ISCHECKED must stay first because the constructor gives position 0 the narrow width.
const char *const kFillColumns[][2] = {
    {"ISCHECKED", "Выбрать"},
    {"ROW_ORDER", "№ п.п."},
    {"NAME_WB_ORG", "Контрагент в маршрутном листе"},
    {"COMMENTS", "Комментарий"},
    {"DATE_DOC", "Дата"},
    {"INVOICE_TYPE_NAME", "Тип накладной"},
    {"NUMBER_DOC", "Номер"},
    {"SUMMA", "Сумма"},
    {"NAME_ORG", "Контрагент в накладной"},
    {"NAME_CONSIGN", "Грузополучатель в накладной"},
    {"NAME_STORAGE", "Склад"},
};

// Groups thousands and keeps two decimals. A zero total is still shown, as 0.00, unlike zero sums
// in the grid, which OpenDone() formats as blank.
QString fillMoney(const Currency &c) { return FormatFloat(QStringLiteral(",0.00"), c.toDouble()); }

} // namespace

// Creates and connects the controls, then restores the settings. No list is loaded here: that
// starts with SetID_StdWaybill() or the refresh button.
TFillWaybillFromStdForm::TFillWaybillFromStdForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FillWaybillFromStdForm"));
    setWindowTitle(QStringLiteral("Заполнение путевого листа"));
    resize(1150, 560);
    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    auto act = [&](const QString &caption, const char *name) {
        QAction *a = bar->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    ActionToggle = act(QStringLiteral("Выделить/снять пометку"), "ActionToggle");
    ActionSelectAll = act(QStringLiteral("Выделить всё"), "ActionSelectAll");
    ActionSelectNone = act(QStringLiteral("Снять все отметки"), "ActionSelectNone");
    ActionInvert = act(QStringLiteral("Инвертировать выбор"), "ActionInvert");
    left->addWidget(bar);
    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    FDS = new DataSource(this);
    Grid->SetDataSource(FDS);
    int pos = 0;
    for (const auto &c : kFillColumns)
        AddGridColumn(Grid, QLatin1String(c[0]), QString::fromUtf8(c[1]), pos == 0 ? 55 : 110, pos), ++pos;
    // Returning early on Highlight leaves the selected row in its own colour. A missing ISCHECKED
    // field counts as not chosen, as does any value other than "V".
    Grid->OnGetCellParams = [this](QObject *, Field *, CellFont &, TColor &Background, bool Highlight) {
        if (Highlight || !Candidates.List.Active() || Candidates.List.IsEmpty())
            return;
        const Field *f = Candidates.List.FindField(QStringLiteral("ISCHECKED"));
        if (!f || f->AsString() != QLatin1String("V"))
            Background = clSilver;
    };
    Grid->OnDblClick = [this] { ToggleCurrent(); };
    left->addWidget(Grid, 1);
    auto *totals = new QHBoxLayout;
    LabRecNo = new QLabel(this);
    LabRecNo->setObjectName(QStringLiteral("LabRecNo"));
    totals->addWidget(LabRecNo);
    totals->addStretch(1);
    totals->addWidget(new QLabel(QStringLiteral("Итого:"), this));
    LabSummary = new QLabel(this);
    LabSummary->setObjectName(QStringLiteral("LabSummary"));
    totals->addWidget(LabSummary);
    totals->addWidget(new QLabel(QStringLiteral("Выбрано:"), this));
    LabChecked = new QLabel(this);
    LabChecked->setObjectName(QStringLiteral("LabChecked"));
    totals->addWidget(LabChecked);
    left->addLayout(totals);
    layout->addLayout(left, 1);

    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("PanelFilter"));
    auto *panel = new QVBoxLayout(FPanel);
    panel->addWidget(new QLabel(QStringLiteral("Даты от\\до: "), FPanel));
    auto *dates = new QHBoxLayout;
    EditMinDate = new DateEdit(FPanel);
    EditMinDate->setObjectName(QStringLiteral("EditMinDate"));
    EditMinDate->setToolTip(QStringLiteral("Чтобы убрать фильтр по минимальной дате,\r\nсотрите здесь все,что написано!"));
    EditMaxDate = new DateEdit(FPanel);
    EditMaxDate->setObjectName(QStringLiteral("EditMaxDate"));
    EditMaxDate->setToolTip(QStringLiteral("Чтобы убрать фильтр по максимальной дате,\r\nсотрите здесь все,что написано!"));
    for (DateEdit *d : {EditMinDate, EditMaxDate}) {
        // Qt treats an empty special value text as none at all, hence the single space.
        d->setSpecialValueText(QStringLiteral(" "));
        dates->addWidget(d);
    }
    CheckFixDate = new QCheckBox(FPanel);
    CheckFixDate->setObjectName(QStringLiteral("CheckFixDate"));
    CheckFixDate->setToolTip(QStringLiteral("Фиксировать начальную дату для следующих сеансов работы"));
    dates->addWidget(CheckFixDate);
    panel->addLayout(dates);
    panel->addWidget(new QLabel(QStringLiteral("Маршрут:"), FPanel));
    EditStdWaybill = new TzvComboEdit(FPanel);
    EditStdWaybill->setObjectName(QStringLiteral("EditStdWaybill"));
    EditStdWaybill->SetDirectInput(false);
    panel->addWidget(EditStdWaybill);
    panel->addWidget(new QLabel(QStringLiteral("Присутствие в путевых листах"), FPanel));
    ComboPresence = new QComboBox(FPanel);
    ComboPresence->setObjectName(QStringLiteral("ComboPresence"));
    // The item's position is what Filter() passes on as Presence and what the settings store, so
    // reordering the items changes the meaning of both. Index 2 is the last valid one, which
    // restoreSettings() relies on.
    ComboPresence->addItems({QStringLiteral("Все"), QStringLiteral("В путевых листах"), QStringLiteral("Еще не отправлена")});
    panel->addWidget(ComboPresence);
    CheckShowBlank = new QCheckBox(QStringLiteral("Показать незаполненные точки"), FPanel);
    CheckShowBlank->setObjectName(QStringLiteral("CheckShowBlank"));
    CheckShowBlank->setChecked(true);
    panel->addWidget(CheckShowBlank);
    CheckUseOr = new QCheckBox(QStringLiteral("Использовать сложение условий"), FPanel);
    CheckUseOr->setObjectName(QStringLiteral("CheckUseOr"));
    CheckUseOr->setToolTip(QStringLiteral("Если выставлен флаг, то выведутся все накладные, \r\nудовлетворяющие одному из выбранных условий, иначе - "
                                          "удовлетворяющие \r\nвсем условиям."));
    panel->addWidget(CheckUseOr);
    LabAdvOut = new QLabel(QStringLiteral("Фильтрация по доп/полям (расходы): "), FPanel);
    LabAdvOut->setObjectName(QStringLiteral("LabAdvOut"));
    panel->addWidget(LabAdvOut);
    FAdvOutLayout = new QGridLayout;
    panel->addLayout(FAdvOutLayout);
    LabAdvIn = new QLabel(QStringLiteral("Фильтрация по доп/полям  (приходы): "), FPanel);
    LabAdvIn->setObjectName(QStringLiteral("LabAdvIn"));
    panel->addWidget(LabAdvIn);
    FAdvInLayout = new QGridLayout;
    panel->addLayout(FAdvInLayout);
    panel->addStretch(1);
    BtnRefresh = new QPushButton(QStringLiteral("Открыть/обновить"), FPanel);
    BtnRefresh->setObjectName(QStringLiteral("BtnRefresh"));
    panel->addWidget(BtnRefresh);
    auto *buttons = new QHBoxLayout;
    BtnOk = new QPushButton(QStringLiteral("Принять"), FPanel);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnCancel = new QPushButton(QStringLiteral("Отмена"), FPanel);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    panel->addLayout(buttons);
    layout->addWidget(FPanel);

    connect(ActionToggle, &QAction::triggered, this, &TFillWaybillFromStdForm::ToggleCurrent);
    connect(ActionSelectAll, &QAction::triggered, this, [this] { ChangeSelection(stAll); });
    connect(ActionSelectNone, &QAction::triggered, this, [this] { ChangeSelection(stNone); });
    connect(ActionInvert, &QAction::triggered, this, [this] { ChangeSelection(stInvert); });
    connect(BtnRefresh, &QPushButton::clicked, this, &TFillWaybillFromStdForm::Open);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // id goes in as the current route and comes back as the chosen one. When the selection returns
    // false, neither the route nor the list changes.
    connect(EditStdWaybill, &TzvComboEdit::ButtonClick, this, [this] {
        qint64 id = FIDStdWaybill;
        if (SelectStdWaybill(id, this))
            SetID_StdWaybill(id);
    });
    // Shows the position as, for example, "3 / 20", and clears the label when the list is closed
    // or empty.
    Candidates.List.AfterScroll = [this](DataSet &ds) {
        LabRecNo->setText(ds.Active() && !ds.IsEmpty() ? QStringLiteral("%1 / %2").arg(ds.RecNo()).arg(ds.RecordCount()) : QString());
    };

    // A failure to read the settings or the additional fields is reported, and the window still
    // opens with what has been set up so far.
    try {
        restoreSettings();
        // Has to follow restoreSettings(), which sets the box and, when it is on, the date.
        // Otherwise the period starts a week before today: at 45000.6 the date becomes 44993.
        if (!CheckFixDate->isChecked())
            EditMinDate->SetDate(std::floor(dt::Now()) - 7);
        EditMaxDate->SetDate(0);
        BuildAdvFilters();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии формы"));
    }
    showTotals();
}

// The load is stopped first, because the thread works on Candidates.List, a member that is
// destroyed right after this body.
TFillWaybillFromStdForm::~TFillWaybillFromStdForm()
{
    StopListLoad(FThread);
    Candidates.List.AfterScroll = nullptr;
    // An exception leaving a destructor would end the program, so a failure to store the settings
    // is dropped.
    try {
        storeSettings();
    } catch (const Exception &) {
    }
    // FDS is a child object and is deleted by the base class only after the members are gone, so
    // it must let go of the list now.
    FDS->SetDataSet(nullptr);
}

// Gives keys such as "TFillWaybillFromStdForm.CheckUseOr". Renaming the class or a control's
// object name therefore loses the stored value. In the constructor and destructor metaObject()
// resolves to this class, so reading and writing there use the same prefix.
QString TFillWaybillFromStdForm::settingKey(const QString &name) const
{
    return QString::fromLatin1(metaObject()->className()) + QLatin1Char('.') + name;
}

void TFillWaybillFromStdForm::restoreSettings()
{
    TAppIniFile *ini = GetAppIniFile();
    const QString s = QLatin1String(kFillSection);
    CheckFixDate->setChecked(ini->ReadBool(s, settingKey(CheckFixDate->objectName()), false));
    if (CheckFixDate->isChecked())
        EditMinDate->SetDate(ini->ReadDate(s, settingKey(EditMinDate->objectName()), std::floor(dt::Now()) - 7));
    // The clamp keeps a stored number inside the combo's three items: 7 becomes 2 and -1 becomes
    // 0.
    ComboPresence->setCurrentIndex(std::clamp(ini->ReadInteger(s, settingKey(ComboPresence->objectName()), wpNotSent), 0, 2));
    CheckShowBlank->setChecked(ini->ReadBool(s, settingKey(CheckShowBlank->objectName()), true));
    CheckUseOr->setChecked(ini->ReadBool(s, settingKey(CheckUseOr->objectName()), false));
}

void TFillWaybillFromStdForm::storeSettings()
{
    TAppIniFile *ini = GetAppIniFile();
    const QString s = QLatin1String(kFillSection);
    ini->WriteBool(s, settingKey(CheckFixDate->objectName()), CheckFixDate->isChecked());
    // With the box off the date stored earlier is left in place, but restoreSettings() does not
    // read it until the box is stored as on.
    if (CheckFixDate->isChecked())
        ini->WriteDate(s, settingKey(EditMinDate->objectName()), EditMinDate->Date());
    ini->WriteInteger(s, settingKey(ComboPresence->objectName()), ComboPresence->currentIndex());
    ini->WriteBool(s, settingKey(CheckShowBlank->objectName()), CheckShowBlank->isChecked());
    ini->WriteBool(s, settingKey(CheckUseOr->objectName()), CheckUseOr->isChecked());
    for (QComboBox *c : FAdvCombos)
        ini->WriteInteger(s, settingKey(c->objectName()), c->currentIndex());
}

// Choices come back from the stored settings, not from the combos being replaced, and storing
// happens only in the destructor. Calling this on an open window therefore resets changes made
// since it was opened.
void TFillWaybillFromStdForm::BuildAdvFilters()
{
    for (QWidget *w : FPanel->findChildren<QWidget *>())
        if (w->objectName().contains(QLatin1String("AdvInfo")))
            delete w;
    // The old pointers refer to deleted combos, and both Filter() and storeSettings() walk this
    // list.
    FAdvCombos.clear();
    const int types = DMIni()->WayBillsInvoicesTypes();
    TAppIniFile *ini = GetAppIniFile();
    auto build = [&](bool out, QGridLayout *grid, QLabel *caption) {
        ArrAdvInfoTypes arr;
        // When the configured invoice types do not include this direction, arr stays empty, no
        // combos are made and the caption is hidden below.
        if (out ? FillWaybillHasOut(types) : FillWaybillHasIn(types))
            GetAdvInfoTypes(out ? QStringLiteral("out_invoices_adv_names") : QStringLiteral("in_invoices_adv_names"), true, arr,
                            DMDB());
        // The stem must keep the text "AdvInfo", by which the loop above finds the widgets to
        // remove. The captions LabAdvOut and LabAdvIn do not contain it and so survive a rebuild.
        const QString stem = out ? QStringLiteral("_AdvInfo_OUT_") : QStringLiteral("_AdvInfo_IN_");
        int row = 0;
        for (const TAdvInfoTypes &t : arr) {
            auto *combo = new QComboBox(FPanel);
            combo->setObjectName(QStringLiteral("ComboBox") + stem + QString::number(t.ID));
            combo->addItems(FillWaybillAdvItems(t));
            // These properties carry the field's ID, kind and direction to Filter(), which has
            // only the combo to go by.
            combo->setProperty("advID", t.ID);
            combo->setProperty("advBool", t.TypeID == aitBool);
            combo->setProperty("advOut", out);
            // The items depend on the field, so a stored index may no longer fit. With 3 items, a
            // stored 5 falls back to 0 rather than to the last item.
            const int index = ini->ReadInteger(QLatin1String(kFillSection), settingKey(combo->objectName()), 0);
            combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : 0);
            auto *label = new QLabel(QStringLiteral(":") + t.Name, FPanel);
            label->setObjectName(QStringLiteral("Label") + stem + QString::number(t.ID));
            grid->addWidget(combo, row, 0);
            grid->addWidget(label, row, 1);
            ++row;
            FAdvCombos << combo;
        }
        caption->setVisible(row > 0);
    };
    build(true, FAdvOutLayout, LabAdvOut);
    build(false, FAdvInLayout, LabAdvIn);
}

// Copies everything into a plain value, so the load can be set up without touching the controls
// again. Each additional filter goes to the outgoing or incoming list by its advOut property.
FillWaybillFilter TFillWaybillFromStdForm::Filter() const
{
    FillWaybillFilter f;
    f.IDStdWaybill = FIDStdWaybill;
    f.MinDate = EditMinDate->Date();
    f.MaxDate = EditMaxDate->Date();
    f.Presence = ComboPresence->currentIndex();
    f.ShowBlankPoints = CheckShowBlank->isChecked();
    f.UseOr = CheckUseOr->isChecked();
    f.InvoicesTypes = DMIni()->WayBillsInvoicesTypes();
    for (QComboBox *c : FAdvCombos) {
        const FillWaybillAdvFilter x{c->property("advID").toLongLong(), c->property("advBool").toBool(), c->currentIndex()};
        (c->property("advOut").toBool() ? f.OutFilters : f.InFilters).push_back(x);
    }
    return f;
}

// A Value of 0 clears the route name. During a running load Open() returns at once, so the new
// route would then take effect only at the next refresh.
void TFillWaybillFromStdForm::SetID_StdWaybill(qint64 Value)
{
    FIDStdWaybill = Value;
    EditStdWaybill->setText(Value ? TStdWaybills(DMDB()).RouteName(Value) : QString());
    Open();
}

// FPanel also holds BtnOk and BtnCancel, so the dialog cannot be accepted by its button while the
// list is still being filled.
void TFillWaybillFromStdForm::setControlsEnabled(bool on)
{
    FPanel->setEnabled(on);
    for (QAction *a : {ActionToggle, ActionSelectAll, ActionSelectNone, ActionInvert})
        a->setEnabled(on);
}

void TFillWaybillFromStdForm::showTotals()
{
    LabSummary->setText(fillMoney(Candidates.Summary));
    LabChecked->setText(fillMoney(Candidates.SummaryChecked));
}

void TFillWaybillFromStdForm::Open()
{
    if (IsRunning())
        return;
    try {
        // Remembers the current document so that OpenDone() can return to it; 0 means there is
        // none to look for.
        const Field *f = Candidates.List.Active() && !Candidates.List.IsEmpty() ? Candidates.List.FindField(QStringLiteral("ID")) : nullptr;
        FLocateID = f && !f->IsNull() ? f->AsLargeInt() : 0;
        // Detached before the start, so the grid does not read the list while the thread fills it.
        FDS->SetDataSet(nullptr);
        setControlsEnabled(false);
        const FillWaybillFilter filter = Filter();
        // The setup function captures the local filter by reference and so must run before Open()
        // returns. The completion function runs later and captures only this.
        FThread = StartListLoad(this, Candidates.List, QStringLiteral("Сбор данных по реестру документов"), [&](TDBThread &th) {
            Candidates.SetupThread(th, filter);
            th.SetParam(QStringLiteral("ID"), Variant(FLocateID));
        }, [this](TDBThread *t) { OpenDone(t); });
    } catch (const Exception &e) {
        // No load is under way after a failed start, so the controls are enabled here instead of
        // in OpenDone().
        CreateHintE(e.message(), QStringLiteral("Ошибка при генерации запроса по расходным накладным"));
        FThread = nullptr;
        setControlsEnabled(true);
    }
}

void TFillWaybillFromStdForm::OpenDone(TDBThread *Sender)
{
    // Cleared first, so IsRunning() is already false and a new Open() is possible whichever way
    // this method ends.
    FThread = nullptr;
    setControlsEnabled(true);
    try {
        // A stopped, failed or inactive load ends the same way: the list is closed and the sums
        // are zeroed, so no totals of an earlier list remain. The grid stays detached.
        if (Sender->Terminated() || !Sender->ExceptionMessage().isEmpty() || !Candidates.List.Active()) {
            Candidates.List.Close();
            Candidates.Summary = Currency();
            Candidates.SummaryChecked = Currency();
            showTotals();
            return;
        }
        // Formats go by parts of the field name, and the first match wins: a name with both PRICE
        // and PERCENT gets the money format. The third section of the format is a lone space,
        // which blanks zero values.
        for (Field *f : Candidates.List.FieldList()) {
            const QString n = f->FieldName().toUpper();
            if (n.contains(QLatin1String("SUMMA")) || n.contains(QLatin1String("PRICE")))
                f->DisplayFormat = QStringLiteral(",0.00;; ;");
            else if (n.contains(QLatin1String("PERCENT")))
                f->DisplayFormat = QStringLiteral(",0.#;; ;");
            else if (n == QLatin1String("TIME_DOC"))
                f->DisplayFormat = QStringLiteral("hh:nn");
        }
        // Attached only after the formats are set, so the first drawing already uses them.
        FDS->SetDataSet(&Candidates.List);
        // The remembered document may not pass the new filter; the list then starts at its first
        // row.
        if (FLocateID == 0 || !Candidates.List.Locate(QStringLiteral("ID"), Variant(FLocateID)))
            Candidates.List.First();
        showTotals();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по реестру документов"));
    }
}

// A refusal is shown as a warning. The totals and the grid are refreshed either way, since part of
// the rows may already have changed.
void TFillWaybillFromStdForm::ChangeSelection(TSelectionType t)
{
    try {
        Candidates.ChangeSelectionAll(t);
    } catch (const Exception &e) {
        CreateHintW(e.message());
    }
    showTotals();
    // The silver background depends on ISCHECKED in each row, so the whole visible area is
    // repainted.
    Grid->viewport()->update();
}

void TFillWaybillFromStdForm::ToggleCurrent()
{
    try {
        Candidates.ToggleCurrent();
    } catch (const Exception &e) {
        CreateHintW(e.message());
    }
    showTotals();
    Grid->viewport()->update();
}

// Does nothing without an opened sheet. The route chosen first stays in the sheet even if the
// dialog is then cancelled.
void FillWayBillFromStd(TWayBillForm *sheet)
{
    if (!sheet || !sheet->Doc().IsOpened())
        return;
    qint64 id = sheet->ID_StdWaybill();
    if (!SelectStdWaybill(id, sheet))
        return;
    sheet->SetID_StdWaybill(id);
    TFillWaybillFromStdForm dlg(sheet);
    // Starts the load at once, so it is already running when the dialog appears.
    dlg.SetID_StdWaybill(id);
    dlg.EditMaxDate->SetDate(sheet->EditDateDoc->Date());
    if (StdRoutesExecDialog()(&dlg) != QDialog::Accepted)
        return;
    // The route can be changed inside the dialog as well, and the sheet has to follow the one the
    // documents were picked from.
    if (dlg.ID_StdWaybill() != id)
        sheet->SetID_StdWaybill(dlg.ID_StdWaybill());
    TMyWait wait(QStringLiteral("Заполнение путевого листа"), sheet, sheet, true);
    try {
        // dlg is a local object, so its list is still available after the dialog has closed.
        FillWayBillFromCandidates(sheet->Doc(), dlg.Candidates.List, &wait);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // Also runs after a reported failure, so the summary matches whatever the sheet now holds.
    sheet->ShowSummary();
}
