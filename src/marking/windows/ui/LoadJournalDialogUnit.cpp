#include "LoadJournalDialogUnit.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TLoadJournalDialogForm::TLoadJournalDialogForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LoadJournalDialogForm"));
    setWindowTitle(QStringLiteral("Запрос параметров чтения:"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    auto *l = new QVBoxLayout(this);
    CheckAll = new QRadioButton(QStringLiteral("Проверить все документы на сервере \r\n(только наличие и параметры документов)"), this);
    CheckAll->setObjectName(QStringLiteral("CheckAll"));
    CheckAll->setChecked(true);
    CheckAllWithReloadDocs = new QRadioButton(
        QStringLiteral("Перечитать все документы целиком\r\n(вычитка документов может занять много времени)"), this);
    CheckAllWithReloadDocs->setObjectName(QStringLiteral("CheckAllWithReloadDocs"));
    l->addWidget(CheckAll);
    l->addWidget(CheckAllWithReloadDocs);
    l->addWidget(new QLabel(QStringLiteral("* процедуру можно остановить закрытием окна ожидания без потери данных.\r\nТо, что "
                                           "обработано, будет сохранено.\r\nДокументы вычитываются по порядку от самых свежих к "
                                           "самым старым."),
                            this));
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOK"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    l->addWidget(buttons);
}

namespace {
// The dialog's answer: -1 cancelled, else whether every document is read again.
int askReload()
{
    TLoadJournalDialogForm d;
    if (d.exec() != QDialog::Accepted)
        return -1;
    return d.CheckAllWithReloadDocs->isChecked() ? 1 : 0;
}
} // namespace

void CheckIncomeJournalDialog()
{
    const int reload = askReload();
    if (reload >= 0)
        RunCheckIncomeJournal(reload == 1);
}

void CheckOutcomeJournalDialog(TOutDocType Kind)
{
    const int reload = askReload();
    if (reload >= 0)
        RunCheckOutcomeJournal(Kind, reload == 1);
}
