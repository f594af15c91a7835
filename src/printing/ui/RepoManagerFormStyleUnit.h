#pragma once
// "Стиль окна просмотра" of the print manager dialog: "Стандартное окно" or "Внутри главного
// окна приложения".
#include <QDialog>

class QRadioButton;
class QVBoxLayout;

// The "OK"-like and "Отмена" buttons of a style dialog, closing it with 1 and 2.
void AddStyleDialogButtons(QDialog *d, QVBoxLayout *layout, const QString &ok);

class TRepoManagerFormStyleForm : public QDialog
{
    Q_OBJECT
public:
    explicit TRepoManagerFormStyleForm(QWidget *parent = nullptr);
    QRadioButton *RadioNormal, *RadioInside;
};
