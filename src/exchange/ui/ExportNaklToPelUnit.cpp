/*
 * Edits the delivery settings of an invoice export and passes its commands on to the model. The
 * model holds the settings; the controls are a working copy, filled by Pull and written back by
 * Push. Calls that act on the model therefore push first, and those that may change it pull
 * afterwards. Which fields are enabled is decided by the model from what was last pushed. The
 * model is either owned or borrowed, and a borrowed one must outlive the window, because the
 * destructor still writes to it.
 */
#include "ExportNaklToPelUnit.h"

#include "AppIniFile.h"
#include "CheckMailParams.h"
#include "DM.h"
#include "ExchangeDialogs.h"
#include "ExportNaklTo1C.h"
#include "ExportNaklToPel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

TExportNaklToPelForm::TExportNaklToPelForm(TDM *DM, QWidget *parent)
    : TExportNaklToPelForm(std::make_unique<TExportNaklToPel>(DM), nullptr, false, parent)
{
}

TExportNaklToPelForm::TExportNaklToPelForm(TExportNaklToPel &Model, QWidget *parent)
    : TExportNaklToPelForm(nullptr, &Model, false, parent)
{
}

// The other constructors end here, passing either Owned or Model and null for the other. FOwned is
// declared before FModel and so is initialised first, which lets FModel take its pointer after the
// move.
TExportNaklToPelForm::TExportNaklToPelForm(std::unique_ptr<TExportNaklToPel> Owned, TExportNaklToPel *Model, bool OneC,
                                           QWidget *parent)
    : QDialog(parent), FOwned(std::move(Owned)), FModel(Model ? Model : FOwned.get())
{
    // Pull writes to the controls, so they must exist first.
    build(OneC);
    Pull();
}

// The child widgets are deleted later, by the QWidget base destructor, so Push can still read
// them; an owned model is destroyed after this body.
TExportNaklToPelForm::~TExportNaklToPelForm()
{
    // The model writes the settings the user left when it is destroyed.
    Push();
}

// Creates the controls row by row, with row as the running grid line. The order matters where a
// signal handler calls Push, since Push reads nearly the whole window.
void TExportNaklToPelForm::build(bool oneC)
{
    setObjectName(QString::fromLatin1(metaObject()->className()));
    setWindowTitle(QStringLiteral("Параметры экспорта файла накладной"));
    auto *grid = new QGridLayout;
    int row = 0;
    auto *group = new QButtonGroup(this);
    CheckInDIR = new QRadioButton(oneC ? QStringLiteral("Каталог для файла экспорта :") : QStringLiteral("Каталог экспорта :"), this);
    CheckInDIR->setObjectName(QStringLiteral("CheckInDIR"));
    EditDir = new QLineEdit(this);
    EditDir->setObjectName(QStringLiteral("EditDir"));
    grid->addWidget(CheckInDIR, row, 0);
    grid->addWidget(EditDir, row++, 1, 1, 2);
    CHECKInMail = new QRadioButton(QStringLiteral("Письмо (встроенная доставка)"), this);
    CHECKInMail->setObjectName(QStringLiteral("CHECKInMail"));
    BtnMailParams = new QToolButton(this);
    BtnMailParams->setObjectName(QStringLiteral("BtnMailParams"));
    BtnMailParams->setText(QStringLiteral("..."));
    BtnMailParams->setToolTip(QStringLiteral("Параметры электронной почты"));
    grid->addWidget(CHECKInMail, row, 0);
    grid->addWidget(BtnMailParams, row++, 1, Qt::AlignLeft);
    CheckInMailProcessor = new QRadioButton(QStringLiteral("Почта в MailProcessor"), this);
    CheckInMailProcessor->setObjectName(QStringLiteral("CheckInMailProcessor"));
    grid->addWidget(CheckInMailProcessor, row++, 0);
    for (QRadioButton *b : {CheckInDIR, CHECKInMail, CheckInMailProcessor}) {
        group->addButton(b);
        // clicked comes from the user and not from setChecked, so Pull does not set this off. Push
        // goes first because CheckEdits asks the model, which must already know the new channel.
        connect(b, &QRadioButton::clicked, this, [this] {
            Push();
            CheckEdits();
        });
    }
    // Adds a captioned line and advances row; label is a reference to the member pointer, so the
    // member is set here and CheckEdits can grey the caption together with its field.
    auto field = [&](QLabel *&label, const QString &caption, QWidget *w, const char *name) {
        label = new QLabel(caption, this);
        w->setObjectName(QString::fromLatin1(name));
        grid->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(w, row++, 1, 1, 2);
    };
    EditAddress = new QLineEdit(this);
    field(LabelAddress, QStringLiteral("Адрес:"), EditAddress, "EditAddress");
    EditTheme = new QLineEdit(this);
    field(LabelTheme, QStringLiteral("Тема:"), EditTheme, "EditTheme");
    EditBody = new QPlainTextEdit(this);
    EditBody->setMaximumHeight(90);
    field(LabelBody, QStringLiteral("Текст:"), EditBody, "EditBody");
    EditFileType = new QComboBox(this);
    EditFileType->addItems(TExportNaklToPel::FileTypeNames());
    field(LabelFileType, QStringLiteral("Тип файлов:"), EditFileType, "EditFileType");
    // Connected after addItems on purpose: filling an empty combo box moves its index from -1 to
    // 0, and the handler's Push would then read EditLD and the check boxes, which are still null
    // at this point.
    connect(EditFileType, &QComboBox::currentIndexChanged, this, [this] {
        Push();
        CheckEdits();
    });
    EditLD = new QComboBox(this);
    EditLD->addItems(TExportNaklToPel::LanguageNames());
    field(LabelLD, QStringLiteral("Язык:"), EditLD, "EditLD");
    CheckUseZip = new QCheckBox(QStringLiteral("Использовать упаковку zip"), this);
    CheckUseZip->setObjectName(QStringLiteral("CheckUseZip"));
    grid->addWidget(CheckUseZip, row++, 1, 1, 2);
    if (oneC) {
        CheckUseNumberAsFilename = new QCheckBox(QStringLiteral("Использовать номер документа в качестве имени файла"), this);
        CheckUseNumberAsFilename->setObjectName(QStringLiteral("CheckUseNumberAsFilename"));
        grid->addWidget(CheckUseNumberAsFilename, row++, 1, 1, 2);
        // Hidden but still created, because Pull and Push use the list in both windows; the
        // model's FileType passes through it unchanged.
        LabelFileType->hide();
        EditFileType->hide();
    }
    CheckAddHeader = new QCheckBox(QStringLiteral("Включить файл заголовка в пакет"), this);
    CheckAddHeader->setObjectName(QStringLiteral("CheckAddHeader"));
    grid->addWidget(CheckAddHeader, row++, 1, 1, 2);

    connect(BtnMailParams, &QToolButton::clicked, this, [] { EditMailParams(GetAppIniFile(), cmpAll); });
    // No hook is passed, so OK merely accepts; the export is left to the caller through DoExport.
    FinishExchangeDialog(this, grid, QStringLiteral("OK"));
    // Comes after the layout is installed, so that the size hint covers the controls and buttons.
    resize(520, sizeHint().height());
}

