/*
 * Builds a form that gathers cash takings for a period and shows them in a grid with totals below.
 * The constructor creates the filters, total labels, columns and actions; ReadSettings fills the
 * controls from the settings and binds the user, storage and organisation fields to lookup
 * elements. BuildQuery turns the controls into a filter and the filter into SQL, and AfterShow
 * sums the result, applies the sort and formats the fields. RepoNeedData hands filter values to
 * the print templates. The controls are the shared state, and the boxes are matched to the query
 * filter purely by index.
 */
#include "ShowRosnSummaryUnit.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "DBThread.h"
#include "DM.h"
#include "RefLookups.h"
#include "DateEdit.h"
#include "FBUserProgram.h"
#include "Formatting.h"
#include "GridColumnHelpers.h"
#include "MemDataSet.h"
#include "MoneyText.h"
#include "MyDBIniFile.h"
#include "PrihOrdUnit.h"
#include "QueryDialogs.h"
#include "RepoManager.h"
#include "p2RefElementOrgsUnit.h"
#include "p2RefElementusersUnit.h"
#include "zvComboEdit.h"
#include "zvDB.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Columns are object name, caption and settings key. Row i belongs to Details[i], which Filter()
// copies to the same index of the query filter, so reordering rows would tie a box to another
// detail. Name and key differ in letter case for some rows, such as CheckDetailCashSession and
// CheckDetailcashsession; a changed key would lose the stored choice.
const char *const kRosnDetailBoxes[RosnDetailCount][3] = {
    {"CheckDetailDates", "Даты", "CheckDetailDates"},
    {"CheckDetailHours", "Час", "CheckDetailHours"},
    {"CheckDetailUsers", "Пользователи", "CheckDetailUsers"},
    {"CheckDetailStorages", "Склады", "CheckDetailStorages"},
    {"CheckDetailReasons", "Основания", "CheckDetailReasons"},
    {"CheckDetailCashSerialNumber", "№ кассы", "CheckDetailcashserialnumber"},
    {"CheckDetailCashSession", "№ сессии", "CheckDetailcashsession"},
    {"CheckDetailNNBox", "Ящик", "CheckDetailNNBox"},
    {"CheckDetailCashSection", "№ отдела", "CheckDetailcashsection"},
};

// Check box object names of the reason boxes, in table order.
QString rosnReasonBoxName(int i)
{
    // The names come in groups of four. The index is not checked, so a caller must pass 0 to 27.
    static const char *const names[28] = {
        "CheckFilterOsnNal",         "CheckFilterOsnBN",          "CheckFilterOsnBN1",          "CheckFilterOsnSert",
        "CheckFilterOsnDiskont",     "CheckFilterOsnDiskontBN",   "CheckFilterOsnDiskontBN1",   "CheckFilterOsnDiskontSert",
        "CheckFilterOsnDiskont1",    "CheckFilterOsnDiskont1BN",  "CheckFilterOsnDiskont1BN1",  "CheckFilterOsnDiskont1Sert",
        "CheckFilterOsnPension",     "CheckFilterOsnPensionBN",   "CheckFilterOsnPensionBN1",   "CheckFilterOsnPensionSert",
        "CheckFilterOsnVIP",         "CheckFilterOsnVIPBN",       "CheckFilterOsnVIPBN1",       "CheckFilterOsnVIPSert",
        "CheckFilterOsnInsurance",   "CheckFilterOsnInsuranceBN", "CheckFilterOsnInsuranceBN1", "CheckFilterOsnInsuranceSert",
        "CheckFilterOsnPreq",        "CheckFilterOsnPreqBN",      "CheckFilterOsnPreqBN1",      "CheckFilterOsnPreqSert"};
    return QString::fromLatin1(names[i]);
}

// An element that is not bound yet counts as ID 0, so Filter() can be called before ReadSettings
// has bound the lookups.
qint64 rosnElementID(TzvRefElement *e) { return e ? e->IDInt() : 0; }

