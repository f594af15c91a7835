/*
 * Shows the movement of one goods item, receipts and issues together, with the opening and closing
 * balances and the totals under the grid. Open insists on a goods item and remembers which row to
 * return to; BuildQuery copies the filters into a TDvigNNThread, TakeResults brings its totals and
 * field formats back, and AfterShow fills the labels and applies the chosen order. Both kinds of
 * row share one dataset, where PO is 0 for a receipt and 1 for an issue, so a row is looked up by
 * PO and ID together. Setting the goods, storage or user drops the result through OnSetid.
 */
#include "DvigNNUnit.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "DateEdit.h"
#include "DocInterfaces.h"
#include "Exceptions.h"
#include "InterfaceUserProgram.h"
#include "KnownForms.h"
#include "MemDataSet.h"
#include "Pictures.h"
#include "RepoManager.h"
#include "zvControls.h"
#include "zvDB.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"
#include "zvShowHintUnit.h"
#include "p2RefElementGoodsUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "p2RefElementusersUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <vector>

namespace {

// The settings section for the order and the three "Похожее" switches, used by both ReadSettings
// and WriteSettings; changing it would lose the values users have kept.
const QString Section = QStringLiteral("TDvigNNForm");
const QString OtherUsersRight = QStringLiteral("УСТАНОВКИ:ПОЛЬЗОВАТЕЛИ:OTHERUSERS");
const QString PrintRight = QStringLiteral("УСТАНОВКИ:ПЕЧАТЬ");
const QString InvoicesRight = QStringLiteral("OPER:INVOICES");
const TColor OtherCardBackground = 12632256; // silver

// The captions of EditSort. The position of each one picks the field list at the same position in
// sortIndexes, so the two lists have to be changed together.
const QStringList &sortItems()
{
    static const QStringList items{QStringLiteral("Дата - время - номер - склад"), QStringLiteral("Склад - дата - время - номер"),
                                   QStringLiteral("Контрагент - склад - дата - номер"),
                                   QStringLiteral("Дата - приход -номер / расход -номер"), QStringLiteral("Карточки")};
    return items;
}
// Index fields for each caption of sortItems. PO ascending puts receipts before issues wherever
// the fields ahead of it are equal: in the first order a receipt and an issue of the same date and
// time come out in that sequence, and in the last one each card's receipt comes before its issues.
const QStringList &sortIndexes()
{
    static const QStringList idx{QStringLiteral("DATE_DOC;Time_Doc;PO;NUMBER_DOC;ID_STORAGE;ID"),
                                 QStringLiteral("ID_STORAGE;DATE_DOC;TIME_DOC;PO;NUMBER_DOC;id"),
                                 QStringLiteral("NAME_ORGS;ID_STORAGE;DATE_DOC;TIME_DOC;PO;NUMBER_DOC;ID"),
                                 QStringLiteral("DATE_DOC;PO;NUMBER_DOC;ID_STORAGE;TIME_DOC;id"),
                                 QStringLiteral("id_in_invoices_rows;PO;DATE_DOC;TIME_DOC")};
    return idx;
}
// The balance families whose negative values are coloured.
const QStringList &balanceFamilies()
{
    // Upper-case base names without the _STRING and _DNMR endings, because CellParams cuts those
    // off and converts to upper case before it looks here.
    static const QStringList f{QStringLiteral("BALANCE"),      QStringLiteral("BALANCE_CARDS"),
                               QStringLiteral("BALANCE_STORAGE"), QStringLiteral("BALANCE_FREE"),
                               QStringLiteral("BALANCE_CARDS_FREE"), QStringLiteral("BALANCE_STORAGE_FREE")};
    return f;
}

// Grants the right when there is no user program interface to ask; otherwise the policy decides.
bool dvigPolicy(const QString &key)
{
    const auto up = GetUserProgramInterface();
    return !up || up->CheckPolicy(key);
}

// Changes the target only when the setting holds a real colour. An unset colour leaves what an
// earlier rule in CellParams has put there, so the rules can be laid one over another.
void applyColor(quint32 color, TColor &target)
{
    if (!IsColorUnset(color, true, false))
        target = TColor(color);
}

DateEdit *newDateEdit(QWidget *parent, const char *name, const char *hint)
{
    auto *e = new DateEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setToolTip(QString::fromUtf8(hint));
    // Qt shows the special text in place of a value at the field's minimum; the single space makes
    // that look blank. The field starts with date 0.
    e->setSpecialValueText(QStringLiteral(" "));
    e->SetDate(0);
    return e;
}
QCheckBox *newCheck(QWidget *parent, const char *name, const QString &caption, const QString &hint = QString())
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setToolTip(hint);
    return c;
}
QLineEdit *newEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

} // namespace

