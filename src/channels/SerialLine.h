#pragma once
// The line of the program's serial devices (the barcode scanner, the cash desk's device port):
// the baud rate, 8 data bits, no parity, one stop bit, no flow control.
#include <QtGlobal>

class QSerialPort;

// Sets the line on the port: stored for the next open when it is closed, applied at once when
// it is open. False when the open port refuses a setting (the rest are then not tried).
bool SetSerialLine(QSerialPort &Port, qint32 BaudRate);
