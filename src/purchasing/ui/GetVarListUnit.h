#pragma once
// The variant chooser "Выбор варианта:": the sorted names of every stored table-import variant
// (database store " -(база)", common folder " -(общ)", the user's own without suffix). An error
// while listing shows as an error alert and the dialog opens with what was listed.
#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

class TGetVarListForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGetVarListForm(QWidget *parent = nullptr);

    // Selects the entry equal to Name (nothing when it is not listed).
    void SelectVariant(const QString &Name);
    // The selected name, empty when none.
    QString SelectedVariant() const;

    QLabel *Label1 = nullptr;
    QListWidget *ListVars = nullptr;
    QPushButton *BtnOk = nullptr, *BtnCancel = nullptr;
};

// The header dialog's ".ini" choice: preselects Current when it names a listed variant without
// a file extension; on OK the chosen name (empty when none is selected); Cancel gives Current.
QString ChooseImportVariant(QWidget *parent, const QString &Current);
