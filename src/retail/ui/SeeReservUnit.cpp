/*
 * Lists the days of the reserve journal and shows the chosen day's lines with totals, coloured
 * where they differ from the database. A change of day, user, document filter or comparison box
 * leads to LoadDay, which collects the options, lets FAnalysis do the reading and then calls
 * showRows. The grid's headers and cells both come from the table in ReservColumns. The window
 * registers itself in ReservInstance, which ShowSeeReservForm uses to find it again, and its
 * destructor stores the comparison box and the height of the day list.
 */
#include "SeeReservUnit.h"
#include "Formatting.h"

#include "AppIniFile.h"
#include "CashUsersChoice.h"
#include "DM.h"
#include "Exceptions.h"
#include "MoneyText.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A QPointer does not own the form and turns null when the form is destroyed, so a closed window
// is not mistaken for an open one.
QPointer<TSeeReservForm> &ReservInstance()
{
    static QPointer<TSeeReservForm> form;
    return form;
}

const QString kReservSection = QStringLiteral("TSeeReservForm");

// Columns: title and the text of a row.
struct ReserveColumn
{
    // Field is compared in reservRedField and not shown; Title is read as UTF-8 for the header.
    const char *Field, *Title;
    std::function<QString(const TReserveAnalysisRow &)> Text;
};

// Keeps a missing value apart from zero: no value gives an empty cell, 0 gives "0".
template <class T> QString reservOpt(const std::optional<T> &v) { return v ? QString::number(*v) : QString(); }
QString reservMoney(const std::optional<Currency> &v) { return v ? FormatCurr(QStringLiteral(",0.00"), *v) : QString(); }

// Built once, on first use. The order here is the order of the grid's columns, so a new column
// needs one entry and no other change, unless it should also turn red.
const std::vector<ReserveColumn> &ReservColumns()
{
    static const std::vector<ReserveColumn> c = {
        {"regdt", "Время", [](const TReserveAnalysisRow &r) { return r.RegDt; }},
        {"invoice_type", "+/-", [](const TReserveAnalysisRow &r) { return r.InvoiceType; }},
        {"id_invoice", "Документ", [](const TReserveAnalysisRow &r) { return reservOpt(r.IdInvoice); }},
        {"id", "Строка", [](const TReserveAnalysisRow &r) { return reservOpt(r.Id); }},
        {"code", "Код", [](const TReserveAnalysisRow &r) { return r.Code; }},
        {"name", "Наименование", [](const TReserveAnalysisRow &r) { return r.Name; }},
        {"amount", "Кол-во", [](const TReserveAnalysisRow &r) { return reservOpt(r.Amount); }},
        {"amount_dnmr", "Делитель", [](const TReserveAnalysisRow &r) { return reservOpt(r.AmountDnmr); }},
        {"amount_string", "Кол-во (журнал)", [](const TReserveAnalysisRow &r) { return r.AmountString(); }},
        {"price", "Цена (журнал)", [](const TReserveAnalysisRow &r) { return reservMoney(r.Price); }},
        {"amount1", "Кол-во БД", [](const TReserveAnalysisRow &r) { return reservOpt(r.Amount1); }},
        {"amount1_dnmr", "Делитель БД", [](const TReserveAnalysisRow &r) { return reservOpt(r.Amount1Dnmr); }},
        {"amount1_string", "Кол-во (база)", [](const TReserveAnalysisRow &r) { return r.Amount1String(); }},
        {"price1", "Цена (база)", [](const TReserveAnalysisRow &r) { return reservMoney(r.Price1); }},
        {"discount_perc", "% скидки", [](const TReserveAnalysisRow &r) { return r.DiscountPerc ? zvFloatToStr(*r.DiscountPerc) : QString(); }},
        {"card", "Карточка", [](const TReserveAnalysisRow &r) { return reservOpt(r.Card); }},
        {"seria", "Серия", [](const TReserveAnalysisRow &r) { return r.Seria; }},
        {"id_inout_rows", "Партия", [](const TReserveAnalysisRow &r) { return reservOpt(r.IdInoutRows); }},
        {"MARK", "Маркировка", [](const TReserveAnalysisRow &r) { return r.Mark; }},
    };
    return c;
}

