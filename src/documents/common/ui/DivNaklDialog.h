#pragma once
// "Дробление накладной": the split dialog both invoice windows share. Its options are radio
// buttons on different panels, one checked at a time; the reason panel (the reason tree and
// "Каждое основание - в отдельную накладную") is shown only for the outgoing split. Local
// settings, section "TDivNaklDialog": CheckManyNakl (default on) and CheckSelectIndex (the
// checked option's mode), read at creation and written when the dialog goes, with the tree's
// checked reasons.
#include <QDialog>
#include <QList>
#include <QSet>
#include <functional>

#include "InvoiceSplit.h"

#include <vector>

class QCheckBox;
class QRadioButton;
class CheckTreeView;
class TTreeViewHelperDocReasons;

class TDivNaklDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TDivNaklDialog(QWidget *parent = nullptr);
    ~TDivNaklDialog() override;

    // False: "selected" checked, the reason panel hidden and the dialog shorter by it; True
    // shows the panel again.
    void SetEnabledCheckOsnov(bool Value);
    // The checked option's mode (0 CheckSelect ... 5 CheckOsnov).
    int Mode() const;
    // 1 to 4 check the option of that mode, any other value CheckSelect.
    void CheckMode(int mode);
    // Only these reasons can be checked in the tree.
    void LimitReasons(const QSet<qint64> &reasons);
    QList<qint64> CheckedReasons() const;
    bool ManyNakl() const;

    QRadioButton *CheckSelect = nullptr, *CheckKolDiv = nullptr, *CheckLiveNeed = nullptr, *CheckIsMarking = nullptr,
                 *CheckIsNarcoticorPrecursor = nullptr, *CheckOsnov = nullptr;
    QWidget *PanelOsnov = nullptr;
    CheckTreeView *ListDocReasons = nullptr;
    TTreeViewHelperDocReasons *Reasons = nullptr;
    QCheckBox *CheckManyNakl = nullptr;

private:
    QList<QRadioButton *> options() const;
    bool FOsnovShown = true;
};

// What the start of a split decided.
struct TDivNaklChoice
{
    int Mode = 0;
    QList<qint64> Reasons;
    bool ManyNakl = false;
};

// The start of the split for either window (FormClass "TInInvoiceForm" or "TOutInvoiceForm"):
// the refusals ("Накладная не открыта!", "Сначала накладную необходимо сохранить", "ID
// накладной = 0, необходимо сохранить накладную!"), the dialog (with the reason panel when
// RowReasons is given, limited to those reasons), the selection check ("Не выделено ни одной
// позиции в накладной") and DivNaklItemIndex. False when stopped. Ask replaces the modal run
// (tests); by default the dialog is shown.
bool AskDivNakl(QWidget *parent, const QString &FormClass, bool Opened, bool Changed, qint64 ID, int SelectedCount,
                const QSet<qint64> *RowReasons, TDivNaklChoice &Choice);
extern std::function<bool(TDivNaklDialog &)> DivNaklDialogRunner;

// The split of a window's open document as both windows run it (their DivNakl): the refusals
// ("Накладная не открыта!", "Сначала накладную необходимо сохранить", "Не найдена данная накладная
// в реестре накладных!" for an ID not above 0), the wait window "Идет разделение накладных" and
// the passes (DivNaklRun). Returns the new documents' IDs; Split tells whether it ran.
std::vector<qint64> DivNaklOfDocument(TDM *dm, fb::Database *db, const TSplitProfile &profile, bool Opened, bool Changed,
                                      TSplitRequest Request, bool &Split);
// Each new document in a new window of the class, placed next to the form.
void OpenSplitDocuments(QWidget *form, const QString &className, const std::vector<qint64> &ids);
