/*
 * Registers the browser window's form name with the plugin that makes it.
 */
#include "WebBrowserPluginUnit.h"

#include "FormPlugin.h"

void RegisterWebBrowserPlugin()
{
    RegisterPluginForm(QStringLiteral("TMyWebBrowserForm"), QLatin1String(WebBrowserPluginName));
}
