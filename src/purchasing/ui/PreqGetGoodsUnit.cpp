/*
 * Shows price rows for one shortage line in a modal dialog and takes the order quantities typed
 * into them. The model selects the rows and decides what a key means; the window copies its
 * controls into the model before each search, shows the model's data set in the grid and carries
 * out the model's answer to a key. The owner has to be the price list window, because the model is
 * built from that window's own model and shortage. A caller fills in the request with SetRequest
 * and then calls OpenData. The search mode is remembered in the settings between openings.
 */
#include "PreqGetGoodsUnit.h"

#include "AppIniFile.h"
#include "AutoPreq.h"
#include "DataSource.h"
#include "GetVal1Form.h"
#include "GridColumnHelpers.h"
#include "MultiPriceUIUnit.h"
#include "UiPort.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

namespace {

const QString kSection = QStringLiteral("TPreqGetGoodsForm");

} // namespace

TPreqGetGoodsForm::TPreqGetGoodsForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("PreqGetGoodsForm"));
    setWindowTitle(QStringLiteral("Выбор по прайс-листу:"));
    // The cast gives null for any other owner or for none. FOwner and FModel are therefore null
    // together, and a check of either one covers both.
    FOwner = qobject_cast<TMultiPriceUIForm *>(owner);
    if (FOwner)
        FModel = std::make_unique<TPreqGetGoods>(*FOwner->Model(), FOwner->Shortage());
    auto *layout = new QVBoxLayout(this);
    LabComment = new QLabel(this);
    LabComment->setObjectName(QStringLiteral("LabComment"));
    LabComment->setStyleSheet(QStringLiteral("color: #800000; font-weight: bold"));
    layout->addWidget(LabComment);
    auto *names = new QGridLayout;
    auto label = [&](const QString &caption, int row, int col) {
        names->addWidget(new QLabel(caption, this), row, col);
        auto *l = new QLabel(this);
        names->addWidget(l, row, col + 1);
        return l;
    };
    LabNameGoods = label(QStringLiteral("Товар:"), 0, 0);
    LabNameGoods->setObjectName(QStringLiteral("LabNameGoods"));
    LabNeedAmount = label(QStringLiteral("Требуется:"), 0, 2);
    LabNeedAmount->setObjectName(QStringLiteral("LabNeedAmount"));
    LabNameProducer = label(QStringLiteral("Произв.:"), 1, 0);
    LabNameProducer->setObjectName(QStringLiteral("LabNameProducer"));
    LabNameCountry = label(QStringLiteral("Страна:"), 1, 2);
    LabNameCountry->setObjectName(QStringLiteral("LabNameCountry"));
    layout->addLayout(names);

    auto *modes = new QGridLayout;
    auto radio = [&](const char *name, const QString &caption, int row, int col) {
        auto *r = new QRadioButton(caption, this);
        r->setObjectName(QLatin1String(name));
        r->setFocusPolicy(Qt::ClickFocus);
        modes->addWidget(r, row, col);
        // The clicked signal comes from the user and not from setChecked, so restoring the saved
        // mode at the end of the constructor starts no search. Before the first search a click
        // only changes the mode; after it, each click searches again.
        connect(r, &QRadioButton::clicked, this, [this] {
            if (FModel && FModel->CDS.Active())
                OpenData();
        });
        return r;
    };
    RBGoods = radio("RBGoods", QStringLiteral("По совпадению кодов товара"), 0, 0);
    RBGoodsAndProducers = radio("RBGoodsAndProducers", QStringLiteral("По совпадению кодов товара и производителя"), 1, 0);
    RBGoodsLeftName = radio("RBGoodsLeftName", QStringLiteral("По совпадению первого слова:"), 0, 1);
    RBGoodsContainingName = radio("RBGoodsContainingName", QStringLiteral("По любой части наименования:"), 1, 1);
    EditGoodsName = new QLineEdit(this);
    EditGoodsName->setObjectName(QStringLiteral("EditGoodsName"));
    modes->addWidget(EditGoodsName, 0, 2, 2, 1);
    BtnSearch = new QPushButton(QStringLiteral("Поиск"), this);
    BtnSearch->setObjectName(QStringLiteral("BtnSearch"));
    modes->addWidget(BtnSearch, 0, 3);
    CheckNotRegGoods = new QCheckBox(QStringLiteral("Отфильтровать незарегистрированнные товары"), this);
    CheckNotRegGoods->setObjectName(QStringLiteral("CheckNotRegGoods"));
    modes->addWidget(CheckNotRegGoods, 1, 3);
    layout->addLayout(modes);
    connect(BtnSearch, &QPushButton::clicked, this, &TPreqGetGoodsForm::OpenData);
    connect(EditGoodsName, &QLineEdit::returnPressed, this, &TPreqGetGoodsForm::OpenData);
    connect(CheckNotRegGoods, &QCheckBox::clicked, this, [this] {
        if (FModel && FModel->CDS.Active())
            OpenData();
    });

    GridMain3 = new TzvDBGrid(this);
    GridMain3->setObjectName(QStringLiteral("GridMain3"));
    GridMain3->SetReadOnly(true);
    FDS = new DataSource(this);
    GridMain3->SetDataSource(FDS);
    GridMain3->OnKeyDown = [this](int &Key, Qt::KeyboardModifiers) { GridKey(Key); };
    layout->addWidget(GridMain3, 1);
    // The columns are copied once from the owner's grid, in the same order and with the same
    // widths, so this list looks like the price list. Columns added there later do not appear
    // here. The cell handler is taken over too, so cells are coloured by the owner's code.
    if (FOwner) {
        FDS->SetDataSet(&FModel->CDS);
        const TzvDBGridColumns &cols = FOwner->GridMain3->Columns();
        for (int i = 0; i < cols.Count(); ++i)
            AddGridColumn(GridMain3, cols[i]->FieldName(), cols[i]->Title().Caption, cols[i]->Width(), i);
        GridMain3->OnGetCellParams = FOwner->GridMain3->OnGetCellParams;
    }

    auto *bottom = new QHBoxLayout;
    LabTime = new QLabel(this);
    LabTime->setObjectName(QStringLiteral("LabTime"));
    LabRecNo = new QLabel(this);
    LabRecNo->setObjectName(QStringLiteral("LabRecNo"));
    bottom->addWidget(LabTime);
    bottom->addWidget(LabRecNo);
    bottom->addStretch();
    BtnContinue = new QPushButton(QStringLiteral("Продолжить"), this);
    BtnContinue->setObjectName(QStringLiteral("BtnContinue"));
    BtnStop = new QPushButton(QStringLiteral("Остановить"), this);
    BtnStop->setObjectName(QStringLiteral("BtnStop"));
    bottom->addWidget(BtnContinue);
    bottom->addWidget(BtnStop);
    layout->addLayout(bottom);
    connect(BtnContinue, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(BtnStop, &QPushButton::clicked, this, [this] { done(mrAbort); });
    FTimeTimer = new QTimer(this);
    // Starting a running QTimer begins its interval again, so the time label is cleared five
    // seconds after the last search, not after the first.
    FTimeTimer->setSingleShot(true);
    FTimeTimer->setInterval(5000);
    connect(FTimeTimer, &QTimer::timeout, LabTime, &QLabel::clear);

    const int mode = GetAppIniFile()->ReadInteger(kSection, QStringLiteral("RBIndex"), 0);
    QRadioButton *buttons[] = {RBGoods, RBGoodsAndProducers, RBGoodsLeftName, RBGoodsContainingName};
    // The array order has to match the numbers returned by ModeIndex, because that number is what
    // gets stored. A stored value outside 0 to 3, such as 7, selects the first mode.
    buttons[mode >= 0 && mode < 4 ? mode : 0]->setChecked(true);
    resize(1000, 420);
}

