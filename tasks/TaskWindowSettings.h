// The sections of the program's settings file that the task window keeps: "Backup" (last folder,
// destination and log, number of named type lists), "MainWindow" (its placement), the named type
// lists "Filter0" .. "Filter99", and the histories "BDestination" and "RecentBuTasks". No widgets:
// the window fills the record from its controls and back.
#pragma once

#include "foundation/ProgramSettings.h"
#include "tasks/ExtensionList.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TMemIniFile;

enum class TWindowState : quint8 { Normal = 0, Minimized = 1, Maximized = 2 };

// The stored layout of the task window.
struct TFormProps
{
    TFormPos FormPos;
    int CWidth = 0;  // width of the right-hand panel, per mille of the client width
    int SHeight = 0; // height of the selection panel, per mille of the page control's height
    TWindowState ws = TWindowState::Normal;
    bool UseDefault = true; // no stored position: the design size
};

struct TNamedTypeList
{
    QString Name;
    std::unique_ptr<TExtensionList> List;
};

// Most named type lists kept; most destinations and recent tasks remembered.
constexpr int MaxNamedTypeLists = 100;
constexpr int MaxDestinationHistory = 50;
constexpr int MaxRecentTasks = 25;

struct TTaskWindowSettings
{
    QString LastDir;      // the folder of the folder tool
    QString LastDest;     // the destination text
    QString LastLog;      // the log file offered by the viewer
    TFormProps UForm;
    std::vector<TNamedTypeList> TypeLists;
    QStringList DestHistory;
    QStringList RecentTasks;
};

// What reading the layout needs of the window as it stands (the defaults of missing keys).
struct TTaskWindowMetrics
{
    int MonitorDpi = 96;   // pixels per inch of the window's monitor now
    int ClientWidth = 0;   // current client size
    int ClientHeight = 0;
    int DefWidth = 0;      // design client size
    int DefHeight = 0;
};

// Reads the sections. UForm comes in with the window's current position (the defaults of the
// position keys); NewPeriod is the template of the named lists.
void LoadTaskWindowSettings(const TMemIniFile &Ini, TTaskWindowSettings &Settings, const TTaskWindowMetrics &Metrics,
                            const TTimePeriod &NewPeriod);
// Writes the sections. MonitorDpi is written as "PixelsPerInch"; "LastDir" only when that folder
// exists. Every type-list section from 0 to 99 is erased first.
void SaveTaskWindowSettings(TMemIniFile &Ini, const TTaskWindowSettings &Settings, int MonitorDpi);

// "250‰" gives 250; a text without the per-mille sign, or no number before it, gives 0.
int ReadPerMille(const QString &Text);
QString PerMilleText(int Value);