TDvigNNForm::TDvigNNForm(QWidget *parent) : TReportForm(parent)
{
    setObjectName(QStringLiteral("DvigNNForm"));
    setWindowTitle(QStringLiteral("Движение товара"));
    RepoManager->GroupName = QStringLiteral("Движение по коду");

    // One line of controls after another, each label right before its field.
    auto *rows = new QVBoxLayout(PanelTop);
    QHBoxLayout *line = nullptr;
    // Starts a new row of controls. It has to run before the first use of labelled, which adds to
    // the layout that line points to.
    auto newLine = [&] {
        line = new QHBoxLayout;
        rows->addLayout(line);
    };
    auto labelled = [&](const QString &text, QWidget *field, int stretch = 0) {
        auto *l = new QLabel(text, PanelTop);
        l->setBuddy(field);
        // The gap separates a label from the field before it; the first label of a row gets none
        // and starts at the left edge.
        line->addSpacing(line->count() > 0 ? 12 : 0);
        line->addWidget(l);
        line->addWidget(field, stretch);
    };
    newLine();
    EditID_GOODS = new TzvComboEdit(PanelTop);
    EditID_GOODS->setObjectName(QStringLiteral("EditID_GOODS"));
    labelled(QStringLiteral("товар"), EditID_GOODS, 1);
    EditMinDate = newDateEdit(PanelTop, "EditMinDate", "Начальная дата");
    EditMaxDate = newDateEdit(PanelTop, "EditMaxDate", "Конечная дата");
    // Has no caption, as it stands right beside the start date it fixes; the hint explains it.
    // ReadSettings restores the start date only when this box is checked.
    CheckFixMindate = newCheck(PanelTop, "CheckFixMindate", QString(), QStringLiteral("Зафиксировать начальную дату"));
    labelled(QStringLiteral("период"), EditMinDate);
    line->addWidget(CheckFixMindate);
    line->addWidget(EditMaxDate);
    newLine();
    EditStorage = new TzvComboEdit(PanelTop);
    EditStorage->setObjectName(QStringLiteral("EditStorage"));
    labelled(QStringLiteral("склад"), EditStorage, 1);
    EditUser = new TzvComboEdit(PanelTop);
    EditUser->setObjectName(QStringLiteral("EditUser"));
    labelled(QStringLiteral("пользователь"), EditUser, 1);
    EditSort = new QComboBox(PanelTop);
    EditSort->setObjectName(QStringLiteral("EditSort"));
    EditSort->addItems(sortItems());
    EditSort->setCurrentIndex(0);
    labelled(QStringLiteral("сортировка"), EditSort);

    const QString likeHint = QStringLiteral("Выкл: точное совпадение, Вкл: поиск похожих");
    EditCard = newEdit(PanelTop, "EditCard");
    EditCard->setMaxLength(24);
    // Digits only, since a card is a number, yet it stays text on its way to the query. An empty
    // field is accepted too and means that no card is given.
    EditCard->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EditCard));
    CheckCardLike = newCheck(PanelTop, "CheckCardLike", QStringLiteral("Похожее"), likeHint);
    EditSeria = newEdit(PanelTop, "EditSeria");
    CheckSeriaLike = newCheck(PanelTop, "CheckSeriaLike", QStringLiteral("Похожее"), likeHint);
    EditBarCode = newEdit(PanelTop, "EditBarCode");
    CheckBarcodeLike = newCheck(PanelTop, "CheckBarcodeLike", QStringLiteral("Похожее"), likeHint);
    newLine();
    labelled(QStringLiteral("карточка"), EditCard, 1);
    line->addWidget(CheckCardLike);
    labelled(QStringLiteral("серия"), EditSeria, 1);
    line->addWidget(CheckSeriaLike);
    labelled(QStringLiteral("штрих-код"), EditBarCode, 1);
    line->addWidget(CheckBarcodeLike);
    CheckFullDvig = newCheck(PanelTop, "CheckFullDvig", QStringLiteral("Показывать также движение всех предыдущих карточек"),
                             QStringLiteral("Показать движение всех карточек, с которых сгенерирована выбранная\r\n"
                                            "(работает только при указании конкретной карточки)"));
    newLine();
    line->addWidget(CheckFullDvig);
    line->addStretch(1);

    auto *totals = new QWidget(TabData);
    auto *tl = new QHBoxLayout(totals);
    tl->setContentsMargins(4, 0, 4, 0);
    // Adds a caption with an empty label after it and returns the label; AfterShow fills it in
    // once a result has arrived.
    auto total = [&](const char *name, const QString &caption) {
        tl->addWidget(new QLabel(caption, totals));
        auto *l = new QLabel(totals);
        l->setObjectName(QString::fromLatin1(name));
        tl->addWidget(l);
        return l;
    };
    LabQuantity1 = total("LabQuantity1", QStringLiteral("Остаток нач.:"));
    LabQuantity2 = total("LabQuantity2", QStringLiteral("Остаток кон.:"));
    LabIn = total("LabIn", QStringLiteral("Приход:"));
    LabOut = total("LabOut", QStringLiteral("Расход:"));
    LabNote = new QLabel(totals);
    LabNote->setObjectName(QStringLiteral("LabNote"));
    LabNote->setWordWrap(true);
    tl->addWidget(LabNote, 1);
    TabData->layout()->addWidget(totals);

    auto *filters = new QWidget(PageControl);
    filters->setObjectName(QStringLiteral("TabFilters"));
    PageControl->addTab(filters, QStringLiteral("Фильтры"));

    ActionRefresh = ToolBar->addAction(QStringLiteral("Открыть"), this, &TDvigNNForm::ActionRefreshExecute);
    ActionRefresh->setObjectName(QStringLiteral("ActionRefresh"));
    ActionRefresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    ActionRefresh->setToolTip(QStringLiteral("Открыть/Обновить информацию"));
    ActionPrint = ToolBar->addAction(QStringLiteral("Печать"), this, &TDvigNNForm::ActionPrintExecute);
    ActionPrint->setObjectName(QStringLiteral("ActionPrint"));
    ActionPrint->setToolTip(QStringLiteral("Печать отчета"));

    NNaklad = PMGrid->addAction(QStringLiteral("Открыть накладную"), this, &TDvigNNForm::NNakladClick);
    NNaklad->setObjectName(QStringLiteral("NNaklad"));
    NNaklad->setShortcut(QKeySequence(Qt::Key_F2));
    N1 = PMGrid->addAction(QStringLiteral("Переход на приход / расход"), this, &TDvigNNForm::N1Click);
    N1->setObjectName(QStringLiteral("N1"));
    N1->setShortcut(QKeySequence(Qt::Key_F4));
    N1->setToolTip(QStringLiteral("Переход на соответствующий приход (или расход - для перебросов и возвратов)"));
    NJoinOther = PMGrid->addAction(QStringLiteral("Перераспределение расхода по карточкам"), this, &TDvigNNForm::NJoinOtherClick);
    NJoinOther->setObjectName(QStringLiteral("NJoinOther"));
    NJoinOther->setShortcut(QKeySequence(Qt::Key_F3));
    // The actions are added to the form as well as to the menu, so F2, F3 and F4 work while the
    // menu is closed. The context limits them to focus inside this form, so another window open at
    // the same time does not react to them.
    for (QAction *a : {NNaklad, N1, NJoinOther})
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addActions({NNaklad, N1, NJoinOther});
    // The selection items of the frame have no use here.
    for (const char *n : {"NSelect", "NSelAll", "NUnselAll", "NInvertSel"})
        if (QAction *a = PMGrid->findChild<QAction *>(QString::fromLatin1(n)))
            a->setVisible(false);
    // findChild above sees only objects owned by the menu; this pass goes over the actions the
    // menu lists, whoever owns them. The form's own items, NNaklad, N1 and NJoinOther, match none
    // of the names and stay.
    for (QAction *a : PMGrid->actions())
        if (a->objectName().startsWith(QLatin1String("NSel")) || a->objectName() == QLatin1String("NUnselAll")
            || a->objectName() == QLatin1String("NInvertSel"))
            a->setVisible(false);

    // The three fields are bound before anything else here, because element() finds the reference
    // through the binding. An Exception in the block ends it with a hint, and the constructor
    // still connects the sorting and calls InitFrame.
    try {
        const auto setid = [this](QObject *) { OnSetid(); };
        BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"), setid);
        BindComboEditToElement(EditUser, RefElementClass<tp2RefElementusers>(), QString(), setid);
        BindComboEditToElement(EditID_GOODS, RefElementClass<Tp2RefElementGoods>(), QString(), setid);
        const auto up = GetUserProgramInterface();
        // Unlike the rights checked through dvigPolicy, this one is refused when there is no user
        // program interface.
        NJoinOther->setEnabled(up && up->IsAdmin());
        // A user without this right sees only their own documents: the filter is set to their ID
        // and then locked.
        if (!dvigPolicy(OtherUsersRight)) {
            if (up)
                element(EditUser)->SetIDInt(up->ID());
            EditUser->setEnabled(false);
        }
        // A workstation tied to one storage gets the same treatment: the storage is filled in and
        // the field locked.
        if (GetAppIniFile()->UseOnlyCurrentStorage()) {
            element(EditStorage)->SetIDInt(GetAppIniFile()->CurrentStorage());
            EditStorage->setEnabled(false);
        }
        ActionPrint->setEnabled(dvigPolicy(PrintRight));
        // One registered document form, receipt or issue, is enough for the item to appear,
        // provided the user has the right to invoices.
        NNaklad->setVisible((!FindKnownForm(QStringLiteral("TInInvoiceForm")).isEmpty()
                             || !FindKnownForm(QStringLiteral("TOutInvoiceForm")).isEmpty())
                            && dvigPolicy(InvoicesRight));
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии ") + Subject());
    }
    // DoSort leaves at once while the dataset is closed, so a change of the order before the first
    // report has no effect on the data; AfterShow applies the order later.
    connect(EditSort, &QComboBox::currentIndexChanged, this, [this] { DoSort(); });
    InitFrame();
}