QString rosnMoney(Currency v)
{
    TAppIniFile *app = GetAppIniFile();
    // Rounds to two decimals, halves away from zero: 2.125 gives 212.5, then 213, then 2.13, and
    // -2.125 gives -2.13. Without a settings file the rounded value is printed plainly instead of
    // through MyCurrToStr.
    const Currency r = Currency::fromDouble(std::round(v.toDouble() * 100) / 100);
    return app ? app->MyCurrToStr(r) : r.toPlainString();
}

} // namespace

TShowRosnSummaryForm::TShowRosnSummaryForm(QWidget *parent) : TReportForm(parent)
{
    setObjectName(QStringLiteral("ShowRosnSummaryForm"));
    setWindowTitle(QStringLiteral("Итого по кассе:"));
    RepoManager->GroupName = QStringLiteral("Итог по кассе");

    // ---- the filters
    auto *page = new QWidget(PageControl);
    auto *grid = new QGridLayout(page);
    auto *period = new QHBoxLayout;
    EditMinDate = new DateEdit(page);
    EditMinDate->setObjectName(QStringLiteral("EditMinDate"));
    EditMaxDate = new DateEdit(page);
    EditMaxDate->setObjectName(QStringLiteral("EditMaxDate"));
    period->addWidget(new QLabel(QStringLiteral("Период с"), page));
    period->addWidget(EditMinDate);
    period->addWidget(new QLabel(QStringLiteral("по"), page));
    period->addWidget(EditMaxDate);
    CheckMinTime = new QCheckBox(QStringLiteral("время с"), page);
    CheckMinTime->setObjectName(QStringLiteral("CheckMinTimeInterval"));
    EditMinTimeInterval = new QLineEdit(page);
    EditMinTimeInterval->setObjectName(QStringLiteral("EditMinTimeInterval"));
    // In a Qt mask 9 is a required digit and 0 an optional one. text() drops the blanks but keeps
    // the separator, so an untouched field reads as ":" and not as an empty string; the check box,
    // not the text, tells whether the time applies.
    EditMinTimeInterval->setInputMask(QStringLiteral("90:00;_"));
    CheckMaxTime = new QCheckBox(QStringLiteral("по"), page);
    CheckMaxTime->setObjectName(QStringLiteral("CheckMaxTimeInterval"));
    EditMaxTimeInterval = new QLineEdit(page);
    EditMaxTimeInterval->setObjectName(QStringLiteral("EditMaxTimeInterval"));
    EditMaxTimeInterval->setInputMask(QStringLiteral("90:00;_"));
    for (QWidget *w : QList<QWidget *>{CheckMinTime, EditMinTimeInterval, CheckMaxTime, EditMaxTimeInterval})
        period->addWidget(w);
    period->addStretch(1);
    grid->addLayout(period, 0, 0, 1, 2);
    auto *form = new QFormLayout;
    EditUser = new TzvComboEdit(page);
    EditUser->setObjectName(QStringLiteral("EditUser"));
    form->addRow(QStringLiteral("Пользователь"), EditUser);
    EditSklad = new TzvComboEdit(page);
    EditSklad->setObjectName(QStringLiteral("EditSklad"));
    form->addRow(QStringLiteral("Выбор склада"), EditSklad);
    EditParentOrg = new TzvComboEdit(page);
    EditParentOrg->setObjectName(QStringLiteral("EditParentOrg"));
    form->addRow(QStringLiteral("Выбор головного предприятия"), EditParentOrg);
    EditOrder = new QComboBox(page);
    EditOrder->setObjectName(QStringLiteral("EditOrder"));
    EditOrder->addItems({QStringLiteral("По-умолчанию"), QStringLiteral("Пользователи"), QStringLiteral("Склад"),
                         QStringLiteral("Сумма"), QStringLiteral("Сумма (по убыв.)")});
    // Connected after addItems, because adding the first item moves the index from -1 to 0 and
    // would otherwise call EditOrderChange while the form is still being built.
    connect(EditOrder, &QComboBox::currentIndexChanged, this, [this] { EditOrderChange(); });
    form->addRow(QStringLiteral("Сортировка"), EditOrder);
    grid->addLayout(form, 1, 0);
    auto *details = new QGridLayout;
    for (int i = 0; i < RosnDetailCount; ++i) {
        Details[i] = new QCheckBox(QString::fromUtf8(kRosnDetailBoxes[i][1]), page);
        Details[i]->setObjectName(QString::fromLatin1(kRosnDetailBoxes[i][0]));
        // Five boxes to a row: index 7 lands in row 1, column 2. The two computing boxes below are
        // fixed in rows 2 and 3, so more than ten details would run into them.
        details->addWidget(Details[i], i / 5, i % 5);
    }
    CheckCallSummPM = new QCheckBox(QStringLiteral("Рассчитать суммы после полудня"), page);
    CheckCallSummPM->setObjectName(QStringLiteral("CheckCallSummPM"));
    CheckCallSummContracts = new QCheckBox(QStringLiteral("Рассчитать суммы по контрактам"), page);
    CheckCallSummContracts->setObjectName(QStringLiteral("CheckCallSummContracts"));
    details->addWidget(CheckCallSummPM, 2, 0, 1, 3);
    details->addWidget(CheckCallSummContracts, 3, 0, 1, 3);
    grid->addLayout(details, 1, 1);
    auto *reasons = new QGridLayout;
    for (int i = 0; i < 28; ++i) {
        Reasons[i] = new QCheckBox(QString::fromUtf8(RosnReasonBoxes[i].Caption), page);
        Reasons[i]->setObjectName(rosnReasonBoxName(i));
        // Filled downwards, so that each group of four makes one column: index 5 goes to row 1,
        // column 1.
        reasons->addWidget(Reasons[i], i % 4, i / 4);
    }
    grid->addLayout(reasons, 2, 0, 1, 2);
    PageControl->addTab(page, QStringLiteral("Параметры"));
    for (QCheckBox *b : {CheckCallSummPM, CheckCallSummContracts})
        connect(b, &QCheckBox::toggled, this, [this] { LayoutTotals(); });

    // ---- the totals under the grid
    auto *totals = new TPanel(TabData);
    totals->setObjectName(QStringLiteral("PanelSumma"));
    auto *tl = new QVBoxLayout(totals);
    // Builds one row of caption and bold value pairs and stores each new value label through the
    // given pointer. The label members are null until this has run for their line.
    auto line = [&](QWidget *parentLine, std::initializer_list<std::pair<const char *, QLabel **>> items) {
        auto *h = new QHBoxLayout(parentLine);
        h->setContentsMargins(0, 0, 0, 0);
        for (const auto &it : items) {
            h->addWidget(new QLabel(QString::fromUtf8(it.first), parentLine));
            *it.second = new QLabel(parentLine);
            QFont f = (*it.second)->font();
            f.setBold(true);
            (*it.second)->setFont(f);
            h->addWidget(*it.second);
        }
        h->addStretch(1);
    };
    auto *main = new QWidget(totals);
    line(main, {{"Продажи:", &LabSumma}, {"Возвраты:", &LabSummaVoz}, {"Итого:", &LabSummaItog}, {"Чеков:", &LabKol},
                {"Ср. чек:", &LabAVGSumma}, {"Ср. строк:", &LabAVGRowsCount}, {"Скидки:", &LabSummaNacen}});
    // The afternoon and contract lines are separate widgets, so that LayoutTotals can hide a whole
    // line together with its captions.
    FLinePM = new QWidget(totals);
    line(FLinePM, {{"После полудня:", &LabSummaPM}, {"Возвраты:", &LabSummaVozPM}, {"Итого:", &LabSummaItogPM},
                   {"Чеков:", &LabKOlPM}, {"Ср. чек:", &LabAVGSummaPM}, {"Ср. строк:", &LabAvgRowsCountPM},
                   {"Скидки:", &LabSummaNacenPM}});
    FLineContracts = new QWidget(totals);
    line(FLineContracts, {{"По контрактам:", &LabSummaContracts}, {"Бонусы:", &LabSummaryContractsBonus}});
    // The order of these calls sets the order on screen: contracts on top, then the afternoon, and
    // the main totals at the bottom, whatever the order of creation.
    tl->addWidget(FLineContracts);
    tl->addWidget(FLinePM);
    tl->addWidget(main);
    const char *const labNames[] = {"LabSumma", "LabSummaVoz", "LabSummaItog", "LabKol", "LabAVGSumma", "LabAVGRowsCount",
                                    "LabSummaNacen", "LabSummaPM", "LabSummaVozPM", "LabSummaItogPM", "LabKOlPM",
                                    "LabAVGSummaPM", "LabAvgRowsCountPM", "LabSummaNacenPM", "LabSummaContracts",
                                    "LabSummaryContractsBonus"};
    // Copies the pointer values, so it has to stay after the line() calls that fill them. Both
    // arrays must keep the same order and length, which the 16 in the loop repeats.
    QLabel *labs[] = {LabSumma,       LabSummaVoz,      LabSummaItog,    LabKol,           LabAVGSumma,     LabAVGRowsCount,
                      LabSummaNacen,  LabSummaPM,       LabSummaVozPM,   LabSummaItogPM,   LabKOlPM,        LabAVGSummaPM,
                      LabAvgRowsCountPM, LabSummaNacenPM, LabSummaContracts, LabSummaryContractsBonus};
    for (int i = 0; i < 16; ++i)
        labs[i]->setObjectName(QString::fromLatin1(labNames[i]));
    TabData->layout()->addWidget(totals);

    // ---- the grid
    static const struct
    {
        const char *field, *title;
        int width;
    // Width 0: the dates are as wide as their text, measured when the result is shown.
    } columns[] = {{"DATE_DOC", "Дата", 0},
                   {"name_db_users_create", "Пользователь", 110},
                   {"SUMMARY", "Сумма", 90},
                   {"COUNT_DOCS", "Чеков", 50},
                   {"AVG_COUNT_ROWS", "Средний размер чека", 60},
                   {"AVG_SUMMARY", "Ср. сумма чека", 70},
                   {"COUNT_DOCS_VOZ", "Возвраты|Чеков", 50},
                   {"SUMMARY_VOZ", "Возвраты|На сумму", 70},
                   {"MIN_TIME_DOC", "Время с:", 50},
                   {"MAX_TIME_DOC", "Время до:", 50},
                   {"SUMMARY_ITOG", "Итого касса", 90},
                   {"SUMMARY_PM", "После полудня|Сумма", 80},
                   {"COUNT_DOCS_PM", "После полудня|Чеков", 50},
                   {"COUNT_DOCS_VOZ_PM", "После полудня|Возвраты|Чеков", 50},
                   {"SUMMARY_VOZ_PM", "После полудня|Возвраты|Сумма", 70},
                   {"SUMMARY_ITOG_PM", "После полудня|Итого касса", 80},
                   {"MIN_DATE_DOC", "Первая дата", 0},
                   {"DAYS_COUNT", "Рабочих дней", 50},
                   {"SUMMARY_DISCOUNT", "Сумма скидки", 70},
                   {"SUMMARY_MARGIN", "Наценка", 70},
                   {"NAME_DOC_REASONS", "Осн.", 90},
                   {"NAME_STORAGE", "Склад", 100},
                   {"CASH_SERIAL_NUM", "№ кассы", 70},
                   {"CASH_SESSION", "Сессия в кассе", 60},
                   {"DT_HOUR", "Час", 40},
                   {"BOX", "Ящик", 50},
                   {"CASH_SECTION", "Отдел (секция)", 50},
                   {"SUMMARY_CONTRACTS", "Контракты|Сумма", 70},
                   {"QNT_CONTRACTS", "Контракты|Кол-во", 50},
                   {"SUMMARY_CONTRACTS_BONUS", "Контракты|Сумма бонусов", 70}};
    for (const auto &c : columns) {
        TzvColumn *col = AddGridColumnAligned(Grid, QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width, -1,
                                              taLeftJustify);
        Q_UNUSED(col);
    }
    Grid->SetReadOnly(true);

    SpButtonRefresh = ToolBar->addAction(QStringLiteral("Открыть"), this, [this] { Open(false); });
    SpButtonRefresh->setObjectName(QStringLiteral("SpButtonRefresh"));
    SpButtonRefresh->setToolTip(QStringLiteral("Открыть / Обновить"));
    SpButtonPrint = ToolBar->addAction(QStringLiteral("Печать"), this, [this] { SpButtonPrintClick(); });
    SpButtonPrint->setObjectName(QStringLiteral("SpButtonPrint"));
    BtnPrihOrd = ToolBar->addAction(QStringLiteral("Приходник"), this, [this] { BtnPrihOrdClick(); });
    BtnPrihOrd->setObjectName(QStringLiteral("BtnPrihOrd"));
    BtnPrihOrd->setToolTip(QStringLiteral("Сформировать приходный кассовый ордер на сумму"));
    // Works on copies of the dates, so a refused query leaves both edits as they were. The report
    // is run again only if a result is already on screen; otherwise the new period waits for the
    // next opening.
    N1 = PMGrid->addAction(QStringLiteral("Фильтровать период"), this, [this] {
        DateTime a = EditMinDate->Date(), b = EditMaxDate->Date();
        if (!QueryDateInterval(a, b))
            return;
        EditMinDate->SetDate(a);
        EditMaxDate->SetDate(b);
        if (IsShown())
            Open(false);
    });
    N1->setObjectName(QStringLiteral("N1"));
    N1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    // Kept last, when all controls, columns and actions exist; ReadSettings and the other
    // overrides use them without null tests.
    InitFrame();
}

