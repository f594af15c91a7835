#include "SearchInBadSeriesUnit.h"

#include "BadSeriesWidgets.h"
#include "AppIniFile.h"
#include "DMQueries.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "p2RefElementLabLettersUnit.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

QPointer<TSearchInBadSeriesForm> &SearchInstance()
{
    static QPointer<TSearchInBadSeriesForm> f;
    return f;
}

const QString SearchSection = QStringLiteral("TSearchInBadSeriesForm");

IzvRefControlInterface *ControlOf(QObject *o) { return dynamic_cast<IzvRefControlInterface *>(o); }

} // namespace

TSearchInBadSeriesForm::TSearchInBadSeriesForm(QWidget *parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SearchInBadSeriesForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Поиск в справочнике забракованных серий"));
    setMinimumSize(830, 477);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    layout->addWidget(bar);
    ActionFind = bar->addAction(QStringLiteral("Найти"));
    ActionFind->setObjectName(QStringLiteral("ActionFind"));
    ActionFind->setToolTip(QStringLiteral("Поиск"));
    ActionFind->setShortcut(QKeySequence(Qt::Key_F10));
    ActionReturn = bar->addAction(QStringLiteral("Вернуться"));
    ActionReturn->setObjectName(QStringLiteral("ActionReturn"));
    ActionReturn->setToolTip(QStringLiteral("Возврат"));
    ActionReturn->setShortcuts({QKeySequence(Qt::Key_F3), QKeySequence(Qt::ALT | Qt::Key_F3)});
    ActionClose = bar->addAction(QStringLiteral("Выход"));
    ActionClose->setObjectName(QStringLiteral("ActionClose"));
    ActionClose->setToolTip(QStringLiteral("Выход"));
    ActionClose->setShortcut(QKeySequence(Qt::Key_Escape));
    addActions({ActionFind, ActionReturn, ActionClose});
    auto *form = new QFormLayout;
    layout->addLayout(form);
    auto edit = [this](const char *name) { return MakeNamedEdit(this, name); };
    EditSeria = edit("EditSeria");
    EditGoods = edit("EditGoods");
    EditProducer = edit("EditProducer");
    EditCountry = edit("EditCountry");
    EditCountry->setReadOnly(true);
    EditPacker = edit("EditPacker");
    EditPacker->setToolTip(QStringLiteral("Упаковщик"));
    EditParam = edit("EditParam");
    CheckSeriaEqual = new QCheckBox(QStringLiteral("Точное совпадение"), this);
    CheckSeriaEqual->setObjectName(QStringLiteral("CheckSeriaEqual"));
    auto *seriaRow = new QHBoxLayout;
    seriaRow->addWidget(EditSeria, 1);
    seriaRow->addWidget(CheckSeriaEqual);
    auto *prodRow = new QHBoxLayout;
    prodRow->addWidget(EditProducer, 1);
    prodRow->addWidget(EditCountry);
    form->addRow(QStringLiteral("cерия"), seriaRow);
    form->addRow(QStringLiteral("товар"), EditGoods);
    form->addRow(QStringLiteral("производитель"), prodRow);
    form->addRow(QStringLiteral("упаковщик"), EditPacker);
    form->addRow(QStringLiteral("основание"), EditParam);
    auto date = [this](const char *name) { return MakeEmptyDate(this, name); };
    EditDateFrom = date("EditDateFrom");
    EditDateTo = date("EditDateTo");
    auto *dates = new QHBoxLayout;
    dates->addWidget(EditDateFrom);
    dates->addWidget(EditDateTo);
    dates->addStretch(1);
    form->addRow(QStringLiteral("период забраковки"), dates);
    EditLetter = edit("EditLetter");
    EditLetterRepeal = edit("EditLetterRepeal");
    // Letters come from the letters book only: a double click picks one, the text is not typed.
    for (QLineEdit *e : {EditLetter, EditLetterRepeal}) {
        e->setReadOnly(true);
        e->setToolTip(QStringLiteral("Двойной щелчок - выбор письма, Delete - очистить"));
        e->installEventFilter(this);
    }
    form->addRow(QStringLiteral("письмо"), EditLetter);
    form->addRow(QStringLiteral("отменено"), EditLetterRepeal);
    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    layout->addWidget(Grid, 1);
    DS = new DataSource(this);
    DS->SetDataSet(&Table);
    Grid->SetDataSource(DS);
    const std::pair<const char *, const char *> cols[] = {
        {"seria", "Серия"}, {"dateseria", "Дата забраковки"}, {"Name", "Наименование"},
        {"curr_name_GOODS", "Наименование в справочнике"}, {"name_producers", "Производитель"},
        {"curr_name_producers", "Производитель в справочнике"}, {"param", "Основание забраковки"},
        {"dateinput", "Дата ввода в базу"}, {"name_packer", "Упаковщик"}, {"name_countries", "Страна-производитель"},
        {"curr_name_countries", "Страна в справочнике производителей"}};
    int i = 0;
    for (const auto &[f, t] : cols)
        AddGridColumn(Grid, QString::fromLatin1(f).toUpper(), QString::fromUtf8(t), 120, i++);
    CheckSeriaEqual->setChecked(GetAppIniFile()->ReadBool(SearchSection, QStringLiteral("CheckSeriaEqual"), false));
    connect(ActionFind, &QAction::triggered, this, &TSearchInBadSeriesForm::Find);
    connect(ActionReturn, &QAction::triggered, this, &TSearchInBadSeriesForm::Return);
    connect(ActionClose, &QAction::triggered, this, &QWidget::close);
    connect(CheckSeriaEqual, &QCheckBox::clicked, this, [this] {
        if (Table.Active())
            Find();
    });
    connect(EditGoods, &QLineEdit::textEdited, this, [this] { FGoods = 0; });
    connect(EditProducer, &QLineEdit::textEdited, this, [this] { SetProducerThis(0); });
    Table.AfterScroll = [this](DataSet &) { HandBack(); };
    SearchInstance() = this;
    resize(900, 500);
}

