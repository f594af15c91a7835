/*
 * Shows clients with their current and newly calculated discount percents, the sales behind them,
 * and the ladder of sums and percents used for discounts. Refresh fills CDS1 and selects its first
 * row; the selection signal moves CDS1 to that client, and LoadSales fills CDS2 for it. Edits of
 * manual sums and ladder steps go to the database at once, after which the affected table is
 * brought up to date. The new percents are written only by SaveNewPercents. Each dataset is
 * detached from its grid model before it is refilled and attached again afterwards.
 */
#include "DiscountPercentsUnit.h"
#include "DiscountBookNeeds.h"

#include "AgentSumDetailEditUnit.h"
#include "AppIniFile.h"
#include "DM.h"
#include "DataSetModel.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "DiscountPercentsEngineUnit.h"
#include "EditGroundPercentsUnit.h"
#include "Exceptions.h"
#include "Field.h"
#include "MyDBIniFile.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvConfirmUnit.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QString kDiscountPercentsSection = QStringLiteral("TDiscountPercentsForm");
// Stands in for a line break, so that the multi-line field list fits into one settings string: two
// lines A and B are stored as A<ENTERSEPARATOR>B. The constructor and the destructor must use the
// same mark.
const QString kEnter = QStringLiteral("<ENTERSEPARATOR>");

// Joins invoices (DOC_TYPE 1) with manually entered sums (DOC_TYPE null), and refuseSaleRow relies
// on that difference. A union takes its column names from the first select, so the comment of a
// manual sum arrives as NAME_DOC_REASON, and the columns of both halves must stay in the same
// order. ISACTUAL starts as 1 in both halves; LoadSales lowers it for old rows.
const char *const kSalesSQL =
    "select * from (select a.id,cast(1 as smallint) as doc_type,cast('Накладная' as varchar(50)) as doc_type_name  "
    ",a.date_doc  ,a.number_doc,a.ID_DOC_REASONS, a.id_storage  ,(select name from doc_reasons where id = "
    "a.id_doc_reasons) as name_doc_reason ,(select code from doc_reasons where id = a.id_doc_reasons) as code_doc_reason "
    ",a.id_db_users ,(select name from db_users where id = a.id_db_users) as name_user ,(select name from orgs where id = "
    "a.id_storage) as name_storage ,a.summary_price as summ ,cast(1 as smallint) as isactual  from out_invoices a where "
    "a.id_orgs = :p_id_org union  select a.id,null, null, a.date_doc, a.number_doc, NULL, a.id_storage  ,a.comments,null,"
    "a.id_db_users  ,(select name from db_users where id = a.id_db_users) ,(select name from orgs where id = a.id_storage) "
    ",a.summ  ,1 from discount_sum a where a.id_orgs = :p_id_org) order by date_doc desc,number_doc desc";