void TExportNaklToPelForm::Pull()
{
    const TExportNaklToPel &m = *FModel;
    // Without the blockers, setting the file type would run Push halfway through. With m.LD at 1
    // and the language list still at 0, that Push would store 0 in m.LD before the line for EditLD
    // reads it, and the language would be lost.
    const QSignalBlocker b1(EditFileType), b2(EditLD);
    CheckInDIR->setChecked(m.OutputVariant == eoDir);
    CHECKInMail->setChecked(m.OutputVariant == eoMail);
    CheckInMailProcessor->setChecked(m.OutputVariant == eoMailProcessor);
    if (m.OutputVariant != eoDir && m.OutputVariant != eoMail && m.OutputVariant != eoMailProcessor)
        for (QRadioButton *b : {CheckInDIR, CHECKInMail, CheckInMailProcessor}) {
            b->setAutoExclusive(false);
            b->setChecked(false);
            b->setAutoExclusive(true);
        }
    EditDir->setText(m.Dir);
    EditAddress->setText(m.Address);
    EditTheme->setText(m.Theme);
    // setText leaves the cursor at the end; moving it to 0 shows the start of a long subject.
    EditTheme->setCursorPosition(0);
    EditBody->setPlainText(m.Body);
    EditFileType->setCurrentIndex(m.FileType);
    EditLD->setCurrentIndex(m.LD);
    CheckUseZip->setChecked(m.UseZip);
    CheckAddHeader->setChecked(m.AddHeader);
    // Null except in the 1C window.
    if (CheckUseNumberAsFilename)
        CheckUseNumberAsFilename->setChecked(m.UseNumberAsFilename);
    // Needed here because the blocked signals and setChecked do not trigger it.
    CheckEdits();
}

void TExportNaklToPelForm::Push()
{
    TExportNaklToPel &m = *FModel;
    // With none of the three buttons checked, the channel becomes eoNone.
    m.OutputVariant = CheckInDIR->isChecked() ? eoDir : CHECKInMail->isChecked() ? eoMail
                      : CheckInMailProcessor->isChecked()                        ? eoMailProcessor
                                                                                 : eoNone;
    m.Dir = EditDir->text();
    m.Address = EditAddress->text();
    m.Theme = EditTheme->text();
    // The editor returns "a\nb" while the model keeps "a\r\nb". setPlainText reads the pair as one
    // line break, so repeated Pull and Push do not add blank lines.
    m.Body = EditBody->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    m.FileType = EditFileType->currentIndex();
    m.LD = EditLD->currentIndex();
    m.UseZip = CheckUseZip->isChecked();
    m.AddHeader = CheckAddHeader->isChecked();
    if (CheckUseNumberAsFilename)
        m.UseNumberAsFilename = CheckUseNumberAsFilename->isChecked();
}

// Reflects the model, not the controls, so a change in the window must be pushed before this is
// called.
void TExportNaklToPelForm::CheckEdits()
{
    const TExportNaklEdits e = FModel->CheckEdits();
    EditDir->setEnabled(e.Dir);
    for (QWidget *w : std::initializer_list<QWidget *>{EditAddress, EditTheme, EditBody, LabelAddress, LabelTheme, LabelBody})
        w->setEnabled(e.Mail);
    EditLD->setEnabled(e.Language);
    LabelLD->setEnabled(e.Language);
}

void TExportNaklToPelForm::SetCurrentInvoice(bool IsInputDoc, qint64 ID)
{
    // Saves what the user has typed; otherwise the Pull below would overwrite it with the model's
    // older values.
    Push();
    FModel->SetCurrentInvoice(IsInputDoc, ID);
    Pull();
}

QString TExportNaklToPelForm::MakeFiles()
{
    Push();
    return FModel->MakeFiles();
}

void TExportNaklToPelForm::SendMail(const QString &pattachfile)
{
    Push();
    FModel->SendMail(pattachfile);
}

// If the model throws, Pull and close are skipped, so the window stays as it was with the user's
// input.
void TExportNaklToPelForm::DoExport()
{
    Push();
    FModel->DoExport();
    Pull();
    close();
}
