#include "SpecUnit.h"

#include "AppIniFile.h"
#include "BookQueries.h"
#include "BookWindowParts.h"
#include "DataSource.h"
#include "EditSpecUnit.h"
#include "Exceptions.h"
#include "ProductSpecs.h"
#include "p2RefElementOrgsUnit.h"
#include "RefListDataSet.h"
#include "RepoManager.h"
#include "zvConfirmUnit.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QLineEdit>
#include <QLabel>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kSpecSection = QStringLiteral("TSpecForm");
const QString kSpecSplitterKey = QStringLiteral("splitter");
constexpr int kSpecDesignWidth = 420;
constexpr int kSpecMinWidth = 30;

TzvDBGrid *specGrid(QWidget *parent, const char *name, DataSource *source)
{
    auto *g = new TzvDBGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->SetReadOnly(true);
    g->SetDataSource(source);
    return g;
}

} // namespace

TSpecForm::TSpecForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SpecForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Спецификации"));
    ExecDialog = [](QDialog &d) { return d.exec() == QDialog::Accepted; };
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    ActionEdit = AddBookAction(this, bar, "ActionEdit", QStringLiteral("Редактировать строку в выделенной таблице"), {QKeySequence(Qt::Key_F2)});
    ActionInsert = AddBookAction(this, bar, "ActionInsert", QStringLiteral("Добавить элемент в выделенной таблице"), {QKeySequence(Qt::Key_Insert)});
    ActionDelete = AddBookAction(this, bar, "ActionDelete", QStringLiteral("Удалить элемент из выделенной таблицы"), {QKeySequence(Qt::Key_Delete)});
    BtnPrint = new QToolButton(bar);
    BtnPrint->setObjectName(QStringLiteral("BtnPrint"));
    BtnPrint->setText(QStringLiteral("Печать"));
    bar->addWidget(BtnPrint);
    layout->addWidget(bar);
    Splitter = new QSplitter(this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    FHeadersSource = new DataSource(this, &Headers);
    FRowsSource = new DataSource(this, &Rows);
    auto *left = new QWidget(Splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    GridMain = specGrid(left, "GridMain", FHeadersSource);
    SetBookColumns(GridMain, {{"ID_GOODS", "Товарный код"}, {"NAME", "Наименование готовой продукции"}, {"PRICE", "Цена"}});
    leftLayout->addWidget(GridMain, 1);
    LabelMain = new QLabel(left);
    LabelMain->setObjectName(QStringLiteral("LabelMain"));
    leftLayout->addWidget(LabelMain);
    auto *right = new QWidget(Splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    LabelDetail = new QLabel(right);
    LabelDetail->setObjectName(QStringLiteral("LabelDetail"));
    rightLayout->addWidget(LabelDetail);
    GridDetail = specGrid(right, "GridDetail", FRowsSource);
    SetBookColumns(GridDetail, {{"ID_GOODS", "Товарный код"}, {"NAME", "Наименование составляющего"}, {"QUANTITY_STRING", "Кол-во"}});
    rightLayout->addWidget(GridDetail, 1);
    Splitter->addWidget(left);
    Splitter->addWidget(right);
    layout->addWidget(Splitter, 1);
    Headers.AfterScroll = [this](DataSet &) {
        UpdateRecordLabel(LabelMain, Headers);
        OpenRows(0);
    };
    Rows.AfterScroll = [this](DataSet &) { UpdateRecordLabel(LabelDetail, Rows); };
    connect(ActionEdit, &QAction::triggered, this, [this] { EditExecute(false); });
    connect(ActionInsert, &QAction::triggered, this, [this] { EditExecute(true); });
    connect(ActionDelete, &QAction::triggered, this, [this] { DeleteExecute(); });
    connect(BtnPrint, &QToolButton::clicked, this, [this] { Print(); });
    resize(980, 480);
    try {
        const int width = std::max(GetAppIniFile()->ReadInteger(kSpecSection, kSpecSplitterKey, kSpecDesignWidth), kSpecMinWidth);
        Splitter->setSizes({width, std::max(1, 980 - width)});
        const bool rights = RefCheckPolicy(QStringLiteral("REF:SPEC:EDIT"));
        for (QAction *a : {ActionEdit, ActionInsert, ActionDelete})
            a->setEnabled(rights);
        OpenHeaders(0);
        GridMain->setFocus();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии формы"));
    }
}

TSpecForm::~TSpecForm()
{
    Headers.AfterScroll = nullptr;
    Rows.AfterScroll = nullptr;
    FHeadersSource->SetDataSet(nullptr);
    FRowsSource->SetDataSet(nullptr);
    try {
        GetAppIniFile()->WriteInteger(kSpecSection, kSpecSplitterKey, Splitter->sizes().value(0, kSpecDesignWidth));
    } catch (const Exception &) {
    }
}

void TSpecForm::OpenHeaders(qint64 ID)
{
    TProductSpecs(RefListMainDatabase()).OpenHeaders(Headers, ID);
    if (Field *f = Headers.FindField(QStringLiteral("PRICE")))
        f->DisplayFormat = QStringLiteral(",0.00");
    UpdateRecordLabel(LabelMain, Headers);
    OpenRows(0);
}

void TSpecForm::OpenRows(qint64 ID)
{
    TProductSpecs(RefListMainDatabase()).OpenRows(Rows, Headers, ID);
    UpdateRecordLabel(LabelDetail, Rows);
}

void TSpecForm::EditExecute(bool Insert)
{
    QWidget *focus = focusWidget();
    if (focus == GridMain)
        editHeader(Insert);
    else if (focus == GridDetail)
        editRow(Insert);
    else
        CreateHintW(QStringLiteral("Необходимо выбрать таблицу, которую будем редактировать"));
}

void TSpecForm::editHeader(bool Insert)
{
    if (!Headers.Active())
        return;
    if (!Insert && Headers.IsEmpty())
        Insert = true;
    TEditSpecForm dialog(this);
    const qint64 id = Insert ? 0 : BookCurrentID(Headers);
    if (!Insert) {
        dialog.SetIDGoods(Headers.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt());
        dialog.SetPrice(Headers.FieldByName(QStringLiteral("PRICE"))->AsCurrency());
    }
    while (ExecDialog(dialog)) {
        const QString refused = TProductSpecs::CheckSpecHeader(dialog.IDGoods());
        if (!refused.isEmpty()) {
            CreateHintW(refused);
            continue;
        }
        if (id != 0 && !Headers.Locate(QStringLiteral("ID"), Variant(id))) {
            CreateHintE(QStringLiteral("Не найдена редактируемая позиция"));
            continue;
        }
        OpenHeaders(TProductSpecs(RefListMainDatabase()).SaveSpecHeader(id, dialog.IDGoods(), dialog.Price()));
        return;
    }
}

void TSpecForm::editRow(bool Insert)
{
    if (!Headers.Active())
        return;
    if (Headers.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица спецификаций пуста, необходимо сначала создать хотя бы одну запись"));
        return;
    }
    if (!Rows.Active())
        return;
    if (!Insert && Rows.IsEmpty())
        Insert = true;
    const qint64 header = BookCurrentID(Headers);
    const qint64 id = Insert ? 0 : BookCurrentID(Rows);
    TEditSpecRowsForm dialog(this);
    if (!Insert) {
        dialog.SetIDGoods(Rows.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt());
        Field *num = Rows.FieldByName(QStringLiteral("QUANTITY")), *den = Rows.FieldByName(QStringLiteral("QUANTITY_DNMR"));
        dialog.EditQuantity->setText(TProductSpecs::QuantityText(num->IsNull() ? 0 : num->AsLargeInt(), den->IsNull() ? 1 : den->AsInteger()));
    }
    while (ExecDialog(dialog)) {
        const QString refused = TProductSpecs::CheckSpecRow(dialog.IDGoods(), dialog.EditQuantity->text());
        if (!refused.isEmpty()) {
            CreateHintW(refused);
            continue;
        }
        OpenRows(TProductSpecs(RefListMainDatabase()).SaveSpecRow(id, header, dialog.IDGoods(), dialog.EditQuantity->text()));
        return;
    }
}

void TSpecForm::DeleteExecute()
{
    QWidget *focus = focusWidget();
    if (focus == GridDetail) {
        if (BookCurrentID(Rows) == 0 || GetConfirm(QStringLiteral("Удалить запись из таблицы детализации?")) != 1)
            return;
        TProductSpecs(RefListMainDatabase()).DeleteSpecRow(BookCurrentID(Rows));
        OpenRows(0);
    } else if (focus == GridMain) {
        if (BookCurrentID(Headers) == 0 || GetConfirm(QStringLiteral("Удалить запись?")) != 1)
            return;
        TProductSpecs(RefListMainDatabase()).DeleteSpecHeader(BookCurrentID(Headers));
        OpenHeaders(0);
    } else {
        CreateHintW(QStringLiteral("Выберите необходимую таблицу"));
    }
}

void TSpecForm::Print()
{
    TRepoManager manager(this);
    manager.GroupName = QStringLiteral("Спецификации");
    manager.VarList().Add(QStringLiteral("VARTYPEGR='Тип группы'"));
    manager.VarList().Add(QStringLiteral("VARORDER='Сортировка'"));
    manager.SetDataSet(&Headers);
    manager.SetSubDataSet(&Rows);
    manager.Execute(0);
}
