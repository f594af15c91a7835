#pragma once
// Pieces the ledger report windows share: the IDs kept in the local settings, the rights
// checks, the money labels, the synthetic-account filter pair and opening the account card.
#include "AccMovement.h"
#include "Currency.h"
#include "WinColors.h"

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;
class TzvComboEdit;

// An ID of the window's section in the local settings, written as a 64-bit number (an old
// 32-bit value reads the same); 0 for none.
qint64 ReadLedgerID(const QString &Section, const QString &Key);
void WriteLedgerID(const QString &Section, const QString &Key, qint64 ID);

// Whether the current user holds the key; LedgerCheck shows the user's warning when not.
bool LedgerAllowed(const QString &Key);
bool LedgerCheck(const QString &Key);

// A right-aligned amount label and its text.
QLabel *LedgerMoneyLabel(QWidget *Parent, const char *Name);
void SetLedgerMoney(QLabel *Label, Currency Value);

// The code of a synthetic account (empty for none).
QString AccountsGroupCode(qint64 ID);

// The synthetic-account picker and its code edit kept together: choosing an account writes its
// code (clears it when the choice is cleared); typing a code that differs from the chosen
// account's clears the choice without its notification.
void BindAccountsGroupFilter(TzvComboEdit *Group, QLineEdit *Code);

// Opens the account card (a new window) with the filters and runs it.
void OpenAccountCard(const TAccMovementInput &Input, QWidget *Owner);
