/*
 * Edits one organisation's invoice export settings in a dialog. The constructor builds the
 * widgets, load() copies the stored parameters into them, and only then is the variant's change
 * signal connected. ApplyVariant() switches widgets on and off without clearing them, so Save()
 * also writes the values of disabled ones. Between the combo box and the stored variant there is a
 * shift of one, which load() and Save() must apply in opposite directions.
 */
#include "ParamsExportInvoicesUnit.h"

#include "DM.h"
#include "ExchangeDialogs.h"
#include "ExportNaklToPel.h"
#include "ParamsExportInvoices.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFormParamsExportInvoices::TFormParamsExportInvoices(TDM *DM, qint64 IDOrg, QWidget *parent)
    : QDialog(parent), FDM(DM), FIDOrg(IDOrg)
{
    setObjectName(QStringLiteral("TFormParamsExportInvoices"));
    setWindowTitle(QStringLiteral("Редактор параметров экспорта накладных"));
    auto *grid = new QGridLayout;
    // The next free grid row. The last widget placed in a row advances it with row++, so a widget
    // inserted into a row has to go before that one.
    int row = 0;
    // Sets the object name and hands the widget back, so that naming and placing fit into one
    // addWidget call.
    auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    EditVariant = new QComboBox(this);
    EditVariant->addItems(ExportVariantNames());
    grid->addWidget(new QLabel(QStringLiteral("Вариант Экспорта:"), this), row, 0, Qt::AlignRight);
    grid->addWidget(named(EditVariant, "EditVariant"), row++, 1, 1, 2);
    LabelScript = new QLabel(QStringLiteral("Скрипт:"), this);
    EditScript = new QLineEdit(this);
    BtnScript = new QPushButton(QStringLiteral("..."), this);
    BtnScript->setMaximumWidth(30);
    grid->addWidget(LabelScript, row, 0, Qt::AlignRight);
    grid->addWidget(named(EditScript, "EditScript"), row, 1);
    grid->addWidget(named(BtnScript, "BtnScript"), row++, 2);
    connect(BtnScript, &QPushButton::clicked, this, [this] {
        // The dialog starts from the path already entered. Cancelling returns an empty string, and
        // the old path then stays.
        const QString f = QFileDialog::getOpenFileName(this, QString(), EditScript->text(),
                                                       QStringLiteral("ScriptFiles (*.pas);;All files (*.*)"));
        if (!f.isEmpty())
            EditScript->setText(f);
    });
    auto *group = new QButtonGroup(this);
    group->setExclusive(false);
    CheckInDir = new QRadioButton(QStringLiteral("Экспорт файлов в каталог:"), this);
    CheckInMail = new QRadioButton(QStringLiteral("Письмо (встроенный модуль отправки)"), this);
    CheckInMailProcessor = new QRadioButton(QStringLiteral("Почта в MailProcessor"), this);
    EditDir = new QLineEdit(this);
    grid->addWidget(named(CheckInDir, "CheckInDir"), row, 0);
    grid->addWidget(named(EditDir, "EditDir"), row++, 1, 1, 2);
    grid->addWidget(named(CheckInMail, "CheckInMail"), row++, 0, 1, 3);
    grid->addWidget(named(CheckInMailProcessor, "CheckInMailProcessor"), row++, 0, 1, 3);
    // Adds one captioned row: the label in column 0, the input across columns 1 and 2. The label
    // parameter is a reference to the member pointer, so the member is set here and ApplyVariant()
    // can later enable or disable the label with its input. The row counter is captured by
    // reference and moves on with each call.
    auto field = [&](QLabel *&label, const QString &caption, QWidget *w, const char *name) {
        label = new QLabel(caption, this);
        grid->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(named(w, name), row++, 1, 1, 2);
    };
    EditAddress = new QLineEdit(this);
    field(LabelAddress, QStringLiteral("Адрес:"), EditAddress, "EditAddress");
    EditTheme = new QLineEdit(this);
    field(LabelTheme, QStringLiteral("Тема:"), EditTheme, "EditTheme");
    EditBody = new QPlainTextEdit(this);
    EditBody->setMaximumHeight(80);
    field(LabelBody, QStringLiteral("Текст:"), EditBody, "EditBody");
    EditFileType = new QComboBox(this);
    EditFileType->addItems(TExportNaklToPel::FileTypeNames());
    EditFileType->setToolTip(QStringLiteral("Тип файлов используется только для варианта экспорта в формате \"Peloria\""));
    field(LabelFileType, QStringLiteral("Тип файлов:"), EditFileType, "EditFileType");
    EditLD = new QComboBox(this);
    EditLD->addItems(TExportNaklToPel::LanguageNames());
    field(LabelLD, QStringLiteral("Язык:"), EditLD, "EditLD");
    CheckUseZip = new QCheckBox(QStringLiteral("Использовать упаковку zip"), this);
    CheckUseNumberAsFilename = new QCheckBox(QStringLiteral("Использовать номер документа в качестве имени файла"), this);
    CheckAddHeader = new QCheckBox(QStringLiteral("Включить файл заголовка в пакет"), this);
    grid->addWidget(named(CheckUseZip, "CheckUseZip"), row++, 1, 1, 2);
    grid->addWidget(named(CheckUseNumberAsFilename, "CheckUseNumberAsFilename"), row++, 1, 1, 2);
    grid->addWidget(named(CheckAddHeader, "CheckAddHeader"), row++, 1, 1, 2);

    FinishExchangeDialog(this, grid, QStringLiteral("Принять"), [this] { Save(); });
    // Runs before the connection below, so showing the stored variant does not count as a change
    // made by the user.
    load();
    // The box is set to the new variant's default, replacing what the user had ticked. The signal
    // comes only when the index really changes, so picking the same entry again leaves the box
    // alone.
    connect(EditVariant, &QComboBox::currentIndexChanged, this, [this] {
        ApplyVariant();
        CheckUseNumberAsFilename->setChecked(ExportParamsEdits(EditVariant->currentIndex()).NumberAsFilename);
    });
    // The height is taken from the size hint, so this comes after the widgets have been laid out.
    resize(560, sizeHint().height());
}

