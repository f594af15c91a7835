/*
 * Tells the user that an import skipped some rows, shows the counts and asks whether to mail the
 * report and list the errors. SetCounts fills in the numbers, and the check boxes only record the
 * answers: acting on them is left to the caller, who uses SendMail for the mail. Ticks and address
 * are read from the settings at construction and written back in the destructor.
 */
#include "ConfirmBadImportBrakReportUnit.h"

#include "BadSeriesWidgets.h"
#include "AppIniFile.h"
#include "BadSeriesImport.h"
#include "CheckMailParams.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString ConfirmSection = QStringLiteral("TConfirmBadIMportBrakReportForm");
}

TConfirmBadIMportBrakReportForm::TConfirmBadIMportBrakReportForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConfirmBadIMportBrakReportForm"));
    setWindowTitle(QStringLiteral("Подтверждение:"));
    auto *l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("НЕ все позиции были приняты в базу данных\r\n\r\nПричины: \r\nесли указан код "
                                           "товара, произв-ля \r\nили контрагента,   то он неправильный;\r\nили не указано "
                                           "обязательное поле \r\n(наименование, производитель, серия)"),
                            this));
    auto *form = new QFormLayout;
    l->addLayout(form);
    auto lab = [this](const char *name) {
        auto *x = new QLabel(this);
        x->setObjectName(QString::fromLatin1(name));
        return x;
    };
    LabBadRecC = lab("LabBadRecC");
    LabAllRecC = lab("LabAllRecC");
    LabAddedCnt = lab("LabAddedCnt");
    LabDeletedCnt = lab("LabDeletedCnt");
    form->addRow(QStringLiteral("Пропущено:"), LabBadRecC);
    form->addRow(QStringLiteral("Из:"), LabAllRecC);
    form->addRow(QStringLiteral("Добавлено:"), LabAddedCnt);
    form->addRow(QStringLiteral("Удалено:"), LabDeletedCnt);
    CheckSendMail = new QCheckBox(QStringLiteral("Отправить отчет по почте"), this);
    CheckSendMail->setObjectName(QStringLiteral("CheckSendMail"));
    CheckShowErrors = new QCheckBox(QStringLiteral("Показать список ошибок"), this);
    CheckShowErrors->setObjectName(QStringLiteral("CheckShowErrors"));
    EditAddress = new QLineEdit(this);
    EditAddress->setObjectName(QStringLiteral("EditAddress"));
    auto *mailBtn = new QPushButton(QStringLiteral("..."), this);
    mailBtn->setObjectName(QStringLiteral("MailEditBtn"));
    mailBtn->setToolTip(QStringLiteral("Параметры электронной почты"));
    auto *addr = new QHBoxLayout;
    addr->addWidget(EditAddress, 1);
    addr->addWidget(mailBtn);
    l->addWidget(CheckSendMail);
    l->addLayout(addr);
    l->addWidget(CheckShowErrors);
    l->addWidget(MakeDialogButtons(this, QStringLiteral("OK"), QStringLiteral("Отмена")));
    // Opens the mail settings on top of this dialog, so they can be set before the report is sent;
    // EditAddress is not touched.
    connect(mailBtn, &QPushButton::clicked, this, [] { EditMailParams(GetAppIniFile(), cmpAll); });
    CustomIniFile *ini = GetAppIniFile();
    // With nothing stored, both options are ticked and the address is empty.
    CheckShowErrors->setChecked(ini->ReadBool(ConfirmSection, QStringLiteral("showerror"), true));
    CheckSendMail->setChecked(ini->ReadBool(ConfirmSection, QStringLiteral("sendmail"), true));
    EditAddress->setText(ini->ReadString(ConfirmSection, QStringLiteral("address"), QString()));
}

// Runs for OK and Cancel alike, so changed ticks and a changed address are remembered even when
// the dialog is declined. The edits are children and still exist here.
TConfirmBadIMportBrakReportForm::~TConfirmBadIMportBrakReportForm()
{
    CustomIniFile *ini = GetAppIniFile();
    ini->WriteBool(ConfirmSection, QStringLiteral("showerror"), CheckShowErrors->isChecked());
    ini->WriteBool(ConfirmSection, QStringLiteral("sendmail"), CheckSendMail->isChecked());
    ini->WriteString(ConfirmSection, QStringLiteral("address"), EditAddress->text());
}

// Bad is the skipped part of All: 3 and 120 read as 3 skipped out of 120. The labels are blank
// until this is called, and the numbers are shown as given, with no check that they add up.
void TConfirmBadIMportBrakReportForm::SetCounts(int Bad, int All, int Added, int Deleted)
{
    LabBadRecC->setText(QString::number(Bad));
    LabAllRecC->setText(QString::number(All));
    LabAddedCnt->setText(QString::number(Added));
    LabDeletedCnt->setText(QString::number(Deleted));
}

// Takes the address as it stands in the field, which can differ from the stored one until the
// destructor runs, so the form must still exist. CheckSendMail is not consulted, and the result is
// true whenever the send call returns.
bool TConfirmBadIMportBrakReportForm::SendMail(const QString &AttachFile)
{
    SendBadSeriesReport(AttachFile, EditAddress->text());
    return true;
}
