#pragma once
// The script modules of the transfer threads (TCallMethodZVFTPThread, TCallMethodCopyFilesThread)
// and of the packers (TCallMethodPackers), and the runner of the threads' end scripts.
void RegisterTransferScriptModules();
void RegisterPackersScriptModule();
