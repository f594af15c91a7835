#pragma once
// The chooser of our marking head organisations: owned by its combo box, it fills the box
// once (under a wait cursor) with the organisations MDLPGetMainOrgs answers, each item
// carrying its 64-bit ID, and an empty first entry (ID 0) when asked.
#include <QObject>

class QComboBox;

class TMDLPOurOrgsEditHelper : public QObject
{
    Q_OBJECT
public:
    // AOwner must be a combo box: else the error alert and the exception
    // "Неверное создание TMDLPOurOrgsEditHelper: Owher должен быть класса TCombobox".
    TMDLPOurOrgsEditHelper(QObject *AOwner, bool pWithNulls);

    // 0 when nothing (or the empty entry) is chosen.
    qint64 ID() const;
    // Chooses the first item of that ID, or nothing.
    void SetID(qint64 Value);

    // The chooser owned by the combo box; without one, raises
    // "GetHelper: искомый объект типа TMDLPOurOrgsEditHelper не найден" when Required.
    static TMDLPOurOrgsEditHelper *GetHelper(QObject *Combo, bool Required);

private:
    QComboBox *FCombo;
};
