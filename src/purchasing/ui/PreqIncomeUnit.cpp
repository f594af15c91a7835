#include "PreqIncomeUnit.h"

#include "DM.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "Field.h"
#include "GridColumnHelpers.h"
#include "RepoManager.h"
#include "zvDBGridControl.h"
#include "zvMessageUnit.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const char *const HeaderSelect =
    "select p.*, (select name from orgs where id = p.id_orgs) as name_org, "
    "(select name from orgs where id = p.id_storage) as name_storage from in_preq p where p.id = :id";
const char *const RowsSelect =
    "select r.id, g.code as NN, g.name as NAME, g.units as ED, cast(null as integer) as EM, "
    "get_rational_dbl(r.quantity, r.quantity_dnmr, -6) as KOL, r.price as CENA, g.nds as NDS, "
    "r.id_in_invoices_rows as ID_PR, "
    "(select sum(get_rational_dbl(o.quantity, o.quantity_dnmr, -6)) from out_invoices_rows o where o.id_in_preq_rows = r.id) "
    "as KOL_INVOICES, r.speed as ADVSPEED, get_rational_dbl(r.quantity_comp, r.quantity_comp_dnmr, -6) as ADVQUANTITYCOMP, "
    "r.balance as ADVBALANCE, r.\"PERCENT\", r.first_percent, r.comments as \"COMMENT\" "
    "from in_preq_rows r left join goods g on g.id = r.id_goods where r.id_in_preq = :id order by r.id";

const struct
{
    const char *field, *title;
    int width;
} kPreqRowColumns[] = {
    {"NN", "Код", 60}, {"NAME", "Наименование", 200}, {"ED", "Ед.Изм.", 50}, {"EM", "Емкость места", 50},
    {"KOL", "Кол-во", 60}, {"CENA", "Цена", 70}, {"PERCENT", "% наценки", 60}, {"FIRST_PERCENT", "% наценки от произв-ля", 60},
    {"NDS", "НДС", 40}, {"KOL_INVOICES", "Отписано в накладных", 70}, {"ID_PR", "Карточка", 70},
    {"ADVBALANCE", "Заказчик-остатки", 70}, {"ADVQUANTITYCOMP", "Заказчик - рекомендации комп.", 70},
    {"ADVSPEED", "Заказчик - скорость прод.", 70}, {"COMMENT", "Комментарий", 150},
};

} // namespace

