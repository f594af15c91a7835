#include "FindCodeUnit.h"

#include "AppIniFile.h"
#include "DataModule.h"
#include "DataSource.h"
#include "EditMemo1Form.h"
#include "Exceptions.h"
#include "Field.h"
#include "RefListDataSet.h"
#include "ServiceRegistry.h"
#include "TickStamp.h"
#include "p2ProdGlossaryUnit.h"
#include "p2RefElementLabLettersUnit.h"
#include "p2RegisterUnit.h"
#include "zvCursorUnit.h"
#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"
#include "zvFormSaver.h"
#include "zvdbGridSaver.h"
#include "zvMessageUnit.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"
#include "GridColumnHelpers.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kFindCodeSection = QStringLiteral("TFindCodeForm");
const QString kFindEmptyFilter = QStringLiteral("Фильтр набора пуст! Введите искомое слово!");
const QString kFindPercentAsBlank = QStringLiteral("Символ % при данном выборе варианта поиска работает как пробел");
// Word delimiters of a right click in the name memos.
const QString kFindMemoDelimiters = QStringLiteral(" \r\n\"'#%()[]{}*+,-./\\:;<=>");



QPlainTextEdit *findMemo(QWidget *parent, const char *name, const QString &hint)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setReadOnly(true);
    m->setToolTip(hint);
    m->setMaximumHeight(48);
    m->setVisible(false);
    return m;
}

QPushButton *findButton(QWidget *parent, QBoxLayout *into, const char *name, const QString &text, const QString &hint = QString())
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setAutoDefault(false);
    into->addWidget(b);
    return b;
}

QAction *findAction(QWidget *owner, const char *name, const QString &text, const QKeySequence &key = QKeySequence())
{
    auto *a = new QAction(text, owner);
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    owner->addAction(a);
    return a;
}

// The word of a text around a position (delimited by kFindMemoDelimiters); empty when none.
QString findWordAt(const QString &text, int pos)
{
    int b = qBound(0, pos, int(text.size()));
    int e = b;
    while (b > 0 && !kFindMemoDelimiters.contains(text[b - 1]))
        --b;
    while (e < text.size() && !kFindMemoDelimiters.contains(text[e]))
        ++e;
    return text.mid(b, e - b);
}

} // namespace