TShowRosnSummaryForm::~TShowRosnSummaryForm() = default;

// Binds the lookup fields first and sets their values afterwards, since FSklad, FParentOrg and
// FUser come from the binding calls. The settings file must exist here, as it is used by
// reference.
void TShowRosnSummaryForm::ReadSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    const QString sec = SettingsSection();
    const TzvRefElementClass &orgs = RefElementClass<tp2RefElementOrgs>();
    FSklad = BindComboEditToElement(EditSklad, orgs, QStringLiteral("FilterIsStorage"));
    FParentOrg = BindComboEditToElement(EditParentOrg, orgs, QStringLiteral("FilterIsParentOrg"));
    // The storage filter is fixed to the workstation's own storage and both fields are disabled.
    // The text is refreshed by a separate call after the ID is set.
    if (ini.UseOnlyCurrentStorage()) {
        FSklad->SetIDInt(ini.CurrentStorage());
        RefreshComboEditText(EditSklad);
        EditSklad->setEnabled(false);
        EditParentOrg->setEnabled(false);
    }
    CheckCallSummPM->setChecked(ini.ReadBool(sec, QStringLiteral("callsummpm"), false));
    CheckCallSummContracts->setChecked(ini.ReadBool(sec, QStringLiteral("callsummcontracts"), false));
    // Needed even though the boxes are connected to it: setChecked emits toggled only on a change,
    // so two stored false values would leave the extra lines visible.
    LayoutTotals();
    FUser = BindComboEditToElement(EditUser, RefElementClass<tp2RefElementusers>(), QString(), [this](QObject *) { userChanged(); });
    // A user without the right starts with himself selected; later picks go through userChanged.
    if (UserProgram() && !UserProgram()->CheckPolicy(QStringLiteral("УСТАНОВКИ:ПОЛЬЗОВАТЕЛИ:OTHERUSERS"))) {
        FUser->SetIDInt(UserProgram()->ID());
        RefreshComboEditText(EditUser);
    }
    // A date is a count of days with the time as its fraction, so the floor gives midnight:
    // 45000.75 becomes 45000. The period is not stored, and the form starts with today at both
    // ends.
    const DateTime today = std::floor(dt::Now());
    EditMinDate->SetDate(today);
    EditMaxDate->SetDate(today);
    for (int i = 0; i < RosnDetailCount; ++i)
        Details[i]->setChecked(ini.ReadBool(sec, QString::fromLatin1(kRosnDetailBoxes[i][2]), false));
    // The clamp keeps a damaged or foreign value inside the five choices: 7 becomes 4 and -1
    // becomes 0. A changed index also calls EditOrderChange, which returns at once while there is
    // no active result.
    EditOrder->setCurrentIndex(std::clamp(ini.ReadInteger(sec, QStringLiteral("order"), 0), 0, 4));
}

