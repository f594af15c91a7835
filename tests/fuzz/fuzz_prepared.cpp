// Prepared-report files (".qrp"): the input is a file as the preview loads it. A file the reader
// accepts, written again and read back, must give the same pages.
#include "FuzzSupport.h"
#include "PreparedReportFile.h"

#include <QGuiApplication>

namespace {
// Fonts of the items want a GUI application (offscreen).
void guiApp()
{
    static int argc = 1;
    static char name[] = "fuzz_prepared";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    guiApp();
    fuzz::ForgetUi();
    const QByteArray bytes = fuzz::Bytes(data, size);
    PreparedReport first;
    if (!fuzz::OnlyOwnExceptions([&] { first = LoadPreparedReportBytes(bytes); }))
        return 0;
    QByteArray saved;
    if (!fuzz::OnlyOwnExceptions([&] { saved = SavePreparedReportBytes(first); }))
        return 0;
    PreparedReport second;
    if (!fuzz::OnlyOwnExceptions([&] { second = LoadPreparedReportBytes(saved); }))
        fuzz::Fail("a prepared report the program wrote is refused");
    if (second.Pages.size() != first.Pages.size() || second.Title != first.Title)
        fuzz::Fail("a prepared report written again differs");
    for (size_t i = 0; i < first.Pages.size(); ++i)
        if (first.PageText(int(i)) != second.PageText(int(i)))
            fuzz::Fail("a page's text changed on writing");
    return 0;
}