void TFormParamsExportInvoices::load()
{
    const TExportInvoicesParams p = ReadExportInvoicesParams(FDM, FIDOrg);
    // Entry 0 stands for the stored value -1, entry 1 for 0, and so on: a stored 2 selects entry
    // 3.
    EditVariant->setCurrentIndex(p.Variant + 1);
    // Called directly because the change signal is not connected yet; without it the widgets would
    // stay enabled whatever the variant.
    ApplyVariant();
    EditScript->setText(p.Script);
    EditDir->setText(p.Dir);
    EditAddress->setText(p.Address);
    EditTheme->setText(p.Theme);
    EditBody->setPlainText(p.Body);
    // File type and language are kept as list positions, not texts, so reordering FileTypeNames()
    // or LanguageNames() would change the meaning of values already stored.
    EditFileType->setCurrentIndex(p.FileType);
    EditLD->setCurrentIndex(p.EditLD);
    CheckUseZip->setChecked(p.UseZip);
    CheckAddHeader->setChecked(p.AddHeader);
    // Shows the stored choice, which may differ from the variant's default.
    CheckUseNumberAsFilename->setChecked(p.UseNumberAsFilename);
    CheckInDir->setChecked(p.CheckInDir);
    CheckInMail->setChecked(p.CheckInMail);
    CheckInMailProcessor->setChecked(p.CheckInMailProcessor);
}

void TFormParamsExportInvoices::ApplyVariant()
{
    const TExportParamsEdits e = ExportParamsEdits(EditVariant->currentIndex());
    // The element type is spelled out because the widgets have different classes, from which no
    // common type could be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{EditScript, LabelScript, BtnScript})
        w->setEnabled(e.Script);
    for (QWidget *w : std::initializer_list<QWidget *>{CheckInDir, CheckInMail, CheckInMailProcessor, EditDir})
        w->setEnabled(e.Channels);
    EditAddress->setEnabled(e.Address);
    LabelAddress->setEnabled(e.Address);
    for (QWidget *w : std::initializer_list<QWidget *>{EditTheme, EditBody, LabelTheme, LabelBody})
        w->setEnabled(e.MailText);
    EditFileType->setEnabled(e.FileType);
    LabelFileType->setEnabled(e.FileType);
    // The zip box follows the language rule; it has no flag of its own.
    for (QWidget *w : std::initializer_list<QWidget *>{EditLD, LabelLD, CheckUseZip})
        w->setEnabled(e.Language);
    // Has to come after the loop above, which sets the state read here. What counts is whether the
    // zip box is enabled, not whether it is ticked.
    CheckAddHeader->setEnabled(CheckUseZip->isEnabled());
}

void TFormParamsExportInvoices::Save()
{
    TExportInvoicesParams p;
    // Tells an empty selection from the first entry: index 0 gives VariantSet true with Variant
    // -1, while index -1 gives VariantSet false with Variant -2.
    p.VariantSet = EditVariant->currentIndex() >= 0;
    p.Variant = EditVariant->currentIndex() - 1;
    p.Script = EditScript->text();
    p.Dir = EditDir->text();
    p.Address = EditAddress->text();
    p.Theme = EditTheme->text();
    p.Body = EditBody->toPlainText();
    p.FileType = EditFileType->currentIndex();
    p.EditLD = EditLD->currentIndex();
    p.UseZip = CheckUseZip->isChecked();
    p.AddHeader = CheckAddHeader->isChecked();
    p.UseNumberAsFilename = CheckUseNumberAsFilename->isChecked();
    p.CheckInDir = CheckInDir->isChecked();
    p.CheckInMail = CheckInMail->isChecked();
    p.CheckInMailProcessor = CheckInMailProcessor->isChecked();
    // The record is written in one call and without checks here, so values that the current
    // variant does not use are passed on as well.
    WriteExportInvoicesParams(FDM, FIDOrg, p);
}

bool ShowParamsExportInvoices(qint64 IDOrg)
{
    TFormParamsExportInvoices f(DM(), IDOrg);
    return f.exec() == QDialog::Accepted;
}
