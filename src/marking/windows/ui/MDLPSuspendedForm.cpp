/*
 * Runs a register query for one of three kinds and lists the answer in a grid. The kind given to
 * the constructor picks the caption, the filter fields, the column table and the stored settings,
 * so code that touches kind-specific fields branches on FKind first. A query takes the filter
 * fields through a filter structure into one string of request members, and TMDLPRegisterPages
 * uses that string to fill CDS. FDS links CDS to the grid and is detached while CDS is refilled.
 * For the two awaiting kinds a row menu passes the current SGTIN and the chosen organisation on to
 * other windows.
 */
#include "MDLPSuspendedForm.h"

#include "AppIniFile.h"
#include "DM.h"
#include "RefLookups.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "MDLPOurMarks.h"
#include "MDLPOurOrgsEditHelper.h"
#include "MarkingWindowEntries.h"
#include "MarksListForm.h"
#include "MdlpPlacePicker.h"
#include "MyDBIniFile.h"
#include "OrgLookups.h"
#include "ToolbarHelperUnit.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The literals are UTF-8 bytes, so the caller has to decode them with fromUtf8; fromLatin1 would
// garble the Cyrillic. OnHold takes the default branch.
const char *suspCaption(TMDLPSuspendedKind k)
{
    switch (k) {
    case TMDLPSuspendedKind::KKM: return "МДЛП - реестр наших КИЗ, ожидающих вывода из оборота по ОФД через ККМ";
    case TMDLPSuspendedKind::RR: return "МДЛП - реестр наших КИЗ, ожидающих вывода из оборота по ОФД через РВ";
    default: return "Поиск приостановленных в МДЛП КИЗ";
    }
}

// The order of the pairs is the order of the columns. ID has an empty title, which
// MDLPSetGridColumns replaces with the field name, so its heading reads "ID".
const std::vector<std::pair<const char *, const char *>> kSuspOnHoldGrid = {
    {"SELL_NAME", "Торговое наименование"}, {"PROD_FORM_NAME", "Лекарственная форма"}, {"PROD_D_NAME", "Дозировка"},
    {"PROD_NAME", "Торговая марка (бренд)"}, {"FULL_PROD_NAME", "Полное наименование товара"}, {"GTIN", "GTIN (штрихкод)"},
    {"SGTIN", "SGTIN (КИЗ)"}, {"BATCH", "Серия"}, {"STATUS", "Статус"}, {"STATUS_DATE", "Дата последней смены статуса"},
    {"OWNER", "Владелец"}, {"EXPIRATION_DATE", "Срок годности"}, {"REG_HOLDER", "Держатель рег. удостоверения"}, {"ID", ""},
    {"INN", "ИНН владельца"}, {"EMISSION_TYPE", "Тип эмиссии"}, {"RELEASE_DATE", "Дата изготовления"},
    {"EMISSION_OPERATION_DATE", "Дата регистрации"}, {"FEDERAL_SUBJECT_CODE", "Код субъекта РФ"},
    {"FEDERAL_SUBJECT_NAME", "Местонахождение ЛП"}, {"PACK1_DESC", "Содержимое"}, {"PACK3_ID", "SSCC (третичная упаковка)"},
    {"SOURCE_TYPE", "Источник финансирования"}, {"LAST_TRACING_OP_DATE", "Дата последней операции"},
    {"DRUG_CODE", "Внутренний идентификатор лек.препарата в ЕСКЛП"}};
