#pragma once
// "Добавить строку в путевой лист": the organisation of a blank stop ("Организация:",
// storages offered first by the filter "FilterIsStorage") and its text ("Содержимое
// (комментарий):"). "Принять" (Enter) without an organisation warns "Необходимо выбрать
// склад" and keeps the dialog; "Отмена" (Escape) closes it.
#include <QDialog>
#include <functional>

class QPlainTextEdit;
class QPushButton;
class TzvComboEdit;
class TzvRefElement;

class TWaybillInsBlankRowDialogForm : public QDialog
{
    Q_OBJECT
public:
    // IDOrg: the organisation preset (0: none); the text field has the focus when one is.
    explicit TWaybillInsBlankRowDialogForm(qint64 IDOrg, QWidget *parent = nullptr);

    qint64 IDOrg() const;
    void SetIDOrg(qint64 id);
    QString Text() const;

    TzvComboEdit *EditOrg = nullptr;
    QPlainTextEdit *EditContent = nullptr;
    QPushButton *BtnOk = nullptr, *BtnCancel = nullptr;

    static std::function<int(QDialog *)> &ExecDialog();

private:
    TzvRefElement *FOrg = nullptr;
};
