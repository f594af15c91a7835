#pragma once
// The values of a payment dialog of either side and its save: the kinds list, loading a
// payment, the OK date limit, the three checks, the row and the bindings in one transaction.
#include "Currency.h"
#include "DateTime.h"

#include <QObject>
#include <QStringList>
#include <functional>

namespace fb {
class Transaction;
}

class TPaymentEditor : public QObject
{
public:
    explicit TPaymentEditor(bool IsPayIn, QObject *parent = nullptr);

    const bool IsPayIn;
    // The payment (0: a new one) and, for a preset payment, its document and document kind.
    qint64 ThisID = 0;
    qint64 ThisDoc = 0;
    int ThisTypeDOc = 0;

    // The dialog's values.
    int TypeDoc = 0; // index in Kinds
    qint64 IdOrg = 0;
    DateTime DateDoc = 0; // 0: empty
    Currency Summa;
    QString NumberDoc;
    qint64 IdStorage = 0;
    QString Comment;
    bool WithoutJoins = false;
    bool NotAuto = false; // incoming only: no automatic binding on this save
    bool OrgEnabled = true;
    bool OkEnabled = true;
    QStringList Kinds;

    // A kept binding window: saves its bindings for the payment in the transaction.
    std::function<void(qint64 id, fb::Transaction *tr)> SaveBindings;

    // The names of the payment kinds 0, 1, 2 … until an empty one (never past 99).
    void LoadKinds();
    // Presets for a new payment, or the row of payment ID (a missing row leaves the values).
    void Load(int TYPE_DOC, qint64 ID_ORG, qint64 ID, qint64 ID_DOC, Currency SUMMARY);
    // OK is allowed only for a date the editing limit allows (its warning is shown).
    bool CheckOk();
    // The first missing value's warning, empty when the values are complete.
    QString CheckValues() const;
    // Writes the row and binds it in one transaction; returns the payment's ID. A binding error
    // rolls everything back, is put into bindingError and gives 0; an error of the row
    // statement rolls back and is thrown.
    qint64 Save(QString &bindingError);
    // "+№": the next number of the side's payments for today.
    void AddNumber();
};