// Uses the same section and keys as ReadSettings, so a key has to be changed in both. The period,
// times, reasons and lookup choices are not kept.
void TShowRosnSummaryForm::WriteSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    const QString sec = SettingsSection();
    ini.WriteBool(sec, QStringLiteral("callsummpm"), CheckCallSummPM->isChecked());
    ini.WriteBool(sec, QStringLiteral("callsummcontracts"), CheckCallSummContracts->isChecked());
    for (int i = 0; i < RosnDetailCount; ++i)
        ini.WriteBool(sec, QString::fromLatin1(kRosnDetailBoxes[i][2]), Details[i]->isChecked());
    ini.WriteInteger(sec, QStringLiteral("order"), EditOrder->currentIndex());
}

// Runs when the user lookup changes. It passes the picked ID, the current user's ID and the right
// to see others to RosnSummaryCheckUser, and puts the answer back into the field.
void TShowRosnSummaryForm::userChanged()
{
    // The callback is handed over inside the call that produces FUser, so it may find the pointer
    // still null.
    if (!FUser || !UserProgram())
        return;
    const qint64 picked = FUser->IDInt();
    const qint64 back = RosnSummaryCheckUser(picked, UserProgram()->ID(),
                                             UserProgram()->CheckPolicy(QStringLiteral("УСТАНОВКИ:ПОЛЬЗОВАТЕЛИ:OTHERUSERS")));
    // The element and the text are touched only when the pick was replaced; an allowed choice
    // stays as it is.
    if (back != picked) {
        FUser->SetIDInt(back);
        RefreshComboEditText(EditUser);
    }
}

