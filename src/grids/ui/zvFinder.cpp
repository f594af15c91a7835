#include "zvFinder.h"

#include "GridFindRules.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"
#include "zvStringUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// ---- finder ----

TzvFinder::TzvFinder(QObject *AOwner) : TzvGridTool(AOwner) {}

TzvFinder::~TzvFinder()
{
    if (FDialog) {
        if (FDialog->InExecProc()) {
            FDialog->NeedDestroy = true;
        } else {
            delete FDialog.data();
        }
    }
}

TzvCommonGridPopupMenu *TzvFinder::CreateOwnMenu(QWidget *parent) { return new TzvFinderPopupMenu(parent); }

TzvCommonGridMenuItem *TzvFinder::CreateSeparator() { return new TzvFinderMenuItem(this); }

bool TzvFinder::GridToolAddsItems(TzvDBGrid *grid) const { return grid->Finder() && grid->Finder()->AutoPopup(); }

void TzvFinder::AddItems(QMenu *menu)
{
    auto *item = new TzvFinderMenuItem(this);
    item->setText(QStringLiteral("Поиск в таблице"));
    item->setObjectName(QStringLiteral("zvFinderMenuItem"));
    item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    item->setProperty(HelpContextProperty, 10100);
    connect(item, &QAction::triggered, this, &TzvFinder::Execute);
    menu->addAction(item);
    RegisterItem(item);
}

void TzvFinder::Execute()
{
    TzvDBGrid *grid = ThisGrid();
    const QString err = GridToolCheckError(grid);
    if (!err.isEmpty()) {
        CreateHintE(err);
        return;
    }
    OldOptions = grid->Options();
    grid->SetOption(dgAlwaysShowSelection, true);
    if (!FDialog)
        FDialog = new TzvFindDialogForm(nullptr);
    FDialog->SetFinder(this);
    FDialog->show();
    FDialog->raise();
    FDialog->activateWindow();
}

// ---- dialog ----

TzvFindDialogForm::TzvFindDialogForm(QWidget *Aowner)
    : QDialog(Aowner, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("zvFindDialogForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(531, 111);
    setWindowTitle(QStringLiteral("Поиск в таблице"));

    LabTextCap = new QLabel(QStringLiteral("Текст:"), this);
    LabTextCap->setObjectName(QStringLiteral("LabTextCap"));
    LabTextCap->setGeometry(8, 10, 40, 21);
    EditText = new QLineEdit(this);
    EditText->setObjectName(QStringLiteral("EditText"));
    EditText->setGeometry(52, 8, 330, 23);
    CheckOneColumn = new QCheckBox(QStringLiteral("Только по данной колонке"), this);
    CheckOneColumn->setObjectName(QStringLiteral("CheckOneColumn"));
    CheckOneColumn->setGeometry(8, 38, 200, 20);
    CheckWholeWordsOnly = new QCheckBox(QStringLiteral("Только слово целиком"), this);
    CheckWholeWordsOnly->setObjectName(QStringLiteral("CheckWholeWordsOnly"));
    CheckWholeWordsOnly->setGeometry(8, 60, 200, 20);
    CheckMatchCase = new QCheckBox(QStringLiteral("С учетом регистра"), this);
    CheckMatchCase->setObjectName(QStringLiteral("CheckMatchCase"));
    CheckMatchCase->setGeometry(8, 82, 200, 20);
    EditDirection = new QGroupBox(QStringLiteral("Направление"), this);
    EditDirection->setObjectName(QStringLiteral("EditDirection"));
    EditDirection->setGeometry(214, 36, 168, 48);
    DirectionUp = new QRadioButton(QStringLiteral("Вверх"), EditDirection);
    DirectionUp->setObjectName(QStringLiteral("DirectionUp"));
    DirectionUp->setGeometry(8, 20, 70, 20);
    DirectionDown = new QRadioButton(QStringLiteral("Вниз"), EditDirection);
    DirectionDown->setObjectName(QStringLiteral("DirectionDown"));
    DirectionDown->setGeometry(88, 20, 70, 20);
    DirectionDown->setChecked(true);
    BitBtnFind = new QPushButton(QStringLiteral("Поиск (F3)"), this);
    BitBtnFind->setObjectName(QStringLiteral("BitBtnFind"));
    BitBtnFind->setGeometry(394, 8, 128, 25);
    BitBtnFind->setAutoDefault(false);
    BitBtnClose = new QPushButton(QStringLiteral("Отменить"), this);
    BitBtnClose->setObjectName(QStringLiteral("BitBtnClose"));
    BitBtnClose->setGeometry(394, 40, 128, 25);
    BitBtnClose->setAutoDefault(false);
    auto grey = [this](const QString &name, const QString &hint, int x) {
        auto *l = new QLabel(this);
        l->setObjectName(name);
        l->setToolTip(hint);
        l->setGeometry(x, 90, 64, 16);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::gray);
        l->setPalette(p);
        QFont f = l->font();
        f.setPointSizeF(f.pointSizeF() * 0.8);
        l->setFont(f);
        return l;
    };
    LabRecno = grey(QStringLiteral("LabRecno"), QStringLiteral("Номер записи"), 214);
    LabCnt = grey(QStringLiteral("LabCnt"), QStringLiteral("Пройдено записей"), 290);
    LabTM = grey(QStringLiteral("LabTM"), QStringLiteral("Потраченное время"), 394);

    connect(EditText, &QLineEdit::textChanged, this, &TzvFindDialogForm::EditTextChange);
    connect(BitBtnFind, &QPushButton::clicked, this, &TzvFindDialogForm::BitBtnFindClick);
    connect(BitBtnClose, &QPushButton::clicked, this, &TzvFindDialogForm::BitBtnCloseClick);
    EditTextChange();
}

