#pragma once
// The edit dialogs of standard routes: a route ("Стандартный маршрут": "Наименование:",
// "Комментарий:"), a point and a sub-route (both "Состав стандартного маршрута"). "Принять"
// saves at once through TStdWaybills; a refusal shows its warning and a database error its
// text, and the dialog stays open; "Отмена" writes nothing. SavedID is the written row.
#include <QDialog>

class QLineEdit;
class QPushButton;
class TzvComboEdit;
class TzvRefElement;

// The buttons and the accept rule every dialog of the three shares.
class TStdWaybillEditDialog : public QDialog
{
    Q_OBJECT
public:
    qint64 SavedID() const { return FSavedID; }
    QPushButton *BtnOk = nullptr, *BtnCancel = nullptr;

protected:
    TStdWaybillEditDialog(const QString &caption, QWidget *parent);
    // Adds the buttons under the fields; "Принять" calls save().
    void addButtons(class QVBoxLayout *layout);
    virtual qint64 save() = 0;

private:
    qint64 FSavedID = 0;
};

class TEditStdWaybillForm : public TStdWaybillEditDialog
{
    Q_OBJECT
public:
    explicit TEditStdWaybillForm(qint64 ID, QWidget *parent = nullptr);
    QLineEdit *EditName = nullptr, *EditComment = nullptr;

protected:
    qint64 save() override;

private:
    qint64 FID;
};

class TEditStdWaybillRowForm : public TStdWaybillEditDialog
{
    Q_OBJECT
public:
    TEditStdWaybillRowForm(qint64 ID, qint64 IDRoute, QWidget *parent = nullptr);
    qint64 IDOrg() const;
    void SetIDOrg(qint64 id);
    TzvComboEdit *EditOrg = nullptr;
    QLineEdit *EditComment = nullptr, *EditRowOrder = nullptr;

protected:
    qint64 save() override;

private:
    qint64 FID, FIDRoute;
    TzvRefElement *FOrg = nullptr;
};

class TEditStdWaybillSiblingForm : public TStdWaybillEditDialog
{
    Q_OBJECT
public:
    TEditStdWaybillSiblingForm(qint64 ID, qint64 IDRoute, QWidget *parent = nullptr);
    qint64 ID_Sibling() const { return FIDSibling; }
    void SetID_Sibling(qint64 id);
    TzvComboEdit *EditSibling = nullptr;
    QLineEdit *EditComment = nullptr;

protected:
    qint64 save() override;

private:
    qint64 FID, FIDRoute, FIDSibling = 0;
};
