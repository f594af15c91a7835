/*
 * Lets the user edit a set of search parameters and returns them to the regulator reader.
 * InstallImportBSParamsDialog registers a callback, and each call of it builds a dialog, fills it
 * with SetParams, runs it and, after acceptance, reads it back with Params. The fields hold the
 * values only while the dialog lives; nothing is stored between calls here.
 */
#include "ImportBSParamsUnit.h"

#include "BadSeriesWidgets.h"
#include "DateEdit.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

TImportBSParamsForm::TImportBSParamsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportBSParamsForm"));
    setWindowTitle(QStringLiteral("Введите параметры поиска:"));
    auto *f = new QFormLayout(this);
    auto edit = [this](const char *name) { return MakeNamedEdit(this, name); };
    auto date = [this](const char *name) { return MakeEmptyDate(this, name); };
    // Creation order matches the row order below, and Qt's default Tab order follows creation.
    EditLetter = edit("EditLetter");
    EditDAteFrom = date("EditDAteFrom");
    EditDateTo = date("EditDateTo");
    EditName = edit("EditName");
    EditSeria = edit("EditSeria");
    EditProducer = edit("EditProducer");
    EditCountry = edit("EditCountry");
    f->addRow(QStringLiteral("Письмо:"), EditLetter);
    f->addRow(QStringLiteral("Период с:"), EditDAteFrom);
    f->addRow(QStringLiteral("по:"), EditDateTo);
    f->addRow(QStringLiteral("Наименование:"), EditName);
    f->addRow(QStringLiteral("Серия:"), EditSeria);
    f->addRow(QStringLiteral("Производитель:"), EditProducer);
    f->addRow(QStringLiteral("Страна:"), EditCountry);
    f->addRow(MakeDialogButtons(this, QStringLiteral("Принять"), QStringLiteral("Отмена")));
}

// Must cover the same fields as Params(), or an accepted dialog would lose a value that was passed
// in.
void TImportBSParamsForm::SetParams(const TRZNDParams &p)
{
    EditLetter->setText(p.Letter);
    EditDAteFrom->SetDate(p.DateFrom);
    EditDateTo->SetDate(p.DateTo);
    EditName->setText(p.Name);
    EditSeria->setText(p.Seria);
    EditProducer->setText(p.Producer);
    EditCountry->setText(p.Country);
}

TRZNDParams TImportBSParamsForm::Params() const
{
    // Starts from a fresh structure, so a field not read from a widget here keeps its default, not
    // the caller's value.
    TRZNDParams p;
    p.Letter = EditLetter->text();
    p.DateFrom = EditDAteFrom->Date();
    p.DateTo = EditDateTo->Date();
    p.Name = EditName->text();
    p.Seria = EditSeria->text();
    p.Producer = EditProducer->text();
    p.Country = EditCountry->text();
    return p;
}

void InstallImportBSParamsDialog()
{
    SetRZNDParamsDialog([](TRZNDParams &p) {
        TImportBSParamsForm f;
        f.SetParams(p);
        if (f.exec() != QDialog::Accepted)
            return false;
        // p is overwritten only after acceptance; on cancel the caller's parameters stay as they
        // were.
        p = f.Params();
        return true;
    });
}
