/*
 * Writes a step marker, closing the file before the pause so that a watching process can read it;
 * the file name is read once per process.
 */
#include "LoginSteps.h"

#include <QFile>
#include <QThread>

void NoteLoginStep(const char *Step)
{
    static const QString file = qEnvironmentVariable("VEX_TEST_LOGIN_STEPS");
    if (file.isEmpty())
        return;
    QFile f(file);
    if (f.open(QIODevice::Append)) {
        f.write(QByteArray(Step) + '\n');
        f.close();
    }
    const int hold = qEnvironmentVariableIntValue("VEX_TEST_LOGIN_HOLD_MS");
    if (hold > 0)
        QThread::msleep(ulong(hold));
}