TDvigNNForm::~TDvigNNForm() = default;

// Finds the reference bound to the field. The cast gives null for an unbound field or one of
// another class, and callers use the result without a check, so a field has to be bound first.
TzvRefElement *TDvigNNForm::element(TzvComboEdit *edit) const
{
    return qobject_cast<TzvRefElement *>(GetRefElementBase(edit, true));
}

void TDvigNNForm::ReadSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    // The kept index is held within the list: with five orders a kept 9 becomes 4 and a kept -1
    // becomes 0.
    EditSort->setCurrentIndex(qBound(0, ini.ReadInteger(Section, QStringLiteral("Sort"), 0), int(sortItems().size()) - 1));
    CheckCardLike->setChecked(ini.ReadBool(Section, QStringLiteral("checkcardlike"), false));
    CheckSeriaLike->setChecked(ini.ReadBool(Section, QStringLiteral("checkserialike"), false));
    CheckBarcodeLike->setChecked(ini.ReadBool(Section, QStringLiteral("checkbarcodelike"), false));
    // The box is read first because it decides whether the kept start date comes back.
    // WriteSettings stores the date in either case, but without the mark it is ignored here.
    ReadComponent(ini, CheckFixMindate);
    if (CheckFixMindate->isChecked())
        ReadComponent(ini, EditMinDate);
}