// Titles with the same part before "|" stand next to each other, as the four "Идентификатор"
// columns do; keep them adjacent when adding a field so that a group is not split. The tab suffix
// sets the alignment and is cut off before the title is shown.
const std::vector<std::pair<const char *, const char *>> kSuspKKMGrid = {
    {"SGTIN", "SGTIN (КИЗ)"}, {"SOLD_TYPE_TEXT", "Тип реализации"}, {"status_text", "Статус обработки"},
    {"op_date", "Дата операции из чека"}, {"inn", "ИНН"}, {"last_check_status_date", "Последняя проверка|Дата"},
    {"last_check_status_violation_reasons", "Последняя проверка|Список нарушений при проверке чека"},
    {"price", "Цена (коп)\tr"}, {"vat_value", "Сумма НДС (коп)\tr"}, {"sold_part", "Часть в количестве\tc"},
    {"discount", "Сумма скидки (коп)"}, {"prescription_num", "Льготный рецепт|Номер"}, {"prescription_date", "Льготный рецепт|Дата"},
    {"prescription_series", "Льготный рецепт|Серия"}, {"device_id", "Идентификатор|РЭ или РВ"},
    {"SKZKM_ORIGIN_MSG_ID", "Идентификатор|Системы, сформировавшей сообщение"},
    {"Subject_id", "Идентификатор|Организации-отправителя"}, {"xml_document_id", "Идентификатор|XML-документа"}};
const std::vector<std::pair<const char *, const char *>> kSuspRRGrid = {
    {"SGTIN", "SGTIN (КИЗ)"}, {"XML_DOCUMENT_TYPE", "Документ, по которому производится вывод|Тип"},
    {"XML_DOCUMENT_TYPE_TEXT", "Документ, по которому производится вывод|Расшифровка"}, {"op_date", "Дата операции из чека"},
    {"doc_num", "Льготный рецепт|Номер документа"}, {"doc_date", "Льготный рецепт|Дата"}, {"doc_series", "Серия льготного рецепта"},
    {"insertion_date", "Дата фиксации КИЗа в очереди"}, {"sold_part", "Часть в количестве\tc"},
    {"SKZKM_ORIGIN_MSG_ID", "Идентификатор|Системы, сформировавшей сообщение"}, {"xml_document_id", "Идентификатор|XML-документа"},
    {"device_id", "Идентификатор|РЭ или РВ"}, {"Subject_id", "Идентификатор|Организации-отправителя"}};

// Makes a date field that starts with no date, held as 0. The special text is a single space
// because Qt treats an empty string as having no special text at all.
DateEdit *suspDate(const char *name)
{
    auto *d = new DateEdit;
    d->setObjectName(QString::fromLatin1(name));
    d->setSpecialValueText(QStringLiteral(" "));
    d->SetDate(0);
    return d;
}

} // namespace

void MDLPSetGridColumns(TzvDBGrid *Grid, const std::vector<std::pair<const char *, const char *>> &Columns)
{
    // The old columns go first, so the function can be called repeatedly on one grid without
    // doubling them.
    Grid->Columns().Clear();
    for (const auto &[field, title] : Columns) {
        TzvColumn *c = Grid->Columns().Add();
        c->SetFieldName(QString::fromLatin1(field));
        QString t = QString::fromUtf8(title);
        // The suffix is a real tab and one letter, two characters in all: "Цена (коп)\tr" gives
        // right alignment, and chop(2) leaves "Цена (коп)". It has to be cut before the caption is
        // set, or the tab and the letter would show in the heading.
        if (t.endsWith(QLatin1String("\tr")) || t.endsWith(QLatin1String("\tc"))) {
            c->SetAlignment(t.endsWith(QLatin1Char('r')) ? taRightJustify : taCenter);
            t.chop(2);
        }
        c->SetTitleCaption(t.isEmpty() ? QString::fromLatin1(field) : t);
    }
}