// Ticking the contracts box brings up the afternoon line as well, while the afternoon box shows
// only its own line. With neither ticked just the main totals remain.
void TShowRosnSummaryForm::LayoutTotals()
{
    FLineContracts->setVisible(CheckCallSummContracts->isChecked());
    FLinePM->setVisible(CheckCallSummContracts->isChecked() || CheckCallSummPM->isChecked());
}

// Takes a snapshot of the controls without checking them. Times are copied as typed even when
// their boxes are clear, so a reader of the filter must look at UseMinTime and UseMaxTime first.
TRosnSummaryFilter TShowRosnSummaryForm::Filter() const
{
    TRosnSummaryFilter f;
    f.MinDate = EditMinDate->Date();
    f.MaxDate = EditMaxDate->Date();
    f.UseMinTime = CheckMinTime->isChecked();
    f.UseMaxTime = CheckMaxTime->isChecked();
    f.MinTime = EditMinTimeInterval->text();
    f.MaxTime = EditMaxTimeInterval->text();
    f.UserID = rosnElementID(FUser);
    f.UserText = EditUser->text();
    f.StorageID = rosnElementID(FSklad);
    f.StorageText = EditSklad->text();
    f.ParentOrgID = rosnElementID(FParentOrg);
    for (int i = 0; i < 28; ++i)
        f.Reasons[i] = Reasons[i]->isChecked();
    for (int i = 0; i < RosnDetailCount; ++i)
        f.Details[i] = Details[i]->isChecked();
    f.CallSummPM = CheckCallSummPM->isChecked();
    f.CallSummContracts = CheckCallSummContracts->isChecked();
    return f;
}