// Names the columns whose text turns red in a differing row. The names must match Field in
// ReservColumns exactly, case included; the joined amount_string and amount1_string are not among
// them and get only the grey background.
bool reservRedField(const char *f)
{
    for (const char *n : {"price", "price1", "amount", "amount_dnmr", "amount1", "amount1_dnmr"})
        if (qstrcmp(n, f) == 0)
            return true;
    return false;
}

} // namespace

TSeeReservForm::TSeeReservForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SeeReservForm"));
    // Closing destroys the form, which is when the settings are written; the next
    // ShowSeeReservForm builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Просмотр резервного журнала"));
    // Done here rather than in ShowSeeReservForm, so a form created in another way is found as
    // well.
    ReservInstance() = this;
    auto *layout = new QVBoxLayout(this);
    auto *filter = new QHBoxLayout;
    CheckJoinWithJournal = new QCheckBox(QStringLiteral("Сравнить с журналом продаж"), this);
    CheckJoinWithJournal->setObjectName(QStringLiteral("CheckJoinWithJournal"));
    EditUser = new QComboBox(this);
    EditUser->setObjectName(QStringLiteral("EditUser"));
    EditReasons = new QComboBox(this);
    EditReasons->setObjectName(QStringLiteral("EditReasons"));
    // LoadDay tests for index 1, so the order of these two entries matters.
    EditReasons->addItems({QStringLiteral("Все документы"), QStringLiteral("Чеки ТЗ")});
    filter->addWidget(CheckJoinWithJournal);
    filter->addWidget(EditUser);
    filter->addWidget(EditReasons);
    filter->addStretch();
    layout->addLayout(filter);
    Splitter = new QSplitter(Qt::Vertical, this);
    ListFiles = new QListWidget(Splitter);
    ListFiles->setObjectName(QStringLiteral("ListFiles"));
    Grid = new QTableWidget(Splitter);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setColumnCount(int(ReservColumns().size()));
    QStringList titles;
    for (const ReserveColumn &c : ReservColumns())
        titles << QString::fromUtf8(c.Title);
    Grid->setHorizontalHeaderLabels(titles);
    Grid->verticalHeader()->setDefaultSectionSize(20);
    layout->addWidget(Splitter, 1);
    auto *totals = new QHBoxLayout;
    auto label = [&](QLabel *&l, const char *name, const char *caption) {
        totals->addWidget(new QLabel(QString::fromUtf8(caption), this));
        l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        totals->addWidget(l);
    };
    label(LabInJournal, "LabInJournal", "В журнале:");
    label(LabInBase, "LabInBase", "В базе:");
    label(LabDiff, "LabDiff", "+/-:");
    totals->addStretch();
    layout->addLayout(totals);

    TAppIniFile *app = GetAppIniFile();
    CheckJoinWithJournal->setChecked(app && app->ReadBool(kReservSection, QStringLiteral("checkjoinwithjournal"), false));
    const int h = app ? app->ReadInteger(kReservSection, ListFiles->objectName(), 0) : 0;
    // A height of 0, whether nothing was stored or the list was collapsed, becomes 90; a stored
    // 140 is used as it is.
    Splitter->setSizes({h > 0 ? h : 90, 400});
    FillCashUsersChoice(EditUser, QString(), -1);
    // If the days can't be listed, the window still opens, with an empty list and the error as a
    // hint.
    try {
        ListFiles->addItems(ReserveJournalDays());
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // Connected only after the box and the lists are filled, so restoring them does not start a
    // load each time.
    connect(ListFiles, &QListWidget::currentRowChanged, this, [this] { LoadDay(); });
    connect(EditUser, &QComboBox::currentIndexChanged, this, [this] { LoadDay(); });
    connect(EditReasons, &QComboBox::currentIndexChanged, this, [this] { LoadDay(); });
    connect(CheckJoinWithJournal, &QCheckBox::toggled, this, [this] { LoadDay(); });
    // Moving from no row to row 0 fires currentRowChanged, so the first day is loaded while the
    // form is still being built.
    if (ListFiles->count() > 0)
        ListFiles->setCurrentRow(0);
    resize(1000, 560);
}

