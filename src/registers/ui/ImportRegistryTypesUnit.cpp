/*
 * Asks how the price register is to be loaded and starts the chosen import. RunImportRegistryTypes
 * shows the dialog and, after acceptance, passes the selected number and script path to
 * RunLoadRegistryChoice. The constructor restores both values from the settings and the destructor
 * writes them back, so they survive a cancel as well. The order in all() defines the numbers used
 * for storing, restoring and dispatching.
 */
#include "ImportRegistryTypesUnit.h"

#include "AppIniFile.h"
#include "BadSeriesWidgets.h"
#include "RegistryImport.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const QString TypesSection = QStringLiteral("TImportRegistryTypesForm");
}

TImportRegistryTypesForm::TImportRegistryTypesForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportRegistryTypesForm"));
    setWindowTitle(QStringLiteral("Выбор типа загрузки реестра"));
    auto *l = new QVBoxLayout(this);
    auto radio = [this, l](const char *name, const QString &text) { return AddNamedRadio(this, l, name, text); };
    CheckScript = radio("CheckScript", QStringLiteral("Импорт с помощью скрипта:"));
    EditScript = MakeNamedEdit(this, "EditScript");
    l->addWidget(EditScript);
    CheckOther = radio("CheckOther", OutsideFileImportCaption());
    CheckFromFarmNet = radio("CheckFromFarmNet", FarmnetImportCaption());
    CheckFromMedZakaz = radio("CheckFromMedZakaz", MedZakazImportCaption());
    // The caption takes its host name from RegistrySiteBase(), so it follows a change of that
    // address.
    CheckFromSite = radio("CheckFromSite", QStringLiteral("Импорт с ") + QUrl(RegistrySiteBase()).host());
    l->addWidget(MakeDialogButtons(this, QStringLiteral("Принять"), QStringLiteral("Отмена")));
    CustomIniFile *ini = GetAppIniFile();
    const int stored = ini->ReadInteger(TypesSection, QStringLiteral("STDTYPE1"), 0);
    // Five buttons make 0 to 4 valid; a stored -1 leaves the buttons untouched.
    if (stored >= 0 && stored < all().size())
        all()[stored]->setChecked(true);
    EditScript->setText(ini->ReadString(TypesSection, QStringLiteral("scriptfilename"), QString()));
    // textEdited reports only typing by the user, not setText, so restoring the path above does
    // not override the restored choice.
    connect(EditScript, &QLineEdit::textEdited, this, [this](const QString &t) {
        // Clearing the path leaves the current choice alone.
        if (!t.isEmpty())
            CheckScript->setChecked(true);
    });
}

TImportRegistryTypesForm::~TImportRegistryTypesForm()
{
    CustomIniFile *ini = GetAppIniFile();
    ini->WriteInteger(TypesSection, QStringLiteral("STDTYPE1"), Selected());
    ini->WriteString(TypesSection, QStringLiteral("scriptfilename"), EditScript->text());
}

QList<QRadioButton *> TImportRegistryTypesForm::all() const
{
    // Append new buttons at the end: inserting one would shift the numbers already stored and
    // those passed to RunLoadRegistryChoice.
    return {CheckScript, CheckOther, CheckFromFarmNet, CheckFromMedZakaz, CheckFromSite};
}

int TImportRegistryTypesForm::Selected() const
{
    const QList<QRadioButton *> a = all();
    for (int i = 0; i < a.size(); ++i)
        if (a[i]->isChecked())
            return i;
    return -1;
}

bool RunImportRegistryTypes(QWidget *Owner)
{
    TImportRegistryTypesForm dlg(Owner);
    QApplication::processEvents();
    if (dlg.exec() != QDialog::Accepted)
        return false;
    QString path = dlg.EditScript->text();
    const bool done = RunLoadRegistryChoice(dlg.Selected(), path);
    // The dialog's destructor saves the text of this field on return, so the path as it stands
    // after the import is the one remembered.
    dlg.EditScript->setText(path);
    return done;
}