// The order matters: the frame call supplies the toolbar for the actions, buildFilters creates the
// fields that restoreSettings fills, and the grid and its data source exist before defineGrid sets
// the columns.
TMDLPSuspendedForm::TMDLPSuspendedForm(TMDLPSuspendedKind Kind, QWidget *parent) : QWidget(parent), FKind(Kind)
{
    QVBoxLayout *layout = MarkingWindowFrame(this, QString::fromUtf8(suspCaption(Kind)), 1200, 650, ToolBar);
    ActionOpen = MarkingToolAction(ToolBar, "ActionOpen", QStringLiteral("Открыть"), QStringLiteral("Произвести поиск в МДЛП"));
    ActionOpen->setShortcut(QKeySequence(Qt::Key_F3));
    // The action is added to the window as well as to the toolbar, so F3 does not depend on the
    // toolbar being visible.
    addAction(ActionOpen);
    auto *top = new QWidget(this);
    QHBoxLayout *row = MarkingMainOrgRow(top, EditMainOrg);
    ActionEnter = new QAction(QStringLiteral("Выбрать"), this);
    ActionEnter->setObjectName(QStringLiteral("ActionEnter"));
    ActionEnter->setToolTip(QStringLiteral("Выбрать организацию"));
    ActionEnter->setEnabled(false);
    ActionEnter->setVisible(false);
    LabelRecNo = new QLabel(top);
    LabelRecNo->setObjectName(QStringLiteral("LabelRecNo"));
    row->addStretch(1);
    row->addWidget(LabelRecNo);
    layout->addWidget(top);
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PanelFilter"));
    buildFilters(panel);
    layout->addWidget(panel);

    Grid = new TzvDBGrid(this);
    // The object name depends on the kind, so a look-up by name needs "Grid" for OnHold and
    // "Grid1" for the other two.
    Grid->setObjectName(Kind == TMDLPSuspendedKind::OnHold ? QStringLiteral("Grid") : QStringLiteral("Grid1"));
    Grid->SetReadOnly(true);
    FDS = new DataSource(this);
    Grid->SetDataSource(FDS);
    layout->addWidget(Grid, 1);
    // Columns are set before any query, so a newly opened window already has its headings. FDS has
    // no dataset yet; ActionOpenExecute attaches CDS.
    defineGrid();
    // Only the awaiting kinds get the row menu. For OnHold both NSGTIN and NSGTINPublic stay null,
    // so check them before use.
    if (Kind != TMDLPSuspendedKind::OnHold) {
        auto *popup = new QMenu(Grid);
        popup->setObjectName(QStringLiteral("PopupMenu1"));
        NSGTIN = popup->addAction(QStringLiteral("Посмотреть SGTIN в реестре наших КИЗ"));
        NSGTIN->setObjectName(QStringLiteral("NSGTIN"));
        NSGTINPublic = popup->addAction(QStringLiteral("Найти SGTIN в общедоступном реестре КИЗ"));
        NSGTINPublic->setObjectName(QStringLiteral("NSGTINPublic"));
        // The default action is the one meant for a double click, which goes through
        // ClickDefaultPopup below.
        popup->setDefaultAction(NSGTIN);
        Grid->SetPopupMenu(popup);
        connect(NSGTIN, &QAction::triggered, this, &TMDLPSuspendedForm::openOurMarks);
        connect(NSGTINPublic, &QAction::triggered, this, &TMDLPSuspendedForm::openPublic);
    }
    Grid->OnDblClick = [this] { Grid->ClickDefaultPopup(); };
    connect(ActionOpen, &QAction::triggered, this, &TMDLPSuspendedForm::ActionOpenExecute);
    // Shows the position and the total, for example "3 : 120" on the third of 120 rows, and an
    // empty label while CDS is not active. The handler captures this, so the destructor has to
    // clear it.
    CDS.AfterScroll = [this](DataSet &) {
        LabelRecNo->setText(CDS.Active() ? QString::number(CDS.RecNo()) + QStringLiteral(" : ") + QString::number(CDS.RecordCount())
                                         : QString());
    };
    // The organisation helper is created before the settings are read, and OrgID later finds it
    // through the combo box. An Exception here is shown as a hint and the steps after it are
    // skipped, but the window itself still opens.
    try {
        new TToolbarHelper(ToolBar, true);
        new TMDLPOurOrgsEditHelper(EditMainOrg, false);
        restoreSettings();
    } catch (const Exception &e) {
        CreateHintE(e.message(), Kind == TMDLPSuspendedKind::OnHold
                                     ? QStringLiteral("Ошибка при открытии формы \"Поиск приостановленных в МДЛП товаров\"")
                                     : QStringLiteral("Ошибка при открытии формы \"") + windowTitle() + QLatin1Char('"'));
    }
}

