/*
 * Builds a dialog for choosing a font's family, size, colour and four style flags. FFont and
 * FColor hold the last stored choice, while the controls hold what the user is editing:
 * SetSelectedFont copies the fields into the controls and GetSelectedFont copies the controls
 * back. The platform's font dialog works on FFont alone, so runStandardDialog collects the
 * controls before it opens and refills them after it is accepted.
 */
#include "zvFontDialogForm.h"

#include "ColorBox.h"
#include "DialogParts.h"

#include <QCheckBox>
#include <QFontComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TzvFontDialogForm::TzvFontDialogForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("zvFontDialogForm"));
    setWindowTitle(QStringLiteral("Редактор шрифта:"));
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    FontNameBox = new QFontComboBox(this);
    FontNameBox->setObjectName(QStringLiteral("FontNameBox"));
    FontColorBox = new ColorBox(this);
    FontColorBox->setObjectName(QStringLiteral("FontColorBox"));
    FontSizeEdit = new QSpinBox(this);
    FontSizeEdit->setObjectName(QStringLiteral("FontSizeEdit"));
    FontSizeEdit->setRange(1, 1638);
    form->addRow(FontNameBox);
    form->addRow(FontColorBox);
    form->addRow(FontSizeEdit);
    lay->addLayout(form);
    auto *checks = new QGridLayout;
    auto check = [this](const QString &text, const char *name) {
        auto *c = new QCheckBox(text, this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    CheckBold = check(QStringLiteral("Жирный"), "CheckBold");
    CheckItalic = check(QStringLiteral("С наклоном"), "CheckItalic");
    CheckUnderline = check(QStringLiteral("Подчеркнутый"), "CheckUnderline");
    CheckStrikeOut = check(QStringLiteral("Зачеркнутый"), "CheckStrikeOut");
    checks->addWidget(CheckBold, 0, 0);
    checks->addWidget(CheckItalic, 0, 1);
    checks->addWidget(CheckUnderline, 1, 0);
    checks->addWidget(CheckStrikeOut, 1, 1);
    lay->addLayout(checks);
    // The buttons of this row are found by object name, so both pointers depend on the helper
    // naming them BtnOk and BtnCancel.
    auto *row = dialogparts::AddAcceptCancelRow(this);
    BtnOk = findChild<QPushButton *>(QStringLiteral("BtnOk"));
    BtnCancel = findChild<QPushButton *>(QStringLiteral("BtnCancel"));
    BtnStdDialog = new QPushButton(QStringLiteral("Стд. диалог"), this);
    BtnStdDialog->setObjectName(QStringLiteral("BtnStdDialog"));
    row->insertWidget(0, BtnStdDialog);
    lay->addLayout(row);
    connect(BtnStdDialog, &QPushButton::clicked, this, &TzvFontDialogForm::runStandardDialog);
    // Reads FFont and FColor into the controls, so it must come after all of them are created.
    SetSelectedFont(&FFont);
}

void TzvFontDialogForm::SetSelectedFont(const QFont *aFont, const TColor *aColor)
{
    if (aFont)
        FFont = *aFont;
    if (aColor)
        FColor = *aColor;
    FontNameBox->setCurrentFont(FFont);
    FontColorBox->SetSelected(FColor);
    // pointSize() is -1 for a font sized in pixels; such a font shows as 1, the least the box
    // accepts.
    FontSizeEdit->setValue(qMax(1, FFont.pointSize()));
    CheckBold->setChecked(FFont.bold());
    CheckItalic->setChecked(FFont.italic());
    CheckUnderline->setChecked(FFont.underline());
    CheckStrikeOut->setChecked(FFont.strikeOut());
}

// Overwrites only the edited attributes of FFont; others, such as letter spacing, pass through
// unchanged. The dialog's result is not consulted here.
void TzvFontDialogForm::GetSelectedFont(QFont *aFont, TColor *aColor)
{
    FFont.setFamily(FontNameBox->currentFont().family());
    FFont.setPointSize(FontSizeEdit->value());
    FFont.setBold(CheckBold->isChecked());
    FFont.setItalic(CheckItalic->isChecked());
    FFont.setUnderline(CheckUnderline->isChecked());
    FFont.setStrikeOut(CheckStrikeOut->isChecked());
    FColor = FontColorBox->Selected();
    if (aFont)
        *aFont = FFont;
    if (aColor)
        *aColor = FColor;
}

void TzvFontDialogForm::runStandardDialog()
{
    // Pending edits go into the fields first: the standard dialog starts from FFont, and the
    // refill below would otherwise bring back the old FColor.
    GetSelectedFont(nullptr);
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, FFont, this, windowTitle());
    if (ok) {
        FFont = f;
        SetSelectedFont(nullptr);
    }
}