// Changed clients in blue, outdated sales in grey.
class RowColours : public QIdentityProxyModel
{
public:
    // Either test may be nullptr, which makes an empty function that data() skips. Blue is tested
    // before grey, so it wins if both apply.
    RowColours(QObject *parent, std::function<bool(int)> blue, std::function<bool(int)> grey)
        : QIdentityProxyModel(parent), FBlue(std::move(blue)), FGrey(std::move(grey))
    {
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only the text colour is replaced; values, alignment and the other roles come unchanged
        // from the source model.
        if (role == Qt::ForegroundRole && index.isValid()) {
            if (FBlue && FBlue(index.row()))
                return QColor(Qt::blue);
            if (FGrey && FGrey(index.row()))
                return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    std::function<bool(int)> FBlue, FGrey;
};

bool sameValue(const Variant &a, const Variant &b)
{
    // Two empty values are equal, but an empty value and 0 are not, so a client without a percent
    // who is now given 0 counts as changed.
    if (a.isNullOrEmpty() || b.isNullOrEmpty())
        return a.isNullOrEmpty() && b.isNullOrEmpty();
    return a.toDouble() == b.toDouble();
}

// Hands the new model back through the reference parameter. The model belongs to the grid, while
// the proxy keeps the parent its caller gave it. With a proxy the grid sees the proxy, but
// datasets are still attached to the model itself.
QTableView *makeGrid(QWidget *parent, const char *name, DataSetModel *&model, QAbstractProxyModel *proxy = nullptr)
{
    auto *g = new QTableView(parent);
    g->setObjectName(QLatin1String(name));
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    model = new DataSetModel(g);
    if (proxy) {
        proxy->setSourceModel(model);
        g->setModel(proxy);
    } else {
        g->setModel(model);
    }
    return g;
}

} // namespace

TDiscountPercentsForm::TDiscountPercentsForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DiscountPercentsForm"));
    // Closing the window deletes it, which is also the moment its settings are saved. The form
    // therefore has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Анализ накопительных скидок"));
    auto *box = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    SpButtonRefresh = bar->addAction(QStringLiteral("Открыть/обновить"), this, &TDiscountPercentsForm::Refresh);
    SpButtonRefresh->setObjectName(QStringLiteral("SpButtonRefresh"));
    SpButtonNewCena = bar->addAction(QStringLiteral("Сохранить изменения в % скидок"), this, &TDiscountPercentsForm::SaveNewPercents);
    SpButtonNewCena->setObjectName(QStringLiteral("SpButtonNewCena"));
    box->addWidget(bar);
    // The club buttons of the receipt show only where their reasons are set.
    auto *needs = new QLabel(this);
    needs->setObjectName(QStringLiteral("LabelNeeds"));
    needs->setWordWrap(true);
    needs->setStyleSheet(QStringLiteral("QLabel { color: #a00000; padding: 2px 4px; }"));
    // Without the data module or its settings the text is empty, and the label stays hidden.
    needs->setText(DM() && DM()->Ini() ? ClubButtonsNeeds(*DM()->Ini()) : QString());
    needs->setVisible(!needs->text().isEmpty());
    box->addWidget(needs);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    box->addWidget(PageControl);

    auto action = [this](QAction *&a, const char *name, const char *caption, const QKeySequence &key, auto slot) {
        a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        // Insert, F2 and Delete are each used on two pages. The shortcut works only inside the
        // widget that holds the action, so the keys don't clash between the sales and the ladder.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, slot);
    };
    auto buttons = [](QWidget *page, std::initializer_list<QAction *> actions) {
        auto *row = new QHBoxLayout;
        for (QAction *a : actions) {
            auto *b = new QToolButton(page);
            b->setDefaultAction(a);
            row->addWidget(b);
            // Adding the action to the page is what makes its shortcut work there; the tool button
            // alone would give it only the small area of the button.
            page->addAction(a);
        }
        row->addStretch();
        return row;
    };

    // "Данные": the clients and, below, the current client's sales.
    auto *data = new QWidget(this);
    auto *dataBox = new QVBoxLayout(data);
    Splitter = new QSplitter(Qt::Vertical, data);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    // A splitter takes in widgets created with it as parent, so there is no addWidget call. The
    // order of creation puts the clients on top and the sales below.
    Grid1 = makeGrid(Splitter, "Grid1", FModel1,
                     new RowColours(this, [this](int r) { return ClientChanged(r); }, nullptr));
    auto *sales = new QWidget(Splitter);
    auto *salesBox = new QVBoxLayout(sales);
    action(ActionSumAdd, "ActionSumAdd", "Добавить", QKeySequence(Qt::Key_Insert), [this] { EditSum(true); });
    action(ActionSumEdit, "ActionSumEdit", "Редактировать", QKeySequence(Qt::Key_F2), [this] { EditSum(false); });
    action(ActionSumDelete, "ActionSumDelete", "Удалить", QKeySequence(Qt::Key_Delete), [this] { DeleteSum(); });
    salesBox->addLayout(buttons(sales, {ActionSumAdd, ActionSumEdit, ActionSumDelete}));
    Grid2 = makeGrid(sales, "Grid2", FModel2, new RowColours(this, nullptr, [this](int r) { return SaleOutdated(r); }));
    salesBox->addWidget(Grid2);
    dataBox->addWidget(Splitter);
    PageControl->addTab(data, QStringLiteral("Данные"));

