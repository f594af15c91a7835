#pragma once
// A plugin of the program (ProgramPlugins.h) that makes windows by class name.
#include <QString>
#include <QtPlugin>

class QWidget;

class IFormPlugin
{
public:
    virtual ~IFormPlugin() = default;
    // The new window of the class (owner nullptr: a top-level window); nullptr for a class the
    // plugin does not make.
    virtual QWidget *CreateForm(const QString &ClassName, QWidget *Owner) = 0;
};

#define IFormPlugin_iid "vexlager.IFormPlugin/1"
Q_DECLARE_INTERFACE(IFormPlugin, IFormPlugin_iid)

// Registers a known form made by the plugin, loaded when the first window of the class opens.
// A plugin that cannot be loaded shows its reason as an alert and makes no window.
void RegisterPluginForm(const QString &ClassName, const QString &PluginName);
