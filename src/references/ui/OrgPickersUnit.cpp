#include "OrgPickersUnit.h"

#include "ComboeditClassHelper.h"
#include "DMQueries.h"
#include "Formatting.h"
#include "p2RefElementOrgsUnit.h"
#include "zvControls.h"
#include "zvCursorUnit.h"
#include "zvFormSaver.h"
#include "zvShowHintUnit.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kOrgHint = QStringLiteral("Контрагентов можно выбирать из списка!");

// The picker's modal loop: the chosen ID, 0 for "Без выбора", Current otherwise.
qint64 runPicker(TOrgPickerForm &form, qint64 Current)
{
    if (Current)
        form.Locate(Current);
    QApplication::processEvents();
    const int result = form.exec();
    if (result == QDialog::Accepted)
        return form.Chosen;
    if (result == TOrgPickerForm::NoChoice)
        return 0;
    return Current;
}

} // namespace

TOrgPickerForm::TOrgPickerForm(QWidget *parent, const QString &caption, const QString &orgLabel, const QString &filter,
                               const QStringList &columns, const QString &okText, const QString &emptyText)
    : QDialog(parent), FEmptyText(emptyText)
{
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(orgLabel, this));
    EditOrg = new TzvComboEdit(this);
    EditOrg->setObjectName(QStringLiteral("EditOrg"));
    EditOrg->setToolTip(kOrgHint);
    top->addWidget(EditOrg, 1);
    layout->addLayout(top);

    Grid = new QTableWidget(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setColumnCount(int(columns.size()));
    Grid->setHorizontalHeaderLabels(columns);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->verticalHeader()->hide();
    layout->addWidget(Grid);

    auto *buttons = new QDialogButtonBox(this);
    BtnOK = buttons->addButton(okText, QDialogButtonBox::AcceptRole);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnNone = buttons->addButton(QStringLiteral("Без выбора"), QDialogButtonBox::NoRole);
    BtnNone->setObjectName(QStringLiteral("BtnNone"));
    BtnCancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    auto pick = [this] {
        const int r = Grid->currentRow();
        if (Grid->rowCount() == 0 || r < 0) {
            CreateHintW(FEmptyText);
            return;
        }
        Chosen = Grid->item(r, 0)->data(Qt::UserRole).toLongLong();
        done(QDialog::Accepted);
    };
    connect(BtnOK, &QPushButton::clicked, this, pick);
    connect(Grid, &QTableWidget::cellDoubleClicked, this, pick);
    connect(BtnNone, &QPushButton::clicked, this, [this] { done(NoChoice); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(850, 350);

    FOrg = BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementOrgs>(), filter,
                                  [this](QObject *) { CheckDAta(); });
}

void TOrgPickerForm::CheckDAta()
{
    TWaitCursor wait;
    Grid->setEnabled(false);
    Grid->setRowCount(0);
    try {
        const PickerRows rows = Load(FOrg ? FOrg->IDInt() : 0);
        Grid->setRowCount(int(rows.size()));
        for (int r = 0; r < int(rows.size()); ++r)
            for (int c = 0; c < Grid->columnCount() && c < int(rows[size_t(r)].size()); ++c) {
                const Variant &v = rows[size_t(r)][size_t(c)];
                QString text;
                if (!v.isNullOrEmpty())
                    text = IsDate(c) ? DateToStr(v.toDateTime())
                           : IsMoney(c) ? FormatFloat(QStringLiteral(",0.00;; ;"), v.toDouble())
                                        : v.toString();
                auto *item = new QTableWidgetItem(text);
                item->setTextAlignment(Align(c));
                if (IsGrey(c))
                    item->setForeground(Qt::gray);
                if (c == 0)
                    item->setData(Qt::UserRole, v.toInt64());
                Grid->setItem(r, c, item);
            }
        Grid->resizeColumnsToContents();
        if (Grid->rowCount() > 0)
            Grid->setCurrentCell(0, 0);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Не могу организовать запрос по списку!"));
    }
    Grid->setEnabled(true);
}

void TOrgPickerForm::Locate(qint64 ID)
{
    for (int r = 0; r < Grid->rowCount(); ++r)
        if (Grid->item(r, 0)->data(Qt::UserRole).toLongLong() == ID) {
            Grid->setCurrentCell(r, 0);
            return;
        }
}

TGetContractsForm::TGetContractsForm(QWidget *parent, bool Incoming)
    : TOrgPickerForm(parent, Incoming ? QStringLiteral("Договоры с поставщиками") : QStringLiteral("Договоры с покупателями"),
                     Incoming ? QStringLiteral("Контрагент:") : QStringLiteral("- организация"),
                     Incoming ? QStringLiteral("FilterIsInOrgs") : QStringLiteral("FilterIsOutOrgs"),
                     {QStringLiteral("Код"), QStringLiteral("Дата договора"), QStringLiteral("Номер договора"),
                      QStringLiteral("Сумма"), QStringLiteral("Старт договора"),
                      QStringLiteral("Окончание действия договора"), QStringLiteral("Комментарии"),
                      QStringLiteral("Идентификатор госконтракта")},
                     QStringLiteral("Выбрать"), QStringLiteral("Таблица договоров пуста")),
      FIncoming(Incoming)
{
}

PickerRows TGetContractsForm::Load(qint64 OrgID)
{
    return FIncoming ? LoadContractsIn(DMDB(), OrgID) : LoadContractsOut(DMDB(), OrgID);
}

void TGetContractsForm::SetOrg(qint64 OrgID)
{
    if (FOrg->IDInt() != OrgID)
        FOrg->SetIDInt(OrgID);
    else
        CheckDAta();
    RefreshComboEditText(EditOrg);
}

TGetContractsOutForm::TGetContractsOutForm(QWidget *parent) : TGetContractsForm(parent, false)
{
    setObjectName(QStringLiteral("GetContractsOutForm"));
    new TzvFormSaver(this);
}

TGetContractsInForm::TGetContractsInForm(QWidget *parent) : TGetContractsForm(parent, true)
{
    setObjectName(QStringLiteral("GetContractsInForm"));
    BtnOK->setObjectName(QStringLiteral("BtnChoose"));
}

TGetOrgAccountForm::TGetOrgAccountForm(QWidget *parent)
    : TOrgPickerForm(parent, QStringLiteral("Счета организации"), QStringLiteral("Организация:"), QString(),
                     {QStringLiteral("Код"), QStringLiteral("Банк"), QStringLiteral("БИК"),
                      QStringLiteral("Расчетный счет"), QStringLiteral("Корресп. счет"), QStringLiteral("Город"),
                      QStringLiteral("Комментарии")},
                     QStringLiteral("Принять"), QStringLiteral("Таблица счетов пуста"))
{
    setObjectName(QStringLiteral("GetOrgAccountForm"));
    BtnOK->setDefault(true);
    EditOrg->setEnabled(false);
}

PickerRows TGetOrgAccountForm::Load(qint64 OrgID)
{
    return LoadOrgAccounts(DMDB(), OrgID);
}

qint64 GetContractOut(bool OrgEditable, qint64 ContractID, qint64 OrgID)
{
    TGetContractsOutForm form(MainForm());
    form.EditOrg->setEnabled(OrgEditable);
    form.FOrg->SetID(QString::number(OrgID));
    return runPicker(form, ContractID);
}

qint64 GetContractIn(bool OrgEditable, qint64 OrgID, qint64 ContractID)
{
    TGetContractsInForm form(MainForm());
    form.EditOrg->setEnabled(OrgEditable);
    form.SetOrg(OrgID);
    return runPicker(form, ContractID);
}

qint64 GetOrgAccount(qint64 AccountID, qint64 OrgID)
{
    TGetOrgAccountForm form(MainForm());
    form.FOrg->SetID(QString::number(OrgID));
    return runPicker(form, AccountID);
}
