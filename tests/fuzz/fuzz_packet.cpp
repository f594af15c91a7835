// Data packets (binary and XML, found by content). A packet that loads is saved and loaded
// again in both formats: the binary copy must give the same binary packet, the XML copy the
// same XML packet (XML has no place for a size or precision on a type that does not use one,
// such as a size on a float field, so its binary save may differ in those alone).
#include "FuzzSupport.h"
#include "MemDataSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    fuzz::ForgetUi();
    MemDataSet ds;
    if (!fuzz::OnlyOwnExceptions([&] { ds.LoadFromBytes(fuzz::Bytes(data, size)); }))
        return 0;
    // A save may refuse with the program's error (a field name XML cannot hold): that copy is
    // then not checked; a save that succeeds must load again.
    QByteArray binary, xml;
    fuzz::OnlyOwnExceptions([&] { binary = ds.SaveToBytes(PacketFormat::Binary); });
    fuzz::OnlyOwnExceptions([&] { xml = ds.SaveToBytes(PacketFormat::Xml); });
    for (const QByteArray *saved : {&binary, &xml}) {
        if (saved->isEmpty())
            continue;
        MemDataSet again;
        const char *kind = saved == &binary ? "binary" : "xml";
        if (!fuzz::OnlyOwnExceptions([&] { again.LoadFromBytes(*saved); }))
            fuzz::Fail("the program's own packet does not load:", QString::fromLatin1(kind) + u' ' + fuzz::LastError());
        const bool asBinary = saved == &binary;
        QByteArray resaved;
        fuzz::OnlyOwnExceptions([&] { resaved = again.SaveToBytes(asBinary ? PacketFormat::Binary : PacketFormat::Xml); });
        if (resaved != *saved)
            fuzz::Fail("a reloaded packet saves other bytes:", QString::fromLatin1(kind));
    }
    return 0;
}