TPreqIncomeForm::TPreqIncomeForm(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Заказ"));
    resize(1000, 560);
    zvMessageError(QStringLiteral("В разработке!\r\nОбратитесь в техподдержку"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBarButtons"));
    auto action = [&](const char *name, const QString &hint, bool enabled) {
        QAction *a = bar->addAction(hint);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        a->setEnabled(enabled);
        return a;
    };
    // Only opening, closing and printing have an operation behind them.
    SpButtonSave = action("SpButtonSave", QStringLiteral("Сохранить изменения в заявке (F3)"), false);
    SpButtonCancel = action("SpButtonCancel", QStringLiteral("Отменить изменения!"), false);
    ButtonNew = action("ButtonNew", QStringLiteral("Новая заявка   (Alt+F3)"), false);
    SpButtonOpen = action("SpButtonOpen", QStringLiteral("Открыть"), true);
    SpButtonClose = action("SpButtonClose", QStringLiteral("Закрыть"), true);
    SpButtonSpTovar = action("SpButtonSpTovar", QStringLiteral("Вызвать список товаров"), false);
    BtnKart = action("BtnKart", QStringLiteral("Распределение товаров по карточкам"), false);
    SpButtonSetNaklad = action("SpButtonSetNaklad", QStringLiteral("Оформить накладную по данной заявке"), false);
    spButtonSetCash = action("spButtonSetCash", QStringLiteral("Оформить розничный чек"), false);
    EditContracts = action("EditContracts", QStringLiteral("Выбрать договор с контрагентов"), false);
    NPrintNaklad = action("NPrintNaklad", QStringLiteral("Печатать  (F5)"), true);
    layout->addWidget(bar);

    auto *header = new QFormLayout;
    auto line = [&](const char *name, const QString &hint) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setToolTip(hint);
        e->setReadOnly(true);
        return e;
    };
    auto date = [&](const char *name, const QString &hint) {
        auto *d = new DateEdit(this);
        d->setObjectName(QLatin1String(name));
        d->setToolTip(hint);
        d->SetDate(0);
        return d;
    };
    SROKEdit = date("SROKEdit", QStringLiteral("Срок оплаты счета"));
    SrokEditDays = new QSpinBox(this);
    SrokEditDays->setObjectName(QStringLiteral("SrokEditDays"));
    SrokEditDays->setToolTip(QStringLiteral("Срок в днях от текущего"));
    SrokEditDays->setRange(-100000, 100000);
    auto *srok = new QHBoxLayout;
    srok->addWidget(SROKEdit);
    srok->addWidget(SrokEditDays);
    header->addRow(QStringLiteral("Срок:"), srok);
    NomEdit = line("NomEdit", QStringLiteral("Номер счета (или код)"));
    header->addRow(QStringLiteral("№:"), NomEdit);
    DateDocEdit = date("DateEdit", QStringLiteral("Дата счета"));
    header->addRow(QStringLiteral("Дата:"), DateDocEdit);
    StatusNaklad = new QComboBox(this);
    StatusNaklad->setObjectName(QStringLiteral("StatusNaklad"));
    StatusNaklad->addItems({QStringLiteral("Закрыта"), QStringLiteral("Просмотр"), QStringLiteral("Изменение")});
    header->addRow(QStringLiteral("Статус:"), StatusNaklad);
    DateCloseEdit = date("DateCloseEdit", QStringLiteral("Дата закрытия заявки (оформления накладных)"));
    header->addRow(QStringLiteral("Исполнено:"), DateCloseEdit);
    KomuEdit = line("KomuEdit", QStringLiteral("Контрагент"));
    EditInfo = line("EditInfo", QStringLiteral("Дополнительная информация"));
    EditPHONE = line("EditPHONE", QStringLiteral("Телефон/емейл"));
    EditCODE = line("EditCODE", QStringLiteral("Код (номер) заказа"));
    auto *komu = new QHBoxLayout;
    komu->addWidget(KomuEdit);
    komu->addWidget(EditInfo);
    komu->addWidget(EditPHONE);
    komu->addWidget(EditCODE);
    header->addRow(QStringLiteral("Заказчик: "), komu);
    EditStorage = line("EditStorage", QStringLiteral("Склад/торговая точка"));
    EditNameStorageExt = line("EditNameStorageExt", QStringLiteral("Дополнительная информация по складу"));
    auto *storage = new QHBoxLayout;
    storage->addWidget(EditStorage);
    storage->addWidget(EditNameStorageExt);
    header->addRow(QStringLiteral("Склад: "), storage);
    layout->addLayout(header);

    GridNaklad = new TzvDBGrid(this);
    GridNaklad->setObjectName(QStringLiteral("GridNaklad"));
    GridNaklad->SetReadOnly(true);
    int pos = 0;
    for (const auto &c : kPreqRowColumns)
        AddGridColumn(GridNaklad, QLatin1String(c.field), QString::fromUtf8(c.title), c.width, pos++);
    FSource = new DataSource(this, &TaThis);
    GridNaklad->SetDataSource(FSource);
    layout->addWidget(GridNaklad, 1);

    auto *repo = new TRepoManager(this);
    repo->setObjectName(QStringLiteral("RepoManager"));
    repo->GroupName = QStringLiteral("Заказ");
    connect(NPrintNaklad, &QAction::triggered, this, [this, repo] {
        repo->SetDataSet(&TaThis);
        repo->Execute(0);
    });
    connect(SpButtonOpen, &QAction::triggered, this, [this] {
        try {
            OpenDocument();
        } catch (const Exception &e) {
            CreateHintE(e.message());
        }
    });
    connect(SpButtonClose, &QAction::triggered, this, &TPreqIncomeForm::CloseDocument);
    // A later document date becomes today.
    connect(DateDocEdit, &QDateEdit::dateChanged, this, [this] {
        if (DateDocEdit->Date() > today())
            DateDocEdit->SetDate(today());
    });
    // The payment term and its days from the document date follow each other.
    connect(SROKEdit, &QDateEdit::dateChanged, this, [this] {
        if (FSyncing)
            return;
        FSyncing = true;
        const DateTime term = SROKEdit->Date();
        SrokEditDays->setValue(term == 0 ? 0 : int(dt::DateOf(term) - dt::DateOf(DateDocEdit->Date())));
        FSyncing = false;
    });
    connect(SrokEditDays, &QSpinBox::valueChanged, this, [this](int days) {
        if (FSyncing || days == 0)
            return;
        const DateTime term = SROKEdit->Date();
        if (term != 0 && int(dt::DateOf(term) - dt::DateOf(DateDocEdit->Date())) == days)
            return;
        FSyncing = true;
        SROKEdit->SetDate(dt::DateOf(DateDocEdit->Date()) + days);
        FSyncing = false;
    });
    showState();
}

TPreqIncomeForm::~TPreqIncomeForm() { FSource->SetDataSet(nullptr); }

DateTime TPreqIncomeForm::today() const { return dt::DateOf(Today ? Today() : dt::Date()); }

void TPreqIncomeForm::showState()
{
    StatusNaklad->setCurrentIndex(TaThis.Active() ? 1 : 0);
    QPalette pal = StatusNaklad->palette();
    pal.setColor(QPalette::Text, TaThis.Active() ? QColor(Qt::darkGreen) : QColor(Qt::black));
    StatusNaklad->setPalette(pal);
}

void TPreqIncomeForm::OpenDocument()
{
    CloseDocument();
    if (ActiveID == 0 || !DM())
        return;
    const fb::VarArr params{Variant(ActiveID)};
    MemDataSet head;
    DM()->ReadQuery(&head, QString::fromUtf8(HeaderSelect), params);
    if (head.IsEmpty())
        throw Exception(QStringLiteral("Заявка с кодом ") + QString::number(ActiveID) + QStringLiteral(" не найдена"));
    auto text = [&](const char *n) { return head.FieldByName(QLatin1String(n))->AsString(); };
    auto date = [&](const char *n) {
        const Variant v = head.FieldByName(QLatin1String(n))->Value();
        return v.isNullOrEmpty() ? DateTime(0) : v.toDateTime();
    };
    FSyncing = true;
    NomEdit->setText(text("NUMBER_DOC"));
    DateDocEdit->SetDate(date("DATE_DOC"));
    SROKEdit->SetDate(date("PAY_DEADLINE"));
    SrokEditDays->setValue(date("PAY_DEADLINE") == 0 ? 0 : int(date("PAY_DEADLINE") - date("DATE_DOC")));
    DateCloseEdit->SetDate(date("DATE_CLOSE"));
    FSyncing = false;
    KomuEdit->setText(text("NAME_ORG"));
    EditInfo->setText(text("NAME"));
    EditPHONE->setText(text("PHONE"));
    EditCODE->setText(text("CODE"));
    EditStorage->setText(text("NAME_STORAGE"));
    EditNameStorageExt->setText(text("NAME_STORAGE_EXTERNAL"));
    DM()->ReadQuery(&TaThis, QString::fromUtf8(RowsSelect), params);
    TaThis.SetReadOnly(true);
    showState();
}

void TPreqIncomeForm::CloseDocument()
{
    TaThis.Close();
    showState();
}