TPreqGetGoodsForm::~TPreqGetGoodsForm()
{
    // The data set belongs to FModel, which is destroyed before the child objects of the dialog.
    // Without this the source and the grid would still point at it while they are being destroyed.
    if (FDS)
        FDS->SetDataSet(nullptr);
}

QString TPreqGetGoodsForm::NameGoods() const { return LabNameGoods->text(); }
void TPreqGetGoodsForm::SetNameGoods(const QString &v) { LabNameGoods->setText(v); }
QString TPreqGetGoodsForm::NameProducer() const { return LabNameProducer->text(); }
void TPreqGetGoodsForm::SetNameProducer(const QString &v) { LabNameProducer->setText(v); }
QString TPreqGetGoodsForm::NameCountry() const { return LabNameCountry->text(); }
void TPreqGetGoodsForm::SetNameCountry(const QString &v) { LabNameCountry->setText(v); }
// The label's text is the only store of the amount, so SetNeedAmount must write a plain number
// that toInt can read back.
int TPreqGetGoodsForm::NeedAmount() const { return LabNeedAmount->text().trimmed().toInt(); }
void TPreqGetGoodsForm::SetNeedAmount(int v) { LabNeedAmount->setText(QString::number(v)); }
QString TPreqGetGoodsForm::CurrentNameGoods() const { return EditGoodsName->text(); }
void TPreqGetGoodsForm::SetCurrentNameGoods(const QString &v) { EditGoodsName->setText(v); }
QString TPreqGetGoodsForm::PreqComment() const { return LabComment->text(); }
void TPreqGetGoodsForm::SetPreqComment(const QString &v) { LabComment->setText(v); }

// Only fills the fields and labels; no rows are read until OpenData. The search name goes into an
// edit box, so the user may change it before the search, while the two IDs stay as given.
void TPreqGetGoodsForm::SetRequest(const TShortagePickRequest &q)
{
    SetPreqComment(q.Message);
    CurrentIDGoods = q.IdGoods;
    CurrentIDProducers = q.IdProducers;
    SetCurrentNameGoods(q.CurrentNameGoods);
    SetNeedAmount(q.NeedAmount);
    SetNameGoods(q.NameGoods);
    SetNameProducer(q.NameProducer);
    SetNameCountry(q.NameCountry);
}

