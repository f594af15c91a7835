#pragma once
// "Заявки на товар:": the goods name, the quantity asked for and the storage (a field bound to
// the organisations book, storages only). The manual shortage entry shows it again after every
// OK and writes one shortage row per OK.
#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QSpinBox;
class TzvComboEdit;
struct TEditGetNNKolRequest;

class TEditGetNNKolForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditGetNNKolForm(QWidget *parent = nullptr);

    QLabel *LabTovarName = nullptr;
    QSpinBox *EditKol = nullptr;
    TzvComboEdit *EditStorage = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;

    // The request's values into the controls, and the user's entry back.
    void Load(const TEditGetNNKolRequest &request);
    void Store(TEditGetNNKolRequest &request) const;
    qint64 StorageID() const;
};

// Installs the dialog as the manual shortage entry's request dialog; exec runs it (tests answer).
void RegisterEditGetNNKolDialog(std::function<int(TEditGetNNKolForm &)> exec = {});
