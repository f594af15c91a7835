// The multiprice window's settings: read into its controls, written back from them.
#include "MultiPriceUIUnit.h"
#include "ShortageList.h"
#include "AppIniFile.h"
#include "DMQueries.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "GridColumnHelpers.h"
#include "CheckBranchesUnit.h"
#include "CheckTreeView.h"
#include "TreeViewHelperRef.h"
#include "GetVal1Form.h"
#include "KnownForms.h"
#include "MultiPriceOrderTotalUnit.h"
#include "PricesHeadersForm.h"
#include "RepoManager.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvDBGridColumns.h"
#include "zvdbGridSaver.h"
#include "Pictures.h"
#include "zvShowHintUnit.h"
#include "ComboeditClassHelper.h"
#include "Formatting.h"
#include "ValidateEdit.h"
#include "p2RefElementOrgGroupsUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "zvIniComponents.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIntValidator>
#include <QFormLayout>
#include <QSpinBox>
#include <QSplitter>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QActionGroup>
#include <QToolBar>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <cmath>

namespace {

const QString kMultiPriceSettingsSection = QStringLiteral("TMultiPriceUIForm");

} // namespace

namespace {

// A sum bound as the settings keep it: two decimals and a point.
QString boundSum(double v) { return QString::number(v, 'f', 2); }

// An empty box means no bound, which differs from a bound of 0. The cast is unchecked, so only
// edits that really are ValidateEdit may be passed here.
std::optional<double> sumOf(const QLineEdit *e)
{
    if (e->text().trimmed().isEmpty())
        return std::nullopt;
    return static_cast<const ValidateEdit *>(e)->Value();
}

// Text that is not a whole number counts as no bound: " 15 " gives 15 and "0" gives 0, but an
// empty box and "12.5" give nothing.
std::optional<int> percentOf(const QLineEdit *e)
{
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

} // namespace

// Works in three steps whose order matters: the controls are filled, then their signals are
// connected, then the model gets its copy. Connected earlier, the mere loading would mark the
// settings as changed and could reopen the list. It should run once for a window, as a second run
// would connect the handlers again.
void TMultiPriceUIForm::ReadSettings()
{
    const auto ini = GetAppIniFile();
    // The stored number is forced into the two entries of the box: 7 becomes 1 and -3 becomes 0.
    CheckStyle->setCurrentIndex(std::clamp(ini->ReadInteger(kMultiPriceSettingsSection, QStringLiteral("checkstyle"), 1), 0, 1));
    EditDoLastPreqPrice->setChecked(ini->ReadBool(kMultiPriceSettingsSection, QStringLiteral("dolastpreq"), false));
    CheckGetREGDTInColumns->setChecked(ini->ReadBool(kMultiPriceSettingsSection, QStringLiteral("regdtincolumns"), false));
    CheckHideNames->setChecked(ini->ReadBool(kMultiPriceSettingsSection, QStringLiteral("checkhidenames"), true));
    CheckHideDiscountPriceIfEqual->setChecked(ini->ReadBool(kMultiPriceSettingsSection, QStringLiteral("checkhidediscountpriceifequal"), true));
    // The comparison supplier is kept as its ID's text.
    OneSubscrElement = BindComboEditToElement(EditOneSubscr, RefElementClass<tp2RefElementOrgs>());
    OneSubscrElement->SetID(ini->ReadString(kMultiPriceSettingsSection, QStringLiteral("OneSubscr"), QString()));
    EditOneSubscrMaxPercent->setValue(ini->ReadInteger(kMultiPriceSettingsSection, QStringLiteral("OneSubscrMaxPercent"), 0));
    CheckSubstrOneSubscrBadPercent->setChecked(ini->ReadBool(kMultiPriceSettingsSection, QStringLiteral("SubstrOneSubscrBadPercent"), false));
    CheckSubstrOneSubscrSelf->setChecked(ini->ReadBool(kMultiPriceSettingsSection, QStringLiteral("SubstrOneSubscrSelf"), false));
    EditPercentBase->setCurrentIndex(std::clamp(ini->ReadInteger(kMultiPriceSettingsSection, QStringLiteral("PercentBase"), 0), 0, 1));
    OrgGroupElement = BindComboEditToElement(EditOrgGroup, RefElementClass<tp2RefElementOrgGroups>());
    const qint64 group = ini->ReadInt64(kMultiPriceSettingsSection, QStringLiteral("orggroup"), 0);
    // A stored 0 means no group is chosen, and the element expects an empty ID for that, not the
    // text "0".
    OrgGroupElement->SetID(group == 0 ? QString() : QString::number(group));
    ReadComponents(*ini, {EditGroupPercentBase, CheckFilterGroupMinPrices, CheckFilterGroupNoPrices, CheckFilterGroupNoID_Goods,
                          EditFilterGroupByABS});
    // Each key has the name of its control, so renaming a control loses its stored value. A
    // missing key leaves the box untouched, which keeps "no bound" apart from a bound of 0.
    for (QLineEdit *e : {EditFilterGroupMinPercent, EditFilterGroupMaxPercent})
        if (ini->ValueExists(kMultiPriceSettingsSection, e->objectName()))
            e->setText(QString::number(ini->ReadInteger(kMultiPriceSettingsSection, e->objectName(), 0)));
    for (QLineEdit *e : {EditFilterGroupMinSummary, EditFilterGroupMaxSummary})
        if (ini->ValueExists(kMultiPriceSettingsSection, e->objectName())) {
            bool ok = false;
            // Accepts a comma as well as a point: both "12,5" and "12.5" are read as 12.5. Text
            // that is still not a number leaves the box as it was.
            const double v = ini->ReadString(kMultiPriceSettingsSection, e->objectName(), QString()).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            if (ok)
                e->setText(FormatFloat(QStringLiteral("0.00"), v));
        }

    // Changes from here on ask for a collection when a collecting page is left.
    const auto changed = [this] { FCheckedChanged = true; };
    // For the supplier and the organisation group a change counts only while the list is open,
    // whereas the plain controls below set the mark in any case.
    const auto changedWhileOpen = [this](QObject *) {
        if (FModel->MainDS.Active())
            FCheckedChanged = true;
    };
    OneSubscrElement->SetOnSetID(changedWhileOpen);
    OrgGroupElement->SetOnSetID(changedWhileOpen);
    connect(EditDoLastPreqPrice, &QCheckBox::toggled, this, changed);
    // This option acts at once by reopening the list and does not wait for the page to be left.
    connect(CheckGetREGDTInColumns, &QCheckBox::toggled, this, [this] { ReOpenMultiPrice(); });
    // The two hiding options affect only how cells are drawn, so a repaint is enough and no data
    // is collected again.
    connect(CheckHideNames, &QCheckBox::toggled, GridMain3->viewport(), qOverload<>(&QWidget::update));
    connect(CheckHideDiscountPriceIfEqual, &QCheckBox::toggled, GridMain3->viewport(), qOverload<>(&QWidget::update));
    connect(EditOneSubscrMaxPercent, &QSpinBox::valueChanged, this, changed);
    for (QComboBox *b : {EditPercentBase, EditGroupPercentBase})
        connect(b, &QComboBox::currentIndexChanged, this, changed);
    for (QCheckBox *b : {CheckSubstrOneSubscrBadPercent, CheckSubstrOneSubscrSelf, CheckFilterGroupMinPrices, CheckFilterGroupNoPrices,
                         CheckFilterGroupNoID_Goods, EditFilterGroupByABS})
        connect(b, &QCheckBox::toggled, this, changed);
    for (QLineEdit *e : {EditFilterGroupMinPercent, EditFilterGroupMaxPercent, static_cast<QLineEdit *>(EditFilterGroupMinSummary),
                         static_cast<QLineEdit *>(EditFilterGroupMaxSummary)})
        connect(e, &QLineEdit::textChanged, this, changed);
    // The signals were not connected while the controls were being filled, and they only set a
    // mark anyway, so the model's settings are copied here explicitly.
    SettingsFromControls();
}

// More than a plain save: it takes the order columns off the grid and does not put them back, so
// it belongs at the end of the window's work. The keys written here have to match those read at
// the start.
void TMultiPriceUIForm::WriteSettings()
{
    const auto ini = GetAppIniFile();
    // A tree whose helper was never made is skipped, and what was stored for it earlier remains.
    if (TreeOrgHelper) {
        TreeOrgHelper->SaveGrid();
        TreeOrgHelper->SaveCheckedList();
        TreeOrgHelper->SaveSorting();
    }
    if (TreeCodeGroupHelper) {
        TreeCodeGroupHelper->SaveGrid();
        TreeCodeGroupHelper->SaveCheckedList();
    }
    // Taken from the model and not from the box, so what is stored is the sorting last copied by
    // SettingsFromControls or set in the model since.
    ini->WriteInteger(kMultiPriceSettingsSection, QStringLiteral("DefaultSort"), FModel->Settings.DefaultSort);
    ini->WriteInteger(kMultiPriceSettingsSection, QStringLiteral("checkstyle"), CheckStyle->currentIndex());
    ini->WriteInteger(kMultiPriceSettingsSection, QStringLiteral("MaxPercent"), EditMaxPercent->value());
    ini->WriteBool(kMultiPriceSettingsSection, QStringLiteral("dolastpreq"), EditDoLastPreqPrice->isChecked());
    ini->WriteBool(kMultiPriceSettingsSection, QStringLiteral("regdtincolumns"), CheckGetREGDTInColumns->isChecked());
    ini->WriteInteger(kMultiPriceSettingsSection, QStringLiteral("stylechoicepreq"), StyleChoicePreq);
    ini->WriteBool(kMultiPriceSettingsSection, QStringLiteral("checkhidenames"), CheckHideNames->isChecked());
    ini->WriteBool(kMultiPriceSettingsSection, QStringLiteral("checkhidediscountpriceifequal"), CheckHideDiscountPriceIfEqual->isChecked());
    // Without the bound element there is no ID to write, and the stored supplier is kept instead
    // of being overwritten with nothing.
    if (OneSubscrElement)
        ini->WriteString(kMultiPriceSettingsSection, QStringLiteral("OneSubscr"), OneSubscrElement->ID());
    ini->WriteInteger(kMultiPriceSettingsSection, QStringLiteral("OneSubscrMaxPercent"), EditOneSubscrMaxPercent->value());
    ini->WriteBool(kMultiPriceSettingsSection, QStringLiteral("SubstrOneSubscrBadPercent"), CheckSubstrOneSubscrBadPercent->isChecked());
    ini->WriteBool(kMultiPriceSettingsSection, QStringLiteral("SubstrOneSubscrSelf"), CheckSubstrOneSubscrSelf->isChecked());
    ini->WriteInteger(kMultiPriceSettingsSection, QStringLiteral("PercentBase"), EditPercentBase->currentIndex());
    if (OrgGroupElement)
        ini->WriteInt64(kMultiPriceSettingsSection, QStringLiteral("orggroup"), OrgGroupElement->IDInt());
    Writecomponents(*ini, {EditGroupPercentBase, CheckFilterGroupMinPrices, CheckFilterGroupNoPrices, CheckFilterGroupNoID_Goods,
                           EditFilterGroupByABS});
    // An emptied box deletes its key. Writing 0 instead would come back at the next start as a
    // real bound of 0 percent.
    for (QLineEdit *e : {EditFilterGroupMinPercent, EditFilterGroupMaxPercent}) {
        if (const std::optional<int> v = percentOf(e))
            ini->WriteInteger(kMultiPriceSettingsSection, e->objectName(), *v);
        else
            ini->DeleteKey(kMultiPriceSettingsSection, e->objectName());
    }
    for (QLineEdit *e : {EditFilterGroupMinSummary, EditFilterGroupMaxSummary}) {
        // 1234.5 is stored as "1234.50", with a point whatever the regional settings. A bound of 0
        // is stored as "0.00" and so survives, while an empty box removes the key.
        if (const std::optional<double> v = sumOf(e))
            ini->WriteString(kMultiPriceSettingsSection, e->objectName(), boundSum(*v));
        else
            ini->DeleteKey(kMultiPriceSettingsSection, e->objectName());
    }
    // The branches are kept as one text in their present order: 3, 7 and 12 become "3,7,12".
    // Without branches an empty text is written, which replaces the former list.
    QStringList branches;
    for (qint64 b : FModel->BranchesList)
        branches << QString::number(b);
    ini->WriteString(kMultiPriceSettingsSection, QStringLiteral("brancheslist"), branches.join(QLatin1Char(',')));
    // The order columns leave the grid before its layout is stored.
    FPreqWidth = -1;
    RemoveOrderColumns();
    // The width was set to -1 just before, so a positive value here can only have come from the
    // removal of the columns. When no column gave its width, the stored one stays in place.
    if (FPreqWidth > 0)
        ini->WriteInteger(kMultiPriceSettingsSection, QStringLiteral("PREQWIDTH"), FPreqWidth);
    if (GridMain3->Saver()->Enabled())
        GridMain3->Saver()->OwnerFormDestroy();
    ini->WriteBool(kMultiPriceSettingsSection, QStringLiteral("downfirst1"), FModel->FilterOnServer);
    WriteColourSettings();
    // The second part's width is stored, so the splitter must have at least two parts for the
    // index to exist.
    if (SplitterRight && SplitterRight->sizes().size() > 1)
        ini->WriteInteger(kMultiPriceSettingsSection, QStringLiteral("SplitterRight1"), SplitterRight->sizes().at(1));
}

// Copies the controls into the model's settings, which lets the model work without knowing the
// widgets. Changing a control does not do this by itself: the handlers of ReadSettings mostly set
// a mark, so this method has to be called before the new values can count.
void TMultiPriceUIForm::SettingsFromControls()
{
    TMultiPriceSettings &s = FModel->Settings;
    s.DefaultSort = EditDefaultSort->currentIndex();
    s.MaxPercent = EditMaxPercent->value();
    s.CheckStyle = CheckStyle->currentIndex();
    s.CheckedHeaders = CheckedHeaders();
    // Cleared first so that groups unchecked since the last call do not linger; without the tree's
    // helper the selection stays empty.
    s.CodeGroups.Clear();
    if (TreeCodeGroupHelper)
        TreeCodeGroupHelper->GenCheckedArrays(&s.CodeGroups);
    s.DoLastPreqPrice = EditDoLastPreqPrice->isChecked();
    // 0 stands for no comparison supplier, also when the element has not been bound yet. The
    // organisation group below follows the same rule.
    s.OneSubscr = OneSubscrElement ? OneSubscrElement->IDInt() : 0;
    s.PercentBase = EditPercentBase->currentIndex();
    s.OneSubscrMaxPercent = EditOneSubscrMaxPercent->value();
    s.SubstrOneSubscrBadPercent = CheckSubstrOneSubscrBadPercent->isChecked();
    s.SubstrOneSubscrSelf = CheckSubstrOneSubscrSelf->isChecked();
    s.OrgGroup = OrgGroupElement ? OrgGroupElement->IDInt() : 0;
    s.GroupPercentBase = EditGroupPercentBase->currentIndex();
    s.FilterGroupMinPrices = CheckFilterGroupMinPrices->isChecked();
    s.FilterGroupNoPrices = CheckFilterGroupNoPrices->isChecked();
    s.FilterGroupNoID_Goods = CheckFilterGroupNoID_Goods->isChecked();
    // The four bounds stay optional in the model, so an empty box is passed on as no bound and not
    // as 0.
    s.FilterGroupMinPercent = percentOf(EditFilterGroupMinPercent);
    s.FilterGroupMaxPercent = percentOf(EditFilterGroupMaxPercent);
    s.FilterGroupMinSummary = sumOf(EditFilterGroupMinSummary);
    s.FilterGroupMaxSummary = sumOf(EditFilterGroupMaxSummary);
    s.FilterGroupByABS = EditFilterGroupByABS->isChecked();
}

