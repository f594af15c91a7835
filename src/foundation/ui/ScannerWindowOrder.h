#pragma once
// The scanner's receiver order of the window program: a code goes only to the receivers of the
// most recently activated window that has one, newest receiver first. Windows are ranked by
// their last activation (tracked by an application event filter); windows never activated come
// after the activated ones, receivers outside any window last.
void InstallScannerWindowOrder();