    // "Параметры расчетов": the ladder and the period.
    auto *params = new QWidget(this);
    auto *paramsBox = new QVBoxLayout(params);
    action(ActionBoundAdd, "ActionBoundAdd", "Добавить", QKeySequence(Qt::Key_Insert), [this] { EditBound(true); });
    action(ActionBoundEdit, "ActionBoundEdit", "Редактировать", QKeySequence(Qt::Key_F2), [this] { EditBound(false); });
    action(ActionBoundDelete, "ActionBoundDelete", "Удалить", QKeySequence(Qt::Key_Delete), [this] { DeleteBound(); });
    paramsBox->addLayout(buttons(params, {ActionBoundAdd, ActionBoundEdit, ActionBoundDelete}));
    GridBND = makeGrid(params, "GridBND", FModelBND);
    paramsBox->addWidget(GridBND);
    auto *daysRow = new QHBoxLayout;
    daysRow->addWidget(new QLabel(QStringLiteral("Период актуальности сумм в расчетах скидки (в днях):"), params));
    EditDisc_Boundaries_days = new QSpinBox(params);
    EditDisc_Boundaries_days->setObjectName(QStringLiteral("EditDisc_Boundaries_days"));
    EditDisc_Boundaries_days->setRange(0, 100000);
    daysRow->addWidget(EditDisc_Boundaries_days);
    daysRow->addStretch();
    paramsBox->addLayout(daysRow);
    PageControl->addTab(params, QStringLiteral("Параметры расчетов"));

    // "Настройки": the additional client fields.
    auto *settings = new QWidget(this);
    auto *settingsBox = new QVBoxLayout(settings);
    settingsBox->addWidget(new QLabel(QStringLiteral("Дополнительные поля из анкеты \r\nпокупателя в итоговой таблице:"), settings));
    EditAdvFields = new QPlainTextEdit(settings);
    EditAdvFields->setObjectName(QStringLiteral("EditAdvFields"));
    settingsBox->addWidget(EditAdvFields);
    PageControl->addTab(settings, QStringLiteral("Настройки"));

    try {
        TAppIniFile *app = GetAppIniFile();
        if (app) {
            EditAdvFields->setPlainText(app->ReadString(kDiscountPercentsSection, QStringLiteral("advfields"), QString()).replace(kEnter, QStringLiteral("\n")));
            const int h = app->ReadInteger(kDiscountPercentsSection, QStringLiteral("splitter"), 0);
            // Only the height of the lower pane is stored; the upper one gets the rest of 400, but
            // at least 1. So 150 gives 250 and 150, while 500 gives 1 and 500. A 0 keeps the
            // default sizes.
            if (h > 0)
                Splitter->setSizes({std::max(1, 400 - h), h});
        }
        EditDisc_Boundaries_days->setValue(DM()->Ini()->Disc_boundaries_days());
        // The right is checked once, on creation. Without it the ladder, the sums and the saving
        // of percents are locked, while refreshing stays available.
        const bool edit = RefCheckPolicy(discountpercents::RightEdit);
        for (QAction *a : {ActionBoundAdd, ActionBoundEdit, ActionBoundDelete, ActionSumAdd, ActionSumEdit, ActionSumDelete,
                           SpButtonNewCena})
            a->setEnabled(edit);
        // LoadLadder doesn't catch exceptions itself, so this call belongs inside the try block.
        LoadLadder(0);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при инициализации"));
    }
    // Connected after the stored value has been set, so opening the form writes nothing back. A
    // later change is saved at once, but sales already on screen keep their colours until
    // LoadSales runs again.
    connect(EditDisc_Boundaries_days, &QSpinBox::valueChanged, this, [](int v) {
        if (DM()->Ini()->Disc_boundaries_days() != v)
            DM()->Ini()->SetDisc_boundaries_days(v);
    });
    // Column captions may have been edited on the settings page, so they are applied again on a
    // change of tab.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int) { ensureAdvColumns(); });
    // The selection model was created when makeGrid set the grid's model. Setting another model on
    // Grid1 would replace it, and this connection would no longer fire.
    connect(Grid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &i) {
        if (i.isValid() && !CDS1.ControlsDisabled()) {
            // Record numbers start at 1 and grid rows at 0, so row 0 is record 1. CDS1 must be
            // moved first, because LoadSales takes the client from its current record.
            CDS1.SetRecNo(i.row() + 1);
            LoadSales(0);
        }
    });
    PageControl->setCurrentIndex(0);
}