TSeeReservForm::~TSeeReservForm()
{
    // Another form may have taken the slot since; its entry must stay.
    if (ReservInstance() == this)
        ReservInstance() = nullptr;
    if (TAppIniFile *app = GetAppIniFile()) {
        app->WriteBool(kReservSection, QStringLiteral("checkjoinwithjournal"), CheckJoinWithJournal->isChecked());
        app->WriteInteger(kReservSection, ListFiles->objectName(), Splitter->sizes().value(0));
    }
}

void TSeeReservForm::LoadDay()
{
    // With no day selected the grid and the totals keep what they show.
    QListWidgetItem *item = ListFiles->currentItem();
    if (!item)
        return;
    TReserveAnalysisOptions o;
    o.Compare = CheckJoinWithJournal->isChecked();
    TAppIniFile *app = GetAppIniFile();
    o.Storage = app ? app->CurrentStorage() : 0;
    o.UserID = CashUsersChoiceID(EditUser);
    o.CashReasonsOnly = EditReasons->currentIndex() == 1;
    try {
        TMyWait wait(QStringLiteral("Анализ резервного журнала"), nullptr, this, true);
        // The callback refers to the local wait object, which is gone once the try block ends, so
        // it has to be dropped below on success and after a caught error alike.
        FAnalysis.Stopped = [&wait] { return wait.Stopped(); };
        // The list entry's text is itself the key of the day, so it must stay as
        // ReserveJournalDays gave it.
        FAnalysis.Load(item->text(), o, DM() ? DM()->GetFibDB() : nullptr);
    } catch (const EAbort &) {
        // Stopping is not reported as an error. The rows read so far are dropped and the totals
        // computed again, so that a part of a day does not pass for the whole.
        FAnalysis.Rows.clear();
        FAnalysis.ComputeTotals();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    FAnalysis.Stopped = nullptr;
    showRows();
}

void TSeeReservForm::showRows()
{
    Grid->setRowCount(int(FAnalysis.Rows.size()));
    const auto &cols = ReservColumns();
    for (int i = 0; i < int(FAnalysis.Rows.size()); ++i) {
        const TReserveAnalysisRow &r = FAnalysis.Rows[size_t(i)];
        // Differs counts only when the comparison was made; otherwise no row is coloured.
        const bool differs = FAnalysis.Compared && r.Differs();
        for (int c = 0; c < int(cols.size()); ++c) {
            auto *cell = new QTableWidgetItem(cols[size_t(c)].Text(r));
            if (differs) {
                cell->setBackground(QColor(0xC0, 0xC0, 0xC0));
                if (reservRedField(cols[size_t(c)].Field))
                    cell->setForeground(QColor(0xFF, 0, 0));
            }
            // The table takes ownership of the cell and deletes the one it replaces, so colours of
            // the former day do not linger.
            Grid->setItem(i, c, cell);
        }
    }
    LabInJournal->setText(reservMoney(FAnalysis.InJournal));
    LabInBase->setText(reservMoney(FAnalysis.InBase));
    LabDiff->setText(reservMoney(FAnalysis.Difference));
}

TSeeReservForm *ShowSeeReservForm()
{
    // The result of new is not kept because the constructor stores it in ReservInstance. The form
    // has no parent and is freed by closing it.
    if (!ReservInstance())
        new TSeeReservForm;
    TSeeReservForm *f = ReservInstance();
    f->show();
    // Needed for a window that is already open, perhaps behind others; show alone would not bring
    // it forward.
    f->raise();
    f->activateWindow();
    return f;
}
