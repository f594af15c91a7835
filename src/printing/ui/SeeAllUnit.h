#pragma once
// "Список редактируемых компонентов": every band and printable of the edited report, one line
// each ("name : description    (x:left,y:top)"); "Выбор" (or a double click) sets UserVibor to
// the object of the selected line and closes; with no line selected it does nothing.
#include <QDialog>

class QListWidget;
class QPushButton;
class TLayoutEditSession;
class TQRComponent;

class TSeeAllForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSeeAllForm(QWidget *parent = nullptr);

    TLayoutEditSession *ThEditor = nullptr;
    TQRComponent *UserVibor = nullptr;

    QListWidget *Spis;
    QPushButton *BitBtnOk, *BitBtn2;

    // The description the list shows for an object ("Текст - Итого", "Фигура"…).
    static QString Description(const TQRComponent *c);
    // Fills the list (done when the dialog is shown).
    void FillList();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void choose();
};