TDiscountPercentsForm::~TDiscountPercentsForm()
{
    if (TAppIniFile *app = GetAppIniFile()) {
        app->WriteString(kDiscountPercentsSection, QStringLiteral("advfields"), EditAdvFields->toPlainText().replace(QLatin1Char('\n'), kEnter));
        app->WriteInteger(kDiscountPercentsSection, QStringLiteral("splitter"), Splitter->sizes().value(1));
    }
    // The models are children of the grids, which the QWidget destructor deletes after the form's
    // own members are gone. They must let go of the datasets here, while those still exist.
    FModel1->SetDataSet(nullptr);
    FModel2->SetDataSet(nullptr);
    FModelBND->SetDataSet(nullptr);
}

// Gives one entry for each non-blank line, trimmed. The position in this list is the number in
// ADV_FIELD_n: with the lines A, blank and B, B is entry 1 and belongs to ADV_FIELD_1.
QStringList TDiscountPercentsForm::AdvFields() const
{
    QStringList r;
    for (const QString &l : EditAdvFields->toPlainText().split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty())
            r << l.trimmed();
    return r;
}

void TDiscountPercentsForm::ensureAdvColumns()
{
    if (!CDS1.Active())
        return;
    const QStringList adv = AdvFields();
    for (int i = 0; i < adv.size(); ++i)
        if (Field *f = CDS1.FindField(QStringLiteral("ADV_FIELD_%1").arg(i))) {
            const int eq = adv[i].indexOf(QLatin1Char('='));
            // Text after the first equals sign is the caption: CITY=Town shows Town, while a plain
            // CITY shows itself.
            f->SetDisplayLabel(eq < 0 ? adv[i] : adv[i].mid(eq + 1));
        }
}

void TDiscountPercentsForm::Refresh()
{
    try {
        // The grid must not read CDS1 while it is being rebuilt, so the model is detached first
        // and attached again once the captions are set.
        FModel1->SetDataSet(nullptr);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        GetDiscountPercentsTable(&CDS1, AdvFields());
        QApplication::restoreOverrideCursor();
        const struct
        {
            const char *Name, *Label, *Format;
        } cols[] = {{"ID", "Код", nullptr},
                    {"BARCODE", "Штрихкод", nullptr},
                    {"NAME", "Наименование", nullptr},
                    {"SUMM", "Сумма продаж", ",0.00;; ;"},
                    {"CURR_SUMM", "Текущая зафиксированная сумма", ",0.00;; ;"},
                    {"CURR_PERCENT", "Текущий процент", ",0.#;; ;"},
                    {"NEW_PERCENT", "Новый процент", ",0.#;; ;"}};
        // Collects the visible columns in display order: the fixed ones from the table above, then
        // the additional fields. Fields left out here, such as NEW_MG_PERCENT, remain in CDS1 for
        // the code.
        QStringList shown;
        for (const auto &c : cols) {
            Field *f = CDS1.FieldByName(QString::fromLatin1(c.Name));
            f->SetDisplayLabel(QString::fromUtf8(c.Label));
            if (c.Format)
                f->DisplayFormat = QString::fromLatin1(c.Format);
            shown << QString::fromLatin1(c.Name);
        }
        for (int i = 0; i < AdvFields().size(); ++i)
            shown << QStringLiteral("ADV_FIELD_%1").arg(i);
        ensureAdvColumns();
        FModel1->SetDataSet(&CDS1);
        FModel1->SetColumnFields(shown);
        PageControl->setCurrentIndex(0);
        // Selecting the first row fires the selection handler, which loads that client's sales, so
        // Refresh doesn't call LoadSales itself.
        if (!CDS1.IsEmpty())
            Grid1->setCurrentIndex(Grid1->model()->index(0, 0));
    } catch (const Exception &e) {
        QApplication::restoreOverrideCursor();
        CreateHintE(e.message());
    }
}

// Tells the grid which clients to paint blue. Both the discount percent and the markup percent are
// compared, and the latter isn't among the columns, so a row can be blue although its two visible
// percents match.
bool TDiscountPercentsForm::ClientChanged(int Row)
{
    // The colour may be asked for while the table is closed or already shorter than the row
    // number; such a row counts as unchanged.
    if (!CDS1.Active() || Row >= CDS1.RecordCount())
        return false;
    ActiveRecordScope scope(&CDS1, Row);
    auto v = [this](const char *n) { return CDS1.FieldByName(QString::fromLatin1(n))->Value(); };
    return !sameValue(v("NEW_PERCENT"), v("CURR_PERCENT")) || !sameValue(v("NEW_MG_PERCENT"), v("CURR_MG_PERCENT"));
}