// CDS is a member and is destroyed before QObject deletes the child objects, FDS among them.
// Without the detaching, FDS would for a while point to a destroyed dataset, and the scroll
// handler could reach for the label during the teardown.
TMDLPSuspendedForm::~TMDLPSuspendedForm()
{
    CDS.AfterScroll = nullptr;
    FDS->SetDataSet(nullptr);
}

void TMDLPSuspendedForm::closeEvent(QCloseEvent *event)
{
    storeSettings();
    QWidget::closeEvent(event);
}

// Lays the filters out in blocks of three grid columns: the field, its optional fix box, and the
// label. After five rows the next block starts three columns to the right, so the sixth OnHold
// filter, EditGTIN, lands in row 0, column 3. Fields of the other kind are not created and their
// pointers stay null.
void TMDLPSuspendedForm::buildFilters(QWidget *Panel)
{
    auto *g = new QGridLayout(Panel);
    int row = 0, col = 0;
    auto add = [&](QWidget *w, const QString &label, QCheckBox *fix = nullptr) {
        w->setParent(Panel);
        g->addWidget(w, row, col);
        if (fix) {
            fix->setParent(Panel);
            g->addWidget(fix, row, col + 1);
        }
        g->addWidget(new QLabel(label, Panel), row, col + 2);
        if (++row == 5) {
            row = 0;
            col += 3;
        }
    };
    const QString fixDate = QStringLiteral("Зафиксировать начальную дату для следующего сеанса");
    CheckFixSysID = MarksFix("CheckFixSysID");
    CheckFixSysID->setToolTip(QStringLiteral("Зафиксировать SysID организации или ID склада"));
    EditSysID = MarksEdit("EditSysID");
    EditSGTIN = MarksEdit("EditSGTIN");
    if (FKind == TMDLPSuspendedKind::OnHold) {
        // The click handler keeps its own copy of the pointer and has the field as its context
        // object, so the connection ends together with the field.
        QLineEdit *edit = EditSysID;
        QAction *pick = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
        pick->setText(QStringLiteral("..."));
        pick->setObjectName(QStringLiteral("EditSysIDPick"));
        connect(pick, &QAction::triggered, edit, [edit] {
            if (TDM *dm = DM()) {
                const QString id = MDLPPickPlaceOrOrgID(dm, [dm] { return dm->RefLookups().Orgs.SelectOrg(atStorage, QString(), 0, QString(), QString()); });
                // An empty id from the picker leaves the text already in the field untouched.
                if (!id.isEmpty())
                    edit->setText(id);
            }
        });
        add(EditSysID, QStringLiteral("-идентификатор \r\n SYS_ID"), CheckFixSysID);
        add(EditINN = MarksEdit("EditINN"), QStringLiteral("-ИНН владельца"));
        add(EditProd_Name = MarksEdit("EditProd_Name"), QStringLiteral("-торговая марка (бренд)"));
        add(EditSell_Name = MarksEdit("EditSell_Name"), QStringLiteral("-торговое наименование"));
        add(EditBatch = MarksEdit("EditBatch"), QStringLiteral("-производственная\r\n серия"));
        add(EditGTIN = MarksEdit("EditGTIN"), QStringLiteral("-GTIN (штрихкод)"));
        add(EditSGTIN, QStringLiteral("-SGTIN (КИЗ)"));
        add(EditSSCC = MarksEdit("EditSSCC"), QStringLiteral("-код третичной \r\n упаковки (SSCC)"));
        CheckLast_Tracing_op_date_from = MarksFix("CheckLast_Tracing_op_date_from");
        CheckEmission_operation_date_from = MarksFix("CheckEmission_operation_date_from");
        for (QCheckBox *c : {CheckLast_Tracing_op_date_from, CheckEmission_operation_date_from})
            c->setToolTip(fixDate);
        add(EditLast_Tracing_op_date_from = suspDate("EditLast_Tracing_op_date_from"),
            QStringLiteral("-начальная дата \r\n последней операции"), CheckLast_Tracing_op_date_from);
        add(EditEmission_operation_date_from = suspDate("EditEmission_operation_date_from"),
            QStringLiteral("-начальная дата \r\n регистрации"), CheckEmission_operation_date_from);
    } else {
        AddMdlpPlacePicker(EditSysID);
        add(EditSysID, QStringLiteral("-идентификатор \r\n склада"), CheckFixSysID);
        add(EditSGTIN, QStringLiteral("-SGTIN (КИЗ)"));
        CheckFixStartDate = MarksFix("CheckFixStartDate");
        CheckFixStartDate->setToolTip(fixDate);
        EditStartDate = suspDate("EditStartDate");
        EditStartDate->setToolTip(QStringLiteral("Начальная дата  операций"));
        EditLastDate = suspDate("EditLastDate");
        EditLastDate->setToolTip(QStringLiteral("Дата начала периода регистрации"));
        add(EditStartDate, QStringLiteral("-период операций"), CheckFixStartDate);
        add(EditLastDate, QStringLiteral("..."));
    }
    // The ten OnHold filters fill columns 0 to 5 and the awaiting ones 0 to 2. Column 9 lies
    // beyond both and takes the spare width, which keeps the fields packed to the left.
    g->setColumnStretch(9, 1);
}