TSearchInBadSeriesForm::~TSearchInBadSeriesForm()
{
    GetAppIniFile()->WriteBool(SearchSection, QStringLiteral("CheckSeriaEqual"), CheckSeriaEqual->isChecked());
}

void TSearchInBadSeriesForm::closeEvent(QCloseEvent *e)
{
    if (SearchInstance() == this)
        SearchInstance() = nullptr;
    QWidget::closeEvent(e);
}

TSearchInBadSeriesForm *TSearchInBadSeriesForm::Instance() { return SearchInstance(); }

TSearchInBadSeriesForm *TSearchInBadSeriesForm::GetSearchInBadSeriesForm(QObject *Owner)
{
    if (!SearchInstance())
        new TSearchInBadSeriesForm(qobject_cast<QWidget *>(Owner));
    SearchInstance()->SetProxyOwner(Owner ? Owner : qApp);
    return SearchInstance();
}

void TSearchInBadSeriesForm::SetID_GoodsThis(qint64 v)
{
    if (v == FGoods)
        return;
    FGoods = v;
    EditGoods->setText(v && DM() ? DMQueryValue(QStringLiteral("select name from goods where id = :id"), {Variant(v)}).toString()
                                 : QString());
}

void TSearchInBadSeriesForm::SetProducerThis(qint64 v)
{
    FProducer = v;
    if (!DM() || !v) {
        EditCountry->clear();
        return;
    }
    const fb::VarArr r = DMQueryValues(QStringLiteral("select p.name, c.name from producers p left join countries c "
                                                          "on c.id = p.id_countries where p.id = :id"),
                                           {Variant(v)});
    EditProducer->setText(r.size() > 0 ? r[0].toString() : QString());
    EditCountry->setText(r.size() > 1 && !r[1].isNullOrEmpty() ? r[1].toString() : QString());
}

void TSearchInBadSeriesForm::SetLetter(qint64 ID)
{
    FLetter = ID;
    EditLetter->setText(ID && DM() ? DMQueryValue(QStringLiteral("select name from bad_s_letters where id = :id"), {Variant(ID)}).toString()
                                   : QString());
}

void TSearchInBadSeriesForm::SetLetterRepeal(qint64 ID)
{
    FLetterRepeal = ID;
    EditLetterRepeal->setText(
        ID && DM() ? DMQueryValue(QStringLiteral("select name from bad_s_letters where id = :id"), {Variant(ID)}).toString()
                   : QString());
}