bool TDiscountPercentsForm::SaleOutdated(int Row)
{
    if (!CDS2.Active() || Row >= CDS2.RecordCount())
        return false;
    ActiveRecordScope scope(&CDS2, Row);
    // Reads the mark that LoadSales has set; the comparison of dates is done there, not on each
    // repaint.
    return CDS2.FieldByName(QStringLiteral("ISACTUAL"))->AsInteger() == 0;
}

void TDiscountPercentsForm::SaveNewPercents()
{
    if (GetConfirm(QStringLiteral("Внести изменения в справочник контрагентов?")) != 1)
        return;
    try {
        // Only the list of additional fields is passed, not CDS1, so the rows on screen are not
        // the source of what is written. After an error the table is left as it was; after success
        // it is reread to show the new current percents.
        RebuildDiscountPercents(AdvFields());
    } catch (const Exception &e) {
        CreateHintE(e.message());
        return;
    }
    Refresh();
}

// Returns 0 when there is no client to work with; EditSum and DeleteSum use that to refuse.
qint64 TDiscountPercentsForm::currentClient()
{
    if (!CDS1.Active() || CDS1.IsEmpty())
        return 0;
    return CDS1.FieldByName(QStringLiteral("ID"))->AsLargeInt();
}

// Loads the sales of the client that is current in CDS1. ID is not the client but the sales row to
// stand on afterwards; 0 means the first row.
void TDiscountPercentsForm::LoadSales(qint64 ID)
{
    try {
        FModel2->SetDataSet(nullptr);
        DM()->ReadQuery(&CDS2, QString::fromUtf8(kSalesSQL), {Variant(currentClient())});
        const int days = DM()->Ini()->Disc_boundaries_days();
        if (days > 0) {
            // Dropping the time of day puts the limit at midnight. With 30 days and a current
            // moment of 1000.6 the limit is 970: a document dated 970 is still actual, one dated
            // 969 is not. A period of 0 turns the check off.
            const DateTime from = std::floor(dt::Now()) - days;
            for (CDS2.First(); !CDS2.Eof(); CDS2.Next())
                if (CDS2.FieldByName(QStringLiteral("DATE_DOC"))->AsDateTime() < from) {
                    CDS2.Edit();
                    CDS2.FieldByName(QStringLiteral("ISACTUAL"))->SetAsInteger(0);
                    CDS2.Post();
                }
        }
        const struct
        {
            const char *Name, *Label;
        } cols[] = {{"DATE_DOC", "Дата док."}, {"NUMBER_DOC", "Номер док."},      {"NAME_STORAGE", "Склад"},
                    {"NAME_DOC_REASON", "Основание"}, {"SUMM", "Сумма"}, {"DOC_TYPE_NAME", "Тип док."},
                    {"NAME_USER", "Пользователь"}};
        QStringList shown;
        for (const auto &c : cols) {
            CDS2.FieldByName(QString::fromLatin1(c.Name))->SetDisplayLabel(QString::fromUtf8(c.Label));
            shown << QString::fromLatin1(c.Name);
        }
        // The marking loop leaves CDS2 at its end, so it has to be positioned again here. A row
        // that can't be found gives way to the first one.
        if (ID == 0 || !CDS2.Locate(QStringLiteral("ID"), Variant(ID)))
            CDS2.First();
        FModel2->SetDataSet(&CDS2);
        FModel2->SetColumnFields(shown);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка запроса детализации"));
    }
}

