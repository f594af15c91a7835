/*
 * Asks where a scan starts and whether it runs without questions; the answers stay in the public
 * buttons until the dialog is destroyed. The starting point is carried from one dialog to the next
 * through the settings, while the third option is not and begins unticked.
 */
#include "CheckREGLiveneedParamsUnit.h"

#include "AppIniFile.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// When set, Run calls this function instead of exec and returns its int as the dialog result.
std::function<int(TCheckREGLiveneedParamsForm *)> TCheckREGLiveneedParamsForm::ExecHook;

TCheckREGLiveneedParamsForm::TCheckREGLiveneedParamsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CheckREGLiveneedParamsForm"));
    setWindowTitle(QStringLiteral("Запрос параметров:"));
    auto *l = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Укажите параметры сканирования:"), this);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    l->addWidget(title);
    BtnFirst = new QRadioButton(QStringLiteral("С самого начала"), this);
    BtnFirst->setObjectName(QStringLiteral("BtnFirst"));
    BtnCurrent = new QRadioButton(QStringLiteral("С текущей позиции, пропустив начальные"), this);
    BtnCurrent->setObjectName(QStringLiteral("BtnCurrent"));
    CheckNODialog = new QCheckBox(QStringLiteral("Без диалога (только для автоматически найденных)"), this);
    CheckNODialog->setObjectName(QStringLiteral("CheckNODialog"));
    l->addWidget(BtnFirst);
    l->addWidget(BtnCurrent);
    l->addWidget(CheckNODialog);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    l->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Without a stored value the scan starts from the first row. Both buttons share one parent, so
    // ticking one unticks the other.
    const bool first = GetAppIniFile()->ReadBool(QStringLiteral("TCheckREGLiveneedParamsForm"), QStringLiteral("CheckedFirst"), true);
    (first ? BtnFirst : BtnCurrent)->setChecked(true);
}

// Saves the choice on Cancel as well as on OK, as it depends only on the dialog being destroyed.
TCheckREGLiveneedParamsForm::~TCheckREGLiveneedParamsForm()
{
    GetAppIniFile()->WriteBool(QStringLiteral("TCheckREGLiveneedParamsForm"), QStringLiteral("CheckedFirst"), BtnFirst->isChecked());
}
