// Prints the data folder of the copy of this program that runs it.
#include "AppDataFolderUnit.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::fputs(GetAppLocalDataFolder().toUtf8().constData(), stdout);
    return 0;
}
