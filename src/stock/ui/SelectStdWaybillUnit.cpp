#include "SelectStdWaybillUnit.h"

#include "DMQueries.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "StdWaybills.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

std::function<int(QDialog *)> &StdRoutesExecDialog()
{
    static std::function<int(QDialog *)> exec = [](QDialog *d) { return d->exec(); };
    return exec;
}

void AddAcceptCancelButtons(QDialog *dialog, QBoxLayout *layout, QPushButton *&ok, QPushButton *&cancel)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ok = new QPushButton(QStringLiteral("Принять"), dialog);
    ok->setObjectName(QStringLiteral("BtnOk"));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Отмена"), dialog);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

TSelectStdWaybillForm::TSelectStdWaybillForm(qint64 ID, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectStdWaybillForm"));
    setWindowTitle(QStringLiteral("Выбор маршрута"));
    resize(520, 400);
    auto *layout = new QVBoxLayout(this);
    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    FDS = new DataSource(this);
    Grid->SetDataSource(FDS);
    AddGridColumn(Grid, QStringLiteral("NAME"), QStringLiteral("Наименование"), 240, 0);
    AddGridColumn(Grid, QStringLiteral("COMMENTS"), QStringLiteral("Комментарий"), 220, 1);
    layout->addWidget(Grid, 1);
    AddAcceptCancelButtons(this, layout, BtnOk, BtnCancel);
    connect(BtnOk, &QPushButton::clicked, this, [this] {
        if (Choose())
            accept();
    });
    Grid->OnDblClick = [this] { BtnOk->click(); };
    Grid->OnKeyDown = [this](int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            key = 0;
            BtnOk->click();
        }
    };
    try {
        TStdWaybills(DMDB()).ReadRoutes(List);
        FDS->SetDataSet(&List);
        if (ID == 0 || !List.Locate(QStringLiteral("ID"), Variant(ID)))
            List.First();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии формы"));
    }
}

TSelectStdWaybillForm::~TSelectStdWaybillForm() { FDS->SetDataSet(nullptr); }

bool TSelectStdWaybillForm::Choose()
{
    if (!List.Active() || List.IsEmpty()) {
        CreateHintW(QStringLiteral("Список пуст"));
        return false;
    }
    FChosen = List.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    return true;
}

bool SelectStdWaybill(qint64 &ID, QWidget *parent)
{
    TSelectStdWaybillForm form(ID, parent);
    if (StdRoutesExecDialog()(&form) != QDialog::Accepted)
        return false;
    ID = form.ChosenID();
    return true;
}