// Reads and changes widgets, so it has to run on the GUI thread, before the work is handed to the
// database thread.
void TShowRosnSummaryForm::BuildQuery(TDBThread *Thread)
{
    // The start date is corrected in the edit itself and before Filter() reads it. The query, the
    // screen and the printed period therefore agree on the date; correcting only the filter would
    // leave the old one on display.
    if (DM())
        EditMinDate->SetDate(DM()->RefLookups().Reasons.CorrectMinDateSeeDoc(EditMinDate->Date()));
    // The statement comes back as text lines and named values. The lines are added in their given
    // order, and the values are set only once the text is complete.
    const TRosnSummaryStatement s = BuildRosnSummaryStatement(Filter(), DM() ? DM()->Ini() : nullptr);
    for (const QString &l : s.Lines)
        Thread->AddSQL(l);
    for (const auto &p : s.Params)
        Thread->SetParam(p.first, p.second);
}

// Fills the labels from totals computed over the result set, so they cover its rows and not just
// the current one. Sorting and field formats follow, and the cursor ends on the first row.
void TShowRosnSummaryForm::AfterShow(TDBThread *)
{
    MemDataSet *ds = ResultDataSet();
    const TRosnSummaryTotals t = RosnSummaryTotals(*ds);
    LabSumma->setText(rosnMoney(t.Summary));
    LabSummaVoz->setText(rosnMoney(t.SummaryVoz));
    LabSummaItog->setText(rosnMoney(t.Itog()));
    LabSummaPM->setText(rosnMoney(t.SummaryPM));
    LabSummaVozPM->setText(rosnMoney(t.SummaryVozPM));
    LabSummaItogPM->setText(rosnMoney(t.ItogPM()));
    LabSummaContracts->setText(rosnMoney(t.SummaryContracts));
    LabSummaryContractsBonus->setText(rosnMoney(t.SummaryContractsBonus));
    LabKol->setText(QString::number(t.CountDocs));
    LabKOlPM->setText(QString::number(t.CountDocsPM));
    LabAVGSumma->setText(rosnMoney(t.AvgSumma()));
    LabAVGSummaPM->setText(rosnMoney(t.AvgSummaPM()));
    LabAVGRowsCount->setText(zvFloatToStr(t.AvgRows()));
    LabAvgRowsCountPM->setText(zvFloatToStr(t.AvgRowsPM()));
    // Discounts are printed as they are, without the rounding and money format that rosnMoney
    // gives the other sums.
    LabSummaNacen->setText(t.SummaryDiscount.toPlainString());
    LabSummaNacenPM->setText(t.SummaryDiscountPM.toPlainString());
    // Applies the chosen order to the new result, because the combo box signals only when its
    // index changes.
    EditOrderChange();
    // The patterns pick fields by part of the name: %SUMMA% takes in SUMMARY, AVG_SUMMARY and
    // SUMMARY_VOZ_PM, and %QNT% takes in QNT_CONTRACTS. A new sum column gets its two decimals by
    // following this naming. The mask sections stand for positive, negative and zero values; the
    // blank in the third one leaves zero cells empty.
    SetFieldsDisplayFormat(ds, QStringLiteral(",0.00;; ;"), QStringLiteral("%SUMMA%;%PRICE%"), true);
    SetFieldsDisplayFormat(ds, QStringLiteral(",0.#;; ;"), QStringLiteral("%PERCENT%;%QNT%"), true);
    // Covers MIN_TIME_DOC and MAX_TIME_DOC, which show hours and minutes only.
    SetFieldsDisplayFormat(ds, QStringLiteral("hh:nn"), QStringLiteral("%TIME_DOC%"), true);
    ds->First();
}