int TPreqGetGoodsForm::ModeIndex() const
{
    if (RBGoodsAndProducers->isChecked())
        return 1;
    if (RBGoodsLeftName->isChecked())
        return 2;
    if (RBGoodsContainingName->isChecked())
        return 3;
    // This is the mode of RBGoods and also the answer if no button is checked.
    return 0;
}

void TPreqGetGoodsForm::OpenData()
{
    if (!FOwner) {
        CreateHintE(QStringLiteral("Предком формы не может быть форма, отличная от прайс-листа!\rОбратитесь в техподдержку!"));
        return;
    }
    QElapsedTimer timer;
    timer.start();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The model gets every search input anew on each call, so changes made in the controls between
    // two searches need no handling of their own.
    FModel->RBIndex = ModeIndex();
    FModel->CurrentIDGoods = CurrentIDGoods;
    FModel->CurrentIDProducers = CurrentIDProducers;
    FModel->CurrentNameGoods = CurrentNameGoods();
    FModel->CheckNotRegGoods = CheckNotRegGoods->isChecked();
    FModel->NeedAmount = NeedAmount();
    // The grid is detached while the model refills its data set, so it never draws from a
    // half-built one. It is attached again only after the model has finished.
    FDS->SetDataSet(nullptr);
    FModel->OpenData();
    FDS->SetDataSet(&FModel->CDS);
    QApplication::restoreOverrideCursor();
    LabTime->setText(QString::number(timer.elapsed() / 1000.0, 'f', 1) + QStringLiteral(" сек."));
    LabRecNo->setText(QString::number(FModel->CDS.RecordCount()));
    FTimeTimer->start();
}

// The column comes from the model, not from the cell where the key was pressed. Nothing happens if
// there are no rows or the model names no column for entry.
void TPreqGetGoodsForm::EnterPreqAmount(const QString &initial, bool selectAll)
{
    if (!FModel || !FModel->CDS.Active() || FModel->CDS.IsEmpty())
        return;
    const QString column = FModel->EntryColumn();
    if (column.isEmpty())
        return;
    // The entry column has to be selected before the box opens, because the box is placed over the
    // selected cell.
    for (int i = 0; i < GridMain3->Columns().Count(); ++i)
        if (GridMain3->Columns()[i]->FieldName() == column)
            GridMain3->SetSelectedIndex(i);
    std::optional<int> value;
    int lastKey = 0;
    // When AskAmount answers, lastKey stays 0 and the cursor remains on its row.
    if (AskAmount) {
        value = AskAmount(initial);
    } else {
        TGetVal1Form box(this);
        box.SetCoord(GridMain3->viewport(), GridMain3->SelectedCoord(), true, true);
        box.SetValue(initial.toInt());
        box.seltext = selectAll;
        if (box.exec() == QDialog::Accepted)
            value = int(box.Value());
        lastKey = box.LastKey;
    }
    // Only a cancelled entry stops here. An entered 0 is a value and is passed to the model.
    if (!value)
        return;
    FModel->EnterPreqAmount(*value, column);
    // Leaving the box with an arrow key moves to the neighbouring row. This must follow the write,
    // otherwise the amount would land on the wrong row.
    if (lastKey == VK_DOWN)
        FModel->CDS.Next();
    else if (lastKey == VK_UP)
        FModel->CDS.Prior();
    GridMain3->viewport()->update();
}

void TPreqGetGoodsForm::GridKey(int &Key)
{
    if (!FModel)
        return;
    Field *f = GridMain3->SelectedField();
    const QString column = f ? f->FieldName() : QString();
    TPreqGetGoods::KeyAnswer a;
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        Key = 0;
        TAutoPreqSettings s;
        // The settings are read at each Enter, so a change applies without reopening the dialog.
        ReadAutoPreqSettings(*GetAppIniFile(), s);
        a = FModel->KeyEnter(column, s.ForDemandCheckEnter);
    } else if (Key >= Qt::Key_0 && Key <= Qt::Key_9) {
        // Qt's digit key codes equal the character codes, so Key_5 (0x35) becomes the character 5.
        // The key is marked as used only if the model gives it a meaning.
        a = FModel->KeyDigit(QChar(Key), column, FOwner ? FOwner->StyleChoicePreq : 1);
        if (a.What != TPreqGetGoods::KeyAnswer::None)
            Key = 0;
    } else if (Key == Qt::Key_Delete) {
        Key = 0;
        FModel->KeyDelete(column);
        GridMain3->viewport()->update();
    }
    if (a.What == TPreqGetGoods::KeyAnswer::CloseOk)
        done(mrOk);
    else if (a.What == TPreqGetGoods::KeyAnswer::EditAmount)
        EnterPreqAmount(a.InitialText, a.SelectAll);
}

// QDialog sends accept and reject through done as well, so closing with Escape also stores the
// mode. NoSaveParams leaves the stored mode untouched.
void TPreqGetGoodsForm::done(int r)
{
    if (!NoSaveParams)
        GetAppIniFile()->WriteInteger(kSection, QStringLiteral("RBIndex"), ModeIndex());
    QDialog::done(r);
}
