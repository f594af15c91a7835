#pragma once
// The cash desk's side of the EGAIS retail cheque: the register's numbers for the cheque (its
// script's CASH_GetNumbers through the documents' register port), the register device that
// prints alcohol goods, and the QR slip of the last cheque through the QR script.
//
// GetCashSerialNumberAndSessionForEgais answers false, with the serial and session empty and
// the number 1, for an autonomous register, without a register script ("Не указан скрипт для
// работы с кассой"), without CASH_GetNumbers (its warning) and on a script error (an error
// alert "Ошибка исполнения скрипта работы с кассой"); each alert lasts 10 seconds.
// GetEgaisDeviceNumber: the device number of the lowest device group whose list holds one of the
// EGAIS goods-group codes (codes trimmed, lists split at ";" and ","), -1 when none.
#include "DateTime.h"

#include <QString>

class DataSet;
class TAppIniFile;

bool GetCashSerialNumberAndSessionForEgais(bool Autonomous, QString &CashSerialNumber, QString &CashSession,
                                           int &CashNumberDoc);
int GetEgaisDeviceNumber(TAppIniFile &Ini, const QString &EgaisFilterNN);

// What the QR script receives.
struct TEgaisSlip
{
    QString Sign, URL, ChequeData, CashSerialNumber, CashSession;
    DateTime Time = 0;
    int NumberDoc = 0;
    qint64 IDStorage = 0;
    DataSet *Rows = nullptr;
};
// Nothing for an autonomous register or without EgaisQRPrintScript; the script is loaded anew,
// given its variables and run; its errors raise.
void EgaisPrintBarcode(bool Autonomous, const TEgaisSlip &Slip);