void TDvigNNForm::WriteSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    ini.WriteInteger(Section, QStringLiteral("Sort"), EditSort->currentIndex());
    ini.WriteBool(Section, QStringLiteral("checkcardlike"), CheckCardLike->isChecked());
    ini.WriteBool(Section, QStringLiteral("checkserialike"), CheckSeriaLike->isChecked());
    ini.WriteBool(Section, QStringLiteral("checkbarcodelike"), CheckBarcodeLike->isChecked());
    WriteComponent(ini, CheckFixMindate);
    WriteComponent(ini, EditMinDate);
}

// BuildQuery and TakeResults cast the thread to TDvigNNThread without a check, so no other class
// may be returned here.
TDBThread *TDvigNNForm::CreateThread()
{
    auto *t = new TDvigNNThread(true, enFibPlus);
    t->DisconnectAfterExecute = false;
    return t;
}

void TDvigNNForm::Open(qint64 ID, qint64 IDRow)
{
    if (GetIDGoods() == 0) {
        CreateHintW(QStringLiteral("Не указан товар, движение по которому отображается"));
        return;
    }
    // The row to return to is ID, else IDRow, else the current row of the shown result. For a
    // passed ID the kind is unknown and stays -1, while the current row brings its own PO. Open(0,
    // 55) thus looks for 55 among receipts and then issues; Open(0, 0) on issue 70 looks for issue
    // 70 only.
    FOpenRowID = ID != 0 ? ID : IDRow;
    FOpenRowPO = -1;
    if (FOpenRowID == 0 && IsShown() && !ResultDataSet()->IsEmpty()) {
        FOpenRowID = ResultDataSet()->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        FOpenRowPO = ResultDataSet()->FieldByName(QStringLiteral("PO"))->AsInteger();
    }
    TReportForm::Open(false);
}

