#include "PrintingFixture.h"

#include "FakeDBFiles.h"
#include "StringList.h"

void printing_Manager::useStore()
{
    auto s = std::make_shared<FakeDBFiles>();
    store = s;
    RegisterService<IDBFilesInterface>(store);
}

void printing_Manager::storeFile(const QString &name, const QByteArray &data)
{
    ASSERT_TRUE(store);
    StringList lines;
    lines.SetText(QString::fromUtf8(data));
    store->DBFileFromStrings(name, lines, ptNone, 0);
}
