/*
 * Asks which source the bad series are to be loaded from and remembers the answer. The constructor
 * restores the stored choice, Selected() turns the checked button into a number, and the
 * destructor stores that number. The numbering is the position in a button list that both the
 * constructor and Selected() build, so the two lists must keep the same order.
 */
#include "ImportBadSeriesTypesUnit.h"

#include "BadSeriesWidgets.h"
#include "AppIniFile.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QRadioButton>
#include <QVBoxLayout>

TImportBadSeriesTypesForm::TImportBadSeriesTypesForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportBadSeriesTypesForm"));
    setWindowTitle(QStringLiteral("Выбор типа загрузки реестра"));
    auto *l = new QVBoxLayout(this);
    auto radio = [this, l](const char *name, const QString &text) { return AddNamedRadio(this, l, name, text); };
    CheckOther = radio("CheckOther", OutsideFileImportCaption());
    CheckFromFarmNet = radio("CheckFromFarmNet", FarmnetImportCaption());
    CheckFromMedZakaz = radio("CheckFromMedZakaz", MedZakazImportCaption());
    CheckFromRoszdravnadzor = radio("CheckFromRoszdravnadzor",
                                    QStringLiteral("Импорт с сайта www.roszdravnadzor.gov.ru. Подразумевается "
                                                   "самостоятельная синхронизация справочников."));
    l->addWidget(MakeDialogButtons(this, QStringLiteral("Принять"), QStringLiteral("Отмена")));
    const int stored = GetAppIniFile()->ReadInteger(QStringLiteral("TImportBadSeriesTypesForm"), QStringLiteral("STDTYPE1"), 0);
    const QList<QRadioButton *> all{CheckOther, CheckFromFarmNet, CheckFromMedZakaz, CheckFromRoszdravnadzor};
    // Checks the stored number before using it as an index: with four buttons 0 to 3 are valid,
    // while -1 or a disabled button leaves the choice as it is.
    if (stored >= 0 && stored < all.size() && all[stored]->isEnabled())
        all[stored]->setChecked(true);
}

TImportBadSeriesTypesForm::~TImportBadSeriesTypesForm()
{
    // Saving in the destructor means that the choice is kept after a cancelled dialog too.
    GetAppIniFile()->WriteInteger(QStringLiteral("TImportBadSeriesTypesForm"), QStringLiteral("STDTYPE1"), Selected());
}

int TImportBadSeriesTypesForm::Selected() const
{
    // The position is the stored value, for example CheckFromMedZakaz gives 2; reordering would
    // change the meaning of settings already saved.
    const QList<QRadioButton *> all{CheckOther, CheckFromFarmNet, CheckFromMedZakaz, CheckFromRoszdravnadzor};
    for (int i = 0; i < all.size(); ++i)
        if (all[i]->isChecked())
            return i;
    return -1;
}
