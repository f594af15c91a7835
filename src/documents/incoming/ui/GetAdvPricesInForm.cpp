#include "GetAdvPricesInForm.h"

#include "AppIniFile.h"
#include "DM.h"
#include "StockService.h"
#include "DataSource.h"
#include "Formatting.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QStringList>
#include <QVBoxLayout>

namespace {
const QString kAdvSection = QStringLiteral("TGetAdvPricesInForm");
}

TGetAdvPricesInForm::TGetAdvPricesInForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GetAdvPricesInForm"));
    setWindowTitle(QStringLiteral("Список цен"));
    Data.GetFieldDefs().Add(QStringLiteral("PRICE"), ftCurrency, 0);
    Data.CreateDataSet();
    auto *layout = new QVBoxLayout(this);
    FSource = new DataSource(this, &Data);
    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->Columns().Add()->SetFieldName(QStringLiteral("PRICE"));
    Grid->SetDataSource(FSource);
    layout->addWidget(Grid);
    auto *del = new QAction(QStringLiteral("Удалить"), this);
    del->setObjectName(QStringLiteral("NDelete"));
    del->setShortcut(QKeySequence::Delete);
    connect(del, &QAction::triggered, this, [this] {
        if (Data.Active() && !Data.IsEmpty())
            Data.Delete();
    });
    auto *ok = new QAction(QStringLiteral("Принять"), this);
    ok->setObjectName(QStringLiteral("NAccept"));
    ok->setShortcut(Qt::Key_Return);
    connect(ok, &QAction::triggered, this, &QDialog::accept);
    Grid->addAction(del);
    Grid->addAction(ok);
    Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    resize(240, GetAppIniFile()->ReadInteger(kAdvSection, QStringLiteral("height"), 260));
}

TGetAdvPricesInForm::~TGetAdvPricesInForm()
{
    GetAppIniFile()->WriteInteger(kAdvSection, QStringLiteral("height"), height());
}

void TGetAdvPricesInForm::SetPrices(const QString &Value)
{
    Data.EmptyDataSet();
    for (const Currency &c : TStockService::GetCurrencyArrFromList(Value)) {
        Data.Append();
        Data.FieldByName(QStringLiteral("PRICE"))->SetAsCurrency(c);
        Data.Post();
    }
    Data.First();
}

QString TGetAdvPricesInForm::Prices()
{
    Data.CheckBrowseMode();
    QStringList out;
    for (Data.First(); !Data.Eof(); Data.Next()) {
        const Currency c = Data.FieldByName(QStringLiteral("PRICE"))->AsCurrency();
        if (!c.isZero())
            out << FormatFloat(QStringLiteral("#.00##"), c.toDouble());
    }
    return out.join(QLatin1Char(';'));
}

void TGetAdvPricesInForm::accept()
{
    Data.CheckBrowseMode();
    QDialog::accept();
}