TzvFindDialogForm::~TzvFindDialogForm()
{
    FDestroying = true;
    if (Finder && Finder->FDialog == this)
        Finder->FDialog = nullptr;
}

void TzvFindDialogForm::EditTextChange() { BitBtnFind->setEnabled(!EditText->text().trimmed().isEmpty()); }

void TzvFindDialogForm::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (BitBtnFind->isEnabled()) {
            e->accept();
            BitBtnFind->click();
        }
        return;
    }
    QDialog::keyPressEvent(e);
}

void TzvFindDialogForm::keyReleaseEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F3 && BitBtnFind->isEnabled()) {
        e->accept();
        BitBtnFind->click();
        return;
    }
    QDialog::keyReleaseEvent(e);
}

void TzvFindDialogForm::BitBtnCloseClick() { close(); }

void TzvFindDialogForm::reject() { close(); }

void TzvFindDialogForm::closeEvent(QCloseEvent *e)
{
    if (FInExecProc) {
        // The search stops at its next step and the dialog closes after it.
        NeedStop = true;
        FCloseAfterSearch = true;
        e->ignore();
        return;
    }
    e->accept();
}

bool TzvFindDialogForm::CheckDataActive() const
{
    if (NeedDestroy || !Finder)
        return false;
    TzvDBGrid *grid = Finder->ThisGrid();
    if (!grid || !grid->DataSource() || !grid->DataSource()->DataSet())
        return false;
    return grid->ActiveDataSet() != nullptr;
}

void TzvFindDialogForm::setInputsEnabled(bool on)
{
    EditText->setEnabled(on);
    CheckWholeWordsOnly->setEnabled(on);
    CheckMatchCase->setEnabled(on);
    CheckOneColumn->setEnabled(on);
    EditDirection->setEnabled(on);
    BitBtnFind->setEnabled(on && !EditText->text().trimmed().isEmpty());
}

void TzvFindDialogForm::clearProgress()
{
    LabRecno->clear();
    LabCnt->clear();
    LabTM->clear();
}

namespace {
// Notices the dataset going away while the search has its controls disabled.
struct DataSetWatch : DataSetObserver
{
    DataSet *ds;
    bool gone = false;
    explicit DataSetWatch(DataSet *d) : ds(d) { ds->AddObserver(this); }
    ~DataSetWatch() override
    {
        if (!gone)
            ds->RemoveObserver(this);
    }
    void DataSetEvent(DataSet &, DataEvent e, const Field *) override
    {
        if (e == DataEvent::Destroyed)
            gone = true;
    }
};
} // namespace