// Tries the known kind alone, or receipts before issues when FOpenRowPO is -1. The kind is part of
// the key because a receipt row and an issue row may carry the same ID. False means that neither
// was found in the new result.
bool TDvigNNForm::LocateShownRow(const Variant &id)
{
    MemDataSet *ds = ResultDataSet();
    const std::vector<int> kinds = FOpenRowPO < 0 ? std::vector<int>{0, 1} : std::vector<int>{FOpenRowPO};
    for (int po : kinds) {
        Variant keys = Variant::array(2);
        keys.at(0) = Variant(po);
        keys.at(1) = id;
        if (ds->Locate(QStringLiteral("PO;ID"), keys))
            return true;
    }
    return false;
}

void TDvigNNForm::BuildQuery(TDBThread *Thread)
{
    // Every filter has to be in the thread before its own BuildQuery at the end, which makes the
    // query from them. Card, series and barcode go without outer spaces, so a field holding only
    // spaces counts as empty.
    auto *t = static_cast<TDvigNNThread *>(Thread);
    t->FullDvig = CheckFullDvig->isChecked();
    // The parameter is set only when there is a row to return to; 0 means that none was asked for.
    if (FOpenRowID != 0)
        t->SetParam(QStringLiteral("ID"), Variant(FOpenRowID));
    t->AddField(QStringLiteral("IDPRIMARY"), ftLargeint, 0, fkData);
    t->MinDate = EditMinDate->Date();
    t->MaxDate = EditMaxDate->Date();
    t->Card = EditCard->text().trimmed();
    t->Cardlike = CheckCardLike->isChecked();
    t->Seria = EditSeria->text().trimmed();
    t->SeriaLike = CheckSeriaLike->isChecked();
    t->Barcode = EditBarCode->text().trimmed();
    t->BarcodeLike = CheckBarcodeLike->isChecked();
    t->ID_Storage = GetIDStorage();
    t->id_db_user = element(EditUser)->IDInt();
    t->id_goods = GetIDGoods();
    t->SQLIn = TDvigNNColumns::SQLIn();
    t->SQLOut = TDvigNNColumns::SQLOut();
    t->BuildQuery();
}