TFindCodeForm::TFindCodeForm(QObject *AOwner, QWidget *parent) : QDialog(parent), FRegister(qobject_cast<TxpRegister *>(AOwner))
{
    setObjectName(QStringLiteral("FindCodeForm"));
    setWindowTitle(QStringLiteral("Поиск:"));
    setMinimumSize(600, 380);
    resize(820, 520);
    auto *root = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    root->addLayout(left, 1);

    auto *outside = new QHBoxLayout;
    auto *names = new QVBoxLayout;
    stName = findMemo(this, "stName", QStringLiteral("Двойной клик - выбор слова"));
    stName->setVisible(true);
    stName->viewport()->setCursor(Qt::PointingHandCursor);
    stName->setContextMenuPolicy(Qt::NoContextMenu);
    stNameProducer = findMemo(this, "stNameProducer", QStringLiteral("Производитель"));
    stNameProducer->setContextMenuPolicy(Qt::NoContextMenu);
    stNameCountry = findMemo(this, "stNameCountry", QStringLiteral("Страна"));
    names->addWidget(stName);
    names->addWidget(stNameProducer);
    names->addWidget(stNameCountry);
    outside->addLayout(names, 1);
    auto *side = new QVBoxLayout;
    stPrice = findMemo(this, "stPrice", QStringLiteral("Цена"));
    stPlaceCap = findMemo(this, "stPlaceCap", QStringLiteral("Потребительская упаковка"));
    side->addWidget(stPrice);
    side->addWidget(stPlaceCap);
    outside->addLayout(side);
    left->addLayout(outside);
    for (QPlainTextEdit *m : {stName, stNameProducer})
        m->viewport()->installEventFilter(this);

    auto *searchRow = new QHBoxLayout;
    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    EditName->installEventFilter(this);
    searchRow->addWidget(EditName, 1);
    ModeGroup = new QButtonGroup(this);
    auto modeButton = [&](const char *name, const QString &text, const QString &hint, int id) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setCheckable(true);
        ModeGroup->addButton(b, id);
        searchRow->addWidget(b);
        return b;
    };
    BtnDoStarting = modeButton("BtnDoStarting", QStringLiteral("с начала"), QStringLiteral("Поиск с начала нормализованного наименования (F12)"), fmStarting);
    BtnDoContaining = modeButton("BtnDoContaining", QStringLiteral("вхождение"), QStringLiteral("Поиск по вхождению, % - любые символы"), fmContaining);
    BtnDoWords = modeButton("BtnDoWords", QStringLiteral("по словам"), QStringLiteral("Поиск по началам слов"), fmWords);
    ActionSwap = findAction(this, "ActionSwap", QStringLiteral("Переставить слова местами"));
    BtnSwap = new QToolButton(this);
    BtnSwap->setObjectName(QStringLiteral("BtnSwap"));
    BtnSwap->setDefaultAction(ActionSwap);
    searchRow->addWidget(BtnSwap);
    left->addLayout(searchRow);

    Grid1 = new TzvDBGrid(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->SetReadOnly(true);
    // The result's own read-only transaction (TRefListDataSet's trRead).
    Query = new TRefListDataSet(this);
    Query->setObjectName(QStringLiteral("Query"));
    Query->StepRows = FetchStepRows;
    DS = new DataSource(this);
    DS->SetDataSet(Query);
    Grid1->SetDataSource(DS);
    AddGridColumn(Grid1, QStringLiteral("Name"), QStringLiteral("Наименование"), 300, 0);
    AddGridColumn(Grid1, QStringLiteral("name_norm"), QStringLiteral("Норм. наименование"), 200, 1);
    AddGridColumn(Grid1, QStringLiteral("name_producer"), QStringLiteral("Производитель"), 140, 2);
    AddGridColumn(Grid1, QStringLiteral("name_country"), QStringLiteral("Страна"), 100, 3);
    left->addWidget(Grid1, 1);
    auto *status = new QHBoxLayout;
    LabStatus = new QLabel(this);
    LabStatus->setObjectName(QStringLiteral("LabStatus"));
    LabFetched = new QLabel(this);
    LabFetched->setObjectName(QStringLiteral("LabFetched"));
    LabSpeed = new QLabel(this);
    LabSpeed->setObjectName(QStringLiteral("LabSpeed"));
    status->addWidget(LabStatus);
    status->addWidget(LabFetched);
    status->addStretch(1);
    status->addWidget(LabSpeed);
    left->addLayout(status);

    auto *right = new QVBoxLayout;
    root->addLayout(right);
    BtnCopy = findButton(this, right, "BtnCopy", QStringLiteral("копия"));
    SpeedButtonFind = findButton(this, right, "SpeedButtonFind", QStringLiteral("поиск"));
    SpeedButton1 = findButton(this, right, "SpeedButton1", QStringLiteral("Список"), QStringLiteral("Вызвать справочник"));
    ActionBad = findAction(this, "ActionBad", QStringLiteral("BAD"), QKeySequence(Qt::Key_F2));
    BtnBad = findButton(this, right, "BtnBad", QStringLiteral("BAD"), QStringLiteral("Не проходит ОТК"));
    SpeedButtonDelStr = findButton(this, right, "SpeedButtonDelStr", QStringLiteral("исключить"), QStringLiteral("Добавить текст в список исключений"));
    right->addStretch(1);
    ActionEnter = findAction(this, "ActionEnter", QStringLiteral("Ok (Enter)"));
    BtnOk = findButton(this, right, "BtnOk", QStringLiteral("Ok (Enter)"));
    BtnOkNoGlossary = findButton(this, right, "BtnOkNoGlossary", QStringLiteral("Ok без глоссария"),
                             QStringLiteral("Выбор (без сохранения согласования в глоссариях)"));
    ActionIgnore = findAction(this, "ActionIgnore", QStringLiteral("Пропуск (ESC)"), QKeySequence(Qt::Key_Escape));
    BtnIgnore = findButton(this, right, "BtnIgnore", QStringLiteral("Пропуск (ESC)"));
    ActionInsert = findAction(this, "ActionInsert", QStringLiteral("Создать (Ins)"), QKeySequence(Qt::Key_Insert));
    BtnInsert = findButton(this, right, "BtnInsert", QStringLiteral("Создать (Ins)"), QStringLiteral("Добавить в справочник"));
    ActionClose = findAction(this, "ActionClose", QStringLiteral("СТОП"));
    BtnClose = findButton(this, right, "BtnClose", QStringLiteral("СТОП"), QStringLiteral("Отмена и остановка"));
    NotVisibleActionChangeSearch = findAction(this, "NotVisibleActionChangeSearch", QString(), QKeySequence(Qt::Key_F12));

    auto *gridMenu = new QMenu(this);
    NGlossary = gridMenu->addAction(QStringLiteral("Глоссарий по данному коду"));
    NGlossary->setObjectName(QStringLiteral("NGlossary"));
    NEditCode = gridMenu->addAction(QStringLiteral("Редактировать код"));
    NEditCode->setObjectName(QStringLiteral("NEditCode"));
    Grid1->SetPopupMenu(gridMenu);

    connect(ModeGroup, &QButtonGroup::idClicked, this, [this](int) { Find(); });
    connect(ActionSwap, &QAction::triggered, this, [this] { ActionSwapExecute(); });
    connect(BtnCopy, &QPushButton::clicked, this, [this] { BtnCopyClick(); });
    connect(SpeedButtonFind, &QPushButton::clicked, this, [this] { Find(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(ActionBad, &QAction::triggered, this, [this] {
        if (Grid1->hasFocus())
            EditCodeClick();
        else if (BtnBad->isVisible())
            ActionBadExecute();
    });
    connect(BtnBad, &QPushButton::clicked, this, [this] { ActionBadExecute(); });
    connect(SpeedButtonDelStr, &QPushButton::clicked, this, [this] { SpeedButtonDelStrClick(); });
    connect(ActionEnter, &QAction::triggered, this, [this] { ActionEnterExecute(false); });
    connect(BtnOk, &QPushButton::clicked, this, [this] { ActionEnterExecute(false); });
    connect(BtnOkNoGlossary, &QPushButton::clicked, this, [this] { ActionEnterExecute(true); });
    connect(ActionIgnore, &QAction::triggered, this, [this] { done(mrFindIgnore); });
    connect(BtnIgnore, &QPushButton::clicked, ActionIgnore, &QAction::trigger);
    connect(ActionInsert, &QAction::triggered, this, [this] { ActionInsertExecute(); });
    connect(BtnInsert, &QPushButton::clicked, ActionInsert, &QAction::trigger);
    connect(ActionClose, &QAction::triggered, this, [this] { done(mrFindCancel); });
    connect(BtnClose, &QPushButton::clicked, ActionClose, &QAction::trigger);
    connect(NotVisibleActionChangeSearch, &QAction::triggered, this, [this] { NotVisibleActionChangeSearchExecute(); });
    connect(NGlossary, &QAction::triggered, this, [this] { GlossaryClick(); });
    connect(NEditCode, &QAction::triggered, this, [this] { EditCodeClick(); });
    connect(EditName, &QLineEdit::textChanged, this, [this] { editNameChanged(); });
    connect(EditName, &QLineEdit::returnPressed, this, [this] { ActionEnterExecute(false); });
    connect(Grid1, &QAbstractItemView::doubleClicked, this, [this] { ActionEnterExecute(false); });
    Query->AfterScroll = [this](DataSet &) {
        if (!FPlacing && GlossaryForm() && GlossaryForm()->isVisible())
            GlossaryClick();
    };
    // Idle moments: a zero-interval timer runs when the event loop has nothing else to do.
    ApplicationEvents123 = new QTimer(this);
    ApplicationEvents123->setObjectName(QStringLiteral("ApplicationEvents123"));
    ApplicationEvents123->setInterval(0);
    connect(ApplicationEvents123, &QTimer::timeout, this, [this] {
        if (!IdleFetch())
            ApplicationEvents123->stop();
    });
    EditName->setAcceptDrops(true);
    new TzvFormSaver(this);

    // FormCreate: the mode of this type from the local settings.
    try {
        FSearch.HasRegister = !FRegister.isNull();
        FSearch.Type = RegisterType();
        BtnDoWords->setEnabled(!FRegister || RegisterType() == gtGoods);
        if (!FRegister)
            BtnDoWords->setEnabled(true);
        const int saved = GetAppIniFile()->ReadInteger(kFindCodeSection, settingsKey(), fmContaining);
        if (saved == fmStarting)
            setMode(fmStarting);
        else if (saved == fmWords && BtnDoWords->isEnabled())
            setMode(fmWords);
        else
            setMode(fmContaining);
        ActionSwap->setEnabled(false);
        // Each book its own column layout; a dialog without registration keeps none.
        Grid1->Saver()->SetEnabled(!FRegister.isNull());
        if (FRegister) {
            Grid1->Saver()->SetThVariant(GetGlossaryRefTableName(RegisterType()));
            Grid1->Loaded();
        }
        Grid1->setFocus();
    } catch (const std::exception &e) {
        CreateHintE(QString::fromUtf8(e.what()), QStringLiteral("Ошибка при создании формы"));
    }
}

TFindCodeForm::~TFindCodeForm()
{
    // FormDestroy: the mode back under the same key.
    try {
        GetAppIniFile()->WriteInteger(kFindCodeSection, settingsKey(), int(Mode()));
    } catch (...) {
    }
    if (Grid1->Saver() && Grid1->Saver()->Enabled())
        Grid1->Saver()->OwnerFormDestroy();
    ApplicationEvents123->stop();
    DS->SetDataSet(nullptr);
    try {
        Query->Close();
    } catch (...) {
    }
    delete Query;
}

QString TFindCodeForm::settingsKey() const
{
    return FRegister ? QStringLiteral("DoFindOption") + QString::number(int(FRegister->RegisterType)) : QStringLiteral("DoFindOption");
}

TGlossaryTypes TFindCodeForm::RegisterType() const { return FRegister ? FRegister->RegisterType : gtGoods; }

TFindCodeMode TFindCodeForm::Mode() const
{
    if (BtnDoStarting->isChecked())
        return fmStarting;
    if (BtnDoContaining->isChecked())
        return fmContaining;
    return fmWords;
}

void TFindCodeForm::setMode(TFindCodeMode m)
{
    (m == fmStarting ? BtnDoStarting : m == fmContaining ? BtnDoContaining : BtnDoWords)->setChecked(true);
}

void TFindCodeForm::setMemo(QPlainTextEdit *findMemo, const QString &text)
{
    findMemo->setPlainText(text);
    findMemo->setVisible(!text.isEmpty());
}

QString TFindCodeForm::CurrName() const { return stName->toPlainText(); }

void TFindCodeForm::SetCurrName(const QString &Value)
{
    stName->clear();
    stName->setPlainText(Value);
    stName->setToolTip(Value);
    EditName->setText(NormalizeSearchWord(Value));
    EditName->selectAll();
}

void TFindCodeForm::SetPrice(const QString &Text) { setMemo(stPrice, Text); }
void TFindCodeForm::SetPlaceCap(const QString &Text) { setMemo(stPlaceCap, Text); }
void TFindCodeForm::SetProducer(const QString &Text) { setMemo(stNameProducer, Text); }
void TFindCodeForm::SetCountry(const QString &Text) { setMemo(stNameCountry, Text); }

void TFindCodeForm::SetFields()
{
    if (!FRegister)
        return;
    SetPlaceCap(FRegister->PlaceCapValue);
    SetPrice(FRegister->PriceValue);
    SetProducer(FRegister->NameProducerValue);
    SetCountry(FRegister->NameCountryVAlue);
    SetCurrName(FRegister->NameValue.trimmed());
}

void TFindCodeForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    SpeedButtonDelStr->setVisible(FRegister && FRegister->CanMiss && (RegisterType() == gtGoods || RegisterType() == gtOrg));
    BtnBad->setVisible(FRegister && FRegister->CanBad);
}

void TFindCodeForm::Find()
{
    FSearch.Type = RegisterType();
    FSearch.HasRegister = !FRegister.isNull();
    FSearch.Mode = Mode();
    FSearch.OutsideProducer = stNameProducer->toPlainText().trimmed();
    FSearch.OutsideCountry = stNameCountry->toPlainText().trimmed();
    if (FSearch.Parts(EditName->text()).isEmpty()) {
        CreateHintW(kFindEmptyFilter);
        return;
    }
    TWaitCursor wait;
    ApplicationEvents123->stop();
    Query->Close();
    Query->CommitRead();
    LabFetched->clear();
    Grid1->viewport()->update();
    FSearch.Prepare(EditName->text());
    IDMFibInterface *dm = GlossaryMainDM();
    TRefListQuery select(FSearch.SQL());
    for (const auto &[name, v] : FSearch.Values([dm](const QString &w) {
             const Variant r = dm->QueryValue(QStringLiteral("select result from get_normalize_name_goods(:name)"), {Variant(w)}, nullptr);
             return r.isNullOrEmpty() ? QString() : r.toString();
         }))
        select.SetParam(name, v);
    Query->ListQuery() = select;
    FStartTick = GetTickCount64();
    Query->Open();
    FSearchedParts = FSearch.PreparedParts();
    FSearchedMode = FSearch.Mode;
    Grid1->setFocus();
    // The glossary window follows the placed row, not every row the placement passes.
    FPlacing = true;
    int row = -1;
    try {
        row = FSearch.PlaceRow(*Query);
        Query->First();
        if (row > 0)
            Query->SetRecNo(row + 1);
    } catch (...) {
        FPlacing = false;
        throw;
    }
    FPlacing = false;
    if (GlossaryForm() && GlossaryForm()->isVisible())
        GlossaryClick();
    // Columns whose field the result has.
    for (int i = 0; i < Grid1->Columns().Count(); ++i) {
        TzvColumn *c = Grid1->Columns()[i];
        c->SetVisible(Query->FindField(c->FieldName()) != nullptr);
    }
    showSpeed();
    showStatus();
    // The rest of the rows come in idle moments.
    if (!Query->AllFetched())
        ApplicationEvents123->start();
}

void TFindCodeForm::showStatus() { LabStatus->setText(QString::number(Query->RecordCount())); }

void TFindCodeForm::showSpeed()
{
    if (FStartTick != 0)
        LabSpeed->setText(TFindCodeSearch::SpeedText(GetTickCount64() - FStartTick));
}

bool TFindCodeForm::IdleFetch()
{
    if (!Query->Active())
        return false;
    if (!Query->AllFetched()) {
        Query->FetchStep();
        LabFetched->setText(QString::number(Query->RecordCount()));
        return true;
    }
    if (!LabFetched->text().isEmpty()) {
        LabFetched->clear();
        showStatus();
        showSpeed();
    }
    return false;
}

QString TFindCodeForm::currentRowID() const
{
    if (!Query->Active() || Query->IsEmpty())
        return QString();
    const Field *f = Query->FindField(QStringLiteral("ID"));
    return f && !f->IsNull() ? f->AsString() : QString();
}

void TFindCodeForm::ActionEnterExecute(bool WithoutGlossary)
{
    if (EditName->hasFocus()) {
        Find();
        return;
    }
    TFindCodeSearch now = FSearch;
    now.Mode = Mode();
    if (Query->Active() && !Query->IsEmpty() && FSearchedMode == Mode() && FSearchedParts == now.Parts(EditName->text())) {
        FID = currentRowID();
        SaveInGlossaryResult = !WithoutGlossary;
        done(mrFindOk);
        return;
    }
    Find();
    Grid1->setFocus();
}

TzvRefElement *TFindCodeForm::newElement()
{
    const TzvRefElementClass cls = GetGlossaryElementClass(RegisterType());
    if (cls.IsNull())
        throw Exception(QStringLiteral("Не найден класс справочника ") + GetGlossaryElementClassName(RegisterType()));
    return cls.Create(this);
}

void TFindCodeForm::ActionInsertExecute()
{
    std::unique_ptr<TzvRefElement> e(newElement());
    const QString producer = stNameProducer->toPlainText();
    const QString country = stNameCountry->toPlainText();
    IDMInterface *dm = GlossarySecondDM();
    if (RegisterType() == gtGoods && !producer.isEmpty()) {
        const Variant id = dm->QueryValue(
            QStringLiteral("select p.id from PRODUCERS p left join COUNTRIES c on c.id = p.id_countries "
                           "where p.name_norm = (select result from get_normalize_name_producer(:p_name)) "
                           "and c.name_norm is not distinct from (select nullif(result, '-') from get_normalize_name_country(:p_name1)) "
                           "union "
                           "select g.id_producers from PRODUCERS_GLOSSARY g "
                           "where g.name = (select result from get_normalize_name_producer(:p_name)) "
                           "and g.name_country is not distinct from (select nullif(result, '-') from get_normalize_name_country(:p_name1))"),
            {Variant(producer), country.isEmpty() ? Variant::null() : Variant(country)}, nullptr);
        if (!id.isNullOrEmpty())
            e->SetValue(QStringLiteral("id_producers"), id);
    }
    if (RegisterType() == gtGoods && !stPlaceCap->toPlainText().isEmpty())
        e->SetValue(QStringLiteral("place_cap"), Variant(stPlaceCap->toPlainText().trimmed().toInt()));
    if (RegisterType() == gtProducer && !country.isEmpty()) {
        const Variant id = dm->QueryValue(QStringLiteral("select id from COUNTRIES where name_norm=(select result from get_normalize_name_country(:p_name))\n"
                                                         "union\n"
                                                         "select id_countries from COUNTRIES_GLOSSARY where name=(select result from  get_normalize_name_country(:p_name))"),
                                          {Variant(country)}, nullptr);
        if (!id.isNullOrEmpty())
            e->SetValue(QStringLiteral("id_countries"), id);
    }
    e->SetValue(QStringLiteral("name"), Variant(stName->toPlainText()));
    if (e->InsertDialog() && !e->ID().isEmpty()) {
        FID = e->ID();
        SaveInGlossaryResult = true;
        done(mrFindOk);
    }
}

void TFindCodeForm::SpeedButton1Click()
{
    std::unique_ptr<TzvRefElement> e(newElement());
    if (e->SelectDialog() && !e->ID().isEmpty()) {
        FID = e->ID();
        // A record chosen from the list is paired like one chosen in the grid.
        SaveInGlossaryResult = true;
        done(mrFindOk);
    }
}

void TFindCodeForm::EditCodeClick()
{
    if (!Query->Active() || Query->IsEmpty()) {
        zvMessageWarning(QStringLiteral("Таблица не открыта или пуста"), QStringLiteral("!"));
        return;
    }
    std::unique_ptr<TzvRefElement> e(newElement());
    e->SetID(currentRowID());
    if (!e->IsValidID()) {
        zvMessageWarning(QStringLiteral("Не найдена такая запись!"), QStringLiteral("!"));
        return;
    }
    if (e->UpdateDialog())
        Find();
}

void TFindCodeForm::GlossaryClick()
{
    const bool opening = !GlossaryForm() || !GlossaryForm()->isVisible();
    TGlossaryForm *g = CreateGlossaryForm();
    g->SetGlossaryType(RegisterType());
    g->SetID(currentRowID());
    if (opening) {
        // Beside the dialog, on its right.
        const QRect here = frameGeometry();
        g->move(here.right() + 1, here.top());
        g->show();
    }
}

void TFindCodeForm::SpeedButtonDelStrClick()
{
    if (RegisterType() == gtOrg) {
        MissedValue = 1;
        if (FRegister)
            FRegister->MissedValue = 1;
        done(mrFindMissed);
        return;
    }
    if (RegisterType() != gtGoods)
        return;
    Tp2RefElementGoodsMiss e(this);
    e.SetValue(QStringLiteral("Name"), Variant(stName->toPlainText()));
    if (e.InsertDialog()) {
        MissedValue = e.ID().toLongLong();
        if (FRegister)
            FRegister->MissedValue = MissedValue;
        done(mrFindMissed);
    }
}

void TFindCodeForm::ActionBadExecute()
{
    TEditMemo1Form f(this);
    f.setWindowTitle(QStringLiteral("Комментарий"));
    if (f.exec() == QDialog::Accepted) {
        IsBadCommentResult = f.EditMemo->toPlainText();
        done(mrFindBad);
    }
}

void TFindCodeForm::BtnCopyClick()
{
    EditName->setText(stName->toPlainText());
    EditName->selectAll();
    EditName->setFocus();
}

void TFindCodeForm::editNameChanged()
{
    const QString t = EditName->text();
    if (Mode() == fmStarting && t.contains(QLatin1Char('%')))
        CreateHintW(kFindPercentAsBlank);
    ActionSwap->setEnabled(t.count(QLatin1Char('%')) == 1);
}

void TFindCodeForm::ActionSwapExecute()
{
    const QString t = EditName->text();
    const int p = t.indexOf(QLatin1Char('%'));
    if (t.count(QLatin1Char('%')) != 1 || p <= 0)
        return;
    const QString a = t.left(p), b = t.mid(p + 1);
    if (a.isEmpty() || b.isEmpty())
        return;
    EditName->setText(b + QLatin1Char('%') + a);
    Find();
}

void TFindCodeForm::NotVisibleActionChangeSearchExecute()
{
    static const TFindCodeMode order[] = {fmStarting, fmContaining, fmWords};
    int i = Mode() == fmStarting ? 0 : Mode() == fmContaining ? 1 : 2;
    for (int k = 0; k < 3; ++k) {
        i = (i + 1) % 3;
        QToolButton *b = order[i] == fmStarting ? BtnDoStarting : order[i] == fmContaining ? BtnDoContaining : BtnDoWords;
        if (b->isEnabled())
            break;
    }
    setMode(order[i]);
    Find();
}

void TFindCodeForm::wordFromMemo(QPlainTextEdit *findMemo, bool append)
{
    QString word;
    const QString sel = findMemo->textCursor().selectedText().trimmed();
    if (!append && !sel.isEmpty()) {
        word = sel;
    } else if (append) {
        word = FCaretWord.isEmpty() ? NormalizeSearchWord(findMemo->textCursor().selectedText()) : FCaretWord;
        if (!EditName->text().trimmed().isEmpty())
            word = EditName->text() + QLatin1Char('%') + word;
    } else {
        word = findWordAt(findMemo->toPlainText(), findMemo->textCursor().position());
        if (word.isEmpty())
            word = NormalizeSearchWord(findMemo->textCursor().selectedText());
        FCaretWord = word;
    }
    EditName->setText(word);
    Find();
}

bool TFindCodeForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == EditName && event->type() == QEvent::MouseButtonDblClick) {
        Find();
        return true;
    }
    // Text dropped onto the search field brings the whole outside name, whatever was dragged.
    if (watched == EditName && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
        auto *d = static_cast<QDropEvent *>(event);
        if (d->mimeData() && d->mimeData()->hasText()) {
            d->acceptProposedAction();
            return true;
        }
    }
    if (watched == EditName && event->type() == QEvent::Drop) {
        auto *d = static_cast<QDropEvent *>(event);
        if (d->mimeData() && d->mimeData()->hasText()) {
            EditName->setText(stName->toPlainText());
            d->acceptProposedAction();
            return true;
        }
    }
    for (QPlainTextEdit *m : {stName, stNameProducer}) {
        if (watched != m->viewport())
            continue;
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
            if (m->textCursor().selectedText().trimmed().isEmpty())
                m->setTextCursor(m->cursorForPosition(static_cast<QMouseEvent *>(event)->position().toPoint()));
            wordFromMemo(m, false);
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            QDialog::eventFilter(watched, event);
            wordFromMemo(m, true);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFindCodeForm::reject() { done(mrFindCancel); }

// ---- the dialog port of the registrations

namespace {

class TFindCodeDialogPortQt : public IFindCodeDialogPort
{
public:
    TFindCodeAnswer ShowFindCode(TxpRegister &Register) override
    {
        auto *f = qobject_cast<TFindCodeForm *>(Register.FindForm());
        if (!f) {
            f = new TFindCodeForm(&Register);
            Register.SetFindForm(f);
        }
        TFindCodeAnswer a;
        try {
            f->SetFields();
            f->Find();
            QApplication::processEvents();
            a.ModalResult = f->exec();
        } catch (...) {
            f->hide();
            throw;
        }
        f->hide();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->update();
        a.ID = f->ID();
        a.SaveInGlossary = f->SaveInGlossaryResult;
        a.IsBadComment = f->IsBadCommentResult;
        a.MissedValue = f->MissedValue;
        return a;
    }
};

} // namespace

void RegisterFindCodeDialogPort() { SetFindCodeDialogPort(std::make_shared<TFindCodeDialogPortQt>()); }
