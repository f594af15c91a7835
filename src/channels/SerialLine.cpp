#include "SerialLine.h"

#include <QSerialPort>

bool SetSerialLine(QSerialPort &Port, qint32 BaudRate)
{
    return Port.setBaudRate(BaudRate) && Port.setDataBits(QSerialPort::Data8) && Port.setParity(QSerialPort::NoParity)
           && Port.setStopBits(QSerialPort::OneStop) && Port.setFlowControl(QSerialPort::NoFlowControl);
}