void TDvigNNForm::TakeResults(TDBThread *Thread)
{
    auto *t = static_cast<TDvigNNThread *>(Thread);
    // The totals are copied into members because AfterShow works from these and makes no use of
    // its thread argument; this method therefore has to run before it.
    FQuantityIn = t->ReturnQuantityIn;
    FQuantityOut = t->ReturnQuantityOut;
    FBalance1 = t->ReturnBalance1;
    FBalance2 = t->ReturnBalance2;
    FUnshippedIn = t->ReturnUnshippedIn;
    FUnshippedOut = t->ReturnUnshippedOut;
    // The columns carry their Russian titles and formats before the grid builds its columns
    // and sizes them to their texts.
    for (Field *f : ResultDataSet()->FieldList())
        if (const auto it = DvigNNColumnTitles().constFind(f->FieldName().toUpper()); it != DvigNNColumnTitles().constEnd())
            f->SetDisplayLabel(*it);
    MemDataSet *ds = ResultDataSet();
    // Prices show at least two decimals and at most four: 12.5 as 12.50, 12.3456 in full.
    for (Field *f : ds->FieldList())
        if (f->IsNumericField() && f->FieldName().toUpper().contains(QLatin1String("PRICE")))
            f->DisplayFormat = QStringLiteral(",0.00##");
    // PO is shown as a sign: 0, a receipt, as plus, any other value as minus, and null as an empty
    // cell. The field keeps its number, so sorting and Locate on PO are not affected.
    if (Field *po = ds->FindField(QStringLiteral("PO"))) {
        po->DisplayFormat = QStringLiteral("'-'; ;'+';");
        // The sign alone, whatever the formatter makes of a section without digits.
        po->OnGetText = [](const Field &f, bool) { return f.IsNull() ? QString() : f.AsInteger() != 0 ? QStringLiteral("-") : QStringLiteral("+"); };
    }
    // In this format nn stands for minutes, as mm is the month.
    for (const char *name : {"TIME_DOC"})
        if (Field *f = ds->FindField(QString::fromLatin1(name)))
            f->DisplayFormat = QStringLiteral("hh:nn");
    if (Field *marks = ds->FindField(QStringLiteral("MARKS_BARCODES")))
        marks->OnGetText = TClassMemoTExt::TableMemoFieldNoCRGetText;
}

// Shows just the columns named in DvigNNShownColumns and aligns the figures to the right. Names
// are compared in upper case, so both sets have to hold them that way.
void TDvigNNForm::DefaultColumns()
{
    TzvDBGridColumns &cols = Grid->Columns();
    for (int i = 0; i < cols.Count(); ++i) {
        TzvColumn *c = cols.Items(i);
        const QString name = c->FieldName().toUpper();
        c->SetVisible(DvigNNShownColumns().contains(name));
        if (DvigNNFigureColumns().contains(name))
            c->SetAlignment(taRightJustify);
    }
}

void TDvigNNForm::AfterShow(TDBThread *)
{
    LabQuantity1->setText(DvigNNBalanceText(FBalance1));
    LabQuantity2->setText(DvigNNBalanceText(FBalance2));
    LabIn->setText(DvigNNBalanceText(FQuantityIn));
    LabOut->setText(DvigNNBalanceText(FQuantityOut));
    // The note is made from the same four totals together with the unshipped receipts and issues,
    // which have no label of their own.
    LabNote->setText(DvigNNFooterNote({FBalance1, FBalance2, FQuantityIn, FQuantityOut, FUnshippedIn, FUnshippedOut}));
    DoSort();
}

void TDvigNNForm::DoSort()
{
    MemDataSet *ds = ResultDataSet();
    if (!ds->Active())
        return;
    // With nothing selected the index is -1 and becomes 0, the first order, so the access below
    // stays within the list.
    const int i = qBound(0, EditSort->currentIndex(), int(sortIndexes().size()) - 1);
    ds->SetIndexFieldNames(sortIndexes().at(i));
}

