// The script compiler, compile only: the input is a script (UTF-8 or Windows-1251 bytes). Used
// units are never looked up; nothing of the script runs.
#include "FuzzSupport.h"
#include "fsScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    fuzz::ForgetUi();
    fuzz::OnlyOwnExceptions([&] {
        TfsScript script;
        script.OnGetUnit = [](TfsScript *, const QString &) -> QString { throw Exception(QStringLiteral("Модуль не найден")); };
        script.SetSourceBytes(fuzz::Bytes(data, size));
        script.Compile();
    });
    return 0;
}