void TDiscountPercentsForm::LoadLadder(qint64 ID)
{
    // With ID 0 the current step is remembered before the table is reread, so the user keeps their
    // place; a given ID takes priority.
    if (ID == 0 && CDSBND.Active() && !CDSBND.IsEmpty())
        ID = CDSBND.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    FModelBND->SetDataSet(nullptr);
    DM()->ReadQuery(&CDSBND, QStringLiteral("select * from orgs_discount_bound"));
    CDSBND.FieldByName(QStringLiteral("MAXGROUND"))->SetDisplayLabel(QStringLiteral("Сумма покупок"));
    CDSBND.FieldByName(QStringLiteral("PERCENT"))->SetDisplayLabel(QStringLiteral("Процент изменения"));
    CDSBND.FieldByName(QStringLiteral("PERCENT_MG"))->SetDisplayLabel(QStringLiteral("Процент изменения коммерческой наценки"));
    if (ID == 0 || !CDSBND.Locate(QStringLiteral("ID"), Variant(ID)))
        CDSBND.First();
    FModelBND->SetDataSet(&CDSBND);
    FModelBND->SetColumnFields({QStringLiteral("MAXGROUND"), QStringLiteral("PERCENT"), QStringLiteral("PERCENT_MG")});
}

void TDiscountPercentsForm::EditBound(bool New)
{
    // On an empty ladder there is nothing to edit, so the command becomes an addition, with the
    // matching title and an insert instead of an update.
    if (!New && CDSBND.IsEmpty())
        New = true;
    TEditGroundPercentsForm f(this);
    f.setWindowTitle(New ? QStringLiteral("Создать код") : QStringLiteral("Редактировать"));
    if (!New) {
        f.EditMaxGround->setValue(CDSBND.FieldByName(QStringLiteral("MAXGROUND"))->AsCurrency().toDouble());
        f.EditPercent->setValue(CDSBND.FieldByName(QStringLiteral("PERCENT"))->AsFloat());
        f.EditMGPercent->setValue(CDSBND.FieldByName(QStringLiteral("PERCENT_MG"))->AsFloat());
    }
    if (f.exec() != QDialog::Accepted)
        return;
    const Variant ground(Currency::fromDouble(f.EditMaxGround->value()));
    qint64 id;
    if (New) {
        // The insert returns the id of the new step, so that LoadLadder can stand on it, just as
        // it does after an update.
        id = DM()->ExecSQL(QStringLiteral("insert into orgs_discount_bound(maxground,percent,percent_mg) values "
                                          "(:maxground,:percent,:percent_mg) returning(ID)"),
                           {ground, Variant(f.EditPercent->value()), Variant(f.EditMGPercent->value())})
                 .toInt64();
    } else {
        id = CDSBND.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        DM()->ExecSQL(QStringLiteral("update orgs_discount_bound set maxground = :maxground, percent = :percent, percent_mg = "
                                     ":percent_mg where id = :id"),
                      {ground, Variant(f.EditPercent->value()), Variant(f.EditMGPercent->value()), Variant(id)});
    }
    LoadLadder(id);
}

void TDiscountPercentsForm::DeleteBound()
{
    if (!CDSBND.Active() || CDSBND.IsEmpty() || GetConfirm(QStringLiteral("Удалить запись?")) != 1)
        return;
    // The id is taken from the current row, so the database delete must come before the row is
    // removed from CDSBND.
    DM()->ExecSQL(QStringLiteral("delete from orgs_discount_bound where id = :id"),
                  {CDSBND.FieldByName(QStringLiteral("ID"))->Value()});
    // The row is removed locally instead of rereading the ladder. The model is detached meanwhile,
    // and its columns are set again after it is attached.
    FModelBND->SetDataSet(nullptr);
    CDSBND.Delete();
    FModelBND->SetDataSet(&CDSBND);
    FModelBND->SetColumnFields({QStringLiteral("MAXGROUND"), QStringLiteral("PERCENT"), QStringLiteral("PERCENT_MG")});
}

// The refusals of editing and deleting a sales row; true when refused.
bool TDiscountPercentsForm::refuseSaleRow(bool Delete)
{
    // The order matters: DOC_TYPE can be read only from an open table that has a row. The Delete
    // flag changes just the wording of the hint, not the outcome.
    if (!CDS2.Active()) {
        CreateHintW(QStringLiteral("Таблица не активна"));
        return true;
    }
    if (CDS2.IsEmpty()) {
        CreateHintW(Delete ? QStringLiteral("Таблица пуста, удалять нечего") : QStringLiteral("Таблица пуста, редактировать нечего"));
        return true;
    }
    // Invoices carry type 1 from the query. Manual sums carry null, so they pass and may be
    // changed here.
    if (CDS2.FieldByName(QStringLiteral("DOC_TYPE"))->AsInteger() == 1) {
        CreateHintW(Delete ? QStringLiteral("Нельзя удалить эту запись, это реальная накладная")
                           : QStringLiteral("Нельзя редактировать здесь эту запись, это реальная накладная"));
        return true;
    }
    return false;
}