// The rows on screen belong to the former goods, storage or user, so the result is dropped and the
// dataset closed instead of showing old figures under a new filter. The user has to open the
// report again.
void TDvigNNForm::OnSetid()
{
    DropShownResult();
    ResultDataSet()->Close();
}

// Moves to a row whose field equals the value. False comes back for a missing match, and also when
// no result is shown or the field does not exist.
bool TDvigNNForm::FindRecord(const QString &FName, const QString &FValue)
{
    if (!IsShown() || !ResultDataSet()->FindField(FName))
        return false;
    return ResultDataSet()->Locate(FName, Variant(FValue));
}

void TDvigNNForm::SetSeria(const QString &Value) { EditSeria->setText(Value); }
QString TDvigNNForm::GetSeria() { return EditSeria->text(); }
// 0 means no card and becomes an empty field instead of the text "0", which the query would take
// for a card number.
void TDvigNNForm::SetIDCards(qint64 Value) { EditCard->setText(Value != 0 ? QString::number(Value) : QString()); }
// An empty field gives 0, matching SetIDCards. The field takes up to 24 digits, more than 64 bits
// hold, and toLongLong gives 0 for a number that does not fit.
qint64 TDvigNNForm::GetIDCards() { return EditCard->text().trimmed().toLongLong(); }

void TDvigNNForm::SetIDStorage(qint64 Value)
{
    TzvRefElement *e = element(EditStorage);
    // Setting the storage it already has is skipped, so a repeated call does not set the reference
    // again.
    if (e->IDInt() != Value)
        e->SetIDInt(Value);
}
qint64 TDvigNNForm::GetIDStorage() { return element(EditStorage)->IDInt(); }
void TDvigNNForm::SetIDGoods(qint64 Value) { element(EditID_GOODS)->SetIDInt(Value); }
qint64 TDvigNNForm::GetIDGoods() { return element(EditID_GOODS)->IDInt(); }
void TDvigNNForm::SetMinDate(DateTime Value) { EditMinDate->SetDate(Value); }
void TDvigNNForm::SetMaxDate(DateTime Value) { EditMaxDate->SetDate(Value); }

void TDvigNNForm::ActionPrintExecute()
{
    // The dataset has to be handed over before Execute; the filter values go separately, as
    // variables set in RepoNeedData.
    RepoManager->SetDataSet(ResultDataSet());
    RepoManager->Execute(0);
}

void TDvigNNForm::RepoNeedData()
{
    // The variable names are what report templates refer to, so their spelling has to stay.
    // VarUserName and VarUserDoc both get the name of the user chosen in the filter.
    TzvRefElement *goods = element(EditID_GOODS);
    TzvRefElement *storage = element(EditStorage);
    TzvRefElement *user = element(EditUser);
    auto set = [this](const char *name, const Variant &v) { RepoManager->SetVariable(QString::fromLatin1(name), v); };
    set("VarGoodsID", Variant(goods->IDInt()));
    set("VarGoodsCODE", goods->GetValue(QStringLiteral("code")));
    set("VarGoodsName", goods->GetValue(QStringLiteral("Name")));
    set("VarMinDate", Variant::fromDateTime(EditMinDate->Date()));
    set("VarMaxDate", Variant::fromDateTime(EditMaxDate->Date()));
    set("VarStorage", Variant(storage->ID()));
    set("VArStorageName", storage->GetValue(QStringLiteral("Name")));
    set("VarUserID", Variant(user->IDInt()));
    set("VarUserName", user->GetValue(QStringLiteral("name")));
    set("VarUserDoc", user->GetValue(QStringLiteral("name")));
    set("VarSort", Variant(EditSort->currentText()));
    set("VarCard", Variant(EditCard->text()));
    set("VarSeria", Variant(EditSeria->text()));
    set("VarBarCode", Variant(EditBarCode->text()));
}