void TzvFindDialogForm::BitBtnFindClick()
{
    if (FInExecProc || !CheckDataActive())
        return;
    QPointer<TzvFindDialogForm> self(this);
    QPointer<TzvDBGrid> grid = Finder->ThisGrid();
    DataSet *ds = grid->ActiveDataSet();
    const QString text = EditText->text();
    const bool oneColumn = CheckOneColumn->isChecked();
    const bool whole = CheckWholeWordsOnly->isChecked();
    const bool matchCase = CheckMatchCase->isChecked();
    const bool down = DirectionDown->isChecked();

    // 1.
    NeedDestroy = false;
    NeedStop = false;
    FInExecProc = true;
    int steps = 0;
    setInputsEnabled(false);
    // 2.
    DataSetWatch watch(ds);
    bool controlsOff = false;
    int C = -1;
    bool found = false;
    auto stopAsked = [&] { return !self || NeedDestroy || NeedStop || FDestroying; };
    auto dataThere = [&] { return self && !watch.gone && ds->Active() && CheckDataActive(); };
    auto pump = [&] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
    try {
        ds->DisableControls();
        controlsOff = true;
        if (ds->Eof())
            ds->Last();
        else if (ds->Bof())
            ds->First();
        grid->SetOption(dgAlwaysShowSelection, false);
        // 3.
        const int N = grid->Columns().Count();
        C = grid->SelectedIndex();
        if (oneColumn)
            C = N;
        QElapsedTimer started, shown;
        started.start();
        shown.start();
        // 4.
        while (!stopAsked() && dataThere()) {
            ++steps;
            if (shown.elapsed() > 500) {
                const qint64 secs = started.elapsed() / 1000;
                LabTM->setText(StrPad(QString::number((secs / 60) % 60), 2, QStringLiteral("0")) + QStringLiteral(":")
                               + StrPad(QString::number(secs % 60), 2, QStringLiteral("0")));
                LabCnt->setText(QStringLiteral("+ ") + QString::number(steps));
                LabRecno->setText(QStringLiteral("№ ") + QString::number(ds->RecNo()));
                shown.restart();
            }
            pump();
            if (stopAsked() || !dataThere())
                break;
            while (C < N - 1) {
                C = oneColumn ? N : C + 1;
                Field *f = oneColumn ? grid->SelectedField() : (C < N ? grid->Columns()[C]->Field() : nullptr);
                if (GridFindMatches(f, text, whole, matchCase)) {
                    found = true;
                    break;
                }
                pump();
                if (stopAsked() || !dataThere())
                    break;
            }
            if (found || stopAsked() || !dataThere())
                break;
            // 6.
            if (down)
                ds->Next();
            else
                ds->Prior();
            C = -1;
            // 7.
            if (!stopAsked() && dataThere()) {
                if (down && ds->Eof()) {
                    if (GetConfirm(QStringLiteral("Поиск достиг конца таблицы?") + QStringLiteral("\n")
                                   + QStringLiteral(" продолжить с начала?"))
                        == mrConfirmOk) {
                        if (dataThere())
                            ds->First();
                    } else if (self) {
                        NeedStop = true;
                    }
                } else if (!down && ds->Bof()) {
                    if (GetConfirm(QStringLiteral("Поиск достиг начала таблицы?") + QStringLiteral("\n")
                                   + QStringLiteral(" продолжить с конца?"))
                        == mrConfirmOk) {
                        if (dataThere())
                            ds->Last();
                    } else if (self) {
                        NeedStop = true;
                    }
                }
            }
        }
    } catch (...) {
        // A search never raises to the user.
    }
    // 5. / end
    if (!watch.gone && controlsOff) {
        try {
            ds->EnableControls();
            if (ds->AfterScroll && ds->Active())
                ds->AfterScroll(*ds);
        } catch (...) {
        }
    }
    if (!self)
        return;
    const bool goingAway = NeedDestroy || !Finder;
    if (!goingAway && grid) {
        grid->SetOption(dgAlwaysShowSelection, true);
        if (!oneColumn)
            grid->SetSelectedIndex(found ? C : (C < 0 ? 0 : std::min(C, grid->Columns().Count() - 1)));
        if (found)
            grid->LayoutChanged();
    }
    setInputsEnabled(true);
    clearProgress();
    FInExecProc = false;
    if (NeedDestroy || FCloseAfterSearch) {
        FCloseAfterSearch = false;
        close();
    }
}
