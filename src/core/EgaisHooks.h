#pragma once
// What the cash desk and the invoice windows may ask of the alcohol register's exchange without
// knowing it: the exchange library installs the hooks at start-up; until then EgaisAvailable()
// answers false and each call fails with "Обмен с ЕГАИС не подключен", so the callers keep
// their refusals and hide their EGAIS items.
//   - SendEgaisCheque: a receipt's alcohol rows as a retail cheque to the transport module;
//     false with ResultText on failure; on success the cheque's URL, signature and texts.
#include "DateTime.h"

#include <QString>
#include <functional>

class DataSet;

struct TEgaisChequeRequest
{
    DataSet *Rows = nullptr;
    bool IsReturn = false;
    QString Kassa;        // the register's serial number
    DateTime Time = 0;
    int Number = 0;       // the register's document number
    QString Shift;        // the register's session
    qint64 UserID = 0;
    qint64 StorageID = 0;
};

struct TEgaisChequeAnswer
{
    QString SentXML, Url, Sign, ChequeXML, ResultText;
};

using TSendEgaisChequeHook = std::function<bool(const TEgaisChequeRequest &Request, TEgaisChequeAnswer &Answer)>;

// Installs the hook (empty: none) and returns the previous one.
TSendEgaisChequeHook SetSendEgaisChequeHook(TSendEgaisChequeHook hook);
bool EgaisAvailable();
bool SendEgaisCheque(const TEgaisChequeRequest &Request, TEgaisChequeAnswer &Answer);