void TDiscountPercentsForm::EditSum(bool New)
{
    // The client is fixed before the dialog opens, and a new sum is stored under this id.
    const qint64 client = currentClient();
    if (client == 0) {
        CreateHintW(QStringLiteral("Необходимо выбрать в верхней таблице \rнеобходимого покупателя"));
        return;
    }
    if (!New && refuseSaleRow(false))
        return;
    TAgentSumDetailEditForm f(this);
    f.setWindowTitle(New ? QStringLiteral("Добавить сумму") : QStringLiteral("Редактировать сумму"));
    qint64 id = 0;
    if (!New) {
        auto v = [this](const char *n) { return CDS2.FieldByName(QString::fromLatin1(n)); };
        id = v("ID")->AsLargeInt();
        f.EditSumm->setValue(v("SUMM")->AsCurrency().toDouble());
        f.Storage->SetIDInt(v("ID_STORAGE")->AsLargeInt());
        f.EditDAte->SetDate(v("DATE_DOC")->AsDateTime());
        // A missing number leaves the box empty, and an empty box is stored as NULL again, so
        // editing other values doesn't invent a number.
        if (!v("NUMBER_DOC")->IsNull())
            f.EditNumber->setText(v("NUMBER_DOC")->AsString());
        // For a manual sum this column holds its comment, as the sales query puts it there.
        f.EditComment->setText(v("NAME_DOC_REASON")->AsString());
    }
    // The same dialog is shown again after a refusal, so what the user typed is kept. Cancelling
    // leaves the method at any round without storing anything.
    for (;;) {
        if (f.exec() != QDialog::Accepted)
            return;
        if (f.EditSumm->value() == 0)
            CreateHintW(QStringLiteral("Необходимо указать сумму"));
        else if (f.EditDAte->Date() == 0)
            CreateHintW(QStringLiteral("Необходимо указать дату"));
        else
            break;
    }
    const qint64 storage = f.Storage->IDInt();
    const Variant number = f.EditNumber->text().isEmpty() ? Variant::null() : Variant(f.EditNumber->text().toLongLong());
    const Variant comment = f.EditComment->text().isEmpty() ? Variant::null() : Variant(f.EditComment->text());
    const Variant summ(Currency::fromDouble(f.EditSumm->value()));
    const Variant date = Variant::fromDateTime(f.EditDAte->Date());
    // A storage id of 0 means that none was chosen and is stored as NULL, like an empty number or
    // comment.
    const Variant st = storage == 0 ? Variant::null() : Variant(storage);
    if (New)
        id = DM()->ExecSQL(QStringLiteral("insert into discount_sum (id_storage,id_orgs,summ,date_doc,number_doc,comments) "
                                          "values(:id_storage,:id_orgs,:summ,:date_doc,:number_doc,:comments) returning(id)"),
                           {st, Variant(client), summ, date, number, comment})
                 .toInt64();
    else
        DM()->ExecSQL(QStringLiteral("update discount_sum set id_storage = :id_storage,summ = :summ, date_doc = :date_doc,"
                                     "number_doc = :number_doc, comments = :comments where id = :id"),
                      {st, summ, date, number, comment, Variant(id)});
    // Shows the stored row as current, whether added or changed. CDS1 isn't reread, so the
    // client's totals above stay as they were until Refresh.
    LoadSales(id);
}

void TDiscountPercentsForm::DeleteSum()
{
    if (currentClient() == 0) {
        CreateHintW(QStringLiteral("Необходимо выбрать в верхней таблице \rнеобходимого покупателя"));
        return;
    }
    // The refusal is checked first, so the user is never asked to confirm deleting an invoice.
    if (refuseSaleRow(true) || GetConfirm(QStringLiteral("Вы хотите удалить эту сумму?")) != 1)
        return;
    DM()->ExecSQL(QStringLiteral("delete from discount_sum where id = :id"), {CDS2.FieldByName(QStringLiteral("ID"))->Value()});
    LoadSales(0);
}