void TDvigNNForm::NNakladClick()
{
    if (!IsShown()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return;
    }
    MemDataSet *ds = ResultDataSet();
    // ID_INVOICES holds the document for both kinds of row; PO tells which form it belongs to, 1
    // for an issue and otherwise a receipt.
    const bool issue = ds->FieldByName(QStringLiteral("PO"))->AsInteger() == 1;
    const qint64 doc = ds->FieldByName(QStringLiteral("ID_INVOICES"))->AsLargeInt();
    const qint64 row = ds->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    OpenKnownDocumentForm(issue ? QStringLiteral("TOutInvoiceForm") : QStringLiteral("TInInvoiceForm"), doc, row);
}

void TDvigNNForm::N1Click()
{
    if (!IsShown() || ResultDataSet()->IsEmpty())
        return;
    MemDataSet *ds = ResultDataSet();
    qint64 target = 0;
    int po = 0;
    // An issue leads to the receipt row it was taken from. A receipt leads to the first issue in
    // its comma-separated list: "812, 815" gives 812, and an empty list gives 0, which ends the
    // jump below.
    if (ds->FieldByName(QStringLiteral("PO"))->AsInteger() == 1) {
        target = ds->FieldByName(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt();
        po = 0;
    } else {
        target = ds->FieldByName(QStringLiteral("ID_OUT_INVOICES_ROWS"))->AsString().section(QLatin1Char(','), 0, 0).trimmed().toLongLong();
        po = 1;
    }
    if (target == 0)
        return;
    Variant keys = Variant::array(2);
    keys.at(0) = Variant(po);
    keys.at(1) = Variant(target);
    // The search covers the loaded rows only, so a counterpart outside the period or the other
    // filters is not reached. The result of Locate is not used, and no message follows a miss.
    ds->Locate(QStringLiteral("PO;ID"), keys);
}

void TDvigNNForm::NJoinOtherClick() { CreateHintI(QStringLiteral("Функция недоступна в данном проекте.")); }

void TDvigNNForm::CellParams(Field *field, CellFont &font, TColor &background, bool highlight)
{
    MemDataSet *ds = ResultDataSet();
    // Highlighted cells keep the colours they came with, and without rows there is nothing to
    // read. The rules below run from weak to strong, a later one replacing the colours of an
    // earlier one.
    if (highlight || !IsShown() || ds->IsEmpty())
        return;
    TAppIniFile &ini = *GetAppIniFile();
    const qint64 user = element(EditUser)->IDInt();
    // Marks the rows of the user chosen in the filter; with no user chosen, ID 0, no row is
    // marked.
    if (user != 0 && ds->FieldByName(QStringLiteral("ID_DB_USERS"))->AsLargeInt() == user) {
        applyColor(ini.ColorSelected(), font.Color);
        applyColor(ini.ColorSelectedBG(), background);
    }
    // An empty shipping date means not shipped, and this colouring goes over that of the chosen
    // user.
    if (ds->FieldByName(QStringLiteral("DATE_SHIPPING"))->IsNull()) {
        applyColor(ini.ColorNotShipped(), font.Color);
        applyColor(ini.ColorNotShippedBG(), background);
    }
    if (field) {
        // A text column is judged by its numeric field: BALANCE_CARDS_STRING is cut to
        // BALANCE_CARDS, and a value of -3 there colours the text cell. Only the cell itself is
        // coloured, not the whole row.
        QString name = field->FieldName().toUpper();
        for (const char *suffix : {"_STRING", "_DNMR"})
            if (name.endsWith(QLatin1String(suffix)))
                name.chop(int(qstrlen(suffix)));
        if (balanceFamilies().contains(name)) {
            Field *value = ds->FindField(name);
            if (value && !value->IsNull() && value->AsLargeInt() < 0) {
                applyColor(ini.ColorNegativeBalance(), font.Color);
                applyColor(ini.ColorNegativeBalanceBG(), background);
            }
        }
    }
    // Comes last and replaces only the background, so rows of another card are silver while the
    // font colour chosen above remains.
    if (ds->FieldByName(QStringLiteral("OTHER_CARD"))->AsInteger() == 1)
        background = OtherCardBackground;
}