bool TSearchInBadSeriesForm::eventFilter(QObject *o, QEvent *e)
{
    const bool letter = o == EditLetter, repeal = o == EditLetterRepeal;
    if ((letter || repeal) && e->type() == QEvent::MouseButtonDblClick) {
        tp2RefElementLabLetters l;
        if (l.SelectDialog())
            letter ? SetLetter(l.IDInt()) : SetLetterRepeal(l.IDInt());
        return true;
    }
    if ((letter || repeal) && e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Delete) {
        letter ? SetLetter(0) : SetLetterRepeal(0);
        return true;
    }
    return QWidget::eventFilter(o, e);
}

TSearchInBadSeriesCriteria TSearchInBadSeriesForm::Criteria() const
{
    TSearchInBadSeriesCriteria c;
    c.Seria = EditSeria->text();
    c.SeriaEqual = CheckSeriaEqual->isChecked();
    c.IDGoods = FGoods;
    c.GoodsText = FGoods ? QString() : EditGoods->text();
    c.IDProducer = FProducer;
    c.ProducerText = FProducer ? QString() : EditProducer->text();
    c.Packer = EditPacker->text();
    c.Reason = EditParam->text();
    c.DateFrom = EditDateFrom->Date();
    c.DateTo = EditDateTo->Date();
    c.IDLetter = FLetter;
    c.IDLetterRepeal = FLetterRepeal;
    return c;
}

void TSearchInBadSeriesForm::Find()
{
    if (FFinding || FHandingBack)
        return;
    FFinding = true;
    try {
        Table.Close();
        RunSearchInBadSeries(DM(), Criteria(), &Table);
        Table.First();
        if (!Table.IsEmpty())
            Grid->setFocus();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    FFinding = false;
}

void TSearchInBadSeriesForm::HandBack()
{
    if (FFinding || FHandingBack || !Table.Active() || Table.IsEmpty())
        return;
    FHandingBack = true;
    struct Done
    {
        bool &Flag;
        ~Done() { Flag = false; }
    } done{FHandingBack};
    IzvRefControlInterface *ctl = ControlOf(FProxyOwner);
    if (!ctl)
        return;
    const QString cls = ctl->GetElementClassName();
    if (cls == QLatin1String("Tp2RefElementGoods") || cls == QLatin1String("Tp2RefElementGoodsWHS")) {
        Field *g = Table.FindField(QStringLiteral("CURR_GOODS_ID"));
        if (g && !g->IsNull())
            ctl->SetIDInt(g->AsLargeInt());
    } else {
        ctl->SetIDInt(Table.FieldByName(QStringLiteral("ID"))->AsLargeInt());
    }
}

void TSearchInBadSeriesForm::Return()
{
    if (auto *w = qobject_cast<QWidget *>(FProxyOwner.data()); w && ControlOf(w)) {
        w->show();
        w->raise();
        w->activateWindow();
    }
}

void SearchInBadSeriesWindow(bool CreateIfNone, bool Overwrite, const QString &Series, qint64 IDProducer, qint64 IDGoods)
{
    TSearchInBadSeriesForm *f = TSearchInBadSeriesForm::Instance();
    if (!f && CreateIfNone) {
        f = TSearchInBadSeriesForm::GetSearchInBadSeriesForm(nullptr);
        f->show();
    }
    if (!f || f->HandingBack())
        return;
    // The asking window is the one with the focus that lists a book.
    for (QObject *o = QApplication::focusWidget(); o; o = o->parent())
        if (o != f && ControlOf(o)) {
            f->SetProxyOwner(o);
            break;
        }
    if (IDGoods != 0 && (Overwrite || !f->EditGoods->text().isEmpty()))
        f->SetID_GoodsThis(IDGoods);
    if (!Series.isEmpty() && (Overwrite || !f->EditSeria->text().isEmpty()))
        f->EditSeria->setText(Series);
    if (IDProducer != 0 && (Overwrite || !f->EditProducer->text().isEmpty()))
        f->SetProducerThis(IDProducer);
    f->Find();
}