// Sorts the rows already loaded, without a new query. It is also called when the combo box changes
// before anything was opened, hence the test for an active result.
void TShowRosnSummaryForm::EditOrderChange()
{
    MemDataSet *ds = ResultDataSet();
    if (!ds || !ds->Active())
        return;
    const int order = EditOrder->currentIndex();
    if (order == 4) {
        // The falling order needs a named index, as the plain field list used for the other
        // choices names no direction. The last argument makes only the sum descending, so equal
        // sums stay in date and time order: 500 on the 2nd, 900 on the 3rd and 500 on the 1st come
        // out as 900, 500 on the 1st, 500 on the 2nd. The lookup keeps a repeated choice from
        // adding the index twice.
        if (!ds->FindIndexDef(QStringLiteral("summary_index")))
            ds->AddIndex(QStringLiteral("summary_index"), QStringLiteral("summary;date_doc;min_time_doc"), 0, QStringLiteral("summary"));
        ds->SetIndexName(QStringLiteral("summary_index"));
    } else {
        ds->SetIndexFieldNames(RosnSummaryOrderFields(order));
    }
    ds->First();
}

// Values come from the controls at print time, not from the filter that produced the grid, so
// edits made since the last opening appear in the printout.
void TShowRosnSummaryForm::RepoNeedData()
{
    auto set = [this](const QString &name, const Variant &v) { RepoManager->SetVariable(name, v); };
    set(QStringLiteral("VarMinData"), Variant::fromDateTime(EditMinDate->Date()));
    set(QStringLiteral("VarMaxData"), Variant::fromDateTime(EditMaxDate->Date()));
    set(QStringLiteral("VarUserName"), Variant(EditUser->text()));
    // The template variable names come from the same table and index as the captions of the reason
    // boxes, so both always describe the same box.
    for (int i = 0; i < 28; ++i)
        set(QString::fromLatin1(RosnReasonBoxes[i].ReportVar), Variant(Reasons[i]->isChecked()));
    // The address is queried only when a storage is chosen and the data module exists; otherwise
    // the variable is set to an empty string.
    const qint64 storage = rosnElementID(FSklad);
    set(QStringLiteral("VarStorageID"), Variant(storage));
    set(QStringLiteral("VarStorageNAME"), Variant(EditSklad->text()));
    set(QStringLiteral("VarStorageADDRESS"),
        Variant(storage && DM() ? DM()->QueryValue(QStringLiteral("select address from orgs where id = :id"), {Variant(storage)}).toString()
                                : QString()));
}

void TShowRosnSummaryForm::BtnPrihOrdClick()
{
    CreateHintI(QStringLiteral("Пока не реализовано. Обратитесь в техподдержку"));
    MemDataSet *ds = ResultDataSet();
    // Tested before the row is used, because the sum is read from the current record further down.
    if (!IsShown() || !ds || ds->IsEmpty()) {
        CreateHintE(QStringLiteral("Таблица не открыта или пуста"));
        return;
    }
    TMyWait wait(QStringLiteral("Открываем новый приходник"));
    auto *f = new TPrihOrdForm(this);
    f->SetThisID(0);
    f->show();
    // BtnNewClick is skipped only when the PrihOrdNotNum setting can be read and is on; with no
    // data module or settings the call is made.
    if (!(DM() && DM()->Ini() && DM()->Ini()->PrihOrdNotNum()))
        f->BtnNewClick();
    // Set after BtnNewClick, so that the sum goes to the order started there. It is SUMMARY of the
    // current row, not SUMMARY_ITOG and not the grand total under the grid.
    f->SetSumma(Currency::fromDouble(ds->FieldByName(QStringLiteral("SUMMARY"))->AsFloat()));
    f->SetSection(QStringLiteral("TShowRosnSummaryForm"));
    f->Restore();
}