void TMDLPSuspendedForm::defineGrid()
{
    // There is no default branch, so a compiler with switch warnings on can point to a new kind
    // that has no column table.
    switch (FKind) {
    case TMDLPSuspendedKind::OnHold: MDLPSetGridColumns(Grid, kSuspOnHoldGrid); break;
    case TMDLPSuspendedKind::KKM: MDLPSetGridColumns(Grid, kSuspKKMGrid); break;
    case TMDLPSuspendedKind::RR: MDLPSetGridColumns(Grid, kSuspRRGrid); break;
    }
}

void TMDLPSuspendedForm::restoreSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    const QString s = QString::fromLatin1(metaObject()->className());
    if (FKind == TMDLPSuspendedKind::OnHold) {
        // The boxes are read before the dates, because their restored state decides whether each
        // date is read. With a box unticked its date stays empty.
        for (QObject *c : {static_cast<QObject *>(CheckLast_Tracing_op_date_from), static_cast<QObject *>(CheckEmission_operation_date_from),
                           static_cast<QObject *>(CheckFixSysID)})
            ReadComponent(ini, c);
        if (CheckLast_Tracing_op_date_from->isChecked())
            ReadComponent(ini, EditLast_Tracing_op_date_from);
        if (CheckEmission_operation_date_from->isChecked())
            ReadComponent(ini, EditEmission_operation_date_from);
    } else {
        for (QObject *c : {static_cast<QObject *>(CheckFixStartDate), static_cast<QObject *>(EditStartDate),
                           static_cast<QObject *>(EditLastDate), static_cast<QObject *>(CheckFixSysID)})
            ReadComponent(ini, c);
        if (CheckFixStartDate->isChecked())
            ReadComponent(ini, EditStartDate);
    }
    // The storage id from the DM settings, trimmed, takes priority. The ini value is asked for
    // only when that id is empty and CheckFixSysID, read above, is ticked.
    const QString place = DM() && DM()->Ini() ? DM()->Ini()->MDLPFilterStorageID().trimmed() : QString();
    if (!place.isEmpty())
        EditSysID->setText(place);
    else if (CheckFixSysID->isChecked())
        EditSysID->setText(ini.ReadString(s, QStringLiteral("SysID"), QString()));
}

