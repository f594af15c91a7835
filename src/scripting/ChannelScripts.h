#pragma once
// The script modules over the exchange channels: TCallMethodSynapse (HTTP one-call functions and
// the client classes), TCallMethodMailSend (the mail sender), the two messenger modules and
// TcallmethodclassInternet; and the rest of TcallmethodclassUtils. Adding them again adds nothing.
// Also hands the local settings to the mail sender's IniSetMain.
class ScriptScope;

void RegisterChannelScriptModules();
// The entries of TcallmethodclassUtils, Sleep among them.
void RegisterTcallmethodclassUtils(ScriptScope &scope);
