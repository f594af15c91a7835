#pragma once
// "Выбор из списка филиалов:": the branch the automatic ordering places its order for.
#include <QDialog>
#include <vector>

class QBoxLayout;
class QComboBox;

class TGetBranchForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGetBranchForm(QWidget *parent = nullptr);
    // One item per branch: "Не указано" for 0, else the organisation's name (empty when none);
    // the first item is selected.
    void AddBranches(const std::vector<qint64> &branches);
    QComboBox *EditBranch = nullptr;
};

// The chosen position among the branches, -1 for "Отмена".
int ChooseAutoPreqBranch(const std::vector<qint64> &branches, QWidget *parent);

// The OK and Cancel buttons of the shortage dialogs ("BtnOk" with okCaption, "BtnCancel"
// "Отмена"), added under the layout's contents.
void AddOkCancelButtons(QDialog *dialog, QBoxLayout *layout, const QString &okCaption);