// Writes the dates and SysID whatever the state of the fix boxes. An Exception becomes a hint, so
// closeEvent still goes on to the base class.
void TMDLPSuspendedForm::storeSettings()
{
    try {
        TAppIniFile &ini = *GetAppIniFile();
        QList<QObject *> stored;
        if (FKind == TMDLPSuspendedKind::OnHold)
            stored = {CheckLast_Tracing_op_date_from, CheckEmission_operation_date_from, EditLast_Tracing_op_date_from,
                      EditEmission_operation_date_from, CheckFixSysID};
        else
            stored = {CheckFixStartDate, EditStartDate, EditLastDate, CheckFixSysID};
        for (QObject *c : stored)
            WriteComponent(ini, c);
        ini.WriteString(QString::fromLatin1(metaObject()->className()), QStringLiteral("SysID"), EditSysID->text());
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

// Gives 0 when the combo box has no helper, as happens if the constructor failed before creating
// it. The query and both row commands take the organisation from here.
qint64 TMDLPSuspendedForm::OrgID() const
{
    auto *h = TMDLPOurOrgsEditHelper::GetHelper(EditMainOrg, false);
    return h ? h->ID() : 0;
}

void TMDLPSuspendedForm::ActionOpenExecute()
{
    QString members;
    // The two kinds of filter have different fields, and reading a field of the other kind would
    // go through a null pointer. The texts are passed as typed, without trimming.
    if (FKind == TMDLPSuspendedKind::OnHold) {
        TMDLPOnHoldFilter f;
        f.SysID = EditSysID->text();
        f.INN = EditINN->text();
        f.ProdName = EditProd_Name->text();
        f.SellName = EditSell_Name->text();
        f.Batch = EditBatch->text();
        f.GTIN = EditGTIN->text();
        f.SGTIN = EditSGTIN->text();
        f.SSCC = EditSSCC->text();
        f.LastTracingFrom = EditLast_Tracing_op_date_from->Date();
        f.EmissionFrom = EditEmission_operation_date_from->Date();
        members = MDLPOnHoldFilterMembers(f);
    } else {
        TMDLPAwaitingFilter f;
        f.BranchID = EditSysID->text();
        f.SGTIN = EditSGTIN->text();
        f.StartDate = EditStartDate->Date();
        f.LastDate = EditLastDate->Date();
        members = MDLPAwaitingFilterMembers(f);
    }
    // The grid lets go of CDS before the refill, so it does not follow each row as it arrives.
    FDS->SetDataSet(nullptr);
    {
        // The inner block ends the wait window's life before the grid is attached again. The same
        // object goes to Run, which is how the query can reach it while pages are being read.
        TMyWait wait(QStringLiteral("Идет поиск данных в МДЛП"), this, this, true, true);
        wait.SHOW();
        TMDLPRegisterPages pages(FKind);
        pages.AfterPage = AfterPage;
        pages.Run(members, OrgID(), CDS, &wait);
    }
    FDS->SetDataSet(&CDS);
    // The columns are set again after attaching, so the grid shows this kind's fixed list whatever
    // the new dataset brought with it.
    defineGrid();
    CDS.First();
}

bool TMDLPSuspendedForm::rowChecks() { return MarksCheckTable(CDS, true); }

// Takes the SGTIN from the current row and goes no further if the table check fails or the cell is
// empty. The entry is tested before the call, so with no register window set up the command does
// nothing.
void TMDLPSuspendedForm::openOurMarks()
{
    if (!rowChecks())
        return;
    const QString sgtin = MarksCell(CDS, QStringLiteral("sgtin"));
    if (sgtin.isEmpty()) {
        CreateHintW(QStringLiteral("Не указан SGTIN в выбранной записи"));
        return;
    }
    if (MarkingEntries().ShowOurMarksRegister)
        MarkingEntries().ShowOurMarksRegister(OrgID(), sgtin);
}

// Works like openOurMarks, with the same checks in the same order, but leads to the public look-up
// and has its own hint for an empty cell.
void TMDLPSuspendedForm::openPublic()
{
    if (!rowChecks())
        return;
    const QString sgtin = MarksCell(CDS, QStringLiteral("SGTIN"));
    if (sgtin.isEmpty()) {
        CreateHintW(QStringLiteral("SGTIN пуст в этой таблице"));
        return;
    }
    if (MarkingEntries().ShowMDLPQuerySGTINPublicForm)
        MarkingEntries().ShowMDLPQuerySGTINPublicForm(OrgID(), sgtin);
}
