#pragma once
// "Генерация прихода": whether to make (or, for an earlier one, reconcile) the incoming invoice
// of a transfer, and whether to save it and then close it ("Закрыть накладную после генерации
// и сохранения" is enabled only while "Автоматически сохранить накладную" is checked).
#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;

class TConfirmCheckPerebrosForm : public QDialog
{
    Q_OBJECT
public:
    explicit TConfirmCheckPerebrosForm(QWidget *parent = nullptr);
    // The close box follows the save box.
    void CheckEnabled();
    QLabel *LabCap = nullptr;
    QCheckBox *CheckSaveInvoice = nullptr, *CheckCloseInvoice = nullptr;
};

// The dialog with Save and Close; true on "Принять" with the boxes' states.
bool ConfirmCheckPerebros(bool IsNew, bool &Save, bool &Close);
// The modal run when set (tests), else exec().
extern std::function<bool(TConfirmCheckPerebrosForm &)> ConfirmCheckPerebrosRunner;
