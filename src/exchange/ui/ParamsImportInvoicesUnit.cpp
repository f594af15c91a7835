/*
 * Edits one organisation's invoice import settings and passes them back as one record. The
 * constructor builds the widgets and then fills them from the stored parameters; Save() gathers
 * them again for the same organisation. The captions offer script, variant and exchange packets as
 * alternatives, but choosing one does not clear the others, so several can be stored together.
 */
#include "ParamsImportInvoicesUnit.h"

#include "DM.h"
#include "ExchangeDialogs.h"
#include "ParamsImportInvoices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormParamsImportInvoices::TFormParamsImportInvoices(TDM *DM, qint64 IDOrg, QWidget *parent)
    : QDialog(parent), FDM(DM), FIDOrg(IDOrg)
{
    setObjectName(QStringLiteral("TFormParamsImportInvoices"));
    setWindowTitle(QStringLiteral("Редактор параметров импорта накладных"));
    auto *grid = new QGridLayout;
    int row = 0;
    EditScript = new QLineEdit(this);
    EditScript->setObjectName(QStringLiteral("EditScript"));
    auto *browse = new QPushButton(QStringLiteral("..."), this);
    browse->setMaximumWidth(30);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QString(), EditScript->text(),
                                                       QStringLiteral("ScriptFiles (*.pas);;All files (*.*)"));
        // Cancelling the file dialog returns an empty string, which must not wipe the path already
        // entered.
        if (!f.isEmpty())
            EditScript->setText(f);
    });
    grid->addWidget(new QLabel(QStringLiteral("Скрипт:"), this), row, 0, Qt::AlignRight);
    grid->addWidget(EditScript, row, 1);
    grid->addWidget(browse, row++, 2);
    grid->addWidget(new QLabel(QStringLiteral("или:"), this), row++, 0);
    EditVariant = new QComboBox(this);
    EditVariant->setObjectName(QStringLiteral("EditVariant"));
    // Being editable lets the box show and accept a variant name that is not in its list;
    // otherwise setCurrentText() below could only select an existing entry.
    EditVariant->setEditable(true);
    // Gives the user a way to pick no variant.
    EditVariant->addItem(QString());
    grid->addWidget(new QLabel(QStringLiteral("Вариант ручного импорта:"), this), row, 0, Qt::AlignRight);
    grid->addWidget(EditVariant, row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("или:"), this), row++, 0);
    EditPeloriaPeloria = new QCheckBox(QStringLiteral("Вариант импорта пелория->пелория"), this);
    EditPeloriaPeloria->setObjectName(QStringLiteral("EditPeloriaPeloria"));
    grid->addWidget(EditPeloriaPeloria, row++, 0, 1, 3);
    CheckAutoImport = new QCheckBox(QStringLiteral("Разрешить автоимпорт в реестр импортируемых накладных"), this);
    CheckAutoImport->setObjectName(QStringLiteral("CheckAutoImport"));
    grid->addWidget(CheckAutoImport, row++, 0, 1, 3);
    EditFilePattern = new QLineEdit(this);
    EditFilePattern->setObjectName(QStringLiteral("EditFilePattern"));
    grid->addWidget(new QLabel(QStringLiteral("Шаблон имени файла накладных для распознавания:"), this), row++, 0, 1, 3);
    grid->addWidget(EditFilePattern, row++, 0, 1, 3);

    FinishExchangeDialog(this, grid, QStringLiteral("Принять"), [this] { Save(); });

    const TImportInvoicesParams p = ReadImportInvoicesParams(FDM, FIDOrg);
    // An automatic import tries these in a fixed order: a non-empty script wins over a variant,
    // and a variant wins over the packets box.
    EditScript->setText(p.Script);
    EditVariant->setCurrentText(p.Variant);
    EditPeloriaPeloria->setChecked(p.PeloriaPeloria);
    CheckAutoImport->setChecked(p.AutoImport);
    EditFilePattern->setText(p.FilePattern);
    resize(480, sizeHint().height());
}

void TFormParamsImportInvoices::Save()
{
    TImportInvoicesParams p;
    p.Script = EditScript->text();
    // Takes the text of the edit field, so a typed name is saved without being added to the list.
    p.Variant = EditVariant->currentText();
    p.PeloriaPeloria = EditPeloriaPeloria->isChecked();
    p.AutoImport = CheckAutoImport->isChecked();
    p.FilePattern = EditFilePattern->text();
    WriteImportInvoicesParams(FDM, FIDOrg, p);
}

bool ShowParamsImportInvoices(qint64 IDOrg)
{
    // The parameters are read while the dialog is constructed, so each call starts from the values
    // stored at that moment.
    TFormParamsImportInvoices f(DM(), IDOrg);
    return f.exec() == QDialog::Accepted;
}
