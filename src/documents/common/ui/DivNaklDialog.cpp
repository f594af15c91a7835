/*
 * Asks how an invoice should be split, runs the split and opens the resulting documents.
 * AskDivNakl checks the document's state, prepares the dialog and fills the choice;
 * DivNaklOfDocument checks the state again and hands the request to DivNaklRun; OpenSplitDocuments
 * shows a window for the IDs it is given. A mode is the position of its radio button in options(),
 * and that number is shared by the dialog, the settings and the choice. The dialog saves its own
 * state under its own section, while AskDivNakl remembers the mode separately for each form class.
 */
#include "DivNaklDialog.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "DocFormTools.h"
#include "InterfaceIDUnit.h"
#include "InvoiceGridCommands.h"
#include "KnownForms.h"
#include "zvWaitUnit1.h"
#include "TreeViewHelperRef.h"
#include "zvShowHintUnit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

// When set, it is called with the prepared dialog in place of exec(), and its result decides
// whether the choice is accepted.
std::function<bool(TDivNaklDialog &)> DivNaklDialogRunner;

namespace divnakl {

const char kSection[] = "TDivNaklDialog";

} // namespace divnakl

TDivNaklDialog::TDivNaklDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DivNaklDialog"));
    setWindowTitle(QStringLiteral("Дробление накладной"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QButtonGroup(this);
    // All buttons join one group, so checking one clears the others and Mode has a single answer.
    auto option = [&](QRadioButton *&b, const char *name, const char *caption, QWidget *owner, QLayout *into) {
        b = new QRadioButton(QString::fromUtf8(caption), owner);
        b->setObjectName(QLatin1String(name));
        group->addButton(b);
        into->addWidget(b);
    };
    auto *top = new QWidget(this);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    option(CheckSelect, "CheckSelect", "Выбрать в отдельную накладную выделенный товар", top, topLayout);
    option(CheckKolDiv, "CheckKolDiv", "Выбрать в отдельную накладную товар из колонки \"отобрать на разделение\"", top,
           topLayout);
    option(CheckLiveNeed, "CheckLiveNeed", "Выбрать в отдельную накладную жизненно-важные препараты", top, topLayout);
    option(CheckIsMarking, "CheckIsMarking", "Выбрать в отдельную накладную маркируемые товары", top, topLayout);
    option(CheckIsNarcoticorPrecursor, "CheckIsNarcoticorPrecursor",
           "Выбрать в отдельную накладную наркотические, психотропные и прекурсоры", top, topLayout);
    option(CheckOsnov, "CheckOsnov", "Выбрать по основаниям прихода", top, topLayout);
    layout->addWidget(top);
    PanelOsnov = new QWidget(this);
    PanelOsnov->setObjectName(QStringLiteral("PanelOsnov"));
    auto *panel = new QVBoxLayout(PanelOsnov);
    panel->setContentsMargins(0, 0, 0, 0);
    ListDocReasons = new CheckTreeView(PanelOsnov);
    ListDocReasons->setObjectName(QStringLiteral("ListDocReasons"));
    ListDocReasons->setToolTip(QStringLiteral("Список оснований"));
    ListDocReasons->setMinimumHeight(180);
    panel->addWidget(ListDocReasons);
    CheckManyNakl = new QCheckBox(QStringLiteral("Каждое основание - в отдельную накладную"), PanelOsnov);
    CheckManyNakl->setObjectName(QStringLiteral("CheckManyNakl"));
    panel->addWidget(CheckManyNakl);
    layout->addWidget(PanelOsnov);
    layout->addWidget(docform::AddAcceptButtons(this, QStringLiteral("Отмена")));

    Reasons = new TTreeViewHelperDocReasons(ListDocReasons, true, true);
    Reasons->UseNull = true;
    Reasons->GenerateList();
    // Restoring the checks needs the items that GenerateList has just created, so the order of
    // these calls matters.
    Reasons->RestoreCheckedList();
    TAppIniFile *ini = GetAppIniFile();
    CheckManyNakl->setChecked(ini->ReadBool(QLatin1String(divnakl::kSection), QStringLiteral("CheckManyNakl"), true));
    const int index = ini->ReadInteger(QLatin1String(divnakl::kSection), QStringLiteral("CheckSelectIndex"), 0);
    const auto all = options();
    // A stored index outside the list, such as 9 or -1, falls back to the first option.
    all.value(index, CheckSelect)->setChecked(true);
}

// Runs after a cancel too, so the state of the controls is saved whatever the answer. The child
// widgets can still be read here, because QWidget deletes them only after this body.
TDivNaklDialog::~TDivNaklDialog()
{
    TAppIniFile *ini = GetAppIniFile();
    ini->WriteBool(QLatin1String(divnakl::kSection), QStringLiteral("CheckManyNakl"), CheckManyNakl->isChecked());
    ini->WriteInteger(QLatin1String(divnakl::kSection), QStringLiteral("CheckSelectIndex"), Mode());
    Reasons->SaveCheckedList();
}

// The order is a stored format: the positions 0 to 5 are written to the settings and returned as
// the mode, so moving an entry changes what saved values mean.
QList<QRadioButton *> TDivNaklDialog::options() const
{
    return {CheckSelect, CheckKolDiv, CheckLiveNeed, CheckIsMarking, CheckIsNarcoticorPrecursor, CheckOsnov};
}

void TDivNaklDialog::SetEnabledCheckOsnov(bool Value)
{
    // A repeated call must stop here, or the height would be reduced or extended a second time.
    if (Value == FOsnovShown)
        return;
    FOsnovShown = Value;
    const int h = PanelOsnov->sizeHint().height();
    if (!Value) {
        // The choice moves to the first option before CheckOsnov is hidden, so a hidden mode can't
        // remain selected.
        CheckSelect->setChecked(true);
        CheckOsnov->setEnabled(false);
        CheckOsnov->setVisible(false);
        PanelOsnov->setEnabled(false);
        PanelOsnov->setVisible(false);
        // Takes off the panel's height but not below the layout's minimum: 500 high with a panel
        // of 220 and a minimum of 250 gives max(250, 280) = 280. The window is then centred
        // vertically again.
        resize(width(), std::max(minimumSizeHint().height(), height() - h));
        if (QScreen *s = QGuiApplication::primaryScreen())
            move(x(), (s->availableGeometry().height() - height()) / 2);
    } else {
        CheckOsnov->setEnabled(true);
        CheckOsnov->setVisible(true);
        PanelOsnov->setEnabled(true);
        PanelOsnov->setVisible(true);
        resize(width(), height() + h);
    }
}

int TDivNaklDialog::Mode() const
{
    const auto all = options();
    for (int i = 0; i < all.size(); ++i)
        if (all[i]->isChecked())
            return i;
    return 0;
}

// Accepts 1 to 4 only; 0, 5 and any stray number select the first option, so a remembered mode 5
// is not restored through here. The range test also protects the index.
void TDivNaklDialog::CheckMode(int mode)
{
    const auto all = options();
    (mode >= 1 && mode <= 4 ? all[mode] : CheckSelect)->setChecked(true);
}

// Disables everything first, so only the reasons passed in can be enabled; an empty set leaves the
// whole list disabled.
void TDivNaklDialog::LimitReasons(const QSet<qint64> &reasons)
{
    Reasons->SetEnabledAll(false);
    for (qint64 id : reasons)
        Reasons->SetEnabled(id, true);
}

QList<qint64> TDivNaklDialog::CheckedReasons() const
{
    QList<qint64> out;
    for (qint64 id : Reasons->GetCheckedIDsArr(nullptr, true))
        out << id;
    return out;
}

bool TDivNaklDialog::ManyNakl() const { return CheckManyNakl->isChecked(); }

// Choice is written only on the way to true; after any refusal or a cancel the caller's value is
// unchanged.
bool AskDivNakl(QWidget *parent, const QString &FormClass, bool Opened, bool Changed, qint64 ID, int SelectedCount,
                const QSet<qint64> *RowReasons, TDivNaklChoice &Choice)
{
    if (!Opened) {
        CreateHintW(QStringLiteral("Накладная не открыта!"));
        return false;
    }
    if (Changed) {
        CreateHintW(QStringLiteral("Сначала накладную необходимо сохранить"));
        return false;
    }
    if (ID == 0) {
        CreateHintE(QStringLiteral("ID накладной = 0, необходимо сохранить накладную!"));
        return false;
    }
    TDivNaklDialog dialog(parent);
    // A null pointer removes the split by reasons altogether, while an empty set keeps the option
    // visible with its reasons disabled.
    if (RowReasons)
        dialog.LimitReasons(*RowReasons);
    else
        dialog.SetEnabledCheckOsnov(false);
    TAppIniFile *ini = GetAppIniFile();
    // Comes after the constructor's restore and replaces it, so the mode last accepted for this
    // form class wins over the dialog's own saved one.
    dialog.CheckMode(ini->ReadInteger(FormClass, QStringLiteral("DivNaklItemIndex"), 0));
    const bool ok = DivNaklDialogRunner ? DivNaklDialogRunner(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok)
        return false;
    if (dialog.CheckSelect->isChecked() && SelectedCount == 0) {
        CreateHintE(QStringLiteral("Не выделено ни одной позиции в накладной"));
        return false;
    }
    Choice.Mode = dialog.Mode();
    // The reasons are passed on only in mode 5; ticks left in the tree under another mode are
    // dropped.
    Choice.Reasons = dialog.CheckOsnov->isChecked() ? dialog.CheckedReasons() : QList<qint64>();
    Choice.ManyNakl = dialog.ManyNakl();
    ini->WriteInteger(FormClass, QStringLiteral("DivNaklItemIndex"), Choice.Mode);
    return true;
}

// Split separates the two meanings of an empty result: false when a check refused the call, true
// when the split was started.
std::vector<qint64> DivNaklOfDocument(TDM *dm, fb::Database *db, const TSplitProfile &profile, bool Opened, bool Changed,
                                      TSplitRequest Request, bool &Split)
{
    Split = false;
    if (!Opened) {
        CreateHintW(QStringLiteral("Накладная не открыта!"));
        return {};
    }
    if (Changed) {
        CreateHintW(QStringLiteral("Сначала накладную необходимо сохранить"));
        return {};
    }
    if (Request.DocID <= 0) {
        CreateHintE(QStringLiteral("Не найдена данная накладная в реестре накладных!"));
        return {};
    }
    Split = true;
    // Lives until the function returns, so it covers the whole run.
    TMyWait wait(QStringLiteral("Идет разделение накладных"));
    return DivNaklRun(dm, profile, Request, db);
}

void OpenSplitDocuments(QWidget *form, const QString &className, const std::vector<qint64> &ids)
{
    for (qint64 id : ids) {
        QWidget *w = CreateKnownForm(className);
        // An ID whose window could not be created is skipped and the rest still open. The others
        // get their position and document before they are shown.
        if (!w)
            continue;
        TInvoiceGridCommands::IncPos(w, form->x(), form->y());
        if (auto *i = dynamic_cast<IInterfaceID *>(w))
            i->SetID(id);
        w->show();
    }
}
